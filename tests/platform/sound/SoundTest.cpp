// The sound stand-in on SDL's disk driver: the device lists, wave input with its callbacks, and
// Grabsound recording a tone on the test clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <SDL.h>

#include <functional>

#include "Dbt.h"
#include "Grabsound.h"
#include "RecorderSettings.h"
#include "Rpc.h"
#include "support/TestClock.h"
#include "support/TestTempFolder.h"
#include "support/TestToneDevice.h"
#include "Utf.h"
#include "dshow.h"
#include "dsound.h"
#include "mmsystem.h"

namespace {

struct Listed {
  bool hasGuid;
  GUID guid;
  std::u16string description;
};

BOOL CALLBACK CollectCapture(LPGUID guid, LPCWSTR description, LPCWSTR, LPVOID context) {
  auto* list = static_cast<std::vector<Listed>*>(context);
  list->push_back({guid != nullptr, guid ? *guid : GUID{}, description});
  return TRUE;
}

std::vector<Listed> DirectSoundList() {
  std::vector<Listed> list;
  EXPECT_EQ(DirectSoundCaptureEnumerateW(CollectCapture, &list), S_OK);
  return list;
}

std::vector<Listed> DirectSoundOutputs() {
  std::vector<Listed> list;
  EXPECT_EQ(DirectSoundEnumerateW(CollectCapture, &list), S_OK);
  return list;
}

TEST(SoundDevices, AnOutputsMonitorIsSystemAudioAndNoMicrophone) {
  // The outputs listed are those whose sound can be recorded: an output's monitor source; the
  // device that is one is no microphone.
  CTestTempFolder folder("sound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  const std::u16string device = Utf8ToUtf16(CTestToneDevice::kDeviceName);
  struct Case {
    const char* name;
    bool monitor, switchedOff;
    size_t microphones;
    std::vector<std::u16string> outputs;  // after the primary driver
  } cases[] = {
      {"a microphone only", false, false, 1, {}},
      {"an output's monitor", true, false, 0, {device}},
      {"no capture device at all", true, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tone.AsSystemAudio(c.monitor);
    if (c.switchedOff) setenv("ORVANE_SOUND_CAPTURE", "none", 1);
    EXPECT_EQ(waveInGetNumDevs(), c.microphones);
    EXPECT_EQ(DirectSoundList().size(), c.microphones ? c.microphones + 1 : 0);
    const std::vector<Listed> outputs = DirectSoundOutputs();
    if (c.outputs.empty()) {
      EXPECT_TRUE(outputs.empty());
    } else {
      ASSERT_EQ(outputs.size(), c.outputs.size() + 1);
      EXPECT_FALSE(outputs[0].hasGuid);
      for (size_t i = 0; i < c.outputs.size(); ++i) {
        EXPECT_TRUE(outputs[i + 1].hasGuid);
        EXPECT_EQ(outputs[i + 1].description, c.outputs[i]);
      }
    }
    unsetenv("ORVANE_SOUND_CAPTURE");
  }
}

TEST(SoundDevices, OneDiskMicrophoneInEveryListWithAStableGuid) {
  CTestTempFolder folder("sound-test");
  CTestToneDevice tone(folder.Path(), 1000);

  EXPECT_EQ(waveInGetNumDevs(), 1u);
  WAVEINCAPSW caps{};
  ASSERT_EQ(waveInGetDevCapsW(0, &caps, sizeof caps), MMSYSERR_NOERROR);
  EXPECT_EQ(std::u16string(caps.szPname), Utf8ToUtf16(CTestToneDevice::kDeviceName));
  EXPECT_EQ(waveInGetDevCapsW(1, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

  auto first = DirectSoundList(), second = DirectSoundList();
  ASSERT_EQ(first.size(), 2u);  // the primary driver without a GUID, then the device
  EXPECT_FALSE(first[0].hasGuid);
  ASSERT_TRUE(first[1].hasGuid);
  EXPECT_EQ(first[1].description, Utf8ToUtf16(CTestToneDevice::kDeviceName));
  EXPECT_TRUE(first[1].guid == second[1].guid);
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&first[1].guid, &text), RPC_S_OK);
  std::string guidText = Utf16ToUtf8(text);
  EXPECT_EQ(guidText.size(), 36u);
  EXPECT_EQ(guidText.find_first_not_of("0123456789abcdef-"), std::string::npos);
  GUID back{};
  EXPECT_EQ(UuidFromStringW(text, &back), RPC_S_OK);
  EXPECT_TRUE(back == first[1].guid);
  RpcStringFreeW(&text);
  EXPECT_EQ(text, nullptr);

  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ICreateDevEnum* devEnum = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                             reinterpret_cast<void**>(&devEnum)),
            S_OK);
  IEnumMoniker* monikers = nullptr;
  ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, &monikers, 0), S_OK);
  IMoniker* moniker = nullptr;
  ULONG fetched = 0;
  ASSERT_EQ(monikers->Next(1, &moniker, &fetched), S_OK);
  IPropertyBag* bag = nullptr;
  ASSERT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
  VARIANT v;
  VariantInit(&v);
  EXPECT_NE(bag->Read(u"Description", &v, nullptr), S_OK);
  ASSERT_EQ(bag->Read(u"FriendlyName", &v, nullptr), S_OK);
  ASSERT_EQ(v.vt, VT_BSTR);
  EXPECT_TRUE(first[1].description.find(v.bstrVal) != std::u16string::npos);
  ASSERT_EQ(bag->Read(u"WaveInID", &v, nullptr), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 0);
  ASSERT_EQ(bag->Read(u"DevicePath", &v, nullptr), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  VariantClear(&v);
  bag->Release();
  moniker->Release();
  EXPECT_EQ(monikers->Next(1, &moniker, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  monikers->Release();
  devEnum->Release();
  CoUninitialize();
}

// The level a meter reads from a buffer: the largest left-channel |s| >> 6.
int LeftLevel(const WAVEHDR* h) {
  int level = 0;
  auto* s = reinterpret_cast<const int16_t*>(h->lpData);
  for (DWORD i = 0; i + 1 < h->dwBytesRecorded / 2; i += 2) level = std::max(level, std::abs(int(s[i])) >> 6);
  return level;
}

// Waits (a condition, bounded in real time) for a posted MM_WIM_DATA on this thread.
bool NextThreadData(MSG* msg) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    while (PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE))
      if (msg->message == MM_WIM_DATA) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(SoundWaveIn, ThreadCallbackGetsTwoFullBuffersOfTheTone) {
  CTestTempFolder folder("sound-test");
  CTestToneDevice tone(folder.Path(), 440, 44100, 2, 2.0, 20000);
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  HWAVEIN in = nullptr;
  ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
  std::vector<char> block(1024);
  WAVEHDR headers[2] = {};
  for (int i = 0; i < 2; ++i) {
    headers[i].lpData = block.data() + 512 * i;
    headers[i].dwBufferLength = 512;
    EXPECT_EQ(waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    ASSERT_EQ(waveInPrepareHeader(in, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveInUnprepareHeader(in, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInClose(in), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  // Buffers come back in the order they were queued, full, and are queued again like a meter does.
  int levels = 0;
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(NextThreadData(&msg));
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(in));
    auto* h = reinterpret_cast<WAVEHDR*>(msg.lParam);
    EXPECT_EQ(h, &headers[round % 2]);
    EXPECT_EQ(h->dwBytesRecorded, 512u);
    EXPECT_TRUE(h->dwFlags & WHDR_DONE);
    // 128 frames of a 440 Hz tone reach its peak within the first buffers only partly: count peaks.
    if (LeftLevel(h) > 20000 / 64 - 40) ++levels;
    ASSERT_EQ(waveInAddBuffer(in, h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_GT(levels, 0);
  EXPECT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  for (auto& h : headers) {
    EXPECT_FALSE(h.dwFlags & WHDR_INQUEUE);
    EXPECT_EQ(waveInUnprepareHeader(in, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_INVALHANDLE);
}

TEST(SoundWaveIn, OpenRefusesWhatItCannotServe) {
  CTestTempFolder folder("sound-test");
  CTestToneDevice tone(folder.Path(), 440, 44100);
  WAVEFORMATEX good{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  WAVEFORMATEX float32{3, 2, 44100, 352800, 8, 32, 0};
  WAVEFORMATEX badAlign{WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0};
  struct Case {
    UINT device;
    const WAVEFORMATEX* format;
    DWORD flags;
    MMRESULT result;
  } cases[] = {
      {1, &good, CALLBACK_NULL, MMSYSERR_BADDEVICEID},
      {0, &float32, CALLBACK_NULL, WAVERR_BADFORMAT},
      {0, &badAlign, CALLBACK_NULL, WAVERR_BADFORMAT},
      {0, &good, 0x70000, MMSYSERR_INVALFLAG},
      {0, &good, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
  };
  for (const auto& c : cases) {
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveInOpen(&in, c.device, c.format, 0, 0, c.flags), c.result) << c.device << " " << c.flags;
    EXPECT_EQ(in, nullptr);
  }
}

// A host of the audio library as the recorders are: loaded by name from the program folder.
class CGrabsoundHost {
 public:
  CGrabsoundHost() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string folder(path);
    folder.resize(folder.find_last_of(u'/') + 1);
    m_module = LoadLibraryW((folder + u"Grabsound.dll").c_str());
    EXPECT_NE(m_module, nullptr);
    if (!m_module) return;
    m_init = reinterpret_cast<PFN_InitAudioRecorder>(Bind("InitAudioRecorder"));
    m_start = reinterpret_cast<PFN_GrabsoundCall>(Bind("StartAudioRecorder"));
    m_pause = reinterpret_cast<PFN_GrabsoundCall>(Bind("PauseAudioRecorder"));
    m_stop = reinterpret_cast<PFN_GrabsoundCall>(Bind("StopAudioRecorder"));
    m_wait = reinterpret_cast<PFN_GrabsoundCall>(Bind("WaitAudioStopEventEnd"));
    EXPECT_TRUE(m_init && m_start && m_pause && m_stop && m_wait);
  }
  void* Bind(const char* name) { return reinterpret_cast<void*>(GetProcAddress(m_module, name)); }
  ~CGrabsoundHost() {
    if (m_module) FreeLibrary(m_module);
  }
  HMODULE m_module = nullptr;
  PFN_InitAudioRecorder m_init = nullptr;
  PFN_GrabsoundCall m_start = nullptr, m_pause = nullptr, m_stop = nullptr, m_wait = nullptr;
};

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

bool ReadWav(const std::string& path, Wav* wav) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) ||
      std::memcmp(bytes.data() + 36, "data", 4))
    return false;
  uint32_t riff, data;
  uint16_t channels, bits;
  uint32_t rate;
  std::memcpy(&riff, bytes.data() + 4, 4);
  std::memcpy(&channels, bytes.data() + 22, 2);
  std::memcpy(&rate, bytes.data() + 24, 4);
  std::memcpy(&bits, bytes.data() + 34, 2);
  std::memcpy(&data, bytes.data() + 40, 4);
  if (riff != 36 + data || data != bytes.size() - 44) return false;
  wav->channels = channels;
  wav->rate = static_cast<int>(rate);
  wav->bits = bits;
  wav->samples.resize(data / 2);
  if (data >= 2) std::memcpy(wav->samples.data(), bytes.data() + 44, data / 2 * 2);
  return true;
}

struct DeviceQuestions {
  std::atomic<int> calls{0};
  std::atomic<bool> gone{false};
  std::atomic<bool> onHostThread{false};
  std::thread::id host = std::this_thread::get_id();
};

void AnswerDeviceChanged(int32_t* gone, void* user) {
  auto* q = static_cast<DeviceQuestions*>(user);
  if (std::this_thread::get_id() == q->host) q->onHostThread = true;
  *gone = q->gone ? 1 : 0;
  ++q->calls;
}

struct Recording {
  RecorderSettings settings;
  AudioParams audio;
  DeviceQuestions questions;
  explicit Recording(const std::string& folder, int device = 0) {
    settings.m_strTempFolder = CString(Utf8ToUtf16(folder).c_str());
    settings.m_bRecordAudio = 1;
    settings.m_pAudioParams = &audio;
    settings.m_pfnDeviceChanged = AnswerDeviceChanged;
    settings.m_pDeviceChangedUser = &questions;
    audio.m_nDevice = device;
    audio.m_nChannels = 2;
    audio.m_nBitsPerSample = 16;
    audio.m_nSampleRate = 48000;
    audio.m_bMicrophone = 1;
    audio.m_bSystemAudio = 1;
  }
  std::string MicFile() const { return Utf16ToUtf8(audio.m_strMicrophoneFile.GetString()); }
};

TEST(Grabsound, RecordsTheToneForTheUnpausedTimeOfTheClock) {
  CTestTempFolder folder("grabsound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  CTestClock clock;
  CGrabsoundHost host;
  ASSERT_TRUE(host.m_module);
  Recording r(folder.Path());
  ASSERT_EQ(host.m_init(&r.settings), 1);
  EXPECT_EQ(r.audio.m_bSystemAudioUnusable, 1);  // the disk driver has no monitor source
  EXPECT_TRUE(r.audio.m_strSystemAudioFile.IsEmpty());
  ASSERT_FALSE(r.audio.m_strMicrophoneFile.IsEmpty());
  EXPECT_EQ(r.MicFile().rfind(folder.Path() + "/~audio-", 0), 0u);
  ASSERT_EQ(host.m_start(), 1);
  CTestClock::Advance(500);
  host.m_pause();
  CTestClock::Advance(1000);  // paused: not recorded
  host.m_pause();
  CTestClock::Advance(1000);
  host.m_stop();
  CTestClock::Advance(3000);  // after the stop: not recorded
  host.m_wait();
  EXPECT_GT(r.questions.calls.load(), 0);
  EXPECT_FALSE(r.questions.onHostThread.load());

  Wav wav;
  ASSERT_TRUE(ReadWav(r.MicFile(), &wav));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.Frames(), 72000u);  // 1.5 s
  EXPECT_NEAR(TestToneFrequency(wav.samples.data(), 48000, 2, 48000), 1000, 20);
}

TEST(Grabsound, RecordsAnOutputsMonitorAsTheSystemAudio) {
  CTestTempFolder folder("grabsound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  tone.AsSystemAudio();
  CTestClock clock;
  CGrabsoundHost host;
  ASSERT_TRUE(host.m_module);
  Recording r(folder.Path(), -1);
  r.audio.m_bMicrophone = 0;
  ASSERT_EQ(host.m_init(&r.settings), 1);
  EXPECT_EQ(r.audio.m_bSystemAudioUnusable, 0);
  EXPECT_TRUE(r.audio.m_strMicrophoneFile.IsEmpty());
  const std::string system = Utf16ToUtf8(r.audio.m_strSystemAudioFile.GetString());
  EXPECT_EQ(system.rfind(folder.Path() + "/~audio-", 0), 0u);
  ASSERT_EQ(host.m_start(), 1);
  CTestClock::Advance(1000);
  host.m_stop();
  host.m_wait();
  Wav wav;
  ASSERT_TRUE(ReadWav(system, &wav));
  EXPECT_EQ(wav.Frames(), 48000u);
  EXPECT_NEAR(TestToneFrequency(wav.samples.data(), 48000, 2, 48000), 1000, 20);
}

TEST(Grabsound, AFileBeingRecordedReadsToWhatIsWritten) {
  // Its sizes follow the sound as it is written, so a recording whose program is killed keeps it.
  CTestTempFolder folder("grabsound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  CTestClock clock;
  CGrabsoundHost host;
  ASSERT_TRUE(host.m_module);
  Recording r(folder.Path());
  ASSERT_EQ(host.m_init(&r.settings), 1);
  ASSERT_EQ(host.m_start(), 1);
  Wav wav;
  bool read = false;
  // The clock runs on until a tenth of a second is in the file (the device delivers in real
  // time); a read between the writer's data and its header is tried again.
  for (int i = 0; i < 20000 && !(read && wav.Frames() >= 4800); ++i) {
    CTestClock::Advance(10);
    read = ReadWav(r.MicFile(), &wav);
    if (!(read && wav.Frames() >= 4800)) usleep(500);
  }
  EXPECT_TRUE(read);
  EXPECT_GE(wav.Frames(), 4800u);
  host.m_stop();
  host.m_wait();
}

TEST(Grabsound, BesideAVideoTheFilesBeginWithItsFirstFrame) {
  CTestTempFolder folder("grabsound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  CTestClock clock;
  CGrabsoundHost host;
  ASSERT_TRUE(host.m_module);
  // While the video's encoder opens there is no frame: neither that time nor a pause in it counts.
  Recording r(folder.Path());
  VideoParams video;
  r.settings.m_pVideoParams = &video;
  ASSERT_EQ(host.m_init(&r.settings), 1);
  ASSERT_EQ(host.m_start(), 1);
  CTestClock::Advance(300);
  host.m_pause();
  CTestClock::Advance(100);
  host.m_pause();
  CTestClock::Advance(100);
  RecordSetFirstFrameTick(r.settings, (int64_t)GetTickCount64());
  CTestClock::Advance(500);
  host.m_pause();
  CTestClock::Advance(1000);
  host.m_pause();
  CTestClock::Advance(250);
  host.m_stop();
  host.m_wait();
  Wav wav;
  ASSERT_TRUE(ReadWav(r.MicFile(), &wav));
  EXPECT_NEAR((double)wav.Frames(), 36000, 48);  // 0.75 s from the first frame (its tick is in whole ms)
  EXPECT_NEAR(TestToneFrequency(wav.samples.data(), 36000, 2, 48000), 1000, 20);

  // A video that never took a frame leaves the sound empty.
  Recording none(folder.Path());
  none.settings.m_pVideoParams = &video;
  ASSERT_EQ(host.m_init(&none.settings), 1);
  ASSERT_EQ(host.m_start(), 1);
  CTestClock::Advance(500);
  host.m_stop();
  host.m_wait();
  ASSERT_TRUE(ReadWav(none.MicFile(), &wav));
  EXPECT_EQ(wav.Frames(), 0u);
}

TEST(Grabsound, AGoneDeviceContinuesAsSilence) {
  CTestTempFolder folder("grabsound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  CTestClock clock;
  CGrabsoundHost host;
  ASSERT_TRUE(host.m_module);
  Recording r(folder.Path());
  r.questions.gone = true;  // the host's answer from the first question on
  ASSERT_EQ(host.m_init(&r.settings), 1);
  ASSERT_EQ(host.m_start(), 1);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r.questions.calls == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(r.questions.calls.load(), 0);
  CTestClock::Advance(1000);
  host.m_stop();
  host.m_wait();
  EXPECT_EQ(r.questions.calls.load(), 1);  // a lost device is not asked about again
  Wav wav;
  ASSERT_TRUE(ReadWav(r.MicFile(), &wav));
  EXPECT_EQ(wav.Frames(), 48000u);
  // What arrived before the first answer may be kept; the rest is silence.
  EXPECT_TRUE(std::all_of(wav.samples.begin() + wav.samples.size() / 2, wav.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST(Grabsound, InitAndWaitEdges) {
  CTestTempFolder folder("grabsound-test");
  CTestToneDevice tone(folder.Path(), 1000);
  CTestClock clock;
  CGrabsoundHost host;
  ASSERT_TRUE(host.m_module);
  // Nothing started: the calls do nothing and the wait returns at once.
  EXPECT_EQ(host.m_start(), 0);
  EXPECT_EQ(host.m_wait(), 0);
  RecorderSettings empty;
  EXPECT_EQ(host.m_init(&empty), 0);  // no AudioParams
  Recording missing(folder.Path(), 3);
  EXPECT_EQ(host.m_init(&missing.settings), 0);  // no such microphone
  EXPECT_TRUE(missing.audio.m_strMicrophoneFile.IsEmpty());

  // Two recordings within one second of the clock take two names; an init without a start
  // leaves an empty, valid file; the earlier file is kept as it was.
  Recording first(folder.Path(), -1), second(folder.Path(), -1);
  ASSERT_EQ(host.m_init(&first.settings), 1);
  EXPECT_EQ(host.m_wait(), 0);
  ASSERT_EQ(host.m_init(&second.settings), 1);
  ASSERT_EQ(host.m_start(), 1);
  CTestClock::Advance(100);
  host.m_stop();
  host.m_wait();
  EXPECT_NE(first.MicFile(), second.MicFile());
  Wav a, b;
  ASSERT_TRUE(ReadWav(first.MicFile(), &a));
  ASSERT_TRUE(ReadWav(second.MicFile(), &b));
  EXPECT_EQ(a.Frames(), 0u);
  EXPECT_EQ(b.Frames(), 4800u);
}

// ---- Capture devices coming and going ----

std::vector<std::pair<WPARAM, std::u16string>> g_deviceChanges;
std::vector<UINT> g_waveMessages;

LRESULT CALLBACK DeviceWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE && lParam) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
      g_deviceChanges.emplace_back(wParam, reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam)->dbcc_name);
    return TRUE;
  }
  if (msg == MM_WIM_DATA || msg == MM_WIM_CLOSE) g_waveMessages.push_back(msg);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Handles this thread's messages until the condition holds (bounded in real time).
bool PumpUntil(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  MSG msg;
  while (!done() && std::chrono::steady_clock::now() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// SDL's own hot-plug event, as its audio backend sends it when a capture device comes or goes.
void SdlCaptureEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.adevice.iscapture = 1;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST(SoundDevices, CaptureDevicesComingAndGoingReachTheWindowsAndCloseTheirWaveInput) {
  CTestTempFolder folder("sound-devices");
  CTestToneDevice tone(folder.Path(), 1000);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DeviceWindowProc;
  wc.lpszClassName = u"SoundDeviceTest";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"SoundDeviceTest", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  HDEVNOTIFY notify =
      RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  ASSERT_NE(notify, nullptr);
  auto mics = DirectSoundList();
  ASSERT_EQ(mics.size(), 2u);
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&mics[1].guid, &text), RPC_S_OK);
  const std::u16string guid = reinterpret_cast<const char16_t*>(text);
  RpcStringFreeW(&text);

  // The meter's wave input on the one microphone, a buffer queued.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  HWAVEIN wave = nullptr;
  ASSERT_EQ(waveInOpen(&wave, WAVE_MAPPER, &format, (DWORD_PTR)hwnd, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  std::vector<char> data(1 << 20);
  WAVEHDR header{};
  header.lpData = data.data();
  header.dwBufferLength = (DWORD)data.size();  // never full within the test
  ASSERT_EQ(waveInPrepareHeader(wave, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(wave, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(wave), MMSYSERR_NOERROR);

  // The machine loses its microphone: the windows hear of it with its GUID in the name, the
  // wave input gives its buffer back and is closed, and nothing lists a microphone any more.
  setenv("ORVANE_SOUND_CAPTURE", "none", 1);
  SdlCaptureEvent(SDL_AUDIODEVICEREMOVED);
  ASSERT_TRUE(PumpUntil([] { return !g_deviceChanges.empty() && g_waveMessages.size() >= 2; }));
  EXPECT_EQ(g_deviceChanges[0].first, (WPARAM)DBT_DEVICEREMOVECOMPLETE);
  EXPECT_NE(g_deviceChanges[0].second.find(u"{" + guid + u"}"), std::u16string::npos);
  EXPECT_EQ(g_waveMessages, (std::vector<UINT>{MM_WIM_DATA, MM_WIM_CLOSE}));
  EXPECT_TRUE(header.dwFlags & WHDR_DONE);
  EXPECT_EQ(waveInAddBuffer(wave, &header, sizeof header), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_TRUE(DirectSoundList().empty());
  HWAVEIN none = nullptr;
  EXPECT_EQ(waveInOpen(&none, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // The owner's own reset and close still work; the close is not told twice.
  EXPECT_EQ(waveInReset(wave), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInUnprepareHeader(wave, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(wave), MMSYSERR_NOERROR);

  // It comes back under the same GUID.
  unsetenv("ORVANE_SOUND_CAPTURE");
  g_deviceChanges.clear();
  SdlCaptureEvent(SDL_AUDIODEVICEADDED);
  ASSERT_TRUE(PumpUntil([] { return !g_deviceChanges.empty(); }));
  EXPECT_EQ(g_deviceChanges[0].first, (WPARAM)DBT_DEVICEARRIVAL);
  EXPECT_NE(g_deviceChanges[0].second.find(u"{" + guid + u"}"), std::u16string::npos);
  EXPECT_EQ(g_waveMessages.size(), 2u);
  // An event that changes nothing tells nothing: the next news is the next real change.
  SdlCaptureEvent(SDL_AUDIODEVICEADDED);
  setenv("ORVANE_SOUND_CAPTURE", "none", 1);
  SdlCaptureEvent(SDL_AUDIODEVICEREMOVED);
  ASSERT_TRUE(PumpUntil([] { return g_deviceChanges.size() > 1; }));
  EXPECT_EQ(g_deviceChanges[1].first, (WPARAM)DBT_DEVICEREMOVECOMPLETE);
  EXPECT_EQ(g_deviceChanges.size(), 2u);
  unsetenv("ORVANE_SOUND_CAPTURE");

  EXPECT_TRUE(UnregisterDeviceNotification(notify));
  DestroyWindow(hwnd);
  g_deviceChanges.clear();
  g_waveMessages.clear();
}

}  // namespace
