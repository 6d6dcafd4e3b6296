// The track viewer's mouse input: press, drag, release, double click, right click, leave, wheel
// and cursor. The elements' own handlers decide what a press grabbed; the drags that span many
// moves run here and end on release in one undoable command issued through the document.
#include <algorithm>
#include <cstdlib>

#include "AlignmentManager.h"
#include "AppServices.h"
#include "AudioControlLine.h"
#include "DpiScale.h"
#include "TAudioStream.h"
#include "TDocument.h"
#include "TElement.h"
#include "Timeline.h"
#include "TimelinePlayheadItem.h"
#include "TimelineSelectionLeftItem.h"
#include "TimelineSelectionRightItem.h"
#include "Command.h"
#include "LayerProperty.h"
#include "ToolTipDlg.h"
#include "MultiLanguage.h"
#include "TransitionProperty.h"
#include "TrackViewer.h"
#include "UpdateNotificationData.h"

namespace {

// Zero or negative width or height counts as empty; callers use this to skip a repaint or to leave
// a rectangle unshifted.
bool NoArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Where the ruler handles and the playhead's label are painted (client coordinates).
RECT HandlesPaintArea(CTDocument* doc) {
  // UnionRect ignores empty rectangles, so this zero seed does not pull the client origin into the
  // result.
  RECT area{0, 0, 0, 0};
  for (CTimelineToolItemBase* item : {static_cast<CTimelineToolItemBase*>(doc->GetPlayhead()),
                                      static_cast<CTimelineToolItemBase*>(doc->GetSelectionStartItem()),
                                      static_cast<CTimelineToolItemBase*>(doc->GetSelectionEndItem())})
    if (item) {
      RECT r = item->GetPaintArea();
      ::UnionRect(&area, &area, &r);
    }
  RECT label = doc->GetPlayheadLabelRect();
  ::UnionRect(&area, &area, &label);
  return area;
}

// Orders the corners, because a band can be dragged in either direction: (50,10) and (20,40) give
// left 20, top 10, right 50, bottom 40.
RECT Normalised(POINT a, POINT b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

BOOL CTrackViewer::PreTranslateMessage(MSG* pMsg) {
  // Accelerators get the key before normal dispatch; returning TRUE marks the message as consumed.
  if (m_hAccel && ::TranslateAcceleratorW(m_hWnd, m_hAccel, pMsg)) return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// Expanded content is tested first and wins over whatever the ordinary hit test would find at the
// same point.
CTElement* CTrackViewer::HitTestElement(POINT timeline) {
  if (!m_pViewerDocument) return nullptr;
  if (CTElement* expanded = m_pViewerDocument->HitTestExpanded(timeline)) return expanded;
  return m_pViewerDocument->HitTest(timeline);
}

// Takes only the horizontal extent of the area and stretches it from the top of the window to the
// bottom of the view. The emptiness test has to come first, since the stretch would give height to
// an area that had none.
void CTrackViewer::RedrawHandlesArea(RECT area) {
  if (NoArea(area)) return;
  RECT view;
  GetViewRect(view);
  area.top = 0;
  area.bottom = view.bottom;
  Redraw(area);
}

// Begins a gesture. Capture is taken before the early returns, so a press on an empty document
// also holds it until OnLButtonUp lets go. A press on the ruler goes to the tool items, one below
// it to the element under the pointer.
void CTrackViewer::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  SetCapture();
  CTDocument* doc = m_pViewerDocument;
  // State left by an earlier gesture is wiped here, so an old flag can neither steer the coming
  // moves nor issue a command on release.
  m_bBandActive = m_bTrimming = m_bMoving = m_bPressInRuler = FALSE;
  m_bLayerResizing = m_bLayerMoving = m_bTransitionResizing = FALSE;
  m_pPressedElement = nullptr;
  // ElementDrag and OnLButtonUp choose their path by these two pointers, so each press has to
  // start with both null.
  m_pDraggedLayer = nullptr;
  m_pDraggedTransition = nullptr;
  m_ptPress = m_ptLastMove = point;
  if (!doc || doc->IsEmpty()) return;
  RECT view;
  GetViewRect(view);
  if (point.y < RulerHeight()) {
    m_bPressInRuler = TRUE;
    m_ptRuler = point;
    doc->HitTestToolItems(point);
    ShowSelectionHandleTip(FALSE);
    RECT area;
    // Measured before DragToolItem moves anything; the repaint must cover the old position as well
    // as the new one.
    const RECT before = HandlesPaintArea(doc);
    if (doc->DragToolItem(point, area, TRUE)) {
      doc->NotifyPlayheadMoved();
      RECT caption = doc->UpdateCaptionAtPlayhead();
      // Moved down by the ruler height to line up with the client rectangles it is joined with. An
      // empty rectangle stays as it is and adds nothing to the union.
      if (!NoArea(caption)) ::OffsetRect(&caption, 0, RulerHeight());
      RECT both;
      ::UnionRect(&both, &before, &area);
      ::UnionRect(&both, &both, &caption);
      RedrawHandlesArea(both);
    }
    // When the computed width is smaller than the current one, the document shrinks, but not below
    // what is on screen: a view 800 wide scrolled by 200 keeps a width of 1000.
    if (doc->ComputeTimelineWidth(view) < doc->GetWidth()) {
      doc->SetWidth(view.right - view.left + doc->GetScrollX());
      SendTimelineScroll(doc->GetScrollX(), 0);
    }
    return;
  }
  POINT timeline;
  ClientToTimeline(point, timeline);
  CTElement* element = HitTestElement(timeline);
  // Stored before the element's handler is asked, so the element still gets the release when its
  // handler declines the press.
  m_pPressedElement = element;
  if (!element || !element->OnLButtonDown(flags, timeline)) return;
  // Pressing a container starts a selection band instead of a move. The anchor is kept in timeline
  // coordinates, so it stays on the same content while the view scrolls under the pointer.
  if (element->IsContainer()) {
    m_bBandActive = TRUE;
    m_ptBandAnchor = timeline;
    m_rcBand = RECT{timeline.x, timeline.y, timeline.x, timeline.y};
  }
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
}

// Without the left button this is hovering; with it, the move goes to the ruler, band or element
// drag, in that order, according to what OnLButtonDown recorded.
void CTrackViewer::OnMouseMove(UINT flags, CPoint point) {
  // Back to the arrow on each move; Hover sets another kind if the element asks for one.
  m_nCursorKind = 0;
  if (!(flags & MK_LBUTTON)) {
    // TrackMouseEvent delivers a single leave notice per request, so it is armed again on the
    // first move after OnMouseLeave clears the flag.
    if (!m_bLeaveTracking) {
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
      m_bLeaveTracking = ::TrackMouseEvent(&track);
    }
    Hover(point);
    return;
  }
  // A held button without our capture belongs to a press made elsewhere or to a gesture that lost
  // the capture, so it drags nothing here.
  if (!m_pViewerDocument || ::GetCapture() != m_hWnd) return;
  if (m_bPressInRuler) {
    if (point != CPoint(m_ptPress)) {
      RulerDrag(point);
      ShowSelectionHandleTip(TRUE);
    }
    return;
  }
  if (m_bBandActive) {
    BandDrag(point);
    return;
  }
  if (m_pPressedElement && !m_pPressedElement->IsLocked() && m_pPressedElement->IsEnabled()) ElementDrag(flags, point);
}

void CTrackViewer::RulerDrag(POINT point) {
  CTDocument* doc = m_pViewerDocument;
  // Ruler items follow x alone; purely vertical movement is dropped.
  if (point.x == m_ptRuler.x) return;
  m_ptRuler = point;
  const RECT before = HandlesPaintArea(doc);
  RECT area;
  // The playhead's tooltip flag serves as the sign that it is the grabbed item. The playhead
  // notice and caption update are skipped when a selection handle is dragged.
  const BOOL playheadGrabbed = doc->GetPlayhead() && doc->GetPlayhead()->GetShowToolTip();
  if (!doc->DragToolItem(point, area, FALSE)) return;
  if (playheadGrabbed) {
    doc->NotifyPlayheadMoved();
    doc->UpdateCaptionAtPlayhead();
  }
  RECT both;
  ::UnionRect(&both, &before, &area);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // The height is stretched to the whole client area first, so the emptiness test below
  // effectively checks the width.
  both.top = 0;
  both.bottom = client.bottom;
  if (NoArea(both)) return;
  Redraw(both);
  if (both.left <= client.left && both.right >= client.right) doc->LayoutVolumeLine();
}

// Scrolls by the distance the pointer has gone past the view, so pulling further scrolls faster:
// with the bottom at 400, y = 415 adds 15 to the scroll position. Inside the view nothing happens.
void CTrackViewer::AutoScrollVertically(POINT client, const RECT& view) {
  CTDocument* doc = m_pViewerDocument;
  if (client.y < view.top)
    SetVerticalScrollPos(doc->GetScrollY() - (view.top - client.y));
  else if (client.y > view.bottom)
    SetVerticalScrollPos(doc->GetScrollY() + (client.y - view.bottom));
}

void CTrackViewer::BandDrag(POINT point) {
  CTDocument* doc = m_pViewerDocument;
  RECT view;
  GetViewRect(view);
  // Remembered before any scrolling, so the end of the method can tell whether the vertical
  // position changed and a notification is due.
  const int scrollY = doc->GetScrollY();
  AutoScrollVertically(point, view);
  // On the left, scrolling starts once the pointer leaves the window; on the right, it starts a
  // margin earlier. With view.right at 800 and a margin of 30, x = 780 scrolls by 10.
  if (point.x < 0)
    SendTimelineScroll(doc->GetScrollX() - std::abs((int)point.x), 0);
  else if (point.x > view.right - CDpiScale::ScaleX(30))
    SendTimelineScroll(doc->GetScrollX() + (point.x - (view.right - CDpiScale::ScaleX(30))), 0);
  POINT timeline;
  // Converted after the scrolling above, so the moving corner matches the content now under the
  // pointer.
  ClientToTimeline(point, timeline);
  // Rebuilt from the fixed anchor on each move, so the band can shrink or flip over as well as
  // grow.
  m_rcBand = Normalised(m_ptBandAnchor, timeline);
  doc->SelectInRect(m_rcBand);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
  if (scrollY != doc->GetScrollY()) doc->NotifyKind(CUpdateNotificationData::VerticalScroll);
}

// Picks one kind of drag per move, in order of priority: volume control point, volume line,
// transition, layer, edge trim, then moving the elements. The order matters because the pressed
// element is also set when something inside it was grabbed.
void CTrackViewer::ElementDrag(UINT flags, POINT client) {
  // Windows can report a move without a change of position; repeating the work for it would be
  // wasted.
  if (client.x == m_ptLastMove.x && client.y == m_ptLastMove.y) return;
  CTDocument* doc = m_pViewerDocument;
  CTElement* element = m_pPressedElement;
  POINT timeline;
  ClientToTimeline(client, timeline);
  if (element->HasEditableAudio() && !element->IsResizing()) {
    if (auto* sound = dynamic_cast<CTAudioStream*>(element); sound && sound->GetVolumeLine()) {
      if (element->IsDraggingControlPoint()) {
        sound->GetVolumeLine()->DragControlPoint(timeline);
        m_ptLastMove = client;
        return;
      }
      if (element->IsDraggingVolumeLine()) {
        sound->GetVolumeLine()->DragLine(timeline);
        m_ptLastMove = client;
        return;
      }
    }
  }
  // A pressed transition takes the drag even when it is not grabbed; without this return the
  // element itself would start to move. The layer branch below works the same way.
  if (m_pDraggedTransition) {
    if (m_pDraggedTransition->IsGrabbed()) TransitionDrag(timeline);
    m_ptLastMove = client;
    return;
  }
  if (m_pDraggedLayer) {
    if (element->IsLayersExpanded()) LayerDrag(timeline);
    m_ptLastMove = client;
    return;
  }
  if (element->IsResizing()) {
    TrimDrag(flags, client, timeline);
  } else if (element->CanMove() && !element->IsContainer()) {
    // The first real move marks the gesture as a move, which makes OnLButtonUp call
    // EndMoveElements; a plain click does not reach that call.
    if (!m_bMoving) {
      m_bMoving = TRUE;
      doc->SetScrollWidth(doc->GetWidth());
    }
    if (doc->DragMoveElements(static_cast<int32_t>(flags), timeline)) {
      RECT view;
      GetViewRect(view);
      AutoScrollVertically(client, view);
      bool scrolled = false;
      // Scrolls left by the overshoot but stops at zero: at scroll 10 with x = -25 the result is
      // 0, not -15.
      if (client.x < view.left && doc->GetScrollX() > 0) {
        doc->SetScrollX(std::max(0, doc->GetScrollX() - std::abs((int)client.x)));
        scrolled = true;
      } else if (client.x + CDpiScale::ScaleX(45) > view.right) {
        // The right margin makes scrolling start before the edge: with view.right at 800 and a
        // margin of 45, x = 780 scrolls by 25.
        doc->SetScrollX(doc->GetScrollX() + client.x + CDpiScale::ScaleX(45) - view.right);
        scrolled = true;
      }
      if (!scrolled) doc->RelayoutMovedVolumeLines();
      // During the drag the scroll width is only raised to the document width, not lowered, so the
      // range does not shrink under the pointer. OnLButtonUp resets it to 0.
      if (doc->GetScrollWidth() < doc->GetWidth()) doc->SetScrollWidth(doc->GetWidth());
      CUpdateNotificationData data(CUpdateNotificationData::ElementsChanged);
      data.m_nValue = 1;
      doc->Notify(&data);
    }
  }
  m_ptLastMove = client;
}

// Changes the layer live on each move and saves just its starting time, which OnLButtonUp hands to
// the document to make one command out of the whole drag.
void CTrackViewer::LayerDrag(POINT timeline) {
  CLayerProperty* layer = m_pDraggedLayer;
  if (layer->IsDraggingEdge()) {
    // The starting time has to be read once, before the first DragResize alters it. Which edge is
    // held is saved too, because the release needs it to know whether that time was a begin or an
    // end.
    if (!m_bLayerResizing) {
      m_bLayerResizing = TRUE;
      m_bLayerLeftEdge = layer->IsDraggingLeftEdge();
      if (m_bLayerLeftEdge)
        layer->GetBeginTime(m_dragStartTime);
      else
        layer->GetEndTime(m_dragStartTime);
    }
    layer->DragResize(timeline);
  } else {
    if (!m_bLayerMoving) {
      m_bLayerMoving = TRUE;
      layer->GetBeginTime(m_dragStartTime);
    }
    layer->DragMove(timeline);
  }
  RelayoutDocument();
  Redraw(RECT{0, 0, 0, 0});
}

void CTrackViewer::TransitionDrag(POINT timeline) {
  CTransitionProperty* transition = m_pDraggedTransition;
  // What is saved here is the original duration, not a point in time as in the trim and layer
  // drags that share m_dragStartTime. It must be read before DragHandle changes it.
  if (!m_bTransitionResizing) {
    m_bTransitionResizing = TRUE;
    m_dragStartTime = transition->GetDuration();
  }
  transition->DragHandle(timeline.x, GetTimeUnit());
  RelayoutDocument();
  Redraw(RECT{0, 0, 0, 0});
  ShowTransitionTimeTip(transition, TRUE);
}

// Trims the pressed element live, with snapping, edge scrolling and a time tip. The document gets
// the starting times on release through ResizeElement.
void CTrackViewer::TrimDrag(UINT flags, POINT client, POINT timeline) {
  CTDocument* doc = m_pViewerDocument;
  CTElement* element = m_pPressedElement;
  // Leaves before m_bTrimming is set, so an element that cannot be resized causes no resize
  // command on release.
  if (!element->CanResize()) return;
  const bool left = element->IsResizingLeft();
  if (!m_bTrimming) {
    m_bTrimming = TRUE;
    doc->SetScrollWidth(doc->GetWidth());
    // Both the timeline position and the internal time of the held edge are saved before the first
    // change, since OnLButtonUp passes the pair to ResizeElement.
    m_dragStartTime = left ? element->GetBegin() : element->GetEnd();
    m_dragStartInternalTime = left ? element->GetInternalBegin() : element->GetInternalEnd();
  }
  // The old outline is needed for the repaint, otherwise a shrinking element would leave its
  // former edge on screen.
  const RECT before = element->GetScrolledRect();
  CAlignmentManager* snap = doc->GetSnapManager();
  // Holding Ctrl turns snapping off for this move; highlights from an earlier snapped move are
  // cleared so they do not linger.
  if ((flags & MK_CONTROL) || !snap) {
    if (snap) snap->ClearHighlights();
    element->DragResize(timeline.x);
  } else {
    // The order matters: the snap manager is told of the resize first, the edge then follows the
    // pointer, and the snap corrects the edge where it ended up.
    snap->BeginResize(element);
    element->DragResize(timeline.x);
    snap->SnapResizedEdge(element);
  }
  doc->MoveTo(CTimeStamp(0, 0, 30));
  RelayoutDocument();
  // Read after the relayout, so it reflects the trimmed and possibly snapped edge.
  const RECT after = element->GetScrolledRect();
  RECT area;
  ::UnionRect(&area, &before, &after);
  RECT clientRect;
  ::GetClientRect(m_hWnd, &clientRect);
  area.top = 0;
  area.bottom = clientRect.bottom;
  ::InflateRect(&area, CDpiScale::ScaleXStep(12), 0);
  bool scrolled = false;
  if (client.x < clientRect.left && doc->GetScrollX() > 0) {
    SendTimelineScroll(doc->GetScrollX() - std::abs((int)client.x), 1);
    scrolled = true;
  } else if (client.x + CDpiScale::ScaleX(45) > clientRect.right) {
    SendTimelineScroll(doc->GetScrollX() + client.x + CDpiScale::ScaleX(45) - clientRect.right, 1);
    scrolled = true;
  }
  if (doc->GetScrollWidth() < doc->GetWidth()) doc->SetScrollWidth(doc->GetWidth());
  // The strip was measured before the scroll and no longer matches the screen once the content has
  // shifted, so it is used only when nothing scrolled.
  if (scrolled) {
    Redraw(RECT{0, 0, 0, 0});
  } else {
    element->LayoutVolumeLine();
    Redraw(area);
  }
  ShowElementTimeTip(element, TRUE);
}

// Ends whichever gesture ran. Commands are issued first, then the element handles the release, and
// the pointers and the capture are given up last.
void CTrackViewer::OnLButtonUp(UINT flags, CPoint point) {
  if (m_pTimeTip) HideToolTip(m_pTimeTip);
  CTDocument* doc = m_pViewerDocument;
  // Saved because the flag is cleared at once, while the closing redraw still depends on it.
  const BOOL wasBand = m_bBandActive;
  m_ptPress = m_ptLastMove = m_ptRuler = POINT{0, 0};
  m_bBandActive = FALSE;
  m_rcBand = RECT{0, 0, 0, 0};
  if (doc) {
    if (m_bPressInRuler) doc->EndToolItemDrag();
    doc->MoveTo(CTimeStamp(0, 0, 30));
    CTElement* element = m_pPressedElement;
    // Set only once a trim has really begun, so a click on an edge issues no command. The element
    // already has its new size; the saved starting times describe the state before the drag.
    if (m_bTrimming) {
      m_bTrimming = FALSE;
      doc->SetScrollWidth(0);
      if (element) doc->ResizeElement(element, element->IsResizingLeft() ? 1 : 0, m_dragStartTime, m_dragStartInternalTime);
    }
    // These flags are set on the first drag step, so pressing a layer or transition without
    // dragging it commits nothing.
    if (m_bLayerResizing && m_pDraggedLayer) doc->ResizeFilterLayer(m_pDraggedLayer, m_bLayerLeftEdge, m_dragStartTime);
    if (m_bLayerMoving && m_pDraggedLayer) doc->MoveFilterLayer(m_pDraggedLayer, m_dragStartTime);
    if (m_bTransitionResizing && m_pDraggedTransition) doc->UpdateTransitionTime(m_pDraggedTransition, m_dragStartTime);
    m_bLayerResizing = m_bLayerMoving = m_bTransitionResizing = FALSE;
    if (m_bMoving) {
      doc->SetScrollWidth(0);
      doc->EndMoveElements();
    }
    doc->SetDragging(FALSE);
    if (CAlignmentManager* snap = doc->GetSnapManager()) {
      snap->ClearDocks();
      snap->ClearHighlights();
    }
    if (element) {
      POINT timeline;
      ClientToTimeline(point, timeline);
      if (element->OnLButtonUp(flags, timeline)) {
        doc->NotifySelectionChanged(0);
        RelayoutDocument();
      }
      // Must follow the ResizeElement call above, which still asks IsResizingLeft for the side
      // that was held.
      if (element->IsResizing()) element->SetResizing(0, 0, 0);
    }
    if (wasBand || element) Redraw(RECT{0, 0, 0, 0});
  }
  m_bMoving = m_bPressInRuler = FALSE;
  m_pPressedElement = nullptr;
  m_pDraggedLayer = nullptr;
  m_pDraggedTransition = nullptr;
  // Released only if this window still holds it, and after the gesture state is cleared, because
  // ReleaseCapture sends a capture-changed message straight away.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // Posted, not sent, so the main window deals with it after this handler has returned.
  if (HWND main = MainWindow(); main && main != m_hWnd) ::PostMessageW(main, WM_MX_UNDO_CHANGED, 0, 0);
}

void CTrackViewer::OnLButtonDblClk(UINT flags, CPoint point) {
  CTDocument* doc = m_pViewerDocument;
  if (doc) {
    if (point.y < RulerHeight()) {
      doc->RefreshPlayhead();
    } else {
      POINT timeline;
      ClientToTimeline(point, timeline);
      CTElement* element = HitTestElement(timeline);
      // Locked, disabled and container elements are passed over; for others the playhead jumps to
      // the start of the element.
      if (element && !element->IsLocked() && element->IsEnabled() && !element->IsContainer()) {
        // Taken before MovePlayhead, so the playhead's old position is repainted together with the
        // new one.
        const RECT before = HandlesPaintArea(doc);
        RECT after = doc->MovePlayhead(1, element->GetBegin());
        doc->NotifyPlayheadMoved();
        doc->UpdateCaptionAtPlayhead();
        ::UnionRect(&after, &after, &before);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        after.top = 0;
        after.bottom = client.bottom;
        Redraw(after);
      }
    }
  }
  CWnd::OnLButtonDblClk(flags, point);
}

void CTrackViewer::OnRButtonDown(UINT flags, CPoint point) {
  m_ptContext = POINT{0, 0};
  m_pPressedElement = nullptr;
  m_nMenuElementId = 0;
  CTDocument* doc = m_pViewerDocument;
  if (!doc || point.y < RulerHeight()) return;
  POINT timeline;
  ClientToTimeline(point, timeline);
  CTElement* element = HitTestElement(timeline);
  if (!element) {
    // A right click on empty space drops the selection.
    doc->SetSelected(FALSE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  int cleared = 0;
  // An element that is already selected keeps the whole selection, so a right click can act on
  // several elements. Otherwise the old selection goes first, and the notification carries that
  // fact as 1.
  if (!element->IsSelected()) {
    doc->SetSelected(FALSE);
    cleared = 1;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  if (element->OnRButtonDown(flags, timeline)) {
    doc->NotifySelectionChanged(cleared);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
}

void CTrackViewer::OnRButtonUp(UINT, CPoint point) {
  CTDocument* doc = m_pViewerDocument;
  if (!doc || point.y < RulerHeight()) return;
  POINT timeline;
  ClientToTimeline(point, timeline);
  if (!doc->IsInTimeSelectionX(timeline)) doc->RefreshPlayhead();
  if (HWND main = MainWindow(); main && main != m_hWnd) ::PostMessageW(main, WM_MX_UNDO_CHANGED, 0, 0);
  // The menu position, in timeline coordinates, and the element id are both in place before the
  // element's own handler runs. An id of 0 means no element was hit.
  m_ptContext = timeline;
  CTElement* element = HitTestElement(timeline);
  m_nMenuElementId = element ? element->GetId() : 0;
  if (element) element->OnRButtonUp(timeline);
}

void CTrackViewer::OnMouseLeave() {
  // The leave request is used up; clearing the flag lets the next move arm it again.
  m_bLeaveTracking = FALSE;
  if (m_pViewerDocument) m_pViewerDocument->SetHovered(0);
  m_pHoveredElement = nullptr;
  Redraw(RECT{0, 0, 0, 0});
}

void CTrackViewer::Hover(POINT client) {
  CTDocument* doc = m_pViewerDocument;
  if (!doc || client.y < RulerHeight()) {
    m_pHoveredElement = nullptr;
    return;
  }
  POINT timeline;
  ClientToTimeline(client, timeline);
  CTElement* element = HitTestElement(timeline);
  if (!element) {
    doc->SetHovered(0);
    m_pHoveredElement = nullptr;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  // Starting values that the element's OnMouseMove may change; the cursor kind it leaves is what
  // OnSetCursor later shows.
  int32_t redraw = 1, show = 0, cursor = m_nCursorKind;
  CString tip;
  // The element receives the previously hovered one, or itself if there was none, so the stored
  // pointer is replaced only after the call.
  element->OnMouseMove(m_pHoveredElement ? m_pHoveredElement : element, timeline, redraw, show, tip, cursor);
  m_nCursorKind = cursor;
  m_pHoveredElement = element;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

BOOL CTrackViewer::OnMouseWheel(UINT flags, short delta, CPoint) {
  // Whole notches of 120 only: a delta of -240 gives 2, while 60 gives 0 and is swallowed without
  // scrolling.
  const int notches = std::abs((int)delta) / WHEEL_DELTA;
  CWnd* parent = GetParent();
  if (!notches || !parent) return TRUE;
  // One message per notch, with the direction as 0 for a positive delta and 1 for a negative one;
  // a single closing message follows them all.
  for (int i = 0; i < notches; ++i) parent->SendMessage(WM_MX_TRACK_WHEEL, delta > 0 ? 0 : 1, flags);
  parent->SendMessage(WM_MX_TRACK_WHEEL, 8, flags);
  return TRUE;
}

// Shows the cursor kind left by the last move, with the arrow for other values. Returning TRUE
// keeps default handling from putting the class cursor back.
BOOL CTrackViewer::OnSetCursor(CWnd*, UINT, UINT) {
  LPCWSTR id = IDC_ARROW;
  switch (m_nCursorKind) {
    case 1: id = IDC_HAND; break;
    case 2: id = IDC_SIZEWE; break;
    case 3: id = IDC_SIZENS; break;
    case 4: id = IDC_NO; break;
    default: break;
  }
  HCURSOR cursor = ::LoadCursorW(nullptr, id);
  if (cursor && ::GetCursor() != cursor) ::SetCursor(cursor);
  return TRUE;
}

void CTrackViewer::ShowElementTimeTip(CTElement* element, BOOL follow) {
  if (!m_pTimeTip || !m_pTimeTip->m_hWnd || !element) return;
  const RECT r = element->GetClientRect();
  // Placed just below the element and slightly inside the edge being trimmed: for an element from
  // 100 to 300 and an offset of 8, x is 108 or 292.
  CPoint pt(element->IsResizingLeft() ? r.left + CDpiScale::ScaleX(8) : r.right - CDpiScale::ScaleX(8),
            r.bottom + CDpiScale::ScaleY(8));
  ClientToScreen(&pt);
  m_pTimeTip->SetText(element->GetTimeToolTipText());
  // A following tip is moved only if it is already visible; otherwise it is shown, so the first
  // drag step brings it up.
  if (follow && m_pTimeTip->IsWindowVisible())
    MoveToolTipIfVisible(m_pTimeTip, pt);
  else
    ShowToolTipAt(m_pTimeTip, pt);
}

void CTrackViewer::ShowTransitionTimeTip(CTransitionProperty* transition, BOOL follow) {
  if (!m_pTimeTip || !m_pTimeTip->m_hWnd || !transition) return;
  RECT area = transition->GetArea();
  // Only the top-left corner is converted; the offset then carries the rectangle into client
  // coordinates with its size unchanged.
  POINT topLeft = TimelineToClient(POINT{area.left, area.top});
  ::OffsetRect(&area, topLeft.x - area.left, topLeft.y - area.top);
  // An end transition (direction 1) is resized by its left edge, a begin transition by its right.
  CPoint pt(transition->GetDirection() == 1 ? area.left : area.right, area.bottom + CDpiScale::ScaleY(8));
  ClientToScreen(&pt);
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  auto text = [&](LPCWSTR key, LPCWSTR english) {
    // Without a language object the English text is used directly.
    return language ? language->GetString(u"MediaElement", key, english) : CString(english);
  };
  m_pTimeTip->SetText(text(u"IDS_MEDIA_ELEMENT_START_TIME", u"Start time:") + u"  " +
                      CTimeStamp::Format(transition->GetBegin()) + u"\n" +
                      text(u"IDS_MEDIA_ELEMENT_DURATION", u"Duration:") + u"  " +
                      CTimeStamp::Format(transition->GetDuration()));
  if (follow && m_pTimeTip->IsWindowVisible())
    MoveToolTipIfVisible(m_pTimeTip, pt);
  else
    ShowToolTipAt(m_pTimeTip, pt);
}

void CTrackViewer::ShowSelectionHandleTip(BOOL follow) {
  CTDocument* doc = m_pViewerDocument;
  // Nothing is shown while the playhead is the grabbed item; this tip is for the two selection
  // handles.
  if (!m_pTimeTip || !m_pTimeTip->m_hWnd || !doc || (doc->GetPlayhead() && doc->GetPlayhead()->GetShowToolTip()))
    return;
  CTimelineToolItemBase* start = doc->GetSelectionStartItem();
  CTimelineToolItemBase* end = doc->GetSelectionEndItem();
  CTimelineToolItemBase* grabbed = start && start->GetShowToolTip() ? start : end && end->GetShowToolTip() ? end : nullptr;
  if (!grabbed) return;
  CTimeStamp a = start->GetTime(), b = end->GetTime();
  // The handles may have been dragged past each other, so the smaller time is subtracted from the
  // larger: 5 s and 3 s give 2 s in either order.
  const CTimeStamp duration = a < b ? CTimeStamp::Subtract(b, a) : CTimeStamp::Subtract(a, b);
  CString text;
  grabbed->GetToolTipText(text, duration);
  RECT icon;
  grabbed->GetRect(icon);
  CPoint pt(icon.right, icon.bottom);
  ClientToScreen(&pt);
  m_pTimeTip->SetText(text);
  if (follow && m_pTimeTip->IsWindowVisible())
    MoveToolTipIfVisible(m_pTimeTip, pt);
  else
    ShowToolTipAt(m_pTimeTip, pt);
}
