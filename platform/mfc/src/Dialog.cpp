// CDialog: creation through the dialog factory, the modal loop, keyboard handling of Enter,
// Escape and Tab, dialog data exchange; CDialogEx.
#include "afxdialogex.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#ifndef BM_GETCHECK
#define BM_GETCHECK 0x00F0
#endif
#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

namespace {
AFX_DIALOG_FACTORY g_pfnFactory = nullptr;

bool RegisterDialogClass() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = AFX_DIALOG_CLASS_NAME;
    return AfxRegisterClass(&wc) != FALSE;
  }();
  return registered;
}

bool IsTabStop(HWND h) {
  DWORD style = (DWORD)::GetWindowLongW(h, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> TabStops(HWND hDlg) {
  std::vector<HWND> v;
  for (HWND h = ::GetWindow(hDlg, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    if (IsTabStop(h)) v.push_back(h);
  return v;
}

HWND NextTabStop(HWND hDlg, HWND hFrom, bool bPrevious) {
  std::vector<HWND> v = TabStops(hDlg);
  if (v.empty()) return nullptr;
  size_t i = 0;
  for (; i < v.size(); ++i)
    if (v[i] == hFrom || ::IsChild(v[i], hFrom)) break;
  if (i == v.size()) return bPrevious ? v.back() : v.front();
  return bPrevious ? v[(i + v.size() - 1) % v.size()] : v[(i + 1) % v.size()];
}
}  // namespace

void AfxSetDialogFactory(AFX_DIALOG_FACTORY pfnFactory) { g_pfnFactory = pfnFactory; }

void AfxThrowUserException() { throw new CUserException; }

// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(nullptr), m_pParentWnd(nullptr), m_nIDTemplate(0), m_nFlags(0),
      m_nModalResult(-1), m_nDefID(IDOK) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
  m_nIDTemplate = m_nIDHelp = nIDTemplate;
  m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
  m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  m_lpszTemplateName = lpszTemplateName;
  m_pParentWnd = pParentWnd;
}

CDialog::~CDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
}

HWND CDialog::CreateDialogWindow(HWND hWndParent) {
  if (g_pfnFactory != nullptr) {
    HWND h = g_pfnFactory(this, AfxGetResourceHandle(), m_lpszTemplateName, hWndParent);
    if (h != nullptr && m_hWnd == nullptr && !SubclassWindow(h)) {
      ::DestroyWindow(h);
      return nullptr;
    }
    return h;
  }
  if (!RegisterDialogClass()) return nullptr;
  if (!CWnd::CreateEx(WS_EX_DLGMODALFRAME, AFX_DIALOG_CLASS_NAME, u"",
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, hWndParent, nullptr))
    return nullptr;
  return m_hWnd;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  HWND hWndParent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  if (CreateDialogWindow(hWndParent) == nullptr) return FALSE;
  SendMessage(WM_INITDIALOG, 0, 0);
  return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  if (m_nIDHelp == 0) m_nIDHelp = nIDTemplate;
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_INITDIALOG) {
    BOOL bSetFocus = OnInitDialog();
    if (bSetFocus) {
      std::vector<HWND> stops = TabStops(m_hWnd);
      if (!stops.empty()) ::SetFocus(stops.front());
    }
    if (pResult) *pResult = bSetFocus;
    return TRUE;
  }
  if (message == WM_GETDLGCODE) {
    if (pResult) *pResult = 0;
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); }

void CDialog::EndDialog(int nResult) {
  if (m_nFlags & WF_CONTINUEMODAL) {
    EndModalLoop(nResult);
  } else {
    m_nModalResult = nResult;
    ShowWindow(SW_HIDE);  // modeless: the owner destroys it
  }
}

void CDialog::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  m_nFlags &= ~WF_CONTINUEMODAL;
  ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the loop
}

int CDialog::RunModalLoop(DWORD dwFlags) {
  m_nFlags |= WF_CONTINUEMODAL;
  BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  CWinThread* pThread = AfxGetThread();
  MSG msg{};
  while (ContinueModal()) {
    while (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (bShowIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        bShowIdle = FALSE;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != nullptr)
        ::SendMessageW(hWndParent, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, (LPARAM)m_hWnd);
      break;
    }
    if (!ContinueModal()) break;
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage((int)msg.wParam);  // the outer loop sees the quit too
      m_nFlags &= ~WF_CONTINUEMODAL;
      m_nModalResult = -1;
      break;
    }
    BOOL bHandled = pThread != nullptr ? pThread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(m_hWnd, &msg);
    if (!bHandled) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (bShowIdle && !ContinueModal()) break;
  }
  return m_nModalResult;
}

CWnd* CDialog::GetSafeOwnerForModal() const {
  HWND hWnd = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  if (hWnd == nullptr) {
    CWnd* pMain = AfxGetMainWnd();
    hWnd = pMain != nullptr ? pMain->m_hWnd : nullptr;
  }
  while (hWnd != nullptr && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  return CWnd::FromHandle(hWnd);
}

INT_PTR CDialog::DoModal() {
  CWnd* pOwner = GetSafeOwnerForModal();
  HWND hWndOwner = AfxSafeHwnd(pOwner);
  BOOL bEnableOwner = FALSE;
  if (hWndOwner != nullptr && ::IsWindowEnabled(hWndOwner)) {
    ::EnableWindow(hWndOwner, FALSE);
    bEnableOwner = TRUE;
  }
  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  HWND hWnd = CreateDialogWindow(hWndOwner);
  if (hWnd != nullptr) {
    SendMessage(WM_INITDIALOG, 0, 0);
    if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop(MLF_SHOWONIDLE);
    if (m_hWnd != nullptr) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                                                                           SWP_NOACTIVATE | SWP_NOZORDER);
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  if (bEnableOwner) ::EnableWindow(hWndOwner, TRUE);
  if (hWndOwner != nullptr && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndOwner);
  if (m_hWnd != nullptr) DestroyWindow();
  return m_nModalResult;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN || m_hWnd == nullptr) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  UINT nCode = pMsg->hwnd != m_hWnd ? (UINT)::SendMessageW(pMsg->hwnd, WM_GETDLGCODE, pMsg->wParam, (LPARAM)pMsg) : 0;
  if (nCode & DLGC_WANTMESSAGE) return FALSE;
  switch (pMsg->wParam) {
    case VK_RETURN: {
      UINT nID = m_nDefID;
      HWND hDefault = ::GetDlgItem(m_hWnd, (int)nID);
      if (hDefault != nullptr && !::IsWindowEnabled(hDefault)) return TRUE;
      ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hDefault);
      return TRUE;
    }
    case VK_ESCAPE: {
      HWND hCancel = ::GetDlgItem(m_hWnd, IDCANCEL);
      if (hCancel != nullptr && !::IsWindowEnabled(hCancel)) return TRUE;
      ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)hCancel);
      return TRUE;
    }
    case VK_TAB:
      if (nCode & DLGC_WANTTAB) return FALSE;
      if (::GetKeyState(VK_SHIFT) < 0)
        PrevDlgCtrl();
      else
        NextDlgCtrl();
      return TRUE;
    default:
      return FALSE;
  }
}

void CDialog::NextDlgCtrl() const {
  if (HWND h = NextTabStop(m_hWnd, ::GetFocus(), false)) ::SetFocus(h);
}

void CDialog::PrevDlgCtrl() const {
  if (HWND h = NextTabStop(m_hWnd, ::GetFocus(), true)) ::SetFocus(h);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl != nullptr && pWndCtrl->m_hWnd != nullptr) ::SetFocus(pWndCtrl->m_hWnd);
}

// Data exchange

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (hWndCtrl == nullptr) AfxThrowNotSupportedException();  // a control the template lacks
  m_idLastControl = (UINT)nIDC;
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) AfxThrowUserException();
  if (m_idLastControl != 0) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, (int)m_idLastControl);
    if (h != nullptr) ::SetFocus(h);
  }
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd != nullptr) return;
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
}

namespace {
CString ControlText(HWND h) {
  CWnd w(h);
  CString s;
  w.GetWindowText(s);
  w.m_hWnd = nullptr;
  return s;
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = ControlText(h);
  else
    ::SetWindowTextW(h, value);
}

namespace {
template <class T>
void TextNumber(CDataExchange* pDX, int nIDC, T& value, const char16_t* fmt, bool bSigned) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    CString s;
    s.Format(fmt, value);
    ::SetWindowTextW(h, s);
    return;
  }
  CString s = ControlText(h);
  s.Trim();
  CStringA a(s);
  const char* p = a.GetString();
  char* end = nullptr;
  errno = 0;
  long long v = bSigned ? std::strtoll(p, &end, 10) : (long long)std::strtoull(p, &end, 10);
  if (end == p || *end != 0 || errno != 0 || (!bSigned && a.Find('-') >= 0)) pDX->Fail();
  if ((long long)(T)v != v) pDX->Fail();  // out of the variable's range
  value = (T)v;
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextNumber(pDX, nIDC, value, u"%d", true); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextNumber(pDX, nIDC, value, u"%u", false); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { TextNumber(pDX, nIDC, value, u"%ld", true); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    CString s;
    s.Format(u"%.15g", value);
    ::SetWindowTextW(h, s);
    return;
  }
  CString s = ControlText(h);
  s.Trim();
  CStringA a(s);
  char* end = nullptr;
  double d = std::strtod(a.GetString(), &end);
  if (end == a.GetString() || *end != 0) pDX->Fail();
  value = d;
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = (int)::SendMessageW(h, BM_GETCHECK, 0, 0);
  else
    ::SendMessageW(h, BM_SETCHECK, (WPARAM)value, 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // The group runs from the first button to the next WS_GROUP window.
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int i = 0;
  do {
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageW(h, BM_GETCHECK, 0, 0) != 0) value = i;
    } else {
      ::SendMessageW(h, BM_SETCHECK, i == value, 0);
    }
    ++i;
    h = ::GetWindow(h, GW_HWNDNEXT);
  } while (h != nullptr && !(::GetWindowLongW(h, GWL_STYLE) & WS_GROUP));
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) pDX->Fail();
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) pDX->Fail();
}

// CDialogEx

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL bRepaint) {
  m_brBkgr.DeleteObject();
  m_brBkgr.CreateSolidBrush(color);
  if (bRepaint && m_hWnd != nullptr) Invalidate();
}

BOOL CDialogEx::OnEraseBkgnd(CDC* pDC) {
  if (m_brBkgr.m_hObject == nullptr) return CDialog::OnEraseBkgnd(pDC);
  CRect rc;
  GetClientRect(&rc);
  pDC->FillRect(&rc, &m_brBkgr);
  return TRUE;
}

HBRUSH CDialogEx::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (m_brBkgr.m_hObject != nullptr && (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC)) {
    if (CWnd::FromHandlePermanent(AfxSafeHwnd(pWnd)) == nullptr || nCtlColor == CTLCOLOR_DLG) {
      pDC->SetBkMode(TRANSPARENT);
      return (HBRUSH)m_brBkgr.m_hObject;
    }
  }
  return hbr;
}
