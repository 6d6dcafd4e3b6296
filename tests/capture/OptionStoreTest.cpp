// The recorder's option store and groups: creation on first use, what SaveAll writes, every value's
// name, type and default, and the group rules (folders, encoders, captions, fonts, hot keys).
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AdvancedOptions.h"
#include "CaptureTestSupport.h"
#include "DpiScale.h"
#include "DriveList.h"
#include "atlconv.h"
#include "capture/AnnotationOptions.h"
#include "capture/GeneralOptions.h"
#include "capture/HotkeyOptions.h"
#include "capture/InputOptions.h"
#include "capture/LanguageString.h"
#include "capture/RecordOptions.h"
#include "capture/WebCamOptions.h"

using namespace Capture;
namespace fs = std::filesystem;

namespace {

// Fixture for these tests. It builds the application on top of the base fixture, so that a test
// can reach the option store through Options(). Tests that need a group read afresh construct the
// group directly on kRecorderKey instead and leave the store out of it.
class OptionStore : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // Has to run before any test body, because Options() goes through m_app without checking it.
    MakeApp();
  }
  Capture::COptions& Options() { return *m_app->GetOptions(); }
};

}  // namespace

TEST_F(OptionStore, GroupsAreMadeOnFirstUseAndOnlyThoseAreSaved) {
  CLockedOptionsRef first = Options().GetInputOptions();
  CLockedOptionsRef second = Options().GetInputOptions();
  // The same holder behind both references shows that the second request found the existing group
  // and did not make another.
  EXPECT_EQ(first.GetHolder(), second.GetHolder());
  EXPECT_EQ(first.GetCount(), 3);  // the store's and these two
  // 2 differs from the default of 1, so the number read back further down can only come from this
  // change.
  COptionsAccess<CInputOptions>(first)->SetAudioChannel(2);
  Options().SaveAll();
  EXPECT_EQ(ValueType(u"ScreenCaptureAudioChannel"), (DWORD)REG_DWORD);
  EXPECT_EQ(DwordValue(u"ScreenCaptureAudioChannel"), 2u);
  // Groups nobody asked for leave their values alone.
  for (LPCWSTR untouched : {u"ScreenCaptureDimensionSel", u"ScreenCaptureHotkeyStartKey", u"ScreenCaptureWebCamSize",
                            u"ScreenCaptureTimeStampPosition", u"ScreenCaptureScreensaver"})
    EXPECT_EQ(ValueType(untouched), 0u) << CStringA(untouched).GetString();
}

TEST_F(OptionStore, EveryValueHasItsNameTypeAndDefault) {
  // The returned references are dropped at once. The store keeps its own reference to each group,
  // so all six are still there for SaveAll to write.
  Options().GetGeneralOptions();
  Options().GetAnnotationOptions();
  Options().GetInputOptions();
  Options().GetHotkeyOptions();
  Options().GetWebCamOptions();
  Options().GetRecordOptions();
  {
    // Resetting is nothing in the recorder.
    CLockedOptionsRef ref = Options().GetRecordOptions();
    // The inner scope ends both the lock and the reference before SaveAll runs.
    COptionsLock lock(ref);
    lock.Get()->ResetToDefaults();
  }
  Options().SaveAll();
  struct Dword {
    LPCWSTR name;
    DWORD value;
  };
  // The default size follows the DPI, so the expectation is scaled the same way. It is stored as a
  // positive number, while the loaded LOGFONTW carries it negated in lfHeight.
  const int fontSize = CDpiScale::ScaleY(24);
  // The font sizes need their cast: fontSize is a run-time int, and braces do not allow it to
  // narrow to a DWORD.
  const Dword dwords[] = {
      {u"ScreenCaptureVideoFrameRateSel", 2}, {u"ScreenCaptureAudioFormatSel", 0},
      {u"ScreenCaptureAudioPropertySel", 35}, {u"ScreenCaptureAudioChannel", 1},
      {u"ScreenCaptureAudioBitPerSample", 16}, {u"ScreenCaptureAudioSamplePerSecond", 44100},
      {u"ScreenCaptureDimensionSel", 0}, {u"ScreenCaptureLastSrcX", 0}, {u"ScreenCaptureLastSrcY", 0},
      {u"ScreenCaptureLastRecordWidth", 0}, {u"ScreenCaptureLastRecordHeight", 0},
      {u"ScreenCaptureIsFullScreen", 1}, {u"ScreenCaptureIsSystemAudio", 1}, {u"ScreenCaptureIsMicrophone", 1},
      {u"ScreenCaptureWndLinkedRegionWnd", 0}, {u"ScreenCaptureWebCamPosition", 4}, {u"ScreenCaptureWebCamSize", 10},
      {u"ScreenCaptureHotkeyStartCtrl", 0}, {u"ScreenCaptureHotkeyStartShift", 0},
      {u"ScreenCaptureHotkeyStartAlt", 0}, {u"ScreenCaptureHotkeySaveCtrl", 0},
      {u"ScreenCaptureHotkeySaveShift", 0}, {u"ScreenCaptureHotkeySaveAlt", 0},
      {u"ScreenCaptureScreensaver", 1}, {u"ScreenCapturePrompt", 1}, {u"ScreenCaptureUseGPU", 1},
      {u"ScreenCaptureGPUType", 0}, {u"ScreenCaptureTimeStampPosition", 5},
      {u"ScreenCaptureTimeStampFontItalic", 0}, {u"ScreenCaptureTimeStampFontStyle", 1},
      {u"ScreenCaptureTimeStampFontSize", (DWORD)fontSize}, {u"ScreenCaptureTimeStampFontStrikeout", 0},
      {u"ScreenCaptureTimeStampFontUnderline", 0}, {u"ScreenCaptureTimeStampFontColor", 0xFFFFFF},
      {u"ScreenCaptureTimeStampBkColor", 0}, {u"ScreenCaptureTimeStampBkTransparent", 0},
      {u"ScreenCaptureCaptionPosition", 5}, {u"ScreenCaptureCaptionFontItalic", 0},
      {u"ScreenCaptureCaptionFontStyle", 1}, {u"ScreenCaptureCaptionFontSize", (DWORD)fontSize},
      {u"ScreenCaptureCaptionFontStrikeout", 0}, {u"ScreenCaptureCaptionFontUnderline", 0},
      {u"ScreenCaptureCaptionFontColor", 0xFFFFFF}, {u"ScreenCaptureCaptionBkColor", 0},
      {u"ScreenCaptureCaptionBkTransparent", 0}, {u"ScreenCaptureCaptionPrompt", 0},
      {u"ScreenCaptureWatermarkPosition", 5}, {u"ScreenCaptureWatermarkOpacity", 100}};
  // One pair of checks serves the whole table, so the trace is what tells which value failed.
  for (const Dword& d : dwords) {
    SCOPED_TRACE(CStringA(d.name).GetString());
    // Many of the expected numbers are 0, so the type is what shows that the value was really
    // written, and written as a REG_DWORD.
    EXPECT_EQ(ValueType(d.name), (DWORD)REG_DWORD);
    EXPECT_EQ(DwordValue(d.name), d.value);
  }
  // Holds a CString, unlike the number table, because some of the expected texts are put together
  // at run time and need an owner.
  struct Text {
    LPCWSTR name;
    CString value;
  };
  // Asked of the code itself, since the answer depends on the mounted disks. The rules behind it
  // have their own test further down.
  const CString temp = CGeneralOptions::GetDefaultTempFolder();
  const Text texts[] = {{u"ScreenCaptureHotkeyStartKey", u"F9"},
                        {u"ScreenCaptureHotkeySaveKey", u"F10"},
                        {u"ScreenCaptureTimeStampFontName", u"Arial"},
                        {u"ScreenCaptureCaptionFontName", u"Arial"},
                        {u"ScreenCaptureCaptionFirst", u"Orvane Video Recorder 3"},
                        {u"ScreenCaptureCaptionSecond", u""},
                        {u"ScreenCaptureCaptionThird", u""},
                        {u"ScreenCaptureWatermarkPath", m_app->GetThemeFolder() + u"Watermark_Opacity_Demo.png"},
                        {u"ScreenCaptureTempFolder", temp},
                        {u"ScreenCaptureOutputFolder", Wide(m_folder + "/home/Documents/Qel Systems/Orvane Montrix/30")}};
  for (const Text& t : texts) {
    SCOPED_TRACE(CStringA(t.name).GetString());
    // This also holds for the second and third caption lines: an empty line is written as an empty
    // REG_SZ, not left out.
    EXPECT_EQ(ValueType(t.name), (DWORD)REG_SZ);
    EXPECT_EQ(StringValue(t.name), t.value);
  }
  // The switches of the annotations are read but never written.
  for (LPCWSTR name : {u"ScreenCaptureTimeStampAdd", u"ScreenCaptureCaptionAdd", u"ScreenCaptureWatermarkAdd"})
    EXPECT_EQ(ValueType(name), 0u);
}

// The values are set before any group is requested, because a group is made at its first request.
// Each number or key differs from its default (4 for 2, 0 for 1, 9 for 4, Q for F10), so a value
// that was not read would show.
TEST_F(OptionStore, StoredValuesReplaceTheDefaults) {
  SetDword(u"ScreenCaptureVideoFrameRateSel", 4);
  SetDword(u"ScreenCaptureIsFullScreen", 0);
  SetDword(u"ScreenCaptureWebCamPosition", 9);
  SetString(u"ScreenCaptureHotkeySaveKey", u"Q");
  SetString(u"ScreenCaptureHotkeyStartKey", u"");  // empty: the default
  EXPECT_EQ(COptionsAccess<CInputOptions>(Options().GetInputOptions())->GetVideoFrameRateSel(), 4);
  EXPECT_EQ(COptionsAccess<CRecordOptions>(Options().GetRecordOptions())->GetIsFullScreen(), 0);
  EXPECT_EQ(COptionsAccess<CWebCamOptions>(Options().GetWebCamOptions())->GetPosition(), 9);
  CLockedOptionsRef hotkeys = Options().GetHotkeyOptions();
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(hotkeys)->GetSaveKey(), CString(u"Q"));
  EXPECT_EQ(COptionsAccess<CHotkeyOptions>(hotkeys)->GetStartKey(), CString(u"F9"));
}

// ---- General options: folders and hardware encoders ----

TEST_F(OptionStore, FoldersAreCreatedOrFallBackToTheirDefaults) {
  // An ordinary file. No folder can be created below it, which makes the last case fail whatever
  // rights the test runs with.
  std::ofstream(m_folder + "/a-file") << "x";
  const CString dataTemp = Wide(m_folder + "/data/Qel Systems/Orvane Montrix/30/Temp");
  const CString documents = Wide(m_folder + "/home/Documents/Qel Systems/Orvane Montrix/30");
  // An empty expected path stands for the fallback. It cannot be spelled out in the table, because
  // the temporary and the output folder fall back to different places.
  struct Case {
    const char* name;
    std::string stored;  // empty: absent
    CString expected;
  };
  const Case cases[] = {
      {"absent", "", CString()},
      {"existing", m_folder + "/kept", Wide(m_folder + "/kept")},
      {"missing, made with its parents", m_folder + "/new/deeper", Wide(m_folder + "/new/deeper")},
      {"cannot be made", m_folder + "/a-file/below", CString()},
  };
  fs::create_directories(m_folder + "/kept");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored paths stay in the key from one round to the next, so the case without any has to come
    // first. Placed later, it would read the path of the case before it.
    if (!c.stored.empty()) {
      SetString(u"ScreenCaptureTempFolder", Wide(c.stored));
      SetString(u"ScreenCaptureOutputFolder", Wide(c.stored));
    }
    // Constructed directly on the key, so each round loads the stored paths anew; the store would
    // hand back the group it already has.
    CGeneralOptions general(kRecorderKey);
    general.WaitForProbe();
    EXPECT_EQ(general.GetTempFolder(), c.expected.IsEmpty() ? dataTemp : c.expected);
    EXPECT_EQ(general.GetOutputFolder(), c.expected.IsEmpty() ? documents : c.expected);
    EXPECT_TRUE(fs::is_directory(CStringA(general.GetTempFolder()).GetString()));
    EXPECT_TRUE(fs::is_directory(CStringA(general.GetOutputFolder()).GetString()));
    // A folder removed while the program runs is made again, or replaced, when asked for.
    fs::remove_all(CStringA(general.GetTempFolder()).GetString());
    // The getter does the work here: it runs first as the argument and has to put the folder back
    // before is_directory looks. In the "existing" case, for example, "kept" has just been deleted
    // and must be there again.
    EXPECT_TRUE(fs::is_directory(CStringA(general.GetTempFolder()).GetString()));
  }
}

TEST_F(OptionStore, DefaultTemporaryFolderIsOnTheUsersDiskWithTheMostRoom) {
  // Two disks mounted for the user on different file systems (the test folder and shared memory),
  // the root file system, which is never taken, and a CD.
  char pattern[] = "/dev/shm/orvane-capture-disk-XXXXXX";
  // mkdtemp writes the final name into the array it is given, so pattern has to be a writable
  // array and not a pointer to a literal. On failure the name stays empty and the next check ends
  // the test.
  const std::string shm = mkdtemp(pattern) ? pattern : "";
  ASSERT_FALSE(shm.empty());
  const std::string a = shm + "/media/user/diskA", b = m_folder + "/media/user/diskB";
  fs::create_directories(a);
  fs::create_directories(b);
  fs::create_directories(m_folder + "/sys/block/sr0");
  std::ofstream(m_folder + "/sys/block/sr0/removable") << "1";
  // The real free space of both places decides which one is expected. Room is f_bavail times
  // f_frsize: 1,000,000 free blocks of 4096 bytes make 4,096,000,000 bytes.
  struct statvfs sa {}, sb {};
  statvfs(a.c_str(), &sa);
  statvfs(b.c_str(), &sb);
  // Writes the mount table anew on each call, in the usual layout of device, mount point, type,
  // options and two numbers. The root and the CD lines are in it each time, so each lookup also
  // has to pass them over. The stream is a temporary and closes with the statement, so the file is
  // complete before the next lookup reads it.
  auto mounts = [&](const std::string& first, const std::string& second) {
    std::ofstream(m_folder + "/mounts") << "/dev/root / ext4 rw 0 0\n"
                                        << "/dev/sdb1 " << first << " ext4 rw 0 0\n"
                                        << "/dev/sdc1 " << second << " ext4 rw 0 0\n"
                                        << "/dev/sr0 " << m_folder << "/media/user/cd iso9660 ro 0 0\n";
  };
  // If the test folder itself lies in shared memory, both folders are on one file system and
  // neither has more room, so the comparison is left out.
  if (sa.f_fsid != sb.f_fsid) {
    // Whichever order the system lists them in, the larger disk wins.
    const std::string larger = (double)sa.f_bavail * sa.f_frsize > (double)sb.f_bavail * sb.f_frsize ? a : b;
    mounts(a, b);
    EXPECT_EQ(CGeneralOptions::GetDefaultTempFolder(), Wide(larger + "/OrvaneMontrix"));
    mounts(b, a);
    EXPECT_EQ(CGeneralOptions::GetDefaultTempFolder(), Wide(larger + "/OrvaneMontrix"));
    EXPECT_FALSE(fs::exists(larger + "/Test"));  // the test folder goes again
  }
  // A disk whose root takes no folder does not count; nor does the root file system.
  mounts(a, m_folder + "/media/user/missing");
  // The second mount point was never created, so disk A has to be chosen here even if the other
  // place has more room. This check also runs when both folders share a file system.
  EXPECT_EQ(CGeneralOptions::GetDefaultTempFolder(), Wide(a + "/OrvaneMontrix"));
  // No such disk: the user's own temporary folder of the suite.
  std::ofstream(m_folder + "/mounts") << "/dev/root / ext4 rw 0 0\n";
  EXPECT_EQ(CGeneralOptions::GetDefaultTempFolder(), Wide(m_folder + "/data/Qel Systems/Orvane Montrix/30/Temp"));
  // The folder in shared memory lies outside the test folder, so it is removed by hand. The error
  // code keeps a failed removal from throwing and failing the test.
  std::error_code ignored;
  fs::remove_all(shm, ignored);
}

namespace {

// An encoder source with a list the test fills. An empty list reports failure, as a machine
// without hardware encoders would here. Entries come out in the order they were added, so sorting
// and dropping duplicates is left to the options under test.
class CFakeEncoders : public IHardwareEncoderSource {
 public:
  std::vector<HardwareEncoderRecord> list;
  bool EnumHardwareEncoders(std::vector<HardwareEncoderRecord>* out) override {
    if (out) *out = list;
    return !list.empty();
  }
  void Add(int kind, const char16_t* name) {
    // Zeroed first because the copy below takes the characters without a terminator. The name must
    // be shorter than the record's array; nothing here checks that.
    HardwareEncoderRecord r{};
    r.kind = kind;
    std::char_traits<char16_t>::copy(r.name, name, std::char_traits<char16_t>::length(name));
    list.push_back(r);
  }
};

}  // namespace

TEST_F(OptionStore, HardwareEncoderProbeOrdersKindsAndKeepsTheStoredChoice) {
  CFakeEncoders encoders;
  // The source is a local of this test, so it is taken out of the context again at the end, before
  // it goes out of scope.
  m_context.SetBorrowed(AppHardwareEncoderSource, &encoders);
  // None at all: the choice stays as stored, only its effect is off.
  {
    CGeneralOptions general(kRecorderKey);
    // The probe's results are read only after this wait; until then the list of encoders may not
    // be there yet.
    general.WaitForProbe();
    EXPECT_EQ(general.HasHardwareEncoders(), 0);
    EXPECT_EQ(general.GetUseGpu(), 1);
    EXPECT_EQ(general.GetEffectiveUseGpu(), 0);
    general.Save();
    // Saving has to write the user's choice (1) and not its present effect (0). Otherwise one run
    // without an encoder would switch it off for good.
    EXPECT_EQ(DwordValue(u"ScreenCaptureUseGPU"), 1u);
  }
  // Kind 2 first, then 3, then 1; a name seen before (any case) is skipped; other kinds are not
  // offered; a stored type no longer offered becomes the first one.
  encoders.Add(1, u"Gamma");
  // Added before its namesake of kind 2, yet that one wins, because kinds are sorted before names
  // are compared. The five entries come out as ALPHA (2), Beta (2) and Gamma (1); "Alpha" is the
  // duplicate and "Other" has a kind that is not offered.
  encoders.Add(3, u"Alpha");
  encoders.Add(4, u"Other");
  encoders.Add(2, u"ALPHA");
  encoders.Add(2, u"Beta");
  // None of the entries has kind 7, so the type falls back to that of the first item, 2.
  SetDword(u"ScreenCaptureGPUType", 7);
  {
    CGeneralOptions general(kRecorderKey);
    general.WaitForProbe();
    std::vector<HardwareEncoderItem> items = general.GetHardwareEncoders();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, 2);
    EXPECT_EQ(items[0].name, CString(u"ALPHA"));
    EXPECT_EQ(items[1].name, CString(u"Beta"));
    EXPECT_EQ(items[2].kind, 1);
    EXPECT_EQ(general.GetGpuType(), 2);
    EXPECT_EQ(general.GetEffectiveUseGpu(), 1);
  }
  // An offered stored type stays.
  SetDword(u"ScreenCaptureGPUType", 1);
  {
    CGeneralOptions general(kRecorderKey);
    general.WaitForProbe();
    // Kind 2 is still first in the list, so 1 shows that the stored type was kept and not
    // replaced.
    EXPECT_EQ(general.GetGpuType(), 1);
  }
  m_context.Clear(AppHardwareEncoderSource);
}

// ---- Annotation options ----

TEST_F(OptionStore, AnnotationDefaultsOfAnEmptyKey) {
  CAnnotationOptions a(kRecorderKey);
  EXPECT_EQ(a.GetTimeStampAdd() + a.GetCaptionAdd() + a.GetWatermarkAdd(), 0);
  EXPECT_EQ(a.GetTimeStampPosition(), 5);
  EXPECT_EQ(a.GetCaptionPosition(), 5);
  EXPECT_EQ(a.GetWatermarkPosition(), 5);
  // These point into the options object, so they hold only as long as it lives.
  for (const LOGFONTW* f : {&a.GetTimeStampLogFont(), &a.GetCaptionLogFont()}) {
    EXPECT_EQ(CString(f->lfFaceName), CString(u"Arial"));
    // A negative lfHeight asks for a character height, a positive one for a cell height that
    // includes the internal leading.
    EXPECT_EQ(f->lfHeight, -CDpiScale::ScaleY(24));
    EXPECT_EQ(f->lfWeight, FW_NORMAL);
    EXPECT_EQ(f->lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(f->lfOutPrecision, OUT_STROKE_PRECIS);
    EXPECT_EQ(f->lfClipPrecision, CLIP_STROKE_PRECIS);
    EXPECT_EQ(f->lfQuality, PROOF_QUALITY);
  }
  EXPECT_EQ(a.GetCaptionFontColor(), 0xFFFFFFu);
  EXPECT_EQ(a.GetCaptionBkColor(), 0u);
  EXPECT_EQ(a.GetCaptionBkTransparent(), 0);
  EXPECT_EQ(a.GetCaptionPrompt(), 0);
  CStringArray lines;
  // The second and third captions are empty by default and are not handed out as blank lines, so
  // one line is left of three stored values.
  a.GetCaptionLines(lines);
  ASSERT_EQ(lines.GetSize(), 1);
  EXPECT_EQ(lines[0], CString(u"Orvane Video Recorder 3"));
  EXPECT_EQ(a.GetWatermarkPath(), m_app->GetThemeFolder() + u"Watermark_Opacity_Demo.png");
  EXPECT_EQ(a.GetWatermarkOpacity(), 100);
}

TEST_F(OptionStore, CaptionListsWithGapsSaveAllThreeLines) {
  // The application's name from the language file stands in for a missing first line.
  WriteLanguageFile("[OrvaneCapture]\nIDS_STATIC_APP_NAME=Recorder\n");
  // Each round stores three values and expects the shorter list that loading makes of them; the
  // same list is then expected back in the key.
  struct Case {
    const char* name;
    std::vector<const char16_t*> stored;  // first, second, third (null: absent)
    std::vector<const char16_t*> loaded;
  };
  const Case cases[] = {
      {"a gap in the middle", {u"A", u"", u"C"}, {u"A", u"C"}},
      {"no first line", {nullptr, u"B", nullptr}, {u"Recorder", u"B"}},
      {"all three", {u"A", u"B", u"C"}, {u"A", u"B", u"C"}},
  };
  const LPCWSTR names[3] = {u"ScreenCaptureCaptionFirst", u"ScreenCaptureCaptionSecond", u"ScreenCaptureCaptionThird"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null entry is written as an empty string, which also overwrites what the round before left
    // under that name.
    for (int i = 0; i < 3; ++i) SetString(names[i], c.stored[i] ? c.stored[i] : u"");
    // Declared outside the block because its length is compared again after the first options
    // object is gone.
    CStringArray lines;
    {
      CAnnotationOptions a(kRecorderKey);
      a.GetCaptionLines(lines);
      ASSERT_EQ(lines.GetSize(), (int)c.loaded.size());
      for (size_t i = 0; i < c.loaded.size(); ++i) EXPECT_EQ(lines[(int)i], CString(c.loaded[i]));
      // Saving writes the closed-up list: A, empty, C loads as A and C, and is stored as first A,
      // second C, third empty.
      a.Save();
    }
    // What was saved comes back the same, with no line of an earlier list left behind.
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(StringValue(names[i]), i < c.loaded.size() ? CString(c.loaded[i]) : CString());
    CAnnotationOptions again(kRecorderKey);
    CStringArray reloaded;
    again.GetCaptionLines(reloaded);
    EXPECT_EQ(reloaded.GetSize(), lines.GetSize());
  }
  // A shorter list than the stored one clears the lines it no longer has.
  {
    // The key still holds A, B and C from the last round, so there are two surplus lines to clear.
    CAnnotationOptions a(kRecorderKey);
    CStringArray one;
    one.Add(u"Only");
    a.SetCaptionLines(one);
    a.Save();
  }
  EXPECT_EQ(StringValue(names[0]), CString(u"Only"));
  EXPECT_EQ(StringValue(names[1]), CString());
  EXPECT_EQ(StringValue(names[2]), CString());
}

TEST_F(OptionStore, FontStyleAndWeightBothWaysAndTheSizeSurvivesARestart) {
  struct Weight {
    int style;
    int weight;
  };
  // Styles outside the known four, here 7 and -1, give the normal weight of 400.
  for (Weight w : std::vector<Weight>{{0, 300}, {1, 400}, {2, 700}, {3, 900}, {7, 400}, {-1, 400}})
    EXPECT_EQ(CAnnotationFont::WeightOfStyle(w.style), w.weight) << w.style;
  // Only the exact weights 300, 700 and 900 have a style of their own here; 600 and 100 both
  // become style 1. Going there and back can therefore change a weight: 600 becomes style 1, which
  // is 400.
  for (Weight w : std::vector<Weight>{{0, 300}, {2, 700}, {3, 900}, {1, 400}, {1, 600}, {1, 100}})
    EXPECT_EQ(CAnnotationFont::StyleOfWeight(w.weight), w.style) << w.weight;

  struct Font {
    const char* name;
    LONG height, weight;
    LONG reloadedHeight;
  };
  // The stored size has no sign, so the difference between cell and character height is lost: a
  // chosen 40 is stored as 40 and comes back as -40, while -32 comes back unchanged.
  const Font fonts[] = {{"character height", -32, 700, -32}, {"cell height", 40, 600, -40}};
  for (const Font& f : fonts) {
    SCOPED_TRACE(f.name);
    {
      CAnnotationOptions a(kRecorderKey);
      // Zeroed so that the face name is terminated: the copy below takes just the 12 characters of
      // the name.
      LOGFONTW chosen{};
      chosen.lfHeight = f.height;
      chosen.lfWeight = f.weight;
      chosen.lfItalic = 1;
      std::char_traits<char16_t>::copy(chosen.lfFaceName, u"DejaVu Serif", 12);
      a.SetCaptionLogFont(chosen);
      a.SetTimeStampLogFont(chosen);
      a.Save();
    }
    EXPECT_EQ(DwordValue(u"ScreenCaptureCaptionFontSize"), (DWORD)std::abs(f.height));
    EXPECT_EQ(StringValue(u"ScreenCaptureCaptionFontName"), CString(u"DejaVu Serif"));
    // A new object on the same key plays the restart, as it knows only what was saved.
    CAnnotationOptions restarted(kRecorderKey);
    EXPECT_EQ(restarted.GetCaptionLogFont().lfHeight, f.reloadedHeight);
    EXPECT_EQ(restarted.GetTimeStampLogFont().lfHeight, f.reloadedHeight);
    // The weight is stored as a style, so the expectation takes the same way: 700 comes back as
    // 700, but 600 as 400.
    EXPECT_EQ(restarted.GetCaptionLogFont().lfWeight, CAnnotationFont::WeightOfStyle(CAnnotationFont::StyleOfWeight(f.weight)));
    EXPECT_EQ(restarted.GetCaptionLogFont().lfItalic, 1);
  }
  // A size stored with the sign of a chosen height (as earlier versions did) reads as its height.
  SetDword(u"ScreenCaptureCaptionFontSize", (DWORD)-28);
  // (DWORD)-28 is stored as 4294967268. Read as a signed number it is -28 again, its size is 28,
  // and the height becomes -28.
  CAnnotationOptions old(kRecorderKey);
  EXPECT_EQ(old.GetCaptionLogFont().lfHeight, -28);
  // The one stored size without a 32-bit height is held to the largest.
  SetDword(u"ScreenCaptureCaptionFontSize", 0x80000000u);
  // As a signed number this is -2147483648, whose positive counterpart does not fit in 32 bits.
  // The size is held to 2147483647, which gives the height below.
  CAnnotationOptions huge(kRecorderKey);
  EXPECT_EQ(huge.GetCaptionLogFont().lfHeight, -INT32_MAX);
}

TEST_F(OptionStore, MissingWatermarkFileLoadsAsTheDemoImage) {
  // The file is never created, so the path is well formed but leads nowhere.
  SetString(u"ScreenCaptureWatermarkPath", Wide(m_folder + "/gone.png"));
  SetDword(u"ScreenCaptureWatermarkAdd", 1);  // written by other means: read
  CAnnotationOptions a(kRecorderKey);
  EXPECT_EQ(a.GetWatermarkPath(), m_app->GetThemeFolder() + u"Watermark_Opacity_Demo.png");
  EXPECT_EQ(a.GetWatermarkAdd(), 1);
  a.Save();
  // Saving stores the replacement, so the path of the missing file is gone from the key
  // afterwards.
  EXPECT_EQ(StringValue(u"ScreenCaptureWatermarkPath"), a.GetWatermarkPath());
}

// ---- Text lookup ----

TEST_F(OptionStore, LanguageLookupAndElapsedTime) {
  const CString file = Wide(m_appFolder + "/Languages/videorecorder.ini");
  // Has to come before the language file is written, as it checks that a missing file gives the
  // default.
  EXPECT_EQ(LoadLanguageString(u"MessageBox", u"IDS_STATIC_MESSAGE_TITLE", u"Orvane Video Recorder 3", file),
            CString(u"Orvane Video Recorder 3"));  // no file
  WriteLanguageFile("[MessageBox]\nIDS_STATIC_MESSAGE_TITLE=Bildschirmrekorder\nIDS_EMPTY=\nIDS_LONG=" +
                    std::string(700, 'x') + "\n");
  EXPECT_EQ(LoadLanguageString(u"MessageBox", u"IDS_STATIC_MESSAGE_TITLE", u"ignored", file),
            CString(u"Bildschirmrekorder"));
  // A key that is present but empty counts as found: the result is the empty text, not the
  // default.
  EXPECT_EQ(LoadLanguageString(u"MessageBox", u"IDS_EMPTY", u"default", file), CString());
  // The value has 700 characters and is cut to 599 without an error.
  EXPECT_EQ(LoadLanguageString(u"MessageBox", u"IDS_LONG", u"", file).GetLength(), 599);
  // The key exists, but under another section, and that does not count as a match.
  EXPECT_EQ(LoadLanguageString(u"Other", u"IDS_STATIC_MESSAGE_TITLE", u"default", file), CString(u"default"));

  struct Time {
    uint32_t seconds;
    const char16_t* text;
  };
  // Hours are not folded into days and grow past two digits when needed: 360000 s are 100 hours.
  // The last entry is the largest 32-bit count: 1193046 hours take 4294965600 s, and the remaining
  // 1695 s are 28 minutes and 15 seconds.
  for (Time t : std::vector<Time>{{0, u"00:00:00"},
                                  {59, u"00:00:59"},
                                  {61, u"00:01:01"},
                                  {3600, u"01:00:00"},
                                  {86399, u"23:59:59"},
                                  {360000, u"100:00:00"},
                                  {4294967295u, u"1193046:28:15"}}) {
    CString text;
    FormatElapsedTime(t.seconds, text);
    EXPECT_EQ(text, CString(t.text)) << t.seconds;
  }
}
