// CDialog: creation from templates through the dialog manager, the modal loop with
// IsDialogMessage, dialog data exchange; CDialogEx.
#include "afxdialogex.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "WinResource.h"

#ifndef BM_GETCHECK
// These fallbacks apply only where the included headers leave the names undefined.
#define BM_GETCHECK 0x00F0
#endif
#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif
#ifndef CB_GETCURSEL
#define CB_GETCURSEL 0x0147
#endif
#ifndef CB_SETCURSEL
#define CB_SETCURSEL 0x014E
#endif
#ifndef CB_GETLBTEXT
#define CB_GETLBTEXT 0x0148
#endif
#ifndef CB_GETLBTEXTLEN
#define CB_GETLBTEXTLEN 0x0149
#endif
#ifndef CB_SELECTSTRING
#define CB_SELECTSTRING 0x014D
#endif
#ifndef CB_ERR
#define CB_ERR (-1)
#endif
#ifndef CBS_DROPDOWNLIST
#define CBS_DROPDOWNLIST 0x0003L
#endif

IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

void AfxThrowUserException() { throw new CUserException; }

// Returning FALSE leaves a message to the default dialog handling. For WM_INITDIALOG the object is
// already attached to its window, so OnInitDialog can be called here; its TRUE lets the dialog
// manager set the first focus.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
  return pDlg != nullptr ? pDlg->OnInitDialog() : TRUE;
}

// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(nullptr), m_pParentWnd(nullptr), m_nIDTemplate(0), m_nFlags(0),
      m_nModalResult(-1), m_lpDialogTemplate(nullptr), m_lpDialogInit(nullptr) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
  m_nIDTemplate = m_nIDHelp = nIDTemplate;
  m_lpszTemplateName = MAKEINTRESOURCEW(nIDTemplate);
  m_pParentWnd = pParentWnd;
}

// Only the pointer is kept, so the name must stay valid until the template has been loaded.
CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  m_lpszTemplateName = lpszTemplateName;
  m_pParentWnd = pParentWnd;
}

// The derived part is gone by now, so virtual calls made during this DestroyWindow reach CDialog's
// versions and no override in a derived class.
CDialog::~CDialog() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// A template name takes precedence over a template in memory. On failure the result is null and
// the size 0.
const void* CDialog::LoadTemplate(SIZE_T* pcb) const {
  *pcb = 0;
  if (m_lpszTemplateName == nullptr) {
    // A template in memory comes without a size, so 65536 bytes is passed as the upper bound.
    if (m_lpDialogTemplate != nullptr) *pcb = 0x10000;  // read as far as the template goes
    return m_lpDialogTemplate;
  }
  HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
  HRSRC hRes = ::FindResourceW(hInst, m_lpszTemplateName, RT_DIALOG);
  if (hRes == nullptr) {
    // LoadResource and SizeofResource below must get the same module that FindResourceW succeeded
    // with, so the handle changes along with the search.
    hInst = nullptr;  // the executable's own table
    hRes = ::FindResourceW(nullptr, m_lpszTemplateName, RT_DIALOG);
  }
  if (hRes == nullptr) return nullptr;
  const void* p = ::LockResource(::LoadResource(hInst, hRes));
  if (p != nullptr) *pcb = ::SizeofResource(hInst, hRes);
  return p;
}

// Shared by the modeless Create calls and DoModal. An object that already has a window is refused,
// so one object never drives two dialogs.
BOOL CDialog::CreateDlgIndirect(const void* lpTemplate, SIZE_T cbTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (lpTemplate == nullptr || m_hWnd != nullptr) return FALSE;
  HWND hWndParent = AfxSafeHwnd(pParentWnd);
  // The window is attached before its first message, so the message map sees WM_INITDIALOG
  // (through DefDlgProcW and AfxDlgProc) and everything before it.
  AfxHookWindowCreate(this);
  HWND hWnd = ::UserCreateDialogIndirect(hInst, lpTemplate, cbTemplate, hWndParent, AfxDlgProc,
                                         (LPARAM)m_lpDialogInit);
  // Removed at once, whether creation worked or not, so that a later window is not attached to
  // this object.
  AfxUnhookWindowCreate();
  if (hWnd == nullptr) return FALSE;
  // Covers the case where the hook did not attach the object during creation. If attaching now
  // fails too, the window is destroyed rather than left without an object.
  if (m_hWnd == nullptr && !SubclassWindow(hWnd)) {
    ::DestroyWindow(hWnd);
    return FALSE;
  }
  return m_hWnd == hWnd;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  // Only a numeric template id can serve as help id, and one that is already set is kept.
  if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
  // A null parent keeps the one given to the constructor.
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  SIZE_T cb = 0;
  const void* p = LoadTemplate(&cb);
  if (p == nullptr) return FALSE;
  return CreateDlgIndirect(p, cb, m_pParentWnd, AfxGetResourceHandle());
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  m_lpDialogInit = lpDialogInit;
  return CreateDlgIndirect(lpDialogTemplate, 0x10000, m_pParentWnd, AfxGetResourceHandle());
}

// Only stores the pointers for a later DoModal, so the template must stay valid until then. The
// name is cleared because LoadTemplate would otherwise prefer it.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_lpszTemplateName = nullptr;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  m_lpDialogInit = lpDialogInit;
  return lpDialogTemplate != nullptr;
}

// The transfer also attaches members bound with DDX_Control, so an override calls this before it
// uses them.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// CDataExchange::Fail leaves DoDataExchange by throwing CUserException, which becomes FALSE here.
// Variables transferred before the failing one keep their new values. Other exceptions, such as
// the one for a missing control, pass through to the caller.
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
  // When validation fails the dialog stays open, with the focus where Fail put it.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  // The flag is set only while DoModal or RunModalLoop is active, so a modeless dialog skips this
  // step.
  if (m_nFlags & WF_CONTINUEMODAL) EndModalLoop(nResult);
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, nResult);  // hides it; a modeless one stays for its owner
}

// Only marks the loop as finished. The posted WM_NULL is needed because the loop may be blocked in
// GetMessageW and tests the flag only after a message arrives.
void CDialog::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  m_nFlags &= ~WF_CONTINUEMODAL;
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wake the loop
}

void CDialog::SetDefID(UINT nID) {
  if (m_hWnd != nullptr) SendMessage(DM_SETDEFID, nID, 0);
}

// DM_GETDEFID packs its answer: the id in the low word and DC_HASDEFID in the high word when there
// is a default button.
DWORD CDialog::GetDefID() const { return m_hWnd != nullptr ? (DWORD)SendMessage(DM_GETDEFID, 0, 0) : 0; }

int CDialog::RunModalLoop(DWORD dwFlags) {
  m_nFlags |= WF_CONTINUEMODAL;
  // The dialog is shown only once the queue is first empty, so its initial messages are handled
  // before it appears. A dialog that is already visible needs no such step.
  BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  // A copy, because m_hWnd may be cleared when the window is destroyed inside the loop, while the
  // loop condition still has to test the old handle.
  HWND hWnd = m_hWnd;
  CWinThread* pThread = AfxGetThread();
  // A local message keeps the thread's m_msgCur intact, which the outer Run still examines after
  // this loop returns.
  MSG msg{};
  while (ContinueModal() && ::IsWindow(hWnd)) {
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (bShowIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        bShowIdle = FALSE;
        // Showing the window can queue new messages, so the queue is looked at again before the
        // parent is told of idle time.
        continue;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != nullptr)
        ::SendMessageW(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)hWnd);
      // The parent's WM_ENTERIDLE handler may have ended the dialog, so the flag is tested before
      // GetMessageW can block.
      if (!ContinueModal()) break;
    }
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage((int)msg.wParam);  // the outer loop sees the quit too
      m_nFlags &= ~WF_CONTINUEMODAL;
      m_nModalResult = -1;
      break;
    }
    // The thread's filter is the same one the main loop uses. On a thread without a CWinThread,
    // only the windows up to the dialog are asked.
    BOOL bHandled = pThread != nullptr ? pThread->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(hWnd, &msg);
    if (!bHandled) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return m_nModalResult;
}

CWnd* CDialog::GetSafeOwnerForModal() const {
  HWND hWnd = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
  // A parent without a window counts as none, and the thread's main window takes its place. The
  // loop below then climbs out of child windows, as the owner to disable has to be a top-level
  // one.
  if (hWnd == nullptr) {
    CWnd* pMain = AfxGetMainWnd();
    hWnd = pMain != nullptr ? pMain->m_hWnd : nullptr;
  }
  while (hWnd != nullptr && (::GetWindowLongW(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
  return CWnd::FromHandle(hWnd);
}

// Returns the value given to EndDialog, or -1 when the dialog could not be created or WM_QUIT
// ended it. The object has no window afterwards, so it can be run again.
INT_PTR CDialog::DoModal() {
  SIZE_T cb = 0;
  const void* pTemplate = LoadTemplate(&cb);
  if (pTemplate == nullptr) return -1;
  CWnd* pOwner = GetSafeOwnerForModal();
  HWND hWndOwner = AfxSafeHwnd(pOwner);
  BOOL bEnableOwner = FALSE;
  // Only an owner that was enabled is disabled and later enabled again. One that another dialog
  // had already disabled stays disabled.
  if (hWndOwner != nullptr && ::IsWindowEnabled(hWndOwner)) {
    ::EnableWindow(hWndOwner, FALSE);
    bEnableOwner = TRUE;
  }
  m_nModalResult = -1;
  // Set before creation, so that EndDialog called from OnInitDialog can clear it; the test after
  // creation then skips the loop and keeps that result.
  m_nFlags |= WF_CONTINUEMODAL;
  if (CreateDlgIndirect(pTemplate, cb, CWnd::FromHandle(hWndOwner), AfxGetResourceHandle())) {
    if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop(MLF_SHOWONIDLE);
    if (m_hWnd != nullptr)
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  // The owner is enabled again before the dialog goes, so activation returns to it.
  if (bEnableOwner) ::EnableWindow(hWndOwner, TRUE);
  if (hWndOwner != nullptr && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndOwner);
  if (m_hWnd != nullptr) DestroyWindow();
  return m_nModalResult;
}

// Gives the dialog its keyboard handling, such as Tab, Enter and Escape. Messages that are not
// from the keyboard, or are for windows outside the dialog, go on untouched.
BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (m_hWnd == nullptr || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  // TRUE means IsDialogMessageW has already processed the message, so the calling loop must not
  // dispatch it again.
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }

void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

// With lParam TRUE, wParam is the handle of the control to focus. In the two methods above lParam
// is 0 and wParam gives the direction: 0 for next, 1 for previous.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl != nullptr && pWndCtrl->m_hWnd != nullptr)
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, TRUE);
}

// Data exchange

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (hWndCtrl == nullptr) AfxThrowNotSupportedException();  // a control the template lacks
  // Remembered so that Fail can put the focus on the control whose value was refused.
  m_idLastControl = (UINT)nIDC;
  m_bEditLastControl = FALSE;
  return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Set after PrepareCtrl, which resets it to FALSE.
  m_bEditLastControl = TRUE;
  return h;
}

// Always leaves by exception, so code after a call to it does not run. The focus moves only when
// saving, since a failure while filling the controls is not the user's input.
void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) AfxThrowUserException();
  if (m_idLastControl != 0) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, (int)m_idLastControl);
    if (h != nullptr) ::SetFocus(h);
  }
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Each UpdateData comes through here, but a control is attached only the first time.
  if (rControl.m_hWnd != nullptr) return;
  HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(hWndCtrl)) AfxThrowNotSupportedException();
}

namespace {
CString ControlText(HWND h) {
  CWnd w(h);
  CString s;
  w.GetWindowText(s);
  // Detached before w is destroyed, so that its destructor does not act on the control.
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
// The format must suit T, since the value is passed to Format unconverted. When saving, the
// variable is written only after every check has passed, so refused text leaves its old value.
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
  // strtoll and strtoull set errno on overflow but never clear it, so an old error would look like
  // a new one.
  errno = 0;
  long long v = bSigned ? std::strtoll(p, &end, 10) : (long long)std::strtoull(p, &end, 10);
  // Refuses empty text (end == p), trailing characters as in "12x", and overflow. The search for
  // '-' is needed because strtoull accepts "-5" and wraps it to a huge number.
  if (end == p || *end != 0 || errno != 0 || (!bSigned && a.Find('-') >= 0)) pDX->Fail();
  // For an int, 3000000000 converts to -1294967296, which differs from the parsed number and is
  // refused.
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
  // Empty text leaves end at the start, and "1.5x" leaves it at the x; both are refused before the
  // variable changes.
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

// The variable holds the position in the group, counted from 0: with three buttons and the second
// checked, i is 1 and value becomes 1. If none is checked it stays -1, and filling the controls
// with -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  // The group runs from the first button to the next WS_GROUP window.
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int i = 0;
  // The first button is handled before any WS_GROUP test, because it normally carries that style
  // itself. The control after the group needs the style too, or it would be treated as another
  // button.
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

// No selection is -1 (CB_ERR) in both directions: it is read as -1, and setting -1 clears the
// selection.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = (int)::SendMessageW(h, CB_GETCURSEL, 0, 0);
  else
    ::SendMessageW(h, CB_SETCURSEL, (WPARAM)index, 0);
}

// When filling the control, CB_SELECTSTRING picks the first item that begins with the text, so
// "Re" can select "Red". A drop-down list without a match keeps its selection.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  DWORD style = (DWORD)::GetWindowLongW(h, GWL_STYLE);
  if (pDX->m_bSaveAndValidate) {
    // A drop-down list has no edit: the text is the selected item's.
    int nIndex = (style & 0x3) == CBS_DROPDOWNLIST ? (int)::SendMessageW(h, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (nIndex != CB_ERR) {
      int nLen = (int)::SendMessageW(h, CB_GETLBTEXTLEN, (WPARAM)nIndex, 0);
      // CB_GETLBTEXTLEN does not count the terminating null, hence the extra element. An error or
      // empty item leaves a single null, which gives an empty string.
      std::vector<WCHAR> buf((size_t)(nLen > 0 ? nLen : 0) + 1, 0);
      if (nLen > 0) ::SendMessageW(h, CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)buf.data());
      value = buf.data();
    } else {
      value = ControlText(h);
    }
  } else if (::SendMessageW(h, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)value.GetString()) == CB_ERR &&
             (style & 0x3) != CBS_DROPDOWNLIST) {
    ::SetWindowTextW(h, value);  // not in the list: the edit shows it
  }
}

// Called after the DDX call for the same control, because Fail puts the focus on the control
// prepared last. Both limits are allowed values, and nothing is checked while the controls are
// being filled.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) pDX->Fail();
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) pDX->Fail();
}

// Counts the string's character units, and a text of exactly nChars passes.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) pDX->Fail();
}

// CDialogEx

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL bRepaint) {
  // The old brush is released first, since m_brBkgr holds one handle at a time.
  m_brBkgr.DeleteObject();
  m_brBkgr.CreateSolidBrush(color);
  if (bRepaint && m_hWnd != nullptr) Invalidate();
}

BOOL CDialogEx::OnEraseBkgnd(CDC* pDC) {
  // Without a background colour set, the base class erases as usual. TRUE below tells the system
  // that the background is done.
  if (m_brBkgr.m_hObject == nullptr) return CDialog::OnEraseBkgnd(pDC);
  CRect rc;
  GetClientRect(&rc);
  pDC->FillRect(&rc, &m_brBkgr);
  return TRUE;
}

HBRUSH CDialogEx::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  if (m_brBkgr.m_hObject != nullptr && (nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC)) {
    // A static control with its own permanent CWnd object keeps the brush from the base class; the
    // dialog itself always gets the background brush.
    if (CWnd::FromHandlePermanent(AfxSafeHwnd(pWnd)) == nullptr || nCtlColor == CTLCOLOR_DLG) {
      // Without this, text would be drawn on a box of the device context's own background colour.
      pDC->SetBkMode(TRANSPARENT);
      // The brush still belongs to m_brBkgr, so the receiver must not delete it.
      return (HBRUSH)m_brBkgr.m_hObject;
    }
  }
  return hbr;
}
