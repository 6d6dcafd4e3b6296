/*
 * Selects which groups of develop settings an operation touches, with one integer flag per group
 * or exposure field. A single table ties each flag to its bit, and Flag, Pack and Unpack work
 * through it, so the masks can be intersected as 64-bit words. CopySelectedGroups and
 * StampGroupVersions read the flags by name and act on the matching parts of the parameters. The
 * exposure flags are special: they select single fields of one group, which share its Active and
 * Version.
 */
#include "DevelopGroupMask.h"

#include "DevelopParams.h"

namespace {

using FlagField = int32_t DevelopGroupMask::*;

// The flags in declaration order, with the bit each takes in the packed form.
struct FlagBit {
  // A pointer to member, which lets the flags be visited by index although they are separate named
  // fields.
  FlagField field;
  int bit;
};
// Bits do not follow the order of the rows, and 5, 6 and 13 are not assigned. Changing a bit
// changes the meaning of values that Pack has already produced, and two rows must not share one. A
// new flag needs a row here and a matching FlagCount, or the loops below would miss it or meet a
// null member pointer.
constexpr FlagBit kFlags[DevelopGroupMask::FlagCount] = {
    {&DevelopGroupMask::ExposureTreatment, 0},         {&DevelopGroupMask::ExposureExposure, 1},
    {&DevelopGroupMask::ExposureHighlightRecovery, 2}, {&DevelopGroupMask::ExposureContrast, 3},
    {&DevelopGroupMask::ExposureFillLight, 4},         {&DevelopGroupMask::ExposureSaturation, 7},
    {&DevelopGroupMask::ExposureDehaze, 41},           {&DevelopGroupMask::ExposureVibrance, 8},
    {&DevelopGroupMask::WhiteBalance, 9},              {&DevelopGroupMask::ColorProfile, 10},
    {&DevelopGroupMask::ToneCurves, 11},               {&DevelopGroupMask::BrightnessContrastCurves, 12},
    {&DevelopGroupMask::Lighting, 14},                 {&DevelopGroupMask::Sharpening, 15},
    {&DevelopGroupMask::NoiseReduction, 16},           {&DevelopGroupMask::ChromaticAberration, 17},
    {&DevelopGroupMask::LensDistortion, 18},           {&DevelopGroupMask::Rotation, 19},
    {&DevelopGroupMask::Perspective, 20},              {&DevelopGroupMask::Vignette, 24},
    {&DevelopGroupMask::Crop, 21},                     {&DevelopGroupMask::AdvancedHSL, 22},
    {&DevelopGroupMask::AdvancedBlackAndWhite, 23},    {&DevelopGroupMask::SplitTone, 25},
    {&DevelopGroupMask::RedEye, 26},                   {&DevelopGroupMask::ExposureClarityStrength, 27},
    {&DevelopGroupMask::TuningBrushes, 28},            {&DevelopGroupMask::TuningGradients, 29},
    {&DevelopGroupMask::TuningRadialGradients, 30},    {&DevelopGroupMask::DetailBrushes, 31},
    {&DevelopGroupMask::DetailGradients, 32},          {&DevelopGroupMask::DetailRadialGradients, 33},
    {&DevelopGroupMask::PostCropVignette, 34},         {&DevelopGroupMask::SoftFocus, 35},
    {&DevelopGroupMask::StyleCrossProcess, 36},        {&DevelopGroupMask::CloneHeal, 37},
    {&DevelopGroupMask::StylePhotoEffect, 38},         {&DevelopGroupMask::StyleAddColor, 39},
    {&DevelopGroupMask::StyleGradientMap, 40},         {&DevelopGroupMask::SkinTune, 42},
};

}  // namespace

// The index is a row of the table, not a bit number, and is not checked: it must be from 0 to
// FlagCount - 1.
int32_t& DevelopGroupMask::Flag(int index) {
  return this->*kFlags[index].field;
}

int32_t DevelopGroupMask::Flag(int index) const {
  return this->*kFlags[index].field;
}

int DevelopGroupMask::BitOf(int index) {
  return kFlags[index].bit;
}

void DevelopGroupMask::SetAll(int32_t value) {
  for (int i = 0; i < FlagCount; ++i)
    Flag(i) = value;
}

// Any nonzero flag counts as set, so a flag of 5 and a flag of 1 pack alike. The 1 is widened
// before shifting because bits reach up to 42.
uint64_t DevelopGroupMask::Pack() const {
  uint64_t bits = 0;
  for (int i = 0; i < FlagCount; ++i)
    if (Flag(i) != 0)
      bits |= uint64_t(1) << kFlags[i].bit;
  return bits;
}

// Overwrites each flag with exactly 0 or 1; bits without a row in the table are ignored.
void DevelopGroupMask::Unpack(uint64_t bits) {
  for (int i = 0; i < FlagCount; ++i)
    Flag(i) = int32_t((bits >> kFlags[i].bit) & 1);
}

// Going through the packed form also reduces the surviving flags to 1, whatever nonzero values
// they had.
void DevelopGroupMask::IntersectWith(const DevelopGroupMask& other) {
  Unpack(Pack() & other.Pack());
}

// True if at least one field of the exposure group is selected. A new exposure flag has to be
// added here too, or the group's Active and Version would not follow its field.
bool DevelopGroupMask::HasExposureFlag() const {
  return ExposureTreatment || ExposureExposure || ExposureHighlightRecovery || ExposureContrast || ExposureFillLight ||
         ExposureSaturation || ExposureDehaze || ExposureVibrance || ExposureClarityStrength;
}

// Copies the selected parts and leaves the rest of destination alone. The group members of both
// sides must point to existing objects, as they are dereferenced without a check.
void CopySelectedGroups(const CDevelopParams& source, CDevelopParams& destination, const DevelopGroupMask& mask) {
  const ExposureGroup& from = *source.Exposure;
  ExposureGroup& to = *destination.Exposure;
  if (mask.ExposureTreatment)
    to.Treatment = from.Treatment;
  if (mask.ExposureExposure)
    to.Exposure = from.Exposure;
  if (mask.ExposureHighlightRecovery)
    to.HighlightRecovery = from.HighlightRecovery;
  if (mask.ExposureFillLight)
    to.FillLight = from.FillLight;
  if (mask.ExposureContrast)
    to.Contrast = from.Contrast;
  if (mask.ExposureSaturation)
    to.Saturation = from.Saturation;
  if (mask.ExposureDehaze)
    to.Dehaze = from.Dehaze;
  if (mask.ExposureVibrance)
    to.Vibrance = from.Vibrance;
  if (mask.ExposureClarityStrength)
    to.ClarityStrength = from.ClarityStrength;
  // Active and Version exist once for the whole exposure group, so a single selected field brings
  // both along, and they then apply to the fields that were not copied as well.
  if (mask.HasExposureFlag()) {
    to.Active = from.Active;
    to.Version = from.Version;
  }

// Assigns through the pointers, so the contents are copied and each side keeps its own group
// object. The flag and the member are separate arguments because their names can differ:
// StyleCrossProcess stands for the complete Style group, and the other style flags have no effect
// here.
#define COPY_GROUP(flag, name) \
  if (mask.flag)               \
    *destination.name = *source.name;
  COPY_GROUP(WhiteBalance, WhiteBalance)
  COPY_GROUP(ToneCurves, ToneCurves)
  COPY_GROUP(BrightnessContrastCurves, BrightnessContrastCurves)
  COPY_GROUP(AdvancedHSL, AdvancedHSL)
  COPY_GROUP(AdvancedBlackAndWhite, AdvancedBlackAndWhite)
  COPY_GROUP(ColorProfile, ColorProfile)
  COPY_GROUP(Lighting, Lighting)
  COPY_GROUP(SplitTone, SplitTone)
  COPY_GROUP(Sharpening, Sharpening)
  COPY_GROUP(NoiseReduction, NoiseReduction)
  COPY_GROUP(SkinTune, SkinTune)
  COPY_GROUP(ChromaticAberration, ChromaticAberration)
  COPY_GROUP(LensDistortion, LensDistortion)
  COPY_GROUP(Rotation, Rotation)
  COPY_GROUP(Perspective, Perspective)
  COPY_GROUP(Crop, Crop)
  COPY_GROUP(Vignette, Vignette)
  COPY_GROUP(RedEye, RedEye)
  COPY_GROUP(PostCropVignette, PostCropVignette)
  COPY_GROUP(SoftFocus, SoftFocus)
  COPY_GROUP(StyleCrossProcess, Style)
#undef COPY_GROUP

#define COPY_LIST(name) \
  if (mask.name)        \
    destination.name = source.name;
  COPY_LIST(TuningBrushes)
  COPY_LIST(TuningGradients)
  COPY_LIST(TuningRadialGradients)
  COPY_LIST(DetailBrushes)
  COPY_LIST(DetailGradients)
  COPY_LIST(DetailRadialGradients)
#undef COPY_LIST

  if (mask.CloneHeal)
    *destination.CloneHeal = *source.CloneHeal;
}

// Writes version into the selected groups without touching their settings. Returns 0 only for null
// params; an empty mask still returns 1.
int32_t StampGroupVersions(CDevelopParams* params, int32_t version, const DevelopGroupMask& mask) {
  if (params == nullptr)
    return 0;
  // One selected exposure field is enough to stamp the shared Version of the group.
  if (mask.HasExposureFlag())
    params->Exposure->Version = version;
// The parentheses let the macro take both a dereferenced pointer and a list held directly. Without
// them, *params->Crop.Version would apply the dot before the star.
#define STAMP(flag, group) \
  if (mask.flag)           \
    (group).Version = version;
  STAMP(WhiteBalance, *params->WhiteBalance)
  STAMP(AdvancedHSL, *params->AdvancedHSL)
  STAMP(AdvancedBlackAndWhite, *params->AdvancedBlackAndWhite)
  STAMP(ColorProfile, *params->ColorProfile)
  STAMP(ToneCurves, *params->ToneCurves)
  STAMP(BrightnessContrastCurves, *params->BrightnessContrastCurves)
  STAMP(Lighting, *params->Lighting)
  STAMP(Sharpening, *params->Sharpening)
  STAMP(NoiseReduction, *params->NoiseReduction)
  STAMP(ChromaticAberration, *params->ChromaticAberration)
  STAMP(LensDistortion, *params->LensDistortion)
  STAMP(Rotation, *params->Rotation)
  STAMP(Perspective, *params->Perspective)
  STAMP(Vignette, *params->Vignette)
  STAMP(PostCropVignette, *params->PostCropVignette)
  STAMP(SoftFocus, *params->SoftFocus)
  STAMP(StyleCrossProcess, *params->Style)
  STAMP(Crop, *params->Crop)
  STAMP(SplitTone, *params->SplitTone)
  STAMP(RedEye, *params->RedEye)
  STAMP(TuningBrushes, params->TuningBrushes)
  STAMP(TuningGradients, params->TuningGradients)
  STAMP(TuningRadialGradients, params->TuningRadialGradients)
  STAMP(DetailBrushes, params->DetailBrushes)
  STAMP(DetailGradients, params->DetailGradients)
  STAMP(DetailRadialGradients, params->DetailRadialGradients)
  STAMP(CloneHeal, *params->CloneHeal)
#undef STAMP
  return 1;
}
