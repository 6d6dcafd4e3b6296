// The timeline's time scale at its current zoom, as the adjustment-layer bars use it. The
// program puts the timeline's scale into its context (AppLayerTimeScale); without one a scale of
// one pixel per frame at 30 frames per second is used.
#pragma once

#include <cstdint>

#include "AppContext.h"
#include "TimeStamp.h"

class ILayerTimeScale {
public:
  virtual ~ILayerTimeScale() = default;
  // x of a time at the current zoom.
  virtual int32_t TimeToPixels(const CTimeStamp& time) const = 0;
  // The time of a pixel distance plus extra frames, as a rate-30 time.
  virtual void PixelsToTime(CTimeStamp& out, int64_t pixels, uint32_t extraFrames) const = 0;
};

extern const CAppServiceSlot<ILayerTimeScale> AppLayerTimeScale;
// The context's scale, else the built-in one.
const ILayerTimeScale& GetLayerTimeScale();
