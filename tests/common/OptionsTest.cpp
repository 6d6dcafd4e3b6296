/*
 * Checks COptions, the store that creates option groups on request and hands them out as counted
 * references. A test gets a CLockedOptionsRef, builds a COptionsLock on it and calls Get, which
 * enters the group's lock and returns the object to cast to the slot's type. Changes stay in
 * memory until SaveAll, apart from values a group writes at once, and a ResetAll can be taken back
 * with RevertReset before saving. The lock is declared after its reference so that it is left
 * before the reference goes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "AdvancedOptions.h"
#include "DualRegKey.h"
#include "GenericOptions.h"
#include "Options.h"
#include "RegistryTestFolder.h"
#include "TimingOptions.h"
#include "WatermarkOptions.h"

namespace {

const char16_t kStoreTestKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps default folders, which groups may create while loading, inside the test's own folder.
    setenv("HOME", m_registry.Folder().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DESKTOP_DIR");
  }
  // Opens the key anew at each call, so it sees what is in the registry and not what a group holds
  // in memory.
  DWORD Stored(LPCWSTR name, DWORD fallback = 0xFFFFFFFF) {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, kStoreTestKey);
    return key.GetDWORD(name, fallback);
  }
  void Store(LPCWSTR name, DWORD value) {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, kStoreTestKey);
    key.SetDWORD(name, value);
  }

  RegistryTestFolder m_registry;
};

// A group of another subsystem, registered through the factory of its slot.
class CTestProduceOptions : public COptionsTemplate {
 public:
  // Counts constructions, so a test can show that the factory ran once.
  explicit CTestProduceOptions(const CString& key) : COptionsTemplate(HKEY_CURRENT_USER, key) { ++s_made; }
  void ResetToDefaults() override { m_value = 0; }
  int m_value = 5;
  static inline int s_made = 0;
};

}  // namespace

TEST_F(OptionsTest, GroupsAreMadeOnceAndReadOnce) {
  Store(u"TimeLineZoomFactor", 40);
  COptions options(kStoreTestKey);
  CLockedOptionsRef first = options.GetGenericOptions();
  EXPECT_EQ(first.GetCount(), 2);  // the slot's own reference and ours
  // Written after the group was loaded, so the getter below must still return 40.
  Store(u"TimeLineZoomFactor", 41);
  CLockedOptionsRef second = options.GetGenericOptions();
  EXPECT_EQ(first.GetHolder(), second.GetHolder());
  EXPECT_EQ(first.GetCount(), 3);
  COptionsLock lock(second);
  auto* generic = static_cast<CGenericOptions*>(lock.Get());
  EXPECT_EQ(generic->GetTimeLineZoomFactor(), 40u);
  EXPECT_EQ(lock.Get(), generic);  // a second Get does not lock again
  CLockedOptionsRef copy;
  copy.Assign(first);
  // Assigning the group it already holds adds nothing: the count goes from 3 to 4, not 5.
  copy.Assign(first);
  EXPECT_EQ(first.GetCount(), 4);
  copy.Release();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(first.GetCount(), 3);
}

TEST_F(OptionsTest, SlotsWithoutAFactoryStayEmpty) {
  COptions options(kStoreTestKey);
  CLockedOptionsRef caption = options.GetCaptionOptions();
  EXPECT_TRUE(caption.IsEmpty());
  // A lock on an empty reference is allowed, and its Get returns null.
  COptionsLock lock(caption);
  EXPECT_EQ(lock.Get(), nullptr);

  // The counter is static and may have been raised earlier, so it is cleared before counting.
  CTestProduceOptions::s_made = 0;
  {
    COptions withProduce(kStoreTestKey);
    // The factory has to be set before the slot is first requested, because that request runs it.
    withProduce.SetGroupFactory(COptions::SlotProduce,
                                [](const CString& key) -> COptionsTemplate* { return new CTestProduceOptions(key); });
    CLockedOptionsRef produce = withProduce.GetProduceOptions();
    ASSERT_FALSE(produce.IsEmpty());
    COptionsLock produceLock(produce);
    EXPECT_EQ(static_cast<CTestProduceOptions*>(produceLock.Get())->m_value, 5);
    EXPECT_EQ(CTestProduceOptions::s_made, 1);
  }
  // The factory belongs to that store only.
  COptions other(kStoreTestKey);
  CLockedOptionsRef none = other.GetProduceOptions();
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(OptionsTest, ResetAllCreatesMissingGroupsAndKeepsNonResettingOnes) {
  Store(u"MediaSortType", 7);
  // 9000 milliseconds would load as 9.0 seconds.
  Store(u"ImageDuration", 9000);
  COptions options(kStoreTestKey);
  {
    CLockedOptionsRef ref = options.GetGenericOptions();
    COptionsLock lock(ref);
    static_cast<CGenericOptions*>(lock.Get())->SetMediaSortDirection(0);
  }
  options.ResetAll();
  {
    CLockedOptionsRef ref = options.GetGenericOptions();
    COptionsLock lock(ref);
    auto* generic = static_cast<CGenericOptions*>(lock.Get());
    // The sort values are not touched by a reset: the stored 7 and the direction changed in memory
    // both remain.
    EXPECT_EQ(generic->GetMediaSortType(), 7u);
    EXPECT_EQ(generic->GetMediaSortDirection(), 0u);
  }
  CLockedOptionsRef timingRef = options.GetTimingOptions();
  COptionsLock timingLock(timingRef);
  // The timing group was not requested before the reset, yet it holds the default 5.0 and not 9.0,
  // so ResetAll created it and reset it.
  EXPECT_DOUBLE_EQ(static_cast<CTimingOptions*>(timingLock.Get())->GetImageDuration(), 5.0);
}

TEST_F(OptionsTest, ResetThenCancelTakesTheResetBack) {
  Store(u"ImageDuration", 9000);
  Store(u"WatermarkOpacity", 40);
  COptions options(kStoreTestKey);
  {
    CLockedOptionsRef ref = options.GetAdvancedOptions();
    COptionsLock lock(ref);
    // Changed in memory and not saved, so the later revert must restore this 15 from memory; the
    // registry does not have it.
    static_cast<CAdvancedOptions*>(lock.Get())->SetAutoSaveInterval(15);
  }
  options.ResetAll();
  EXPECT_TRUE(options.HasPendingReset());
  {
    // The shell's marker, written at once while the dialog is open, survives the cancel.
    CLockedOptionsRef ref = options.GetAdvancedOptions();
    COptionsLock lock(ref);
    static_cast<CAdvancedOptions*>(lock.Get())->SetExitUnexpected(1);
  }
  options.RevertReset();
  EXPECT_FALSE(options.HasPendingReset());
  {
    CLockedOptionsRef ref = options.GetAdvancedOptions();
    COptionsLock lock(ref);
    auto* advanced = static_cast<CAdvancedOptions*>(lock.Get());
    // The interval returns to its value from before the reset, while the marker set after the
    // reset keeps its 1.
    EXPECT_EQ(advanced->GetAutoSaveInterval(), 15u);
    EXPECT_EQ(advanced->GetExitUnexpected(), 1);
  }
  // The saved values are those from before the reset, including groups that the reset itself
  // created.
  options.SaveAll();
  EXPECT_EQ(Stored(u"ImageDuration"), 9000u);
  EXPECT_EQ(Stored(u"WatermarkOpacity"), 40u);
  EXPECT_EQ(Stored(u"AutoSaveInterval"), 15u);

  // Two resets, then Cancel: the values from before the first come back.
  options.ResetAll();
  // The second reset must not replace the remembered values with the defaults that the first one
  // set.
  options.ResetAll();
  options.RevertReset();
  {
    CLockedOptionsRef ref = options.GetAdvancedOptions();
    COptionsLock lock(ref);
    EXPECT_EQ(static_cast<CAdvancedOptions*>(lock.Get())->GetAutoSaveInterval(), 15u);
  }

  // Reset followed by OK: the defaults are saved.
  options.ResetAll();
  // Saving without a revert makes the reset final: 5.0 seconds are stored as 5000, and the
  // interval becomes 2.
  options.SaveAll();
  EXPECT_EQ(Stored(u"ImageDuration"), 5000u);
  EXPECT_EQ(Stored(u"WatermarkOpacity"), 100u);
  EXPECT_EQ(Stored(u"AutoSaveInterval"), 2u);
}

TEST_F(OptionsTest, SaveAllWritesOnlyRequestedGroups) {
  {
    COptions options(kStoreTestKey);
    // No group was requested, so there is nothing to save and no defaults reach the registry.
    options.SaveAll();
  }
  EXPECT_EQ(Stored(u"ThemeID"), 0xFFFFFFFFu);
  COptions options(kStoreTestKey);
  {
    CLockedOptionsRef ref = options.GetTimingOptions();
    COptionsLock lock(ref);
    // 1.25 seconds are stored as 1250 milliseconds. Its group is written, the one with ThemeID is
    // not.
    static_cast<CTimingOptions*>(lock.Get())->SetCaptionDuration(1.25);
  }
  options.SaveAll();
  EXPECT_EQ(Stored(u"CaptionDuration"), 1250u);
  EXPECT_EQ(Stored(u"ThemeID"), 0xFFFFFFFFu);
}

TEST_F(OptionsTest, LocksSerialiseThreadsAndAnUnusedLockHoldsNothing) {
  COptions options(kStoreTestKey);
  CLockedOptionsRef ref = options.GetGenericOptions();
  {
    // Get is not called, so the critical section stays free.
    COptionsLock unused(ref);
    std::atomic<bool> entered{false};
    std::thread other([&] {
      // This has to run on another thread, because a critical section lets its owner enter again
      // and would succeed here even if it were held.
      BOOL got = TryEnterCriticalSection(&ref.GetHolder()->m_lock);
      entered = got != FALSE;
      if (got) LeaveCriticalSection(&ref.GetHolder()->m_lock);
    });
    other.join();
    EXPECT_TRUE(entered);
  }
  constexpr int kRounds = 2000;
  auto work = [&] {
    for (int i = 0; i < kRounds; ++i) {
      CLockedOptionsRef mine = options.GetGenericOptions();
      COptionsLock lock(mine);
      auto* generic = static_cast<CGenericOptions*>(lock.Get());
      // Reading and writing are two calls, so the lock must cover both; otherwise two threads
      // could read the same number and lose an increment.
      DWORD v = generic->GetMediaBinCapacity();
      generic->SetMediaBinCapacity(v + 1);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  COptionsLock lock(ref);
  // From the default 1000, two threads with 2000 rounds each reach 5000 if no step is lost.
  EXPECT_EQ(static_cast<CGenericOptions*>(lock.Get())->GetMediaBinCapacity(), 1000u + 2 * kRounds);
  // Each round's reference has been given back, which leaves the slot's own and ref.
  EXPECT_EQ(ref.GetCount(), 2);
}
