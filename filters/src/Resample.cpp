/*
 * Resizes a DIB with one of several engines, chosen by Method: Direct2D for 9, nearest neighbour
 * for 8 on 8-bit grey, a high-quality engine for 7, and the separable one for the rest. The
 * overrides above Run report output size, formats and alpha handling by the same number. Run works
 * on a clone of the parameters, because falling back from the GPU changes the method. Failure or
 * cancellation shows as an empty result.
 */
#include "Resample.h"

#include <d2d1effects.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "DeltaTimer.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "FilterSupport.h"
#include "ResampleHighQuality.h"
#include "ResampleSeparable.h"
#include "Win32Utils.h"

namespace {

const CResampleParams* AsResample(const CFilterParams* params) { return dynamic_cast<const CResampleParams*>(params); }

// Parameters of another type count as method 5, the one Run also falls back to from the GPU.
int MethodOf(const CFilterParams* params) {
  const CResampleParams* p = AsResample(params);
  return p ? p->Method : 5;
}

// Bytes per pixel of the size test.
int64_t OverflowBytesPerPixel(const CDIB* source) {
  const int bits = source->GetBitCount();
  if (bits == 64) return 8;
  if (source->GetFormat() == DIB_FORMAT_GREY16) return 2;
  if (source->GetFormat() == DIB_FORMAT_BGRA32) return 4;
  if (bits <= 8 && IsGreyPalette(&source->GetHeader()->bmiHeader)) return 1;
  return 3;
}

// Restores the factory's strip allowance when the run ends.
class CStripAllowance {
 public:
  CStripAllowance() : m_factory(CDIBFactory::GetInstance()) {
    if (m_factory) m_saved = m_factory->GetAllowStrips();
  }
  ~CStripAllowance() {
    if (m_factory) m_factory->SetAllowStrips(m_saved);
  }
  CStripAllowance(const CStripAllowance&) = delete;
  CStripAllowance& operator=(const CStripAllowance&) = delete;
  void Disallow() {
    if (m_factory) m_factory->SetAllowStrips(0);
  }

 private:
  CDIBFactoryRef m_factory;
  int m_saved = 0;
};

}  // namespace

CResample::CResample() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 2;
  ThreadLimit = 2;
}

// Method 7 takes neither 8-bit grey nor BGRA32, which leaves BGR24 and RGBA64 of the formats set
// in the constructor.
bool CResample::IsFormatSupported(int format, const CFilterParams* params) {
  if (MethodOf(params) == 7 && (format == DIB_FORMAT_GREY8 || format == DIB_FORMAT_BGRA32)) return false;
  return CImageFilter::IsFormatSupported(format, params);
}

SIZE CResample::GetOutputSize(const CDIBHandle& source, const CFilterParams* params) {
  const CResampleParams* p = AsResample(params);
  if (!p) return CImageFilter::GetOutputSize(source, params);
  return SIZE{p->Width, p->Height};
}

bool CResample::PreservesAlpha(const CFilterParams* params) { return MethodOf(params) != 7; }

// Offers the formats the chosen method accepts and converts to the nearest one. The result stays
// empty if no candidate suits.
CDIBHandle& CResample::ConvertToSupportedFormat(CDIBHandle& out, const CDIBHandle& source,
                                                const CFilterParams* params) {
  out.Release();
  if (SupportedFormats.empty() || source.IsNull()) return out;
  std::vector<int32_t> candidates;
  // With this flag on, method 7 is limited to BGR24, so RGBA64 is no longer a candidate.
  if (MethodOf(params) == 7 && GetFeatureFlag(93)) {
    candidates = {DIB_FORMAT_BGR24};
  } else {
    for (int32_t f : SupportedFormats)
      if (IsFormatSupported(f, params)) candidates.push_back(f);
  }
  const int target = FindNearestDIBFormat(source->GetFormat(), candidates.data(), int(candidates.size()));
  if (target >= 0) out = ConvertDIBFormat(source, target);
  return out;
}

CDIBHandle CResample::IP_HighQualityCubicOnGPU(const CDIBHandle& source,
                                                const std::shared_ptr<CResampleParams>& params) {
  CDeltaTimer timer(u"CResample::IP_HighQualityCubicOnGPU");
  CDIBHandle out;
  if (source.IsNull() || !params) return out;
  const SIZE target{params->Width, params->Height};
  const SIZE from = source->GetSize();
  // Captures the shared pointer and the size by value, so the builder doesn't depend on this
  // function's locals.
  EffectBuilder builder = [params, from](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                         ID2D1Bitmap1* bitmap) -> CComPtr<ID2D1Effect> {
    CComPtr<ID2D1Effect> effect;
    if (!context) return effect;
    CComPtr<ID2D1DeviceContext> dc;
    // Attach takes over the reference that the getter returns; plain assignment would add another
    // and leak one.
    dc.Attach(context->GetDeviceContext());
    if (!dc || dc->CreateEffect(CLSID_D2D1Scale, &effect) != S_OK) return CComPtr<ID2D1Effect>();
    // The effect wants ratios, not sizes: 400 to 100 pixels is 0.25. The casts prevent an integer
    // division, which would give 0.
    const D2D1_VECTOR_2F scale{float(params->Width) / float(from.cx), float(params->Height) / float(from.cy)};
    effect->SetValue(D2D1_SCALE_PROP_SCALE, scale);
    // Hard borders keep the edges opaque; soft ones would blend them with transparent pixels.
    effect->SetValue(D2D1_SCALE_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
    effect->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE,
                     static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
    effect->SetInput(0, bitmap, TRUE);
    return effect;
  };
  RunD2DEffectOnDIB(out, source, target, builder);
  return out;
}

CDIBHandle& CResample::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  const CResampleParams* given = AsResample(params);
  if (source.IsNull() || !given || !source->GetHeader()) return out;
  std::shared_ptr<CResampleParams> p(static_cast<CResampleParams*>(given->Clone()));
  if (p->Width <= 0 || p->Height <= 0) return out;
  const int format = source->GetFormat();
  // Method 8 on any other format runs on to the separable engine with its number unchanged.
  if (p->Method == 8 && format == DIB_FORMAT_GREY8) {
    out = ResampleNearestGrey(source, *p);
    return out;
  }
  if (p->Method == 9) {
    if (format == DIB_FORMAT_BGRA32 || format == DIB_FORMAT_RGBA64) {
      CDIBHandle gpu = IP_HighQualityCubicOnGPU(source, p);
      if (!gpu.IsNull()) {
        out = gpu;
        return out;
      }
      DebugTrace(u"IP_HighQualityCubicOnGPU resampling failed to resize a %d x %d, %d bit image to %d x %d\n",
                 source->GetWidth(), source->GetHeight(), source->GetBitCount(), p->Width, p->Height);
    }
    // Reached when the format doesn't suit the GPU or the GPU attempt failed; the CPU path below
    // then treats the job as method 5.
    p->Method = 5;
  }

  CStripAllowance strips;
  filters::CHeldSource held(*this, source);
  // The 64-bit factor comes first, so the whole product is formed in 64 bits. A target of 30000 x
  // 30000 at 3 bytes is 2.7 billion and is refused, while 8-bit grey at the same size passes.
  if (OverflowBytesPerPixel(source.Get()) * p->Width * p->Height > 2147483647ll) return out;

  CDIBHandle destination;
  if (!p->Target.IsNull()) {
    // The caller's DIB must be the target size; the engines check its layout.
    if (p->Target->GetWidth() != p->Width || p->Target->GetHeight() != p->Height) return out;
    destination = p->Target;
  } else {
    // Must precede the allocation, since the setting affects the DIBs the factory creates from
    // here on.
    if (p->Method == 7) strips.Disallow();
    destination = filters::NewDIB(p->Width, p->Height, source->GetBitCount(), source->GetColorCount(),
                                  source->GetColorTable(), format == DIB_FORMAT_GREY16);
  }
  if (destination.IsNull()) return out;

  int status;
  // A target under 8 pixels in either direction goes to the separable engine even for method 7.
  if (p->Method == 7 && p->Width >= 8 && p->Height >= 8)
    status = ResampleHighQuality(source, destination, p->Sharpness, p->HueAdaptive, p->Progress, p->ProgressData);
  else
    status = ResampleSeparable(source, destination, *p, p->Progress, p->ProgressData, p->ProgressStart,
                               p->ProgressEnd);
  if (status) out = destination;
  return out;
}

// Copies one source pixel per target pixel, so no new grey values arise. The column lookup is the
// same for each row and is therefore computed once.
CDIBHandle ResampleNearestGrey(const CDIBHandle& source, const CResampleParams& params) {
  CDIBHandle out = filters::NewDIB(params.Width, params.Height, 8);
  if (out.IsNull() || source.IsNull()) return CDIBHandle();
  const int sw = source->GetWidth(), sh = source->GetHeight(), tw = params.Width, th = params.Height;
  const double rx = double(sw) / tw, ry = double(sh) / th;
  std::vector<int> columns(static_cast<size_t>(tw));
  // Halves round to the even neighbour. From 4 to 8 columns the positions 0, 0.5, 1, ... 3.5 give
  // 0, 0, 1, 2, 2, 2, 3 and 4; the clamp brings the last back to 3.
  for (int j = 0; j < tw; ++j) columns[size_t(j)] = std::clamp(int(std::nearbyint(float(j * rx))), 0, sw - 1);
  filters::CLoopProgress progress(params.Progress, params.ProgressData);
  std::atomic<int> done{0};
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(tw) * th))
  for (int i = 0; i < th; ++i) {
    // An OpenMP loop can't be left with break, so after cancelling the remaining rows are skipped
    // one by one.
    if (!progress.Running()) continue;
    const int sy = std::clamp(int(std::nearbyint(float(i * ry))), 0, sh - 1);
    const BYTE* s = source->GetScanLine(sy);
    BYTE* d = out->GetScanLine(i);
    for (int j = 0; j < tw; ++j) d[j] = s[columns[size_t(j)]];
    // Threads finish rows out of order, so progress reports the number of finished rows, not the
    // row index.
    const int n = done.fetch_add(1) + 1;
    if (i % 10 == 0) progress.Report(n, th);
  }
  // A cancelled run has rows that were never written, so the whole image is dropped.
  if (!progress.Running()) out.Release();
  return out;
}
