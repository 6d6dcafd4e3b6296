/*
 * Lays out a video preview dialog with the player above the toolbar, and runs its full-screen
 * mode. In full screen the player fills the client area and the toolbar lies over its bottom band.
 * A two-second timer hides the toolbar and mouse movement brings it back. Keys and clicks change
 * mode through the toolbar's handlers, whose posted messages return here to OnFullScreen and
 * OnExitFullScreen.
 */
#include "PreviewVideoDialog.h"

#include "DpiScale.h"

namespace {
int VxStep(int v) { return CDpiScale::ScaleXStep(v); }
int VyStep(int v) { return CDpiScale::ScaleYStep(v); }
}  // namespace

IMPLEMENT_DYNAMIC(CPreviewVideoDialog, CPreviewDialog)

BEGIN_MESSAGE_MAP(CPreviewVideoDialog, CPreviewDialog)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_MX_PREVIEW_FULLSCREEN, OnFullScreen)
ON_MESSAGE(WM_MX_PREVIEW_EXIT_FULLSCREEN, OnExitFullScreen)
END_MESSAGE_MAP()

CPreviewVideoDialog::CPreviewVideoDialog(const CString& name, const CString& path, int width, int height,
                                         double duration)
    : CPreviewDialog(name, path), m_nWidth(width), m_nHeight(height), m_dDuration(duration) {}

CPreviewVideoDialog::~CPreviewVideoDialog() = default;

// Fits the picture without enlarging it, then adds the toolbar and caption bands. If the bands
// came to 80 at 100% scale, a 1920 x 1080 video on a large monitor would have 960 x 530 available;
// that is wider than 16:9, so the height rules and the picture is 942 x 530.
CSize CPreviewVideoDialog::ComputeSize(CSize basis, int width, int height) {
  const int bands = VyStep(kToolbarHeight) + VyStep(kCaptionHeight);
  const int a = std::min(static_cast<int>(basis.cx), VxStep(960));
  const int b = std::min(static_cast<int>(basis.cy), VyStep(610));
  const double x = height > 0 ? static_cast<double>(width) / height : 1.0;
  int w, h;
  // The picture is limited by the basis (at most 960 x 610), so that the dialog fits a monitor
  // smaller than that too.
  if (b - bands > 0 && static_cast<double>(a) / (b - bands) >= x) {
    h = std::min(height, b - bands);
    w = static_cast<int>(h * x);
  } else {
    w = std::min(width, a);
    h = static_cast<int>(w / x);
  }
  return CSize(w, h + bands);
}

int CPreviewVideoDialog::OnCreate(LPCREATESTRUCT cs) {
  // The player and toolbar are created before the base handler runs. LayoutClient returns early
  // until both have windows.
  CreatePlayerWnd(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  CreateToolbar(m_dDuration);
  return CPreviewDialog::OnCreate(cs);
}

void CPreviewVideoDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMinTrackSize = CPoint(VxStep(350), VyStep(200));
}

BOOL CPreviewVideoDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewVideoDialog::LayoutClient(const CRect& c) {
  if (!m_pPlayerWnd || !m_pToolbar || !m_pPlayerWnd->m_hWnd || !m_pToolbar->m_hWnd) return;
  const int band = VyStep(kToolbarHeight);
  HDWP batch = ::BeginDeferWindowPos(2);
  batch = ::DeferWindowPos(batch, m_pPlayerWnd->m_hWnd, nullptr, c.left, c.top, c.Width(),
                           (m_bFullScreen ? c.bottom : c.bottom - band) - c.top, SWP_NOZORDER | SWP_SHOWWINDOW);
  batch = ::DeferWindowPos(batch, m_pToolbar->m_hWnd, HWND_TOP, c.left, c.bottom - band, c.Width(), band,
                           SWP_SHOWWINDOW);
  ::EndDeferWindowPos(batch);
}

LRESULT CPreviewVideoDialog::OnFullScreen(WPARAM, LPARAM) {
  EnterFullScreen();
  UpdateWindow();
  // Gives the toolbar two seconds on screen after entering full screen.
  SetTimer(kHideTimer, 2000, nullptr);
  return 1;
}

LRESULT CPreviewVideoDialog::OnExitFullScreen(WPARAM, LPARAM) {
  if (m_bFullScreen) LeaveFullScreen();
  return 1;
}

void CPreviewVideoDialog::OnTimer(UINT_PTR id) {
  if (id == kSpaceTimer) {
    OnHoldTimer(kSpaceTimer);
    return;
  }
  if (id != kHideTimer) {
    CPreviewDialog::OnTimer(id);
    return;
  }
  // The timer works as a one-shot: each mouse move that PreTranslateMessage handles sets it again.
  KillTimer(kHideTimer);
  if (!m_pPlayerWnd) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  CRect player;
  m_pPlayerWnd->GetWindowRect(&player);
  if (!player.PtInRect(cursor)) return;
  m_ptLastCursor = cursor;
  // The toolbar stays while the cursor rests on its band, so it does not vanish under a user about
  // to click.
  if (m_bToolbarShown && cursor.y < player.bottom - VyStep(kToolbarHeight)) HideToolbar();
}

BOOL CPreviewVideoDialog::PreTranslateMessage(MSG* msg) {
  if (m_bFullScreen && msg->message == WM_MOUSEMOVE) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    const bool overBand = cursor.y >= client.bottom - VyStep(kToolbarHeight) && client.PtInRect(cursor);
    // Moves over the visible toolbar go through normally so that its controls receive them, and
    // they do not restart the timer.
    if (m_bToolbarShown && overBand) return CPreviewDialog::PreTranslateMessage(msg);
    if (MovedFromLastCursor(cursor) && !m_bToolbarShown) ShowToolbar(true);
    // Setting a timer with the same id restarts its two seconds, so the toolbar hides only after
    // the mouse has been still.
    SetTimer(kHideTimer, 2000, nullptr);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    // Escape is consumed outside full screen too, so it never reaches the base dialog's key
    // handling.
    if (m_bFullScreen && m_pToolbar) m_pToolbar->OnExitFullScreen();
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == 0x46) {
    if (m_pToolbar) {
      if (m_bFullScreen) {
        m_pToolbar->OnExitFullScreen();
      } else {
        // Calling the toolbar's handler keeps its buttons and flag in step, just as a click would.
        m_pToolbar->OnFullScreen();
      }
    }
    return TRUE;
  }
  if (HandleSpaceKey(msg, kSpaceTimer)) return TRUE;
  return CPreviewDialog::PreTranslateMessage(msg);
}
