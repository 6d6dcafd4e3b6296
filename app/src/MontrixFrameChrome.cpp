// CMontrixFrame: its own non-client area. A title band (the title-bar buttons of
// CCaptionButtonManager and the window title) across the top and a thin two-line border on the
// other sides; hit testing, the non-client mouse, the minimum size.
#include "MontrixFrame.h"

#include "CaptionButton.h"
#include "CaptionButtonManager.h"
#include "DpiScale.h"
#include "SkinTables.h"
#include "TipHelpers.h"

namespace {

// Replaces the standard window frame with a title band and a thin border. OnNcCalcSize reserves
// the space and raises m_bNonClientRepaint, which makes the next OnNcPaint lay the buttons out
// again before drawing. The mouse handlers turn screen points into window coordinates, ask the
// shared button manager what was hit, and repaint after changing its state. The frame itself keeps
// just the flags for a held button and for mouse tracking.
int BandScale(int v) { return CDpiScale::ScaleYStep(v); }

CRect WorkAreaOf(HWND hwnd) {
  MONITORINFO info{};
  // GetMonitorInfoW fails unless cbSize is filled in beforehand.
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return CRect(info.rcWork);
}

}  // namespace

// OnNcCalcSize and OnNcPaint both use this height, so the space reserved and the area painted
// agree. A change made in just one of them would shift the client area against the band.
int CMontrixFrame::TitleBandHeight() { return BandScale(60) + BandScale(2); }

LRESULT CMontrixFrame::OnNcCreateMessage(WPARAM, LPARAM) {
  LRESULT result = Default();
  // Zero from the default handling refuses the window, so no buttons are made for it.
  if (!result) return result;
  CCaptionButtonManager::GetInstance()->CreateButtons(this);
  return TRUE;
}

void CMontrixFrame::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  if (!bCalcValidRects || !lpncsp) return;
  // On entry rgrc[0] is the proposed window rectangle; what is left in it on return becomes the
  // client area.
  RECT& r = lpncsp->rgrc[0];
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  BOOL maximized = IsZoomed();
  if (maximized) {
    CRect work = WorkAreaOf(m_hWnd);
    // A maximized window hangs over the work area by its frame width, and that part must not hold
    // content. With a work area starting at 0 and a window from -8 to 1928, o is 8 and the client
    // spans 0 to 1920; a top of -8 with a band of 62 becomes 62.
    int o = std::abs(r.left - work.left);
    r.left += o;
    r.right -= o;
    r.bottom -= o;
    r.top += TitleBandHeight() + o;
  } else {
    r.top += TitleBandHeight();
    r.left += BandScale(2);
    r.right -= BandScale(2);
    r.bottom -= BandScale(2);
  }
  // Buttons 2 and 3 are maximize and restore; the window state decides which one is visible.
  if (CCaptionButton* max = manager->FindButton(2)) max->SetVisible(!maximized);
  if (CCaptionButton* restore = manager->FindButton(3)) restore->SetVisible(maximized);
  m_bNonClientRepaint = TRUE;
}

void CMontrixFrame::OnNcPaint() {
  if (!m_hWnd) return;
  CDC* dc = GetWindowDC();
  if (!dc) return;
  CRect window;
  GetWindowRect(&window);
  CRect work = WorkAreaOf(m_hWnd);
  const int W = window.Width(), H = window.Height();
  CRect visible(0, 0, W, H);
  BOOL maximized = IsZoomed();
  int ox = 0, oy = 0;
  if (maximized) {
    // The same overhang as in OnNcCalcSize, now in window coordinates, so that the buttons are
    // laid out within the visible part.
    ox = std::abs(window.left - work.left);
    oy = std::abs(window.top - work.top);
    visible.DeflateRect(ox, oy, ox, oy);
  }
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  if (m_bNonClientRepaint) {
    manager->LayoutButtons(visible);
    m_bNonClientRepaint = FALSE;
  }
  CRect client;
  GetClientRect(&client);
  // GetClientRect starts at 0,0, while the window DC starts at the window's corner. With a border
  // of 2 and a band of 62, an 800 by 500 client becomes 2,62 to 802,562. Excluding it keeps the
  // final BitBlt from painting over the client area.
  client.OffsetRect(maximized ? ox : BandScale(2), (maximized ? oy : 0) + TitleBandHeight());
  dc->ExcludeClipRect(&client);

  // Everything is drawn into a bitmap first and copied in one go, which avoids flicker.
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, W, H);
  CBitmap* oldBitmap = memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, W, H, GetSkinColorCaptionButtonBk());
  const int t = BandScale(1), u = BandScale(2);
  const COLORREF line = GetSkinColor1(), border = GetSkinColorFrameBorder();
  memory.FillSolidRect(0, 0, W, t, line);
  // The inner line lies right inside the outer one. With t = 1, u = 2 and W = 800, the left lines
  // fall on columns 0 and 1, the right ones on 799 and 798.
  memory.FillSolidRect(u - t, u - t, W, t, border);
  memory.FillSolidRect(0, H - t, W, t, line);
  // The bottom inner line starts where the top one does (u - t), inside the window.
  memory.FillSolidRect(u - t, H - u, W - 2 * t, t, border);
  memory.FillSolidRect(0, 0, t, H, line);
  memory.FillSolidRect(u - t, t, t, H - 2 * t, border);
  memory.FillSolidRect(W - t, 0, t, H, line);
  memory.FillSolidRect(W - u, t, t, H - 2 * t, border);

  CRect clip;
  dc->GetClipBox(&clip);
  manager->DrawButtons(&memory, clip);
  CString title;
  GetWindowText(title);
  manager->DrawTitle(&memory, clip, title);
  dc->BitBlt(0, 0, W, H, &memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  memory.SelectObject(oldBitmap);
  bitmap.DeleteObject();
  memory.DeleteDC();
  ReleaseDC(dc);
}

CPoint CMontrixFrame::WindowRelative(CPoint screen) const {
  CRect window;
  GetWindowRect(&window);
  // Gives the coordinates the button layout uses: with the window's left edge at 100, screen x 130
  // becomes 30.
  return CPoint(screen.x - window.left, screen.y - window.top);
}

LRESULT CMontrixFrame::OnNcHitTest(CPoint point) {
  switch (CCaptionButtonManager::GetInstance()->HitTest(WindowRelative(point))) {
    case 1: return HTCLOSE;
    case 2:
    case 3: return HTMAXBUTTON;
    case 4: return HTMINBUTTON;
    default: return CFrameWnd::OnNcHitTest(point);
  }
}

// Paints at once instead of waiting for a WM_NCPAINT message.
void CMontrixFrame::RepaintNonClient() { OnNcPaint(); }

void CMontrixFrame::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  manager->ResetButtonStates(TRUE);
  int id = manager->HitTest(WindowRelative(point));
  if (id < 0) {
    if (nHitTest == HTCLIENT || nHitTest == HTCAPTION || (nHitTest >= HTLEFT && nHitTest <= HTBOTTOMRIGHT)) {
      // On the caption or a border the default handling runs the system's move or size loop and
      // returns when that ends, so the menu and button states are cleared afterwards.
      Default();
      manager->SetSystemMenuOpen(FALSE);
      manager->SetOpenMenuButton(nullptr);
      manager->ResetButtonStates(TRUE);
    }
    return;
  }
  m_bNonClientButtonDown = TRUE;
  // The handle is copied because handling the press may end the window; the check after it then
  // needs nothing from the frame.
  HWND self = m_hWnd;
  manager->PressButton(id);
  if (::IsWindow(self)) RepaintNonClient();
}

void CMontrixFrame::OnNcLButtonUp(UINT nHitTest, CPoint point) {
  m_bNonClientButtonDown = FALSE;
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  int id = manager->HitTest(WindowRelative(point));
  // A release counts as a click only on the button that is still the hot one.
  if (id < 0 || id != manager->GetHotId()) {
    // The window buttons are ours: a release that ends a press elsewhere clicks none of them.
    if (nHitTest != HTCLOSE && nHitTest != HTMAXBUTTON && nHitTest != HTMINBUTTON) Default();
  } else {
    HWND self = m_hWnd;
    manager->ReleaseButton(id);
    if (m_bCloseFromTitleBar || !::IsWindow(self)) return;
  }
  manager->ResetButtonStates(TRUE);
  RepaintNonClient();
}

void CMontrixFrame::OnNcLButtonDblClk(UINT, CPoint point) {
  // A double click on a button must not also maximize or restore the window.
  if (CCaptionButtonManager::GetInstance()->HitTest(WindowRelative(point)) >= 0) return;
  SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void CMontrixFrame::OnNcRButtonDown(UINT, CPoint) {
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  manager->SetOpenMenuButton(nullptr);
  manager->SetSystemMenuOpen(FALSE);
  manager->ResetButtonStates(TRUE);
  RepaintNonClient();
}

void CMontrixFrame::OnNcRButtonUp(UINT nHitTest, CPoint point) {
  if (CCaptionButtonManager::GetInstance()->HitTest(WindowRelative(point)) > 0) return;
  if (nHitTest != HTCAPTION && nHitTest != HTSYSMENU) return;
  CMenu* menu = GetSystemMenu(FALSE);
  if (!menu) return;
  BOOL maximized = IsZoomed();
  UINT on = MF_BYCOMMAND | MF_ENABLED, off = MF_BYCOMMAND | MF_GRAYED;
  menu->EnableMenuItem(SC_RESTORE, maximized ? on : off);
  // When maximized, only Restore makes sense, so Maximize, Move and Size are grayed; otherwise it
  // is the reverse.
  for (UINT item : {SC_MAXIMIZE, SC_MOVE, SC_SIZE}) menu->EnableMenuItem(item, maximized ? off : on);
  CPoint cursor;
  ::GetCursorPos(&cursor);
  TrackTitleBarPopup(menu, 0, cursor, this);
}

void CMontrixFrame::OnNcMouseMove(UINT, CPoint point) {
  Default();
  if (!m_bNonClientTracking) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE | TME_NONCLIENT;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = 1;
    // A tracking request ends once it has delivered its message, so the flag is cleared there and
    // the next move asks again.
    m_bNonClientTracking = ::TrackMouseEvent(&track);
  }
  CCaptionButtonManager* manager = CCaptionButtonManager::GetInstance();
  CPoint pt = WindowRelative(point);
  // While a title bar menu is open, the hot button changes only when the mouse reaches another
  // menu button.
  if (manager->IsMenuTracking() && !manager->IsOverOtherMenuButton(pt)) return;
  int id = manager->HitTest(pt);
  // Moves within the same button stop here, which saves a repaint for each one.
  if (id == manager->GetHotId()) return;
  manager->ResetButtonStates(TRUE);
  manager->SetHotId(id);
  if (id == -1) HideTipWindow(GetTipWindow());
  else manager->HoverButton(id);
  if (::IsWindow(m_hWnd)) RepaintNonClient();
}

void CMontrixFrame::OnNcMouseHover(UINT, CPoint) { m_bNonClientTracking = FALSE; }

void CMontrixFrame::OnNcMouseLeave() {
  m_bNonClientTracking = FALSE;
  // While a button is held down its state stays until the release clears it.
  if (m_bNonClientButtonDown) return;
  CCaptionButtonManager::GetInstance()->ResetButtonStates(TRUE);
  RepaintNonClient();
  HideTipWindow(GetTipWindow());
}

void CMontrixFrame::OnLButtonUp(UINT, CPoint point) {
  ::ReleaseCapture();
  CPoint screen = point;
  ClientToScreen(&screen);
  // A release that arrives in the client area is passed on to OnNcLButtonUp, which expects screen
  // coordinates. The hit code 0 is harmless to button clicks, since that handler does its own hit
  // test.
  PostMessage(WM_NCLBUTTONUP, 0, MAKELPARAM(screen.x, screen.y));
  Default();
}

void CMontrixFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  // Just the minimum tracking size is replaced; the other fields keep the values Windows supplied.
  lpMMI->ptMinTrackSize.x = CDpiScale::ScaleXStep(1024);
  lpMMI->ptMinTrackSize.y = CDpiScale::ScaleYStep(768);
}
