// CCustomMsgBox: the editor's message box on CCustomBaseDlg (template 316): title, message, one of
// three icons and one of six button sets; DoModal returns the pressed button's identifier (OK 1,
// Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No 7). Escape and the close button give 2 whatever
// the set. Built on the caller's stack, filled with SetMessage, run once.
//
// Button sets (left to right): 0 OK; 1 OK, Cancel; 2 Yes, No; 3 Yes, No, Cancel; 4 Abort, Retry,
// Ignore; 5 Retry, Cancel; any other value as 0. Icons: 1 error, 2 help, other values warning.
// Reads: the texts of section "Common" (IDS_APP_OK, IDS_APP_CANCEL, IDS_YES, IDS_NO, IDS_RETRY,
// IDS_ABORT, IDS_IGNORE), the skin images "Msg_Error.png", "Msg_Help.png", "Msg_Warning.png",
// skin colours 92 and 95, the theme font SkinFontArial15. UI thread only.
#pragma once

#include "CustomBaseDlg.h"
#include "MXStatic.h"
#include "XTPButton.h"

#define IDD_CUSTOM_MSGBOX 316
#define IDC_MSGBOX_TEXT 317
#define IDC_MSGBOX_ICON 319

class CCustomMsgBox : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CCustomMsgBox)
 public:
  explicit CCustomMsgBox(CWnd* pParent = nullptr);
  ~CCustomMsgBox() override;

  void SetMessage(const CString& strTitle, const CString& strMessage, int nButtonSet, int nIconKind);
  void SetHeightLevel(int nLevel) { m_nHeightLevel = nLevel; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The button set actually shown (0 for values outside 0-5) and its buttons, left to right.
  static int NormaliseButtonSet(int nButtonSet);
  static int GetButtonIds(int nButtonSet, UINT ids[3]);
  CXTPButton* GetButton(UINT nID);
  const CRect& GetIconRect() const { return m_rcIcon; }
  HBITMAP GetIconBitmap() const { return m_hIcon; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnButton(UINT nID);
  DECLARE_MESSAGE_MAP()

 protected:
  CString m_strTitle;
  CString m_strMessage;
  int m_nButtonSet;
  int m_nIconKind;
  HBITMAP m_hIcon;
  CMXStatic m_stcMessage;
  CRect m_rcSlots[3];
  CXTPButton m_btnOK;
  CXTPButton m_btnCancel;
  CXTPButton m_btnYes;
  CXTPButton m_btnNo;
  CXTPButton m_btnRetry;
  CXTPButton m_btnAbort;
  CXTPButton m_btnIgnore;
  CRect m_rcIcon;
  int m_nHeightLevel;
};
