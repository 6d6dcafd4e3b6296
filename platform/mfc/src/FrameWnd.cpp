// CFrameWnd: the top-level frame of a program.
#include "afxwin.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_nIDHelp(0), m_bAutoMenuEnable(TRUE), m_hAccelTable(nullptr), m_hFrameIcon(nullptr) {}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (cs.lpszClass == nullptr)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                       (HBRUSH)(COLOR_WINDOW + 1), m_hFrameIcon);
  return TRUE;
}

// Takes the title, icon, menu and accelerators from resources that share the one ID nIDResource. A
// missing title, icon, menu or accelerator table is skipped, and only a failed Create makes the
// load fail.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  HINSTANCE hInst = AfxGetResourceHandle();
  CString title;
  WCHAR* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not end in a zero, so the title must be built from pointer and
  // length.
  int length = ::LoadStringW(hInst, nIDResource, reinterpret_cast<LPWSTR>(&text), 0);
  if (length > 0) {
    title = CString(text, length);
    int newline = title.Find(u'\n');
    // Only the part before the first newline is the title: "Editor\nDoc" has its newline at 6, so
    // Left(6) gives "Editor".
    if (newline >= 0) title = title.Left(newline);
  }
  // The icon must be loaded before Create, because PreCreateWindow puts m_hFrameIcon into the
  // window class it registers.
  m_hFrameIcon = ::FindResourceW(hInst, MAKEINTRESOURCEW(nIDResource), RT_GROUP_ICON)
                     ? ::LoadIconW(hInst, MAKEINTRESOURCEW(nIDResource))
                     : nullptr;
  LPCTSTR menuName = ::FindResourceW(hInst, MAKEINTRESOURCEW(nIDResource), RT_MENU) ? MAKEINTRESOURCEW(nIDResource)
                                                                                      : nullptr;
  if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, menuName, 0, pContext)) return FALSE;
  if (::FindResourceW(hInst, MAKEINTRESOURCEW(nIDResource), RT_ACCELERATOR))
    m_hAccelTable = ::LoadAcceleratorsW(hInst, MAKEINTRESOURCEW(nIDResource));
  if (m_hFrameIcon) {
    SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hFrameIcon);
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hFrameIcon);
  }
  return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, void*) {
  int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  // A default left position stands for a default size too, so the width and height computed from
  // rect are replaced.
  if (rect.left == CW_USEDEFAULT) cx = cy = CW_USEDEFAULT;
  HMENU menu = lpszMenuName ? ::LoadMenuW(AfxGetResourceHandle(), lpszMenuName) : nullptr;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, cx, cy,
                AfxSafeHwnd(pParentWnd), menu)) {
    // A window that was created owns its menu and destroys it; after a failure the menu still
    // belongs to this method.
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

// Only key messages go to the accelerator table. A nonzero result means the key was turned into a
// command and must not be dispatched again.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_hAccelTable != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
    return ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg);
  return FALSE;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  // -1 lets the frame choose: a minimized window is restored, any other is shown as it is.
  if (nCmdShow == -1) nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
  ShowWindow(nCmdShow);
  BringWindowToTop();
}

void CFrameWnd::OnClose() { DestroyWindow(); }

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) { return 0; }
