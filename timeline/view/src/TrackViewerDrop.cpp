// Drops on the track viewer: shell files and library drags ("MX_DRAGDROP"). While a drag moves
// over the track area the document shows what the drop would do; the drop commits it in one
// undoable command. The floating drag image is hidden over an element that takes the item and
// follows the pointer elsewhere.
#include "DragDropState.h"
#include "DroppedFiles.h"
#include "MediaInfoManager.h"
#include "TAudioStream.h"
#include "TDocument.h"
#include "TrackViewer.h"

namespace {

// A drop copies and never moves, so the drag source is not asked to remove its own data.
enum : DROPEFFECT { kAccept = DROPEFFECT_COPY, kRefuse = DROPEFFECT_NONE };

// Neither the element nor its track locked or off: a locked track takes no edits from a drop.
bool Usable(CTElement* element) {
  // Walks up from the element and stops before the topmost one, which has no parent and is not
  // tested: for a clip in a track in the document, the clip and the track are checked. A null
  // element would pass, so callers test for null first.
  for (CTElement* e = element; e && e->GetParent(); e = e->GetParent())
    if (e->IsLocked() || !e->IsEnabled()) return false;
  return true;
}

// What each library kind may be dropped on; drag-over and drop ask the same question.
bool TakesAudioEffect(CTElement* element) { return element && element->TakesAudioEffectDrop(); }
bool TakesTransition(CTElement* element) { return element && element->CanAcceptTransition() && Usable(element); }
bool TakesFilter(CTElement* element) { return element && element->CanAcceptFilter() && Usable(element); }

}  // namespace

// The callbacks capture this viewer and are all set before Register, so no drag can reach an empty
// one. The target must not call them after the viewer is gone.
void CTrackViewer::RegisterDropTarget() {
  m_dropTarget.onDragEnter = [this](CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
    return DropEnter(data, keys, point);
  };
  m_dropTarget.onDragOver = [this](CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
    return DropOver(data, keys, point);
  };
  // The effects proposed by the system are ignored, since DropCommit tests the target again by
  // itself.
  m_dropTarget.onDropEx = [this](CWnd*, COleDataObject* data, DROPEFFECT, DROPEFFECT, CPoint point) {
    return DropCommit(data, point);
  };
  m_dropTarget.onDragLeave = [this](CWnd*) { DropLeave(); };
  m_dropTarget.Register(this);
}

bool CTrackViewer::ReadDropRecord(COleDataObject* data, CDragDropRecord& record) const {
  // GetGlobalData hands over a block that the caller owns, so it is freed below whether or not the
  // record could be read. Nothing in the record may point into the block afterwards.
  HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()));
  if (!block) return false;
  const void* bytes = GlobalLock(block);
  // GlobalSize bounds the read; it can be larger than the size the source asked for, so it is an
  // upper limit and not the exact length of the data.
  bool ok = bytes && ReadDragDropRecord(bytes, GlobalSize(block), m_dropLimits, record);
  if (bytes) GlobalUnlock(block);
  GlobalFree(block);
  return ok;
}

DROPEFFECT CTrackViewer::DropEnter(COleDataObject* data, DWORD keyState, CPoint point) {
  if (m_pViewerDocument) m_pViewerDocument->SetDropPreviewActive(TRUE);
  CDragDropState::GetInstance()->ShowDragWindow(SW_HIDE);
  if (!data) return DropOver(data, keyState, point);
  if (data->IsDataAvailable(CF_HDROP)) {
    std::vector<CString> files;
    return GetDroppedFileList(data, files) ? kAccept : kRefuse;
  }
  if (data->IsDataAvailable(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()))) {
    CDragDropRecord record;
    if (!ReadDropRecord(data, record)) return kRefuse;
    // The preview clips are made once, on entering; DropOver then passes only the kind, the keys
    // and the point for them on each move.
    if ((record.kind == CDragDropRecord::ThumbnailItems || record.kind == CDragDropRecord::ListItems) &&
        m_pViewerDocument)
      m_pViewerDocument->CreateDropPreview(static_cast<int32_t>(record.values.size()), record.values.data());
  }
  return DropOver(data, keyState, point);
}

// Runs again and again while the pointer moves. The record is read afresh each time, so apart from
// the filter element remembered below, the viewer keeps no drag state of its own between moves.
DROPEFFECT CTrackViewer::DropOver(COleDataObject* data, DWORD keyState, CPoint point) {
  if (!data) return kAccept;
  if (data->IsDataAvailable(CF_HDROP)) {
    std::vector<CString> files;
    return GetDroppedFileList(data, files) ? kAccept : kRefuse;
  }
  if (!data->IsDataAvailable(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()))) return kAccept;
  CDragDropRecord record;
  if (!ReadDropRecord(data, record)) return kRefuse;
  CTDocument* document = m_pViewerDocument;
  if (!document) return kAccept;
  POINT timeline;
  // Two conversions of the same point are needed: timeline coordinates for hit testing and screen
  // coordinates for the drag image.
  ClientToTimeline(point, timeline);
  CDragDropState* state = CDragDropState::GetInstance();
  POINT screen = point;
  ClientToScreen(&screen);
  // An element that takes the item is highlighted and hides the drag image; elsewhere the image
  // follows the pointer.
  auto feedback = [&](CTElement* hit, bool takes) {
    // A true value implies that hit is not null, because each of the Takes tests begins with that
    // check.
    if (takes) {
      state->ShowDragWindow(SW_HIDE);
      hit->SetDropHighlight(TRUE);
    } else {
      state->MoveDragWindow(screen);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    // Accepts even over an element that does not take the item; the highlight or the drag image
    // tells the user, and DropCommit repeats the test before it changes anything.
    return kAccept;
  };
  switch (record.kind) {
    case CDragDropRecord::ThumbnailItems:
    case CDragDropRecord::ListItems:
      document->HandleDropState(static_cast<int32_t>(keyState), record.kind, timeline);
      if (m_pHost) m_pHost->RefreshPlayerToolbar();
      return kAccept;
    case CDragDropRecord::Transition: {
      // The previous move may have marked another element, so its highlight and linked transitions
      // are cleared before the new hit is tested.
      document->SetDropHighlight(FALSE);
      document->ReleaseLinkedTransitions();
      CTElement* hit = HitTestElement(timeline);
      const bool takes = TakesTransition(hit);
      if (takes) document->TransitionDragOver(hit, record.values[0], timeline);
      return feedback(hit, takes);
    }
    case CDragDropRecord::Filter: {
      document->SetDropHighlight(FALSE);
      CTElement* hit = HitTestElement(timeline);
      // Layer focus is cleared only when the pointer reaches a different element or leaves them,
      // not on each move within one clip. The remembered pointer is only compared, never followed.
      if (hit != m_pFilterDropElement) document->ClearLayerFocus(TRUE);
      m_pFilterDropElement = hit;
      const bool takes = TakesFilter(hit);
      if (takes) document->FilterDragOver(hit, record.values[0], timeline.x);
      return feedback(hit, takes);
    }
    case CDragDropRecord::AudioEffect: {
      document->SetDropHighlight(FALSE);
      // Uses the document's own hit test, as DropCommit does for this kind, so that both find the
      // same element.
      CTElement* hit = document->HitTest(timeline);
      return feedback(hit, TakesAudioEffect(hit));
    }
    default:
      return kAccept;
  }
}

DROPEFFECT CTrackViewer::DropCommit(COleDataObject* data, CPoint point) {
  CTDocument* document = m_pViewerDocument;
  POINT timeline;
  ClientToTimeline(point, timeline);
  // OLE calls the drop in place of a drag-leave, so DropLeave does not run afterwards; every
  // return path below has to end the feedback itself.
  CDragDropState::GetInstance()->ShowDragWindow(SW_HIDE);
  if (data && data->IsDataAvailable(CF_HDROP)) {
    std::vector<CString> files;
    if (!GetDroppedFileList(data, files) || !m_onDroppedFiles) {
      EndDropFeedback();
      return kRefuse;
    }
    BOOL imported = m_onDroppedFiles(files, timeline);
    EndDropFeedback();
    return imported ? kAccept : kRefuse;
  }
  if (data && document && data->IsDataAvailable(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()))) {
    CDragDropRecord record;
    if (!ReadDropRecord(data, record)) {
      EndDropFeedback();
      return kRefuse;
    }
    switch (record.kind) {
      case CDragDropRecord::ThumbnailItems:
      case CDragDropRecord::ListItems:
        // AddDroppedMedia gets no items here and depends on what the drag left in the document, so
        // the preview is cleared only after it.
        document->AddDroppedMedia();
        document->ClearDropPreview();
        document->UpdateVirtualTrackName(TRUE);
        break;
      case CDragDropRecord::AudioEffect: {
        // The drop takes exactly what its drag-over highlighted: no effect on a locked or
        // disabled clip.
        CTElement* hit = document->HitTest(timeline);
        // An element that takes the effect but is not a CTAudioStream adds nothing; the highlight
        // is still cleared below.
        if (TakesAudioEffect(hit))
          if (auto* clip = dynamic_cast<CTAudioStream*>(hit)) document->AddAudioEffect(clip, record.values[0]);
        document->SetDropHighlight(FALSE);
        break;
      }
      case CDragDropRecord::Transition:
        // Commits the previews the last drag-over made.
        if (TakesTransition(HitTestElement(timeline))) document->DropTransition();
        document->SetDropHighlight(FALSE);
        break;
      case CDragDropRecord::Filter:
        if (CTElement* hit = HitTestElement(timeline); TakesFilter(hit)) document->DropFilter(hit);
        document->SetDropHighlight(FALSE);
        break;
      default:
        document->SetDropHighlight(FALSE);
        break;
    }
  }
  EndDropFeedback();
  // After a drag the focus is still where it was before, so the viewer takes it to receive the
  // next keys.
  SetFocus();
  return kAccept;
}

// Ends the feedback after a drop. Unlike DropLeave it leaves the preview clips alone and does not
// move the playhead or the scroll position.
void CTrackViewer::EndDropFeedback() {
  CTDocument* document = m_pViewerDocument;
  m_pFilterDropElement = nullptr;
  if (!document) return;
  document->SetDropPreviewActive(FALSE);
  document->ReleaseLinkedTransitions();
  document->ClearLayerFocus(FALSE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

void CTrackViewer::DropLeave() {
  CTDocument* document = m_pViewerDocument;
  m_pFilterDropElement = nullptr;
  if (!document) return;
  // Moving onto the track headers (they take the same drops) keeps the preview clips.
  POINT cursor;
  ::GetCursorPos(&cursor);
  // Without a header window the rectangle stays empty, and PtInRect finds no point in it, not even
  // 0,0, as the right and bottom edges are excluded. The preview is then cleared.
  RECT headers{};
  if (m_hTrackTitles && ::IsWindow(m_hTrackTitles)) ::GetWindowRect(m_hTrackTitles, &headers);
  if (!::PtInRect(&headers, cursor)) {
    document->ClearDropPreview();
    document->UpdateVirtualTrackName(TRUE);
    document->SetDropPreviewActive(FALSE);
  }
  // From here on everything is undone in both cases, also when the pointer has gone to the
  // headers; only the preview clips are kept for them.
  document->SetDropHighlight(FALSE);
  document->ReleaseLinkedTransitions();
  document->ClearLayerFocus(TRUE);
  document->MoveTo(CTimeStamp());
  if (m_pHost) m_pHost->RefreshPlayerToolbar();
  RelayoutDocument();
  SendTimelineScroll(document->GetScrollX(), 0);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}
