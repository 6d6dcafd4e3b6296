/*
 * Holds a set of develop settings as heap-allocated groups plus six local adjustment lists kept by
 * value, and makes the whole behave like a plain value that can be reset, copied, assigned and
 * compared. The constructor creates the groups, and the other methods dereference them without a
 * null check, so a group pointer must not be emptied. The group macro drives copying and
 * assignment, but the constructor, ResetToDefaults and IsEqual name the groups by hand, so a new
 * group has to be added there as well. The remaining methods answer questions about active effects
 * and shown masks without changing the settings.
 */
#include "DevelopParams.h"

#include "AirbrushInstructions.h"
#include "DefaultRawSettings.h"
#include "DevelopGroupMask.h"

// Every group with its type, in member order.
#define DEVELOP_PARAMS_GROUPS(X)                                                                              \
  X(Exposure) X(WhiteBalance) X(AdvancedHSL) X(AdvancedBlackAndWhite) X(ColorProfile) X(ToneCurves)           \
  X(BrightnessContrastCurves) X(Lighting) X(Sharpening) X(NoiseReduction) X(SkinTune) X(ChromaticAberration)  \
  X(LensDistortion) X(Rotation) X(Perspective) X(Vignette) X(PostCropVignette) X(SoftFocus) X(Style) X(Crop)  \
  X(RedEye) X(CloneHeal) X(SplitTone)

namespace {

// Makes a deep copy, so that two parameter objects do not share a group. The source must not be
// null, because it is dereferenced unchecked.
template <class T>
std::unique_ptr<T> CopyGroup(const std::unique_ptr<T>& source) {
  return std::make_unique<T>(*source);
}

// MaskColor keeps red in its lowest byte. The two outputs differ in channel order: colour8 takes
// three bytes as blue, green, red, and colour16 takes four words as red, green, blue, 0. A
// MaskColor of 0x0000FF therefore gives {0, 0, 255} and {65280, 0, 0, 0}.
void WriteMaskColour(const LocalAdjustmentList& list, BYTE* colour8, WORD* colour16) {
  const BYTE red = BYTE(list.MaskColor & 0xFF);
  const BYTE green = BYTE((list.MaskColor >> 8) & 0xFF);
  const BYTE blue = BYTE((list.MaskColor >> 16) & 0xFF);
  colour8[0] = blue;
  colour8[1] = green;
  colour8[2] = red;
  // Scaling by 256 moves the byte into the high half of the word, so 255 becomes 65280 and not
  // 65535.
  colour16[0] = WORD(red * 256);
  colour16[1] = WORD(green * 256);
  colour16[2] = WORD(blue * 256);
  colour16[3] = 0;
}

// Picks one mask from up to three lists. The loop does not stop at the first hit, so with several
// lists selected the last one that has a shown entry wins. The colours are written only when both
// buffers are given and a mask was found; otherwise the buffers keep their contents. The colour is
// taken from lists[0], whichever list supplied the mask.
CDIBHandle& ShownMask(CDIBHandle& out, const LocalAdjustmentList* lists[3], const bool selected[3], BYTE* colour8,
                      WORD* colour16) {
  // Dropping the old handle first makes a null result mean that no selected list has a shown mask.
  out.Release();
  for (int i = 0; i < 3; ++i) {
    if (!selected[i])
      continue;
    // A negative index means that the list shows no entry, so a mask found in an earlier list
    // stays in place.
    const int entry = lists[i]->GetFirstShownEntry();
    if (entry >= 0)
      out = lists[i]->Entries[size_t(entry)].Mask;
  }
  if (colour8 && colour16 && !out.IsNull())
    WriteMaskColour(*lists[0], colour8, colour16);
  return out;
}

}  // namespace

// The groups have to exist before the body runs, because ResetToDefaults dereferences them. The
// two curve sets share one type and are told apart only by the kind passed here.
CDevelopParams::CDevelopParams(int32_t raw)
    : Exposure(std::make_unique<ExposureGroup>()),
      WhiteBalance(std::make_unique<WhiteBalanceGroup>()),
      AdvancedHSL(std::make_unique<AdvancedHSLGroup>()),
      AdvancedBlackAndWhite(std::make_unique<AdvancedBlackAndWhiteGroup>()),
      ColorProfile(std::make_unique<ColorProfileGroup>()),
      ToneCurves(std::make_unique<CurveSetGroup>(CurveSetGroup::KindTone)),
      BrightnessContrastCurves(std::make_unique<CurveSetGroup>(CurveSetGroup::KindBrightnessContrast)),
      Lighting(std::make_unique<LightingGroup>()),
      Sharpening(std::make_unique<SharpeningGroup>()),
      NoiseReduction(std::make_unique<NoiseReductionGroup>()),
      SkinTune(std::make_unique<SkinTuneGroup>()),
      ChromaticAberration(std::make_unique<ChromaticAberrationGroup>()),
      LensDistortion(std::make_unique<LensDistortionGroup>()),
      Rotation(std::make_unique<RotationGroup>()),
      Perspective(std::make_unique<PerspectiveGroup>()),
      Vignette(std::make_unique<VignetteGroup>()),
      PostCropVignette(std::make_unique<PostCropVignetteGroup>()),
      SoftFocus(std::make_unique<SoftFocusGroup>()),
      Style(std::make_unique<StyleGroup>()),
      Crop(std::make_unique<CropGroup>()),
      RedEye(std::make_unique<RedEyeGroup>()),
      CloneHeal(std::make_unique<CloneHealGroup>()),
      SplitTone(std::make_unique<SplitToneGroup>()) {
  ResetToDefaults(raw);
  // Kind and Category are set after the reset, so they hold whatever Reset does to a list.
  // ResetToDefaults itself does not set them.
  TuningBrushes.Kind = LocalAdjustmentList::KindBrush;
  TuningGradients.Kind = LocalAdjustmentList::KindGradient;
  TuningRadialGradients.Kind = LocalAdjustmentList::KindRadialGradient;
  DetailBrushes.Kind = LocalAdjustmentList::KindBrush;
  DetailGradients.Kind = LocalAdjustmentList::KindGradient;
  DetailRadialGradients.Kind = LocalAdjustmentList::KindRadialGradient;
  TuningBrushes.Category = TuningGradients.Category = TuningRadialGradients.Category =
      LocalAdjustmentList::CategoryTuning;
  DetailBrushes.Category = DetailGradients.Category = DetailRadialGradients.Category =
      LocalAdjustmentList::CategoryDetail;
}

// The leading comma lets the expansion continue the initializer list straight after Platform.
#define DEVELOP_PARAMS_COPY(name) , name(CopyGroup(other.name))
// Gives the new object its own groups through CopyGroup, so later changes to either object do not
// show in the other.
CDevelopParams::CDevelopParams(const CDevelopParams& other)
    : CFilterParams(other),
      Platform(other.Platform) DEVELOP_PARAMS_GROUPS(DEVELOP_PARAMS_COPY),
      TuningBrushes(other.TuningBrushes),
      TuningGradients(other.TuningGradients),
      TuningRadialGradients(other.TuningRadialGradients),
      DetailBrushes(other.DetailBrushes),
      DetailGradients(other.DetailGradients),
      DetailRadialGradients(other.DetailRadialGradients) {}
#undef DEVELOP_PARAMS_COPY

// Assigns through the group pointers instead of replacing them. The group objects of the target
// keep their addresses, and references to them held elsewhere stay valid. Nothing is allocated for
// the groups themselves.
CDevelopParams& CDevelopParams::operator=(const CDevelopParams& other) {
  if (this == &other)
    return *this;
  CFilterParams::operator=(other);
  Platform = other.Platform;
#define DEVELOP_PARAMS_ASSIGN(name) *name = *other.name;
  DEVELOP_PARAMS_GROUPS(DEVELOP_PARAMS_ASSIGN)
#undef DEVELOP_PARAMS_ASSIGN
  TuningBrushes = other.TuningBrushes;
  TuningGradients = other.TuningGradients;
  TuningRadialGradients = other.TuningRadialGradients;
  DetailBrushes = other.DetailBrushes;
  DetailGradients = other.DetailGradients;
  DetailRadialGradients = other.DetailRadialGradients;
  return *this;
}

CDevelopParams::~CDevelopParams() = default;

// Resets the lists and groups in place, keeping the group objects. A nonzero raw has two effects:
// it is handed to the sharpening reset, and it brings in the generic raw defaults at the end.
void CDevelopParams::ResetToDefaults(int32_t raw) {
  Platform = PlatformWindows;
  TuningBrushes.Reset();
  TuningGradients.Reset();
  TuningRadialGradients.Reset();
  DetailBrushes.Reset();
  DetailGradients.Reset();
  DetailRadialGradients.Reset();
  Exposure->Reset();
  WhiteBalance->Reset();
  ColorProfile->Reset();
  AdvancedHSL->Reset();
  AdvancedBlackAndWhite->Reset();
  ToneCurves->Reset();
  BrightnessContrastCurves->Reset();
  Lighting->Reset();
  Sharpening->Reset(raw);
  NoiseReduction->Reset();
  SkinTune->Reset();
  ChromaticAberration->Reset();
  LensDistortion->Reset();
  Rotation->Reset();
  Perspective->Reset();
  Vignette->Reset();
  Crop->Reset();
  RedEye->Reset();
  CloneHeal->Reset();
  SplitTone->Reset();
  PostCropVignette->Reset();
  SoftFocus->Reset();
  Style->Reset();
  // This has to stay behind the resets above, which would otherwise wipe out what the raw defaults
  // write.
  if (raw) {
    DevelopGroupMask all;
    ApplyGenericDefaultRawSettings(all, *this);
  }
}

// Compares the contents of the groups, not their pointers, so an object and its copy can be equal.
// An object of another type derived from CFilterParams is unequal, since the cast then gives null.
// The chain stops at the first difference.
bool CDevelopParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CDevelopParams*>(&other);
  if (o == nullptr)
    return false;
  return Platform == o->Platform && Exposure->IsEqual(*o->Exposure) && WhiteBalance->IsEqual(*o->WhiteBalance) &&
         ColorProfile->IsEqual(*o->ColorProfile) && ToneCurves->IsEqual(*o->ToneCurves) &&
         BrightnessContrastCurves->IsEqual(*o->BrightnessContrastCurves) && Lighting->IsEqual(*o->Lighting) &&
         Sharpening->IsEqual(*o->Sharpening) && NoiseReduction->IsEqual(*o->NoiseReduction) &&
         SkinTune->IsEqual(*o->SkinTune) && ChromaticAberration->IsEqual(*o->ChromaticAberration) &&
         LensDistortion->IsEqual(*o->LensDistortion) && Rotation->IsEqual(*o->Rotation) &&
         Perspective->IsEqual(*o->Perspective) && Vignette->IsEqual(*o->Vignette) && Crop->IsEqual(*o->Crop) &&
         AdvancedHSL->IsEqual(*o->AdvancedHSL) && AdvancedBlackAndWhite->IsEqual(*o->AdvancedBlackAndWhite) &&
         RedEye->IsEqual(*o->RedEye) && CloneHeal->IsEqual(*o->CloneHeal) && SplitTone->IsEqual(*o->SplitTone) &&
         TuningBrushes.IsEqual(o->TuningBrushes) && TuningGradients.IsEqual(o->TuningGradients) &&
         TuningRadialGradients.IsEqual(o->TuningRadialGradients) && DetailBrushes.IsEqual(o->DetailBrushes) &&
         DetailGradients.IsEqual(o->DetailGradients) && DetailRadialGradients.IsEqual(o->DetailRadialGradients) &&
         PostCropVignette->IsEqual(*o->PostCropVignette) && SoftFocus->IsEqual(*o->SoftFocus) &&
         Style->IsEqual(*o->Style);
}

// An amount counts only while its group is active: a Dehaze of 20 in an inactive Exposure group
// does not make this true. For Style, the three enable flags decide and their opacities are not
// looked at.
bool CDevelopParams::HasFinishingEffects() const {
  if (Exposure->Active && Exposure->Dehaze != 0)
    return true;
  if (SkinTune->Active && (SkinTune->Smoothing != 0 || SkinTune->Glow != 0))
    return true;
  return Style->Active && (Style->EnablePhotoEffect || Style->EnableAddColor || Style->EnableGradientMap);
}

// Three switches must agree: the list is active, and the entry is both enabled and active. An
// empty list contributes nothing.
bool CDevelopParams::HasActiveDetailEntries() const {
  for (const LocalAdjustmentList* list : {&DetailBrushes, &DetailGradients, &DetailRadialGradients}) {
    if (!list->Active)
      continue;
    for (const LocalAdjustmentEntry& entry : list->Entries)
      if (entry.Enabled && entry.Active)
        return true;
  }
  return false;
}

// Deserializes the strokes one by one until one has a BrushValue8 other than 4. Neither the list's
// Active flag nor the entry's flags are consulted, so strokes in a disabled entry count too.
bool CDevelopParams::HasEditedTuningBrushStrokes() const {
  for (const LocalAdjustmentEntry& entry : TuningBrushes.Entries) {
    for (const CString& stroke : entry.Strokes) {
      CAirbrushInstructions instruction;
      instruction.Deserialize(stroke);
      if (instruction.BrushValue8 != 4)
        return true;
    }
  }
  return false;
}

bool CDevelopParams::HasActiveTuningList() const {
  return TuningBrushes.IsActive() || TuningGradients.IsActive() || TuningRadialGradients.IsActive();
}

// Appends to the vector without clearing it, tuning lists before detail lists. The pointers refer
// to members of this object, so they must not be used after it is destroyed.
void CDevelopParams::GetLocalAdjustmentLists(std::vector<LocalAdjustmentList*>& lists) {
  lists.insert(lists.end(), {&TuningBrushes, &TuningGradients, &TuningRadialGradients, &DetailBrushes, &DetailGradients,
                             &DetailRadialGradients});
}

void CDevelopParams::GetLocalAdjustmentLists(std::vector<const LocalAdjustmentList*>& lists) const {
  lists.insert(lists.end(), {&TuningBrushes, &TuningGradients, &TuningRadialGradients, &DetailBrushes, &DetailGradients,
                             &DetailRadialGradients});
}

// The array order brushes, gradients, radial gradients sets the precedence in ShownMask: a radial
// mask replaces a gradient mask, which replaces a brush mask. The returned reference is out
// itself.
CDIBHandle& CDevelopParams::GetTuningMask(CDIBHandle& out, bool brushes, bool gradients, bool radial, BYTE* colour8,
                                          WORD* colour16) const {
  const LocalAdjustmentList* lists[3] = {&TuningBrushes, &TuningGradients, &TuningRadialGradients};
  const bool selected[3] = {brushes, gradients, radial};
  return ShownMask(out, lists, selected, colour8, colour16);
}

CDIBHandle& CDevelopParams::GetDetailMask(CDIBHandle& out, bool brushes, bool gradients, bool radial, BYTE* colour8,
                                          WORD* colour16) const {
  const LocalAdjustmentList* lists[3] = {&DetailBrushes, &DetailGradients, &DetailRadialGradients};
  const bool selected[3] = {brushes, gradients, radial};
  return ShownMask(out, lists, selected, colour8, colour16);
}

// A list is asked for its mask only when its Active flag and IsActive() both hold, which is
// stricter than HasActiveTuningList. The handle is a local that serves the null test alone.
bool CDevelopParams::HasTuningMask() const {
  CDIBHandle mask;
  GetTuningMask(mask, TuningBrushes.Active && TuningBrushes.IsActive(),
                TuningGradients.Active && TuningGradients.IsActive(),
                TuningRadialGradients.Active && TuningRadialGradients.IsActive());
  return !mask.IsNull();
}

// Applies the same double condition as HasTuningMask to the detail lists.
bool CDevelopParams::HasDetailMask() const {
  CDIBHandle mask;
  GetDetailMask(mask, DetailBrushes.Active && DetailBrushes.IsActive(),
                DetailGradients.Active && DetailGradients.IsActive(),
                DetailRadialGradients.Active && DetailRadialGradients.IsActive());
  return !mask.IsNull();
}
