// CMediaFrameCacheManager: decoded still pictures of media, keyed by (media item, time) packed into
// one 64-bit key (MakeFrameCacheKey), with a capacity derived from the machine's physical memory
// and strict least-recently-used eviction. A lookup either only reads (the compose path) or, on a
// miss, decodes the frame: through the video engine for video media, from the file for images.
// Every member is guarded by one lock, which is let go while decoding, so decoding never blocks
// lookups. Pictures are shared handles: an evicted picture stays valid for whoever holds it.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "AppContext.h"
#include "DibHandle.h"
#include "MXLayerGeometry.h"

class CPreviewEngineLink;
class IPreviewDocument;

class CMediaFrameCacheManager {
 public:
  // Budget from the machine's physical memory.
  CMediaFrameCacheManager();
  // Budget from the given physical memory in bytes.
  explicit CMediaFrameCacheManager(double totalPhysicalBytes);
  CMediaFrameCacheManager(const CMediaFrameCacheManager&) = delete;
  CMediaFrameCacheManager& operator=(const CMediaFrameCacheManager&) = delete;
  virtual ~CMediaFrameCacheManager();

  // 7 % to 32 % of the physical memory, a smaller share on larger machines, and the first
  // capacity (also the hash table's size) for that budget.
  static void ComputeMemoryBudget(double totalPhysicalBytes, double& budget, int& capacity);
  // The row size of a 32-bit DIB of that width.
  static uint32_t Stride32(uint32_t width);

  // Where a miss finds the media: the document's items and the engine. Either may be null.
  void SetDecodeSources(IPreviewDocument* document, CPreviewEngineLink* engineLink);

  void SetFrameSize(const MXLayerSize& size, int clear);
  MXLayerSize GetFrameSize();
  void SetCapacity(int n);
  int GetCapacity();
  int GetCount();
  double GetMemoryBudget() const { return m_memoryBudget; }

  bool Put(uint64_t key, const CDIBHandle& picture, int replace);
  bool PutReplacing(uint64_t key, const CDIBHandle& picture) { return Put(key, picture, 1); }
  bool Contains(uint64_t key);
  bool GetFrame(uint64_t key, CDIBHandle& out, int noDecode);
  // 1 already cached, 2 decoded and stored, 0 failed. size: the requested size in, the stored
  // picture's size out on success.
  int CacheFrame(uint64_t key, MXLayerSize& size);
  // Lets go of the key's picture (whoever still holds it keeps it); false when it was not cached.
  bool Remove(uint64_t key);
  void Clear();

 private:
  struct Item {
    uint64_t key;
    CDIBHandle picture;
    std::list<Item*>::iterator node;  // its place in the recency list
  };

  void Init(double totalPhysicalBytes);
  // Callers hold m_lock.
  void EvictOldest();
  void TouchNewest(Item* item);

  std::mutex m_lock;
  std::unordered_map<uint64_t, Item*> m_map;
  std::list<Item*> m_lru;  // oldest first
  double m_memoryBudget = 0.0;
  int m_capacity = 0;
  MXLayerSize m_frameSize{512, 512};
  IPreviewDocument* m_document = nullptr;
  CPreviewEngineLink* m_engineLink = nullptr;
};

// The main window's frame cache, shared by the preview, the transitions and the media bin's thumbnails.
extern const CAppServiceSlot<CMediaFrameCacheManager> AppFrameCache;
