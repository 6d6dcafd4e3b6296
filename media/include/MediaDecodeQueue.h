// CMediaDecodeQueue: validates new media items on a worker thread, one at a time, high-priority
// entries first, each list first in first out; tells the bin window after each item.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "CountingSemaphore.h"
#include "ItemList.h"
#include "MediaInfo.h"
#include "RefHandle.h"

class CMediaInfoManager;

class CMediaDecodeQueue {
 public:
  struct Entry {
    int32_t mediaId;
    CString path;
    int32_t priority;  // 0 high, 1 low
  };

  CMediaDecodeQueue();
  ~CMediaDecodeQueue();
  CMediaDecodeQueue(const CMediaDecodeQueue&) = delete;
  CMediaDecodeQueue& operator=(const CMediaDecodeQueue&) = delete;

  void Start(CMediaInfoManager* owner);
  // Queues every item that is unchecked and in state 0; priority 0 when its priority flag is set.
  void EnqueueItems(const std::vector<CRefHandle<CMediaInfo>>& items);
  // Callers hold the queue lock.
  void Enqueue(CMediaInfo* item, int32_t priority);
  // Moves each item's first entry of the "from" list to the front of the "to" list.
  void Reprioritize(const std::vector<CRefHandle<CMediaInfo>>& items, int32_t from, int32_t to);
  // Drops the items' entries; an item that lost one goes back to state 0.
  void RemoveItems(const std::vector<CRefHandle<CMediaInfo>>& items);
  // Stops the worker and waits for it; safe to call more than once.
  void Stop();

  bool IsRunning() const { return m_worker.joinable(); }
  // Entries waiting in a list (0 high, 1 low), oldest first.
  std::vector<int32_t> GetQueuedIds(int32_t list);

 private:
  void Run();
  void FreeEntries();
  static Entry* EntryOf(CItemList::Node* node) { return static_cast<Entry*>(node->item); }

  CItemList m_lists[2];
  std::atomic<int32_t> m_nEnabled{0};
  std::thread m_worker;
  std::atomic<int32_t> m_nStop{1};
  // Set by Stop: ends the worker's pause between items at once.
  HANDLE m_hStopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CCountingSemaphore m_lock;
  CMediaInfoManager* m_pOwner = nullptr;
  std::atomic<bool> m_bStarted{false};
};
