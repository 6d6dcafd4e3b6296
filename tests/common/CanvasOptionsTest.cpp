/*
 * Checks that the four canvas values travel between memory and their registry key, and that a
 * reset of the whole option store can be taken back. The fixture opens the same key directly, so a
 * test can place or read stored values without going through the class it checks.
 */
#include <gtest/gtest.h>

#include "CanvasOptions.h"
#include "DualRegKey.h"
#include "Options.h"
#include "RegistryTestFolder.h"

namespace {

const char16_t kCanvasTestKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";

class CanvasOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_key.Open(HKEY_CURRENT_USER, kCanvasTestKey); }
  // The default stands for an absent value and differs from every number the tests expect, so a
  // value that was not written fails the comparison.
  DWORD Stored(LPCWSTR name) { return m_key.GetDWORD(name, 0xFFFFFFFF); }

  // Declared before the key, so it is set up first and is still there when the key is destroyed.
  RegistryTestFolder m_registry;
  CDualRegKey m_key;
};

struct Values {
  int preset, width, height, lock;
};

Values Of(const CCanvasOptions& canvas) {
  return {canvas.GetDimensionPreset(), canvas.GetWidth(), canvas.GetHeight(), canvas.GetLockRatio()};
}

void ExpectValues(const Values& actual, const Values& expected) {
  EXPECT_EQ(actual.preset, expected.preset);
  EXPECT_EQ(actual.width, expected.width);
  EXPECT_EQ(actual.height, expected.height);
  EXPECT_EQ(actual.lock, expected.lock);
}

}  // namespace

TEST_F(CanvasOptionsTest, AbsentValuesKeepTheDefaultsAndStoredOnesAreRead) {
  ExpectValues(Of(CCanvasOptions(kCanvasTestKey)), {1, 1920, 1080, 0});
  m_key.SetDWORD(u"CanvasDimPreset", 4);
  m_key.SetDWORD(u"Height", 600);
  m_key.SetDWORD(u"LockRatio", 1);
  // Width was not stored, so it keeps 1920 while the other three come from the key.
  ExpectValues(Of(CCanvasOptions(kCanvasTestKey)), {4, 1920, 600, 1});
}

TEST_F(CanvasOptionsTest, SaveWritesAllFourAndResetRestoresTheDefaultsInMemoryOnly) {
  CCanvasOptions canvas(kCanvasTestKey);
  canvas.SetDimensionPreset(4);
  canvas.SetWidth(800);
  canvas.SetHeight(300);
  canvas.SetLockRatio(1);
  canvas.Save();
  EXPECT_EQ(Stored(u"CanvasDimPreset"), 4u);
  EXPECT_EQ(Stored(u"Width"), 800u);
  EXPECT_EQ(Stored(u"Height"), 300u);
  EXPECT_EQ(Stored(u"LockRatio"), 1u);
  canvas.ResetToDefaults();
  ExpectValues(Of(canvas), {1, 1920, 1080, 0});
  // The reset did not touch the key, which is why the Load below can bring back the saved values.
  EXPECT_EQ(Stored(u"Width"), 800u);
  canvas.Load();
  ExpectValues(Of(canvas), {4, 800, 300, 1});
}

TEST_F(CanvasOptionsTest, TheStoreAlwaysHasTheGroupAndCanTakeAResetBack) {
  m_key.SetDWORD(u"Width", 1000);
  COptions options(kCanvasTestKey);
  CLockedOptionsRef ref = options.GetCanvasOptions();
  ASSERT_FALSE(ref.IsEmpty());
  {
    COptionsLock lock(ref);
    EXPECT_EQ(static_cast<CCanvasOptions*>(lock.Get())->GetWidth(), 1000);
    // This height is set in memory and not saved by the test. The block then releases the lock
    // before ResetAll runs.
    static_cast<CCanvasOptions*>(lock.Get())->SetHeight(500);
  }
  options.ResetAll();
  {
    COptionsLock lock(ref);
    ExpectValues(Of(*static_cast<CCanvasOptions*>(lock.Get())), {1, 1920, 1080, 0});
  }
  options.RevertReset();
  COptionsLock lock(ref);
  // The height of 500 comes back although the test never saved it, so the revert restores the
  // values held just before the reset.
  ExpectValues(Of(*static_cast<CCanvasOptions*>(lock.Get())), {1, 1000, 500, 0});
}
