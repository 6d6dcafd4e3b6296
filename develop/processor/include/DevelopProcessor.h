// CDevelopProcessor: the filter that develops one photo or RAW image. ApplyDevelopProcessing
// creates one per develop (Create), hands it the source record (SetSource), runs it once through
// CImageFilter::Apply (Run) and deletes it. Run picks the chain by the record's RenderMode; the
// develop entry always asks for the full chain (RunFullDevelop): region demosaic and lens warp
// for RAW sources, geometry, clone and heal, local-contrast base, the tone and colour stage, red
// eye, detail, then the finishing effects.
//
// The other chains (render modes 1 to 4) serve interactive develops that keep images in the six
// cached slots between runs; the develop entry never asks for them.
//
// Stages take an out handle first and the source by value; each returns the result handle, empty
// on failure or cancellation, and a chain stops at the first empty result. Stage marks in the
// image's attribute word (DevelopStageMarks) keep a stage from running twice.
//
// Threads: Run and the stages run on the caller's thread; the passes split rows over OpenMP and
// report progress from thread 0 only. A processor is never shared between threads.
//
// Settings read: every group of CDevelopParams and the six local-adjustment lists; the record's
// RenderMode, IsRAW, Scale, ReduceTo8Bits, DemosaicEnabled, ComputeHistograms, the RAW input
// (mosaic, levels, orientation, flip, camera profile, lens warp) and the switches the stages name.
#pragma once

#include <cstdint>
#include <memory>

#include "CloneHealCacheMgr.h"
#include "DNGLensCorrection.h"
#include "DevelopHistogramSet.h"
#include "DevelopParams.h"
#include "DistortionCorrection.h"
#include "ImageFilter.h"
#include "LCELightCurve.h"
#include "LocalContrastEnhancement.h"
#include "RAWDevelopSource.h"
#include "RawToneTables.h"
#include "UnsharpMask.h"
#include "VignetteCorrection.h"

class CAdvancedColorProcessor;
class CDemosaik;

enum DevelopStageMarks : DWORD {
  DevelopMarkLensWarp = 0x01,
  DevelopMarkVignette = 0x02,
  DevelopMarkLateralColour = 0x04,
  DevelopMarkDefringe = 0x08,
  DevelopMarkCloneHeal = 0x10,
  DevelopMarkDemosaiced = 0x20,
};

// New handles to the local-contrast filter's base images: the local black levels (first) and
// the local white levels (second); empty until PrepareLocalContrastBase made them.
CDIBHandle& GetLocalContrastBaseImage1(const CLocalContrastEnhancement& filter, CDIBHandle& out);
CDIBHandle& GetLocalContrastBaseImage2(const CLocalContrastEnhancement& filter, CDIBHandle& out);

class CDevelopProcessor : public CImageFilter {
 public:
  enum { CacheSlots = 6, DefringeMaskSlot = 5 };

  // A new processor, or null when it cannot be allocated.
  static void Create(std::unique_ptr<CDevelopProcessor>& out);
  CDevelopProcessor();
  ~CDevelopProcessor() override;

  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 0; }
  bool CanRunInBands() override { return false; }
  bool WritesIntoSharedOutput() override { return false; }
  void ReleaseSource() override;
  bool HasAcceleratedPath(const CFilterParams*) override { return false; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return 0; }

  // Drops the caches the new record makes stale, then copies it.
  void SetSource(const RAWDevelopSource& source);
  const RAWDevelopSource& GetSource() const { return m_source; }

  CDIBHandle& RunFullDevelop(CDIBHandle& out, CDIBHandle working, const CDevelopParams& params);

  // Stages of the full chain.
  CDIBHandle& DemosaicRegion(CDIBHandle& out, CDIBHandle source, const RECT& rect, const CDevelopParams& params,
                             int32_t value, int32_t wholeImage);
  CDIBHandle& ApplyRawToneAndColor(CDIBHandle& result, CDIBHandle source, RECT& region, CDevelopParams& params,
                                   int32_t skipExposure, int32_t keepRegion, int32_t pass1, int32_t pass2,
                                   int32_t fullSizeGiven, int32_t fullWidth, int32_t fullHeight, CDIBHandle baseA,
                                   CDIBHandle baseB, CDIBHandle kept, CDIBHandle defringeMask,
                                   int32_t noPostCropVignette, int32_t maskOffsetX, int32_t maskOffsetY);
  CDIBHandle& ApplyDetail(CDIBHandle& out, CDIBHandle source, const RECT& rect, CDevelopParams& params,
                          int32_t useScale, int32_t sourceIsIntermediate, int32_t detailLists, int32_t haveFullSize,
                          SIZE fullSize, int32_t finish);
  CDIBHandle& ApplyFinishingEffects(CDIBHandle& out, CDIBHandle image, const CDevelopParams* params, SIZE size);
  int32_t PrepareLocalContrastBase(CDIBHandle image, const CDevelopParams& params, const SIZE* fullSize);

  // Lighting: the light curve from the settings, and the automatic analysis behind mode 2.
  int32_t SetupLightCurve(CDIBHandle image, const CDevelopParams& params);
  int32_t AnalyzeLighting(CDIBHandle image, const CDevelopParams& params);
  int32_t AnalyzeLightingRaw(const CDIBHandle& image, const CDevelopParams& params, int32_t convert);
  int32_t AnalyzeLightingImage(const CDIBHandle& image, const CDevelopParams& params);
  // Hands the count tables to the light curve and keeps the parameters they were made for.
  bool FinishLightingAnalysis(const CDevelopParams& params);

  // The chains of the interactive develops (render modes 1 to 4; the develop entry asks for
  // none of them): re-tone of the record's third image, the cached tone of a region, tone first
  // with the geometry last, and the brush area; the develop body of the brush area.
  CDIBHandle& RunRetone(CDIBHandle& out, CDIBHandle working, const CDevelopParams& params);
  CDIBHandle& RunCachedTone(CDIBHandle& out, CDIBHandle working, const CDevelopParams& params);
  CDIBHandle& RunToneFirst(CDIBHandle& out, CDIBHandle working, const CDevelopParams& params);
  CDIBHandle& RunBrushArea(CDIBHandle& out, CDIBHandle working, const CDevelopParams& params);
  CDIBHandle& DevelopScaled(CDIBHandle& out, CDIBHandle source, CDevelopParams& params, const RECT& region,
                            int32_t maskOffsetX, int32_t maskOffsetY);

  // The geometry stage (vignette, RAW flip and orientation, quarter turns, lens, perspective,
  // straightening, clone and heal, crop), and the same on the masks of a local-adjustment list.
  CDIBHandle& ApplyGeometry(CDIBHandle& out, CDIBHandle* source, CDevelopParams& params, int32_t inPlace,
                            int32_t maskMode, int32_t noColourCorrection, int32_t noOrientation, int32_t repairMode,
                            CloneHealCacheRef repairCache, int32_t maskQuality);
  void TransformLocalAdjustmentMasks(LocalAdjustmentList& list, CDevelopParams& params,
                                     const RAWDevelopSource& source, int32_t followPending);
  // The geometry of a cut-out: `region` is where it lies in an image of fullSize and follows it
  // through every step; the result is cut to `target`, in the developed image's coordinates.
  CDIBHandle& ApplyGeometryROI(CDIBHandle& out, CDIBHandle* image, CDevelopParams& params, SIZE fullSize,
                               RECT& region, const RECT& target, int32_t inPlace, int32_t noVignette);
  // The record's first image developed over the region of the output that SourceRect names (all
  // of it when empty), at the third image's resolution.
  CDIBHandle& ApplyRegionGeometry(CDIBHandle& out, CDevelopParams& params);
  // The source rectangle that developing outputRect needs, and that rectangle widened by the
  // clone sources of the strokes whose brush reaches into it.
  void GeometryReverseTransformROI(RECT& out, const CDevelopParams& params, SIZE sourceSize, const RECT& outputRect);
  void ExtendROIForCloneHeal(const RECT& sourceRect, RECT& rect, const CDevelopParams& params, SIZE sourceSize);
  CDIBHandle& ApplyVignetteCorrection(CDIBHandle& out, int32_t inPlace, CDIBHandle source, const CDevelopParams& params,
                                      const RECT* rect, const SIZE* size);
  // The strokes of the CloneHeal group replayed on the cache's image; sourceSize is the size the
  // stroke fractions refer to; cropOverride replaces the crop of the geometry the strokes follow.
  CDIBHandle& ApplyCloneHeal(CDIBHandle& out, CDevelopParams& params, CloneHealCacheRef cache, SIZE sourceSize,
                             const CropGroup* cropOverride = nullptr);
  // The tone and colour stage of rendered images (RAW images go to the RAW stage).
  CDIBHandle& ApplyToneAndColor(CDIBHandle& result, CDIBHandle source, RECT& region, CDevelopParams& params,
                                int32_t argument5, int32_t skipHistograms, CDIBHandle baseA, CDIBHandle baseB,
                                int32_t argument9, int32_t argument10, int32_t sourceIsRegion, int32_t fullWidth,
                                int32_t fullHeight, int32_t noPostCropVignette, int32_t maskOffsetX,
                                int32_t maskOffsetY);
  // The blurred 8-bit edge mask of the defringe step, kept in slot 5 with `keep`.
  CDIBHandle& MakeDefringeMask(CDIBHandle& out, const CDIBHandle& image, const CDevelopParams& params, float scale,
                               int32_t keep);

  // Change detection before a run, and the reset of every cache.
  void DetectParameterChanges(const CDevelopParams& params, const CDIBHandle& working);
  void ResetCaches();
  static int32_t GeometryEqual(const CDevelopParams& a, const CDevelopParams& b);
  static int32_t GeometryAndCAEqual(const CDevelopParams& a, const CDevelopParams& b);

  // Members the stages share; public for the stages' tests.
  const CDevelopParams& GetKeptParams() const { return *m_keptParams; }
  CDIBHandle& CacheSlot(int slot) { return m_cache[slot]; }
  CloneHealCacheRef& CloneHealCache() { return m_cloneHealCache; }
  CLocalContrastEnhancement& LocalContrast() { return m_localContrast; }
  CLCELightCurve& LightCurve() { return m_lightCurve; }
  CRawToneTables& RawTables() { return m_rawTables; }
  CAdvancedColorProcessor& AdvancedColor() { return *m_advancedColor; }
  DevelopHistogramSet& InputHistograms() { return m_inputHistograms; }
  DevelopHistogramSet& OutputHistograms() { return m_outputHistograms; }
  const WORD* GetToneCurveTable() const { return m_toneCurveTable.get(); }
  const WORD* GetLocalExposureTable() const { return m_localExposureTable.get(); }
  const int32_t* GetDarkeningCounts() const { return m_darkeningCounts.get(); }
  const int32_t* GetBrighteningCounts() const { return m_brighteningCounts.get(); }
  int32_t IsLightAnalysisValid() const { return m_lightAnalysisValid; }
  SIZE GetKeptWorkingSize() const { return m_keptWorkingSize; }
  SIZE GetKeptSourceSize() const { return m_keptSourceSize; }

 private:
  friend struct RawTonePass;

  RAWDevelopSource m_source;
  std::unique_ptr<CDevelopParams> m_keptParams;
  SIZE m_keptWorkingSize{0, 0};
  SIZE m_secondKeptSize{0, 0};
  SIZE m_keptSourceSize{0, 0};
  int32_t m_keptDemosaicedBit = 0;
  RECT m_keptRect{0, 0, 0, 0};
  CDIBHandle m_cache[CacheSlots];
  CloneHealCacheRef m_cloneHealCache;
  std::unique_ptr<WORD[]> m_toneCurveTable;      // three channels of 65536
  std::unique_ptr<WORD[]> m_localExposureTable;  // 256 x 256
  double m_localExposureHighlight = 0.0;
  CLocalContrastEnhancement m_localContrast;
  CLCELightCurve m_lightCurve;
  std::unique_ptr<int32_t[]> m_darkeningCounts;    // 256 x 256
  std::unique_ptr<int32_t[]> m_brighteningCounts;  // 256 x 256
  int32_t m_lightAnalysisValid = 0;
  std::unique_ptr<CDevelopParams> m_lightAnalysisParams;
  std::unique_ptr<CAdvancedColorProcessor> m_advancedColor;
  std::unique_ptr<CDemosaik> m_demosaic;
  CVignetteCorrection m_vignette;
  CDistortionCorrection m_distortion;
  CDNGLensCorrection m_dngLens;
  CUnsharpMask m_unsharpMask;
  DevelopHistogramSet m_inputHistograms;
  DevelopHistogramSet m_outputHistograms;
  double m_outputClipping[2] = {0.0, 0.0};
  CRawToneTables m_rawTables;
  // The record's noise words at the last sharpening (the sharpening caches belong to them).
  int32_t m_keptNoiseWords[3] = {0, 0, 0};
  BYTE m_localExposureLevels[256] = {};  // the levels of the local-exposure table's rows

  // Steps the chains share: the camera profile's lens warp, red eye, the 8-bit reduction that
  // keeps the stage marks, and the tone and colour passes of a chain.
  CDIBHandle& ApplyDngWarp(CDIBHandle& out, CDIBHandle image, const CDevelopParams& params, double start, double end);
  CDIBHandle& ApplyRedEyeStage(CDIBHandle& out, CDIBHandle image, const CDevelopParams& params, double start,
                               double end, int32_t toneDone, const RECT& rect, SIZE inputSize, SIZE currentSize);
  static bool ReduceKeepingMarks(CDIBHandle& image);
  bool ChainTone(CDIBHandle& out, CDIBHandle image, CDevelopParams& params, const RECT& region, SIZE full,
                 bool twoPasses, int32_t noPostCropVignette, int32_t maskOffsetX = 0, int32_t maskOffsetY = 0);
};
