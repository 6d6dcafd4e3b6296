/*
 * Copies, resets and compares the parameter objects handed to image filters, maps a filter's
 * progress into its share of the whole, and fills default noise tables. The base class handles the
 * fields common to all filters. Each derived comparison first casts the other object with As,
 * treats a null result as unequal, and then looks only at its own fields, so two objects with
 * different targets or callbacks can still be equal. Fields are listed by hand, so a new one must
 * be added to every copy, reset and comparison that concerns it.
 */
#include "FilterParams.h"

#include <cmath>
#include <cstring>

#include "FilterParamsCompare.h"

CFilterParams& CFilterParams::operator=(const CFilterParams& other) {
  if (this == &other) return *this;
  AllowBands = other.AllowBands;
  AllowConversion = other.AllowConversion;
  Target = other.Target;
  FirstRow = other.FirstRow;
  EndRow = other.EndRow;
  Progress = other.Progress;
  ProgressData = other.ProgressData;
  ProgressStart = other.ProgressStart;
  ProgressEnd = other.ProgressEnd;
  Reserved1 = other.Reserved1;
  InPlace = other.InPlace;
  PixelScale = other.PixelScale;
  Reserved2 = other.Reserved2;
  return *this;
}

// The progress range 0.0 .. 1.0 makes ReportProgress cover the full 0 to 100 percent. Target gives
// up its image here, so a caller that still needs it must hold its own handle.
void CFilterParams::Reset() {
  AllowBands = 1;
  AllowConversion = 1;
  Target.Release();
  FirstRow = 0;
  EndRow = 0;
  Progress = nullptr;
  ProgressData = nullptr;
  ProgressStart = 0.0;
  ProgressEnd = 1.0;
  Reserved1 = 0;
  InPlace = 0;
  PixelScale = 1.0f;
  Reserved2 = 0;
}

// Numbers must match exactly, and the callback with its data counts too, so equal settings
// reported to different listeners are unequal here.
bool CFilterParams::IsEqual(const CFilterParams& o) const {
  return AllowBands == o.AllowBands && AllowConversion == o.AllowConversion && Target == o.Target &&
         FirstRow == o.FirstRow && EndRow == o.EndRow && Progress == o.Progress && ProgressData == o.ProgressData &&
         ProgressStart == o.ProgressStart && ProgressEnd == o.ProgressEnd && Reserved1 == o.Reserved1 &&
         InPlace == o.InPlace && PixelScale == o.PixelScale && Reserved2 == o.Reserved2;
}

bool CFilterParams::ReportProgress(double fraction) const {
  if (!Progress) return true;
  // A filter counts 0 .. 1 for its own work, and this maps it into the assigned slice: fraction
  // 0.5 in 0.5 .. 1.0 gives 75. The value is cut to a whole percent and not clamped, so a fraction
  // outside 0 .. 1 leaves the slice.
  int done = int((fraction * (ProgressEnd - ProgressStart) + ProgressStart) * 100.0);
  return Progress(ProgressData, done, 100) != 0;
}

using filter_params::As;
using filter_params::SameRect;

bool CAddSolidColorParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CAddSolidColorParams>(other);
  return o && Color == o->Color;
}

bool CColorizeParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CColorizeParams>(other);
  return o && Hue == o->Hue && Saturation == o->Saturation;
}

// The sizes are compared first, so memcmp stays within both kernels, and the empty test keeps it
// from getting a null pointer. DefaultKernel takes part even when Kernel is filled.
bool CConvolveParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CConvolveParams>(other);
  return o && Kernel.size() == o->Kernel.size() &&
         (Kernel.empty() || std::memcmp(Kernel.data(), o->Kernel.data(), Kernel.size() * sizeof(int32_t)) == 0) &&
         Divisor == o->Divisor && Bias == o->Bias && KeepBorder == o->KeepBorder &&
         std::memcmp(DefaultKernel, o->DefaultKernel, sizeof(DefaultKernel)) == 0;
}

// RECT is a plain Windows struct without an equality operator, hence the helper.
bool CCropParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CCropParams>(other);
  return o && SameRect(Crop, o->Crop) && SameRect(Bounds, o->Bounds);
}

bool CDNGLensCorrectionParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CDNGLensCorrectionParams>(other);
  return o && SameRect(sourceRect, o->sourceRect) && fullWidth == o->fullWidth && fullHeight == o->fullHeight &&
         warp.IsEqual(o->warp);
}

bool CDehazeParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CDehazeParams>(other);
  return o && Amount == o->Amount;
}

// There are no settings to compare, so matching types are enough.
bool CEdgeDetectParams::IsEqual(const CFilterParams& other) const { return As<CEdgeDetectParams>(other) != nullptr; }

bool CEmbossParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CEmbossParams>(other);
  return o && Azimuth == o->Azimuth && Elevation == o->Elevation && Depth == o->Depth &&
         ConvertBack == o->ConvertBack;
}

// The table is compared byte by byte, so entries that differ only in rgbReserved count as
// different. Two empty tables are equal once Gamma matches.
bool CGammaParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CGammaParams>(other);
  if (!o || Gamma != o->Gamma || ColorTable.size() != o->ColorTable.size()) return false;
  return ColorTable.empty() ||
         std::memcmp(ColorTable.data(), o->ColorTable.data(), ColorTable.size() * sizeof(RGBQUAD)) == 0;
}

bool CGaussianBlurParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CGaussianBlurParams>(other);
  return o && Radius == o->Radius && Mode == o->Mode && RenormalizeEdges == o->RenormalizeEdges;
}

bool CGradientMapParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CGradientMapParams>(other);
  return o && DarkColor == o->DarkColor && LightColor == o->LightColor;
}

bool CPhotoEffectParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CPhotoEffectParams>(other);
  return o && Effect == o->Effect;
}

// Eye positions match by index, so the same eyes in another order are unequal.
bool CRedEyeParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CRedEyeParams>(other);
  if (!o || Eyes.size() != o->Eyes.size()) return false;
  // Positions may differ by less than 0.001 on each axis: 10.0 and 10.0005 match, 10.0 and 10.002
  // do not. The negated test also makes a NaN coordinate unequal. Such matches do not chain, so
  // two positions that both match a third may not match each other.
  for (size_t i = 0; i < Eyes.size(); ++i)
    if (!(std::fabs(Eyes[i].x - o->Eyes[i].x) < 0.001 && std::fabs(Eyes[i].y - o->Eyes[i].y) < 0.001)) return false;
  return Sizes == o->Sizes && Amounts == o->Amounts;
}

// FloatAccumulation is part of the comparison, so a different resampleOption in ResizeDIB makes
// two requests differ, while a different progress callback does not.
bool CResampleParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CResampleParams>(other);
  return o && Width == o->Width && Height == o->Height && Method == o->Method && Sharpness == o->Sharpness &&
         HueAdaptive == o->HueAdaptive && FloatAccumulation == o->FloatAccumulation;
}

// The reserved fields and the mask display switches count as well, so changing only one of them
// makes two objects differ.
bool CUnsharpMaskParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CUnsharpMaskParams>(other);
  return o && amount == o->amount && radius == o->radius && threshold == o->threshold && detail == o->detail &&
         reserved1 == o->reserved1 && allowFastPath == o->allowFastPath && showEdgeMask == o->showEdgeMask &&
         edgeMasking == o->edgeMasking && edgeMaskSource == o->edgeMaskSource && cropEdgeMask == o->cropEdgeMask &&
         edgeMaskBaseSize == o->edgeMaskBaseSize && fullImageSize == o->fullImageSize &&
         SameRect(sourceRect, o->sourceRect) && developParams == o->developParams &&
         showLocalMaskOverlay == o->showLocalMaskOverlay && reserved2 == o->reserved2;
}

// Sets only the fields listed here; inherited ones such as Target and Progress keep their values.
void CVignetteCorrectionParams::Reset() {
  radius = 50;
  strength = 0;
  maxValue = 65535;
  useGain = 0;
  sourceRect = RECT{0, 0, 0, 0};
  fullWidth = fullHeight = 0;
}

bool CVignetteCorrectionParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CVignetteCorrectionParams>(other);
  return o && radius == o->radius && strength == o->strength && maxValue == o->maxValue && useGain == o->useGain &&
         SameRect(sourceRect, o->sourceRect) && fullWidth == o->fullWidth && fullHeight == o->fullHeight;
}

// The modifier belongs to one parameter object only; copies start without one.
CDistortionCorrectionParams::CDistortionCorrectionParams(const CDistortionCorrectionParams& o) : CFilterParams(o) {
  *this = o;
}

// Modifier is left out of the lists below on purpose, so a new field needs adding here unless it
// too belongs to one object alone. The copy constructor goes through this operator and follows the
// same rule.
CDistortionCorrectionParams& CDistortionCorrectionParams::operator=(const CDistortionCorrectionParams& o) {
  if (this == &o) return *this;
  // Brings over the shared fields, including Target and the progress settings, which the lists
  // below do not repeat.
  CFilterParams::operator=(o);
  CenterX = o.CenterX, CenterY = o.CenterY, Amount = o.Amount, Model = o.Model;
  KeepAtEdge = o.KeepAtEdge, TransparentBackground = o.TransparentBackground, BlendEdges = o.BlendEdges;
  BackgroundColor = o.BackgroundColor, Interpolation = o.Interpolation, Scale = o.Scale;
  Tile = o.Tile, FullSize = o.FullSize, TileRect = o.TileRect;
  LensGeometry = o.LensGeometry, LensPerChannel = o.LensPerChannel, RedValue = o.RedValue, BlueValue = o.BlueValue;
  DefringeAmount = o.DefringeAmount, EdgeBlurRadius = o.EdgeBlurRadius, FringeHue = o.FringeHue;
  UseMultipliers = o.UseMultipliers, Multipliers = o.Multipliers;
  return *this;  // keeps its own modifier
}

// Modifier is compared although it is never copied. A copy taken from an object that holds a
// modifier is therefore unequal to it, even with all settings the same.
bool CDistortionCorrectionParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CDistortionCorrectionParams>(other);
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Amount == o->Amount && Model == o->Model &&
         KeepAtEdge == o->KeepAtEdge && TransparentBackground == o->TransparentBackground &&
         BlendEdges == o->BlendEdges && BackgroundColor == o->BackgroundColor && Interpolation == o->Interpolation &&
         Scale == o->Scale && Tile == o->Tile && FullSize == o->FullSize && SameRect(TileRect, o->TileRect) &&
         LensGeometry == o->LensGeometry && LensPerChannel == o->LensPerChannel && RedValue == o->RedValue &&
         BlueValue == o->BlueValue && DefringeAmount == o->DefringeAmount && EdgeBlurRadius == o->EdgeBlurRadius &&
         FringeHue == o->FringeHue && UseMultipliers == o->UseMultipliers && Multipliers == o->Multipliers &&
         Modifier == o->Modifier;
}

void SetDefaultNoiseLevelTables(NoiseLevelRecord* first, NoiseLevelRecord* second) {
  static const double kFirstB[4] = {200.0, 50.0, 12.0, 6.0};
  static const double kSecondE[4] = {0.0, 0.8, 0.4, 0.2};
  for (int i = 0; i < 4; ++i) {
    first[i].A = 0.8;
    first[i].B = kFirstB[i];
    first[i].C = i == 0 ? 1.0 : 0.0;
    first[i].E = 0.0;
    first[i].F = 3;
    first[i].G = 3;
    second[i].A = i == 0 ? 0.0 : 1.0;
    second[i].B = 0.0;
    second[i].C = 0.0;
    second[i].E = kSecondE[i];
    second[i].F = i == 0 ? 0 : 2;
    // For entry 0 G is not written and keeps whatever the caller had there.
    if (i != 0) second[i].G = 5;
  }
}
