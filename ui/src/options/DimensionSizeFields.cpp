/*
 * Drives a preset list, width and height edits with their spin buttons, and a ratio lock on
 * controls handed in by reference. FillPresets has to run before a preset is selected or read,
 * because the combo index is also the index into m_presets. Typing goes through ReadTyped, which
 * takes the numbers without limiting them. Leave and Step clamp the changed side and pass it to
 * AcceptSize, which derives the other side from m_ratio (width divided by height) or goes back to
 * the last accepted pair.
 */
#include "DimensionSizeFields.h"

#include <algorithm>
#include <cmath>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimingOptionDlg.h"

CDimensionSizeFields::CDimensionSizeFields(CMXComboBox& preset, CXTPEdit& width, CXTPEdit& height,
                                           CXTPSpinButtonCtrl& widthSpin, CXTPSpinButtonCtrl& heightSpin,
                                           CCheckButton& lock)
    : m_comboPreset(preset),
      m_editWidth(width),
      m_editHeight(height),
      m_spinWidth(widthSpin),
      m_spinHeight(heightSpin),
      m_btnLock(lock) {}

CString CDimensionSizeFields::Text(LPCWSTR key, LPCWSTR defaultText) {
  return COptionPageHelper::LoadText(u"DimensionDlg", key, defaultText);
}

int CDimensionSizeFields::ClampSize(int value) { return std::clamp(value, (int)kMinSize, (int)kMaxSize); }

// Takes a double so that AcceptSize can test a derived side before converting it to int. Infinity
// and NaN fail the comparisons and count as out of bounds.
bool CDimensionSizeFields::InBounds(double value) {
  return value >= static_cast<double>(kMinSize) && value <= static_cast<double>(kMaxSize);
}

// The translated text only supplies the wording: the bounds are filled in without using it as a
// format.
CString CDimensionSizeFields::BoundsTip() {
  LPCWSTR def = u"Please enter a number between %d and %d";
  CString lower, upper;
  lower.Format(u"%d", (int)kMinSize);
  upper.Format(u"%d", (int)kMaxSize);
  // The default text doubles as the pattern: FillNumbers uses the translation only if it has the
  // same two %d conversions.
  return COptionPageHelper::FillNumbers(Text(u"IDS_DIMENSION_TOOLTIP", def), def, lower, upper);
}

void CDimensionSizeFields::InitControls() {
  for (CXTPEdit* edit : {&m_editWidth, &m_editHeight}) {
    edit->SetTheme(xtpControlThemeVisualStudio2015);
    edit->SetFont(SkinFontArial14);
  }
  m_spinWidth.SetBuddy(&m_editWidth);
  m_spinHeight.SetBuddy(&m_editHeight);
  for (CXTPSpinButtonCtrl* spin : {&m_spinWidth, &m_spinHeight}) {
    spin->SetTheme(xtpControlThemeVisualStudio2015);
    spin->SetRange((short)kMinSize, (short)kMaxSize);
  }
  const int itemHeight = CDpiScale::ScaleY(22);
  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  m_comboPreset.SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
  m_comboPreset.SetBkColor(GetSkinColorButtonBk());
  m_comboPreset.SetTextFont(SkinFontArial14);
  m_comboPreset.SetItemHeight(itemHeight);
  // Index -1 addresses the closed selection field instead of a list row.
  m_comboPreset.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, itemHeight - 6);
  m_comboPreset.SetReadOnly();
  SKINIMAGE* lockImage = GetSkinImageCanvasOptionLock();
  m_btnLock.SetImage(lockImage->bitmap, lockImage->GetSize(), lockImage->stateCount, lockImage->horizontal,
                     GetSkinColorGroupBoxBk(), u"", 0);
  m_btnLock.ShowWindow(SW_HIDE);
}

// Expects an empty combo, since nothing is cleared first. InsertString keeps the given position
// without sorting, so row i stays m_presets[i].
void CDimensionSizeFields::FillPresets() {
  m_presets = {GetDimensionPreset(1), GetDimensionPreset(2), GetDimensionPreset(3),
               {kPresetCustom, Text(u"IDS_DIMENSION_CUSTOM", u"Custom"), 0, 0}};
  for (int i = 0; i < (int)m_presets.size(); ++i) {
    m_comboPreset.InsertString(i, m_presets[i].name);
    m_comboPreset.SetItemHeight(i, CDpiScale::ScaleY(22));
  }
}

// No selection (-1) falls back to the first preset. The pointer refers into m_presets and is good
// until FillPresets assigns it again.
const DimensionPreset* CDimensionSizeFields::SelectedPreset() const {
  int index = m_comboPreset.GetCurSel();
  if (index < 0 || index >= (int)m_presets.size()) index = 0;
  return &m_presets[index];
}

// An id that is not in the table selects row 0.
void CDimensionSizeFields::SelectPreset(int id) {
  int index = 0;
  for (int i = 0; i < (int)m_presets.size(); ++i)
    if (m_presets[i].id == id) {
      index = i;
      break;
    }
  m_comboPreset.SetCurSel(index);
}

void CDimensionSizeFields::ShowCustomState(bool custom) {
  for (CWnd* wnd : std::initializer_list<CWnd*>{&m_editWidth, &m_editHeight, &m_spinWidth, &m_spinHeight})
    wnd->EnableWindow(custom);
  m_btnLock.ShowWindow(custom ? SW_SHOW : SW_HIDE);
}

// SetWindowText raises EN_CHANGE at once, and a handler that calls ReadTyped would set the typed
// flags and reread both edits. That is why the sizes come in by value and the flags are cleared
// after both writes.
void CDimensionSizeFields::ShowSize(int width, int height) {
  CString text;
  text.Format(u"%d", width);
  m_editWidth.SetWindowText(text);
  text.Format(u"%d", height);
  m_editHeight.SetWindowText(text);
  // Text set here is not the user's typing.
  m_widthTyped = m_heightTyped = 0;
}

void CDimensionSizeFields::ShowStoredValues(int preset, int width, int height, int lock) {
  // The preset is selected first because the custom state below is read back from the combo.
  SelectPreset(preset);
  m_width = width;
  m_height = height;
  ShowSize(width, height);
  const bool custom = SelectedPreset()->id == kPresetCustom;
  ShowCustomState(custom);
  // Lock and ratio belong to the custom entry, so other presets leave both untouched.
  if (!custom) return;
  m_lockRatio = lock;
  if (m_lockRatio != 0) {
    m_ratio = (double)m_width / m_height;
    m_btnLock.SetChecked(TRUE);
  }
}

// Locking freezes the proportions of the current size: 800 x 600 gives a ratio of 1.333. Unlocking
// sets the ratio back to 1.0.
void CDimensionSizeFields::ToggleLock() {
  if (!m_btnLock.IsWindowVisible()) return;
  if (m_lockRatio != 0) {
    m_lockRatio = 0;
    m_ratio = 1.0;
  } else {
    m_lockRatio = 1;
    m_ratio = (double)m_width / m_height;
  }
}

// With recompute, the changed side is kept and the other one follows the ratio. At 1920 / 1080 =
// 1.7778, a height of 721 gives 1281.8, so the width becomes 1281, or 1282 with roundOther. If the
// derived side is out of bounds, both sides return to the previous pair and the result is false.
bool CDimensionSizeFields::AcceptSize(bool heightChanged, bool recompute, bool roundOther) {
  bool accepted = true;
  if (recompute) {
    // In double, so that a ratio from a zero side cannot overflow the conversion.
    const double half = roundOther ? 0.5 : 0.0;
    const double other = heightChanged ? std::trunc(m_height * m_ratio + half) : std::trunc(m_width / m_ratio + half);
    if (!InBounds(other)) {
      m_width = m_prevWidth;
      m_height = m_prevHeight;
      accepted = false;
    } else if (heightChanged) {
      m_width = (int)other;
    } else {
      m_height = (int)other;
    }
  }
  m_prevWidth = m_width;
  m_prevHeight = m_height;
  ShowSize(m_width, m_height);
  return accepted;
}

CDimensionSizeFields::StepResult CDimensionSizeFields::Step(bool heightSide, int delta) {
  int& value = heightSide ? m_height : m_width;
  // Only a step further outwards is refused at a limit; a step back is still taken. A step that
  // would overshoot ends on the limit, because the sum is clamped.
  if ((delta > 0 && value >= kMaxSize) || (delta < 0 && value <= kMinSize)) return StepNone;
  value = ClampSize(value + delta);
  return AcceptSize(heightSide, m_lockRatio != 0) ? StepAccepted : StepReverted;
}

void CDimensionSizeFields::ReadTyped(bool widthEdit) {
  CXTPEdit& edit = widthEdit ? m_editWidth : m_editHeight;
  if (edit.m_hWnd == nullptr) return;
  CString text;
  edit.GetWindowText(text);
  // An empty edit changes neither the sizes nor m_invalid, so the tip stays in the state the last
  // number gave it.
  if (!text.IsEmpty()) {
    CString other;
    (widthEdit ? m_editHeight : m_editWidth).GetWindowText(other);
    const int value = _wtoi(text);
    if (widthEdit) {
      m_width = value;
      m_height = _wtoi(other);
      m_widthTyped = 1;
    } else {
      m_height = value;
      m_width = _wtoi(other);
      m_heightTyped = 1;
    }
    // The value is flagged but not clamped, because a number being typed passes through short
    // forms, such as 1 on the way to 1920.
    m_invalid = value < kMinSize || value > kMaxSize;
  }
  if (m_invalid != 0)
    COptionPageHelper::ShowEditTip(&edit, BoundsTip());
  else
    COptionPageHelper::HideEditTip();
}

void CDimensionSizeFields::Leave(bool heightEdit, bool roundOther) {
  CXTPEdit& edit = heightEdit ? m_editHeight : m_editWidth;
  if (edit.m_hWnd == nullptr) return;
  CString text;
  edit.GetWindowText(text);
  (heightEdit ? m_height : m_width) = ClampSize(_wtoi(text));
  // The other side is derived only if this edit was typed in. Merely passing through the field
  // must not recalculate it, as truncation could shift it by one.
  AcceptSize(heightEdit, m_lockRatio != 0 && (heightEdit ? m_heightTyped : m_widthTyped) != 0, roundOther);
  // Reset after AcceptSize, whose text writes can lead back into ReadTyped and set the flag or the
  // tip again.
  m_invalid = 0;
  COptionPageHelper::HideEditTip();
}
