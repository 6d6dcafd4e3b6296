// CDlgProduceDimensionWarning: the modal warning (template 33890) that the chosen output size
// differs from the stored one and the video will be scaled: Continue (IDOK) or Cancel (IDCANCEL;
// also Escape, the close button, and Enter while Cancel has the focus). Texts from the language
// section "ProduceDimensionWarning". UI thread only.
#pragma once

#include "CustomBaseDlg.h"
#include "MXStatic.h"
#include "XTPButton.h"

class CDlgProduceDimensionWarning : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CDlgProduceDimensionWarning)
 public:
  explicit CDlgProduceDimensionWarning(CWnd* pParent = nullptr);
  ~CDlgProduceDimensionWarning() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The four paragraphs: one line feed between the first three, two before the last.
  static CString BuildMessage();

  CXTPButton& GetContinueButton() { return m_btnContinue; }
  CXTPButton& GetCancelButton() { return m_btnCancel; }
  CMXStatic& GetMessageStatic() { return m_stcMessage; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  void LayoutControls();
  afx_msg void OnContinue();
  afx_msg void OnCancelButton();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CXTPButton m_btnContinue, m_btnCancel;
  CMXStatic m_stcMessage;
};
