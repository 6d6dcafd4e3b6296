/*
 * Validates media items on a worker thread, fed from two lists of which list 0 is served first.
 * Entries hold an id and not the item, so the worker looks the item up at its owner before the
 * work and again before it reports the result. The lists and m_nEnabled are guarded by m_lock,
 * which stays taken until Start. Stop frees the waiting entries and joins the worker, which may
 * still be finishing one item.
 */
#include "MediaDecodeQueue.h"

#include "MediaInfoManager.h"

CMediaDecodeQueue::CMediaDecodeQueue() = default;

CMediaDecodeQueue::~CMediaDecodeQueue() {
  Stop();
  FreeEntries();
  m_lock.Close();
  if (m_hStopEvent) ::CloseHandle(m_hStopEvent);
}

// Entries are deleted here because the lists do not own them. Stop calls this under the lock, the
// destructor after the worker has ended.
void CMediaDecodeQueue::FreeEntries() {
  for (CItemList& list : m_lists)
    while (!list.IsEmpty())
      delete static_cast<Entry*>(list.RemoveOldest());
}

void CMediaDecodeQueue::Start(CMediaInfoManager* owner) {
  if (m_worker.joinable())
    return;
  m_pOwner = owner;
  m_bStarted = true;
  m_nStop = 0;
  if (m_hStopEvent) ::ResetEvent(m_hStopEvent);
  m_worker = std::thread([this] { Run(); });
  m_nEnabled = 1;
  // Released last: on the first start the worker is held at this lock until the owner and
  // m_nEnabled are set.
  m_lock.Release();
}

// The caller must hold the lock. Priorities outside 0 and 1 are clamped, since they index m_lists.
void CMediaDecodeQueue::Enqueue(CMediaInfo* item, int32_t priority) {
  if (priority > 1)
    priority = 1;
  if (priority < 0)
    priority = 0;
  if (!m_nEnabled)
    return;
  m_lists[priority].AddNewest(new Entry{item->GetMediaId(), item->GetFilePath(), priority});
}

void CMediaDecodeQueue::EnqueueItems(const std::vector<CRefHandle<CMediaInfo>>& items) {
  // The lock is created taken: before the start nothing may wait for it.
  if (!m_bStarted || !m_lock.Wait())
    return;
  for (const CRefHandle<CMediaInfo>& item : items)
    if (item && !item->GetCheckedFlag() && item->GetState() == CMediaInfo::StateNew)
      Enqueue(item.Get(), item->GetPriorityFlag() ? 0 : 1);
  m_lock.Release();
}

void CMediaDecodeQueue::Reprioritize(const std::vector<CRefHandle<CMediaInfo>>& items, int32_t from, int32_t to) {
  if (from < 0 || from > 1 || to < 0 || to > 1)
    return;
  if (!m_bStarted || !m_lock.Wait())
    return;
  if (m_nEnabled) {
    for (const CRefHandle<CMediaInfo>& item : items) {
      if (!item)
        continue;
      for (CItemList::Node* node = m_lists[from].GetOldest(); node != nullptr; node = node->newer) {
        Entry* entry = EntryOf(node);
        if (entry->mediaId == item->GetMediaId()) {
          // Unlink deletes the node, so the loop must break before it would read node->newer.
          m_lists[from].Unlink(node);
          entry->priority = to;
          // Added at the old end, where the worker takes next. Moving A and then B therefore
          // leaves B ahead of A.
          m_lists[to].AddOldest(entry);
          break;
        }
      }
    }
  }
  m_lock.Release();
}

void CMediaDecodeQueue::RemoveItems(const std::vector<CRefHandle<CMediaInfo>>& items) {
  if (!m_bStarted || !m_lock.Wait())
    return;
  if (m_nEnabled) {
    for (const CRefHandle<CMediaInfo>& item : items) {
      if (!item)
        continue;
      bool removed = false;
      // Every entry of the item goes: an add queues all waiting items again, so it may have more.
      for (CItemList& list : m_lists) {
        for (CItemList::Node* node = list.GetOldest(); node != nullptr;) {
          // Read before Unlink deletes the node.
          CItemList::Node* next = node->newer;
          if (EntryOf(node)->mediaId == item->GetMediaId()) {
            delete EntryOf(node);
            list.Unlink(node);
            removed = true;
          }
          node = next;
        }
      }
      // EnqueueItems accepts items in StateNew, so this lets a removed item be queued again.
      if (removed)
        item->SetState(CMediaInfo::StateNew);
    }
  }
  m_lock.Release();
}

std::vector<int32_t> CMediaDecodeQueue::GetQueuedIds(int32_t list) {
  std::vector<int32_t> ids;
  if (list < 0 || list > 1 || !m_bStarted || !m_lock.Wait())
    return ids;
  for (CItemList::Node* node = m_lists[list].GetOldest(); node != nullptr; node = node->newer)
    ids.push_back(EntryOf(node)->mediaId);
  m_lock.Release();
  return ids;
}

void CMediaDecodeQueue::Stop() {
  if (!m_worker.joinable())
    return;
  m_nStop = 1;
  if (m_hStopEvent) ::SetEvent(m_hStopEvent);
  if (m_lock.Wait()) {
    FreeEntries();
    m_nEnabled = 0;
    m_lock.Release();
  }
  m_worker.join();
}

void CMediaDecodeQueue::Run() {
  while (!m_nStop) {
    // 10 ms on the kernel clock, ended early by Stop.
    if (m_hStopEvent) ::WaitForSingleObject(m_hStopEvent, 10);
    else ::Sleep(10);
    if (!m_lock.Wait())
      return;
    if (!m_nEnabled || (m_lists[0].IsEmpty() && m_lists[1].IsEmpty())) {
      m_lock.Release();
      continue;
    }
    CItemList& list = m_lists[0].IsEmpty() ? m_lists[1] : m_lists[0];
    Entry* entry = static_cast<Entry*>(list.RemoveOldest());
    int32_t mediaId = entry->mediaId;
    delete entry;
    m_lock.Release();

    // The item may have been removed since it was queued; then the entry is dropped.
    CRefHandle<CMediaInfo> item = m_pOwner->FindByIdLocked(mediaId);
    if (!item)
      continue;
    item->Validate(0);
    if (m_nStop)
      return;
    // Validate runs without the lock and may take long. The result is posted if the id still leads
    // to the same object.
    if (m_pOwner->FindByIdLocked(mediaId).Get() == item.Get())
      m_pOwner->PostDecoded(item.Get());
  }
}
