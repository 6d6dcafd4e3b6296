// The microphone recording page on SDL's disk driver: the device list and its error states, the
// level of a known tone, a recording timed by the test clock, saving (over a file, cancelled, a
// failing copy) and the hand-over of the saved file, device removal while recording.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>

#include "AudioRecorderOptions.h"
#include "AudioRecorderWnd.h"
#include "Dbt.h"
#include "DefaultFolders.h"
#include "LibraryFixture.h"
#include "Rpc.h"
#include "ShellDialogs.h"
#include "SkinTables.h"
#include "support/DisplayedPixel.h"
#include "support/TestPixels.h"
#include "support/TestToneDevice.h"
#include "support/TimerSteps.h"
#include "dsound.h"

namespace {

// The pane under test, with two of its ties to the outside replaced: an import is noted in
// m_imported instead of being carried out, and the path of the recording library can be pointed
// elsewhere. Other behaviour comes from the base class, so the tests drive the real recording
// code.
class CTestRecorderPane : public CAudioRecorderLibrarySubWnd {
 public:
  std::vector<CString> m_imported;
  CString m_grabsound;  // empty: the program folder's

 protected:
  // Reports success for each path, so what the page handed over, and how often, is read from
  // m_imported.
  BOOL ImportRecording(const CString& path) override {
    m_imported.push_back(path);
    return TRUE;
  }
  CString GetGrabsoundPath() const override {
    return m_grabsound.IsEmpty() ? CAudioRecorderLibrarySubWnd::GetGrabsoundPath() : m_grabsound;
  }
};

CString Wide(const std::string& text) { return CString(Utf8ToUtf16(text).c_str()); }

// An index outside the list gives an empty text, so a wrong entry count shows up as a failed
// comparison instead of a read past the list.
std::string ListText(CComboBox& list, int index) {
  CString text;
  if (index < 0 || index >= list.GetCount()) return "";
  list.GetLBText(index, text);
  return Utf16ToUtf8(text.GetString());
}

// What ReadWav takes from a file. The samples are interleaved, so a stereo file holds
// samples.size() / 2 frames.
struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

// Walks the RIFF chunks from byte 12, after "RIFF", the size and "WAVE", and stops at the first
// data chunk. The format fields are filled if "fmt " comes before it; without a data chunk the
// result is false.
bool ReadWav(const std::string& path, Wav* wav) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 44 bytes are the smallest plain PCM header: 12 for RIFF, 24 for the format chunk, 8 for the
  // data chunk's head. A file that could not be opened leaves no bytes and is turned down here
  // too.
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
      uint16_t channels, bits;
      uint32_t rate;
      // Offsets count from the chunk's id: 8 bytes of id and size, 2 of format tag, then channels
      // at 10, rate at 12 and bits per sample at 22.
      std::memcpy(&channels, &bytes[at + 10], 2);
      std::memcpy(&rate, &bytes[at + 12], 4);
      std::memcpy(&bits, &bytes[at + 22], 2);
      wav->channels = channels, wav->rate = (int)rate, wav->bits = bits;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      // The stated size is cut to the bytes present, so a header that promises more than the file
      // holds does not make the copy read past the buffer.
      size = std::min<uint32_t>(size, (uint32_t)(bytes.size() - at - 8));
      wav->samples.resize(size / 2);
      std::memcpy(wav->samples.data(), &bytes[at + 8], wav->samples.size() * 2);
      return true;
    }
    // RIFF chunks are padded to an even length, and the size does not count the pad byte: a chunk
    // of size 5 takes 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return false;
}

class AudioRecorderPage : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    CAudioRecorderOptions::Register(*GetAppOptions());
  }
  // The answerer goes first because its lambda holds this fixture. The page then stops its
  // activity while it still has a window, and is destroyed before the base class takes down what
  // it was built on. The m_hWnd check covers a page whose window was not created.
  void TearDown() override {
    ShellSetDialogAnswerer(nullptr);
    if (m_page) {
      if (m_page->m_hWnd) {
        m_page->StopActivity();
        m_page->DestroyWindow();
      }
      m_page.reset();
    }
    LibraryFixture::TearDown();
  }
  // The device list is already filled when this returns, so a test sets up its audio driver or
  // tone device before the call.
  void CreatePage() {
    m_pane = new CTestRecorderPane;
    m_page = std::make_unique<CAudioRecorderWnd>(m_pane);
    ASSERT_TRUE(m_page->Create(AfxRegisterWndClass(0), u"Audio Recorder", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                               CRect(0, 0, 320, 520), &m_frame, 2052));
    m_page->Layout(CRect(0, 0, 320, 520));
    CUserTestDriver::PumpUntilIdle();
  }
  // A click without moving the test clock, which times the recording.
  void ClickButton(CWnd& button) {
    CRect r;
    button.GetClientRect(&r);
    CPoint p = Screen(&button, r.CenterPoint());
    CUserTestDriver::Click(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  // The level thread's posts arrive on real time while the test clock stands.
  bool WaitForLevel(const std::function<bool(int)>& good) {
    // The limit runs on real time, since the test clock does not move here. A level that never
    // comes fails the test after 20 seconds instead of hanging it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!good(m_pane->GetLevelMeter().GetPos())) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      CUserTestDriver::PumpUntilIdle(20);
      std::this_thread::yield();
    }
    return true;
  }
  // Ticks of the clock's 10 ms timer.
  void Record(int milliseconds) {
    // Messages are pumped after each 10 ms step, so a tick can be handled before the next one is
    // due. 1500 ms makes 150 steps; a length that is no multiple of 10 is rounded up, 25 becoming
    // 30.
    for (int t = 0; t < milliseconds; t += 10) {
      CTestClock::Advance(10);
      CUserTestDriver::PumpUntilIdle();
    }
  }
  std::string ClockText() {
    CString text;
    m_pane->GetClock().GetWindowText(text);
    return Utf16ToUtf8(text.GetString());
  }
  std::string RecordingFolder() const {
    return Utf16ToUtf8(CAudioRecorderLibrarySubWnd::GetRecordingFolder().GetString());
  }
  // With an error code given, is_empty returns false on failure, so a missing folder counts as not
  // empty.
  bool RecordingFolderEmpty() const {
    std::error_code ignored;
    return std::filesystem::is_empty(RecordingFolder(), ignored);
  }
  // Answers each save dialog in turn: a path to save to, or "" to cancel.
  void AnswerSaves(std::vector<std::string> answers) {
    // Call this before the action that opens the dialog, since the dialogs are answered while that
    // action is still running. The count starts again at 0, and a dialog beyond the last answer is
    // cancelled, so an unexpected one shows in m_asked instead of blocking the test.
    m_answers = std::move(answers);
    m_asked = 0;
    ShellSetDialogAnswerer([this](HWND dialog, int kind) {
      if (kind != SHELL_DIALOG_SAVE_FILE) return;
      const size_t n = m_asked++;
      // Runs while the dialog is still open, with its zero-based number, so a test can change
      // conditions just before that particular save.
      if (m_beforeAnswer) m_beforeAnswer(n);
      if (n >= m_answers.size() || m_answers[n].empty()) ShellDialogAnswer(dialog, nullptr, FALSE);
      else ShellDialogAnswer(dialog, Wide(m_answers[n]), TRUE);
    });
  }

  std::unique_ptr<CAudioRecorderWnd> m_page;
  // Set by CreatePage and handed to the page; the fixture does not delete it.
  CTestRecorderPane* m_pane = nullptr;
  std::vector<std::string> m_answers;
  size_t m_asked = 0;
  std::function<void(size_t)> m_beforeAnswer;
};

}  // namespace

// Two different failures: no device to list, and a listed device that does not open. Each has its
// own message, and both leave the list and the start button disabled.
TEST_F(AudioRecorderPage, NoDeviceAndAnUnopenableDeviceDisableThePage) {
  {
    // No audio driver at all: no device.
    std::string old = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    // SDL knows no driver of this name, so its audio does not start. The old value is put back as
    // soon as the page exists, because the second half needs the disk driver.
    setenv("SDL_AUDIODRIVER", "orvane-none", 1);
    CreatePage();
    if (old.empty()) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", old.c_str(), 1);
  }
  CMXComboBox& list = m_pane->GetDeviceList();
  // The message itself is the one entry of the list, so the count alone would not tell it from a
  // device.
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(ListText(list, 0), "No microphone detected");
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_FALSE(m_pane->GetStartButton().IsWindowEnabled());
  EXPECT_FALSE(m_pane->GetStopButton().IsWindowVisible());
  EXPECT_FALSE(m_pane->IsMeterOpen());
  EXPECT_EQ(ClockText(), "00:00:00");

  // The disk driver lists its device, but without its input file the device does not open.
  CTestToneDevice tone(m_folder, 1000);
  std::filesystem::remove(m_folder + "/tone-in.raw");
  ClickButton(m_pane->GetRefreshButton());
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(ListText(list, 0), "Selected microphone is invalid");
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_FALSE(m_pane->GetStartButton().IsWindowEnabled());
  // The message has no device entry behind it.
  EXPECT_TRUE(m_pane->GetDeviceEntries().empty());
}

TEST_F(AudioRecorderPage, ToneDeviceIsListedMeteredAndKeptOverARefresh) {
  CTestToneDevice tone(m_folder, 1000, 44100, 2, 6.0, 16000);
  CreatePage();
  CMXComboBox& list = m_pane->GetDeviceList();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(ListText(list, 0), CTestToneDevice::kDeviceName);
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_TRUE(list.IsWindowEnabled());
  EXPECT_TRUE(m_pane->GetStartButton().IsWindowEnabled());
  EXPECT_TRUE(m_pane->IsMeterOpen());
  EXPECT_EQ(m_pane->GetMeterDeviceId(), 0);
  // The loudest 16-bit sample has a magnitude of 32768, and 32768 >> 6 is 512, so full scale just
  // fills the meter.
  EXPECT_EQ(m_pane->GetLevelMeter().GetRangeMax(), 512);
  // Peaks of 16000 read as 16000 >> 6, give or take the sampling of the sine.
  EXPECT_TRUE(WaitForLevel([](int level) { return level >= 245 && level <= 250; }))
      << m_pane->GetLevelMeter().GetPos();

  ClickButton(m_pane->GetRefreshButton());
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_EQ(ListText(list, 0), CTestToneDevice::kDeviceName);
  EXPECT_TRUE(m_pane->IsMeterOpen());
}

// The level is the largest magnitude in the left channel, shifted right by 6. 32767 gives 511 and
// -32768 gives 512, a magnitude that no longer fits 16 bits. In the last row -64 decides: 64 >> 6
// is 1, while 63 >> 6 is 0.
TEST_F(AudioRecorderPage, LevelOfSamples) {
  struct Case {
    std::vector<int16_t> samples;  // interleaved left, right
    int level;
  } cases[] = {
      {{}, 0},
      {{0, 0, 0, 0}, 0},
      {{32767, 0}, 511},
      {{-32768, 0}, 512},
      {{0, 32767, 100, 32767}, 1},  // the right channel is not read
      {{63, 0, -64, 0}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAudioRecorderLibrarySubWnd::LevelOfSamples(reinterpret_cast<const BYTE*>(c.samples.data()),
                                                          (DWORD)(c.samples.size() * 2)),
              c.level);
}

// Follows one recording from start to hand-over: controls locked while it runs, the clock, the
// replace question, the import, the clean-up, and last the sound in the saved file.
TEST_F(AudioRecorderPage, RecordingOnTheTestClockSavesOverAFileAndHandsItOver) {
  CTestToneDevice tone(m_folder, 1000, 44100, 2, 6.0, 12000);
  CreatePage();
  ASSERT_TRUE(m_pane->IsMeterOpen());
  const std::string target = m_folder + "/voice.wav";
  { std::ofstream(target) << "an older file"; }

  ClickButton(m_pane->GetStartButton());
  ASSERT_TRUE(m_pane->IsRecording());
  EXPECT_FALSE(m_pane->GetStartButton().IsWindowVisible());
  EXPECT_TRUE(m_pane->GetStopButton().IsWindowVisible());
  EXPECT_FALSE(m_pane->GetDeviceList().IsWindowEnabled());
  EXPECT_FALSE(m_pane->GetRefreshButton().m_bEnabled);
  const RecorderSettings& settings = m_pane->GetSettings();
  ASSERT_NE(settings.m_pAudioParams, nullptr);
  EXPECT_EQ(settings.m_pAudioParams->m_nDevice, 0);
  EXPECT_EQ(settings.m_pAudioParams->m_nChannels, 2);
  EXPECT_EQ(settings.m_pAudioParams->m_nSampleRate, 44100);
  EXPECT_EQ(settings.m_pAudioParams->m_bMicrophone, 1);
  EXPECT_EQ(settings.m_pAudioParams->m_bSystemAudio, 0);
  EXPECT_EQ(Utf16ToUtf8(settings.m_strTempFolder.GetString()), RecordingFolder());

  Record(1500);
  // The fields are minutes, seconds and hundredths: 1500 ms are 1 second and 50 hundredths.
  EXPECT_EQ(ClockText(), "00:01:50");

  // The replace question of the save dialog is answered Yes.
  CTimerSteps yes({[] {
                     // This step runs from a timer while the click on the stop button is still
                     // busy with the dialog. It returns false until the question is there.
                     HWND box = CUserTestDriver::FindDialog(u"Confirm Save As");
                     return box && CUserTestDriver::PressDialogButton(box, IDYES);
                   }},
                  [] {});
  AnswerSaves({target});
  ClickButton(m_pane->GetStopButton());
  EXPECT_EQ(m_asked, 1u);
  EXPECT_TRUE(yes.Done());
  EXPECT_FALSE(m_pane->IsRecording());
  EXPECT_EQ(ClockText(), "00:00:00");
  EXPECT_TRUE(m_pane->GetStartButton().IsWindowVisible());
  EXPECT_TRUE(m_pane->GetDeviceList().IsWindowEnabled());
  ASSERT_EQ(m_pane->m_imported.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(m_pane->m_imported[0].GetString()), target);
  EXPECT_EQ(Utf16ToUtf8(m_pane->GetLastSavedPath().GetString()), target);
  // The audio parameters exist while a recording runs and are gone once it has ended.
  EXPECT_EQ(m_pane->GetSettings().m_pAudioParams, nullptr);
  EXPECT_TRUE(RecordingFolderEmpty());  // the temporary recording is gone

  Wav wav;
  ASSERT_TRUE(ReadWav(target, &wav));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100);
  EXPECT_EQ(wav.bits, 16);
  const size_t frames = wav.samples.size() / 2;
  // 1.5 s are 66150 frames; the tolerance of 882 frames is 20 ms, two ticks of the recording
  // timer.
  EXPECT_NEAR((double)frames, 1.5 * 44100, 44100 * 0.02);
  // The right length could also be silence; the frequency shows that the device's tone was
  // recorded.
  EXPECT_NEAR(TestToneFrequency(wav.samples.data(), frames, 2, 44100), 1000, 20);
  // No temporary file may remain beside the target. The search covers the whole path, so the
  // folder's own name must not contain ".tmp".
  EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(m_folder), {},
                          [](const auto& e) { return e.path().string().find(".tmp") != std::string::npos; }),
            0);
}

// One dialog is expected: a cancel ends the matter, unlike a failed copy, after which the page
// asks again.
TEST_F(AudioRecorderPage, CancelledSaveDeletesTheRecordingAndImportsNothing) {
  CTestToneDevice tone(m_folder, 1000);
  CreatePage();
  ClickButton(m_pane->GetStartButton());
  ASSERT_TRUE(m_pane->IsRecording());
  Record(200);
  AnswerSaves({""});
  ClickButton(m_pane->GetStopButton());
  EXPECT_EQ(m_asked, 1u);
  EXPECT_TRUE(m_pane->m_imported.empty());
  EXPECT_TRUE(RecordingFolderEmpty());
  EXPECT_TRUE(m_pane->GetStartButton().IsWindowEnabled());
}

// The first save fails and the second succeeds. In between, the page has to report the failure,
// ask for another path and still have the recording to copy.
TEST_F(AudioRecorderPage, AFailedCopyKeepsTheOldFileAndTheRecordingForAnotherTry) {
  CTestToneDevice tone(m_folder, 1000);
  CreatePage();
  const std::string target = m_folder + "/kept.wav";
  const std::string second = m_folder + "/second.wav";
  { std::ofstream(target) << "the user's file"; }
  ClickButton(m_pane->GetStartButton());
  ASSERT_TRUE(m_pane->IsRecording());
  Record(500);

  // A disk that fills up: writes past 4 KiB fail while the first answer is saved.
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error that the saving code can report.
  auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  // Read now, because the parameters are gone after the stop.
  const std::string recording = Utf16ToUtf8(m_pane->GetSettings().m_pAudioParams->m_strMicrophoneFile.GetString());
  m_beforeAnswer = [&](size_t n) {
    // Starts from the original limit on each call, so the second dialog lifts the restriction
    // again before its save.
    struct rlimit limit = old;
    if (n == 0) {
      // The library writes the recording's 0.5 s on its own thread first (only its header is
      // rewritten later, within the first bytes).
      const std::uintmax_t full = 44 + 22050 * 4;
      // The file is complete at 88244 bytes: a header of 44 and 22050 frames of 4 bytes. The limit
      // holds for the whole process, so lowering it sooner would break the recorder's own writes
      // instead of the copy.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      std::error_code ignored;
      while (std::filesystem::file_size(recording, ignored) < full && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
      // The hard limit stays as it was, which allows the soft one to be raised again later.
      limit.rlim_cur = 4096;
    }
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  CString boxText;
  CTimerSteps steps({[] {
                       HWND box = CUserTestDriver::FindDialog(u"Confirm Save As");
                       return box && CUserTestDriver::PressDialogButton(box, IDYES);
                     },
                     [&] {
                       HWND box = CUserTestDriver::FindDialog();
                       // A search without a title could also find the replace question, so this
                       // step waits until that is gone and another box is up.
                       if (!box || CUserTestDriver::FindDialog(u"Confirm Save As")) return false;
                       WCHAR text[512] = {};
                       ::GetDlgItemTextW(box, 317, text, 512);
                       boxText = text;
                       return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                     }},
                    [] {});
  AnswerSaves({target, second});
  ClickButton(m_pane->GetStopButton());
  // Also restores the limit when no second dialog appeared, before the checks below touch any
  // files.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);

  EXPECT_EQ(m_asked, 2u);
  EXPECT_TRUE(steps.Done());
  EXPECT_NE(Utf16ToUtf8(boxText.GetString()).find("could not be saved"), std::string::npos);
  std::ifstream kept(target);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  // The old content survives only if the copy does not write into the target before it has
  // succeeded.
  EXPECT_EQ(content, "the user's file");
  Wav wav;
  ASSERT_TRUE(ReadWav(second, &wav));
  EXPECT_NEAR((double)wav.samples.size() / 2, 0.5 * 44100, 44100 * 0.02);
  ASSERT_EQ(m_pane->m_imported.size(), 1u);
  EXPECT_EQ(Utf16ToUtf8(m_pane->m_imported[0].GetString()), second);
  EXPECT_TRUE(RecordingFolderEmpty());
}

TEST_F(AudioRecorderPage, AMissingRecordingLibraryShowsTheStartFailedMessage) {
  CTestToneDevice tone(m_folder, 1000);
  CreatePage();
  // Set after the page is built, so the device opens normally and it is the start that meets the
  // missing library.
  m_pane->m_grabsound = Wide(m_folder + "/Grabsound.dll");  // not there
  CString title, text;
  CTimerSteps answer({[&] {
                        HWND box = CUserTestDriver::FindDialog();
                        if (!box) return false;
                        WCHAR buffer[512] = {};
                        ::GetWindowTextW(box, buffer, 512);
                        // Title and text are copied before OK is pressed, since the box is gone
                        // afterwards.
                        title = buffer;
                        ::GetDlgItemTextW(box, 317, buffer, 512);
                        text = buffer;
                        return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                      }},
                     [] {});
  ClickButton(m_pane->GetStartButton());
  EXPECT_TRUE(answer.Done());
  EXPECT_EQ(Utf16ToUtf8(title.GetString()), "Orvane Montrix 3");
  EXPECT_EQ(Utf16ToUtf8(text.GetString()),
            "Failed to start audio recorder, please refresh the device and try again.");
  EXPECT_FALSE(m_pane->IsRecording());
  EXPECT_EQ(ClockText(), "00:00:00");
  // A failed start leaves the page as a device that does not open would, with the start button
  // off.
  EXPECT_EQ(ListText(m_pane->GetDeviceList(), 0), "Selected microphone is invalid");
  EXPECT_FALSE(m_pane->GetStartButton().IsWindowEnabled());
  EXPECT_EQ(m_pane->GetSettings().m_pAudioParams, nullptr);
}

// Builds the system's removal notice by hand and passes it straight to the page's handler, first
// for a different device, then for the one recording.
TEST_F(AudioRecorderPage, RemovingTheDeviceWhileRecordingStopsAndOffersTheRecording) {
  CTestToneDevice tone(m_folder, 1000);
  CreatePage();
  ClickButton(m_pane->GetStartButton());
  ASSERT_TRUE(m_pane->IsRecording());
  Record(300);

  // The interface name of the removed device carries its GUID.
  GUID guid{};
  std::vector<GUID> guids;
  DirectSoundCaptureEnumerateW(
      [](LPGUID g, LPCWSTR, LPCWSTR, LPVOID list) -> BOOL {
        // The default device is enumerated with a null GUID and is skipped, which leaves one entry
        // for the one tone device.
        if (g) static_cast<std::vector<GUID>*>(list)->push_back(*g);
        return TRUE;
      },
      &guids);
  ASSERT_EQ(guids.size(), 1u);
  guid = guids[0];
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&guid, &text), RPC_S_OK);
  std::u16string name = u"\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{" + std::u16string(text) + u"}";
  RpcStringFreeW(&text);
  // UuidToStringW writes lower-case digits, so the page has to recognise its device whatever the
  // letter case.
  for (char16_t& c : name) c = (char16_t)std::toupper(c);
  // The structure already contains the first character of the name, which leaves room for the
  // terminating zero copied below.
  std::vector<BYTE> block(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + name.size() * 2);
  auto* device = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(block.data());
  device->dbcc_size = (DWORD)block.size();
  device->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  std::memcpy(device->dbcc_name, name.c_str(), (name.size() + 1) * 2);

  // Another device's removal changes nothing.
  std::vector<BYTE> other(block);
  // The GUID begins at index 35 of the name, so index 40 is its sixth digit, and "#" can match no
  // hexadecimal digit.
  reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(other.data())->dbcc_name[40] = u'#';
  m_page->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, (DWORD_PTR)other.data());
  EXPECT_TRUE(m_pane->IsRecording());

  const std::string target = m_folder + "/cut.wav";
  // Set before the notice, because the save dialog opens and is answered inside OnDeviceChange.
  AnswerSaves({target});
  m_page->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, (DWORD_PTR)block.data());
  EXPECT_EQ(m_asked, 1u);
  EXPECT_FALSE(m_pane->IsRecording());
  ASSERT_EQ(m_pane->m_imported.size(), 1u);
  Wav wav;
  EXPECT_TRUE(ReadWav(target, &wav));
  // The list was built again: the device is still there on the disk driver.
  EXPECT_EQ(ListText(m_pane->GetDeviceList(), 0), CTestToneDevice::kDeviceName);
}

// Also run on an X display (AudioRecorderPageOnDisplay), where the pixels are read back from the server.
TEST_F(AudioRecorderPage, PaneLayoutAndPixels) {
  CTestToneDevice tone(m_folder, 1000);
  CreatePage();
  CRect meter, list, refresh, start, clock;
  // Turns a window's screen rectangle into pane coordinates, in which the expected positions are
  // given.
  auto place = [&](CWnd& w, CRect& r) {
    w.GetWindowRect(&r);
    m_pane->ScreenToClient(&r);
  };
  place(m_pane->GetLevelMeter(), meter);
  place(m_pane->GetDeviceList(), list);
  place(m_pane->GetRefreshButton(), refresh);
  place(m_pane->GetStartButton(), start);
  place(m_pane->GetClock(), clock);
  CRect client;
  m_pane->GetClientRect(&client);
  EXPECT_EQ(client.Height(), 520 - m_page->GetTitleBandHeight());
  EXPECT_EQ(clock, CRect(100, 45, 220, 85));
  EXPECT_EQ(meter, CRect(8, 140, 312, 162));
  // Only the top 20 pixels of the list are compared, so its full height is left open.
  EXPECT_EQ(CRect(list.left, list.top, list.right, list.top + 20), CRect(33, 172, 283, 192));
  EXPECT_EQ(refresh, CRect(286, 172, 312, 192));
  EXPECT_EQ(start.top, 216);
  // Left plus right equal to the pane's width means centred, whatever the button's own width.
  EXPECT_EQ(start.left + start.right, 320);

  // Paints at once, children included, so the pixels read next are up to date.
  m_pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const HWND pane = m_pane->m_hWnd;
  EXPECT_EQ(DisplayedPixel(pane, 160, 0), Argb(GetSkinColorLibraryPaneBk()));
  EXPECT_EQ(DisplayedPixel(pane, 160, 20), Argb(RGB(24, 33, 39)));  // the upper area, colour 80
  EXPECT_EQ(DisplayedPixel(pane, 160, 131), Argb(GetSkinColorSeparator()));
  EXPECT_EQ(DisplayedPixel(pane, 160, 206), Argb(GetSkinColorSeparator()));  // 14 below the list
  EXPECT_EQ(DisplayedPixel(pane, 4, 300), Argb(GetSkinColorLibraryPaneBk()));

  // A low pane shortens the upper area and moves the controls up by as much.
  m_page->MoveWindow(0, 0, 320, m_page->GetTitleBandHeight() + 200);
  CUserTestDriver::PumpUntilIdle();
  place(m_pane->GetLevelMeter(), meter);
  // The separator moves by the same 62 pixels, from 131 to 69.
  EXPECT_EQ(meter.top, 140 - 62);
  m_pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(DisplayedPixel(pane, 160, 69), Argb(GetSkinColorSeparator()));
}
