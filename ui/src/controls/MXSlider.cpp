/*
 * Paints a trackbar from skin bitmaps and does the dragging itself, while the standard control
 * keeps range and position. Layout places the channel in the client area, PixelOfPos and
 * PlaceThumb turn the position into the thumb's rectangle, and OnPaint reads these stored
 * rectangles. While the mouse is captured, SetPosFromPoint maps points back to values, and the
 * parent is told by a posted message. SetSkin only stores values, so a size change or a call of
 * Layout has to follow before new sizes show.
 */
#include "MXSlider.h"

#include "MemDC2.h"

IMPLEMENT_DYNAMIC(CMXSlider, CSliderCtrl)

BEGIN_MESSAGE_MAP(CMXSlider, CSliderCtrl)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// Blends the part (sx, sy, w, h) of a bitmap at (x, y); nothing for an empty part or no image.
void BlendPart(CDC& dc, HBITMAP hbm, int x, int y, int w, int h, int sx, int sy, const BLENDFUNCTION& blend) {
  if (!hbm || w <= 0 || h <= 0) return;
  HDC src = ::CreateCompatibleDC(dc.GetSafeHdc());
  HGDIOBJ old = ::SelectObject(src, hbm);
  ::AlphaBlend(dc.GetSafeHdc(), x, y, w, h, src, sx, sy, w, h, blend);
  ::SelectObject(src, old);
  ::DeleteDC(src);
}

}  // namespace

CMXSlider::CMXSlider()
    : m_bDragging(0),
      m_bHorizontal(1),
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
      m_clrBackground(0),
      m_hFilledChannel(nullptr),
      m_hEmptyChannel(nullptr),
      m_hThumb(nullptr),
      m_sizeThumb(0, 0),
      m_sizeChannel(0, 0),
      m_rcThumb(0, 0, 0, 0),
      m_rcChannel(0, 0, 0, 0) {}

CMXSlider::~CMXSlider() {
  // Destroyed here, while the members that the message handlers use still exist.
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

// The bitmap handles are stored, not copied, so they must stay valid as long as the control
// paints. The direction has to be set before the window is created, because OnCreate derives the
// style from it.
void CMXSlider::SetSkin(COLORREF clrBackground, HBITMAP hFilledChannel, HBITMAP hEmptyChannel, HBITMAP hThumb,
                        SIZE sizeThumb, SIZE sizeChannel, BOOL bHorizontal) {
  m_clrBackground = clrBackground;
  m_hFilledChannel = hFilledChannel;
  m_hEmptyChannel = hEmptyChannel;
  m_hThumb = hThumb;
  m_sizeThumb = sizeThumb;
  m_sizeChannel = sizeChannel;
  m_bHorizontal = bHorizontal ? 1 : 0;
}

int CMXSlider::PixelOfPos(int nPos) const {
  int nMin = GetRangeMin(), nMax = GetRangeMax();
  // A range of one value has nowhere to go: the thumb stays at the channel's start.
  if (nMax == nMin) return 0;
  int length = m_bHorizontal ? m_rcChannel.Width() : m_rcChannel.Height();
  // The product is formed in 64 bits, as a large position times the channel length could overflow
  // an int. For a range of 0 to 200 and a channel of 100, position 50 gives pixel 25.
  long long pixel = static_cast<long long>(nPos) * length / (nMax - nMin);
  return pixel < 0 ? 0 : static_cast<int>(pixel);
}

// nPixel is where the middle of the thumb lies, counted from the channel's start, so half the
// thumb sticks out at either end. With the channel at 10, pixel 25 and a thumb 12 wide, the left
// edge is 10 + 25 - 6 = 29.
void CMXSlider::PlaceThumb(int nPixel) {
  CRect rc;
  GetClientRect(&rc);
  CPoint at;
  if (!m_bHorizontal)
    at = CPoint((rc.Width() - m_sizeThumb.cx) / 2, m_rcChannel.top + nPixel - m_sizeThumb.cy / 2);
  else
    at = CPoint(m_rcChannel.left + nPixel - m_sizeThumb.cx / 2, (rc.Height() - m_sizeThumb.cy) / 2);
  m_rcThumb = CRect(at, m_sizeThumb);
}

// Centres the channel if there is also room for half a thumb at both ends. Otherwise it starts
// half a thumb from the edge, so that the thumb is whole at the start and any excess falls at the
// far end. With a channel of 100 and a thumb of 20, a width of 160 puts it at 30 and a width of
// 110 at 10.
void CMXSlider::Layout() {
  CRect rc;
  GetClientRect(&rc);
  int w = rc.Width(), h = rc.Height();
  CPoint at;
  if (!m_bHorizontal) {
    at.x = (w - m_sizeChannel.cx) / 2;
    at.y = h >= m_sizeChannel.cy + m_sizeThumb.cy ? (h - m_sizeChannel.cy) / 2 : m_sizeThumb.cy / 2;
  } else {
    at.y = (h - m_sizeChannel.cy) / 2;
    at.x = w < m_sizeChannel.cx + m_sizeThumb.cx ? m_sizeThumb.cx / 2 : (w - m_sizeChannel.cx) / 2;
  }
  m_rcChannel = CRect(at, m_sizeChannel);
  // The thumb follows the new channel at the current position.
  PlaceThumb(PixelOfPos(GetPos()));
}

// Clamped here because the thumb is placed from nPos, not from the value the control holds
// afterwards. The redraw paints at once, so a drag shows without waiting for the message queue.
void CMXSlider::SetPos(int nPos) {
  int nMin = GetRangeMin(), nMax = GetRangeMax();
  if (nPos < nMin) nPos = nMin;
  if (nPos > nMax) nPos = nMax;
  SendMessage(TBM_SETPOS, TRUE, nPos);
  PlaceThumb(PixelOfPos(nPos));
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

// The way back from pixel to value. It returns FALSE when the point maps to the current position,
// which spares a repaint and lets callers skip the notification.
BOOL CMXSlider::SetPosFromPoint(CPoint point) {
  int nMin = GetRangeMin(), nMax = GetRangeMax();
  int length = m_bHorizontal ? m_rcChannel.Width() : m_rcChannel.Height();
  if (length <= 0) return FALSE;  // not laid out yet: no point maps to a value
  int offset = m_bHorizontal ? point.x - m_rcChannel.left : point.y - m_rcChannel.top;
  // A point beyond the channel gives a value outside the range, which SetPos clamps.
  int value = nMin + static_cast<int>(static_cast<long long>(nMax - nMin) * offset / length);
  if (value == GetPos()) return FALSE;
  SetPos(value);
  return TRUE;
}

BOOL CMXSlider::PreTranslateMessage(MSG* pMsg) {
  // Swallowed before dispatch, so the trackbar does not scroll by the wheel.
  if (pMsg->message == WM_MOUSEWHEEL) return TRUE;
  return CSliderCtrl::PreTranslateMessage(pMsg);
}

int CMXSlider::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The style is set before the base class handles the creation.
  if (m_bHorizontal)
    ModifyStyle(TBS_VERT, 0);
  else
    ModifyStyle(0, TBS_VERT);
  return CSliderCtrl::OnCreate(lpCreateStruct);
}

void CMXSlider::OnSize(UINT nType, int cx, int cy) {
  CSliderCtrl::OnSize(nType, cx, cy);
  // The channel depends on the client size, so it is placed anew before the redraw.
  Layout();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// OnPaint fills the whole client area, so erasing first would only flicker.
BOOL CMXSlider::OnEraseBkgnd(CDC*) { return TRUE; }

void CMXSlider::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  CMemDC2 mem(&dc, &rc);
  mem.FillSolidRect(&rc, m_clrBackground);
  int pos = GetPos(), nMax = GetRangeMax();
  const CRect& ch = m_rcChannel;
  if (!m_bHorizontal) {
    // The guard avoids a division by zero. A channel of 200 with a maximum of 100 and position 25
    // gives 50 filled pixels.
    int filled = nMax > 0 ? static_cast<int>(static_cast<double>(ch.Height()) / nMax * pos) : 0;
    filled = filled < 0 ? 0 : (filled > ch.Height() ? ch.Height() : filled);
    BlendPart(mem, m_hFilledChannel, ch.left, ch.top, ch.Width(), filled, 0, 0, m_blend);
    // The source starts at the same offset as the target, so both bitmaps stay in register and
    // only the seam between them moves.
    BlendPart(mem, m_hEmptyChannel, ch.left, ch.top + filled, ch.Width(), ch.Height() - filled, 0, filled, m_blend);
  } else {
    int filled = nMax > 0 ? static_cast<int>(static_cast<double>(ch.Width()) / nMax * pos) : 0;
    filled = filled < 0 ? 0 : (filled > ch.Width() ? ch.Width() : filled);
    BlendPart(mem, m_hFilledChannel, ch.left, ch.top, filled, ch.Height(), 0, 0, m_blend);
    BlendPart(mem, m_hEmptyChannel, ch.left + filled, ch.top, ch.Width() - filled, ch.Height(), filled, 0, m_blend);
  }
  // Drawn last, to lie over the seam of the two channel parts.
  BlendPart(mem, m_hThumb, m_rcThumb.left, m_rcThumb.top, m_rcThumb.Width(), m_rcThumb.Height(), 0, 0, m_blend);
}

void CMXSlider::OnLButtonDown(UINT, CPoint) {
  // The trackbar's own handling is not called: the position does not move on the press.
  if (m_bDragging) return;
  m_bDragging = 1;
  // With the capture, moves and the release arrive even when the pointer leaves the control.
  SetCapture();
}

void CMXSlider::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return;
  if (SetPosFromPoint(point))
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_SLIDER_CHANGED, GetPos(), 0);
}

void CMXSlider::OnLButtonUp(UINT, CPoint point) {
  if (!m_bDragging) return;
  m_bDragging = 0;
  ReleaseCapture();
  SetPosFromPoint(point);
  // Posted on each release that ends a drag, even if the value did not move, so the parent also
  // learns of the end.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_SLIDER_CHANGED, GetPos(), 0);
}
