/*
 * Asks for a new track name in a modal dialog with one edit field and two buttons. The
 * constructor's name is shown fully selected, and the same member holds the result after OK, so
 * the caller reads it back from the dialog object. Both ways of confirming copy the edit text
 * before the dialog ends, while cancelling leaves the original name in place.
 */
#include "RenameTrackDlg.h"

IMPLEMENT_DYNAMIC(CRenameTrackDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CRenameTrackDlg, CCustomBaseDlg)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRenameTrackDlg::CRenameTrackDlg(const CString& name, CWnd* pParent)
    : CCustomBaseDlg(IDD_RENAME_TRACK, pParent), m_strName(name) {}

CRenameTrackDlg::~CRenameTrackDlg() = default;

void CRenameTrackDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RENAME_TRACK_EDIT, m_edit);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CRenameTrackDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches the three controls, so nothing below may
  // use them before it.
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(LoadText(u"CommonDialog", u"IDS_COMMON_DLG_RENAME_TRACK_TITLE", u"Rename Track"));
  m_edit.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnOK.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnCancel.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnOK.SetWindowText(LoadText(u"Common", u"IDS_APP_OK", u"OK"));
  m_btnCancel.SetWindowText(LoadText(u"Common", u"IDS_APP_CANCEL", u"Cancel"));
  m_btnOK.Invalidate();
  m_btnCancel.Invalidate();
  m_edit.SetWindowText(m_strName);
  m_edit.SetFocus();
  m_edit.SendMessage(EM_SETSEL, 0, -1);
  m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
  return FALSE;  // the focus is set
}

void CRenameTrackDlg::TakeName() { m_edit.GetWindowText(m_strName); }

// Enter acts on the button that has the focus, so Enter on Cancel does not confirm. With the focus
// in the edit field the key goes on to the base.
BOOL CRenameTrackDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && focus == m_btnOK.GetSafeHwnd()) {
      TakeName();
      EndDialog(IDOK);
      return TRUE;
    }
    if (focus != nullptr && focus == m_btnCancel.GetSafeHwnd()) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CRenameTrackDlg::OnOK() {
  TakeName();
  EndDialog(IDOK);
}

void CRenameTrackDlg::OnCancel() { EndDialog(IDCANCEL); }

void CRenameTrackDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

// Reports the background as done, which leaves all drawing to OnPaint and avoids a flash between
// the two.
BOOL CRenameTrackDlg::OnEraseBkgnd(CDC*) { return TRUE; }
