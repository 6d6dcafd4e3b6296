// CSDLPreviewPlayer: plays one media file of the media bin inside a host window. The engine's
// single-file player decodes on two reader threads into bounded queues; the picture is drawn
// through an SDL renderer over the host window and the sound through an SDL audio device, the
// picture kept in step with the audio clock (the wall clock without sound). An event thread runs
// open and seek requests and render ticks; a seek thread executes the newest queued seek; a tick
// thread paces the renders. Every render request is posted to the host window, whose thread calls
// RenderFrame, so no player thread ever waits for the window's thread, and every wait has a bound.
// Times are on the kernel clock (GetTickCount), so the test clock drives playback.
#pragma once

#include <windows.h>

#include "WinUser.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "QelVideoEngine.h"
#include "TimeStamp.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Thread;
struct SDL_mutex;
class CSDLWindowBridge;

#define WM_MX_PREVIEW_RENDER 0x0BD0
#define WM_MX_PREVIEW_AUDIO_POSITION 0x0BD1
#define WM_MX_PREVIEW_END 0x0BD2
#define WM_MX_PREVIEW_END_CLEARED 0x0BD3

// The owner's notification functions; the first argument is the registered user pointer. OnOpened
// and OnRange come from the event thread, OnPosition and OnTime from the event thread after a seek
// and from the window's thread after a shown frame, OnPlayStarted and OnPaused from the caller of
// Play and Stop.
struct SDLPreviewPlayerNotifications {
  void (*OnOpened)(void* user, bool ok) = nullptr;
  void (*OnPlayStarted)(void* user) = nullptr;
  void (*OnPaused)(void* user) = nullptr;
  void (*OnRange)(void* user, int first, int last) = nullptr;
  void (*OnPosition)(void* user, int frameIndex, int flag) = nullptr;
  void (*OnTime)(void* user, double seconds) = nullptr;
};

struct SDLPreviewPlayerNotificationUsers {
  void* opened = nullptr;
  void* playStarted = nullptr;
  void* paused = nullptr;
  void* range = nullptr;
  void* position = nullptr;
  void* time = nullptr;
};

class CSDLPreviewPlayer {
 public:
  // SDL user-event codes of the requests the event thread executes.
  enum { kOpenRequest = 0x8003, kSeekRequest = 0x8004, kQuitRequest = 0x8005 };

  CSDLPreviewPlayer();
  ~CSDLPreviewPlayer();
  CSDLPreviewPlayer(const CSDLPreviewPlayer&) = delete;
  CSDLPreviewPlayer& operator=(const CSDLPreviewPlayer&) = delete;

  bool Init(HWND owner, QELVE::IQELVideoEngine* engine, int startVideoReader, int rotation);
  void Open(const char16_t* path);
  void Play();
  void Stop();
  void Seek(int frameIndex);
  void RenderFrame();
  void SetViewport();
  void Shutdown();
  void SetNotifications(const SDLPreviewPlayerNotifications& table) { m_notify = table; }
  void SetNotificationUsers(const SDLPreviewPlayerNotificationUsers& table) { m_users = table; }
  // Draws the last rendered picture again (the host's WM_PAINT).
  void PaintTo(HDC dc) const;
  // A redraw after the host was exposed or resized: at once while stopped, by the next tick while
  // playing.
  void OnWindowChanged();

  // State, for the owner and for tests.
  bool IsStopped() const { return m_bStopped != 0; }
  bool IsOpenPending() const { return m_bOpenPending != 0; }
  bool HasVideo() const { return m_bHasVideo != 0; }
  bool HasAudio() const { return m_bHasAudio != 0; }
  bool IsEndPosted() const { return m_bEndPosted != 0; }
  int GetFrameRate() const { return m_nFrameRate; }
  int GetLastFrameIndex() const { return m_nLastFrameIndex; }
  CTimeStamp GetDuration() const { return m_duration; }
  CTimeStamp GetCurrentTime() const;
  void GetTextureSize(int* width, int* height) const;
  size_t GetVideoQueueSize() const;
  size_t GetAudioQueueSize() const;
  // The destination of the picture in the host's client area.
  RECT GetDestinationRect() const;
  // The rendered pixel at client (x, y) as 0xAARRGGBB.
  unsigned ReadPixel(int x, int y) const;
  // Seeks executed so far (the newest of queued seeks only), each counted once its redraw is posted.
  int GetExecutedSeekCount() const { return m_nExecutedSeeks; }
  // Pictures since the last Play: shown, shown more than one frame after they were due on the
  // clock, dropped unseen because they were more than half a second late, and how long after
  // their time the shown ones were shown, on average.
  struct PlaybackStats {
    int shown = 0;
    int late = 0;
    int dropped = 0;
    double meanLatenessMs = 0;
  };
  PlaybackStats GetPlaybackStats() const {
    const int shown = m_nShown;
    return PlaybackStats{shown, m_nLate, m_nDropped, shown > 0 ? m_nLatenessUs / 1000.0 / shown : 0.0};
  }

 private:
  struct QueueEntry {
    QELVE::QELVEMediaSample* object;
    CTimeStamp time;
  };
  struct Request {
    int frameIndex;
    std::u16string path;
    void (*done)(CSDLPreviewPlayer*, int);
  };

  static DWORD WINAPI EventThreadProc(LPVOID self);
  static DWORD WINAPI SeekThreadProc(LPVOID self);
  static DWORD WINAPI AudioReaderProc(LPVOID self);
  static DWORD WINAPI VideoReaderProc(LPVOID self);
  static int TickThreadProc(void* self);
  static void AudioCallback(void* self, uint8_t* stream, int len);
  static void SeekDone(CSDLPreviewPlayer* player, int frameIndex);

  void EventLoop();
  void SeekLoop();
  void ReaderLoop(bool video);
  void TickLoop();
  bool HandleOpen(const std::u16string& path);
  void HandleSeek(int frameIndex);
  bool CreateVideoTexture(int w, int h);
  bool OpenAudio(int frequency, int channels);
  void CloseAudio();
  void WaitPrefill();
  void ResetClock();
  double GetClock();
  void AdvanceAudioClock(int bytes);
  int FillAudioStaging();
  void CheckEnd();
  bool DropLateFrames();
  void ShowEntry(const QueueEntry& entry, const RECT& destination);
  bool ReadOneVideoFrame();
  void FlushQueues();
  bool AudioQueueFull();
  bool VideoQueueFull();
  bool LargePicture() const;
  void StartSeekThread();
  void StopSeekThread(bool discardPending);
  void PushEvent(int type, int code, void* data);
  void PostOwner(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SignalProgress();
  void WakeReaders();
  void WaitForSpace();
  static double Span(const CTimeStamp& first, const CTimeStamp& last);
  static void ReleaseQueue(std::list<QueueEntry>& queue);
  static void JoinThread(HANDLE& thread);

  HWND m_hOwner = nullptr;
  int m_nRotation = 0;
  QELVE::IQELVideoEngine* m_pEngine = nullptr;
  QELVE::QELVEPlayer* m_pPlayer = nullptr;
  QELVE::QELVEMediaInfo* m_pMediaInfo = nullptr;
  int m_bStartVideoReader = 0;
  std::atomic<int> m_bHasVideo{0};
  std::atomic<int> m_bHasAudio{0};
  int m_nVideoWidth = 0, m_nVideoHeight = 0;  // of the video info, for the picture's aspect
  bool m_bSdlStarted = false;
  bool m_bAudioStarted = false;
  CSDLWindowBridge* m_pWindow = nullptr;
  SDL_Renderer* m_pRenderer = nullptr;
  SDL_Texture* m_pTexture = nullptr;
  mutable std::mutex m_textureLock;  // the texture is made on the event thread, drawn on the UI thread
  int m_nTextureWidth = 0, m_nTextureHeight = 0;
  RECT m_viewport{};
  int m_nWindowWidth = 0, m_nWindowHeight = 0;
  uint32_t m_audioDevice = 0;
  SDL_mutex* m_pMixMutex = nullptr;
  uint8_t m_staging[1024];
  int m_nStagingSize = 1024;
  std::list<QueueEntry> m_audioQueue, m_videoQueue;
  std::list<int> m_commands;  // frame indexes of the queued seeks, oldest first
  mutable std::mutex m_audioLock, m_videoLock, m_clockLock, m_commandLock;
  CTimeStamp m_currentTime{0, 0, 30};
  CTimeStamp m_duration{0, 0, 30};
  int m_nLastFrameIndex = 0;
  std::atomic<int> m_nFrameRate{30};
  DWORD m_clockBase = 0;
  double m_audioStart = -1.0, m_videoStart = -1.0, m_audioPlayed = 0.0;
  int64_t m_audioBytesPlayed = 0;
  std::atomic<int> m_bStopped{1};
  std::atomic<int> m_bAudioPaused{1};
  std::atomic<int> m_bTickStop{1};
  std::atomic<int> m_bQuit{0};
  std::atomic<int> m_bSeekExit{0};
  std::atomic<int> m_bVideoEos{0}, m_bAudioEos{0};
  std::atomic<int> m_bVideoFinished{0}, m_bAudioFinished{0};
  std::atomic<int> m_bEndPosted{0};
  std::atomic<int> m_bOpenPending{0};
  std::atomic<int> m_nExecutedSeeks{0};
  std::atomic<int> m_nShown{0}, m_nLate{0}, m_nDropped{0};
  std::atomic<int64_t> m_nLatenessUs{0};
  HANDLE m_hEventThread = nullptr, m_hAudioReader = nullptr, m_hVideoReader = nullptr, m_hSeekThread = nullptr;
  SDL_Thread* m_pTickThread = nullptr;
  HANDLE m_hSeekDone = nullptr;      // manual reset: the event thread finished a seek
  HANDLE m_hSeekWake = nullptr;      // auto reset: a command was queued or the seek thread is to end
  HANDLE m_hEventsPushed = nullptr;  // auto reset: an event of this player is in SDL's queue
  HANDLE m_hTickStop = nullptr;      // manual reset: ends the tick thread's wait at once
  std::mutex m_wakeLock;              // with the two conditions below
  std::condition_variable m_progress;  // what WaitPrefill waits for changed
  std::condition_variable m_space;     // queue entries were consumed, or the readers are to stop
  std::atomic<int> m_bDrawn{0};        // a picture was drawn since the last open
  SDLPreviewPlayerNotifications m_notify;
  SDLPreviewPlayerNotificationUsers m_users;
};
