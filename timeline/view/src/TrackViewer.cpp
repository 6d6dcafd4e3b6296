// The track viewer window: creation, layout, coordinates, vertical scrolling, painting, the zoom
// reaction, the levels-ready repaint and the following of the playhead. Mouse input is in
// TrackViewerMouse.cpp.
#include "TrackViewer.h"

#include <algorithm>

#include "Alignment.h"
#include "AlignmentManager.h"
#include "DpiScale.h"
#include "DragDropState.h"
#include "SkinTables.h"
#include "TAudioStream.h"
#include "TDocument.h"
#include "TElement.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TimelinePlayheadItem.h"
#include "TimelineSelectionLeftItem.h"
#include "TimelineSelectionRightItem.h"
#include "TrackViewerCommands.h"
#include "UpdateNotificationData.h"
#include "Win32Utils.h"

namespace {

const char16_t kTrackViewerClass[] = u"OrvaneMXTrackViewer";
// The accent colours the selection rectangle, the marker is the bar in the ruler, and the band
// colour lies over the tracks between the selection handles.
const COLORREF kAccent = RGB(0xF9, 0xC2, 0x03);
const COLORREF kSelectionMarker = RGB(0x10, 0xC0, 0x20);
const COLORREF kSelectionBand = RGB(0x23, 0x71, 0xC1);

// Redraw and Invalidate read such a rectangle as a request for the whole window, so callers pass
// four zeros to repaint everything.
bool EmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A solid colour blended over dc's rectangle with a constant alpha.
void BlendColour(CDC* dc, const RECT& r, COLORREF colour, const BLENDFUNCTION& blend) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // AlphaBlend needs a source bitmap, so the colour is first painted into one of the same size.
  CDC temp;
  temp.CreateCompatibleDC(dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, w, h);
  CBitmap* old = temp.SelectObject(&bitmap);
  temp.FillSolidRect(0, 0, w, h, colour);
  dc->AlphaBlend(r.left, r.top, w, h, &temp, 0, 0, w, h, blend);
  // The bitmap is destroyed before the temporary DC, since locals go in reverse order, and it must
  // not be selected at that moment.
  temp.SelectObject(old);
}

}  // namespace

// The document's painting, for the view interface (the timeline library does not know the model).
void IViewer::DrawDocument(CDC* dc, const RECT& rect) {
  if (!m_pViewerDocument) return;
  // The clips mark where the library item being dragged would go.
  CDragDropState* drag = CDragDropState::GetInstance();
  // A kind of 0 is passed when nothing is being dragged, so the marks of the last drag do not stay
  // on the clips.
  m_pViewerDocument->SetLibraryDragKind(drag->IsDragging() ? drag->GetKind() : 0);
  m_pViewerDocument->Draw(dc, rect);
}

IMPLEMENT_DYNAMIC(CTrackViewer, CWnd)

BEGIN_MESSAGE_MAP(CTrackViewer, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_MX_REDRAW_TRACK_VIEWER, OnRedrawViewer)
ON_MESSAGE(WM_MX_AUDIO_LEVELS_READY, OnLevelsReady)
ON_MESSAGE(WM_MX_PLAYBACK_POSITION, OnPlaybackPosition)
ON_COMMAND_RANGE(ID_VIEWER_DELETE, ID_VIEWER_FORWARD_DELETE, OnMenuCommand)
ON_COMMAND_RANGE(ID_TRACK_PASTE, ID_TRACK_MAXIMIZE, OnMenuCommand)
ON_COMMAND_RANGE(ID_ELEMENT_CUT, ID_SELECTION_PASTE, OnMenuCommand)
ON_COMMAND_RANGE(ID_ELEMENT_HIDE_PROPERTIES, ID_SELECTION_PRODUCE, OnMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_TRACK_PASTE, ID_TRACK_MAXIMIZE, OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_ELEMENT_CUT, ID_SELECTION_PASTE, OnUpdateMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_ELEMENT_HIDE_PROPERTIES, ID_SELECTION_PRODUCE, OnUpdateMenuCommand)
END_MESSAGE_MAP()

CTrackViewer::CTrackViewer() {
  // From here on zoom changes arrive in Update, which has to cope with a viewer that has no
  // document yet.
  CTimeline::GetInstance()->Attach(this);
  m_bObserving = TRUE;
}

CTrackViewer::~CTrackViewer() {
  // The scale outlives the viewer (the application ends it): only this observer leaves it.
  if (m_bObserving) CTimeline::GetInstance()->Detach(this);
  // The document's back pointer is cleared only if it still names this viewer; another viewer may
  // have taken the document over.
  if (m_pViewerDocument && m_pViewerDocument->GetViewer() == this) m_pViewerDocument->SetViewer(nullptr);
  if (m_hWnd) DestroyWindow();
}

// Tracks start this far down the client area. Both coordinate conversions use it, and the title
// window's drops add the same scaled 46.
int CTrackViewer::RulerHeight() { return CDpiScale::ScaleYStep(46); }

BOOL CTrackViewer::Create(CWnd* parent, UINT id) {
  RegisterWindowClassOnce(kTrackViewerClass);
  return CWnd::Create(kTrackViewerClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id);
}

int CTrackViewer::OnCreate(LPCREATESTRUCT cs) {
  m_hAccel = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(1997));
  if (m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, CRect(0, 0, 0, 0), this,
                         IDC_TRACK_VIEWER_SCROLL)) {
    // The page is as large as the range, so there is nothing to scroll until SetVerticalScrollPos
    // enters the real numbers.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 100, 0, 0};
    m_scrollBar.SetScrollInfo(&info, TRUE);
  }
  {
    // The inner block gives the window DC back as soon as the ruler bitmaps are built.
    CClientDC dc(this);
    CTimeline::GetInstance()->BuildRulerBitmaps(&dc);
  }
  RegisterDropTarget();
  return CWnd::OnCreate(cs);
}

void CTrackViewer::OnDestroy() {
  // OLE revokes a drop target by its window handle, so this has to happen while the window still
  // exists.
  m_dropTarget.Revoke();
  if (m_scrollBar.m_hWnd) m_scrollBar.DestroyWindow();
  CWnd::OnDestroy();
}

void CTrackViewer::PrepareScrollImages(CDC* horizontal, CDC* vertical) {
  if (m_scrollBar.m_hWnd && horizontal && vertical) m_scrollBar.PrepareImages(horizontal, vertical);
}

void CTrackViewer::SetDocument(CTDocument* document) {
  // Setting the same document again must not cut its link to this viewer, hence the comparison.
  if (m_pViewerDocument && m_pViewerDocument != document && m_pViewerDocument->GetViewer() == this)
    m_pViewerDocument->SetViewer(nullptr);
  m_pViewerDocument = document;
  // These refer to items of the previous document and would dangle after a change; the menu's
  // element and track are dropped for the same reason.
  m_pPressedElement = m_pHoveredElement = nullptr;
  m_nMenuElementId = 0;
  m_menuTrack = CTElementHandle();
  if (document) document->SetViewer(this);
}

// --- the view interface ------------------------------------------------------------------

void CTrackViewer::GetViewRect(RECT& rect) {
  rect = RECT{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &rect);
  // In a window lower than the ruler the top stops at the bottom. A client height of 30 with a
  // ruler of 46 gives an empty view at 30, not one of negative height.
  rect.top = std::min<LONG>(rect.bottom, rect.top + RulerHeight());
}

void CTrackViewer::RelayoutDocument() {
  if (!m_pViewerDocument) return;
  RECT view;
  GetViewRect(view);
  m_pViewerDocument->Layout(view);
}

// Paints before it returns, unlike Invalidate, which leaves the work to the next paint message and
// suits several changes in a row.
void CTrackViewer::Redraw(const RECT& rect) {
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, EmptyArea(rect) ? nullptr : &rect, TRUE);
  ::UpdateWindow(m_hWnd);
}

void CTrackViewer::Invalidate(const RECT& rect) {
  if (m_hWnd) ::InvalidateRect(m_hWnd, EmptyArea(rect) ? nullptr : &rect, TRUE);
}

const CTimelineUnit* CTrackViewer::GetTimeUnit() { return CTimeline::GetInstance()->GetCurrentUnit(); }

// The skin is read on the first call. Later calls return the stored look for as long as
// m_bLookTaken stays set.
const CTrackLook& CTrackViewer::GetTrackLook() {
  if (!m_bLookTaken) {
    m_look = TrackLookFromSkin();
    m_bLookTaken = TRUE;
  }
  return m_look;
}

// Adds the scroll and takes off the ruler: client (100, 200) with a scroll of (300, 50) and a
// ruler of 46 gives (400, 204). TimelineToClient is the exact reverse. Without a document the
// scroll counts as 0.
void CTrackViewer::ClientToTimeline(POINT client, POINT& timeline) const {
  const int sx = m_pViewerDocument ? m_pViewerDocument->GetScrollX() : 0;
  const int sy = m_pViewerDocument ? m_pViewerDocument->GetScrollY() : 0;
  timeline = POINT{client.x + sx, client.y + sy - RulerHeight()};
}

void CTrackViewer::TimelineToClient(POINT timeline, POINT& client) const {
  const int sx = m_pViewerDocument ? m_pViewerDocument->GetScrollX() : 0;
  const int sy = m_pViewerDocument ? m_pViewerDocument->GetScrollY() : 0;
  client = POINT{timeline.x - sx, timeline.y - sy + RulerHeight()};
}

POINT CTrackViewer::TimelineToClient(POINT pt) {
  POINT client;
  TimelineToClient(pt, client);
  return client;
}

HWND CTrackViewer::GetScrollBarWindow() const { return ::IsWindow(m_scrollBar.m_hWnd) ? m_scrollBar.m_hWnd : nullptr; }

HWND CTrackViewer::MainWindow() const { return m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr; }

// The scroll is requested from the root window, not set here. When the viewer is itself the root
// there is nobody to ask.
void CTrackViewer::SendTimelineScroll(int pos, int useScrollWidth) {
  if (HWND main = MainWindow(); main && main != m_hWnd)
    ::SendMessageW(main, WM_MX_UPDATE_TIMELINE_SCROLL, WPARAM(pos), LPARAM(useScrollWidth));
}

// --- layout and vertical scrolling ---------------------------------------------------------

void CTrackViewer::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimised window reports no size. Leaving here keeps the layout and the scroll position for
  // when it comes back.
  if (cx < 1 || cy < 1) return;
  // Read before the document's height changes, so that the old position can be asked for again
  // below.
  const int previous = m_scrollBar.m_hWnd ? m_scrollBar.GetScrollPos() : 0;
  RECT view;
  GetViewRect(view);
  const int bar = CDpiScale::ScaleXStep(17);
  if (m_scrollBar.m_hWnd)
    m_scrollBar.MoveWindow(view.right - bar, RulerHeight(), bar, view.bottom - view.top, TRUE);
  // The document is at least as high as the view. With a view of 400 and tracks of 250 it becomes
  // 400, which equals the page and hides the bar.
  if (m_pViewerDocument)
    m_pViewerDocument->SetHeight(std::max<int>(std::max<LONG>(0, view.bottom - view.top), m_pViewerDocument->GetTracksHeight()));
  // A resize keeps the first visible row where it was.
  SetVerticalScrollPos(previous);
  RelayoutDocument();
  Redraw(RECT{0, 0, 0, 0});
}

// Programmed vertical scrolling goes through here, which keeps the bar and the document at one
// position. A height of 1000 and a page of 400 turn a request for 700 into 600.
void CTrackViewer::SetVerticalScrollPos(int pos) {
  if (!m_pViewerDocument || !m_scrollBar.m_hWnd) return;
  RECT view;
  GetViewRect(view);
  const int height = m_pViewerDocument->GetHeight();
  const int page = view.bottom - view.top;
  if (pos + page > height) pos = height - page;
  // This limit has to come second: with a height of 300 and a page of 400 the line above gives
  // -100, which becomes 0 here.
  pos = std::max(0, pos);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_scrollBar.GetScrollInfo(&info, SIF_ALL);
  // The bar is written only when something differs, which spares redundant redraws; the document's
  // scroll is set together with it.
  if (info.nMin != 0 || info.nMax != height || (int)info.nPage != page || info.nPos != pos) {
    SCROLLINFO next{sizeof next, SIF_RANGE | SIF_PAGE | SIF_POS, 0, height, (UINT)std::max(0, page), pos, 0};
    m_scrollBar.SetScrollInfo(&next, TRUE);
    m_pViewerDocument->SetScrollY(pos);
  }
  // Remembers the height this position belongs to. ScrollAfterAllTrackHeightsChanged needs it as
  // the old height.
  m_nScrollMaximum = height;
  m_scrollBar.ShowWindow(page < height ? SW_SHOW : SW_HIDE);
}

void CTrackViewer::ScrollAfterTrackAdded() {
  if (!m_pViewerDocument) return;
  RECT view;
  GetViewRect(view);
  const int height = m_pViewerDocument->GetHeight(), page = view.bottom - view.top;
  int pos = 0;
  if (page < height) {
    int rest = height;
    // A virtual track in first place is left out of the height to show, so that the view starts at
    // the real tracks.
    CTTrack* first = m_pViewerDocument->GetTrack(0);
    if (first && first == m_pViewerDocument->GetVirtualTrack()) rest -= first->GetHeight();
    // With a height of 1000, a virtual track of 60 and a page of 400 the rest is 940 and the
    // position 1000 - 955 = 45, if 15 scales to itself: a strip of 15 stays above the first real
    // track. With a height of 420 the rest is 360, less than the page, and the view goes to the
    // end at 20. Without a virtual track the result is -15, which is limited to 0.
    pos = rest < page ? height - page : height - (rest + CDpiScale::ScaleY(15));
  }
  SetVerticalScrollPos(pos);
}

void CTrackViewer::ScrollAfterTrackInserted(BOOL keep, int height) {
  if (!m_pViewerDocument) return;
  RECT view;
  GetViewRect(view);
  const int pos = m_scrollBar.GetScrollPos();
  // Unless the position is kept, it moves by the inserted height, so rows pushed down stay where
  // the user sees them: 100 with a new row of 60 becomes 160. The end of the document limits it.
  SetVerticalScrollPos(keep ? pos : std::min<int>(m_pViewerDocument->GetHeight() - (view.bottom - view.top), pos + height));
}

void CTrackViewer::ScrollAfterTrackHeightChanged(int delta) {
  if (!m_pViewerDocument) return;
  RECT view;
  GetViewRect(view);
  const int pos = m_scrollBar.GetScrollPos();
  // The delta may be negative when a track shrinks. If the document is lower than the page the
  // minimum is negative, and SetVerticalScrollPos turns it into 0.
  SetVerticalScrollPos(std::min<int>(m_pViewerDocument->GetHeight() - (view.bottom - view.top), std::max(0, pos + delta)));
}

void CTrackViewer::ScrollAfterAllTrackHeightsChanged() {
  if (!m_pViewerDocument) return;
  RECT view;
  GetViewRect(view);
  const int pos = m_scrollBar.GetScrollPos(), height = m_pViewerDocument->GetHeight();
  // Keeps the distance to the document's bottom. From a height of 800 at 200 to a height of 1000
  // the position becomes 400, and 600 remain below in both cases. It works only while
  // m_nScrollMaximum still holds the old height, so SetVerticalScrollPos must not run between the
  // change and this call.
  SetVerticalScrollPos(std::min<int>(height - (view.bottom - view.top), std::max(0, height + pos - m_nScrollMaximum)));
}

void CTrackViewer::ScrollAfterTrackRemoved(int height) {
  // Moves up by the removed height. The upper limit comes from the document's current height, so
  // that has to be renewed before this call.
  SetVerticalScrollPos(std::max(0, m_scrollBar.GetScrollPos() - height));
}

void CTrackViewer::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  SetFocus();
  if (m_pViewerDocument && m_scrollBar.m_hWnd) {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    m_scrollBar.GetScrollInfo(&info, SIF_ALL);
    int next = info.nPos;
    switch (code) {
      case SB_LINEUP: next -= CDpiScale::ScaleY(20); break;
      case SB_LINEDOWN: next += CDpiScale::ScaleY(20); break;
      case SB_PAGEUP: next -= (int)info.nPage; break;
      case SB_PAGEDOWN: next += (int)info.nPage; break;
      case SB_TOP: next = 0; break;
      case SB_BOTTOM: next = info.nMax - (int)info.nPage; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: next = (int)pos; break;
      default: break;
    }
    // The last position is the range less one page. With a range of 1000 and a page of 400, a line
    // of 20 down from 590 stops at 600.
    next = std::max(0, std::min(next, info.nMax - (int)info.nPage));
    // The end of a scroll action brings no new position; the earlier codes have already applied
    // theirs.
    if (code != SB_ENDSCROLL) {
      m_scrollBar.SetScrollPos(next, TRUE);
      m_pViewerDocument->SetScrollY(next);
      m_pViewerDocument->NotifyKind(CUpdateNotificationData::VerticalScroll);
    }
  }
  CWnd::OnVScroll(code, pos, bar);
}

// --- painting ----------------------------------------------------------------------------------

BOOL CTrackViewer::OnEraseBkgnd(CDC*) { return TRUE; }

void CTrackViewer::OnPaint() {
  CPaintDC paint(this);
  RECT update = paint.m_ps.rcPaint;
  if (EmptyArea(update)) return;
  const int w = update.right - update.left, h = update.bottom - update.top;
  CDC mem;
  mem.CreateCompatibleDC(&paint);
  // The buffer grows in each direction and does not shrink, which saves a new bitmap for most
  // paints. A buffer of 800 by 600 becomes 800 by 700 for an update of 400 by 700.
  if (!m_backBuffer.GetSafeHandle() || m_backBufferSize.cx < w || m_backBufferSize.cy < h) {
    m_backBuffer.DeleteObject();
    m_backBufferSize = SIZE{std::max<LONG>(w, m_backBufferSize.cx), std::max<LONG>(h, m_backBufferSize.cy)};
    m_backBuffer.CreateCompatibleBitmap(&paint, m_backBufferSize.cx, m_backBufferSize.cy);
  }
  CBitmap* old = mem.SelectObject(&m_backBuffer);
  // The update's top left corner lands at (0, 0) of the buffer, which is why PaintInto gets the
  // rectangle and shifts what it draws.
  PaintInto(&mem, update);
  paint.BitBlt(update.left, update.top, w, h, &mem, 0, 0, SRCCOPY);
  // A bitmap can be selected into one DC at a time, so the kept buffer must be free again for the
  // next paint.
  mem.SelectObject(old);
}

// The order makes the layers. The ruler comes after the tracks and the selection rectangle, so it
// covers what is scrolled up behind it; handles and snap marks come last and stay visible on top.
void CTrackViewer::PaintInto(CDC* dc, const RECT& update) {
  // Converts client coordinates to the buffer: with an update starting at x 200, client x 250 is
  // drawn at 50.
  auto local = [&](RECT r) {
    ::OffsetRect(&r, -update.left, -update.top);
    return r;
  };
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  RECT view;
  GetViewRect(view);
  const int ruler = RulerHeight();
  RECT part;
  // Tracks.
  if (::IntersectRect(&part, &view, &update)) {
    RECT r = local(part);
    {
      // Each track paints its whole row: the background is only filled around them.
      const int saved = dc->SaveDC();
      if (m_pViewerDocument)
        for (int32_t t = 0; t < m_pViewerDocument->GetChildCount(); ++t) {
          RECT row = m_pViewerDocument->GetChild(t)->GetClientRect();
          if (!::IntersectRect(&row, &row, &update)) continue;
          const RECT painted = local(row);
          dc->ExcludeClipRect(&painted);
        }
      dc->FillSolidRect(&r, SkinColorAt(51));
      // The excluded rows have to be open again before the document draws, or the tracks would be
      // clipped away.
      dc->RestoreDC(saved);
    }
    DrawDocument(dc, update);
  }
  CTDocument* doc = m_pViewerDocument;
  // The selection rectangle.
  if (m_bBandActive && !EmptyArea(m_rcBand) && doc) {
    // The rectangle is stored in timeline coordinates, so it keeps its place over the clips while
    // the view scrolls.
    RECT band = m_rcBand;
    ::OffsetRect(&band, -doc->GetScrollX(), -doc->GetScrollY() + ruler);
    if (::IntersectRect(&part, &band, &update)) {
      BlendColour(dc, local(part), kAccent, m_bandBlend);
      const int t = CDpiScale::ScaleXStep(1);
      // The frame uses the whole rectangle, not the visible part. Otherwise a partial repaint
      // would draw edges along the border of the update area.
      RECT b = local(band);
      dc->FillSolidRect(b.left, b.top, b.right - b.left, t, kAccent);
      dc->FillSolidRect(b.left, b.bottom - t, b.right - b.left, t, kAccent);
      dc->FillSolidRect(b.left, b.top, t, b.bottom - b.top, kAccent);
      dc->FillSolidRect(b.right - t, b.top, t, b.bottom - b.top, kAccent);
    }
  }
  // A missing handle counts as 0. With neither handle both ends are 0, and no bar or band is
  // drawn.
  const int startX = doc && doc->GetSelectionStartItem() ? doc->GetSelectionStartItem()->GetX() : 0;
  const int endX = doc && doc->GetSelectionEndItem() ? doc->GetSelectionEndItem()->GetX() : 0;
  // The ruler band.
  RECT strip{client.left, client.top, client.right, client.top + ruler};
  if (::IntersectRect(&part, &strip, &update)) {
    RECT r = local(strip);
    dc->FillSolidRect(&r, SkinColorAt(70));
    // The ruler has two parts: unscaled, 46 - 30 = 16 for the upper one and 30 below it for the
    // scale that DrawRuler paints.
    const int lowerTop = CDpiScale::ScaleYStep(46) - CDpiScale::ScaleYStep(30);
    const int line = CDpiScale::ScaleYStep(1);
    dc->FillSolidRect(r.left, r.top + lowerTop, r.right - r.left, r.bottom - (r.top + lowerTop), SkinColorAt(71));
    dc->FillSolidRect(r.left, r.top + lowerTop - line, r.right - r.left, line, SkinColorAt(72));
    dc->FillSolidRect(r.left, r.bottom - line, r.right - r.left, line, SkinColorAt(72));
    CTimeline::GetInstance()->DrawRuler(dc, update, RECT{strip.left, strip.top + lowerTop, strip.right, strip.bottom});
    const int bar = CDpiScale::ScaleYStep(3);
    if (endX > startX)
      dc->FillSolidRect(startX - update.left, strip.bottom - bar - update.top, endX - startX, bar, kSelectionMarker);
  }
  if (!doc) return;
  // The time selection across the tracks.
  RECT selection{startX + 1, view.top, endX, view.bottom};
  // An empty or reversed selection gives no intersection and draws nothing. The alpha of 100 out
  // of 255 lets the clips show through at about 60 percent.
  if (::IntersectRect(&part, &selection, &update))
    BlendColour(dc, local(part), kSelectionBand, BLENDFUNCTION{AC_SRC_OVER, 0, 100, 0});
  // The handles: the playhead's label, the selection handles, the playhead.
  if (CTimelinePlayheadItem* playhead = doc->GetPlayhead()) {
    playhead->DrawTimeLabel(dc, update);
    if (doc->GetSelectionStartItem()) doc->GetSelectionStartItem()->Draw(dc, update);
    if (doc->GetSelectionEndItem()) doc->GetSelectionEndItem()->Draw(dc, update);
    // The playhead is drawn after the selection handles so that it stays visible when it stands on
    // one of them.
    playhead->Draw(dc, update);
  }
  if (CAlignmentManager* snap = doc->GetSnapManager()) snap->DrawHighlights(dc, update, doc->GetScrollX());
}

// --- notifications -------------------------------------------------------------------------

void CTrackViewer::Update(CObservable*, CUpdateNotificationData* data) {
  // Other notifications of the time scale are ignored, and so is a zoom while there is no
  // document.
  if (!data || data->m_nKind != CUpdateNotificationData::ZoomChanged || !m_pViewerDocument) return;
  // The layout comes first, so that the scroll request and the steps after it work with clips
  // placed at the new scale. The scroll is shifted by the amount that came with the zoom: 300 with
  // a value of 50 asks for 350.
  RelayoutDocument();
  SendTimelineScroll(m_pViewerDocument->GetScrollX() + data->m_nValue, 0);
  m_pViewerDocument->RelayoutToolItems();
  m_pViewerDocument->RebuildSnapPoints();
  m_pViewerDocument->LayoutVolumeLine();
  Redraw(RECT{0, 0, 0, 0});
}

LRESULT CTrackViewer::OnRedrawViewer(WPARAM, LPARAM) {
  Redraw(RECT{0, 0, 0, 0});
  return 1;
}

LRESULT CTrackViewer::OnLevelsReady(WPARAM wParam, LPARAM lParam) {
  // The worker names the clip by id and the document by its creation tick: a clip removed or a
  // document replaced meanwhile is simply not found.
  CTDocument* doc = m_pViewerDocument;
  // A tick with its top bit set can arrive sign-extended in a 64-bit parameter, so the comparison
  // uses the low 32 bits.
  if (!doc || static_cast<uint32_t>(lParam) != doc->GetCreationTick()) return 1;
  CTElementHandle element = doc->FindElementById(static_cast<int32_t>(wParam));
  if (!element) return 1;
  element->LayoutVolumeLine();
  // The clip's body (its layer rows, when any, are repainted with it).
  RECT r = element->GetClientRect();
  ::InflateRect(&r, CDpiScale::ScaleX(1), CDpiScale::ScaleY(1));
  // A clip scrolled partly behind the ruler is repainted from the ruler's lower edge down.
  if (r.top < RulerHeight()) r.top = RulerHeight();
  Redraw(r);
  return 1;
}

LRESULT CTrackViewer::OnPlaybackPosition(WPARAM wParam, LPARAM lParam) {
  CTDocument* doc = m_pViewerDocument;
  // The end of the play range (lParam 1) is posted by the controller, which pauses meanwhile: it
  // still puts the playhead at the end, so that the next Play starts again from the beginning.
  if (!doc || (lParam == 0 && (!m_pIsPlaying || !m_pIsPlaying(m_pIsPlayingContext)))) return 0;
  // The area to repaint for the playhead, joined with that of any selection handle at the same x,
  // because the two overlap there and have to be redrawn together.
  auto area = [&] {
    RECT a = doc->GetPlayhead() ? doc->GetPlayhead()->GetPaintArea() : RECT{0, 0, 0, 0};
    for (CTimelineToolItemBase* handle : {static_cast<CTimelineToolItemBase*>(doc->GetSelectionStartItem()),
                                          static_cast<CTimelineToolItemBase*>(doc->GetSelectionEndItem())})
      if (handle && doc->GetPlayhead() && handle->GetX() == doc->GetPlayhead()->GetX()) {
        RECT h = handle->GetPaintArea();
        ::UnionRect(&a, &a, &h);
      }
    return a;
  };
  // The old area, label and x must be taken before the time is set, since they cannot be found
  // afterwards and the old place has to be cleaned.
  const RECT oldArea = area(), oldLabel = doc->GetPlayheadLabelRect();
  const int oldX = doc->GetPlayhead() ? doc->GetPlayhead()->GetX() : 0;
  doc->SetPlayheadTime(CTimeStamp::FromFrames(static_cast<int32_t>(wParam)));
  const RECT newArea = area(), newLabel = doc->GetPlayheadLabelRect();
  // Several frames can fall on one pixel column when zoomed out. Then only the time label changes,
  // and the tracks need no repaint.
  if (::EqualRect(&oldArea, &newArea)) {
    if (!EmptyArea(oldLabel)) {
      ::InvalidateRect(m_hWnd, &oldLabel, FALSE);
      ::UpdateWindow(m_hWnd);
    }
    return 0;
  }
  const int newX = doc->GetPlayhead() ? doc->GetPlayhead()->GetX() : 0;
  // A step to the left during playback means a jump back, so the view returns to the start and is
  // painted in full.
  if (newX < oldX) {
    SendTimelineScroll(0, 0);
    Redraw(RECT{0, 0, 0, 0});
    return 0;
  }
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // There is a playhead at this point: without one both areas are equal and empty, and the
  // function has already returned.
  const int x = doc->GetPlayhead()->GetAbsoluteX(), offset = doc->GetScrollX();
  // Follows the playhead page by page. With an offset of 300 and a width of 800, an x of 1100 is
  // outside, and the timeline is asked to start at 1100.
  if (x >= offset + (client.right - client.left) || x <= offset) {
    SendTimelineScroll(x, 0);
    Redraw(RECT{0, 0, 0, 0});
    return 0;
  }
  RECT columns;
  ::UnionRect(&columns, &oldArea, &newArea);
  // The columns span the full client height because the playhead crosses the ruler and all tracks.
  // Old and new place are repainted in one pass, so no trace stays between them.
  columns.top = client.top;
  columns.bottom = client.bottom;
  RECT labels;
  ::UnionRect(&labels, &oldLabel, &newLabel);
  ::InvalidateRect(m_hWnd, &columns, TRUE);
  if (!EmptyArea(labels)) ::InvalidateRect(m_hWnd, &labels, TRUE);
  ::UpdateWindow(m_hWnd);
  return 1;
}
