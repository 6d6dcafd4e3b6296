// The masks of the used entries of one local-adjustment list (mask and Active set; Enabled and the
// list's own flag are not consulted) with one setting of each, for a stage that walks them pixel
// by pixel. The masks share their images with the entries.
#pragma once

#include <cstdint>

#include "DibHandle.h"
#include "DibTypes.h"

class CDevelopParams;

struct LocalMaskSet {
  LocalMaskSet() = default;
  LocalMaskSet(const LocalMaskSet&) = delete;
  LocalMaskSet& operator=(const LocalMaskSet&) = delete;
  // Frees the value arrays, then the masks.
  ~LocalMaskSet();

  int32_t Count = 0;
  CDIBHandle* Masks = nullptr;     // new[] of Count handles
  int32_t* Values = nullptr;       // new[] of Count integer settings, or null
  double* DoubleValues = nullptr;  // new[] of Count double settings, or null
};

// Destroys the mask handles (each drops one reference) and frees their array; the values stay.
void FreeLocalMaskArray(LocalMaskSet& set);

// The setting a tuning collector copies.
enum LocalMaskSetting {
  LocalMaskExposure,    // double
  LocalMaskFillLight,   // double
  LocalMaskContrast,    // int32
  LocalMaskSaturation,  // int32
  LocalMaskClarity,     // int32
};

// Each empties the set first; false, with nothing allocated, when the list has no used entry.
bool CollectTuningBrushMasks(const CDevelopParams* params, LocalMaskSet* set, LocalMaskSetting setting);
bool CollectTuningGradientMasks(const CDevelopParams* params, LocalMaskSet* set, LocalMaskSetting setting);
bool CollectTuningRadialMasks(const CDevelopParams* params, LocalMaskSet* set, LocalMaskSetting setting);
// The detail collectors copy Sharpness (int32).
bool CollectDetailBrushMasks(const CDevelopParams* params, LocalMaskSet* set);
bool CollectDetailGradientMasks(const CDevelopParams* params, LocalMaskSet* set);
bool CollectDetailRadialMasks(const CDevelopParams* params, LocalMaskSet* set);

// kind 2 the tuning lists, 3 the detail lists: the size of the first used mask of the first
// active list that has one.
bool GetLocalAdjustmentMaskSize(int kind, const CDevelopParams* params, SIZE* size);

// B relative to A's top-left corner.
void RectRelativeTo(const RECT& outer, const RECT& inner, RECT& out);
