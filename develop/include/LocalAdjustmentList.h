// One list of local adjustments of a develop parameter set: seven entries, each with its
// settings, the mask that says where it applies and the stroke texts the mask is drawn from.
// Entry keys are the list name, the entry number and the field ("TuningBrushes.[%d].Exposure"),
// strokes "TuningBrushes.[%d][%d]".
#pragma once

#include <cstdint>
#include <vector>

#include "afx.h"
#include "DibHandle.h"
#include "DibTypes.h"

struct LocalAdjustmentEntry {
  double Exposure = 0.0;
  double FillLight = 0.0;
  int32_t Contrast = 0;
  int32_t Saturation = 0;
  int32_t Clarity = 0;
  int32_t Sharpness = 0;
  int32_t NoiseReduction = 0;  // not stored; read by the detail stage
  int32_t Feathering = 30;
  int32_t ShowMask = 0;
  CDIBHandle Mask;  // shared with every copy of the entry
  int32_t Enabled = 0;
  int32_t Active = 0;
  std::vector<CString> Strokes;

  // A mask and the Active flag.
  bool IsUsed() const { return !Mask.IsNull() && Active != 0; }
  // Used and enabled.
  bool IsShownReady() const { return IsUsed() && Enabled != 0; }
  // Some setting, Exposure to NoiseReduction, is not zero.
  bool HasAnySetting() const;
  // Active, the settings and the strokes; Feathering, ShowMask, Mask and Enabled take no part.
  bool IsEqual(const LocalAdjustmentEntry& other) const;
};

class LocalAdjustmentList {
 public:
  enum { EntryCount = 7 };
  enum { KindBrush = 2, KindGradient = 3, KindRadialGradient = 4 };
  enum { CategoryTuning = 2, CategoryDetail = 3 };
  // Setting codes of HasSetting.
  enum {
    SettingAny = 0,
    SettingExposure,
    SettingFillLight,
    SettingContrast,
    SettingSaturation,
    SettingClarity,
    SettingSharpness,
    SettingSharpnessPositive,
    SettingSharpnessNegative,
    SettingNoiseReduction
  };

  LocalAdjustmentList();
  LocalAdjustmentList(const LocalAdjustmentList& other) = default;
  LocalAdjustmentList& operator=(const LocalAdjustmentList& other) = default;
  ~LocalAdjustmentList() = default;

  // The list fields back to their defaults and every entry without mask, flags and strokes; the
  // entries' settings, Kind, Category and MaskRotationPending stay.
  void Reset();
  // Active, Version, the entries and MaskColor; the rectangles, options, Kind and Category take no
  // part.
  bool IsEqual(const LocalAdjustmentList& other) const;
  // Appends text to the strokes of entry `index`; an index outside the entries is ignored.
  void AddStroke(int index, CString text);
  // The list would change the image or show a mask.
  bool IsActive() const;
  // The first shown-ready entry with ShowMask set, or -1 (also when the list is not active).
  int GetFirstShownEntry() const;
  // Some used entry has the setting (codes above; other codes match nothing).
  bool HasSetting(int code) const;
  // Rotates the masks of the used, enabled entries by -angle degrees while a rotation is pending;
  // otherwise releases every mask. False when a rotation fails.
  bool RotateMasks(int angle);

  std::vector<LocalAdjustmentEntry> Entries;
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t MaskColor = 255;  // red in the low byte, then green, then blue
  RECT MaskSourceRect = {0, 0, 0, 0};
  RECT MaskTargetRect = {0, 0, 0, 0};
  int32_t MaskOption = 0;
  int32_t MaskIndex = -1;
  int32_t Kind = 0;
  int32_t Category = 0;
  int32_t MaskRotationPending = 0;
};
