/*
 * Draws and runs a dialog's own frame in place of the system's caption and border. WM_NCCREATE
 * sets up four caption buttons, WM_NCCALCSIZE reserves room for the frame and marks the buttons
 * for a new layout, and the next WM_NCPAINT places and paints them. Mouse messages change the
 * state of the buttons in m_arrButtons and repaint the frame, and a completed click becomes a
 * WM_SYSCOMMAND. Button ids double as indexes into that array and into the command table, so the
 * three must stay in the same order.
 */
#include "MXDialog.h"

#include "DpiScale.h"
#include "SkinTables.h"

namespace {

// The part of a maximised window that lies outside its monitor.
const int kMaximizedOverhang = 8;

// Indexed by caption button id: 0 close, 1 maximize, 2 restore, 3 minimize, as InitCaptionButtons
// assigns them.
const UINT kSysCommands[] = {SC_CLOSE, SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE};

// A skin without this image leaves the button as Initialise set it up.
void GiveImage(CMXCaptionButton& button, const SKINIMAGE* image) {
  if (image != nullptr)
    button.SetImage(image->bitmap, image->GetSize(), image->stateCount, image->horizontal);
}

}  // namespace

IMPLEMENT_DYNAMIC(CMXDialog, CDialogEx)

BEGIN_MESSAGE_MAP(CMXDialog, CDialogEx)
  ON_MESSAGE(WM_NCCREATE, OnNcCreateMessage)
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_NCACTIVATE()
  ON_WM_NCMOUSEMOVE()
  ON_WM_NCMOUSEHOVER()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONUP()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_SIZE()
  ON_WM_MOVING()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMXDialog::CMXDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialogEx(nIDTemplate, pParent),
      m_ptPlacement{-1, -1},
      m_bPointGiven(FALSE),
      m_rcPlacement(0, 0, 0, 0),
      m_rcPlacement2(0, 0, 0, 0),
      m_clrCaption(GetSkinColorCaptionButtonBk()),
      m_nRelayoutPending(0),
      m_nNcTracking(0),
      m_nNcPressed(0),
      m_nOffMonitor(0) {
  m_fontTitle.CreateFont(CDpiScale::ScaleYStep(18), 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET,
                         OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
}

CMXDialog::~CMXDialog() {
  m_fontTitle.DeleteObject();
  m_arrButtons.RemoveAll();
}

// The caption and frame sizes feed both OnNcCalcSize and OnNcPaint; a size changed for one of them
// alone would shift the painted frame against the client area.
int CMXDialog::CaptionHeight() { return CDpiScale::ScaleYStep(34); }
int CMXDialog::FrameWidth() { return CDpiScale::ScaleXStep(2); }
int CMXDialog::FrameHeight() { return CDpiScale::ScaleYStep(2); }

BOOL CMXDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  return TRUE;
}

void CMXDialog::SetPlacementPoint(POINT pt) {
  m_ptPlacement = pt;
  m_bPointGiven = TRUE;
}

void CMXDialog::SetPlacementRect(const RECT& rc) { m_rcPlacement = rc; }
void CMXDialog::SetPlacementRect2(const RECT& rc) { m_rcPlacement2 = rc; }

// Takes window coordinates and returns the button's id, or -1. Hidden buttons must be skipped
// because maximize and restore are laid out against the same edge and would both match.
int CMXDialog::HitTestCaptionButton(POINT pt) const {
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
    const CMXCaptionButton& b = m_arrButtons[i];
    if (b.GetVisible() && b.HitTest(pt)) return b.GetID();
  }
  return -1;
}

// The active button is the one last hovered or pressed; -1 when there is none.
int CMXDialog::GetActiveCaptionButton() const {
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
    const CMXCaptionButton& b = m_arrButtons[i];
    if (b.GetVisible() && b.GetActive()) return b.GetID();
  }
  return -1;
}

void CMXDialog::ResetCaptionButtons() {
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
    CMXCaptionButton& b = m_arrButtons[i];
    b.SetActive(FALSE);
    b.SetHover(FALSE);
    b.SetPressed(FALSE);
  }
}

// Looks the button up by id 1, so nothing happens while the array is still empty.
void CMXDialog::LatchMaximizeButton() {
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i)
    if (m_arrButtons[i].GetID() == 1) m_arrButtons[i].SetLatched(TRUE);
}

// The members are set up first and then added to the array in id order. From here on the layout,
// drawing and hit testing work on the array's elements, so later state changes belong there.
// Restore starts hidden because a new window is taken as not maximised until OnNcPaint looks.
void CMXDialog::InitCaptionButtons() {
  COLORREF hover = GetSkinColor5(), pressed = GetSkinColor6();
  m_btnClose.Initialise(this, 0, m_clrCaption, GetSkinColorCloseHoverBk(), GetSkinColorClosePressedBk(), u"Close",
                        TRUE);
  GiveImage(m_btnClose, GetSkinImagePreviewClose());
  m_btnMaximize.Initialise(this, 1, m_clrCaption, hover, pressed, u"Maximize", TRUE);
  GiveImage(m_btnMaximize, GetSkinImagePreviewMax());
  m_btnRestore.Initialise(this, 2, m_clrCaption, hover, pressed, u"Restore", FALSE);
  GiveImage(m_btnRestore, GetSkinImagePreviewRestore());
  m_btnMinimize.Initialise(this, 3, m_clrCaption, hover, pressed, u"Minimize", TRUE);
  GiveImage(m_btnMinimize, GetSkinImagePreviewMin());
  m_arrButtons.RemoveAll();
  m_arrButtons.Add(m_btnClose);
  m_arrButtons.Add(m_btnMaximize);
  m_arrButtons.Add(m_btnRestore);
  m_arrButtons.Add(m_btnMinimize);
}

// Non-client mouse messages carry screen coordinates, while the buttons are placed from the
// window's corner. With the window at (100, 50), the screen point (130, 60) becomes (30, 10).
CPoint CMXDialog::ToWindow(CPoint ptScreen) const {
  CRect rc;
  GetWindowRect(&rc);
  return CPoint(ptScreen.x - rc.left, ptScreen.y - rc.top);
}

// A wParam of 1 stands for the whole frame instead of an update region, and sending paints before
// the call returns.
void CMXDialog::RepaintFrame() {
  if (m_hWnd != nullptr) SendMessage(WM_NCPAINT, 1, 0);
}

// The system's own handling comes first; a zero result makes window creation fail, so no buttons
// are set up then.
LRESULT CMXDialog::OnNcCreateMessage(WPARAM, LPARAM) {
  LRESULT lResult = Default();
  if (lResult) InitCaptionButtons();
  return lResult;
}

void CMXDialog::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  // Each size calculation asks for a new button layout, which OnNcPaint carries out once and then
  // clears.
  m_nRelayoutPending = 1;
  if (!bCalcValidRects || lpncsp == nullptr) return;  // answered without change
  // rgrc[0] arrives as the proposed window rectangle and must leave as the client rectangle. If
  // the scaled caption is 34 and the frame 2, the top moves down by 36, or by 44 when maximised
  // because of the overhang.
  RECT& rc = lpncsp->rgrc[0];
  int caption = CaptionHeight() + FrameHeight();
  if (IsZoomed()) {
    rc.left += kMaximizedOverhang;
    rc.right -= kMaximizedOverhang;
    rc.bottom -= kMaximizedOverhang;
    rc.top += caption + kMaximizedOverhang;
  } else {
    rc.top += caption;
    rc.left += FrameWidth();
    rc.right -= FrameWidth();
    rc.bottom -= FrameHeight();
  }
}

void CMXDialog::OnNcPaint() {
  CDC* pDC = GetWindowDC();
  if (pDC == nullptr) return;
  BOOL bZoomed = IsZoomed();
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  // Measured from its monitor's corner, a maximised window has a negative left on whichever
  // monitor it is. One at x = 1912 on a monitor that starts at 1920 gives -8, hence an overhang of
  // 8.
  rcWindow.OffsetRect(-mi.rcMonitor.left, -mi.rcMonitor.top);
  CPoint overhang(0, 0);
  if (bZoomed && rcWindow.left < 0) overhang = CPoint(-rcWindow.left, -rcWindow.top);
  rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
  CRect rcButtons = rcWindow;
  if (bZoomed) rcButtons.DeflateRect(overhang.x, overhang.y, overhang.x, overhang.y);

  // The indexes below need the full set of four buttons, and without a size change the old
  // positions still hold.
  if (m_nRelayoutPending && m_arrButtons.GetSize() == 4) {
    rcButtons.DeflateRect(CDpiScale::ScaleXStep(2), CDpiScale::ScaleYStep(2));
    CMXCaptionButton& close = m_arrButtons[0];
    close.MoveTo(CPoint(rcButtons.right - close.GetRect().Width(), rcButtons.top));
    int x = close.GetRect().left;
    m_arrButtons[1].MoveTo(CPoint(x - m_arrButtons[1].GetRect().Width(), rcButtons.top));
    // Restore ends at the same edge as maximize, the left side of close, since one of the two is
    // shown at a time. Minimize then goes to the left of maximize.
    m_arrButtons[2].MoveTo(CPoint(x - m_arrButtons[2].GetRect().Width(), rcButtons.top));
    x = m_arrButtons[1].GetRect().left;
    m_arrButtons[3].MoveTo(CPoint(x - m_arrButtons[3].GetRect().Width(), rcButtons.top));
    m_nRelayoutPending = 0;
  }

  CRect rcClient;
  GetClientRect(&rcClient);
  int top = CaptionHeight() + FrameHeight();
  if (bZoomed)
    rcClient.OffsetRect(overhang.x, top + overhang.y);
  else
    rcClient.OffsetRect(FrameWidth(), top);
  // GetClientRect starts at (0, 0), so the rectangle was moved to its place in the window first.
  // Without this exclusion the final BitBlt would cover the dialog's contents.
  pDC->ExcludeClipRect(&rcClient);

  CDC memDC;
  memDC.CreateCompatibleDC(pDC);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(pDC, rcWindow.Width(), rcWindow.Height());
  CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
  memDC.FillSolidRect(&rcWindow, m_clrCaption);
  // Border: an outer band in skin colour 86, a line in the frame colour inside it.
  int line = CDpiScale::ScaleXStep(1);
  // The two strokes together fill the scaled frame: a frame of 2 and a line of 1 leave a band of
  // 1. If the line takes it all, the band is 0 and its pass draws nothing.
  int band = CDpiScale::ScaleYStep(2) - line;
  CRect rcEdge = rcWindow;
  for (int pass = 0; pass < 2; ++pass) {
    int t = pass == 0 ? band : line;
    COLORREF c = pass == 0 ? GetSkinColor86() : GetSkinColorFrameBorder();
    if (t > 0) {
      memDC.FillSolidRect(rcEdge.left, rcEdge.top, rcEdge.Width(), t, c);
      memDC.FillSolidRect(rcEdge.left, rcEdge.bottom - t, rcEdge.Width(), t, c);
      memDC.FillSolidRect(rcEdge.left, rcEdge.top, t, rcEdge.Height(), c);
      memDC.FillSolidRect(rcEdge.right - t, rcEdge.top, t, rcEdge.Height(), c);
      // Shrinks the rectangle so that the second pass lands just inside the first.
      rcEdge.DeflateRect(t, t);
    }
  }

  // Visibility follows the zoom state at each paint, and hit testing relies on it to choose
  // between maximize and restore.
  if (m_arrButtons.GetSize() == 4) {
    m_arrButtons[1].SetVisible(!bZoomed);
    m_arrButtons[2].SetVisible(bZoomed);
  }
  CRect rcClip;
  memDC.GetClipBox(&rcClip);
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) m_arrButtons[i].Draw(&memDC, rcClip);
  DrawTitle(&memDC, rcClip);

  pDC->BitBlt(0, 0, rcWindow.Width(), rcWindow.Height(), &memDC, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before both are destroyed at the end of the method.
  memDC.SelectObject(pOldBitmap);
  ReleaseDC(pDC);
}

BOOL CMXDialog::OnNcActivate(BOOL) { return TRUE; }  // the system never draws its caption

void CMXDialog::OnNcMouseMove(UINT, CPoint point) {
  if (!m_nNcTracking) {
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
    tme.hwndTrack = m_hWnd;
    tme.dwHoverTime = 1;
    m_nNcTracking = ::TrackMouseEvent(&tme);
  }
  int nHit = HitTestCaptionButton(ToWindow(point));
  // Over the rest of the frame, any highlight left by a button is taken away.
  if (nHit < 0) {
    ResetCaptionButtons();
    RepaintFrame();
    return;
  }
  // Repaints when the pointer enters another button, not for each move within the same one.
  if (nHit != GetActiveCaptionButton()) {
    ResetCaptionButtons();
    m_arrButtons[nHit].SetActive(TRUE);
    m_arrButtons[nHit].SetHover(TRUE);
    RepaintFrame();
  }
  Default();
}

void CMXDialog::OnNcMouseHover(UINT, CPoint) { m_nNcTracking = 1; }

// A press on one of the buttons is kept from the system, whose own caption button handling would
// otherwise start. Moving and sizing hits go on to it; other hits end here.
void CMXDialog::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  ResetCaptionButtons();
  int nHit = HitTestCaptionButton(ToWindow(point));
  if (nHit >= 0) {
    m_nNcPressed = 1;
    m_arrButtons[nHit].SetActive(TRUE);
    m_arrButtons[nHit].SetPressed(TRUE);
    RepaintFrame();
  } else if (nHitTest == HTCAPTION || (nHitTest >= HTLEFT && nHitTest <= HTBOTTOMRIGHT)) {
    Default();  // the system moves or sizes the window
  }
}

void CMXDialog::OnNcLButtonUp(UINT, CPoint point) {
  m_nNcPressed = 0;
  int nHit = HitTestCaptionButton(ToWindow(point));
  // The command runs when the button under the released pointer is also the active one; a release
  // elsewhere just clears the states.
  if (nHit >= 0 && nHit == GetActiveCaptionButton()) {
    // Copied because m_hWnd cannot be read from this object once the command has destroyed it.
    HWND hWnd = m_hWnd;
    SendMessage(WM_SYSCOMMAND, kSysCommands[nHit], 0);
    // The command may have closed and destroyed the dialog (and with it this object).
    if (!::IsWindow(hWnd) || CWnd::FromHandlePermanent(hWnd) != this) return;
  }
  ResetCaptionButtons();
  RepaintFrame();
}

void CMXDialog::OnNcLButtonDblClk(UINT, CPoint point) {
  // The second press on a button must not also toggle the window between maximised and restored.
  if (HitTestCaptionButton(ToWindow(point)) >= 0) return;
  SendMessage(WM_SYSCOMMAND, IsZoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
}

void CMXDialog::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  CRect rc;
  GetWindowRect(&rc);
  rc.OffsetRect(-rc.left, -rc.top);
  if (IsZoomed()) {
    rc.left += kMaximizedOverhang;
    rc.right -= kMaximizedOverhang;
    rc.bottom -= kMaximizedOverhang;
  }
  // Corner ellipses of size 0 give a plain rectangle, and the region's right and bottom edges are
  // exclusive, hence the + 1. When maximised, the overhang on the left, right and bottom is cut
  // away. The system owns the region after SetWindowRgn, so it is not deleted here.
  SetWindowRgn(::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, 0, 0), TRUE);
  CRect rcClient;
  GetClientRect(&rcClient);
  LayoutClient(rcClient);
}

void CMXDialog::OnMoving(UINT fwSide, LPRECT pRect) {
  CRect rc;
  GetWindowRect(&rc);
  const POINT corners[4] = {{rc.left, rc.top}, {rc.right, rc.top}, {rc.left, rc.bottom}, {rc.right, rc.bottom}};
  BOOL bOff = FALSE;
  for (const POINT& pt : corners)
    if (::MonitorFromPoint(pt, MONITOR_DEFAULTTONULL) == nullptr) bOff = TRUE;
  BOOL bWasOff = m_nOffMonitor;
  m_nOffMonitor = bOff;
  // Also redraws on the first step after the window is back on the monitors, so that parts which
  // were outside get painted. GetWindowRect gives the position before this step, while pRect holds
  // the proposed one.
  if (bOff || bWasOff) RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  CDialogEx::OnMoving(fwSide, pRect);
}

BOOL CMXDialog::OnEraseBkgnd(CDC*) { return FALSE; }  // the derived dialog paints its background
