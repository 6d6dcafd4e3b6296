// The audio recording library: one recording at a time, each source captured by SDL into a
// buffer and written to its WAV file by the library's writer thread, paced by the kernel clock.
// Beside a video recording (the block has video params) the files begin with the video's first
// frame: what was captured before it is dropped, so that sound and picture start together.
#include "Grabsound.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "KernelClock.h"
#include "RecorderSettings.h"
#include "SoundDevices.h"
#include "Utf.h"

namespace {

// Captured audio waiting for the writer; more than this is dropped as it arrives (the writer
// has stalled, or the test clock stands while a disk device delivers as fast as it reads).
constexpr double kBufferSeconds = 4.0;
// At the end the writer waits this long (real time) for a device to deliver what is still due,
// then fills the rest with silence.
constexpr auto kFinalDataWait = std::chrono::seconds(2);
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;  // what a RIFF size field holds

class CAudioSource {
 public:
  ~CAudioSource() {
    Close();
    if (m_fd >= 0) ::close(m_fd);
  }

  bool CreateFile(const std::u16string& folder, const std::u16string& stem, CRecordString* name) {
    for (int n = 1; n < 1000; ++n) {
      std::u16string path = folder + stem + (n == 1 ? u"" : u"-" + Utf8ToUtf16(std::to_string(n))) + u".wav";
      m_fd = ::open(Utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (m_fd >= 0) {
        *name = CString(path.c_str());
        WriteHeader();
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  bool Open(const char* sdlName, int channels, int bits, int rate) {
    m_channels = channels;
    m_bits = bits;
    m_rate = rate;
    m_frameBytes = channels * bits / 8;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = bits == 8 ? AUDIO_U8 : bits == 32 ? AUDIO_S32LSB : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    want.callback = &CAudioSource::Captured;
    want.userdata = this;
    if (!SoundAcquireAudio()) return false;
    m_device = SDL_OpenAudioDevice(sdlName, 1, &want, &have, 0);
    if (!m_device) {
      SoundReleaseAudio();
      return false;
    }
    return true;
  }

  void Start() {
    if (m_device) SDL_PauseAudioDevice(m_device, 0);
  }
  void SetAccepting(bool accepting) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_accepting = accepting;
  }
  // The device stops delivering: the rest of the file is silence.
  void Lose() {
    Close();
    std::lock_guard<std::mutex> hold(m_lock);
    m_lost = true;
    m_arrived.notify_all();
  }
  bool Alive() {
    if (m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED && m_started) Lose();
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_lost;
  }
  void MarkStarted() { m_started = true; }
  // Until aligned, the buffer's head may hold sound from before the recording's first frame.
  void SetAligned(bool aligned) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_aligned = aligned;
  }
  // Drops what was captured before `zero` (kernel clock): the newest chunk came at m_arrival, the
  // buffer before it was captured back to back. Aligned once a chunk has come since `zero`;
  // before that everything buffered is older and goes.
  void DropBefore(ULONGLONG zero) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_aligned) return;
    const size_t frames = m_buffer.size() / m_frameBytes;
    size_t keep = 0;
    if (m_arrival >= zero) {
      keep = static_cast<size_t>(std::min<uint64_t>(frames, (m_arrival - zero) * static_cast<uint64_t>(m_rate) / 1000000000ull));
      m_aligned = true;
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>((frames - keep) * m_frameBytes));
  }

  // Writes what is due at `frames` frames of recording; at the end the rest is waited for, then
  // filled with silence, so the file's length is the recording's.
  void WriteUntil(uint64_t frames, bool final) {
    if (m_fd < 0 || frames <= m_written) return;
    std::unique_lock<std::mutex> hold(m_lock);
    if (final && !m_lost) {
      size_t want = static_cast<size_t>(frames - m_written) * m_frameBytes;
      m_arrived.wait_for(hold, kFinalDataWait, [&] { return m_lost || m_buffer.size() >= want; });
    }
    size_t due = static_cast<size_t>(frames - m_written) * m_frameBytes;
    size_t take = std::min(due, m_buffer.size() / m_frameBytes * m_frameBytes);
    std::vector<uint8_t> out(m_buffer.begin(), m_buffer.begin() + take);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + take);
    bool pad = final || m_lost;
    hold.unlock();
    if (pad) out.resize(due, m_bits == 8 ? 0x80 : 0);
    Append(out);
  }

  void Finish() {
    Close();
    if (m_fd < 0) return;
    WriteHeader();
    ::close(m_fd);
    m_fd = -1;
  }

 private:
  static void SDLCALL Captured(void* user, Uint8* stream, int length) {
    auto* self = static_cast<CAudioSource*>(user);
    std::lock_guard<std::mutex> hold(self->m_lock);
    if (!self->m_accepting) return;
    size_t limit = static_cast<size_t>(kBufferSeconds * self->m_rate) * self->m_frameBytes;
    if (!self->m_aligned && self->m_buffer.size() + static_cast<size_t>(length) > limit) {
      // Waiting for the first frame: the oldest sound goes, so the buffer ends with the newest.
      size_t over = std::min(self->m_buffer.size(), self->m_buffer.size() + static_cast<size_t>(length) - limit);
      over = over / self->m_frameBytes * self->m_frameBytes;
      self->m_buffer.erase(self->m_buffer.begin(), self->m_buffer.begin() + static_cast<std::ptrdiff_t>(over));
    }
    size_t room = limit > self->m_buffer.size() ? limit - self->m_buffer.size() : 0;
    size_t take = std::min(room, static_cast<size_t>(length));
    self->m_buffer.insert(self->m_buffer.end(), stream, stream + take);
    if (take) self->m_arrival = KernelClockNanoseconds();
    self->m_arrived.notify_all();
  }

  void Close() {
    if (!m_device) return;
    SDL_CloseAudioDevice(m_device);  // waits for the capture callback to leave
    m_device = 0;
    SoundReleaseAudio();
  }

  void Append(const std::vector<uint8_t>& bytes) {
    size_t n = bytes.size();
    if (m_dataBytes + n > kMaxDataBytes) n = static_cast<size_t>((kMaxDataBytes - m_dataBytes) / m_frameBytes * m_frameBytes);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(m_fd, bytes.data() + done, n - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    m_dataBytes += done;
    m_written += bytes.size() / m_frameBytes;  // the timeline moves on even past the size limit
    // The sizes follow what was written, so a file whose program was killed reads to its end.
    if (done) WriteHeader();
  }

  void WriteHeader() {
    uint8_t h[44];
    auto put32 = [&](int at, uint32_t v) { std::memcpy(h + at, &v, 4); };
    auto put16 = [&](int at, uint16_t v) { std::memcpy(h + at, &v, 2); };
    std::memcpy(h, "RIFF", 4);
    put32(4, static_cast<uint32_t>(36 + m_dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<uint16_t>(m_channels));
    put32(24, static_cast<uint32_t>(m_rate));
    put32(28, static_cast<uint32_t>(m_rate * m_frameBytes));
    put16(32, static_cast<uint16_t>(m_frameBytes));
    put16(34, static_cast<uint16_t>(m_bits));
    std::memcpy(h + 36, "data", 4);
    put32(40, static_cast<uint32_t>(m_dataBytes));
    if (::pwrite(m_fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) return;
    ::lseek(m_fd, 0, SEEK_END);
  }

  SDL_AudioDeviceID m_device = 0;
  int m_fd = -1;
  int m_channels = 2, m_bits = 16, m_rate = 48000, m_frameBytes = 4;
  std::mutex m_lock;  // buffer, accepting, aligned, arrival and lost; the capture callback takes it
  std::condition_variable m_arrived;
  std::vector<uint8_t> m_buffer;
  bool m_accepting = false;
  bool m_aligned = true;
  ULONGLONG m_arrival = 0;  // when the buffer's newest chunk came
  bool m_lost = false;
  bool m_started = false;
  uint64_t m_written = 0;    // frames of the recording's timeline written
  uint64_t m_dataBytes = 0;  // bytes in the file's data chunk
};

class CAudioRecorder {
 public:
  ~CAudioRecorder() {
    if (m_thread.joinable()) {
      SetEvent(m_stop);
      m_thread.join();
    }
    if (m_stop) CloseHandle(m_stop);
  }

  bool Init(RecorderSettings* settings) {
    AudioParams* audio = settings->m_pAudioParams;
    if (!audio) return false;
    m_settings = settings;
    m_followVideo = settings->m_pVideoParams != nullptr;
    int channels = audio->m_nChannels == 1 ? 1 : 2;
    int bits = (audio->m_nBitsPerSample == 8 || audio->m_nBitsPerSample == 32) ? audio->m_nBitsPerSample : 16;
    int rate = audio->m_nSampleRate >= 8000 && audio->m_nSampleRate <= 192000 ? audio->m_nSampleRate : 48000;
    m_rate = rate;

    std::u16string folder = settings->m_strTempFolder.GetString();
    if (folder.empty()) {
      WCHAR temp[MAX_PATH] = {};
      GetTempPathW(MAX_PATH, temp);
      folder = temp;
    }
    if (folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "~audio-%04d%02d%02d_%02d%02d_%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    std::u16string stem = Utf8ToUtf16(stamp);

    audio->m_strMicrophoneFile.Empty();
    audio->m_strSystemAudioFile.Empty();
    if (audio->m_bMicrophone) {
      auto mics = SoundListMicrophones();
      const char* name = nullptr;  // -1: the default device
      if (audio->m_nDevice >= 0) {
        if (static_cast<size_t>(audio->m_nDevice) >= mics.size()) return false;
        name = mics[audio->m_nDevice].sdlName.c_str();
      } else if (mics.empty()) {
        return false;
      }
      auto mic = std::make_unique<CAudioSource>();
      if (!mic->Open(name, channels, bits, rate)) return false;
      if (!mic->CreateFile(folder, stem + u"-mic", &audio->m_strMicrophoneFile)) return false;
      m_microphone = std::move(mic);
    }
    if (audio->m_bSystemAudio) {
      SoundCaptureDevice monitor;
      auto system = std::make_unique<CAudioSource>();
      if (SoundFindMonitor(&monitor) && system->Open(monitor.sdlName.c_str(), channels, bits, rate) &&
          system->CreateFile(folder, stem + u"-sys", &audio->m_strSystemAudioFile)) {
        m_system = std::move(system);
      } else {
        audio->m_bSystemAudioUnusable = 1;
      }
    }
    m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return m_stop != nullptr;
  }

  bool Start() {
    if (m_thread.joinable() || !m_stop) return false;
    {
      std::lock_guard<std::mutex> hold(m_clockLock);
      m_start = m_followVideo ? 0 : KernelClockNanoseconds();
    }
    for (CAudioSource* s : Sources()) {
      s->SetAligned(!m_followVideo);
      s->SetAccepting(true);
      s->MarkStarted();
      s->Start();
    }
    m_thread = std::thread([this] { Run(); });
    return true;
  }

  void Pause() {
    std::lock_guard<std::mutex> hold(m_clockLock);
    ULONGLONG now = KernelClockNanoseconds();
    if (m_stopAt) return;
    const bool pausing = m_pauses.empty() || m_pauses.back().second;
    if (pausing) m_pauses.emplace_back(now, 0);
    else m_pauses.back().second = now;
    for (CAudioSource* s : Sources()) s->SetAccepting(!pausing);
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(m_clockLock);
      if (!m_stopAt) m_stopAt = KernelClockNanoseconds();
    }
    if (m_stop) SetEvent(m_stop);
  }

  void Wait() {
    if (m_thread.joinable()) m_thread.join();
    for (CAudioSource* s : Sources()) s->Finish();
  }

 private:
  std::vector<CAudioSource*> Sources() {
    std::vector<CAudioSource*> list;
    if (m_microphone) list.push_back(m_microphone.get());
    if (m_system) list.push_back(m_system.get());
    return list;
  }

  // The recording's start on the kernel clock: the start call's, or the video's first frame's
  // once Grabcore has taken it (0 before).
  ULONGLONG Zero() {
    std::lock_guard<std::mutex> hold(m_clockLock);
    if (!m_start && m_followVideo) {
      if (int64_t tick = RecordFirstFrameTick(*m_settings); tick > 0) m_start = static_cast<ULONGLONG>(tick) * 1000000ull;
    }
    return m_start;
  }

  // Frames of the recording so far: the kernel clock's time since the start without the pauses
  // (as far as they lie after it).
  uint64_t FramesDue() {
    std::lock_guard<std::mutex> hold(m_clockLock);
    if (!m_start) return 0;
    ULONGLONG now = m_stopAt ? m_stopAt : KernelClockNanoseconds();
    if (now <= m_start) return 0;
    ULONGLONG ran = now - m_start;
    for (const auto& [from, to] : m_pauses) {
      ULONGLONG a = std::max(from, m_start), b = std::min(to ? to : now, now);
      if (b > a) ran -= std::min(ran, b - a);
    }
    return ran * static_cast<uint64_t>(m_rate) / 1000000000ull;
  }

  void Run() {
    for (bool stopping = false;; stopping = WaitForSingleObject(m_stop, 20) == WAIT_OBJECT_0) {
      if (m_microphone && m_microphone->Alive() && m_settings->m_pfnDeviceChanged) {
        int32_t gone = 0;
        m_settings->m_pfnDeviceChanged(&gone, m_settings->m_pDeviceChangedUser);
        if (gone) m_microphone->Lose();
      }
      if (m_system) m_system->Alive();
      if (ULONGLONG zero = Zero())
        for (CAudioSource* s : Sources()) s->DropBefore(zero);
      uint64_t due = FramesDue();
      for (CAudioSource* s : Sources()) s->WriteUntil(due, stopping);
      if (stopping) break;
    }
  }

  RecorderSettings* m_settings = nullptr;
  std::unique_ptr<CAudioSource> m_microphone;
  std::unique_ptr<CAudioSource> m_system;
  HANDLE m_stop = nullptr;
  std::thread m_thread;
  int m_rate = 48000;
  bool m_followVideo = false;  // the files begin with the video's first frame
  std::mutex m_clockLock;      // the times below
  ULONGLONG m_start = 0, m_stopAt = 0;
  std::vector<std::pair<ULONGLONG, ULONGLONG>> m_pauses;  // (paused, resumed or 0)
};

std::mutex g_lock;  // the exports may come from any host thread
std::unique_ptr<CAudioRecorder> g_recorder;

}  // namespace

extern "C" {

int InitAudioRecorder(RecorderSettings* settings) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_recorder.reset();
  if (!settings) return 0;
  auto recorder = std::make_unique<CAudioRecorder>();
  if (!recorder->Init(settings)) {
    OutputDebugStringW(u"Grabsound: the audio devices could not be opened\n");
    return 0;
  }
  g_recorder = std::move(recorder);
  return 1;
}

int StartAudioRecorder() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_recorder && g_recorder->Start() ? 1 : 0;
}

int PauseAudioRecorder() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_recorder) g_recorder->Pause();
  return 0;
}

int StopAudioRecorder() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_recorder) g_recorder->Stop();
  return 0;
}

int WaitAudioStopEventEnd() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_recorder) return 0;
  g_recorder->Stop();  // a wait without a stop ends the recording rather than hanging
  g_recorder->Wait();
  g_recorder.reset();
  return 0;
}
}
