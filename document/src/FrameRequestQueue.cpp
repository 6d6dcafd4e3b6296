/*
 * Caches thumbnail frames on a worker thread. Push appends requests under m_lock; the worker takes
 * them one at a time, has the media manager's frame cache decode each, and posts a message to a
 * window on success. Stop drops waiting requests and joins the thread.
 */
#include "FrameRequestQueue.h"

#include <memory>
#include <system_error>

#include "AppServices.h"
#include "MediaInfoManager.h"

CFrameRequestQueue::CFrameRequestQueue() = default;

CFrameRequestQueue::~CFrameRequestQueue() {
  // The worker uses the lock and the event, so it must have ended before they are closed.
  Stop();
  m_lock.Close();
  if (m_hStopEvent) ::CloseHandle(m_hStopEvent);
}

// Nothing here clears m_bStarted, so a queue starts once, and not again after Stop or a failed
// thread start.
bool CFrameRequestQueue::Start(CMediaInfoManager* owner) {
  if (m_bStarted || !owner) return false;
  m_bStarted = true;
  m_pOwner = owner;
  m_bStop = 0;
  try {
    m_thread = std::thread(&CFrameRequestQueue::WorkerLoop, this);
  } catch (const std::system_error&) {
    m_bStop = 1;
    m_lock.Release();
    return false;
  }
  m_bActive = 1;
  m_lock.Release();
  return true;
}

// Returns false if the request was not queued, as before Start or after Stop.
bool CFrameRequestQueue::Push(int32_t mediaId, const CTimeStamp& time, SIZE size, int32_t elementId, int32_t priority) {
  if (!m_bStarted || !m_lock.Wait()) return false;
  const bool queued = m_bActive != 0;
  if (queued) {
    CFrameRequest request;
    request.m_nMediaId = mediaId;
    request.m_nElementId = elementId;
    request.m_time = time;
    request.m_size = size;
    // One level: every request waits in the same line.
    request.m_nPriority = 0;
    (void)priority;
    m_requests.push_back(request);
  }
  m_lock.Release();
  return queued;
}

void CFrameRequestQueue::Stop() {
  // The flag is set before the event so that a woken worker sees it. The lock is released before
  // the join, since the worker may be waiting for it.
  m_bStop = 1;
  if (m_hStopEvent) ::SetEvent(m_hStopEvent);
  if (m_bStarted && m_lock.Wait()) {
    m_requests.clear();
    m_bActive = 0;
    m_lock.Release();
  }
  if (m_thread.joinable()) m_thread.join();
}

int32_t CFrameRequestQueue::GetCount() {
  if (!m_bStarted || !m_lock.Wait()) return 0;
  const auto count = static_cast<int32_t>(m_requests.size());
  m_lock.Release();
  return count;
}

void CFrameRequestQueue::WorkerLoop() {
  while (!m_bStop) {
    // 10 ms on the kernel clock (which tests drive), ended early by Stop.
    if (m_hStopEvent) ::WaitForSingleObject(m_hStopEvent, 10);
    else ::Sleep(10);
    if (!m_lock.Wait()) break;
    if (!m_bActive || m_requests.empty()) {
      m_lock.Release();
      continue;
    }
    // The request is copied so that the lock is free during the decode and Push need not wait for
    // it.
    const CFrameRequest request = m_requests.front();
    m_requests.pop_front();
    m_lock.Release();

    const uint64_t key = MakeFrameCacheKey(request.m_nMediaId, request.m_time);
    int32_t result = 0;
    // An all-ones key is not cached; like a missing cache, it leaves result 0 and counts as a
    // failure.
    if (key != ~0ULL) {
      // A counted reference: the bin may drop its cache while this decode runs.
      std::shared_ptr<IMediaFrameCache> cache = m_pOwner->GetFrameCache();
      SIZE size = request.m_size;
      if (cache) result = cache->CacheFrame(key, size);
    }
    if (result == 0) {
      OutputDebugStringW(u"Caching a thumbnail frame failed\n");
      continue;
    }
    if (m_bStop) break;
    // Posted, never sent: the worker never waits for the window's thread.
    HWND window = m_hNotify.load();
    if (!window) window = GetAppMainWindow();
    if (window) PostMessageW(window, WM_MX_FRAMES_CACHED, WPARAM(request.m_nElementId), 0);
  }
}
