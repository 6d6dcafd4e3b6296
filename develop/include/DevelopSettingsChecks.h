// The small predicates that decide stage by stage whether a develop stage has anything to do,
// over a parameter set and, for some, the develop source record; and two helpers of the tone
// stages: the comparison of the tone settings of two sets and the filling of the third tuning
// stage's parameters. Every predicate answers 1 or 0.
#pragma once

#include <cstdint>

class CDevelopParams;
class CDevelopTuningPartIIIParams;
struct RAWDevelopSource;

int32_t NeedsChromaticAberration(const CDevelopParams& p);
int32_t IsCropActive(const CDevelopParams& p);
int32_t AreToneCurvesActive(const CDevelopParams& p);
int32_t NeedsDetailStage(const CDevelopParams& p);
int32_t NeedsGeometryStage(const CDevelopParams& p, const RAWDevelopSource& source);
int32_t ChangesImageFrame(const CDevelopParams& p, const RAWDevelopSource& source);
int32_t ChangesImageFrameIgnoringOrientation(const CDevelopParams& p, const RAWDevelopSource& source);
int32_t AreColorAdjustmentsActive(const CDevelopParams& p);
int32_t IsLensDistortionActive(const CDevelopParams& p);
int32_t IsLightingActive(const CDevelopParams& p);
int32_t IsPerspectiveActive(const CDevelopParams& p);
int32_t IsRotate90Active(const CDevelopParams& p);
int32_t NeedsSharpening(const CDevelopParams& p);
int32_t NeedsSharpnessChange(const CDevelopParams& p);
int32_t IsStraightenActive(const CDevelopParams& p);
int32_t NeedsToneStage(const CDevelopParams& p, const RAWDevelopSource& source);
int32_t IsVignetteActive(const CDevelopParams& p);

// Exposure, colour profile, white balance, tone curves, lighting, HSL, black and white, split
// tone, post-crop vignette, style and soft focus all equal.
int32_t AreToneSettingsEqual(const CDevelopParams& a, const CDevelopParams& b);
void FillTuningPartIIIParams(CDevelopTuningPartIIIParams& tuning, const CDevelopParams& p, int32_t postCropVignette,
                             int32_t clarity, int32_t softFocus);
