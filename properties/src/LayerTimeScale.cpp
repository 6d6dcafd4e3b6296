/*
 * Converts between layer time and pixels. GetLayerTimeScale returns the scale found in the app
 * service slot, or else a built-in one on which a pixel is one frame.
 */
#include "LayerTimeScale.h"

namespace {

class CFramePixelTimeScale : public ILayerTimeScale {
public:
  int32_t TimeToPixels(const CTimeStamp& time) const override { return time.ToFrames(); }
  void PixelsToTime(CTimeStamp& out, int64_t pixels, uint32_t extraFrames) const override {
    // Pixel 100 with 5 extraFrames gives frame 105.
    out = CTimeStamp::FromFrames(static_cast<int32_t>(pixels + extraFrames));
  }
};

const CFramePixelTimeScale kFramePixelScale;

}  // namespace

const CAppServiceSlot<ILayerTimeScale> AppLayerTimeScale{u"layer time scale"};

const ILayerTimeScale& GetLayerTimeScale() {
  // The context keeps the scale it hands out.
  std::shared_ptr<ILayerTimeScale> scale = GetAppService(AppLayerTimeScale);
  if (scale) return *scale;
  return kFramePixelScale;
}
