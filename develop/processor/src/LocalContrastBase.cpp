// The two blurred 8-bit base images of the lighting and clarity effects, made by the processor's
// local-contrast filter from a display-referred copy of the image. The first base holds each
// pixel's local black level (built at the larger radius), the second its local white level.
#include <algorithm>

#include "DevelopProcessor.h"
#include "DibConvert.h"

namespace {

uint64_t SizeToken(SIZE size) { return uint64_t(uint32_t(size.cx)) << 32 | uint32_t(size.cy); }

}  // namespace

CDIBHandle& GetLocalContrastBaseImage1(const CLocalContrastEnhancement& filter, CDIBHandle& out) {
  out = filter.GetBlackMap();
  return out;
}

CDIBHandle& GetLocalContrastBaseImage2(const CLocalContrastEnhancement& filter, CDIBHandle& out) {
  out = filter.GetWhiteMap();
  return out;
}

int32_t CDevelopProcessor::PrepareLocalContrastBase(CDIBHandle image, const CDevelopParams& params,
                                                    const SIZE* fullSize) {
  if (image.IsNull()) return 0;
  const CDIBHandle white = m_localContrast.GetWhiteMap();
  if (!white.IsNull() && white->GetWidth() == image->GetWidth() && white->GetHeight() == image->GetHeight() &&
      (!fullSize || m_localContrast.GetToken() == SizeToken(*fullSize)))
    return 1;
  const double start = params.ProgressStart, end = params.ProgressEnd;
  const int d = m_source.IsRAW ? 1 : 0;
  const double total = d + 5;
  if (d) {
    // The bases describe the picture as shown: a RAW image is developed with neutral settings first.
    CDevelopParams neutral(0);
    neutral.Progress = params.Progress;
    neutral.ProgressData = params.ProgressData;
    neutral.ProgressStart = start;
    neutral.ProgressEnd = start + (end - start) * d / total;
    RECT region = image->GetRect();
    CDIBHandle developed;
    ApplyToneAndColor(developed, image, region, neutral, 0, 1, CDIBHandle(), CDIBHandle(), 1, 1, 0, 0, 0, 0, 0, 0);
    if (developed.IsNull()) return 0;
    image = developed;
  }
  const DWORD attributes = image->GetAttributes();
  if (!ReduceDIBTo8BitsPerChannel(image)) return 0;
  image->AddAttributes(attributes);
  const int h = std::min(image->GetWidth(), image->GetHeight()) / 2;
  const int32_t u = params.Lighting->UseResponseCurves;
  const int second = u ? h : h / 5;
  m_localContrast.SetKeepCaches(1);
  m_localContrast.SetCollectInputHistograms(0);
  m_localContrast.SetCollectOutputHistogram(0);
  const float from = float(start + (end - start) * d / total), to = float(start + (end - start) * (d + 5) / total);
  const uint64_t token = fullSize ? SizeToken(*fullSize) : 0;
  return m_localContrast.PrepareLocalLevels(image, second, h, u ? 0 : 1, 2, 0, params.Progress, params.ProgressData,
                                            from, to, fullSize ? &token : nullptr)
             ? 1
             : 0;
}
