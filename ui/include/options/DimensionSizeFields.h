// CDimensionSizeFields: the display-area size fields that the project's Display Area dialog and
// the options' default-area page share: the preset list (three fixed sizes and "Custom"), width
// and height edits (52 to 4096) with their spins, and the ratio lock. With the lock on, a change
// of one side recomputes the other from the ratio taken when the lock went on; when that would
// leave the bounds, both sides return to the last accepted values. The owner keeps the controls
// and decides where the values go. Texts: section "DimensionDlg". UI thread only.
#pragma once

#include <vector>

#include "CheckButton.h"
#include "DimensionPreset.h"
#include "MXComboBox.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"

class CDimensionSizeFields {
 public:
  enum { kPresetCustom = 4, kMinSize = 52, kMaxSize = 4096 };
  enum StepResult { StepNone, StepReverted, StepAccepted };

  CDimensionSizeFields(CMXComboBox& preset, CXTPEdit& width, CXTPEdit& height, CXTPSpinButtonCtrl& widthSpin,
                       CXTPSpinButtonCtrl& heightSpin, CCheckButton& lock);
  CDimensionSizeFields(const CDimensionSizeFields&) = delete;
  CDimensionSizeFields& operator=(const CDimensionSizeFields&) = delete;

  // The controls' look: fonts, themes, the spins' range and buddies, the list's arrow and the lock's
  // image (hidden until "Custom").
  void InitControls();
  // The three fixed presets and "Custom", in the list.
  void FillPresets();
  // The selected entry (the first when none is selected).
  const DimensionPreset* SelectedPreset() const;
  void SelectPreset(int id);
  // Enables the size controls and shows the lock for "Custom"; otherwise disables and hides them.
  void ShowCustomState(bool custom);
  // The edits show the two values (each edit's change notification reads both).
  void ShowSize(int width, int height);
  // Selects the preset and shows the size; for "Custom" the lock is taken too.
  void ShowStoredValues(int preset, int width, int height, int lock);
  // The lock button clicked (only while it is shown).
  void ToggleLock();
  // A spin of one side by delta; nothing at the bound it moves towards.
  StepResult Step(bool heightSide, int delta);
  // One side typed: both values read from the edits, the bounds tip shown while one is outside.
  void ReadTyped(bool widthEdit);
  // One side's edit left: its value clamped and, when it was typed with the lock on, the other
  // side recomputed, rounded or truncated.
  void Leave(bool heightEdit, bool roundOther);
  // Recomputes the other side of a locked change (or not), falls back to the last accepted
  // values outside the bounds, then takes the values as accepted and shows them; false when it
  // fell back.
  bool AcceptSize(bool heightChanged, bool recompute, bool roundOther = false);

  static int ClampSize(int value);
  static bool InBounds(double value);
  static CString BoundsTip();
  static CString Text(LPCWSTR key, LPCWSTR defaultText);

  std::vector<DimensionPreset> m_presets;
  int m_width = 0, m_height = 0;
  int m_prevWidth = 0, m_prevHeight = 0;
  int m_lockRatio = 0;
  double m_ratio = 1.0;
  int m_widthTyped = 0, m_heightTyped = 0;
  int m_invalid = 0;

 private:
  CMXComboBox& m_comboPreset;
  CXTPEdit& m_editWidth;
  CXTPEdit& m_editHeight;
  CXTPSpinButtonCtrl& m_spinWidth;
  CXTPSpinButtonCtrl& m_spinHeight;
  CCheckButton& m_btnLock;
};
