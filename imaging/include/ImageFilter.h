// Base of every CPU image filter. Apply converts the source to a supported format, splits large
// images into horizontal bands run on threads of their own (the caller's thread runs the last
// band; OpenMP loops inside a band run on the band's thread alone), stitches the bands, converts
// back and restores the alpha channel.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <atlbase.h>
#include <d2d1_1.h>

#include "AppContext.h"
#include "Dib.h"
#include "FilterParams.h"

class CDirect2DContextWrapper;

class CImageFilter;

// One worker band of a banded run.
struct FilterBandRecord {
  CDIBHandle Source;
  CDIBHandle Result;
  CFilterParams* Params = nullptr;
  int32_t FilterType = -1;
};

// The continue flag of one banded run: each Apply has its own, so a failing band of one run
// never cancels the bands of another run in flight. Workers get it as their ProgressData.
int32_t BandContinue(void* continueFlag, int32_t done, int32_t total);

// A cached effect result and the parameters it was made with, the key of its reuse. Empty until
// an effect stores one; ClearCaches empties it again.
template <class P>
struct CachedEffectResult {
  CDIBHandle Image;
  P Params;
  void Clear() {
    Image.Release();
    Params = P();
  }
};

struct HslEntry {
  float hue;
  float saturation;
  float lightness;
};

class CImageFilter {
 public:
  CImageFilter();
  virtual ~CImageFilter();
  CImageFilter(const CImageFilter&) = delete;
  CImageFilter& operator=(const CImageFilter&) = delete;

  virtual void SetKeepCaches(int32_t keep);
  virtual CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) = 0;
  virtual CDIBHandle& RunAccelerated(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params,
                                     int32_t* fallBackToCpu);
  virtual bool IsFormatSupported(int format, const CFilterParams* params);
  virtual int32_t GetFilterType();
  virtual bool CanRunInBands();
  virtual bool WritesIntoSharedOutput();
  virtual SIZE GetOutputSize(const CDIBHandle& source, const CFilterParams* params);
  virtual int32_t GetNameStringID();
  virtual void ReleaseSource();
  virtual bool HasAcceleratedPath(const CFilterParams* params);
  virtual bool PreservesAlpha(const CFilterParams* params);
  virtual int32_t GetBandOverlap(int height, const CFilterParams* params);
  virtual int32_t GetThreadCount();
  virtual CDIBHandle& ConvertToSupportedFormat(CDIBHandle& out, const CDIBHandle& source, const CFilterParams* params);
  virtual bool FilterAlphaChannel(const CDIBHandle& source, const CDIBHandle& result, CFilterParams* params);

  // `params` is not changed: worker bands run on clones.
  CDIBHandle& Apply(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params);

  // The blur runs through the filter registered under type code 10; empty when none is.
  CDIBHandle GetBlurredSource(float radius, int32_t variant, FilterProgressCallback progress, void* data,
                              const CDIBHandle& image, double progressStart, double progressEnd);
  bool IsBlurCacheValid(float radius) const;
  void ResetBlurCache();
  // Per-pixel hue, saturation and lightness of Source (stored row order); null when cancelled.
  const HslEntry* GetHslTable(FilterProgressCallback progress, void* data);
  void ClearCaches();

  // The GPU route: the builder gets the context wrapper and the uploaded source and returns the
  // effect to draw (or none). The GPU library puts the runner into the program's context
  // (AppD2DEffectRunner; imaging does not depend on it); without one the route traces the missing
  // runner and answers an empty image.
  typedef std::function<CComPtr<ID2D1Effect>(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                             ID2D1Bitmap1* sourceBitmap)>
      EffectBuilder;
  typedef CDIBHandle& (*D2DEffectRunner)(CDIBHandle& out, const CDIBHandle& source, SIZE targetSize,
                                          const EffectBuilder& builder);
  CDIBHandle& RunD2DEffectOnDIB(CDIBHandle& out, const CDIBHandle& source, SIZE targetSize, const EffectBuilder& builder);

  static unsigned __stdcall BandThreadProc(void* record);

  // Whether an accelerated (OpenCL) context is ready; none in this build until one registers.
  static void SetAcceleratorReady(bool ready);
  static bool IsAcceleratorReady();

  std::vector<int32_t> SupportedFormats{DIB_FORMAT_BGR24};
  int32_t AlphaMode = 0;
  int32_t ThreadLimit = -1;
  int32_t KeepCaches = 0;
  CDIBHandle Source;

 protected:
  CDIBHandle m_blurCache;
  float m_blurRadius = -99999.0f;
  HslEntry* m_hslTable = nullptr;
  CachedEffectResult<CCloudParams> m_cloudCache;
  CachedEffectResult<CRadialWavesParams> m_radialWavesCache;
  CachedEffectResult<CRadialBlurParams> m_radialBlurCache;
  CachedEffectResult<CZoomBlurParams> m_zoomBlurCache;
  CachedEffectResult<CDauberParams> m_dauberCache;
  CachedEffectResult<CPixelateParams> m_pixelateCache;
  CachedEffectResult<COldParams> m_oldCache;
  CachedEffectResult<CGlowingEdgesParams> m_glowingEdgesCache;
  CachedEffectResult<CRippleParams> m_rippleCache;

 private:
  CDIBHandle& ApplySharedOutput(CDIBHandle& out, const CDIBHandle& source, const CDIBHandle& work, bool converted,
                                CFilterParams* params, int threads);
  CDIBHandle& ApplySeparateResults(CDIBHandle& out, const CDIBHandle& source, const CDIBHandle& work, bool converted,
                                   CFilterParams* params, int threads, int overlap);
};

extern const CAppServiceSlot<CImageFilter::D2DEffectRunner> AppD2DEffectRunner;
