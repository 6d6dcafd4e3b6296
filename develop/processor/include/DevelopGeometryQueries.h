// Questions about the develop geometry answered without touching pixels: the developed size of a
// source, the source size whose developed image fits a target, the perspective quadrilateral and
// the crop rectangle the geometry stages cut, and the small helpers they share (the lens scale,
// the lens-profile modifier, a stroke point in pixels).
//
// Settings read: Rotation (Active, Rotate90, StraightenAngle), Perspective (Active and its four
// amounts), Crop (Active, Left, Top, Right, Bottom), LensDistortion (bActive, nCorrection,
// bLegacyScaleCalculation, bIsAutoCorrectionEnabled, the lens record); from the source record
// IsRAW with the camera orientation and flip of its RAW input.
#pragma once

#include <cstdint>
#include <memory>

#include "WinBase.h"

class CDevelopParams;
class CLensFunModWrapper;
struct AutoLensCorrectionParams;
struct CropGroup;
struct LensDistortionGroup;
struct RAWDevelopSource;

// The corners of a w x h image after the perspective corrections (and the straighten angle when
// the rotation group is active), rounded and shifted so that their bounding box starts at
// (0, 0); outSize is that box's size.
void GetPerspectiveQuad(SIZE size, const CDevelopParams& params, POINT corners[4], SIZE& outSize);

// The quarter turn of the rotation group in degrees (0, 90, 180 or -90), plus the camera
// orientation when the source is RAW and `withCamera` is set.
int32_t DevelopQuarterTurn(const CDevelopParams& params, const RAWDevelopSource& source, bool withCamera);

// The developed size of a source of `size` for render modes 0 and 3; other modes, or settings
// that change no geometry, keep the size.
SIZE GetDevelopOutputSize(SIZE size, int32_t mode, const CDevelopParams& params, const RAWDevelopSource& source);
// The source itself when it (or its developed size) fits the target; otherwise the scale one
// per-cent step above the first scale whose developed size fits. The target when the settings
// change no geometry.
SIZE FitDevelopSourceSize(SIZE target, SIZE source, const CDevelopParams& params, const RAWDevelopSource& record);

// The crop group's rectangle in an image of `size`: the right and bottom held to the size, a left
// or top below 1 made 0.
RECT DevelopCropRect(const CropGroup& crop, SIZE size);
// The lens filter's scale in per cent for an image of `size`: 100 + nCorrection / -10 for a
// negative correction, 100 + nCorrection / -14 with the legacy calculation (or `legacyOnly`),
// else the zoom that keeps the short side's half inside the corrected picture.
int32_t DevelopLensScale(const LensDistortionGroup& lens, SIZE size, bool legacyOnly);
// A lens-profile modifier of a copy of the record, or null when the library is missing or knows
// no such lens. mapToCorrected: the modifier maps source positions to corrected ones.
std::shared_ptr<CLensFunModWrapper> MakeDevelopLensModifier(const AutoLensCorrectionParams& record,
                                                            bool mapToCorrected);

// A point in fractions of a rectangle's size in its pixels: (right - left) x fx + 0.5 and
// (bottom - top) x fy + 0.5, truncated.
POINT ScalePointToRect(float fx, float fy, const RECT& rect);
