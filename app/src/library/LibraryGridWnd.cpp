/*
 * Provides the scrolling and painting for library grids, while derived classes measure, place and
 * draw the content. Relayout moves the scroll bar, asks CalcContentHeight for the height, settles
 * the scroll offset and then passes the remaining area and that offset to LayoutContent. Resizing
 * and scrolling both go through it, so item positions follow the offset. Painting goes to a memory
 * bitmap through DrawContent.
 */
#include "LibraryGridWnd.h"

#include <algorithm>

#include "DpiScale.h"
#include "LibraryScroll.h"
#include "MemDC2.h"
#include "MontrixApp.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CLibraryGridWnd, CWnd)

BEGIN_MESSAGE_MAP(CLibraryGridWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

CLibraryGridWnd::CLibraryGridWnd() : m_bScrollShown(FALSE), m_nScrollOffset(0) {}

CLibraryGridWnd::~CLibraryGridWnd() = default;

int CLibraryGridWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 0, 0), this, IDC_SCROLL)) {
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 100, 100, 0, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    if (CMontrixApp* app = GetMontrixApp()) m_scrollBar.PrepareImages(app->GetHorizontalScrollDC(), app->GetVerticalScrollDC());
  }
  return CWnd::OnCreate(lpCreateStruct);
}

void CLibraryGridWnd::Relayout() {
  CRect client;
  GetClientRect(&client);
  if (m_scrollBar.m_hWnd)
    m_scrollBar.MoveWindow(client.right - CDpiScale::ScaleXStep(17), 0, CDpiScale::ScaleXStep(17), client.Height(), TRUE);
  // Must precede LayoutItems, as it decides whether the bar takes up width and corrects the offset
  // that the items are placed with.
  UpdateScroll(client);
  LayoutItems(client);
}

void CLibraryGridWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Relayout();
  UpdateWindow();
}

void CLibraryGridWnd::UpdateScroll(const CRect& client) {
  if (client.IsRectEmpty() || !m_scrollBar.m_hWnd) return;
  m_scrollBar.ShowWindow(SW_HIDE);
  int h = CalcContentHeight(client);
  const int H = client.Height();
  // Content exactly as high as the window needs no bar.
  const BOOL needed = H < h;
  m_scrollBar.EnableWindow(needed);
  m_scrollBar.ShowWindow(needed ? SW_SHOW : SW_HIDE);
  m_bScrollShown = needed;
  if (!needed) {
    m_nScrollOffset = 0;
    // With range and page equal there is nothing to scroll, which matches the offset of zero.
    h = H;
  } else if (h - H < m_nScrollOffset) {
    // Pulls the view back when the content's end would rise above the window's bottom: with h =
    // 390, H = 300 and an offset of 120, the offset becomes 90.
    m_nScrollOffset = h - H;
  }
  SCROLLINFO current{sizeof current, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&current, SIF_ALL);
  // Skips setting the bar when nothing changed, to spare a redraw.
  if (current.nMin == 0 && current.nMax == h && current.nPage == UINT(H) && current.nPos == m_nScrollOffset) return;
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, h, UINT(H), m_nScrollOffset, 0};
  m_scrollBar.SetScrollInfo(&info, TRUE);
}

void CLibraryGridWnd::LayoutItems(const CRect& client) {
  if (client.IsRectEmpty()) return;
  CRect content = client;
  // The bar's width is taken off only while it is shown, so the content widens when the bar goes.
  if (m_bScrollShown) content.right -= CDpiScale::ScaleXStep(17);
  content.DeflateRect(CDpiScale::ScaleXStep(12), CDpiScale::ScaleYStep(6));
  LayoutContent(content, m_nScrollOffset);
}

void CLibraryGridWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  SetFocus();
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // The largest offset puts the content's end at the window's bottom; the lower bound of zero
  // keeps the limits for clamp in order.
  const int m = std::max(0, info.nMax - int(info.nPage));
  const int position = std::clamp(LibraryScrollPosition(nSBCode, info), 0, m);
  m_scrollBar.SetScrollPos(position, TRUE);
  m_nScrollOffset = position;
  // Item rectangles already include the offset, so scrolling has to place them again before the
  // repaint.
  Relayout();
  Invalidate(TRUE);
  UpdateWindow();
  CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CLibraryGridWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  SendWheelAsScroll(this, zDelta, m_scrollBar.m_hWnd);
  return TRUE;
}

// OnPaint covers the whole client area, so erasing first would only cause flicker.
BOOL CLibraryGridWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CLibraryGridWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  memory.FillSolidRect(&client, GetSkinColorLibraryPaneBk());
  DrawContent(&memory);
}
