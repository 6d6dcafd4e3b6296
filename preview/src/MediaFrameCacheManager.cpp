/*
 * Keeps decoded video frames and images in memory under 64-bit keys and drops the least recently
 * used one when full. A hash map finds an entry and a list orders entries from oldest to newest;
 * both point to the same heap item, so they have to change together under m_lock. A lookup that
 * misses decodes with the lock released, stores the picture, then looks it up again. Decoding
 * needs a document set beforehand, and video also needs the engine link.
 */
#include "MediaFrameCacheManager.h"

#include <algorithm>
#include <cmath>

#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "ImageInfo.h"
#include "PreviewDocument.h"
#include "PreviewEngineLink.h"
#include "PreviewImages.h"
#include "QelVideoEngine.h"
#include "TimeStamp.h"
#include "windows.h"

const CAppServiceSlot<CMediaFrameCacheManager> AppFrameCache{u"frame cache"};

namespace {

enum { FrameCacheMediaVideo = 1, FrameCacheMediaImage = 3 };

}  // namespace

CMediaFrameCacheManager::CMediaFrameCacheManager() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  double total = ::GlobalMemoryStatusEx(&status) ? static_cast<double>(status.ullTotalPhys) : 0.0;
  Init(total);
}

CMediaFrameCacheManager::CMediaFrameCacheManager(double totalPhysicalBytes) { Init(totalPhysicalBytes); }

CMediaFrameCacheManager::~CMediaFrameCacheManager() { Clear(); }

// The share of memory shrinks with the square root of its size in MiB, held between 0.07 and 0.32.
// For 400 MiB it is 2.4 / 20 = 0.12, a budget of 50331648 bytes and a capacity of 50821. An
// unknown total of 0 gives a zero budget and the smallest capacity.
void CMediaFrameCacheManager::ComputeMemoryBudget(double total, double& budget, int& capacity) {
  double fraction = total > 0.0 ? 2.4 / std::sqrt(total / 1048576.0) : 0.32;
  fraction = std::min(0.32, std::max(0.07, fraction));
  budget = total * fraction;
  if (budget < 50000000.0)
    capacity = 35933;
  else if (budget < 65000000.0)
    capacity = 50821;
  else if (budget < 90000000.0)
    capacity = 71861;
  else
    capacity = 143719;
}

uint32_t CMediaFrameCacheManager::Stride32(uint32_t width) { return ((width * 32u + 31u) / 8u) & ~3u; }

void CMediaFrameCacheManager::Init(double total) {
  ComputeMemoryBudget(total, m_memoryBudget, m_capacity);
  m_map.reserve(static_cast<size_t>(m_capacity));
}

// Both pointers stay owned by the caller. A decode under way keeps using the pair it copied, so
// the old objects must outlive it.
void CMediaFrameCacheManager::SetDecodeSources(IPreviewDocument* document, CPreviewEngineLink* engineLink) {
  std::lock_guard<std::mutex> g(m_lock);
  m_document = document;
  m_engineLink = engineLink;
}

void CMediaFrameCacheManager::SetFrameSize(const MXLayerSize& size, int clear) {
  {
    // The lock ends with this block because SetCapacity and Clear take the same non-recursive
    // mutex.
    std::lock_guard<std::mutex> g(m_lock);
    m_frameSize = size;
  }
  // For 1920 x 1080 this is 7680 * 1080 = 8294400 bytes, so a budget of 601295421 bytes allows 72
  // pictures.
  uint32_t pictureBytes = Stride32(static_cast<uint32_t>(size.width)) * static_cast<uint32_t>(size.height);
  // A size without area would divide by zero; the capacity then stays as it is.
  if (pictureBytes > 0) SetCapacity(static_cast<int>(std::min(m_memoryBudget / pictureBytes, 2147483647.0)));
  if (clear) Clear();
}

MXLayerSize CMediaFrameCacheManager::GetFrameSize() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_frameSize;
}

void CMediaFrameCacheManager::SetCapacity(int n) {
  if (n < 0) n = 0;
  std::lock_guard<std::mutex> g(m_lock);
  if (n < m_capacity)
    while (static_cast<int>(m_lru.size()) > n) EvictOldest();
  m_capacity = n;
}

int CMediaFrameCacheManager::GetCapacity() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_capacity;
}

int CMediaFrameCacheManager::GetCount() {
  std::lock_guard<std::mutex> g(m_lock);
  return static_cast<int>(m_lru.size());
}

// The caller must hold m_lock. The map entry goes first, while item->key is still the key it was
// stored under.
void CMediaFrameCacheManager::EvictOldest() {
  if (m_lru.empty()) return;
  Item* item = m_lru.front();
  m_lru.pop_front();
  m_map.erase(item->key);
  item->key = ~0ull;
  delete item;
}

// Splicing relinks the node without invalidating iterators, so item->node stays usable.
void CMediaFrameCacheManager::TouchNewest(Item* item) { m_lru.splice(m_lru.end(), m_lru, item->node); }

bool CMediaFrameCacheManager::Put(uint64_t key, const CDIBHandle& picture, int replace) {
  std::lock_guard<std::mutex> g(m_lock);
  auto found = m_map.find(key);
  if (found != m_map.end()) {
    if (!replace) return false;
    found->second->picture = picture;
    TouchNewest(found->second);
    return true;
  }
  // Eviction does nothing on an empty list, so a new picture is stored even at capacity 0.
  if (static_cast<int>(m_lru.size()) >= m_capacity) EvictOldest();
  Item* item = new Item{key, picture, {}};
  item->node = m_lru.insert(m_lru.end(), item);
  m_map.emplace(key, item);
  return true;
}

bool CMediaFrameCacheManager::Contains(uint64_t key) {
  std::lock_guard<std::mutex> g(m_lock);
  auto found = m_map.find(key);
  return found != m_map.end() && found->second;
}

bool CMediaFrameCacheManager::GetFrame(uint64_t key, CDIBHandle& out, int noDecode) {
  MXLayerSize request;
  {
    std::lock_guard<std::mutex> g(m_lock);
    auto found = m_map.find(key);
    if (found != m_map.end()) {
      out = found->second->picture;
      TouchNewest(found->second);
      return true;
    }
    // A copy: decoding must not change the size later decodes ask for.
    request = m_frameSize;
  }
  // Passing 1 stops a second decode: if another thread has evicted the picture meanwhile, the call
  // ends with an empty handle and false.
  if (!noDecode && CacheFrame(key, request) != 0) return GetFrame(key, out, 1);
  out.Release();
  return false;
}

// Returns 0 on failure, 1 if the key was already cached and 2 after a decode. Only 2 overwrites
// size, with the dimensions of the stored picture.
int CMediaFrameCacheManager::CacheFrame(uint64_t key, MXLayerSize& size) {
  if (Contains(key)) return 1;
  IPreviewDocument* document;
  CPreviewEngineLink* engineLink;
  {
    std::lock_guard<std::mutex> g(m_lock);
    document = m_document;
    engineLink = m_engineLink;
  }
  if (!document || key == ~0ull) return 0;
  int32_t mediaIndex = 0;
  CTimeStamp time;
  SplitFrameCacheKey(key, mediaIndex, time);
  CString path = document->GetMediaFilePath(mediaIndex);
  if (path.GetLength() == 0) return 0;

  CDIBHandle picture;
  switch (document->GetMediaType(mediaIndex)) {
    case FrameCacheMediaVideo: {
      if (!engineLink) return 0;
      QELVE::QELVESize asked{size.width, size.height};
      QELVE::QELVEMediaSample* sample = nullptr;
      if (!engineLink->GetVideoFrame(path.GetString(), time, QELVE::PixelFormatBGRA, &asked, &sample)) return 0;
      VideoSampleToDIB(sample, picture);
      // Released before the null test, so a failed conversion does not keep the sample.
      sample->Release();
      if (picture.IsNull()) return 0;
      int rotation = document->GetMediaRotation(mediaIndex);
      if (rotation == 90 || rotation == 180 || rotation == 270) {
        CDIBHandle rotated = RotateDIB90(picture, rotation);
        if (rotated.IsNull()) return 0;
        picture = rotated;
      }
      if (picture->GetBitCount() != 32) picture = ConvertDIBToRGBA(picture);
      break;
    }
    case FrameCacheMediaImage: {
      SIZE box{size.width, size.height};
      const CString develop = document->GetMediaDevelopText(mediaIndex);
      // A failed load skips the format tests, which would dereference the picture; the null check
      // after the switch handles an empty result.
      if (LoadImageFileFitted(path, picture, box, nullptr, develop.IsEmpty() ? nullptr : develop.GetString()) &&
          picture->GetFormat() != 296 && picture->GetFormat() != 48)
        picture = ConvertDIBToRGBA(picture);
      break;
    }
    default:
      return 0;
  }
  if (picture.IsNull()) return 0;
  if (!Put(key, picture, 1)) return 0;
  size = MXLayerSize{picture->GetWidth(), picture->GetHeight()};
  return 2;
}

bool CMediaFrameCacheManager::Remove(uint64_t key) {
  std::lock_guard<std::mutex> g(m_lock);
  auto found = m_map.find(key);
  if (found == m_map.end()) return false;
  // Taken before the erase, which invalidates found.
  Item* item = found->second;
  m_map.erase(found);
  m_lru.erase(item->node);
  delete item;
  return true;
}

void CMediaFrameCacheManager::Clear() {
  std::lock_guard<std::mutex> g(m_lock);
  while (!m_lru.empty()) EvictOldest();
  m_map.clear();
}
