/*
 * Plays a media file into a window, passing engine samples through a picture queue and a sound
 * queue. Open and seek requests travel as SDL user events to an event thread. Play starts the
 * readers that fill the queues, waits for a prefill, sets the clock and starts a tick thread,
 * whose ticks become render messages to the owner window. The audio callback drains the sound
 * queue and moves the clock, by which RenderFrame decides whether the front picture is due. Stop
 * ends ticks and readers, and must come before a seek. Init comes first and Shutdown undoes it.
 */
#include "SDLPreviewPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "SDLAudioOutput.h"
#include "SDLWindowBridge.h"

namespace {

constexpr DWORD kJoinLimitMs = 10000;      // a thread that does not end within this is left
constexpr DWORD kSeekDoneLimitMs = 30000;  // the event thread never waits for the window's thread
constexpr auto kPrefillLimit = std::chrono::seconds(5);
constexpr auto kReaderPause = std::chrono::milliseconds(10);
constexpr int kStagingBytes = 1024;

// An engine time without a rate counts as 30 frames a second, which keeps the rate usable as a
// divisor.
CTimeStamp FromEngineTime(const QELVE::QELVETime& t) { return CTimeStamp(t.seconds, t.frame, t.rate > 0 ? t.rate : 30); }

}  // namespace

CSDLPreviewPlayer::CSDLPreviewPlayer() {
  std::memset(m_staging, 0, sizeof(m_staging));
  m_pMixMutex = SDL_CreateMutex();
  // The seek-done and tick-stop events are manual-reset: they stay set until the next seek or Play
  // resets them. The two wake events are auto-reset: a signal raised while the thread is busy is
  // kept for its next wait, and several merge into one, so the loops recheck their queues before
  // they wait.
  m_hSeekDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hSeekWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hEventsPushed = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hTickStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CSDLPreviewPlayer::~CSDLPreviewPlayer() {
  // Comes first because the threads it ends use the events and the mutex destroyed below.
  Shutdown();
  if (m_pMediaInfo) m_pMediaInfo->Release();
  if (m_pPlayer) m_pPlayer->Release();
  for (HANDLE h : {m_hSeekDone, m_hSeekWake, m_hEventsPushed, m_hTickStop})
    if (h) ::CloseHandle(h);
  if (m_pMixMutex) SDL_DestroyMutex(m_pMixMutex);
}

// May be called again: the player, SDL, window bridge and threads are made just once, while the
// renderer is asked for anew. A false return leaves what was built so far to Shutdown and the
// destructor.
bool CSDLPreviewPlayer::Init(HWND owner, QELVE::IQELVideoEngine* engine, int startVideoReader, int rotation) {
  m_hOwner = owner;
  m_nRotation = rotation;
  m_bStartVideoReader = startVideoReader;
  if (!owner || !engine) return false;
  m_pEngine = engine;
  if (!m_pPlayer) m_pPlayer = engine->CreatePlayer();
  // The window system owns SDL's video; the player needs its events, timer and audio only.
  if (!m_bSdlStarted) {
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return false;
    m_bSdlStarted = true;
  }
  if (!m_pWindow) m_pWindow = CSDLWindowBridge::CreateFrom(owner);
  if (!m_pWindow) return false;
  if (!m_hEventThread) {
    m_bQuit = 0;
    m_hEventThread = ::CreateThread(nullptr, 0, &EventThreadProc, this, 0, nullptr);
  }
  StartSeekThread();
  {
    std::lock_guard<std::mutex> g(m_textureLock);
    m_pRenderer = m_pWindow->CreateRenderer();
  }
  if (!m_pRenderer) return false;
  SetViewport();
  RenderFrame();
  return true;
}

void CSDLPreviewPlayer::SetViewport() {
  if (!m_pWindow) return;
  int w = 0, h = 0;
  m_pWindow->GetWindowSize(&w, &h);
  // This lock guards the renderer as well as the texture, so the viewport does not change while
  // ShowEntry draws.
  std::lock_guard<std::mutex> g(m_textureLock);
  m_nWindowWidth = w;
  m_nWindowHeight = h;
  m_viewport = RECT{0, 0, w, h};
  if (m_pRenderer) {
    SDL_Rect r{0, 0, w, h};
    SDL_RenderSetViewport(m_pRenderer, &r);
  }
}

// Returns before the file is open. The outcome comes through OnOpened, from the event thread or,
// if the event cannot be queued, from within this call.
void CSDLPreviewPlayer::Open(const char16_t* path) {
  Stop();
  if (m_pPlayer) m_pPlayer->Stop();
  m_bHasVideo = 0;
  m_bHasAudio = 0;
  FlushQueues();  // nothing of the previous file may show in this one
  m_bDrawn = 0;
  // Set before the push, because the event thread clears it: setting it afterwards could leave it
  // up for good and make WaitPrefill sit out its whole limit.
  m_bOpenPending = 1;
  // The event owns the request: EventLoop deletes it, or PushEvent does when queuing fails.
  PushEvent(SDL_USEREVENT, kOpenRequest, new Request{0, path ? std::u16string(path) : std::u16string(), nullptr});
}

// Event thread.
bool CSDLPreviewPlayer::HandleOpen(const std::u16string& path) {
  if (!m_pEngine || !m_pPlayer) return false;
  if (m_pMediaInfo) m_pMediaInfo->Release();
  m_pMediaInfo = m_pEngine->OpenMediaInfo(path.c_str(), 0);
  if (!m_pMediaInfo) return false;
  QELVE::QELVEVideoInfo* video = m_pMediaInfo->GetVideoInfo();
  QELVE::QELVEAudioInfo* audio = m_pMediaInfo->GetAudioInfo();
  if (!video && !audio) return false;
  m_nVideoWidth = video ? video->GetWidth() : 0;
  m_nVideoHeight = video ? video->GetHeight() : 0;
  // True for quarter turns: 90 and 270 swap width and height, 0 and 180 do not.
  const bool turned = m_nRotation % 90 == 0 && m_nRotation % 180 != 0;
  if (video) {
    int w = m_nVideoWidth, h = m_nVideoHeight;
    if (turned) std::swap(w, h);
    if (w <= 0 || h <= 0) return false;
    // Fits the texture into 2880 x 2880 without enlarging it: 3840 x 2160 gives s = 0.75 and so
    // 2880 x 1620, while 1920 x 1080 gives 1.5 and keeps its size.
    const float s = std::min(2880.0f / static_cast<float>(w), 2880.0f / static_cast<float>(h));
    if (s < 1.0f) {
      w = std::max(1, static_cast<int>(static_cast<float>(w) * s + 0.5f));
      h = std::max(1, static_cast<int>(static_cast<float>(h) * s + 0.5f));
    }
    if (!CreateVideoTexture(w, h)) return false;
  }
  bool withAudio = audio != nullptr;
  // Without a device the sound cannot play; a video then plays silently rather than wait for
  // sound that never drains.
  if (withAudio && !OpenAudio(44100, 2) && video) withAudio = false;
  QELVE::QELVESinglePlayOption* option = QELVE::CreateSinglePlayOption();
  if (!option) return false;
  option->SetSource(path.c_str());
  double videoDuration = 0, audioDuration = 0;
  if (video) {
    videoDuration = video->GetDuration();
    option->SetWidth(std::min(m_nVideoWidth, 2880));
    option->SetHeight(std::min(m_nVideoHeight, 2880));
    option->SetAspectX(video->GetAspectX());
    option->SetAspectY(video->GetAspectY());
    option->SetRotation(m_nRotation);
    option->SetPixelFormat(21);
    // A picture over 1920 on either side is asked for at 12 frames a second, others at 30. The
    // same rate later sets the tick pause and turns seek indexes into times.
    m_nFrameRate = option->GetWidth() > 1920 || option->GetHeight() > 1920 ? 12 : 30;
    option->SetFrameRate(m_nFrameRate);
  }
  if (withAudio) {
    audioDuration = audio->GetDuration();
    option->SetBitsPerSample(16);
    option->SetChannels(2);
    option->SetSampleRate(44100);
  }
  const int rate = m_nFrameRate;
  // The longer stream decides the length. At 30 a second, 12.5 seconds become 12 s and 15 frames,
  // and the last index is 30 * 12 + 15 - 1 = 374, because frames count from 0.
  const double d = videoDuration >= audioDuration ? videoDuration : audioDuration;
  m_duration = CTimeStamp(static_cast<int>(d), static_cast<int>((d - static_cast<int>(d)) * rate), rate);
  option->SetDuration(&m_duration);
  m_nLastFrameIndex = rate * m_duration.seconds + m_duration.frame - 1;
  if (m_notify.OnRange) m_notify.OnRange(m_users.range, 0, m_nLastFrameIndex);
  option->SetStreams(video && withAudio ? 3 : video ? 1 : 2);
  const bool ok = m_pPlayer->Play(option);
  option->Release();
  // The stream flags go up only once the engine plays, so after a failed open WaitPrefill has no
  // stream to wait for.
  if (ok) {
    m_bHasVideo = video ? 1 : 0;
    m_bHasAudio = withAudio ? 1 : 0;
  }
  return ok;
}

// On failure no texture is left and the recorded size is 0 x 0; ShowEntry then draws nothing.
bool CSDLPreviewPlayer::CreateVideoTexture(int w, int h) {
  std::lock_guard<std::mutex> g(m_textureLock);
  if (m_pTexture) SDL_DestroyTexture(m_pTexture);
  m_pTexture = nullptr;
  m_nTextureWidth = m_nTextureHeight = 0;
  if (!m_pRenderer) return false;
  // SDL reads this hint when a texture is created, so it has to be set before that.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!m_pTexture) return false;
  m_nTextureWidth = w;
  m_nTextureHeight = h;
  return true;
}

// The audio subsystem is started once and kept over later opens, with m_bAudioStarted telling
// Shutdown to give it back. The device is opened anew each time and stays paused until Play.
bool CSDLPreviewPlayer::OpenAudio(int frequency, int channels) {
  CloseAudio();
  if (!m_bAudioStarted) {
    if (!AudioOutputInitSubsystem()) return false;
    m_bAudioStarted = true;
  }
  SDL_AudioSpec desired;
  SDL_zero(desired);
  desired.freq = frequency;
  desired.format = AUDIO_S16LSB;
  desired.channels = static_cast<Uint8>(channels);
  desired.silence = 0;
  desired.samples = 1024;
  desired.callback = reinterpret_cast<SDL_AudioCallback>(&CSDLPreviewPlayer::AudioCallback);
  desired.userdata = this;
  if (SDL_GetNumAudioDevices(0) <= 0) return false;
  m_audioDevice = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(0, 0), 0, &desired, nullptr,
                                      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                          SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (m_audioDevice == 0) {
    SDL_GetError();
    return false;
  }
  return true;
}

void CSDLPreviewPlayer::CloseAudio() {
  if (m_audioDevice) SDL_CloseAudioDevice(m_audioDevice);
  m_audioDevice = 0;
  // Matches the state in which SDL opens the next device.
  m_bAudioPaused = 1;
}

// When already playing, this clears the end flags, drops the queues if the end had been posted,
// and does nothing more.
void CSDLPreviewPlayer::Play() {
  if (m_bEndPosted) FlushQueues();
  m_bVideoEos = m_bAudioEos = 0;
  m_bVideoFinished = m_bAudioFinished = 0;
  m_bEndPosted = 0;
  if (!m_bStopped) return;
  StopSeekThread(false);
  // Cleared after pending seeks are done and before the readers start, since ReaderLoop leaves at
  // once when it finds this flag set.
  m_bStopped = 0;
  m_nShown = m_nLate = m_nDropped = 0;
  m_nLatenessUs = 0;
  if (m_bStartVideoReader) m_hVideoReader = ::CreateThread(nullptr, 0, &VideoReaderProc, this, 0, nullptr);
  m_hAudioReader = ::CreateThread(nullptr, 0, &AudioReaderProc, this, 0, nullptr);
  WaitPrefill();
  // A reader that met the end during the prefill sets its flag again on its next failed read.
  m_bVideoEos = m_bAudioEos = 0;
  // The clock takes its start from the queue fronts, so this must follow the prefill and precede
  // the ticks and the callback.
  ResetClock();
  if (m_bHasVideo) {
    m_bTickStop = 0;
    ::ResetEvent(m_hTickStop);
    m_pTickThread = SDL_CreateThread(&TickThreadProc, "preview tick", this);
    // Without a tick thread the flag goes back up, so OnWindowChanged pushes render events itself.
    if (!m_pTickThread) m_bTickStop = 1;
  }
  if (m_bHasAudio && m_audioDevice) {
    // Cleared before the device starts, or the first callback could find it set and give silence.
    m_bAudioPaused = 0;
    SDL_PauseAudioDevice(m_audioDevice, 0);
  }
  if (m_notify.OnPlayStarted) m_notify.OnPlayStarted(m_users.playStarted);
}

// Returns once the open is done and each stream that plays has two items queued, or has ended,
// or nothing plays at all (a failed open), and within a bound whatever happens.
void CSDLPreviewPlayer::WaitPrefill() {
  // The predicate below takes queue locks while the wake lock is held. SignalProgress and
  // WakeReaders take the wake lock, so neither may be called with a queue lock held, or the two
  // orders could deadlock.
  std::unique_lock<std::mutex> g(m_wakeLock);
  m_progress.wait_for(g, kPrefillLimit, [this] {
    if (m_bStopped) return true;
    if (m_bOpenPending) return false;
    // Without a video reader nothing fills the picture queue, so it is not waited for.
    const bool video = m_bHasVideo && m_bStartVideoReader;
    const bool audio = m_bHasAudio != 0;
    const bool videoReady = !video || m_bVideoEos || GetVideoQueueSize() >= 2;
    const bool audioReady = !audio || m_bAudioEos || GetAudioQueueSize() >= 2;
    return videoReady && audioReady;
  });
}

// Taking and dropping the lock before the notify closes a gap: a waiter that has just found its
// condition false is asleep by then, and the wake-up reaches it.
void CSDLPreviewPlayer::SignalProgress() {
  { std::lock_guard<std::mutex> g(m_wakeLock); }
  m_progress.notify_all();
}

// Works like SignalProgress. For Stop, the lock also means that WaitForSpace either sees
// m_bStopped or is already waiting when the notify comes.
void CSDLPreviewPlayer::WakeReaders() {
  { std::lock_guard<std::mutex> g(m_wakeLock); }
  m_space.notify_all();
}

void CSDLPreviewPlayer::WaitForSpace() {
  std::unique_lock<std::mutex> g(m_wakeLock);
  if (m_bStopped) return;
  // No predicate is needed: ReaderLoop tests its queue again after any wake-up, and the time limit
  // bounds the delay when one is missed.
  m_space.wait_for(g, kReaderPause);
}

void CSDLPreviewPlayer::Stop() {
  if (m_bStopped) return;
  // Play ended the seek thread; starting it here gives a following Seek a thread to take its
  // command.
  if (!m_hSeekThread) StartSeekThread();
  if (!m_bAudioPaused && m_audioDevice && SDL_GetAudioDeviceStatus(m_audioDevice) == SDL_AUDIO_PLAYING) {
    m_bAudioPaused = 1;
    SDL_PauseAudioDevice(m_audioDevice, 1);
  }
  if (m_pTickThread) {
    m_bTickStop = 1;
    ::SetEvent(m_hTickStop);
    // This join has no time limit. TickLoop just queues events and waits on the stop event, so it
    // never waits for the thread that calls Stop.
    SDL_WaitThread(m_pTickThread, nullptr);
    m_pTickThread = nullptr;
  }
  // Set before the wake-up, so a reader roused from a full queue leaves its loop instead of
  // waiting again.
  m_bStopped = 1;
  WakeReaders();
  JoinThread(m_hAudioReader);
  JoinThread(m_hVideoReader);
  if (m_notify.OnPaused) m_notify.OnPaused(m_users.paused);
}

// Returns once the command is queued. Playback stays stopped, and the picture follows with a later
// render message.
void CSDLPreviewPlayer::Seek(int frameIndex) {
  Stop();
  {
    std::lock_guard<std::mutex> g(m_commandLock);
    m_commands.push_back(frameIndex);
  }
  ::OutputDebugStringW(u"Mx_Debug: Insert Seek command!\r\n");
  ::SetEvent(m_hSeekWake);
}

void CSDLPreviewPlayer::StartSeekThread() {
  if (m_hSeekThread) return;
  m_bSeekExit = 0;
  m_hSeekThread = ::CreateThread(nullptr, 0, &SeekThreadProc, this, 0, nullptr);
}

// The seek thread finishes the seek in hand (and with discardPending clear, the newest one still
// queued) before it ends, so nothing seeks under running readers.
void CSDLPreviewPlayer::StopSeekThread(bool discardPending) {
  if (discardPending) {
    std::lock_guard<std::mutex> g(m_commandLock);
    m_commands.clear();
  }
  if (!m_hSeekThread) return;
  // SeekLoop looks at this flag only after finding its queue empty, which is how a seek still
  // queued gets done before the thread ends.
  m_bSeekExit = 1;
  ::SetEvent(m_hSeekWake);
  JoinThread(m_hSeekThread);
}

void CSDLPreviewPlayer::SeekLoop() {
  for (;;) {
    int frame = 0;
    bool have = false;
    {
      // Only the newest seek survives.
      std::lock_guard<std::mutex> g(m_commandLock);
      if (!m_commands.empty()) {
        // With 10, 20 and 30 queued, 30 is run and the other two are dropped.
        frame = m_commands.back();
        m_commands.clear();
        have = true;
      }
    }
    if (!have) {
      if (m_bSeekExit) break;
      ::WaitForSingleObject(m_hSeekWake, INFINITE);
      continue;
    }
    ::ResetEvent(m_hSeekDone);
    // The done event is reset before this push because the event thread may answer at once, and a
    // later reset would erase the answer.
    PushEvent(SDL_USEREVENT, kSeekRequest, new Request{frame, std::u16string(), &CSDLPreviewPlayer::SeekDone});
    ::WaitForSingleObject(m_hSeekDone, kSeekDoneLimitMs);
    PostOwner(WM_MX_PREVIEW_RENDER);
    ++m_nExecutedSeeks;
  }
}

// Runs on the event thread, or within SeekLoop's own push when queuing fails; the manual-reset
// event keeps an answer that comes before the wait.
void CSDLPreviewPlayer::SeekDone(CSDLPreviewPlayer* player, int) { ::SetEvent(player->m_hSeekDone); }

// Event thread.
void CSDLPreviewPlayer::HandleSeek(int frameIndex) {
  // A rate below 1 counts as 1, so the divisions below cannot be by zero. At 30 a second, index 95
  // becomes 3 s and 5 frames.
  const unsigned rate = static_cast<unsigned>(std::max(1, m_nFrameRate.load()));
  const unsigned f = static_cast<unsigned>(frameIndex);
  CTimeStamp t(static_cast<int>(f / rate), static_cast<int>(f % rate), static_cast<int>(rate));
  const double s = t.ToSeconds();
  if (!m_pPlayer || !m_pPlayer->Seek(&t)) return;
  if (!m_bHasVideo) {
    FlushQueues();
    {
      std::lock_guard<std::mutex> g(m_clockLock);
      m_audioPlayed = 0;
    }
    // Sound-only positions are given in 30ths of a second whatever the rate: 3.5 seconds give 90 +
    // 15 = 105.
    const int index = static_cast<int>(s) * 30 + static_cast<int>((s - static_cast<int>(s)) * 30);
    if (m_notify.OnPosition) m_notify.OnPosition(m_users.position, index, 1);
    if (m_notify.OnTime) m_notify.OnTime(m_users.time, s);
    return;
  }
  if (m_bEndPosted.exchange(0)) PostOwner(WM_MX_PREVIEW_END_CLEARED);
  // The time of the following frame, with a carry at the full second: at 30 a second, 3 s 29
  // becomes 4 s 0.
  CTimeStamp next = t;
  if (++next.frame >= next.rate) {
    next.frame = 0;
    ++next.seconds;
  }
  // If the following frame does not lie before the duration, the seek hit the last picture and the
  // end is posted now. For a duration of 12 s 15 at 30 a second, index 374 is followed by 12 s 15
  // and posts; index 373 is followed by 12 s 14 and does not.
  if (!(m_duration.ToSeconds() > next.ToSeconds()) && !m_bEndPosted.exchange(1)) PostOwner(WM_MX_PREVIEW_END);
  if (!ReadOneVideoFrame()) return;
  if (m_notify.OnPosition) m_notify.OnPosition(m_users.position, frameIndex, 0);
  if (m_notify.OnTime) m_notify.OnTime(m_users.time, s);
  // The sought picture is already queued, so the engine is set to the one after it, and a later
  // Play continues there instead of showing it twice.
  m_pPlayer->Seek(&next);
}

// Skips samples of other types until a video one comes, then makes it the sole entry. The queues
// are flushed only after a successful read, so a failed one leaves the old picture in place.
bool CSDLPreviewPlayer::ReadOneVideoFrame() {
  QELVE::QELVEFrameItem item;
  for (;;) {
    if (!m_pPlayer->ReadFrame(&item) || !item.sample) return false;
    if (item.sample->GetMediaType() == 1) break;
  }
  FlushQueues();
  std::lock_guard<std::mutex> g(m_videoLock);
  // The queue's own reference, given back by ReleaseQueue or when the entry is popped.
  item.sample->AddRef();
  m_videoQueue.push_back(QueueEntry{item.sample, FromEngineTime(item.time)});
  return true;
}

// Takes the queue locks one after the other, not together, and wakes the readers with neither
// held.
void CSDLPreviewPlayer::FlushQueues() {
  {
    std::lock_guard<std::mutex> g(m_audioLock);
    ReleaseQueue(m_audioQueue);
  }
  {
    std::lock_guard<std::mutex> g(m_videoLock);
    ReleaseQueue(m_videoQueue);
  }
  WakeReaders();
}

// The caller holds the lock of the queue passed in.
void CSDLPreviewPlayer::ReleaseQueue(std::list<QueueEntry>& queue) {
  for (QueueEntry& e : queue)
    if (e.object) e.object->Release();
  queue.clear();
}

// Subtracts seconds and frames apart and borrows a second when the frames go negative: from 2 s 20
// to 4 s 5 at 30 a second is 2 and -15, then 1 and 15, so 1.5 seconds. If the rates differ, the
// lower one counts.
double CSDLPreviewPlayer::Span(const CTimeStamp& first, const CTimeStamp& last) {
  int seconds = last.seconds - first.seconds;
  int frames = last.frame - first.frame;
  const int rate = std::max(1, std::min(first.rate, last.rate));
  if (frames < 0) {
    seconds -= 1;
    frames += rate;
  }
  return static_cast<double>(frames) / rate + seconds;
}

// Large pictures make both queues hold less. A portrait 720 x 1280 counts as large too, its height
// being over 720.
bool CSDLPreviewPlayer::LargePicture() const { return m_nVideoWidth > 1280 || m_nVideoHeight > 720; }

bool CSDLPreviewPlayer::AudioQueueFull() {
  // With no stream on, the queue counts as full. This keeps a reader started during a pending open
  // in short waits, away from a player that has nothing to read yet.
  if (!m_bHasVideo && !m_bHasAudio) return true;
  const double limit = LargePicture() ? 1.0 : 6.0;
  std::lock_guard<std::mutex> g(m_audioLock);
  return m_audioQueue.size() >= 2 && Span(m_audioQueue.front().time, m_audioQueue.back().time) > limit;
}

bool CSDLPreviewPlayer::VideoQueueFull() {
  if (!m_bHasVideo && !m_bHasAudio) return true;
  const size_t cap = LargePicture() ? 30 : 50;
  std::lock_guard<std::mutex> g(m_videoLock);
  // Tested before each push, so the queue can reach one more than the cap: 31 or 51 pictures.
  return m_videoQueue.size() > cap ||
         (m_videoQueue.size() >= 2 && Span(m_videoQueue.front().time, m_videoQueue.back().time) > 3.0);
}

void CSDLPreviewPlayer::ReaderLoop(bool video) {
  while (!m_bStopped) {
    if (video ? VideoQueueFull() : AudioQueueFull()) {
      WaitForSpace();
      continue;
    }
    QELVE::QELVEFrameItem item;
    // Read with no queue lock held, so a slow read does not block RenderFrame or the audio
    // callback.
    const bool ok = video ? m_pPlayer->ReadFrame(&item) : m_pPlayer->ReadAudioFrame(&item);
    if (!ok || !item.sample) {
      (video ? m_bVideoEos : m_bAudioEos) = 1;
      SignalProgress();
      WaitForSpace();  // at the end of the stream, wait rather than spin
      continue;
    }
    const int type = item.sample->GetMediaType();
    // A sample of another type, or of a stream that is off, gets no queue entry.
    if (video && type == 1 && m_bHasVideo) {
      std::lock_guard<std::mutex> g(m_videoLock);
      m_videoQueue.push_back(QueueEntry{item.sample->GetAudioData(), FromEngineTime(item.time)});
    } else if (!video && type == 2 && m_bHasAudio) {
      std::lock_guard<std::mutex> g(m_audioLock);
      m_audioQueue.push_back(QueueEntry{item.sample->GetAudioData(), FromEngineTime(item.time)});
    }
    SignalProgress();
  }
}

void CSDLPreviewPlayer::ResetClock() {
  {
    std::lock_guard<std::mutex> g(m_clockLock);
    m_audioStart = m_videoStart = -1.0;
    m_clockBase = ::GetTickCount();
    m_audioPlayed = 0;
    m_audioBytesPlayed = 0;
  }
  // The queue fronts are read with the clock lock released: RenderFrame asks for the clock while
  // holding the video lock, and the opposite order here could deadlock. An empty queue leaves its
  // start at -1.
  double audioStart = -1.0, videoStart = -1.0;
  {
    std::lock_guard<std::mutex> g(m_audioLock);
    if (!m_audioQueue.empty() && m_audioQueue.front().object) {
      CTimeStamp t;
      m_audioQueue.front().object->GetTimeStamp(&t);
      audioStart = t.ToSeconds();
    }
  }
  {
    std::lock_guard<std::mutex> g(m_videoLock);
    if (!m_videoQueue.empty()) videoStart = m_videoQueue.front().time.ToSeconds();
  }
  std::lock_guard<std::mutex> g(m_clockLock);
  m_audioStart = audioStart;
  m_videoStart = videoStart;
}

// Seconds on the media's timeline. With sound that began at 2.0, 1.5 seconds of it handed over and
// 20 ms gone since the last callback, the clock reads 3.52. Without sound it is the first
// picture's time plus the time since ResetClock.
double CSDLPreviewPlayer::GetClock() {
  std::lock_guard<std::mutex> g(m_clockLock);
  // The unsigned difference stays right when the tick count wraps round to 0.
  const double elapsed = static_cast<double>(::GetTickCount() - m_clockBase) / 1000.0;
  return elapsed + (m_bHasAudio ? m_audioPlayed + m_audioStart : m_videoStart);
}

// Works from a running byte total, so rounding errors do not add up: 176400 bytes are one second.
// The base moves even for 0 bytes, which holds the clock back while no sound comes.
void CSDLPreviewPlayer::AdvanceAudioClock(int bytes) {
  std::lock_guard<std::mutex> g(m_clockLock);
  m_audioBytesPlayed += bytes;
  m_audioPlayed = static_cast<double>(m_audioBytesPlayed) / (44100.0 * 2 * 2);
  m_clockBase = ::GetTickCount();
}

void CSDLPreviewPlayer::AudioCallback(void* self, uint8_t* stream, int len) {
  auto* p = static_cast<CSDLPreviewPlayer*>(self);
  // SDL_MixAudioFormat adds to what the buffer holds, so it has to start as silence; what the
  // queue cannot fill stays silent.
  SDL_memset(stream, 0, static_cast<size_t>(len));
  int remaining = len;
  // A request of 4096 bytes takes four full fills of 1024. An empty queue or a pause ends the loop
  // early, and just the mixed bytes move the clock.
  while (remaining > 0 && !p->m_bAudioPaused) {
    const int n = p->FillAudioStaging();
    if (n <= 0) break;
    const int chunk = std::min(remaining, n);
    SDL_LockMutex(p->m_pMixMutex);
    SDL_MixAudioFormat(stream + (len - remaining), p->m_staging, AUDIO_S16LSB, static_cast<Uint32>(chunk),
                       SDL_MIX_MAXVOLUME);
    SDL_UnlockMutex(p->m_pMixMutex);
    remaining -= chunk;
  }
  p->AdvanceAudioClock(len - remaining);
}

// Copies from the front samples and shrinks each one's range as it is used, so a large sample
// serves several calls. With 700 bytes left in the first and 2000 in the second, it takes 700 and
// 324, and the second keeps 1676.
int CSDLPreviewPlayer::FillAudioStaging() {
  bool consumed = false;
  int sum = 0;
  {
    std::lock_guard<std::mutex> g(m_audioLock);
    std::memset(m_staging, 0, sizeof(m_staging));
    // The sound is finished only when a call finds the queue already empty, after earlier calls
    // have handed over the last samples.
    if (m_audioQueue.empty() && m_bAudioEos) {
      m_bAudioFinished = 1;
      CheckEnd();
    }
    while (!m_audioQueue.empty() && sum < kStagingBytes) {
      QueueEntry& e = m_audioQueue.front();
      QELVE::QELVEMediaSample* o = e.object;
      const int n = std::min(kStagingBytes - sum, o->GetDataLength());
      int length = 0;
      const uint8_t* data = o->GetData(&length);
      if (n > 0 && data) std::memcpy(m_staging + sum, data, static_cast<size_t>(n));
      sum += std::max(0, n);
      const int left = o->GetDataLength() - n;
      o->SetDataRange(left == 0 ? 0 : o->GetDataOffset() + n, left);
      if (o->GetDataLength() == 0) {
        // Without video, RenderFrame reports no position, so each used-up sample posts its own: 3
        // s 5 at 30 a second gives 3 and 95.
        if (!m_bHasVideo) {
          const int rate = std::max(1, e.time.rate);
          const WPARAM whole = static_cast<WPARAM>(e.time.seconds + e.time.frame / rate);
          PostOwner(WM_MX_PREVIEW_AUDIO_POSITION, whole, static_cast<LPARAM>(rate * e.time.seconds + e.time.frame));
        }
        o->Release();
        m_audioQueue.pop_front();
        consumed = true;
      }
    }
  }
  if (consumed) WakeReaders();
  return sum;
}

// Every stream that plays must be finished. RenderFrame and the audio callback can both get here,
// and the exchange lets just one of them post the end.
void CSDLPreviewPlayer::CheckEnd() {
  const bool video = m_bHasVideo != 0, audio = m_bHasAudio != 0;
  const bool ended = (video && audio && m_bVideoFinished && m_bAudioFinished) || (video && !audio && m_bVideoFinished) ||
                     (!video && audio && m_bAudioFinished);
  if (ended && !m_bEndPosted.exchange(1)) PostOwner(WM_MX_PREVIEW_END);
}

int CSDLPreviewPlayer::TickThreadProc(void* self) {
  static_cast<CSDLPreviewPlayer*>(self)->TickLoop();
  return 0;
}

void CSDLPreviewPlayer::TickLoop() {
  // 30 frames a second give 33 ms, 12 give 83. Waiting on the stop event instead of sleeping lets
  // Stop end the loop without delay.
  const DWORD pause = static_cast<DWORD>(1000 / std::max(1, m_nFrameRate.load()));
  while (!m_bTickStop) {
    PushEvent(SDL_USEREVENT + 2, 0, nullptr);
    if (::WaitForSingleObject(m_hTickStop, pause) == WAIT_OBJECT_0) break;
  }
}

void CSDLPreviewPlayer::OnWindowChanged() {
  SetViewport();
  // While ticks run, the next one redraws at the new size anyway.
  if (m_bTickStop) PushEvent(SDL_USEREVENT + 1, 0, nullptr);
}

void CSDLPreviewPlayer::PushEvent(int type, int code, void* data) {
  SDL_Event e;
  SDL_zero(e);
  e.type = static_cast<Uint32>(type);
  e.user.code = code;
  e.user.data1 = data;
  e.user.data2 = this;
  // SDL returns 0 for an event held back by a filter and a negative value on failure, such as a
  // full queue; both count as not queued.
  if (SDL_PushEvent(&e) <= 0) {
    // Not queued: a request is still answered, so no one waits for it.
    if (auto* r = static_cast<Request*>(data)) {
      if (code == kOpenRequest) {
        m_bOpenPending = 0;
        SignalProgress();
        if (m_notify.OnOpened) m_notify.OnOpened(m_users.opened, false);
      }
      if (r->done) r->done(this, r->frameIndex);
      delete r;
    }
    return;
  }
  ::SetEvent(m_hEventsPushed);
}

// Posting does not wait for the window's thread, so callers may hold a queue lock, as CheckEnd's
// do.
void CSDLPreviewPlayer::PostOwner(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_hOwner) ::PostMessageW(m_hOwner, message, wParam, lParam);
}

DWORD WINAPI CSDLPreviewPlayer::EventThreadProc(LPVOID self) {
  static_cast<CSDLPreviewPlayer*>(self)->EventLoop();
  return 0;
}

DWORD WINAPI CSDLPreviewPlayer::SeekThreadProc(LPVOID self) {
  static_cast<CSDLPreviewPlayer*>(self)->SeekLoop();
  return 0;
}

DWORD WINAPI CSDLPreviewPlayer::AudioReaderProc(LPVOID self) {
  static_cast<CSDLPreviewPlayer*>(self)->ReaderLoop(false);
  return 0;
}

DWORD WINAPI CSDLPreviewPlayer::VideoReaderProc(LPVOID self) {
  static_cast<CSDLPreviewPlayer*>(self)->ReaderLoop(true);
  return 0;
}

// Takes only user events: the window system's thread takes the window and input events.
void CSDLPreviewPlayer::EventLoop() {
  while (!m_bQuit) {
    SDL_Event e;
    // One signal may stand for several events, so the queue is emptied before the next wait.
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_LASTEVENT) <= 0) {
      ::WaitForSingleObject(m_hEventsPushed, INFINITE);
      continue;
    }
    if (e.type == SDL_USEREVENT) {
      auto* r = static_cast<Request*>(e.user.data1);
      if (e.user.code == kQuitRequest) {
        m_bQuit = 1;
      } else if (e.user.code == kOpenRequest && r) {
        const bool ok = HandleOpen(r->path);
        // Cleared after HandleOpen has set the stream flags and before the wake-up, so WaitPrefill
        // judges the finished open.
        m_bOpenPending = 0;
        SignalProgress();
        if (m_notify.OnOpened) m_notify.OnOpened(m_users.opened, ok);
      } else if (e.user.code == kSeekRequest && r) {
        HandleSeek(r->frameIndex);
        if (r->done) r->done(this, r->frameIndex);
      }
      delete r;
    } else if (e.type == SDL_USEREVENT + 1 || e.type == SDL_USEREVENT + 2) {
      // Posted in both cases: a send could wait for a window thread that waits for this one.
      PostOwner(WM_MX_PREVIEW_RENDER);
    }
  }
}

// While stopped, the front picture is drawn regardless of the clock and stays queued for later
// repaints. While playing, it is drawn once due and then removed, except for the last frame.
void CSDLPreviewPlayer::RenderFrame() {
  if (!m_pWindow || !m_pRenderer) return;
  int ww = 0, wh = 0;
  m_pWindow->GetWindowSize(&ww, &wh);
  if (!m_bHasVideo) {
    m_pWindow->Present();
    return;
  }
  const RECT dest = GetDestinationRect();
  {
    std::lock_guard<std::mutex> g(m_videoLock);
    // One entry may remain at the end, because the last frame is kept.
    if (m_bVideoEos && m_videoQueue.size() <= 1) {
      m_bVideoFinished = 1;
      CheckEnd();
    }
  }
  bool shown = false, removed = false;
  int index = 0;
  double seconds = 0;
  {
    std::unique_lock<std::mutex> g(m_videoLock);
    if (m_videoQueue.empty()) {
      g.unlock();
      m_pWindow->Present();
      return;
    }
    if (m_bStopped) {
      ShowEntry(m_videoQueue.front(), dest);
      m_currentTime = m_videoQueue.front().time;
    } else {
      // While sound plays, pictures too far behind it are dropped; if that empties the queue, the
      // picture already on screen stays.
      if (m_bHasAudio && !m_bAudioFinished && !DropLateFrames()) return;
      const CTimeStamp t = m_videoQueue.front().time;
      const double clock = GetClock();
      if (clock >= t.ToSeconds()) {
        ShowEntry(m_videoQueue.front(), dest);
        m_currentTime = t;
        index = t.rate * t.seconds + t.frame;
        // The last frame stays queued, so later repaints still have a picture to draw.
        if (!m_bTickStop && index != m_nLastFrameIndex) {
          if (m_videoQueue.front().object) m_videoQueue.front().object->Release();
          m_videoQueue.pop_front();
          removed = true;
          ++m_nShown;
          m_nLatenessUs += static_cast<int64_t>((clock - t.ToSeconds()) * 1e6);
          // Late means more than one frame's length behind: over about 33 ms at 30 a second.
          if (m_nFrameRate > 0 && clock - t.ToSeconds() > 1.0 / m_nFrameRate) ++m_nLate;
        }
        shown = true;
        seconds = t.ToSeconds();
      }
    }
  }
  if (removed) WakeReaders();
  m_pWindow->Present();
  // Called with the video lock released, so a handler may use GetCurrentTime, which takes it.
  if (shown) {
    if (m_notify.OnPosition) m_notify.OnPosition(m_users.position, index, 1);
    if (m_notify.OnTime) m_notify.OnTime(m_users.time, seconds);
  }
}

// The largest centred rectangle of the picture's shape: a 1280 x 640 picture in an 800 x 800
// window gets 800 x 400 at y = 200. Quarter turns use the inverse shape, and an empty window or
// picture gives an empty rectangle.
RECT CSDLPreviewPlayer::GetDestinationRect() const {
  int ww = 0, wh = 0;
  if (m_pWindow) m_pWindow->GetWindowSize(&ww, &wh);
  if (ww <= 0 || wh <= 0 || m_nVideoWidth <= 0 || m_nVideoHeight <= 0) return RECT{0, 0, 0, 0};
  const bool turned = m_nRotation % 90 == 0 && m_nRotation % 180 != 0;
  const double a = turned ? static_cast<double>(m_nVideoHeight) / m_nVideoWidth
                          : static_cast<double>(m_nVideoWidth) / m_nVideoHeight;
  int w, h;
  if (static_cast<double>(ww) / wh >= a) {
    h = wh;
    w = static_cast<int>(h * a);
  } else {
    w = ww;
    h = static_cast<int>(w / a);
  }
  const int x = (ww - w) / 2, y = (wh - h) / 2;
  return RECT{x, y, x + w, y + h};
}

// Video lock held.
bool CSDLPreviewPlayer::DropLateFrames() {
  // With the clock at 10.0 and pictures at 9.2, 9.4 and 9.6, the first two go and the third, 0.4
  // late, is kept. False means the queue ran empty, so the caller must not touch its front.
  double late = GetClock() - m_videoQueue.front().time.ToSeconds();
  bool dropped = false;
  while (late > 0.5) {
    if (m_videoQueue.front().object) m_videoQueue.front().object->Release();
    m_videoQueue.pop_front();
    dropped = true;
    ++m_nDropped;
    if (m_videoQueue.empty()) break;
    late = GetClock() - m_videoQueue.front().time.ToSeconds();
  }
  // Notifies without the wake lock: the video lock is held here, and WaitPrefill takes the two in
  // the other order.
  if (dropped) m_space.notify_all();
  return !m_videoQueue.empty();
}

// Called with the video lock held, and takes the texture lock inside it. Code that holds the
// texture lock must therefore not ask for the video lock.
void CSDLPreviewPlayer::ShowEntry(const QueueEntry& entry, const RECT& destination) {
  QELVE::QELVEMediaSample* frame = entry.object;
  std::lock_guard<std::mutex> g(m_textureLock);
  if (!frame || !m_pTexture) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(m_pTexture, nullptr, &pixels, &pitch) != 0) return;
  int tw = 0, th = 0;
  SDL_QueryTexture(m_pTexture, nullptr, nullptr, &tw, &th);
  // The engine's rows are bottom-up: they go into the texture turned upright here, in the one
  // copy the picture needs anyway. A vertical flip in the renderer's copy would cost the software
  // renderer two whole temporary pictures, made and cleared again for every frame.
  const int stride = frame->GetStride();
  // The lesser of both sizes is copied, so a frame and a texture that differ in size stay within
  // each other's bounds.
  const int rows = std::min(th, frame->GetHeight());
  const int bytes = std::min(pitch, stride);
  const uint8_t* source = frame->GetBuffer();
  // With 4 rows, source row 0 goes to texture row 3 and source row 3 to row 0.
  for (int row = 0; source && row < rows; ++row)
    std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(rows - 1 - row) * pitch,
                source + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(bytes));
  SDL_UnlockTexture(m_pTexture);
  // Cleared to black first, because a picture of another shape than the window leaves bars.
  SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
  SDL_RenderClear(m_pRenderer);
  const SDL_Rect d{static_cast<int>(destination.left), static_cast<int>(destination.top),
                   static_cast<int>(destination.right - destination.left),
                   static_cast<int>(destination.bottom - destination.top)};
  SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, &d);
  m_bDrawn = 1;
}

void CSDLPreviewPlayer::PaintTo(HDC dc) const {
  // Open clears the drawn flag, so nothing is painted until a picture of the new file has been
  // shown.
  if (m_pWindow && m_bDrawn) m_pWindow->PaintTo(dc);
}

unsigned CSDLPreviewPlayer::ReadPixel(int x, int y) const { return m_pWindow ? m_pWindow->ReadPixel(x, y) : 0; }

// The time of the picture last shown, not of the running clock; sound-only play does not change
// it.
CTimeStamp CSDLPreviewPlayer::GetCurrentTime() const {
  std::lock_guard<std::mutex> g(m_videoLock);
  return m_currentTime;
}

void CSDLPreviewPlayer::GetTextureSize(int* width, int* height) const {
  std::lock_guard<std::mutex> g(m_textureLock);
  if (width) *width = m_nTextureWidth;
  if (height) *height = m_nTextureHeight;
}

// Takes the video lock itself, so it must not be called by code that already holds it.
size_t CSDLPreviewPlayer::GetVideoQueueSize() const {
  std::lock_guard<std::mutex> g(m_videoLock);
  return m_videoQueue.size();
}

size_t CSDLPreviewPlayer::GetAudioQueueSize() const {
  std::lock_guard<std::mutex> g(m_audioLock);
  return m_audioQueue.size();
}

// The handle is closed and cleared even when the wait runs out, so a second call does nothing.
void CSDLPreviewPlayer::JoinThread(HANDLE& thread) {
  if (!thread) return;
  ::WaitForSingleObject(thread, kJoinLimitMs);
  ::CloseHandle(thread);
  thread = nullptr;
}

// The event thread ends before the renderer and the sound go, so an open still in hand finishes
// on live objects.
void CSDLPreviewPlayer::Shutdown() {
  // Stop can start the seek thread again, so it has to come before StopSeekThread.
  Stop();
  FlushQueues();
  // A seek in hand is answered by the event thread, so the seek thread is ended while that one
  // still runs.
  StopSeekThread(true);
  if (m_hEventThread) {
    // Queued behind earlier requests, which are therefore handled before the thread quits.
    PushEvent(SDL_USEREVENT, kQuitRequest, nullptr);
    JoinThread(m_hEventThread);
  }
  CloseAudio();
  {
    std::lock_guard<std::mutex> g(m_textureLock);
    // The texture belongs to a renderer that came from the window bridge, so it goes before the
    // bridge is deleted.
    if (m_pTexture) SDL_DestroyTexture(m_pTexture);
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
  }
  delete m_pWindow;
  m_pWindow = nullptr;
  FlushQueues();  // what a late seek queued
  if (m_pPlayer) m_pPlayer->Stop();
  if (m_bAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (m_bSdlStarted) SDL_QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS);
  // Each flag stands for SDL references still held; clearing them keeps a second Shutdown, such as
  // the destructor's, from giving them back twice.
  m_bAudioStarted = m_bSdlStarted = false;
}
