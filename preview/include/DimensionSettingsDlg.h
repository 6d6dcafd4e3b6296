// CDimensionSettingsDlg ("Project Display Area Settings"): edits the open project's display area
// (preset, width and height with their ratio lock, background colour). Every change is written
// into the project at once and the main window is asked to re-lay out the canvas
// (WM_MX_REFRESH_CANVAS 1) or repaint it (0); "Apply" keeps the values, "Cancel" and Escape put
// back every value the project had when the dialog opened.
#pragma once

#include <memory>
#include <vector>

#include "CheckButton.h"
#include "CustomBaseDlg.h"
#include "DimensionPreset.h"
#include "DimensionSizeFields.h"
#include "MXComboBox.h"
#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPColorPicker.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"

class CCanvasDimensionSettings;

#ifndef WM_MX_REFRESH_CANVAS
#define WM_MX_REFRESH_CANVAS 1125
#endif

class CDimensionSettingsDlg : public CCustomBaseDlg {
 public:
  enum { IDD = 10016, kPresetCustom = 4, kMinSize = 52, kMaxSize = 4096, kColorPickerId = 2123 };
  explicit CDimensionSettingsDlg(CWnd* parent = nullptr);
  ~CDimensionSettingsDlg() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void ApplyValues();
  void ApplyColor();
  void RestoreOpenValues();

  int GetWidth() const { return m_size.m_width; }
  int GetHeight() const { return m_size.m_height; }
  int GetLockRatio() const { return m_size.m_lockRatio; }
  CMXComboBox& GetPresetCombo() { return m_comboPreset; }
  CXTPEdit& GetWidthEdit() { return m_editWidth; }
  CXTPEdit& GetHeightEdit() { return m_editHeight; }
  CXTPSpinButtonCtrl& GetWidthSpin() { return m_spinWidth; }
  CXTPSpinButtonCtrl& GetHeightSpin() { return m_spinHeight; }
  CCheckButton& GetLockButton() { return m_btnLock; }
  CXTPColorPicker& GetColorPicker() { return m_colorPicker; }
  CXTPButton& GetApplyButton() { return m_btnApply; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  void InitControls();
  void LoadValues();
  void SaveOpenValues();
  void LeaveEdit(UINT id);
  void Refresh(int relayout);
  void Layout();
  std::shared_ptr<CCanvasDimensionSettings> Settings() const;

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPresetChanged();
  afx_msg void OnLockClicked();
  afx_msg void OnApply();
  afx_msg void OnColorPicked();
  afx_msg void OnEditLeft(UINT id);
  afx_msg void OnEditChanged(UINT id);
  afx_msg void OnSpinDelta(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CMXStatic m_labelDimension, m_labelWidth, m_labelHeight, m_labelColor;
  CMXComboBox m_comboPreset;
  CXTPEdit m_editWidth, m_editHeight;
  CXTPSpinButtonCtrl m_spinWidth, m_spinHeight;
  CCheckButton m_btnLock;
  CXTPColorPicker m_colorPicker;
  CXTPButton m_btnApply, m_btnCancel;

  CDimensionSizeFields m_size{m_comboPreset, m_editWidth, m_editHeight, m_spinWidth, m_spinHeight, m_btnLock};
  int m_openPreset = 0, m_openWidth = 0, m_openHeight = 0, m_openLockRatio = 0;
  COLORREF m_openColor = 0;
  // Set once Apply or Cancel ends the dialog: the edit losing the focus then writes nothing.
  int m_closing = 0;
  // Kept from the layout for painting.
  CRect m_rcWidthRow, m_rcHeightRow, m_rcWidthSpin, m_rcHeightSpin;
};
