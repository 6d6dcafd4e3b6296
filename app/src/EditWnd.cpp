// The edit pane: its children's layout, painting, top edge, wheel routing, undo and redo, and the
// drop acceptance of library drags.
#include "EditWnd.h"

#include <algorithm>

#include "CaptionButton.h"
#include "CaptionButtonManager.h"
#include "DpiScale.h"
#include "EditToolbarWnd.h"
#include "PlayerToolBarWnd.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "MXEditablePreviewController.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TElement.h"
#include "TrackTitleWnd.h"
#include "TrackViewerAccessory.h"
#include "TrackViewer.h"
#include "UndoManager.h"
#include "UpdateNotificationData.h"

IMPLEMENT_DYNAMIC(CEditWnd, CCustomWnd)

BEGIN_MESSAGE_MAP(CEditWnd, CCustomWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_MX_EDIT_UNDO, OnEditUndo)
ON_MESSAGE(WM_MX_EDIT_REDO, OnEditRedo)
ON_MESSAGE(WM_MX_TRACK_WHEEL, OnTrackWheel)
END_MESSAGE_MAP()

CEditWnd::CEditWnd() = default;

// The add-track button and the title column were given a pointer to the track viewer, so both go
// before it. m_pEditToolbar is not deleted here because it only aliases m_pOwnToolbar; deleting it
// too would free the same object twice.
CEditWnd::~CEditWnd() {
  delete m_pPlayerToolbar;
  delete m_pOwnToolbar;
  delete m_pAddTrack;
  delete m_pTrackTitles;
  if (m_pTrackViewer) {
    // Destroying the window while the viewer object is still whole lets its own handlers and
    // overrides see the teardown messages, which would be out of reach once the base destructor
    // runs.
    if (m_pTrackViewer->m_hWnd) m_pTrackViewer->DestroyWindow();
    delete m_pTrackViewer;
  }
}

// Builds the children in dependency order: the viewer comes before the add-track button and the
// titles, which both take a pointer to it. A child that fails to create is deleted and its pointer
// set back to null, and the pane carries on without it. The other methods therefore test the
// pointers before use.
int CEditWnd::OnCreate(LPCREATESTRUCT cs) {
  SetEdgeSide(EdgeTop);
  if (!m_pPlayerToolbar) {
    m_pPlayerToolbar = new CPlayerToolBarWnd;
    if (m_pPlayerToolbar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                                 IDC_EDIT_PLAYER_TOOLBAR)) {
      // The canvas pane, made before this one, owns the playback controller.
      CMontrixApp* app = GetMontrixApp();
      m_pPlayerToolbar->AttachController(app ? app->GetPreviewController() : nullptr);
    } else {
      delete m_pPlayerToolbar;
      m_pPlayerToolbar = nullptr;
    }
  }
  if (!m_pOwnToolbar) {
    m_pOwnToolbar = new CEditToolbarWnd;
    if (m_pOwnToolbar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                              IDC_EDIT_TOOLBAR)) {
      // Set only after creation succeeded, so sizing and wheel routing find either a working
      // toolbar or null.
      m_pEditToolbar = m_pOwnToolbar;
    } else {
      delete m_pOwnToolbar;
      m_pOwnToolbar = nullptr;
    }
  }
  if (!m_pTrackViewer) {
    m_pTrackViewer = new CTrackViewer;
    if (!m_pTrackViewer->Create(this, IDC_EDIT_TRACK_VIEWER)) {
      delete m_pTrackViewer;
      m_pTrackViewer = nullptr;
    } else {
      CMontrixApp* app = GetMontrixApp();
      // SetDocument forwards to m_pTrackViewer, so it can only take effect once that pointer holds
      // the created viewer.
      SetDocument(app ? app->GetDocument() : nullptr);
      // What the library pages drag: thirteen transitions by index, filters by their numbers
      // (1 to 12), and the two audio fades by index.
      m_pTrackViewer->SetDropLimits(CDragDropLimits{13, 13, 2});
    }
  }
  // Needs a viewer that was really created: after a failure above the pointer is null again, and
  // neither this button nor the titles are made.
  if (m_pTrackViewer && !m_pAddTrack) {
    m_pAddTrack = new CTrackViewerAccessory;
    if (m_pAddTrack->Create(this, IDC_EDIT_ADD_TRACK, m_pTrackViewer)) {
      if (auto* frame = dynamic_cast<CMontrixFrame*>(GetParent())) m_pAddTrack->SetTipWindow(frame->GetTipWindow());
    } else {
      delete m_pAddTrack;
      m_pAddTrack = nullptr;
    }
  }
  if (m_pTrackViewer && !m_pTrackTitles) {
    m_pTrackTitles = new CTrackTitleWnd;
    if (m_pTrackTitles->Create(u"OrvaneMXTrackTitle", this, CRect(0, 0, 0, 0), IDC_EDIT_TRACK_TITLES,
                               WS_VISIBLE | WS_CLIPCHILDREN)) {
      m_pTrackTitles->SetTrackViewer(m_pTrackViewer);
      if (auto* frame = dynamic_cast<CMontrixFrame*>(GetParent())) m_pTrackTitles->SetTipWindow(frame->GetTipWindow());
    } else {
      delete m_pTrackTitles;
      m_pTrackTitles = nullptr;
    }
  }
  if (m_pTrackViewer) {
    // Shell files dropped on the tracks are imported, then placed at the drop point.
    m_pTrackViewer->SetTrackTitleWindow(AfxSafeHwnd(m_pTrackTitles));
    // The handler captures nothing and looks the app up at each drop, so it holds no pointer that
    // could go stale. TRUE asks ImportDroppedFiles for placement on the timeline at the drop
    // point, not just an import into the bin.
    m_pTrackViewer->SetDroppedFilesHandler([](const std::vector<CString>& files, POINT at) -> BOOL {
      CMontrixApp* app = GetMontrixApp();
      return app ? app->ImportDroppedFiles(files, TRUE, at) : FALSE;
    });
  }
  if (m_pTrackViewer) {
    m_pTrackViewer->SetHost(this);
    if (auto* frame = dynamic_cast<CMontrixFrame*>(GetParent())) {
      m_pTrackViewer->PrepareScrollImages(frame->GetHorizontalScrollDC(), frame->GetVerticalScrollDC());
      m_pTrackViewer->SetTimeToolTip(frame->GetTimelineToolTip());
    }
    // Playing means that a controller exists and is not paused. The controller is fetched on every
    // query, so one that is replaced or not yet present is handled. The lambda ignores its context
    // argument, hence the null passed after it.
    m_pTrackViewer->SetPlayingQuery(
        [](void*) -> BOOL {
          CMontrixApp* app = GetMontrixApp();
          auto controller = app ? app->GetPreviewController() : nullptr;
          return controller && !controller->IsPaused();
        },
        nullptr);
  }
  // The base class comes last, and its result decides whether the window survives: -1 from a
  // WM_CREATE handler makes Windows destroy it.
  return CCustomWnd::OnCreate(cs);
}

void CEditWnd::SetDocument(CTDocument* document) {
  if (m_pTrackViewer) m_pTrackViewer->SetDocument(document);
}

// Recomputes every child rectangle from the client size, then moves the children that have a
// window. WM_SIZE can arrive while some are missing, so each is tested first. The rectangles are
// stored regardless, and GetTrackTitleRect reads one of them later.
void CEditWnd::OnSize(UINT type, int cx, int cy) {
  CCustomWnd::OnSize(type, cx, cy);
  CRect client;
  GetClientRect(&client);
  const int W = client.Width(), H = client.Height();
  // Here u is the bottom of the player toolbar, e the height of the edit toolbar, r the height of
  // the add-track cell and c the width of the left column. With unscaled steps and a 1000 by 600
  // client, the viewer gets (105, 95)-(1000, 600), the titles (0, 141)-(105, 600) and the
  // add-track cell (0, 95)-(105, 141).
  const int u = CDpiScale::ScaleYStep(55), e = CDpiScale::ScaleYStep(40), r = CDpiScale::ScaleYStep(46);
  const int c = CDpiScale::ScaleXStep(105), strip = CDpiScale::ScaleXStep(4);
  // The clamp keeps the rectangle from turning upside down in a short pane: with H = 80 and u + e
  // = 95 the height becomes 0 rather than -15.
  m_rcChildren[TrackViewer] = CRect(client.left + c, u + e, client.left + W, u + e + std::max(0, H - u - e));
  m_rcChildren[TrackTitles] = CRect(client.left, u + e + r, client.left + c, u + e + r + std::max(0, H - u - e - r));
  // Starting at strip instead of 0 leaves the pane's top edge uncovered, which is where OnPaint
  // draws the separator line.
  m_rcChildren[PlayerToolbar] = CRect(client.left, strip, client.left + W, u);
  m_rcChildren[EditToolbar] = CRect(client.left, u, client.left + W, u + e);
  m_rcChildren[AddTrack] = CRect(client.left, u + e, client.left + c, u + e + r);
  if (m_pTrackViewer && m_pTrackViewer->m_hWnd) {
    const CRect& v = m_rcChildren[TrackViewer];
    m_pTrackViewer->SetWindowPos(nullptr, v.left, v.top, v.Width(), v.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  if (m_pTrackTitles && m_pTrackTitles->m_hWnd) {
    const CRect& t = m_rcChildren[TrackTitles];
    m_pTrackTitles->SetWindowPos(nullptr, t.left, t.top, t.Width(), t.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  if (m_pAddTrack && m_pAddTrack->m_hWnd) {
    const CRect& a = m_rcChildren[AddTrack];
    m_pAddTrack->SetWindowPos(nullptr, a.left, a.top, a.Width(), a.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  if (m_pPlayerToolbar && m_pPlayerToolbar->m_hWnd) {
    const CRect& p = m_rcChildren[PlayerToolbar];
    m_pPlayerToolbar->SetWindowPos(nullptr, p.left, p.top, p.Width(), p.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  // The rectangle is in this pane's client coordinates, so the toolbar is moved only while this
  // pane is its parent.
  if (m_pEditToolbar && m_pEditToolbar->m_hWnd && m_pEditToolbar->GetParent() == this) {
    const CRect& t = m_rcChildren[EditToolbar];
    m_pEditToolbar->SetWindowPos(nullptr, t.left, t.top, t.Width(), t.Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  RepaintTrackTitles(RECT{0, 0, 0, 0});
  // RDW_UPDATENOW paints before the call returns, so the pane follows a live resize without
  // waiting for the next paint message.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Fans a document change out to the children in a fixed order: player toolbar, document height and
// scroll, viewer redraw, edit toolbar, track titles. The titles come after the scroll correction
// so that they repaint against the final offset.
void CEditWnd::OnDocumentChanged(const CUpdateNotificationData& data) {
  using Kind = CUpdateNotificationData::Kind;
  // Done before the viewer and document checks, so the player toolbar hears of a change even when
  // there is no document to scroll.
  if (m_pPlayerToolbar && m_pPlayerToolbar->m_hWnd) m_pPlayerToolbar->OnPlayerCommand(data.m_nKind);
  CTrackViewer* viewer = m_pTrackViewer;
  if (!viewer || !viewer->m_hWnd || !viewer->GetDocument()) return;
  CTDocument* doc = viewer->GetDocument();
  // Kept so that the test after the switch can tell whether any of the scroll steps moved the
  // document.
  const int before = doc->GetScrollY();
  RECT view;
  viewer->GetViewRect(view);
  // The document is never made shorter than the visible area: with a view of 500, tracks totalling
  // 320 give 500 and tracks totalling 800 give 800. An inverted view rectangle counts as height 0.
  auto fitHeight = [&] { doc->SetHeight(std::max<int>(std::max<LONG>(0, view.bottom - view.top), doc->GetTracksHeight())); };
  // Each track change fits the height first, so the viewer's scroll step runs with the document
  // already at its new size. Reversing the two would scroll against the old height.
  switch (data.m_nKind) {
    case Kind::TrackAdded: fitHeight(); viewer->ScrollAfterTrackAdded(); break;
    case Kind::TrackInsertedKeepScroll: fitHeight(); viewer->ScrollAfterTrackInserted(TRUE, data.m_nValue); break;
    case Kind::TrackInserted: fitHeight(); viewer->ScrollAfterTrackInserted(FALSE, data.m_nValue); break;
    case Kind::TrackHeightChanged: fitHeight(); viewer->ScrollAfterTrackHeightChanged(data.m_nValue); break;
    case Kind::AllTrackHeightsChanged: fitHeight(); viewer->ScrollAfterAllTrackHeightsChanged(); break;
    case Kind::TrackRemoved: fitHeight(); viewer->ScrollAfterTrackRemoved(data.m_nValue); break;
    // The track heights are not refitted here; the current offset is just applied again through
    // the viewer.
    case Kind::ElementsChanged: viewer->SetVerticalScrollPos(doc->GetScrollY()); break;
    default: break;
  }
  // Relayout is needed here only if the offset moved. A change that leaves it alone causes no
  // viewer redraw from this method.
  if (doc->GetScrollY() != before) {
    viewer->RelayoutDocument();
    viewer->Redraw(RECT{0, 0, 0, 0});
  }
  switch (data.m_nKind) {
    case Kind::ElementsChanged:
    case Kind::SelectionChanged:
    case Kind::PlayheadMoved:
    case Kind::TrackAdded:
    case Kind::TrackRemoved: UpdateEditToolbar(); break;
    default: break;
  }
  // These kinds can alter what the title column shows or where its rows sit. Selection and
  // playhead changes are left out, so frequent playhead moves don't repaint the titles.
  switch (data.m_nKind) {
    case Kind::VerticalScroll:
    case Kind::TrackAdded:
    case Kind::TrackInsertedKeepScroll:
    case Kind::TrackInserted:
    case Kind::TrackHeightChanged:
    case Kind::AllTrackHeightsChanged:
    case Kind::TrackRemoved:
    case Kind::TrackEnableChanged:
    case Kind::TrackLockChanged:
    case Kind::TrackNameChanged:
    case Kind::ElementsChanged: RepaintTrackTitles(RECT{0, 0, 0, 0}); break;
    default: break;
  }
}

void CEditWnd::UpdateEditToolbar() {
  if (m_pOwnToolbar && m_pOwnToolbar->m_hWnd) m_pOwnToolbar->UpdateButtons();
}

void CEditWnd::ShowPropertyPane(BOOL show) {
  // The title bar's properties toggle (button 15) shows the pane's state.
  if (auto* toggle = dynamic_cast<CCaptionTextImageButton*>(CCaptionButtonManager::GetInstance()->FindButton(15)))
    toggle->SetChecked(show);
  // Posted, not sent, so the relayout runs after this call has returned. The message carries no
  // state: show reaches only the toggle button above.
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_MX_RELAYOUT_PANES, 0, 0);
}

void CEditWnd::ProduceSelection() {
  if (auto* frame = dynamic_cast<CMontrixFrame*>(GetParent())) frame->ProduceAndShare(1);
}

void CEditWnd::RefreshPlayerToolbar() {
  // OnDocumentChanged feeds its kind values to this same method, so this number shares one range
  // with them and must be kept in step.
  if (m_pPlayerToolbar && m_pPlayerToolbar->m_hWnd) m_pPlayerToolbar->OnPlayerCommand(13);
}

void CEditWnd::RepaintTrackTitles(const RECT& rect) {
  if (m_pTrackTitles) m_pTrackTitles->Repaint(rect);
}

// Reporting the background as erased avoids flicker, since OnPaint fills the whole client area
// itself.
BOOL CEditWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CEditWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  paint.FillSolidRect(&client, GetSkinColorToolbarBk());
  paint.FillSolidRect(client.left, client.top, client.Width(), CDpiScale::ScaleXStep(1), GetSkinColorSeparator());
}

// Limits how far the top edge can be dragged, in screen coordinates. The pane's bottom stays put
// during the drag, so each limit is that bottom edge minus an allowed pane height.
void CEditWnd::BeginEdgeDrag() {
  CCustomWnd::BeginEdgeDrag();
  CRect strip = m_rcStrip;
  ClientToScreen(&strip);
  CRect client, parent;
  GetClientRect(&client);
  if (GetParent()) GetParent()->GetClientRect(&parent);
  const int P = client.Height(), F = parent.Height();
  // The pane may grow to two thirds of the parent's client height. With strip.top = 500, P = 400
  // and F = 900 the bottom edge is at 900 and the upper limit is 900 - 600 = 300.
  m_rcDragLimits.top = strip.top + P - (2 * F) / 3;
  // The lower limit keeps at least 270 scaled units of pane below the strip.
  m_rcDragLimits.bottom = strip.bottom + P - CDpiScale::ScaleXStep(270);
}

// Measures how far the tracked strip ended from its present place, and hands that offset to the
// parent, which does the resizing.
void CEditWnd::EndEdgeDrag() {
  CRect strip = m_rcStrip;
  ClientToScreen(&strip);
  // Taken before the base class ends the drag, while m_rcTracking still holds the final position.
  // The strip is converted to screen coordinates first because the tracking rectangle is compared
  // in those.
  EDGE_DRAG_DELTA delta{m_rcTracking.left - strip.left, m_rcTracking.top - strip.top};
  CCustomWnd::EndEdgeDrag();
  // Must be sent, not posted: delta lives on this stack frame and is valid only until the call
  // returns.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_EDIT_SPLITTER_MOVED, 0, (LPARAM)&delta);
}

LRESULT CEditWnd::OnEditUndo(WPARAM, LPARAM) {
  CUndoManager::GetInstance()->Undo();
  return 1;
}

LRESULT CEditWnd::OnEditRedo(WPARAM, LPARAM) {
  CUndoManager::GetInstance()->Redo();
  return 1;
}

// lParam holds the MK_ key flags and wParam is passed on unchanged as the scroll request. Shift
// scrolls the timeline sideways and Ctrl drives the zoom slider; with both held (4 + 8 = 12) both
// happen.
LRESULT CEditWnd::OnTrackWheel(WPARAM wParam, LPARAM lParam) {
  if (lParam & MK_SHIFT) {
    if (auto* frame = dynamic_cast<CMontrixFrame*>(GetParent()))
      frame->SendMessage(WM_HSCROLL, wParam, (LPARAM)frame->GetTimelineScrollBar().m_hWnd);
  }
  if (lParam & MK_CONTROL) {
    if (m_pEditToolbar && m_pEditToolbar->m_hWnd) {
      CWnd* slider = m_pEditToolbar->GetDlgItem(IDC_EDIT_ZOOM_SLIDER);
      // The slider's handle goes along as lParam because WM_HSCROLL names its sender there, so the
      // toolbar handles the wheel as if the slider itself had moved.
      m_pEditToolbar->SendMessage(WM_HSCROLL, wParam, (LPARAM)(slider ? slider->m_hWnd : nullptr));
    }
  }
  // Values up to 2 mean no Shift or Ctrl: 0 is no flag, 1 the left button, 2 the right button.
  // Shift alone is 4, so a sideways or zoom wheel never scrolls vertically as well.
  if (lParam <= 2 && m_pTrackViewer && m_pTrackViewer->m_hWnd)
    m_pTrackViewer->SendMessage(WM_VSCROLL, wParam, (LPARAM)m_pTrackViewer->GetScrollBarWindow());
  return 1;
}

// Gives screen coordinates once the pane has a window; before that the stored client rectangle is
// returned as it is.
void CEditWnd::GetTrackTitleRect(RECT& rect) const {
  CRect r = m_rcChildren[TrackTitles];
  if (m_hWnd) ClientToScreen(&r);
  rect = r;
}

// Answers for a screen point whether a drag of the given kind may land there. Without a document,
// or with a kind outside 1 to 5, the answer is no.
bool CEditWnd::AcceptsDrop(int32_t kind, POINT point) {
  CTDocument* doc = m_pTrackViewer ? m_pTrackViewer->GetDocument() : nullptr;
  if (!doc || kind < 1 || kind > 5) return false;
  CTElement* element = nullptr;
  RECT view;
  m_pTrackViewer->GetViewRect(view);
  CRect screenView(view);
  m_pTrackViewer->ClientToScreen(&screenView);
  // Outside the visible track area element stays null, so kinds 3 to 5 are refused there. PtInRect
  // leaves out the right and bottom edges.
  if (screenView.PtInRect(point)) {
    CPoint client(point);
    m_pTrackViewer->ScreenToClient(&client);
    POINT timeline;
    // Hit testing needs timeline coordinates, so the point goes from screen to viewer client to
    // timeline, in that order.
    m_pTrackViewer->ClientToTimeline(client, timeline);
    element = doc->HitTest(timeline);
  }
  const bool usable = element && !element->IsLocked() && element->IsEnabled();
  switch (kind) {
    case 1:
    case 2: {
      // Kinds 1 and 2 have a second target: when no unlocked, enabled element is under the point,
      // the title column accepts them too.
      if (usable) return true;
      RECT titles;
      GetTrackTitleRect(titles);
      return ::PtInRect(&titles, point) != 0;
    }
    // The width test turns away slivers: an element exactly 3 scaled units wide is refused, a
    // wider one may pass.
    case 3: return usable && element->CanAcceptTransition() && element->GetWidth() > CDpiScale::ScaleXStep(3);
    case 4: return element && element->CanAcceptFilter() && element->GetWidth() > CDpiScale::ScaleXStep(3);
    // The clip's own rule, as the viewer's drag-over, its drop and the painted frame have it.
    case 5: return element && element->TakesAudioEffectDrop();
    default: return false;
  }
}
