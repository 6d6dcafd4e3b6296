/*
 * Checks how single option groups load, limit and save their values. Tests typically write raw
 * values through m_key, construct a group on the same registry key, whose constructor reads them,
 * and compare the getters; after Save they read the registry again. Values changed behind a living
 * group need a new group to be seen. The hardware tests also place a fake engine in the
 * application context before the group is constructed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AdvancedOptions.h"
#include "DefaultFolders.h"
#include "DpiScale.h"
#include "DualRegKey.h"
#include "GenericOptions.h"
#include "RegistryTestFolder.h"
#include "TimingOptions.h"
#include "TrackOptions.h"
#include "Utf.h"
#include "WatermarkOptions.h"
#include "support/TestAppContext.h"

namespace {

const char16_t kGroupsTestKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";

class OptionGroups : public ::testing::Test {
 protected:
  // Default folders are derived from HOME, so it points into the test's own folder. The XDG
  // variables are removed because they would take precedence and lead outside it.
  void SetUp() override {
    m_home = m_registry.Folder();
    setenv("HOME", m_home.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"})
      unsetenv(name);
    m_key.Open(HKEY_CURRENT_USER, kGroupsTestKey);
  }

  CString Folder(const std::string& relative) { return CString(Utf8ToUtf16(m_home + relative).c_str()); }
  // 0xFFFFFFFF stands for a value that is not stored.
  DWORD Stored(LPCWSTR name) { return m_key.GetDWORD(name, 0xFFFFFFFF); }
  CString StoredString(LPCWSTR name) {
    BYTE* data = m_key.QueryString(name);
    CString text = data ? CString((const WCHAR*)data) : CString(u"<none>");
    delete[] data;
    return text;
  }

  RegistryTestFolder m_registry;
  std::string m_home;
  CDualRegKey m_key;
};

// Replaces the whole list at each call and reports m_available separately, so a test can offer
// records while claiming that no hardware is available.
class CFakeEngine : public IHardwareEncoderSource {
 public:
  bool EnumHardwareEncoders(std::vector<HardwareEncoderRecord>* list) override {
    ++m_calls;
    *list = m_records;
    return m_available;
  }
  void Add(int kind, const char16_t* name) {
    // Zeroing the record supplies the terminator, which the copy below leaves out. The name must
    // be shorter than the record's array.
    HardwareEncoderRecord record{};
    record.kind = kind;
    std::char_traits<char16_t>::copy(record.name, name, std::char_traits<char16_t>::length(name));
    m_records.push_back(record);
  }
  std::vector<HardwareEncoderRecord> m_records;
  bool m_available = true;
  int m_calls = 0;
};

// Counts without deleting itself at zero, so a test can keep it on the stack and still read the
// count after the last Release. It starts with the creator's reference.
class CCounted : public IWatermarkCacheObject {
 public:
  ULONG AddRef() override { return ++m_count; }
  ULONG Release() override { return --m_count; }
  ULONG m_count = 1;
};

std::vector<std::u16string> Recent(CGenericOptions& generic) {
  std::vector<std::u16string> out;
  for (INT_PTR i = 0; i < generic.GetRecentProjects().GetSize(); ++i)
    out.emplace_back(generic.GetRecentProjects()[i].GetString());
  return out;
}

}  // namespace

TEST_F(OptionGroups, RecentProjectsAcceptOnlyProjectFiles) {
  CGenericOptions generic(kGroupsTestKey);
  // The extension is matched without regard to case, and the entry keeps its spelling.
  generic.AddRecentProject(u"C:\\a\\b.MTXPX");
  generic.AddRecentProject(u"/home/u/old.mtxp");
  // Ignored in turn: an empty path, a name without a folder, a folder without a name, a foreign
  // extension and no extension.
  for (const char16_t* ignored : {u"", u"b.mtxpx", u"C:\\a\\", u"C:\\a\\b.txt", u"/home/u/noext"})
    generic.AddRecentProject(ignored);
  EXPECT_EQ(Recent(generic), (std::vector<std::u16string>{u"/home/u/old.mtxp", u"C:\\a\\b.MTXPX"}));

  generic.AddRecentProject(u"C:\\a\\b.MTXPX");  // moves to the front
  generic.AddRecentProject(u"c:\\A\\B.mtxpx");  // another case is another entry
  EXPECT_EQ(Recent(generic), (std::vector<std::u16string>{u"c:\\A\\B.mtxpx", u"C:\\a\\b.MTXPX", u"/home/u/old.mtxp"}));
  // The list holds ten entries, so these ten push out the three from before, and the newest, /p/9,
  // comes first.
  for (int i = 0; i < 10; ++i) generic.AddRecentProject(CString(u"/p/") + CString(std::to_string(i).c_str()) + u".mtxpx");
  ASSERT_EQ(generic.GetRecentProjects().GetSize(), 10);
  EXPECT_EQ(Recent(generic).front(), u"/p/9.mtxpx");
  EXPECT_EQ(Recent(generic).back(), u"/p/0.mtxpx");

  generic.Save();
  // Each entry takes 11 characters with its semicolon, so 22 characters are exactly the first two
  // entries.
  EXPECT_EQ(std::u16string(StoredString(u"HistoryOpenedFiles").Left(22).GetString()), u"/p/9.mtxpx;/p/8.mtxpx;");
}

TEST_F(OptionGroups, RecentProjectsLoadUntilTheFirstBlankPart) {
  struct Case {
    const char16_t* stored;
    std::vector<std::u16string> expected;
  };
  // An empty part between two semicolons is skipped, but a part made of a space ends the list,
  // which loses y.mtxp in the second case. Spaces around an entry are trimmed.
  const Case cases[] = {{u"C:\\x.mtxpx;;C:\\y.mtxp;", {u"C:\\x.mtxpx", u"C:\\y.mtxp"}},
                        {u"C:\\x.mtxpx; ;C:\\y.mtxp", {u"C:\\x.mtxpx"}},
                        {u"  /a.mtxpx  ", {u"/a.mtxpx"}},
                        {u"", {}}};
  for (const Case& c : cases) {
    m_key.SetString(u"HistoryOpenedFiles", c.stored);
    CGenericOptions generic(kGroupsTestKey);
    EXPECT_EQ(Recent(generic), c.expected);
  }
  CGenericOptions empty(kGroupsTestKey);
  // The getter returns the group's own array, so clearing it here is what Save writes.
  empty.GetRecentProjects().RemoveAll();
  empty.Save();
  EXPECT_EQ(std::u16string(StoredString(u"HistoryOpenedFiles").GetString()), u"");
}

TEST_F(OptionGroups, FolderValuesAreCreatedOrFallBack) {
  // A plain file where a folder would be needed makes creating /file/below fail, even for a user
  // with full rights.
  std::ofstream(m_home + "/file") << "x";
  m_key.SetString(u"OutputFolder", Folder("/file/below"));  // cannot be created
  CGenericOptions generic(kGroupsTestKey);
  EXPECT_EQ(std::u16string(generic.GetOutputFolder().GetString()),
            std::u16string(Folder("/Documents/Qel Systems/Orvane Montrix/30").GetString()));
  // Nothing was stored for the volume, so this is its default.
  EXPECT_EQ(generic.GetApplicationVolume(), 100u);

  m_key.SetString(u"OutputFolder", Folder("/videos/out"));
  m_key.SetString(u"TempFolder", Folder("/tmpdir/deep"));
  // Constructing the group is enough to create a missing folder, including its missing parents.
  CGenericOptions again(kGroupsTestKey);
  EXPECT_TRUE(std::filesystem::is_directory(m_home + "/videos/out"));
  CAdvancedOptions advanced(kGroupsTestKey);
  EXPECT_TRUE(std::filesystem::is_directory(m_home + "/tmpdir/deep"));
  // AutoSaveFolder was not stored, so the default folder is created in its place.
  EXPECT_TRUE(std::filesystem::is_directory(m_home + "/.local/share/Qel Systems/Orvane Montrix/30/Auto-Save"));
  EXPECT_EQ(std::u16string(advanced.GetOpenFolder().GetString()),
            std::u16string(Folder("/.local/share/Qel Systems/Orvane Montrix/30/Temp").GetString()));
}

TEST_F(OptionGroups, DurationsInMillisecondsWithOlderSecondsAndBounds) {
  struct Case {
    const char16_t* current;
    DWORD currentValue;
    const char16_t* older;
    DWORD olderValue;
    double transition;
  };
  const Case cases[] = {
      {u"TransitionDuration", 1500, nullptr, 0, 1.5},
      {nullptr, 0, u"TransitionTiming", 3, 3.0},
      {nullptr, 0, nullptr, 0, 2.0},
      {u"TransitionDuration", 0, nullptr, 0, 0.1},         // bounded below
      {u"TransitionDuration", 4000000000u, nullptr, 0, 5.0},  // and above
  };
  for (const Case& c : cases) {
    // Both names are removed before each case, since a value left by the previous case would
    // decide this one. Deleting a missing value fails harmlessly.
    RegDeleteValueW(m_key.GetWriteKey(), u"TransitionDuration");
    RegDeleteValueW(m_key.GetWriteKey(), u"TransitionTiming");
    if (c.current) m_key.SetDWORD(c.current, c.currentValue);
    if (c.older) m_key.SetDWORD(c.older, c.olderValue);
    CTimingOptions timing(kGroupsTestKey);
    EXPECT_DOUBLE_EQ(timing.GetTransitionDuration(), c.transition);
  }
  // The older name counts in seconds, and the upper bound applies to it too: 100000 becomes 60.0.
  m_key.SetDWORD(u"ImageTiming", 100000);
  CTimingOptions timing(kGroupsTestKey);
  EXPECT_DOUBLE_EQ(timing.GetImageDuration(), 60.0);
  // 0.1234 seconds are 123.4 milliseconds, stored as 123.
  timing.SetTransitionDuration(0.1234);
  // 1e12 seconds are 1e15 milliseconds, more than a DWORD can hold, so the largest DWORD is
  // expected instead of a wrapped number.
  timing.SetCaptionDuration(1e12);
  timing.Save();
  EXPECT_EQ(Stored(u"TransitionDuration"), 123u);
  EXPECT_EQ(Stored(u"CaptionDuration"), 0xFFFFFFFFu);
  EXPECT_EQ(Stored(u"ImageTiming"), 100000u);  // older values are neither written nor deleted
}

TEST_F(OptionGroups, TrackHeightFactorIsBounded) {
  // Zero is allowed and 41 is cut to 40. 0xFFFFFFFF also gives 40, so it is treated as a large
  // unsigned number and not as -1.
  for (auto [stored, expected] : {std::pair<DWORD, DWORD>{30, 30}, {0, 0}, {41, 40}, {0xFFFFFFFF, 40}}) {
    m_key.SetDWORD(u"TrackHeightFactor", stored);
    EXPECT_EQ(CTrackOptions(kGroupsTestKey).GetTrackHeightFactor(), expected);
  }
}

TEST_F(OptionGroups, DeviceListFromTheEngine) {
  CFakeEngine engine;
  engine.Add(1, u"Intel Quick Sync");
  engine.Add(2, u"NVIDIA NVENC");
  engine.Add(2, u"nvidia nvenc");  // same name in another case: one device
  engine.Add(7, u"Other kind");
  engine.Add(3, u"AMD AMF");
  CTestAppContext context;
  // The context borrows the engine. The engine is declared first and therefore outlives it.
  context.SetBorrowed(AppHardwareEncoderSource, &engine);
  m_key.SetDWORD(u"GPUType", 3);
  {
    CAdvancedOptions advanced(kGroupsTestKey);
    EXPECT_TRUE(advanced.IsHardwareAvailable());
    CArray<HardwareDevice, const HardwareDevice&> devices;
    advanced.GetHardwareDevices(devices);
    // Five records shrink to three: the second NVENC is a duplicate and kind 7 is left out of the
    // list. The order is 2, 3, 1 and not the engine's order.
    ASSERT_EQ(devices.GetSize(), 3);
    EXPECT_EQ(devices[0].kind, 2);
    EXPECT_EQ(devices[1].kind, 3);
    EXPECT_EQ(devices[2].kind, 1);
    EXPECT_EQ(advanced.GetGPUType(), 3);
    advanced.SetGPUType(7);  // listed by the engine, so taken
    EXPECT_EQ(advanced.GetGPUType(), 7);
    // The engine lists no kind 9, so the call changes nothing.
    advanced.SetGPUType(9);
    EXPECT_EQ(advanced.GetGPUType(), 7);
  }
  // Index 4 is the AMD record, because the duplicate NVENC still occupies index 2 in the engine's
  // own list.
  engine.m_records.erase(engine.m_records.begin() + 4);  // no kind 3 any more
  {
    CAdvancedOptions advanced(kGroupsTestKey);
    EXPECT_EQ(advanced.GetGPUType(), 2);  // the first device
    EXPECT_TRUE(advanced.GetUseGPU());
  }
  engine.m_available = false;
  CAdvancedOptions none(kGroupsTestKey);
  EXPECT_FALSE(none.IsHardwareAvailable());
  EXPECT_FALSE(none.GetUseGPU());
  // Save writes the switched-off state, so the registry now holds 0 for UseGPU.
  none.Save();
  EXPECT_EQ(Stored(u"UseGPU"), 0u);
  engine.m_available = true;
  // With the engine available again, the reset turns GPU use back on and sets the kind to 0, which
  // names no particular device.
  none.ResetToDefaults();
  EXPECT_TRUE(none.GetUseGPU());
  EXPECT_EQ(none.GetGPUType(), 0);
}

TEST_F(OptionGroups, AdvancedWritesTheShellValuesAtOnce) {
  m_key.SetDWORD(u"AutoSaveInterval", 0);
  CAdvancedOptions advanced(kGroupsTestKey);
  EXPECT_EQ(advanced.GetAutoSaveInterval(), 1u);  // a zero interval would re-arm without pause
  // This setter and SetAutoSaveFile write to the registry themselves; the checks below run before
  // any Save.
  advanced.SetExitUnexpected(1);
  advanced.SetAutoSaveFile(Folder("/auto/Untitled.autosave.mtxpx"));
  advanced.SetAutoSaveInterval(7);
  EXPECT_EQ(Stored(u"ExitUnexpected"), 1u);
  EXPECT_EQ(std::u16string(StoredString(u"AutoSaveFile").GetString()),
            std::u16string(Folder("/auto/Untitled.autosave.mtxpx").GetString()));
  EXPECT_EQ(Stored(u"AutoSaveInterval"), 0u);  // only Save writes the rest
  advanced.Save();
  EXPECT_EQ(Stored(u"AutoSaveInterval"), 7u);
}

TEST_F(OptionGroups, WatermarkPathPositionAndCache) {
  // 144 dpi is 150 percent of 96, which selects the "150" theme folder expected below.
  CDpiScale::OverrideDpi(144, 144);
  std::string image = m_home + "/mark.png";
  std::ofstream(image) << "png";
  m_key.SetString(u"WatermarkPath", Folder("/mark.png"));
  // Position 9 is limited to 4, and opacity 250 to 100.
  m_key.SetDWORD(u"WatermarkPosition", 9);
  m_key.SetDWORD(u"WatermarkOpacity", 250);
  CWatermarkOptions watermark(kGroupsTestKey);
  EXPECT_EQ(std::u16string(watermark.GetWatermarkPath().GetString()), std::u16string(Folder("/mark.png").GetString()));
  EXPECT_EQ(watermark.GetWatermarkPosition(), 4);
  EXPECT_EQ(watermark.GetWatermarkOpacity(), 100);

  // The first group keeps the path it has loaded; a group constructed after the removal falls back
  // to the theme's demo image.
  std::filesystem::remove(image);
  CWatermarkOptions missing(kGroupsTestKey);
  CString expected = GetThemeFolder() + u"/Dark/150/Watermark_Opacity_Demo.png";
  EXPECT_EQ(std::u16string(missing.GetWatermarkPath().GetString()), std::u16string(expected.GetString()));
  // The override is static and would carry over into later tests.
  CDpiScale::OverrideDpi(96, 96);

  // These are destroyed before watermark, which was declared earlier, so the cache must have let
  // go of them by the end of the test.
  CCounted context, other, bitmap;
  IWatermarkCacheObject* handed = &bitmap;
  bitmap.m_count = 1;  // the caller's reference
  // The cache takes over the caller's reference and clears the pointer, so the bitmap stays at 1,
  // while the context gains a reference and goes to 2.
  watermark.SetCachedImage(&context, &handed);
  EXPECT_EQ(handed, nullptr);
  EXPECT_EQ(bitmap.m_count, 1u);  // now held by the cache alone
  EXPECT_EQ(context.m_count, 2u);
  // The image belongs to one context; asking with another yields null.
  EXPECT_EQ(watermark.GetCachedImage(&other), nullptr);
  // A hit adds a reference for the caller, who has to release it.
  IWatermarkCacheObject* got = watermark.GetCachedImage(&context);
  EXPECT_EQ(got, &bitmap);
  EXPECT_EQ(bitmap.m_count, 2u);
  got->Release();
  watermark.SetWatermarkPath(CString(watermark.GetWatermarkPath()).MakeUpper());  // same path: cache kept
  // This call also takes a reference, which the Release below gives back. Without that, the bitmap
  // would end at 1 instead of 0.
  EXPECT_NE(watermark.GetCachedImage(&context), nullptr);
  bitmap.Release();
  // A different path empties the cache and drops the references to both bitmap and context.
  watermark.SetWatermarkPath(u"/other.png");
  EXPECT_EQ(bitmap.m_count, 0u);
  EXPECT_EQ(context.m_count, 1u);
  EXPECT_EQ(watermark.GetCachedImage(&context), nullptr);
}

// No application context is set up here, so the group finds no engine, and the stored UseGPU of 1
// does not count.
TEST_F(OptionGroups, WithoutASourceNoHardwareIsAvailable) {
  m_key.SetDWORD(u"UseGPU", 1);
  CAdvancedOptions advanced(kGroupsTestKey);
  EXPECT_FALSE(advanced.IsHardwareAvailable());
  EXPECT_FALSE(advanced.GetUseGPU());
  CArray<HardwareDevice, const HardwareDevice&> devices;
  advanced.GetHardwareDevices(devices);
  EXPECT_EQ(devices.GetSize(), 0);
}

TEST_F(OptionGroups, OddLengthStringsLoadAsShortStrings) {
  // Three bytes: no whole terminator in the stored value.
  for (LPCWSTR name : {u"OutputFolder", u"HistoryOpenedFiles", u"AutoSaveFolder", u"AutoSaveFile", u"WatermarkPath"})
    ASSERT_EQ(m_key.SetValue(name, "/\0t", 3, REG_SZ), ERROR_SUCCESS);
  CGenericOptions generic(kGroupsTestKey);
  CAdvancedOptions advanced(kGroupsTestKey);
  CWatermarkOptions watermark(kGroupsTestKey);
  // Each reads the two whole characters and the half one, and no further.
  for (const std::u16string& entry : Recent(generic)) EXPECT_EQ(entry, u"/t");
  EXPECT_EQ(std::u16string(advanced.GetAutoSaveFile().GetString()), u"/t");
  EXPECT_EQ(watermark.GetWatermarkPath().Left(1), CString(u"/"));
}
