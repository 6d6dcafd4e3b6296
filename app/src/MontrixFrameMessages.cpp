// CMontrixFrame: the private messages, the change notifications of the document (Update), the
// timeline scroll bar and the keyboard before dispatch.
#include "CustomWnd.h"
#include "DlgProduceProcess.h"
#include "DpiScale.h"
#include "CanvasWnd.h"
#include "MXEditablePreviewController.h"
#include "MediaFrameCacheManager.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "DocumentPreviewProject.h"
#include "PreviewEngineLink.h"
#include "PropertyWnd.h"
#include "MontrixMessages.h"
#include "TDocument.h"
#include "TVideo.h"
#include "Timeline.h"
#include "TimelinePlayheadItem.h"
#include "TimelineScroll.h"
#include "UpdateNotificationData.h"
#include "Viewer.h"
#include "EditWnd.h"
#include "LayerPropertyController.h"
#include "LibraryWnd.h"
#include "PlayerToolBarWnd.h"
#include "TabPageItem.h"

namespace {

using Kind = CUpdateNotificationData::Kind;

// Keeps the timeline, its scroll bar, the canvas and the library in step with the document. Update
// is the centre: it picks the refresh by the kind of notification, from one redrawn rectangle to a
// full layout with a new preview. The scroll position lives both in the bar and in the document,
// and UpdateTimelineScrollBar and OnHScroll write the two together. SetFrameCacheSources ties the
// canvas and the frame cache to the current document. PreTranslateMessage sees keys before the
// child windows do and makes the space bar play and pause.
bool IsEmptyArea(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Corrects pos in place; the timeline's current unit goes into the limit as well.
void CMontrixFrame::ClampTimelineScrollPos(int& pos, int max, int page) {
  ClampTimelineScrollPosition(pos, max, page, CTimeline::GetInstance()->GetCurrentUnit());
}

// Range and page are in pixels: the document's width against the client width of the bar. With
// useScrollWidth the range can only grow, so a width of 3000 and a scroll width of 3600 give 3600.
// Without a document the range is 0.
void CMontrixFrame::UpdateTimelineScrollBar(int pos, int useScrollWidth) {
  if (!m_timelineScrollBar.m_hWnd) return;
  CTDocument* document = Document();
  CRect bar;
  m_timelineScrollBar.GetClientRect(&bar);
  int width = bar.Width();
  int max = document ? document->GetWidth() : 0;
  if (document && useScrollWidth) max = std::max(max, document->GetScrollWidth());
  ClampTimelineScrollPos(pos, max, width);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  m_timelineScrollBar.GetScrollInfo(&info, SIF_ALL);
  // Nothing has changed, so the layout below is spared. The document's scroll position is not
  // written in this case either.
  if (info.nMin == 0 && info.nMax == max && info.nPage == (UINT)width && info.nPos == pos) return;
  // SIF_DISABLENOSCROLL grays the bar when everything fits; without it the bar would vanish.
  SCROLLINFO next{sizeof next, SIF_ALL | SIF_DISABLENOSCROLL, 0, max, (UINT)width, pos, 0};
  m_timelineScrollBar.SetScrollInfo(&next, TRUE);
  if (!document) return;
  document->SetScrollX(pos);
  document->RelayoutToolItems();
  document->LayoutVolumeLine();
}

// Works out the wanted position, clamps it, and then moves the bar and the document together. The
// position passed with the message is ignored in favour of the bar's own data.
void CMontrixFrame::OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  m_timelineScrollBar.GetScrollInfo(&info, SIF_ALL);
  int pos = info.nPos;
  switch (nSBCode) {
    case SB_LINELEFT: pos -= CDpiScale::ScaleY(20); break;
    case SB_LINERIGHT: pos += CDpiScale::ScaleY(20); break;
    case SB_PAGELEFT: pos -= (int)info.nPage; break;
    case SB_PAGERIGHT: pos += (int)info.nPage; break;
    case SB_THUMBPOSITION:
    // nTrackPos has the full 32 bits, while the position in the message has only 16 and would wrap
    // on a long timeline.
    case SB_THUMBTRACK: pos = info.nTrackPos; break;
    case SB_LEFT: pos = 0; break;
    // The last position is one page before the end: with a range of 3000 and a page of 800 it is
    // 2200.
    case SB_RIGHT: pos = info.nMax - (int)info.nPage; break;
    default: break;
  }
  ClampTimelineScrollPos(pos, info.nMax, (int)info.nPage);
  CTDocument* document = Document();
  IViewer* viewer = document ? document->GetViewer() : nullptr;
  if (document && viewer) {
    RECT view;
    viewer->GetViewRect(view);
    int need = document->ComputeTimelineWidth(view);
    if (need < info.nMax) {
      // The range never shrinks below what is on screen. With need 1500, pos 1000 and a page of
      // 800 the new range is 1800, so the view does not jump under the user's hand.
      int max = std::max(need, pos + (int)info.nPage);  // the project became shorter
      document->SetWidth(max);
      SCROLLINFO next{sizeof next, SIF_RANGE | SIF_POS, 0, max, 0, pos, 0};
      m_timelineScrollBar.SetScrollInfo(&next, TRUE);
    } else {
      m_timelineScrollBar.SetScrollPos(pos, TRUE);
    }
  } else {
    m_timelineScrollBar.SetScrollPos(pos, TRUE);
  }
  if (document) {
    document->SetScrollX(pos);
    document->RelayoutToolItems();
    // Posted, not sent, so scrolling does not wait for the viewer to paint.
    if (viewer && viewer->GetViewerWindow()) ::PostMessageW(viewer->GetViewerWindow(), WM_MX_REDRAW_TRACK_VIEWER, 0, 0);
    document->LayoutVolumeLine();
  }
  CFrameWnd::OnHScroll(nSBCode, 0, pScrollBar);
}

LRESULT CMontrixFrame::OnUpdateTimelineScroll(WPARAM wParam, LPARAM lParam) {
  UpdateTimelineScrollBar((int)wParam, (int)lParam);
  return 1;
}

LRESULT CMontrixFrame::OnUndoChanged(WPARAM, LPARAM) {
  if (auto* edit = dynamic_cast<CEditWnd*>(m_pEditWnd)) edit->UpdateEditToolbar();
  return 1;
}

// The player toolbar gets its pending state before the controller pauses; OnPreviewClosed clears
// it again.
LRESULT CMontrixFrame::OnPausePlayback(WPARAM wParam, LPARAM) {
  auto* edit = dynamic_cast<CEditWnd*>(m_pEditWnd);
  if (CPlayerToolBarWnd* player = edit ? edit->GetPlayerToolBar() : nullptr) player->SetPendingState((int)wParam);
  CMontrixApp* app = GetMontrixApp();
  auto controller = app ? app->GetPreviewController() : nullptr;
  if (controller) controller->Pause();
  return 1;
}

LRESULT CMontrixFrame::OnPreviewClosed(WPARAM, LPARAM) {
  auto* edit = dynamic_cast<CEditWnd*>(m_pEditWnd);
  if (CPlayerToolBarWnd* player = edit ? edit->GetPlayerToolBar() : nullptr) {
    player->SetPendingState(0);
    player->RefreshButtons();
  }
  return 1;
}

// Frames arrive under an element id, and the element may be gone by then. An id that does not lead
// to a video is passed over, and the clip is redrawn only when its thumbnail was refreshed.
LRESULT CMontrixFrame::OnFramesCached(WPARAM wParam, LPARAM) {
  CTDocument* document = Document();
  if (!document) return 1;
  CTElementHandle element = document->FindElementById((int32_t)wParam);
  if (auto* video = dynamic_cast<CTVideo*>(element.Get()); video && video->RefreshThumbnail())
    if (IViewer* viewer = document->GetViewer()) viewer->Redraw(video->GetRect());
  return 1;
}

// The frame is shown before the progress window is hidden, so one of them stays visible
// throughout. Clearing the producing flag lets OnCopyData accept files again.
LRESULT CMontrixFrame::OnProduceFinished(WPARAM, LPARAM) {
  ShowWindow(SW_SHOW);
  if (m_pProduceProcess && m_pProduceProcess->m_hWnd) m_pProduceProcess->ShowWindow(SW_HIDE);
  if (CMontrixApp* app = GetMontrixApp()) app->SetProducing(FALSE);
  return 1;
}

// A wParam of 1 makes the canvas take over changed display settings; other values only redraw it.
// Without a canvas window the call falls back to InvalidateCanvas.
LRESULT CMontrixFrame::OnRefreshCanvas(WPARAM wParam, LPARAM) {
  auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd);
  if (canvas && canvas->m_hWnd && wParam == 1)
    canvas->OnDisplaySettingsChanged();
  else if (canvas && canvas->m_hWnd)
    canvas->InvalidateAll(0);
  else
    InvalidateCanvas();
  return 0;
}

void CMontrixFrame::InvalidateCanvas() {
  auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd);
  if (canvas && canvas->m_hWnd)
    canvas->InvalidateViews();  // the preview window covers the pane: it is the one that draws
  else if (m_pCanvasWnd && m_pCanvasWnd->m_hWnd)
    m_pCanvasWnd->Invalidate(FALSE);
}

std::shared_ptr<CMXEditablePreviewController> CMontrixFrame::CanvasController() const {
  auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd);
  return canvas ? canvas->GetPreviewController() : nullptr;
}

// A layer is selected only for exactly one selected element. None or several give -1, which
// matches no single clip.
void CMontrixFrame::SelectCanvasLayerOfSelection() {
  auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd);
  CTDocument* document = Document();
  if (!canvas || !canvas->m_hWnd || !document) return;
  CTElementList selected;
  document->CollectSelected(selected);
  canvas->SelectLayer(selected.size() == 1 ? selected.front()->GetId() : -1);
}

// The cache has to exist before SetFrameCacheSources is called, as that returns at once without
// one.
void CMontrixFrame::CreateFrameCache() {
  m_frameCache = std::make_shared<CMediaFrameCacheManager>();
  m_frameCache->SetFrameSize(MXLayerSize{1920, 1920}, 0);
  SetFrameCacheSources(Document());
}

// Safe order for a switch: cache and canvas let go first, then the preview project is deleted, and
// only then is the new one built and handed out. Passing nullptr stops after the first half.
void CMontrixFrame::SetFrameCacheSources(CTDocument* document) {
  if (!m_frameCache) return;
  // The cache is shared through the context: it lets go of the old sources before they go.
  m_frameCache->SetDecodeSources(nullptr, nullptr);
  auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd);
  if (canvas) canvas->SetPreviewProject(nullptr);
  m_frameCacheProject.reset();
  if (!document) return;
  // The preview project is built on a plain pointer to the document, so it has to be dropped
  // before the document is deleted; PrepareDocumentSwitch sees to that.
  m_frameCacheProject = std::make_unique<CTDocumentPreviewProject>(document);
  if (canvas) canvas->SetPreviewProject(m_frameCacheProject.get());
  // The engine link is made at the first use and kept over later switches; only the project
  // changes.
  if (!m_frameCacheEngine) m_frameCacheEngine = std::make_unique<CPreviewEngineLink>();
  m_frameCache->SetDecodeSources(m_frameCacheProject.get(), m_frameCacheEngine.get());
}

// The property pane is told first, even without data or a document. The caption lists come next,
// since they need no viewer. Everything after the check needs both the data and a viewer.
void CMontrixFrame::Update(CObservable*, CUpdateNotificationData* data) {
  CTDocument* document = Document();
  if (m_pPropertyWnd) m_pPropertyWnd->OnDocumentNotification(document, data);
  IViewer* viewer = document ? document->GetViewer() : nullptr;
  if (data && (data->m_nKind == Kind::CaptionTextChanged || data->m_nKind == Kind::CaptionPropertyChanged))
    RefreshVisibleCaptionPane();
  if (data && (data->m_nKind == Kind::CaptionTextChanged || data->m_nKind == Kind::CaptionPropertyChanged ||
               data->m_nKind == Kind::ElementsChanged))
    if (auto* library = dynamic_cast<CLibraryWnd*>(m_pLibraryWnd)) library->ReloadPageItems(CTabPageItem::KindCaptions);
  if (!data || !viewer) return;
  RECT whole{0, 0, 0, 0};
  auto redraw = [&](const RECT& area) { viewer->Redraw(area); };
  // Turns an area of the tracks into one of the viewer. An empty area stands for the whole view.
  // Otherwise a negative top is cut to 0 and the area moves down: if ScaleYStep(46) gives 46, -10
  // to 50 becomes 46 to 96.
  auto timelineArea = [&](RECT r) {
    if (IsEmptyArea(r)) {
      viewer->GetViewRect(r);
      return r;
    }
    if (r.top < 0) r.top = 0;
    ::OffsetRect(&r, 0, CDpiScale::ScaleYStep(46));
    return r;
  };
  auto extentAndCaptions = [&] {
    document->UpdateCaptionVisibility(0);
    document->MoveTo(CTimeStamp(0, 0));
    document->UpdateCaptionAtPlayhead();
    ShowCaptionAtPlayhead(1);
  };
  auto pausePreview = [&] {
    CMontrixApp* app = GetMontrixApp();
    if (auto controller = app ? app->GetPreviewController() : nullptr) controller->Pause();
  };
  switch (data->m_nKind) {
    case Kind::VerticalScroll: redraw(whole); break;
    // The layout goes before the scroll bar, which takes its range from the document's width.
    case Kind::DragStateChanged:
      viewer->RelayoutDocument();
      UpdateTimelineScrollBar(document->GetScrollX(), 0);
      redraw(whole);
      break;
    case Kind::TrackAdded:
    case Kind::TrackRemoved:
      extentAndCaptions();
      viewer->RelayoutDocument();
      redraw(whole);
      document->StartPreview();
      break;
    // Unlike the two kinds above, an inserted track leaves the captions and the document's time
    // alone.
    case Kind::TrackInsertedKeepScroll:
    case Kind::TrackInserted:
      viewer->RelayoutDocument();
      redraw(whole);
      document->StartPreview();
      break;
    case Kind::TrackHeightChanged:
    case Kind::AllTrackHeightsChanged:
      viewer->RelayoutDocument();
      redraw(whole);
      break;
    case Kind::TrackEnableChanged: {
      document->UpdateCaptionVisibility(0);
      // The initialisers run from left to right, and the caption's area is taken after its
      // visibility was updated above. Both areas are joined so that one redraw covers the track
      // and the caption; UnionRect ignores an empty one.
      RECT a = timelineArea(data->m_rcArea), b = document->UpdateCaptionAtPlayhead(), both;
      if (!IsEmptyArea(b)) ::OffsetRect(&b, 0, CDpiScale::ScaleYStep(46));
      document->StartPreview();
      ::UnionRect(&both, &a, &b);
      redraw(both);
      break;
    }
    case Kind::TrackLockChanged: redraw(timelineArea(data->m_rcArea)); break;
    // The heaviest case, for changes to the clips themselves. The preview is paused before
    // anything is laid out anew and started again once the scroll bar fits the new length.
    case Kind::ElementsChanged:
      pausePreview();
      document->UpdateCaptionVisibility(0);
      viewer->RelayoutDocument();
      UpdateTimelineScrollBar(document->GetScrollX(), 0);
      document->StartPreview();
      ShowCaptionAtPlayhead(1);
      // An emptied project has nothing to stand on, so the playhead goes back to the start.
      if (document->IsEmpty()) document->MovePlayhead(1, CTimeStamp(0, 0));
      document->RelayoutToolItems();
      // A value of 1 lets the sender keep the present snap points.
      if (data->m_nValue != 1) document->RebuildSnapPoints();
      document->UpdateCaptionAtPlayhead();
      redraw(whole);
      break;
    case Kind::AudioLineChanged: {
      pausePreview();
      RECT area = data->m_rcArea;
      if (area.top < 0) area.top = 0;
      redraw(area);
      break;
    }
    case Kind::SelectionChanged:
      SelectCanvasLayerOfSelection();
      ShowCaptionAtPlayhead(0);
      break;
    case Kind::PlayheadJumped:
      SelectCanvasLayerOfSelection();
      ShowCaptionAtPlayhead(1);
      break;
    case Kind::LayersChanged:
      // The canvas layers hold the lists they draw: each changed clip's goes to its layer.
      if (auto controller = m_pCanvasWnd ? CanvasController() : nullptr)
        for (CTElement* element : data->m_elements) {
          // The list may hold null entries. An element without a layer controller passes on an
          // empty list, so its canvas layer does not keep old properties.
          if (!element) continue;
          std::vector<CRefHandle<CPropertyLayer>> layers;
          if (CLayerPropertyController* rows = element->GetLayerController()) rows->GetLayers(layers);
          controller->SetLayerProperties(element->GetId(), layers);
        }
      InvalidateCanvas();
      viewer->RelayoutDocument();
      redraw(whole);
      break;
    case Kind::TransitionsChanged: InvalidateCanvas(); break;
    case Kind::ImagePropertiesChanged:
      if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd); canvas && !data->m_elements.empty()) {
        std::vector<int32_t> ids;
        // Only videos and images are refreshed here; captions have kinds of their own. The move
        // tool is reset only when a single element changed.
        for (CTElement* element : data->m_elements)
          if (element && (element->IsType(u"VIDEO") || element->IsType(u"IMAGE"))) ids.push_back(element->GetId());
        canvas->RefreshLayers(ids);
        if (data->m_elements.size() == 1) canvas->ResetMoveTool();
        InvalidateCanvas();
      }
      break;
    case Kind::CaptionTextChanged: {
      RECT area = data->m_rcArea;
      if (!IsEmptyArea(area)) {
        if (area.top < 0) area.top = 0;
        ::OffsetRect(&area, 0, CDpiScale::ScaleYStep(46));
      }
      redraw(area);
      if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd); canvas && data->m_pSubject)
        canvas->RefreshCaptionLayer(data->m_pSubject->GetId());
      InvalidateCanvas();
      break;
    }
    // The notification's subject is not consulted: each collected caption is refreshed, not just
    // one.
    case Kind::CaptionPropertyChanged:
      if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd)) {
        CTElementList captions;
        document->CollectCaptions(captions, 0);
        for (const CTElementHandle& caption : captions) canvas->RefreshCaptionLayer(caption->GetId());
      }
      InvalidateCanvas();
      break;
    default:
      // Relies on the order of the enumeration: a kind added between PlayheadNextFrame and
      // PlayheadPreviousMedia is treated as a playhead move.
      if ((data->m_nKind >= Kind::PlayheadNextFrame && data->m_nKind <= Kind::PlayheadPreviousMedia) ||
          data->m_nKind == Kind::PlayheadToCaption) {
        document->UpdateCaptionAtPlayhead();
        ShowCaptionAtPlayhead(0);
        // The playhead is brought into view, ScaleX(60) inside the visible area.
        CTimelineToolItemBase* playhead = document->GetPlayhead();
        RECT p{0, 0, 0, 0}, v;
        if (playhead) playhead->GetRect(p);
        viewer->GetViewRect(v);
        int scroll = document->GetScrollX();
        // Say the scroll is 500, the view runs from 0 to 800 and ScaleX(60) gives 60. A playhead
        // at -40 scrolls to 400 and then stands at 60. One whose right edge is at 830 scrolls to
        // 590 and ends at 740. Near either end of the timeline the clamp may leave it closer to
        // the edge.
        if (p.left < v.left) {
          UpdateTimelineScrollBar(scroll + (p.left - v.left) - CDpiScale::ScaleX(60), 0);
          document->RelayoutToolItems();
        } else if (v.right < p.right) {
          UpdateTimelineScrollBar(scroll + (p.right - v.right) + CDpiScale::ScaleX(60), 0);
          document->RelayoutToolItems();
        }
        redraw(whole);
      }
      break;
  }
  if (auto* edit = dynamic_cast<CEditWnd*>(m_pEditWnd)) edit->OnDocumentChanged(*data);
}

// Accelerators come first, so a key found in the table never reaches the space bar handling. TRUE
// means the message is used up and is not dispatched.
BOOL CMontrixFrame::PreTranslateMessage(MSG* pMsg) {
  if (m_hAccelTable && ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
  bool modifier = (::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_SHIFT) & 0x8000);
  // Inside the caption editor the space bar has to type a space, and with Ctrl or Shift it is left
  // to others.
  if (!modifier && !IsCaptionEditorWindow(pMsg->hwnd)) {
    CMontrixApp* app = GetMontrixApp();
    CTDocument* document = Document();
    auto controller = app ? app->GetPreviewController() : nullptr;
    // m_nLastKey lets only the first key-down through, so the auto-repeat of a held key does not
    // toggle playback again and again.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_SPACE && m_nLastKey != VK_SPACE) {
      m_nLastKey = VK_SPACE;
      if (controller && document && !document->IsEmpty()) {
        // Paused playback starts on release, not on the press: the press only starts a one-second
        // timer. Running playback stops at once, and m_bSpaceHeld then keeps the release of that
        // same press from starting it again.
        if (controller->IsPaused()) {
          SetTimer(TIMER_SPACE_HELD, 1000, nullptr);
          m_bSpaceHeld = FALSE;
        } else {
          controller->Pause();
          m_bSpaceHeld = TRUE;
        }
        return TRUE;
      }
    } else if (pMsg->message == WM_KEYUP) {
      m_nLastKey = -1;
      if (pMsg->wParam == VK_SPACE && controller && document && !document->IsEmpty() && controller->IsPaused() &&
          !m_bSpaceHeld) {
        // Released in time, so the timer must not fire any more.
        KillTimer(TIMER_SPACE_HELD);
        controller->Play();
        return TRUE;
      }
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}
