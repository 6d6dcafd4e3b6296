/*
 * Builds the scratch world a produce test runs in and drives its dialogs. SetUp points the
 * environment at a temporary folder first, then opens the option store, the windows and an empty
 * project, because each later part is handed the earlier ones. The application context holds
 * several of these parts as borrowed entries, so TearDown and NewProject clear an entry before
 * they destroy its object. Modal dialogs block the test, so RunModal feeds them steps from a
 * timer, and steps from Answer read and close the boxes they raise. TwoClipProject writes real
 * media, and ProbeWithFfprobe and PumpUntil serve for checking files and waiting on results.
 */
#include "ProduceTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <sstream>

#include "CanvasDimensionSettings.h"
#include "DefaultFolders.h"
#include "DibFactory.h"
#include "DocumentServices.h"
#include "DocumentPreviewProject.h"
#include "DpiScale.h"
#include "EngineMediaWriter.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "MultiLanguage.h"
#include "PreviewEngineLink.h"
#include "ProduceFrameCompositor.h"
#include "ProduceParameters.h"
#include "ProduceServices.h"
#include "ShellExtras.h"
#include "SkinLoader.h"
#include "TTrack.h"
#include "Timeline.h"
#include "Utf.h"
#include "VideoInfo.h"

// ReopenStore gives this same key to each store it builds, which is how a new store finds what an
// earlier one saved.
const char16_t kProduceTestKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";

void ProduceTest::SetUp() {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/orvane-produce-XXXXXX";
  const char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  m_folder = made;
  // Set before ReopenStore builds the first store of the test.
  setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
  setenv("HOME", m_folder.c_str(), 1);
  // By the XDG convention, unset folders default to places under HOME, which is the scratch folder
  // now.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("XDG_CONFIG_HOME");
  // No file manager of the machine is ever asked: shell launches are captured below.
  setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
  // The hook captures this fixture, so TearDown has to take it away before the fixture dies. TRUE
  // tells the caller that the launch worked.
  ShellSetLaunchHook([this](const std::vector<std::u16string>& argv, const std::u16string&) {
    std::lock_guard<std::mutex> guard(m_launchLock);
    m_launches.push_back(argv);
    return TRUE;
  });
  CUserTestDriver::ResetInput();
  // 96 dots per inch is the 100 % scale. It is fixed before the fonts and windows are made.
  CDpiScale::OverrideDpi(96, 96);
  InitSkinColors();
  CreateSkinFonts();
  // The pictures are loaded once per process and stay loaded between tests, unlike the fonts,
  // which TearDown deletes.
  static bool imagesLoaded = false;
  if (!imagesLoaded) {
    // The theme pictures drawn at build time beside the programs.
    SetSkinRootFolder(GetThemeFolder());
    LoadSkinImages();
    imagesLoaded = true;
  }
  // A timeline left by earlier code would carry its zoom into this test, so the instance is
  // dropped and built anew.
  CTimeline::ReleaseInstance();
  CTimeline::GetInstance()->BuildZoomTable();
  CTimeline::GetInstance()->SetZoomLevel(25);
  // Must come before NewProject, which hands m_options to the document.
  ReopenStore();
  ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 40, 40, 900, 700, nullptr,
                               nullptr));
  ASSERT_TRUE(m_tip.Create(&m_owner));
  m_app.SetBorrowed(AppTipWindow, &m_tip);
  // What the program registers at start-up: the frame compositor, the transitions' reader and
  // the open project's display area.
  RegisterDocumentServices(m_app);
  NewProject(1280, 720);
}

// Runs even when an assertion ended SetUp early. The frame cache goes first because it was given
// raw pointers to the project and the link; the project was built on the document, so the document
// goes last of these.
void ProduceTest::TearDown() {
  m_app.Clear(AppFrameCache);
  m_app.Clear(AppOpenDocument);
  m_app.Clear(AppProduceUploadRoute);
  m_app.Clear(AppProfileProgramFolder);
  m_link.reset();
  m_project.reset();
  m_document.reset();
  m_app.Clear(AppTipWindow);
  if (m_tip.m_hWnd != nullptr) m_tip.DestroyWindow();
  m_owner.DestroyWindow();
  // Handles the messages that closing the windows left in the queue while the options and fonts
  // still exist.
  CUserTestDriver::PumpUntilIdle();
  CWnd::DeleteTempMap();
  m_app.Clear(AppOptions);
  m_app.Clear(AppLanguage);
  m_options.reset();
  DeleteSkinFonts();
  CTimeline::ReleaseInstance();
  // Drops the hook's pointer to this fixture.
  ShellSetLaunchHook(nullptr);
  CUserTestDriver::ResetInput();
  // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

INT_PTR ProduceTest::RunModal(CDialog& dialog, std::vector<std::function<bool()>> steps, bool* fellBack) {
  // Put in front of the caller's steps, so none of them touches the dialog before its window
  // exists and is visible.
  steps.insert(steps.begin(), [&dialog] { return dialog.m_hWnd != nullptr && dialog.IsWindowVisible(); });
  // Has to exist before DoModal, which does not return until the dialog ends.
  CTimerSteps timer(std::move(steps), [&dialog] {
    if (dialog.m_hWnd != nullptr) dialog.EndDialog(99);
  });
  INT_PTR result = dialog.DoModal();
  // Asking for the flag does not excuse a fallback: the expectation below still fails the test.
  if (fellBack != nullptr) *fellBack = timer.FellBack();
  EXPECT_FALSE(timer.FellBack()) << "the steps did not finish";
  // Catches a dialog that closed by itself with steps left. The number counts the visibility step
  // added above as well.
  EXPECT_TRUE(timer.Done()) << "the dialog ended before step " << timer.Next();
  return result;
}

// Looks at direct children only. Statics reading "A", "" and "B" give "A" and "B" with one line
// feed between them, since empty ones are skipped.
CString ProduceTest::StaticTexts(HWND window) {
  CString texts;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    WCHAR name[32] = {};
    ::GetClassNameW(child, name, 32);
    if (CString(name).CompareNoCase(u"Static") != 0) continue;
    // Holds 2047 characters and the closing null; a longer text is cut.
    WCHAR text[2048] = {};
    ::GetWindowTextW(child, text, 2048);
    if (text[0] == 0) continue;
    if (!texts.IsEmpty()) texts += u"\n";
    texts += text;
  }
  return texts;
}

// The step keeps its own copies of the title and the button, but only the pointer to the text, so
// that string must outlive the steps.
std::function<bool()> ProduceTest::Answer(const CString& title, int button, CString* text) {
  return [title, button, text] {
    HWND box = CUserTestDriver::FindDialog(title);
    if (box == nullptr) return false;
    // Read before the press, which may close the box.
    if (text != nullptr) *text = StaticTexts(box);
    EXPECT_TRUE(CUserTestDriver::PressDialogButton(box, button)) << "no button " << button;
    return true;
  };
}

void ProduceTest::ReopenStore() {
  m_app.Clear(AppOptions);
  // Without this reset the new store would be constructed while the old one still existed, as the
  // assignment destroys the old one last.
  m_options.reset();
  m_options = std::make_unique<COptions>(kProduceTestKey);
  CProduceOptions::Register(*m_options);
  m_app.SetBorrowed(AppOptions, m_options.get());
}

// The file is written before the language object is pointed at it. The context shares ownership,
// so no member is kept here.
void ProduceTest::UseLanguageFile(const std::string& contents) {
  WriteFile(m_folder + "/montrix.ini", contents);
  auto language = std::make_shared<CMultiLanguage>();
  language->SetFolder(U16(m_folder));
  language->SetLanguage(u"en", u"montrix.ini");
  m_app.Set(AppLanguage, language);
}

std::string ProduceTest::Folder(const std::string& name) {
  const std::string path = m_folder + "/" + name;
  std::filesystem::create_directories(path);
  return path;
}

CString ProduceTest::U16(const std::string& s) {
  std::u16string wide = Utf8ToUtf16(s);
  return CString(wide.c_str(), static_cast<int>(wide.size()));
}

std::string ProduceTest::U8(const CString& s) {
  return Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<size_t>(s.GetLength())));
}

// Replaces an existing file. The temporary stream closes at the end of its statement, before the
// function returns.
void ProduceTest::WriteFile(const std::string& path, const std::string& contents) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

bool ProduceTest::Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A missing file gives an empty string just as an empty file does; Exists tells them apart.
std::string ProduceTest::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::vector<std::u16string>> ProduceTest::Launches() {
  std::lock_guard<std::mutex> guard(m_launchLock);
  return m_launches;
}

// Can be called again within a test: the old cache, link and project go before the document they
// were built on is replaced.
void ProduceTest::NewProject(int width, int height) {
  m_app.Clear(AppOpenDocument);
  m_app.Clear(AppFrameCache);
  m_link.reset();
  m_project.reset();
  m_document = std::make_unique<CTDocument>(m_options.get());
  m_document->SetMediaInfoManager(new CMediaInfoManager());
  m_document->InitNew();
  m_document->GetCanvasSettings()->SetSize(width, height);
  m_app.SetBorrowed(AppOpenDocument, m_document.get());
}

// With secondsEach 3, each file has 90 frames, the clips cover 0 to 3 and 3 to 6 seconds, and the
// document ends at 6. Starts from NewProject, so an earlier project is lost.
bool ProduceTest::TwoClipProject(int width, int height, int secondsEach, bool noise) {
  NewProject(width, height);
  CDIBFactory::CreateInstance();
  CMediaInfoManager* bin = m_document->GetMediaInfoManager();
  CTTrack* track = m_document->GetTrack(1);
  if (track == nullptr) return false;
  const int greys[2] = {60, 190};
  for (int i = 0; i < 2; ++i) {
    const std::string name = m_folder + "/clip" + std::to_string(i);
    const int grey = greys[i];
    // The chain stops at the first failed step. The tones differ as the greys do: 440 Hz for the
    // first clip, 660 Hz for the second.
    const bool written =
        testmedia::WriteVideo(name + "-video.mp4", width, height, 30 * secondsEach,
                              [grey, noise](int frame, uint8_t* bgra, int w, int h) {
                                if (!noise) {
                                  std::memset(bgra, grey, static_cast<size_t>(w) * h * 4);
                                  return;
                                }
                                // Blocks of 8 x 8 pixels of random greys, new in every frame.
                                for (int by = 0; by < h; by += 8)
                                  for (int bx = 0; bx < w; bx += 8) {
                                    // The seed depends only on frame, block and grey, so every run
                                    // draws the same noise. The + 1 keeps frame 0 from multiplying
                                    // to zero.
                                    uint32_t state = 2654435761u * static_cast<uint32_t>(frame + 1) ^
                                                     (static_cast<uint32_t>(by) * 40503u + static_cast<uint32_t>(bx) + grey);
                                    state = state * 1664525u + 1013904223u;
                                    // Takes the top byte, since the low bits of such a generator
                                    // repeat soonest.
                                    const uint8_t level = static_cast<uint8_t>(state >> 24);
                                    // The limits cut blocks at the edges: at width 1366 the last
                                    // block starts at 1360 and fills 6 pixels, 24 bytes.
                                    for (int y = by; y < std::min(h, by + 8); ++y)
                                      std::memset(bgra + (static_cast<size_t>(y) * w + bx) * 4, level,
                                                  static_cast<size_t>(std::min(8, w - bx)) * 4);
                                  }
                              }) &&
        testmedia::WriteToneWav(name + ".wav", secondsEach, 440.0 + 220.0 * i, 0.3) &&
        testmedia::MuxVideoWithTone(name + "-video.mp4", name + ".wav", name + ".aac", name + ".mp4");
    if (!written) return false;
    CRefHandle<CMediaInfo> item(new CVideoInfo(U16(name + ".mp4")));
    // The same number, 20 or 21, goes to CreateElement below and ties the clip to its media item.
    item->SetMediaId(20 + i);
    if (!item->Probe()) return false;
    bin->AddItems({item});
    CTElementHandle clip;
    m_document->CreateElement(clip, track, 20 + i);
    clip->SetBegin(CTimeStamp(secondsEach * i, 0, 30));
    clip->SetEnd(CTimeStamp(secondsEach * (i + 1), 0, 30));
    // Both clips count from 0 here, because each plays its own file from the start.
    clip->SetInternalBegin(CTimeStamp(0, 0, 30));
    clip->SetInternalEnd(CTimeStamp(secondsEach, 0, 30));
    track->AddChild(clip);
  }
  m_document->SetEnd(CTimeStamp(2 * secondsEach, 0, 30));
  m_document->SetProduceRange(false);
  // The main window's frame cache, which the transitions read.
  m_project = std::make_unique<CTDocumentPreviewProject>(m_document.get());
  m_link = std::make_unique<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  auto cache = std::make_shared<CMediaFrameCacheManager>();
  cache->SetFrameSize(MXLayerSize{width, height}, 1);
  // Raw pointers: m_project and m_link must outlive the cache's use of them.
  cache->SetDecodeSources(m_project.get(), m_link.get());
  m_app.Set(AppFrameCache, cache);
  return m_document->HasProducibleContent();
}

// Reads ffprobe's sectioned output line by line. Where no pipe opens, the result keeps ok false.
ProbedFile ProbeWithFfprobe(const std::string& path) {
  ProbedFile file;
  const std::string command = "ffprobe -v error -show_entries "
                              "format=format_name,duration,bit_rate:stream=codec_type,codec_name,width,height,"
                              "r_frame_rate,bit_rate -of default=noprint_wrappers=0 '" +
                              path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return file;
  char line[512];
  ProbedStream* stream = nullptr;
  bool inFormat = false;
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text == "[STREAM]") {
      file.streams.emplace_back();
      // Taken afresh for each stream, because growing the vector may move the earlier ones.
      stream = &file.streams.back();
      continue;
    }
    if (text == "[FORMAT]") {
      inFormat = true;
      stream = nullptr;
      continue;
    }
    // Closing tags such as [/STREAM] land here and end the section, so later keys cannot reach the
    // wrong record.
    if (text.size() > 1 && text[0] == '[') {
      stream = nullptr;
      inFormat = false;
      continue;
    }
    const size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    // bit_rate occurs in both kinds of section, so the open section decides where it goes.
    if (stream != nullptr) {
      if (key == "codec_type") stream->type = value;
      if (key == "codec_name") stream->codec = value;
      if (key == "r_frame_rate") stream->frameRate = value;
      if (key == "bit_rate") stream->bitRate = value;
      // A value that is not a number, such as N/A, becomes 0.
      if (key == "width") stream->width = std::atoi(value.c_str());
      if (key == "height") stream->height = std::atoi(value.c_str());
    } else if (inFormat) {
      if (key == "format_name") file.formatName = value;
      if (key == "duration") file.duration = std::atof(value.c_str());
      if (key == "bit_rate") file.bitRate = std::atof(value.c_str());
    }
  }
  // pclose stands first so that the pipe is closed whatever was read.
  file.ok = pclose(pipe) == 0 && !file.streams.empty();
  return file;
}

// The condition is tested before the clock, so one that already holds succeeds even with 0
// seconds.
bool PumpUntil(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Keys reach the windows' PreTranslateMessage as in the program's message loop.
      HWND top = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
      // A message taken here is finished and must not be dispatched a second time.
      if (top != nullptr && CWnd::WalkPreTranslateTree(top, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // Avoids a needless wait when a message just met the condition. The wait ends after 20 ms at
    // the latest, so a change made without any message is noticed too.
    if (condition()) break;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}
