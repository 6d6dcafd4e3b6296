// Which settings groups of a CDevelopParams a settings text carried, or which a caller takes
// over: 40 flags in a fixed order, each with a fixed bit of the packed 64-bit form (bits 5, 6,
// 13 and 43-63 are never set).
#pragma once

#include <cstdint>

class CDevelopParams;

struct DevelopGroupMask {
  enum { FlagCount = 40 };

  DevelopGroupMask() { SetAll(1); }

  // Every flag becomes value.
  void SetAll(int32_t value);
  uint64_t Pack() const;
  // Every flag becomes 0 or 1 from its bit.
  void Unpack(uint64_t bits);
  // The flags set in both masks.
  void IntersectWith(const DevelopGroupMask& other);
  // Any of the nine Exposure flags.
  bool HasExposureFlag() const;
  // Flag i in declaration order (0..FlagCount - 1), and its bit in the packed form.
  int32_t& Flag(int index);
  int32_t Flag(int index) const;
  static int BitOf(int index);

  int32_t ExposureTreatment;
  int32_t ExposureExposure;
  int32_t ExposureHighlightRecovery;
  int32_t ExposureContrast;
  int32_t ExposureFillLight;
  int32_t ExposureSaturation;
  int32_t ExposureDehaze;
  int32_t ExposureVibrance;
  int32_t WhiteBalance;
  int32_t ColorProfile;
  int32_t ToneCurves;
  int32_t BrightnessContrastCurves;
  int32_t Lighting;
  int32_t Sharpening;
  int32_t NoiseReduction;
  int32_t ChromaticAberration;
  int32_t LensDistortion;
  int32_t Rotation;
  int32_t Perspective;
  int32_t Vignette;
  int32_t Crop;
  int32_t AdvancedHSL;
  int32_t AdvancedBlackAndWhite;
  int32_t SplitTone;
  int32_t RedEye;
  int32_t ExposureClarityStrength;
  int32_t TuningBrushes;
  int32_t TuningGradients;
  int32_t TuningRadialGradients;
  int32_t DetailBrushes;
  int32_t DetailGradients;
  int32_t DetailRadialGradients;
  int32_t PostCropVignette;
  int32_t SoftFocus;
  int32_t StyleCrossProcess;  // also the whole Style group for copying
  int32_t CloneHeal;
  int32_t StylePhotoEffect;   // reading only
  int32_t StyleAddColor;      // reading only
  int32_t StyleGradientMap;   // reading only
  int32_t SkinTune;
};

static_assert(sizeof(DevelopGroupMask) == DevelopGroupMask::FlagCount * sizeof(int32_t));

// Copies from source to destination what the mask selects: single Exposure fields (with Exposure's
// Active and Version when any of them is set), whole groups and whole lists.
void CopySelectedGroups(const CDevelopParams& source, CDevelopParams& destination, const DevelopGroupMask& mask);

// Writes version into every selected group (SkinTune and the reading-only Style flags excepted);
// 0 when params is null.
int32_t StampGroupVersions(CDevelopParams* params, int32_t version, const DevelopGroupMask& mask);
