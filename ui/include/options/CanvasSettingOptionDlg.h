// CCanvasSettingOptionDlg: the "Default Display Area Settings" page of the options dialog
// (template 32781): a preset list (three fixed sizes and "Custom"), width and height (52 to 4096,
// editable only for "Custom") and the ratio lock shown for "Custom". With the lock on, a change of
// one side recomputes the other from the ratio taken when the lock was switched on; when that
// would leave the bounds, both sides return to the last accepted values.
//
// Reads and writes (CCanvasOptions, under its lock): CanvasDimPreset, Width, Height, LockRatio;
// the group is written only by Apply (OK of the options dialog). Texts: section "DimensionDlg".
// UI thread only.
#pragma once

#include <vector>

#include "CheckButton.h"
#include "DimensionPreset.h"
#include "DimensionSizeFields.h"
#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"
#include "OptionPage.h"
#include "afxdialogex.h"

class CCanvasSettingOptionDlg : public COptionPage {
  DECLARE_DYNAMIC(CCanvasSettingOptionDlg)
 public:
  enum { IDD = 32781, kPresetCustom = 4, kMinSize = 52, kMaxSize = 4096 };
  explicit CCanvasSettingOptionDlg(CWnd* pParent = nullptr);
  ~CCanvasSettingOptionDlg() override;

  // Writes the selected preset and its size (for "Custom" the page's size and lock) into the group.
  void Apply();
  // Resets the group in memory and shows its values.
  void RestoreDefaults();
  // The names the options dialog calls.
  void LoadFromOptions() override { LoadValues(); }
  void SaveToOptions() override { Apply(); }
  void OnResetToDefault() override { RestoreDefaults(); }

  const std::vector<DimensionPreset>& GetPresets() const { return m_size.m_presets; }
  int GetWidth() const { return m_size.m_width; }
  int GetHeight() const { return m_size.m_height; }
  int GetLockRatio() const { return m_size.m_lockRatio; }
  CMXComboBox& GetPresetCombo() { return m_comboPreset; }
  CXTPEdit& GetWidthEdit() { return m_editWidth; }
  CXTPEdit& GetHeightEdit() { return m_editHeight; }
  CXTPSpinButtonCtrl& GetWidthSpin() { return m_spinWidth; }
  CXTPSpinButtonCtrl& GetHeightSpin() { return m_spinHeight; }
  CCheckButton& GetLockButton() { return m_btnLock; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;

  void InitControls();
  void LoadValues();
  void LeaveEdit(UINT nID);
  void Layout();

  void PaintPage(CDC* pDC, const CRect& rcClient) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPresetChanged();
  afx_msg void OnLockClicked();
  afx_msg void OnEditLeft(UINT nID);
  afx_msg void OnEditChanged(UINT nID);
  afx_msg void OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 protected:
  CMXGroupBox m_groupArea;
  CMXStatic m_labelDimension;
  CMXStatic m_labelWidth;
  CMXStatic m_labelHeight;
  CMXComboBox m_comboPreset;
  CXTPEdit m_editWidth;
  CXTPEdit m_editHeight;
  CXTPSpinButtonCtrl m_spinWidth;
  CXTPSpinButtonCtrl m_spinHeight;
  CCheckButton m_btnLock;

  CDimensionSizeFields m_size{m_comboPreset, m_editWidth, m_editHeight, m_spinWidth, m_spinHeight, m_btnLock};
  // Kept from the layout for the bracket beside the lock.
  int m_widthRowTop = 0, m_heightRowBottom = 0, m_spinRight = 0;
};
