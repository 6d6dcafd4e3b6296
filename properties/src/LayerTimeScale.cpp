#include "LayerTimeScale.h"

namespace {

class CFramePixelTimeScale : public ILayerTimeScale {
public:
  int32_t TimeToPixels(const CTimeStamp& time) const override { return time.ToFrames(); }
  void PixelsToTime(CTimeStamp& out, int64_t pixels, uint32_t extraFrames) const override {
    out = CTimeStamp::FromFrames(static_cast<int32_t>(pixels + extraFrames));
  }
};

const CFramePixelTimeScale g_framePixelScale;
const ILayerTimeScale* g_pLayerTimeScale = nullptr;

}  // namespace

void SetLayerTimeScale(const ILayerTimeScale* scale) { g_pLayerTimeScale = scale; }

const ILayerTimeScale& GetLayerTimeScale() {
  return g_pLayerTimeScale != nullptr ? *g_pLayerTimeScale : g_framePixelScale;
}
