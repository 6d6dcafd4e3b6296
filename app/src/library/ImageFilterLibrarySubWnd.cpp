/*
 * Handles the mouse for the grid of image filters and leaves layout and drawing to a render
 * object. A press highlights the item under it and arms a drag, and moving far enough starts that
 * drag. The render object's highlight links these steps, as it names the item to be dragged.
 */
#include "ImageFilterLibrarySubWnd.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CImageFilterLibrarySubWnd, CLibraryGridWnd)

BEGIN_MESSAGE_MAP(CImageFilterLibrarySubWnd, CLibraryGridWnd)
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CImageFilterLibrarySubWnd::CImageFilterLibrarySubWnd()
    : m_bButtonDown(FALSE), m_bDragArmed(FALSE), m_ptPress(0, 0), m_pRender(std::make_shared<CImageFilterRender>()) {}

CImageFilterLibrarySubWnd::~CImageFilterLibrarySubWnd() = default;

int CImageFilterLibrarySubWnd::CalcContentHeight(const CRect& client) {
  return m_pRender ? m_pRender->CalcLayout(client) : 0;
}

void CImageFilterLibrarySubWnd::LayoutContent(const CRect& content, int offset) {
  if (m_pRender) m_pRender->LayoutItems(content, offset);
}

void CImageFilterLibrarySubWnd::DrawContent(CDC* pDC) {
  if (m_pRender) m_pRender->DrawAll(pDC);
}

BOOL CImageFilterLibrarySubWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest != HTCLIENT) return CLibraryGridWnd::OnSetCursor(pWnd, nHitTest, message);
  CPoint point;
  GetCursorPos(&point);
  ScreenToClient(&point);
  // The hit test also moves the highlight, hence the repaint below.
  const bool over = m_pRender && m_pRender->HoverHitTest(point);
  ::SetCursor(::LoadCursorW(nullptr, over ? IDC_SIZEALL : IDC_ARROW));
  Invalidate(FALSE);
  return 0;
}

void CImageFilterLibrarySubWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // Capture keeps the move and release messages coming when the pointer leaves the window.
  SetCapture();
  m_bButtonDown = TRUE;
  m_ptPress = point;
  if (m_pRender && m_pRender->PressHitTest(point)) Invalidate(FALSE);
  // PressHitTest has just matched the highlight to this point, so a press on empty space arms
  // nothing.
  if (m_pRender && m_pRender->GetHighlightedItem()) m_bDragArmed = TRUE;
  CLibraryGridWnd::OnLButtonDown(nFlags, point);
}

void CImageFilterLibrarySubWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (GetCapture() == this) ReleaseCapture();
  m_bButtonDown = m_bDragArmed = FALSE;
  CLibraryGridWnd::OnLButtonUp(nFlags, point);
}

void CImageFilterLibrarySubWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bButtonDown && (nFlags & MK_LBUTTON) && m_bDragArmed) {
    FILTER_ITEM* item = m_pRender ? m_pRender->GetHighlightedItem() : nullptr;
    // Travel beyond the limit on either axis is enough; smaller movements still count as a click.
    if (item && (std::abs(point.x - m_ptPress.x) > kDragDistance || std::abs(point.y - m_ptPress.y) > kDragDistance)) {
      // Disarmed before the drag begins, so one press starts at most one drag.
      m_bDragArmed = FALSE;
      CRect rect = item->m_rcItem;
      ClientToScreen(&rect);
      item->StartDrag(rect);
      m_pRender->ClearHighlight();
      Invalidate(TRUE);
      UpdateWindow();
    }
  } else if (m_pRender && m_pRender->HoverHitTest(point)) {
    Invalidate(TRUE);
    UpdateWindow();
  }
  CLibraryGridWnd::OnMouseMove(nFlags, point);
}
