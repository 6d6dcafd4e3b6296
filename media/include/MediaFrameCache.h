// What the media bin needs of the thumbnail frame cache: the preview's frame cache implements it
// and the document hands it to its media bin model.
#pragma once

#include <cstdint>

#include "DibHandle.h"
#include "windows.h"

class IMediaFrameCache {
 public:
  virtual ~IMediaFrameCache() = default;
  // True when the frame was stored under the key.
  virtual bool PutFrame(uint64_t key, const CDIBHandle& frame) = 0;
  virtual void SetFrameSize(SIZE size, bool clear) = 0;
  // Decodes and stores the frame of the key at the size unless it is cached: 1 already cached,
  // 2 decoded and stored (size then holds the stored size), 0 failed. A cache that cannot decode
  // fails.
  virtual int32_t CacheFrame(uint64_t /*key*/, SIZE& /*size*/) { return 0; }
  // The cached frame of the key, never decoding; false on a miss.
  virtual bool GetFrame(uint64_t /*key*/, CDIBHandle& /*out*/) { return false; }
};

class CTimeStamp;

// The document's frame request worker, which decodes thumbnail frames of timeline clips into the
// frame cache; the bin owns it once the document hands it over, and stops it first.
class IFrameRequestWorker {
 public:
  virtual ~IFrameRequestWorker() = default;
  virtual void AddRequest(int32_t mediaId, const CTimeStamp& time, SIZE size, int32_t elementId, int32_t priority) = 0;
  // Sets the stop flag, clears the queue and waits for the thread.
  virtual void Stop() = 0;
};
