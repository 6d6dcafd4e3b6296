/*
 * Removes luma and colour noise from an image, either on the CPU or through a Direct2D effect, and
 * can afterwards bring back fine detail along edges. Run derives the amounts, gets the denoised
 * image and passes it to PreserveDetail, which blends in a more lightly denoised copy through an
 * edge mask. That copy comes from a second instance of the same class, which borrows the chroma
 * planes of the first. The caches are matched against the parameters and m_input, so m_input has
 * to be set before any of them is asked.
 */
#include "PyramidNLMDenoise.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlendModes.h"
#include "D2DEffectDenoise.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "GaussianBlur.h"
#include "d2d1helper.h"

namespace {

bool NoPreview(const CPyramidNLMDenoiseParams& p) { return !p.Levels[denoise::kPreviewLumaDetail] && !p.Levels[denoise::kPreviewColorDetail]; }
// Either preview switches the detail stage off, so a preview shows the bare denoiser result.
bool DetailDue(const CPyramidNLMDenoiseParams& p) { return p.Detail > 0 && NoPreview(p); }

CDIBHandle Blur(const CDIBHandle& image, float radius) {
  CGaussianBlur blur;
  CGaussianBlurParams params;
  params.Radius = radius;
  params.Mode = 0;
  CDIBHandle out;
  blur.Apply(out, image, &params);
  return out;
}

}  // namespace

// Applies 3x3 Sobel sums to a blurred grey copy. With thresholdFraction 0.5 the threshold is
// int(127.5) = 127; a vertical edge with 50 levels between columns x - 1 and x + 1 gives b = -200,
// a = 0 and magnitude 200, which passes and is then multiplied by gain. Returns null when an image
// can't be made.
CDIBHandle BuildEdgeMask(CDIBHandle source, float blurRadius, float gain, float thresholdFraction) {
  const int threshold = int(thresholdFraction * 255.0f);
  CDIBHandle grey = ConvertDIBFormat(source, DIB_FORMAT_GREY8);
  if (grey.IsNull()) return {};
  const int W = grey->GetWidth(), H = grey->GetHeight();
  CDIBHandle result;
  CDIBFactory::GetInstance()->GetDIB(result, W, H, 8, grey->GetColorCount(), grey->GetColorTable());
  if (result.IsNull()) return {};
  // The loop below skips the outermost rows and columns, so they keep this 0; an image under three
  // pixels wide or high gets an all-zero mask.
  for (int y = 0; y < H; ++y) std::memset(result->GetScanLine(y), 0, size_t(W));
  CDIBHandle blurred = Blur(grey, blurRadius);
  if (blurred.IsNull()) return {};
#pragma omp parallel for schedule(static)
  for (int y = 1; y < H - 1; ++y) {
    const BYTE *up = blurred->GetScanLine(y - 1), *down = blurred->GetScanLine(y + 1), *row = blurred->GetScanLine(y);
    BYTE* out = result->GetScanLine(y);
    for (int x = 1; x < W - 1; ++x) {
      const int a = 2 * (up[x] - down[x]) + up[x + 1] + up[x - 1] - down[x - 1] - down[x + 1];
      const int b = 2 * (row[x - 1] - row[x + 1]) + down[x - 1] + up[x - 1] - down[x + 1] - up[x + 1];
      float m = std::sqrt(float(a * a + b * b));
      // The threshold is held against the magnitude before gain, so gain changes how strong an
      // edge counts but not which edges count.
      m = float(threshold) < m ? m * gain : 0.0f;
      out[x] = BYTE(std::clamp(int(std::nearbyint(m)), 0, 255));
    }
  }
  return result;
}

CPyramidNLMDenoise::CPyramidNLMDenoise() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64, DIB_FORMAT_GREY8, DIB_FORMAT_GREY16};
}

CPyramidNLMDenoise::~CPyramidNLMDenoise() {
  m_chroma = ChromaSlots();
  m_detailPreserveCache.Clear();
  m_noiseRemovedCache.Clear();
  m_detailMaskCache.Clear();
}

void CPyramidNLMDenoise::SetKeepCaches(int32_t keep) {
  if (!keep) {
    m_detailPreserveCache.Clear();
    m_noiseRemovedCache.Clear();
    m_detailMaskCache.Clear();
  }
  CImageFilter::SetKeepCaches(keep);
}

CDIBHandle& CPyramidNLMDenoise::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* pp = dynamic_cast<CPyramidNLMDenoiseParams*>(params);
  if (source.IsNull() || !pp) return out;
  const CPyramidNLMDenoiseParams& p = *pp;
  // Key for the three caches, also read later by GetDetailMask and GetDetailPreservedImage.
  m_input = source;
  // Chroma planes serve one render: the main run and its own lighter denoise.
  if (!m_lendsChroma) m_chroma = ChromaSlots();

  CDIBHandle unfiltered = source;
  // An in-place run may overwrite source, yet the mask and the light copy are computed from the
  // original pixels, so these are copied first.
  if (p.InPlace && DetailDue(p)) {
    CDIBFactory::GetInstance()->CopyDIB(unfiltered, source);
    if (unfiltered.IsNull()) return out;
  }
  // The GPU path returns here, without caches or detail blending.
  if (p.Extra1) return RunOnGpu(out, source, p);

  const float scale = p.Strengths[denoise::kScale];
  // Scales below 1 weaken both amounts, larger ones leave them alone: scale 0.25 gives g = 0.5, so
  // a luma strength of 0.8 becomes 0.64 * 0.5 = 0.32 and lumaPrefilter 0.64.
  const float g = std::sqrt(scale) > 1.0f ? 1.0f : std::sqrt(scale);
  const float lumaAmount = p.Strengths[denoise::kLuma] * p.Strengths[denoise::kLuma] * g;
  const float colorAmount = p.Strengths[denoise::kColor] * p.Strengths[denoise::kColor] * g;
  const float lumaMix = p.Strengths[denoise::kLumaStrength] * 0.65f + 0.1f;
  const float colorMix = p.Strengths[denoise::kColorStrength] * 0.65f + 0.35f;
  const float lumaPrefilter = std::min(2.0f * lumaAmount, 1.0f);
  const bool useCaches = p.Extra2 != 0;

  CDIBHandle denoised;
  if (useCaches && NoPreview(p)) denoised = m_noiseRemovedCache.GetIfMatches(&p, m_input);
  if (denoised.IsNull()) {
    // When detail is due, the last quarter of the progress range is left for the lighter run: 0 to
    // 100 ends here at 75.
    const double start = p.ProgressStart, end = DetailDue(p) ? p.ProgressEnd - 0.25 * (p.ProgressEnd - p.ProgressStart)
                                                             : p.ProgressEnd;
    switch (source->GetBitCount()) {
      case 8:
      case 16:
        denoised = DenoiseLumaPlane(source, lumaAmount, lumaMix, lumaPrefilter, p.Levels[denoise::kPreviewLumaDetail],
                                    p.Progress, p.ProgressData, start, end, p.InPlace != 0);
        break;
      case 24:
      case 32:
      case 64:
        denoised = DenoiseColorImage(source, lumaAmount, lumaMix, lumaPrefilter, colorAmount, colorMix, colorAmount,
                                     p.Levels[denoise::kPreviewLumaDetail], p.Levels[denoise::kPreviewColorDetail], p.Progress,
                                     p.ProgressData, start, end, p.InPlace != 0, !useCaches, m_chroma);
        break;
      default:
        denoised = source;
    }
    // Stored before detail is blended in. PreserveDetail therefore doesn't blend into this image
    // when Extra2 is set, as that could alter the cached result.
    if (!denoised.IsNull() && useCaches && NoPreview(p)) m_noiseRemovedCache.Store(denoised, &p, m_input);
  }
  out = PreserveDetail(unfiltered, denoised, p);
  return out;
}

// A missing mask or light copy isn't an error: the plain denoised image is returned.
CDIBHandle CPyramidNLMDenoise::PreserveDetail(CDIBHandle unfiltered, CDIBHandle denoised,
                                              const CPyramidNLMDenoiseParams& p) {
  if (denoised.IsNull() || !DetailDue(p)) return denoised;
  CDIBHandle mask = GetDetailMask(unfiltered, p);
  if (mask.IsNull()) return denoised;
  // Checked before the light copy is requested, which spares a second denoise.
  if (p.Levels[denoise::kShowDetailMask]) return ConvertDIBFormat(mask, unfiltered->GetFormat());
  CDIBHandle light = GetDetailPreservedImage(unfiltered, p);
  if (light.IsNull()) return denoised;
  // Opacity in percent: Detail 0.25 gives 50, and from 0.5 upwards it stays at 100.
  float opacity = std::min(200.0f * p.Detail, 100.0f);
  if (opacity < 0) opacity = 0;
  BlendSettings settings;
  settings.blendMode = BlendNormal;
  settings.opacity = int32_t(opacity);
  // A blend that fails would hand out the image without its preserved detail: the run fails.
  if (p.Extra2) return BlendDIBsWithMask(denoised, CDIBHandle(), light, mask, &settings);
  if (!BlendDIBIntoWithMask(denoised, CDIBHandle(), light, mask, &settings)) return {};
  return denoised;
}

CDIBHandle CPyramidNLMDenoise::GetDetailMask(CDIBHandle unfiltered, const CPyramidNLMDenoiseParams& p) {
  const bool useCaches = p.Extra2 != 0;
  if (useCaches) {
    CDIBHandle cached = m_detailMaskCache.GetIfMatches(&p, m_input);
    if (!cached.IsNull()) return cached;
  }
  CDIBHandle rgb = ConvertDIBFormat(unfiltered, DIB_FORMAT_BGR24);
  if (rgb.IsNull()) return {};
  // A higher Mix lowers the threshold and admits weaker edges; Detail sets how brightly they show.
  CDIBHandle edges = BuildEdgeMask(rgb, 1.0f, 5.0f * p.Detail, 1.0f - p.Mix);
  if (edges.IsNull()) return {};
  // The mask gets 16 bits for 64-bit images and 8 bits for the rest.
  CDIBHandle grey =
      ConvertDIBFormat(edges, unfiltered->GetBitCount() == 64 ? DIB_FORMAT_GREY16 : DIB_FORMAT_GREY8);
  if (grey.IsNull()) return {};
  // Spreads the thin edges into soft zones, so detail fades in without hard borders; the radius
  // grows with the scale.
  CDIBHandle mask = Blur(grey, 5.0f * p.Strengths[denoise::kScale]);
  if (!mask.IsNull() && useCaches) m_detailMaskCache.Store(mask, &p, m_input);
  return mask;
}

CDIBHandle CPyramidNLMDenoise::GetDetailPreservedImage(CDIBHandle unfiltered, const CPyramidNLMDenoiseParams& p) {
  // The inner run uses luma 0.5, so at or below that strength it would be no lighter than the main
  // one.
  if (!DetailDue(p) || p.Strengths[denoise::kLuma] <= 0.5f) return {};
  // Kept only on request and for the same input: another picture never gets this one's detail.
  const bool useCaches = p.Extra2 != 0;
  if (useCaches) {
    CDIBHandle cached = m_detailPreserveCache.GetIfMatches(&p, m_input);
    if (!cached.IsNull()) return cached;
  }
  CPyramidNLMDenoiseParams inner;
  inner.Strengths[denoise::kScale] = p.Strengths[denoise::kScale];
  inner.Strengths[denoise::kColor] = p.Strengths[denoise::kColor];
  inner.Strengths[denoise::kColorStrength] = p.Strengths[denoise::kColorStrength];
  inner.Strengths[denoise::kLuma] = 0.5f;
  inner.Strengths[denoise::kLumaStrength] = std::min(p.Strengths[denoise::kLumaStrength], 1.0f);
  inner.Progress = p.Progress;
  inner.ProgressData = p.ProgressData;
  // Takes up the quarter that Run left free.
  inner.ProgressStart = p.ProgressStart + 0.75 * (p.ProgressEnd - p.ProgressStart);
  inner.ProgressEnd = p.ProgressEnd;
  CDIBHandle light;
  {
    CPyramidNLMDenoise lighter;
    lighter.m_chroma = m_chroma;
    // Without this flag Run would reset the borrowed chroma slots before using them; both must be
    // set before Apply.
    lighter.m_lendsChroma = true;
    lighter.Apply(light, unfiltered, &inner);
  }
  if (useCaches) m_detailPreserveCache.Store(light, &p, m_input);
  return light;
}

CDIBHandle& CPyramidNLMDenoise::RunOnGpu(CDIBHandle& out, const CDIBHandle& source, const CPyramidNLMDenoiseParams& p) {
  // The effect receives the raw strengths, not the squared and scaled amounts of the CPU path.
  const float luma = p.Strengths[denoise::kLuma], color = p.Strengths[denoise::kColor], scale = p.Strengths[denoise::kScale];
  const SIZE size = source->GetSize();
  // Captures by value, so the builder doesn't depend on this function's locals. Each failed step
  // yields an empty effect.
  EffectBuilder builder = [=](const std::shared_ptr<CDirect2DContextWrapper>& context,
                              ID2D1Bitmap1* bitmap) -> CComPtr<ID2D1Effect> {
    CComPtr<ID2D1Effect> effect;
    if (!context) return effect;
    CComPtr<ID2D1Factory1> factory;
    // Attach takes over the reference without adding one, and CComPtr releases it on every return
    // path.
    factory.Attach(context->GetFactory());
    if (!factory || FAILED(CD2DEffectDenoise::Register(factory))) return effect;
    CComPtr<ID2D1DeviceContext> dc;
    dc.Attach(context->GetDeviceContext());
    if (!dc || dc->CreateEffect(CD2DEffectDenoise::kClassId, &effect) != S_OK) return CComPtr<ID2D1Effect>();
    effect->SetValue(CD2DEffectDenoise::kLumaAmountProperty, luma);
    effect->SetValue(CD2DEffectDenoise::kColorAmountProperty, color);
    effect->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1::Vector2F(float(size.cx), float(size.cy)));
    effect->SetValue(CD2DEffectDenoise::kScaleProperty, scale);
    effect->SetInput(0, bitmap, TRUE);
    return effect;
  };
  return RunD2DEffectOnDIB(out, source, size, builder);
}
