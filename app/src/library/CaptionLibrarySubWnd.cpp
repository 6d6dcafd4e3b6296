/*
 * Shows the document's enabled captions as a scrolling list of cards ordered by start time. Reload
 * collects and sorts them, LayoutItems gives each caption its rectangles, UpdateScrollRange
 * derives the scroll range from the last card, and EnsureSelectedVisible moves to the selection.
 * The rectangles live in the captions themselves and ignore scrolling; m_nScrollOffset is applied
 * when painting and when testing clicks. A click on an unlocked caption selects it and moves the
 * playhead to its start.
 */
#include "CaptionLibrarySubWnd.h"

#include <algorithm>

#include "CaptionLibraryWnd.h"
#include "DpiScale.h"
#include "LibraryScroll.h"
#include "MemDC2.h"
#include "MontrixApp.h"
#include "SkinTables.h"
#include "TCaption.h"
#include "TDocument.h"
#include "UpdateNotificationData.h"
#include "Viewer.h"

IMPLEMENT_DYNAMIC(CCaptionLibrarySubWnd, CWnd)

BEGIN_MESSAGE_MAP(CCaptionLibrarySubWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

int X(int v) { return CDpiScale::ScaleXStep(v); }
int Y(int v) { return CDpiScale::ScaleYStep(v); }
// The cast is unchecked: it relies on m_items being filled only from CollectCaptions in Reload.
CTCaption* AsCaption(const CTElementHandle& handle) { return static_cast<CTCaption*>(handle.Get()); }

}  // namespace

CCaptionLibrarySubWnd::CCaptionLibrarySubWnd(CCaptionLibraryWnd* page) : m_pPage(page), m_nScrollOffset(0), m_compactFont{} {
  m_compactFont.lfHeight = CDpiScale::ScaleX(14);
  m_compactFont.lfWeight = FW_NORMAL;
  // Seven units are the six letters of the font name and the closing null.
  std::char_traits<WCHAR>::copy(m_compactFont.lfFaceName, u"Tahoma", 7);
}

CCaptionLibrarySubWnd::~CCaptionLibrarySubWnd() = default;

CTDocument* CCaptionLibrarySubWnd::Document() const { return m_pPage ? m_pPage->GetDocument() : nullptr; }

int CCaptionLibrarySubWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (m_scrollBar.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 0, 0), this, IDC_SCROLL)) {
    // A page as large as the range means nothing to scroll; the bar stays hidden and disabled
    // until UpdateScrollRange finds content taller than the window.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 100, 0, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    if (CMontrixApp* app = GetMontrixApp()) m_scrollBar.PrepareImages(app->GetHorizontalScrollDC(), app->GetVerticalScrollDC());
    m_scrollBar.EnableWindow(FALSE);
    m_scrollBar.ShowWindow(SW_HIDE);
  }
  return CWnd::OnCreate(lpCreateStruct);
}

void CCaptionLibrarySubWnd::Reload() {
  m_items.clear();
  if (CTDocument* document = Document()) {
    CTElementList captions;
    document->CollectCaptions(captions, 0);
    for (const CTElementHandle& caption : captions)
      if (caption->IsEnabled()) m_items.push_back(caption);
  }
  // The stable sort keeps captions with equal start times in the order the document delivered
  // them.
  std::stable_sort(m_items.begin(), m_items.end(), [](const CTElementHandle& a, const CTElementHandle& b) {
    return a->GetBegin().ToSeconds() < b->GetBegin().ToSeconds();
  });
  if (m_items.empty()) {
    if (m_scrollBar.m_hWnd) m_scrollBar.ShowWindow(SW_HIDE);
    m_nScrollOffset = 0;
  } else {
    // The order matters: the range is read from the last card's rectangle, and bringing the
    // selection into view needs the page size that the range update stores in the bar.
    LayoutItems();
    UpdateScrollRange(m_scrollBar.m_hWnd ? m_scrollBar.GetScrollPos() : 0);
    EnsureSelectedVisible();
  }
  Invalidate();
  UpdateWindow();
}

void CCaptionLibrarySubWnd::LayoutItems() {
  CRect client;
  GetClientRect(&client);
  // Room for the scroll bar is reserved even while it is hidden, so its appearance does not change
  // the card width and wrap the text anew.
  client.right -= X(17);
  const int cardLeft = client.left + X(87), cardRight = client.right - X(9);
  int c = client.top + Y(20);
  CClientDC dc(this);
  for (const CTElementHandle& handle : m_items) {
    CTCaption* caption = AsCaption(handle);
    CCaptionInfo* info = caption->GetCaptionInfo();
    int e = 0;
    if (info && (!caption->GetText().IsEmpty() || info->GetParagraphCount() > 0)) {
      // The area starts with no height; LayoutCompact receives the width and returns the height
      // that the text needs.
      const RECT area{cardLeft + X(13), c + Y(6), cardRight - X(13), c + Y(6)};
      e = info->LayoutCompact(dc.m_hDC, area, &m_compactFont) + Y(6);
    }
    // Short or empty captions still get a minimum height. With scaling that changes nothing, a
    // first card at 20 with text 10 high has e = 16, raised to 36, so the card spans 20 to 62 and
    // the next one starts at 72.
    e = std::max(e, Y(36));
    caption->SetTextRect(RECT{cardLeft, c, cardRight, c + Y(6) + e});
    caption->SetTimeRect(RECT{client.left + X(11), c, client.left + X(11) + X(72), c + Y(19)});
    c += Y(6) + e + Y(10);
  }
}

// Takes the wished position p and fits it to the content height D and window height H. The cards
// must be laid out first.
void CCaptionLibrarySubWnd::UpdateScrollRange(int p) {
  if (!m_scrollBar.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const int H = client.Height();
  const int D = m_items.empty() ? Y(10) : AsCaption(m_items.back())->GetTextRect().bottom + Y(10);
  // Keeps the view from running past the end after the content shrinks or the window grows: with D
  // = 500, H = 200 and p = 350, p becomes 300.
  if (D > H && p + H > D) p = D - H;
  SCROLLINFO current{sizeof current, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&current, SIF_ALL);
  // The bar is set only when a value differs, which avoids needless redrawing.
  if (current.nMin != 0 || current.nMax != D || current.nPage != UINT(std::max(0, H)) || current.nPos != p) {
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, D, UINT(std::max(0, H)), p, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
    m_nScrollOffset = p;
  }
  if (D > H) {
    m_scrollBar.EnableWindow(TRUE);
    m_scrollBar.ShowWindow(SW_SHOW);
  } else {
    m_scrollBar.ShowWindow(SW_HIDE);
    m_scrollBar.EnableWindow(FALSE);
    m_nScrollOffset = 0;
  }
}

// Scrolls no further than needed to show the first selected caption, and leaves the position alone
// if its card is already in view.
void CCaptionLibrarySubWnd::EnsureSelectedVisible() {
  if (m_items.empty() || !IsWindowVisible() || !m_scrollBar.m_hWnd) return;
  CTCaption* selected = nullptr;
  for (const CTElementHandle& handle : m_items)
    if (handle->IsSelected()) {
      selected = AsCaption(handle);
      break;
    }
  if (!selected) return;
  const RECT card = selected->GetTextRect();
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  int position = info.nPos;
  // The bottom edge is handled first and the top edge second, so a card taller than the page ends
  // up showing its top. With a page of 200 at position 0 and a card from 180 to 260, a margin of
  // 10 gives position 70.
  if (position + int(info.nPage) < card.bottom + Y(10)) position = card.bottom + Y(10) - int(info.nPage);
  if (card.top < position) position = card.top;
  if (position != info.nPos) {
    m_scrollBar.SetScrollPos(position, TRUE);
    m_nScrollOffset = position;
  }
}

int CCaptionLibrarySubWnd::HasSelectedItem() const {
  for (const CTElementHandle& handle : m_items)
    if (handle->IsSelected()) return 1;
  return 0;
}

void CCaptionLibrarySubWnd::Clear() {
  m_items.clear();
  m_nScrollOffset = 0;
  if (m_scrollBar.m_hWnd) m_scrollBar.ShowWindow(SW_HIDE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// Reports the background as erased, since OnPaint fills the whole client area off screen; erasing
// here as well would flicker.
BOOL CCaptionLibrarySubWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionLibrarySubWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  memory.FillSolidRect(&client, GetSkinColorLibraryPaneBk());
  for (const CTElementHandle& handle : m_items) {
    CTCaption* caption = AsCaption(handle);
    // Captions store unscrolled rectangles, so each needs the present offset before it draws.
    caption->SetListScrollOffset(m_nScrollOffset);
    caption->DrawContent(&memory);
  }
}

void CCaptionLibrarySubWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  if (m_scrollBar.m_hWnd) m_scrollBar.MoveWindow(client.right - X(17), 0, X(17), client.Height(), TRUE);
  // A new width can change the text wrapping and so the card heights; the layout must precede the
  // range update.
  LayoutItems();
  UpdateScrollRange(m_scrollBar.m_hWnd ? m_scrollBar.GetScrollPos() : 0);
  EnsureSelectedVisible();
  UpdateWindow();
}

void CCaptionLibrarySubWnd::SetScrollPosition(int position) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // With a range end of 500 and a page of 200, positions are held within 0 to 300; content shorter
  // than the page allows only 0.
  position = std::clamp(position, 0, std::max(0, info.nMax - int(info.nPage)));
  m_scrollBar.SetScrollPos(position, TRUE);
  m_nScrollOffset = position;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CCaptionLibrarySubWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // The end of a scroll action brings no new position, so the last one stays.
  if (nSBCode == SB_ENDSCROLL) {
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
    return;
  }
  SetScrollPosition(LibraryScrollPosition(nSBCode, info));
}

BOOL CCaptionLibrarySubWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  SendWheelAsScroll(this, zDelta, m_scrollBar.m_hWnd);
  return TRUE;
}

void CCaptionLibrarySubWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CTDocument* document = Document();
  if (m_items.empty() || !document) return;
  // The current caption is looked up before the playhead can move; it matters only when the click
  // selects nothing.
  CTCaption* current = document->FindCurrentCaption(1);
  if (!current) current = document->FindCurrentCaption(0);
  // Converts the click to the unscrolled coordinates of the cards: y = 50 with an offset of 120 is
  // tested at 170.
  const CPoint content(point.x, point.y + m_nScrollOffset);
  CTCaption* hit = nullptr;
  for (const CTElementHandle& handle : m_items) {
    CTCaption* caption = AsCaption(handle);
    const RECT card = caption->GetTextRect(), time = caption->GetTimeRect();
    if (PtInRect(&card, content) || PtInRect(&time, content)) {
      hit = caption;
      break;
    }
  }
  IViewer* viewer = document->GetViewer();
  if (hit && !hit->IsLocked()) {
    // The old selection is cleared before the hit is marked, because the reverse order would clear
    // the new one too.
    document->SelectAllElements(0);
    hit->SetSelected(1);
    document->SetPlayheadTime(hit->GetBegin());
    document->RebuildSnapPoints();
    document->UpdateCaptionAtPlayhead();
    document->NotifyPlayheadTime();
    // This may change the scroll offset, so it comes before the redraw.
    EnsureSelectedVisible();
    if (viewer) viewer->Redraw(RECT{0, 0, 0, 0});
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return;
  }
  // A click on a gap or a locked caption lands here and drops the selection if the current caption
  // was part of it.
  if (current && current->IsSelected()) {
    document->SelectAllElements(0);
    if (m_pPage) m_pPage->ShowCaptionAtPlayhead();
    if (viewer) viewer->Redraw(RECT{0, 0, 0, 0});
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  (void)nFlags;
}
