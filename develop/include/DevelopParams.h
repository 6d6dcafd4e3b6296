// CDevelopParams: every develop setting of one photo or RAW image: 23 settings groups, each an
// owned record named after its stored key prefix ("Exposure." ... "SplitTone."), and six lists of
// local adjustments. Groups are never null and never shared; copies are deep (mask and cache
// images are shared through their counted handles). Settings compare with the develop tolerance
// (DevelopCompare.h); the base filter fields take no part.
//
// One thread uses a parameter set at a time; the develop processor works on its own copies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AdvancedBlackAndWhiteGroup.h"
#include "AdvancedHSLGroup.h"
#include "ChromaticAberrationGroup.h"
#include "CloneHealGroup.h"
#include "ColorProfileGroup.h"
#include "CropGroup.h"
#include "CurveSetGroup.h"
#include "ExposureGroup.h"
#include "FilterParams.h"
#include "LensDistortionGroup.h"
#include "LightingGroup.h"
#include "LocalAdjustmentList.h"
#include "NoiseReductionGroup.h"
#include "PerspectiveGroup.h"
#include "PostCropVignetteGroup.h"
#include "RedEyeGroup.h"
#include "RotationGroup.h"
#include "SharpeningGroup.h"
#include "SkinTuneGroup.h"
#include "SoftFocusGroup.h"
#include "SplitToneGroup.h"
#include "StyleGroup.h"
#include "VignetteGroup.h"
#include "WhiteBalanceGroup.h"

class CDevelopParams : public CFilterParams {
 public:
  enum { PlatformMac = 0, PlatformWindows = 1 };

  // raw 1: also apply the stored default RAW settings ("Generic").
  explicit CDevelopParams(int32_t raw = 0);
  CDevelopParams(const CDevelopParams& other);
  CDevelopParams& operator=(const CDevelopParams& other);
  ~CDevelopParams() override;

  // Every group and list back to its defaults; raw 1 as in the constructor.
  void ResetToDefaults(int32_t raw);
  // True when other is a CDevelopParams with equal settings.
  bool IsEqual(const CFilterParams& other) const override;
  CDevelopParams* Clone() const override { return new CDevelopParams(*this); }

  // Dehaze, skin tune or a style effect is switched on.
  bool HasFinishingEffects() const;
  // An active detail list has an entry that is enabled and active.
  bool HasActiveDetailEntries() const;
  // A tuning-brush stroke is not a plain default airbrush stroke.
  bool HasEditedTuningBrushStrokes() const;
  // A tuning list would change the image.
  bool HasActiveTuningList() const;
  // Appends the six lists in member order.
  void GetLocalAdjustmentLists(std::vector<LocalAdjustmentList*>& lists);
  void GetLocalAdjustmentLists(std::vector<const LocalAdjustmentList*>& lists) const;

  // The shown mask of the selected tuning (detail) lists, the later list winning; with both colour
  // outputs and a mask, the first list's mask colour as bytes B, G, R and as 16-bit R, G, B, 0.
  CDIBHandle& GetTuningMask(CDIBHandle& out, bool brushes, bool gradients, bool radial, BYTE* colour8 = nullptr,
                            WORD* colour16 = nullptr) const;
  CDIBHandle& GetDetailMask(CDIBHandle& out, bool brushes, bool gradients, bool radial, BYTE* colour8 = nullptr,
                            WORD* colour16 = nullptr) const;
  bool HasTuningMask() const;
  bool HasDetailMask() const;

  int32_t Platform = PlatformWindows;
  std::unique_ptr<ExposureGroup> Exposure;
  std::unique_ptr<WhiteBalanceGroup> WhiteBalance;
  std::unique_ptr<AdvancedHSLGroup> AdvancedHSL;
  std::unique_ptr<AdvancedBlackAndWhiteGroup> AdvancedBlackAndWhite;
  std::unique_ptr<ColorProfileGroup> ColorProfile;
  std::unique_ptr<CurveSetGroup> ToneCurves;                // kind 0
  std::unique_ptr<CurveSetGroup> BrightnessContrastCurves;  // kind 1
  std::unique_ptr<LightingGroup> Lighting;
  std::unique_ptr<SharpeningGroup> Sharpening;
  std::unique_ptr<NoiseReductionGroup> NoiseReduction;
  std::unique_ptr<SkinTuneGroup> SkinTune;
  std::unique_ptr<ChromaticAberrationGroup> ChromaticAberration;
  std::unique_ptr<LensDistortionGroup> LensDistortion;
  std::unique_ptr<RotationGroup> Rotation;
  std::unique_ptr<PerspectiveGroup> Perspective;
  std::unique_ptr<VignetteGroup> Vignette;
  std::unique_ptr<PostCropVignetteGroup> PostCropVignette;
  std::unique_ptr<SoftFocusGroup> SoftFocus;
  std::unique_ptr<StyleGroup> Style;
  std::unique_ptr<CropGroup> Crop;
  std::unique_ptr<RedEyeGroup> RedEye;
  std::unique_ptr<CloneHealGroup> CloneHeal;
  std::unique_ptr<SplitToneGroup> SplitTone;
  LocalAdjustmentList TuningBrushes;
  LocalAdjustmentList TuningGradients;
  LocalAdjustmentList TuningRadialGradients;
  LocalAdjustmentList DetailBrushes;
  LocalAdjustmentList DetailGradients;
  LocalAdjustmentList DetailRadialGradients;
};
