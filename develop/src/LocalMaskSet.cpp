/*
 * Gathers the masks of the used entries of a local adjustment list into parallel arrays, with one
 * setting value beside each mask. The public collectors check their pointers and pick a list from
 * the parameters, then Collect or CollectSharpness fills the set, which owns its arrays until it
 * is refilled or destroyed. Two further helpers find the mask size and shift a rectangle.
 */
#include "LocalMaskSet.h"

#include "Dib.h"
#include "DevelopParams.h"

namespace {

void Empty(LocalMaskSet& set) {
  delete[] set.Values;
  delete[] set.DoubleValues;
  // Clearing the pointers lets a set be emptied repeatedly, as happens when it is refilled and
  // later destroyed.
  set.Values = nullptr;
  set.DoubleValues = nullptr;
  FreeLocalMaskArray(set);
  set.Count = 0;
}

bool Collect(const LocalAdjustmentList& list, LocalMaskSet& set, LocalMaskSetting setting) {
  // Done first, so a set can be reused and is left empty when nothing is found.
  Empty(set);
  int32_t used = 0;
  for (const LocalAdjustmentEntry& entry : list.Entries)
    used += entry.IsUsed() ? 1 : 0;
  if (used == 0)
    return false;
  // Exposure and fill light are fractional; the rest are integers. Only the matching array is
  // allocated and the other stays null, so readers must choose by setting.
  const bool doubles = setting == LocalMaskExposure || setting == LocalMaskFillLight;
  set.Masks = new CDIBHandle[size_t(used)];
  if (doubles)
    set.DoubleValues = new double[size_t(used)];
  else
    set.Values = new int32_t[size_t(used)];
  set.Count = used;
  int32_t k = 0;
  for (const LocalAdjustmentEntry& entry : list.Entries) {
    if (!entry.IsUsed())
      continue;
    // Slots are filled without gaps: if entries 0 and 3 are used, they land in slots 0 and 1.
    set.Masks[k] = entry.Mask;
    switch (setting) {
      case LocalMaskExposure: set.DoubleValues[k] = entry.Exposure; break;
      case LocalMaskFillLight: set.DoubleValues[k] = entry.FillLight; break;
      case LocalMaskContrast: set.Values[k] = entry.Contrast; break;
      case LocalMaskSaturation: set.Values[k] = entry.Saturation; break;
      case LocalMaskClarity: set.Values[k] = entry.Clarity; break;
    }
    ++k;
  }
  return true;
}

// Sharpness, copied by every detail collector.
bool CollectSharpness(const LocalAdjustmentList& list, LocalMaskSet& set) {
  // LocalMaskContrast is passed just to get the masks and an integer array; the contrast values
  // are overwritten below.
  if (!Collect(list, set, LocalMaskContrast))
    return false;
  // Walks the entries in the same order and with the same test as Collect, which keeps each value
  // beside its mask.
  int32_t k = 0;
  for (const LocalAdjustmentEntry& entry : list.Entries)
    if (entry.IsUsed())
      set.Values[k++] = entry.Sharpness;
  return true;
}

}  // namespace

LocalMaskSet::~LocalMaskSet() {
  Empty(*this);
}

// Frees the masks alone; Count and the value arrays stay, so Masks must not be indexed by Count
// afterwards.
void FreeLocalMaskArray(LocalMaskSet& set) {
  delete[] set.Masks;
  set.Masks = nullptr;
}

bool CollectTuningBrushMasks(const CDevelopParams* params, LocalMaskSet* set, LocalMaskSetting setting) {
  return params && set && Collect(params->TuningBrushes, *set, setting);
}

bool CollectTuningGradientMasks(const CDevelopParams* params, LocalMaskSet* set, LocalMaskSetting setting) {
  return params && set && Collect(params->TuningGradients, *set, setting);
}

bool CollectTuningRadialMasks(const CDevelopParams* params, LocalMaskSet* set, LocalMaskSetting setting) {
  return params && set && Collect(params->TuningRadialGradients, *set, setting);
}

bool CollectDetailBrushMasks(const CDevelopParams* params, LocalMaskSet* set) {
  return params && set && CollectSharpness(params->DetailBrushes, *set);
}

bool CollectDetailGradientMasks(const CDevelopParams* params, LocalMaskSet* set) {
  return params && set && CollectSharpness(params->DetailGradients, *set);
}

bool CollectDetailRadialMasks(const CDevelopParams* params, LocalMaskSet* set) {
  return params && set && CollectSharpness(params->DetailRadialGradients, *set);
}

bool GetLocalAdjustmentMaskSize(int kind, const CDevelopParams* params, SIZE* size) {
  if (params == nullptr || size == nullptr)
    return false;
  const LocalAdjustmentList* lists[3];
  // 2 selects the tuning lists and 3 the detail lists; any other kind fails.
  if (kind == 2) {
    lists[0] = &params->TuningBrushes;
    lists[1] = &params->TuningGradients;
    lists[2] = &params->TuningRadialGradients;
  } else if (kind == 3) {
    lists[0] = &params->DetailBrushes;
    lists[1] = &params->DetailGradients;
    lists[2] = &params->DetailRadialGradients;
  } else {
    return false;
  }
  // The first used entry of the first active list decides, in the order brushes, gradients, radial
  // gradients. On failure the size is left untouched.
  for (const LocalAdjustmentList* list : lists) {
    if (!list->IsActive())
      continue;
    for (const LocalAdjustmentEntry& entry : list->Entries) {
      if (entry.IsUsed()) {
        *size = entry.Mask->GetSize();
        return true;
      }
    }
  }
  return false;
}

// Expresses inner from outer's top left corner: with outer.left 10, an inner span of 25 to 60
// becomes 15 to 50. `out` must not be the same object as `outer`, whose left and top are still
// needed after out.left and out.top are written.
void RectRelativeTo(const RECT& outer, const RECT& inner, RECT& out) {
  out.left = inner.left - outer.left;
  out.top = inner.top - outer.top;
  out.right = inner.right - outer.left;
  out.bottom = inner.bottom - outer.top;
}
