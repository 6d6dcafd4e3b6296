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
};
