// CCanvasSettingOptionDlg: the "Default Display Area Settings" page of the options dialog
// (template 32781): a preset list (three fixed sizes and "Custom"), width and height (52 to 4096,
// editable only for "Custom") and the ratio-lock switch shown for "Custom".
//
// The canvas option group belongs to the canvas library; the page reaches its values through
// ICanvasOptionValues, which that group implements beside COptionsTemplate. Reads and writes,
// under the group's lock: CanvasDimPreset, Width, Height, LockRatio. Texts: section
// "DimensionDlg". UI thread only.
#pragma once

#include <vector>

#include "CheckButton.h"
#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"
#include "afxdialogex.h"

// What the page needs of the canvas option group.
class ICanvasOptionValues {
 public:
  virtual int GetDimPreset() const = 0;
  virtual void SetDimPreset(int preset) = 0;
  virtual int GetWidth() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual int GetHeight() const = 0;
  virtual void SetHeight(int height) = 0;
  virtual int GetLockRatio() const = 0;
  virtual void SetLockRatio(int lock) = 0;

 protected:
  ~ICanvasOptionValues() = default;
};

class CCanvasSettingOptionDlg : public CDialogEx {
  DECLARE_DYNAMIC(CCanvasSettingOptionDlg)
 public:
  enum { IDD = 32781, kPresetCustom = 4, kMinSize = 52, kMaxSize = 4096 };
  struct Preset {
    int id;
    CString name;
    int width, height;
  };
  explicit CCanvasSettingOptionDlg(CWnd* pParent = nullptr);
  ~CCanvasSettingOptionDlg() override;

  void LoadFromOptions();
  void SaveToOptions();
  void OnResetToDefault();

  const std::vector<Preset>& GetPresets() const { return m_presets; }
  CMXComboBox& GetPresetCombo() { return m_comboPreset; }
  CXTPEdit& GetWidthEdit() { return m_editWidth; }
  CXTPEdit& GetHeightEdit() { return m_editHeight; }
  CCheckButton& GetLockButton() { return m_btnLock; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  // Shows the values of the group (and rebuilds the list when bRebuild).
  void ShowValues(bool bRebuild);
  void UpdateCustomState();
  int SelectedPreset() const;
  int ReadSize(CXTPEdit& edit) const;
  void Layout();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPresetChanged();
  afx_msg void OnSizeLeft(UINT nID);
  afx_msg void OnSizeChanged(UINT nID);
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

  std::vector<Preset> m_presets;
};
