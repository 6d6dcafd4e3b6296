/*
 * Makes a draggable progress bar out of the skinned slider. Moves and the button release are
 * mapped to a value along the channel, and the parent is told with SendMessage, so it has handled
 * the change before the mouse handler goes on. Layout, painting and the press that starts a drag
 * come from the base class.
 */
#include "MXProgress.h"

IMPLEMENT_DYNAMIC(CMXProgress, CMXSlider)

BEGIN_MESSAGE_MAP(CMXProgress, CMXSlider)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CMXProgress::SetPos(int nPos) {
  int nMin = GetRangeMin(), nMax = GetRangeMax();
  if (nPos < nMin) nPos = nMin;
  if (nPos > nMax) nPos = nMax;
  CMXSlider::SetPos(nPos);
  PlaceThumb(PixelOfPos(nPos));
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_FRAME);
}

BOOL CMXProgress::SetPosFromPoint(CPoint point) {
  int nMin = GetRangeMin(), nMax = GetRangeMax();
  int length = m_bHorizontal ? m_rcChannel.Width() : m_rcChannel.Height();
  if (length <= 0) return FALSE;
  int offset = m_bHorizontal ? point.x - m_rcChannel.left : point.y - m_rcChannel.top;
  // Multiplied in 64 bits before dividing, to keep precision and avoid overflow: range 10 to 60,
  // channel 200, offset 80 gives 10 + 50 * 80 / 200 = 30.
  int value = nMin + static_cast<int>(static_cast<long long>(nMax - nMin) * offset / length);
  if (value == GetPos()) return FALSE;
  SetPos(value);
  return TRUE;
}

void CMXProgress::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return;
  if (SetPosFromPoint(point))
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_PROGRESS_CHANGED, GetPos(), 0);
}

void CMXProgress::OnLButtonUp(UINT, CPoint point) {
  if (!m_bDragging) return;
  m_bDragging = 0;
  ReleaseCapture();
  if (SetPosFromPoint(point)) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_PROGRESS_CHANGED, GetPos(), 0);
    UpdateWindow();
  }
}
