/*
 * Manages a fixed-size list of local adjustments, each entry with its own mask, strokes and
 * values. The queries all answer negatively while the list's Active is 0, and otherwise look for
 * entries that are used or ready to be shown. RotateMasks depends on IsActive to decide whether
 * masks are worth turning or can be dropped.
 */
#include "LocalAdjustmentList.h"

#include <cmath>

#include "DibResize.h"

namespace {

// Tolerates rounding differences in the floating-point settings; NaN is close to nothing, itself
// included.
bool CloseWithin(double a, double b) {
  return std::fabs(a - b) < 1e-5;
}

}  // namespace

bool LocalAdjustmentEntry::HasAnySetting() const {
  return Exposure != 0.0 || FillLight != 0.0 || Contrast != 0 || Saturation != 0 || Clarity != 0 || Sharpness != 0 ||
         NoiseReduction != 0;
}

// Masks, Enabled and ShowMask are not compared, so entries differing only there count as equal.
bool LocalAdjustmentEntry::IsEqual(const LocalAdjustmentEntry& o) const {
  return Active == o.Active && CloseWithin(Exposure, o.Exposure) && CloseWithin(FillLight, o.FillLight) &&
         Contrast == o.Contrast && Saturation == o.Saturation && Clarity == o.Clarity && Sharpness == o.Sharpness &&
         NoiseReduction == o.NoiseReduction && Strokes == o.Strokes;
}

LocalAdjustmentList::LocalAdjustmentList() : Entries(EntryCount) {}

void LocalAdjustmentList::Reset() {
  Active = 0;
  Version = 9;
  MaskSourceRect = RECT{0, 0, 0, 0};
  MaskTargetRect = RECT{0, 0, 0, 0};
  MaskOption = 0;
  MaskIndex = -1;
  MaskColor = 255;
  // Entries are cleared in place, so their number stays at EntryCount and indices remain valid.
  for (LocalAdjustmentEntry& entry : Entries) {
    entry.Mask.Release();
    entry.Enabled = 0;
    entry.Active = 0;
    entry.Strokes.clear();
  }
}

bool LocalAdjustmentList::IsEqual(const LocalAdjustmentList& o) const {
  if (Active != o.Active || Version != o.Version || Entries.size() != o.Entries.size() || MaskColor != o.MaskColor)
    return false;
  for (size_t i = 0; i < Entries.size(); ++i)
    if (!Entries[i].IsEqual(o.Entries[i]))
      return false;
  return true;
}

void LocalAdjustmentList::AddStroke(int index, CString text) {
  // An index outside the list is ignored without notice to the caller.
  if (index < 0 || size_t(index) >= Entries.size())
    return;
  Entries[size_t(index)].Strokes.push_back(std::move(text));
}

bool LocalAdjustmentList::IsActive() const {
  if (!Active)
    return false;
  for (const LocalAdjustmentEntry& entry : Entries) {
    if (!entry.IsShownReady())
      continue;
    // The setting may sit on any used entry, not just the one that is ready. A ready entry without
    // any settings still counts if its mask is to be shown.
    for (const LocalAdjustmentEntry& other : Entries)
      if (other.IsUsed() && other.HasAnySetting())
        return true;
    if (entry.ShowMask)
      return true;
  }
  return false;
}

int LocalAdjustmentList::GetFirstShownEntry() const {
  if (!Active)
    return -1;
  for (size_t i = 0; i < Entries.size(); ++i)
    if (Entries[i].IsShownReady() && Entries[i].ShowMask)
      return int(i);
  return -1;
}

bool LocalAdjustmentList::HasSetting(int code) const {
  if (!Active)
    return false;
  for (const LocalAdjustmentEntry& e : Entries) {
    if (!e.IsUsed())
      continue;
    bool match = false;
    // Sharpness can match by sign: -20 matches SettingSharpness and SettingSharpnessNegative but
    // not SettingSharpnessPositive. An unknown code matches nothing.
    switch (code) {
      case SettingAny: match = e.HasAnySetting(); break;
      case SettingExposure: match = e.Exposure != 0.0; break;
      case SettingFillLight: match = e.FillLight != 0.0; break;
      case SettingContrast: match = e.Contrast != 0; break;
      case SettingSaturation: match = e.Saturation != 0; break;
      case SettingClarity: match = e.Clarity != 0; break;
      case SettingSharpness: match = e.Sharpness != 0; break;
      case SettingSharpnessPositive: match = e.Sharpness > 0; break;
      case SettingSharpnessNegative: match = e.Sharpness < 0; break;
      case SettingNoiseReduction: match = e.NoiseReduction != 0; break;
      default: break;
    }
    if (match)
      return true;
  }
  return false;
}

bool LocalAdjustmentList::RotateMasks(int angle) {
  // With no rotation pending, or an inactive list, the masks are released instead of turned, and
  // that counts as success.
  if (!IsActive() || MaskRotationPending != 1) {
    for (LocalAdjustmentEntry& entry : Entries)
      entry.Mask.Release();
    MaskRotationPending = 0;
    return true;
  }
  // Negates the angle and brings it into 0..359, since % keeps the sign: 90 becomes 270, and -90
  // becomes 90.
  const int turn = ((-angle) % 360 + 360) % 360;
  for (LocalAdjustmentEntry& entry : Entries) {
    if (entry.IsShownReady()) {
      CDIBHandle rotated = RotateDIB90(entry.Mask, turn);
      if (rotated.IsNull())
        return false;
      entry.Mask = rotated;
    } else {
      entry.Mask.Release();
    }
    MaskRotationPending = 0;
  }
  return true;
}
