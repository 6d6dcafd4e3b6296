// CInputDlg: the Options dialog's input page: the recording frame-rate limit, and a hidden audio
// section whose format and property lists come from the recording profiles (Profiles/Index_sc.xml
// beside the program) and whose choice sets the audio values from Profiles/Data_sc.xml on Apply.
// Both files are read as GB2312.
#pragma once

#include "MXComboBox.h"
#include "MXGroupBox.h"
#include "MXStatic.h"
#include "afxdialogex.h"

struct _xmlDoc;
struct _xmlNode;

namespace Capture {

class CInputDlg : public CDialogEx {
  DECLARE_DYNAMIC(CInputDlg)
 public:
  enum { IDD = 175 };
  explicit CInputDlg(CWnd* pParent = nullptr);
  ~CInputDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void Apply();

  CMXGroupBox m_grpVideo, m_grpAudio;
  CMXStatic m_stcRate, m_stcFormat, m_stcProperty;
  CMXComboBox m_cmbRate, m_cmbFormat, m_cmbProperty;
  int m_nFrameRateSel = 2, m_nFormatSel = 0, m_nPropertySel = 35;
  CStringArray m_frameRates, m_formats, m_propertyIds;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void FillLists();
  void LoadProfileIndex();
  void FillFormatList(_xmlNode* elements);
  void FillPropertyList(_xmlNode* elements);
  void Layout();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

  _xmlDoc* m_pIndex = nullptr;      // kept while the page lives
  _xmlNode* m_pElements = nullptr;  // the index root's first child
};

}  // namespace Capture
