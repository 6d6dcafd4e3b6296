/*
 * Shared behaviour for dialogs that paint their own frame and colours. PlaceWindow sizes the
 * window and moves the template's controls down once to make room for a title band; OnSize does
 * that shift only while PlaceWindow is running. The window and its child controls must exist
 * before PlaceWindow or StyleButton is called.
 */
#include "ZipDialogBase.h"

#include "CustomMsgBox.h"
#include "DpiScale.h"
#include "ProduceHelpers.h"
#include "SkinTables.h"
#include "XTPButton.h"

using namespace produce;

IMPLEMENT_DYNAMIC(CZipDialogBase, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CZipDialogBase, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CZipDialogBase::CZipDialogBase(UINT nIDTemplate, CWnd* pParent) : CCustomBaseDlg(nIDTemplate, pParent) {}

CZipDialogBase::~CZipDialogBase() = default;

void CZipDialogBase::ShowInvalidPath(const CString& text) {
  CCustomMsgBox box;
  box.SetMessage(GetProduceAppName(), text, 0, 0);
  box.DoModal();
}

// Without a separator the result is empty; a separator at index 0 is kept, so a root path does not
// turn into an empty one.
CString CZipDialogBase::FolderPart(const CString& path) {
  const int cut = LastSeparator(path);
  if (cut < 0) return CString();
  return cut == 0 ? path.Left(1) : path.Left(cut);
}

// The dot must come after the last separator: "a.zip" gives ".zip", while a dot in a folder name
// gives an empty string. With neither present, -1 > -1 is false, also empty.
CString CZipDialogBase::ExtensionOf(const CString& path) {
  const int dot = path.ReverseFind(u'.');
  return dot > LastSeparator(path) ? path.Mid(dot) : CString();
}

void CZipDialogBase::PlaceWindow(int width, int height) {
  m_bPlacing = true;
  MoveWindow(0, 0, CDpiScale::ScaleX(width), CDpiScale::ScaleY(height));
  // A window already of that size gets no WM_SIZE.
  ShiftControls();
  m_bPlacing = false;
  CenterWindow();
}

void CZipDialogBase::StyleButton(UINT id, LPCWSTR text) {
  // Only a wrapper already attached to the control is found; a missing control or another class
  // gives null.
  auto* button = dynamic_cast<CXTPButton*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(id))));
  if (button == nullptr) return;
  if (text != nullptr) button->SetWindowText(text);
  button->SetTheme(xtpControlThemeVisualStudio2015);
}

BOOL CZipDialogBase::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    // Enter acts on the focused button; with focus elsewhere the base class handles the key.
    if (focus != nullptr && focus == ::GetDlgItem(m_hWnd, IDOK)) {
      OnOK();
      return TRUE;
    }
    if (focus != nullptr && focus == ::GetDlgItem(m_hWnd, IDCANCEL)) {
      OnCancel();
      return TRUE;
    }
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CZipDialogBase::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

BOOL CZipDialogBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CZipDialogBase::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  if (m_bPlacing) ShiftControls();
}

void CZipDialogBase::ShiftControls() {
  // A second placement must not push the controls down again.
  if (m_bShifted) return;
  // Room for the title band above the template's layout.
  m_bShifted = true;
  const int shift = CDpiScale::ScaleYStep(30);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (child == m_btnClose.m_hWnd) continue;
    CRect rc;
    ::GetWindowRect(child, &rc);
    // SetWindowPos expects a child's position in the parent's client coordinates.
    ScreenToClient(&rc);
    ::SetWindowPos(child, nullptr, rc.left, rc.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HBRUSH CZipDialogBase::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  if (m_brBack.m_hObject == nullptr) m_brBack.CreateSolidBrush(GetSkinColorDialogBk());
  pDC->SetBkColor(GetSkinColorDialogBk());
  pDC->SetTextColor(GetSkinColorDialogText());
  return static_cast<HBRUSH>(m_brBack.m_hObject);
}
