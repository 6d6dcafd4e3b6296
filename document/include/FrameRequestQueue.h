// CFrameRequestQueue: the media bin's thumbnail frame worker. Video clips ask for the frame at
// their in-point; one worker thread takes the requests oldest first, has the bin's frame cache
// decode and store each frame, and posts WM_MX_FRAMES_CACHED (wParam: the clip's element id) to the
// notify window (by default the context's main window), whose owner looks the clip up by id and
// redraws its thumbnails from the cache.
// Only ids and plain values cross the thread, so a clip removed meanwhile is never touched.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <thread>

#include "CountingSemaphore.h"
#include "MediaFrameCache.h"
#include "TimeStamp.h"
#include "windows.h"

#define WM_MX_FRAMES_CACHED 0x04F5

class CMediaInfoManager;

class CFrameRequest {
 public:
  int32_t m_nMediaId = -1;
  int32_t m_nElementId = -1;
  CTimeStamp m_time{0, 0, 30};
  SIZE m_size{0, 0};
  int32_t m_nPriority = 0;
};

class CFrameRequestQueue : public IFrameRequestWorker {
 public:
  // Stopped, inactive, its lock taken until Start.
  CFrameRequestQueue();
  // Stops the worker when it still runs.
  ~CFrameRequestQueue() override;
  CFrameRequestQueue(const CFrameRequestQueue&) = delete;
  CFrameRequestQueue& operator=(const CFrameRequestQueue&) = delete;

  // Starts the worker; the owner gives the frame cache and must outlive the worker (the bin stops
  // it before its other members go). A stopped queue is not started again.
  bool Start(CMediaInfoManager* owner);
  // Appends a request; false (and nothing queued) while the queue is not active.
  bool Push(int32_t mediaId, const CTimeStamp& time, SIZE size, int32_t elementId, int32_t priority);
  void AddRequest(int32_t mediaId, const CTimeStamp& time, SIZE size, int32_t elementId, int32_t priority) override {
    Push(mediaId, time, size, elementId, priority);
  }
  // Discards the waiting requests and waits for the worker; a decode in progress finishes first.
  void Stop() override;

  // The window that hears of cached frames; null: the context's main window when there is one.
  void SetNotifyWindow(HWND window) { m_hNotify = window; }
  int32_t GetCount();
  bool IsActive() const { return m_bActive != 0; }

 private:
  void WorkerLoop();

  std::list<CFrameRequest> m_requests;
  std::atomic<int32_t> m_bActive{0};
  std::atomic<int32_t> m_bStop{1};
  bool m_bStarted = false;
  std::thread m_thread;
  CCountingSemaphore m_lock;
  // Set by Stop: ends the worker's pause between requests at once.
  HANDLE m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CMediaInfoManager* m_pOwner = nullptr;
  std::atomic<HWND> m_hNotify{nullptr};
};
