// CAudioInfoDecodeService: decodes the waveform levels of audio items on a worker thread, first
// in first out; it is also the engine's callback, so a stop aborts a running decode.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "AudioInfo.h"
#include "CountingSemaphore.h"
#include "QelVideoEngine.h"
#include "RefHandle.h"

class CAudioInfoDecodeService final : public QELVE::QELVETranscoderCallback {
 public:
  // The handle keeps the item alive while the request waits and decodes.
  struct Request {
    CRefHandle<CMediaInfo> holder;
    CAudioInfo* item;
    int32_t mediaId;
  };

  CAudioInfoDecodeService();
  ~CAudioInfoDecodeService();
  CAudioInfoDecodeService(const CAudioInfoDecodeService&) = delete;
  CAudioInfoDecodeService& operator=(const CAudioInfoDecodeService&) = delete;

  void Start();
  // Refused when null or not an audio item, when the service is stopped, or when a request of its
  // media id waits. Takes the bin's handles and the video items' sound tracks alike.
  void Enqueue(const CRefHandle<CMediaInfo>& item);
  // Stops the worker (a running decode ends at its next callback) and waits; safe to repeat.
  void Stop();

  void OnProgress(double done, double total) override;
  void OnFinished(int status) override;
  bool ShouldContinue() override { return m_nStop == 0; }

  size_t GetQueuedCount();
  bool IsRunning() const { return m_worker.joinable(); }

 private:
  void Run();

  std::vector<Request> m_queue;
  std::thread m_worker;
  std::atomic<int32_t> m_nStop{1};
  // Set by Stop: ends the worker's pause between items at once.
  HANDLE m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CCountingSemaphore m_lock;
  std::atomic<bool> m_bStarted{false};
};
