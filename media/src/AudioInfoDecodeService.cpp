/*
 * Decodes waveforms on one worker thread, first in, first out. Enqueue adds audio items under the
 * lock; Run takes the front request, gives the lock back and then decodes, so Enqueue does not
 * wait for a running decode. Start must come before items are accepted. Stop empties the queue and
 * joins the worker, which first finishes a request it has already taken.
 */
#include "AudioInfoDecodeService.h"

CAudioInfoDecodeService::CAudioInfoDecodeService() = default;

CAudioInfoDecodeService::~CAudioInfoDecodeService() {
  Stop();
  m_queue.clear();
  m_lock.Close();
  if (m_hStopEvent) ::CloseHandle(m_hStopEvent);
}

void CAudioInfoDecodeService::Start() {
  if (m_worker.joinable())
    return;
  m_bStarted = true;
  m_nStop = 0;
  if (m_hStopEvent) ::ResetEvent(m_hStopEvent);
  m_worker = std::thread([this] { Run(); });
  m_lock.Release();
}

// Items that are not audio are dropped without notice, as is anything that arrives before the
// start or once a stop has begun.
void CAudioInfoDecodeService::Enqueue(const CRefHandle<CMediaInfo>& item) {
  auto* audio = dynamic_cast<CAudioInfo*>(item.Get());
  if (audio == nullptr || m_nStop || !m_bStarted)
    return;
  if (!m_lock.Wait())
    return;
  bool queued = false;
  // An id still waiting is not queued twice. One whose decode has begun has left the queue and can
  // be queued again.
  for (const Request& request : m_queue)
    if (request.mediaId == item->GetMediaId())
      queued = true;
  // m_nStop is read again because Stop may have set it while this call waited for the lock.
  if (!queued && !m_nStop)
    m_queue.push_back(Request{item, audio, item->GetMediaId()});
  m_lock.Release();
}

size_t CAudioInfoDecodeService::GetQueuedCount() {
  // The lock is created taken: before the start nothing may wait for it.
  if (!m_bStarted || !m_lock.Wait())
    return 0;
  size_t count = m_queue.size();
  m_lock.Release();
  return count;
}

void CAudioInfoDecodeService::Stop() {
  if (!m_worker.joinable())
    return;
  m_nStop = 1;
  if (m_hStopEvent) ::SetEvent(m_hStopEvent);
  if (m_lock.Wait()) {
    m_queue.clear();
    m_lock.Release();
  }
  m_worker.join();
}

void CAudioInfoDecodeService::OnProgress(double, double) {}

void CAudioInfoDecodeService::OnFinished(int) {}

void CAudioInfoDecodeService::Run() {
  while (!m_nStop) {
    // 10 ms on the kernel clock, ended early by Stop.
    if (m_hStopEvent) ::WaitForSingleObject(m_hStopEvent, 10);
    else ::Sleep(10);
    if (!m_lock.Wait())
      return;
    if (m_queue.empty()) {
      m_lock.Release();
      continue;
    }
    Request request = m_queue.front();
    m_queue.erase(m_queue.begin());
    m_lock.Release();
    // The request's handle keeps the item alive while it decodes, whatever the clips do.
    if (request.item)
      request.item->DecodeWaveform(this);
  }
}
