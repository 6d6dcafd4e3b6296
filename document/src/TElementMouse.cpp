// Mouse input of a node: selection on press and release, hover and tooltips on move.
#include "LayerProperty.h"
#include "LayerPropertyController.h"
#include "MultiLanguage.h"
#include "TDocument.h"
#include "TElement.h"
#include "TransitionProperty.h"
#include "Viewer.h"

namespace {

// These are the Windows mouse flags MK_SHIFT and MK_CONTROL, so a test with & succeeds when either
// key is held.
const UINT kElementMouseShiftOrCtrl = 4 | 8;

// Without a language object the English text passed by the caller is used as the label.
CString ElementMouseText(LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"MediaElement", key, english) : CString(english);
}

}  // namespace

// The order of the tests decides what a press grabs where areas overlap: control point, volume
// line, layer row, transition handle, transition, then the clip itself. A result of 0 means the
// press was not taken.
int32_t CTElement::OnLButtonDown(UINT flags, POINT pt) {
  if (m_bLocked || !m_bEnabled) return 0;
  CTDocument* doc = GetDocument();
  if (HitControlPoint(pt))
    m_bDraggingControlPoint = 1;
  else if (HitVolumeLine(pt))
    m_bDraggingVolumeLine = 1;
  if (m_bDraggingControlPoint || m_bDraggingVolumeLine) {
    if (doc) doc->NotifyAudioLineChanged(this);
    return 1;
  }
  // The toggle is taller than the layer bar and reaches up into the rows, so it is excluded here.
  // HitLayerRows is nonzero only when a controller with layers exists, which is why the pointer
  // needs no test below.
  if (HitLayerRows(pt) && !HitLayerToggle(pt)) {
    CLayerProperty* property = m_pLayerController->HitTestProperty(pt);
    if (!property) return 0;
    m_bSelected = 0;
    // With Shift or Ctrl held, the layers selected earlier stay selected and this one joins them.
    if (!(flags & kElementMouseShiftOrCtrl)) m_pLayerController->SelectAllProperties(0);
    property->SetSelected(1);
    CLayerPropertyList layers;
    GetLayerProperties(layers);
    // Clearing the active state of the whole list first leaves the pressed layer as the one active
    // layer.
    for (const auto& layer : layers) layer->SetActive(0);
    property->SetActive(1);
    property->HitTestEdges(pt);
    property->SetMouseDownPoint(pt);
    if (IViewer* viewer = doc ? doc->GetViewer() : nullptr) viewer->SetDraggedLayerProperty(property);
    if (doc) doc->NotifyElementActivated(this);
    return 1;
  }
  if (m_pLayerController) m_pLayerController->SelectAllProperties(0);
  // A transition's edge handle: the viewer resizes the transition.
  for (int side = 0; side < 2 && !m_bLocked && m_bEnabled; ++side) {
    CTransitionProperty* transition = GetTransition(side);
    if (!transition || !transition->HitTestHandle(pt)) continue;
    if (doc) doc->SelectAllElements(0);
    transition->SetSelected(1);
    if (CTransitionProperty* connected = transition->GetConnectedTransition()) connected->SetSelected(1);
    if (IViewer* viewer = doc ? doc->GetViewer() : nullptr) viewer->SetDraggedTransition(transition);
    return 1;
  }
  // Besides the result, this call stores the grabbed side and the grab offset that
  // CTMedia::DragResize reads later.
  const int32_t onHandle = HitResizeHandle(pt);
  // A resize handle wins over a transition lying under it, so the clip edge can still be dragged.
  if (CTransitionProperty* transition = TransitionAtPoint(pt); transition && !onHandle) {
    if (doc) doc->SelectAllElements(0);
    transition->SetSelected(1);
    if (CTransitionProperty* connected = transition->GetConnectedTransition()) connected->SetSelected(1);
    return 1;
  }
  // Read before the selection changes below, because the notification at the end reports the state
  // from before the press.
  const int32_t wasUnselected = m_bSelected ? 0 : 1;
  if (flags & kElementMouseShiftOrCtrl) {
    // Remembered for the release: a clip that was already selected stays selected during the press
    // so that it can be moved, and OnLButtonUp then deselects it.
    m_bSelectedAtPress = m_bSelected;
    if (!m_bSelected)
      SetSelected(1);
    else if (!onHandle && doc)
      doc->BeginMoveElements(this, pt);
  } else {
    // Pressing a clip that is already selected keeps the other selected clips, so the whole group
    // can be moved. OnLButtonUp reduces the selection to this clip.
    if (!m_bSelected && doc) doc->SelectAllElements(0);
    SetSelected(1);
    if (onHandle)
      m_bDragging = 1;
    else if (doc)
      doc->BeginMoveElements(this, pt);
  }
  if (doc) doc->NotifySelectionChanged(wasUnselected);
  return 1;
}

int32_t CTElement::OnLButtonUp(UINT flags, POINT pt) {
  if (m_bLocked || !m_bEnabled || (HitLayerRows(pt) && !HitLayerToggle(pt))) return 0;
  EndControlPointDrag();
  CTDocument* doc = GetDocument();
  if (flags & kElementMouseShiftOrCtrl) {
    if (m_bSelectedAtPress) SetSelected(0);
  } else if (m_bSelected && doc) {
    // The qualified call runs the CTContainer version even if CTDocument overrides it. This clip
    // is selected again right after, whatever the call cleared.
    doc->CTContainer::SetSelected(0);
    SetSelected(1);
  }
  if (HitLayerBar(pt) || HitLayerToggle(pt)) {
    // Read before the document collapses its layers, since that may reset this flag and the toggle
    // would then reopen an expanded clip.
    const int32_t wasShown = m_bLayersExpanded;
    if (doc) doc->SetLayersExpanded(0);
    SetLayersExpanded(wasShown ? 0 : 1);
    return 1;
  }
  return 0;
}

int32_t CTElement::OnRButtonDown(UINT flags, POINT pt) {
  if (m_bLocked || !m_bEnabled) return 0;
  CTDocument* doc = GetDocument();
  // Selects the point for its menu; nothing is grabbed.
  if (SelectControlPoint(pt) || IsOnVolumeLine(pt)) {
    if (doc) doc->NotifyAudioLineChanged(this);
    return 1;
  }
  // A point in the rows that hits no layer falls through to the transition and clip tests, unlike
  // in OnLButtonDown, which returns 0 there.
  if (HitLayerRows(pt)) {
    if (CLayerProperty* property = m_pLayerController->HitTestProperty(pt)) {
      m_pLayerController->SelectAllProperties(0);
      property->SetSelected(1);
      return 1;
    }
  }
  if (CTransitionProperty* transition = TransitionAtPoint(pt)) {
    if (doc) doc->CTContainer::SetSelected(0);
    transition->SetSelected(1);
    return 1;
  }
  // An already selected clip leaves the selection alone, so a menu can apply to several clips.
  if (m_bSelected) return 0;
  if (!(flags & kElementMouseShiftOrCtrl) && doc) doc->CTContainer::SetSelected(0);
  SetSelected(1);
  return 1;
}

int32_t CTElement::OnRButtonUp(POINT pt) {
  CTDocument* doc = GetDocument();
  IViewer* viewer = doc ? doc->GetViewer() : nullptr;
  int32_t kind = 0;
  // The first match sets the menu kind, so a time selection under the point wins over everything
  // the clip has there. If kind stays 0, no menu is shown and 0 is returned.
  if (doc && doc->HasTimeSelection() && doc->IsInTimeSelectionX(pt))
    kind = 1;
  else if (CanAcceptTransition() && TransitionAtPoint(pt))
    kind = 2;
  else if (CanAcceptFilter() && HitLayerRows(pt) && m_pLayerController->HitTestProperty(pt))
    kind = 3;
  else if (IsType(u"TRACK"))
    kind = 6;
  else if (IsMedia() || IsType(u"CAPTION"))
    kind = HitControlPoint(pt) ? 4 : 5;
  if (!kind) return 0;
  if (viewer) viewer->ShowContextMenu(kind, pt);
  return 1;
}

void CTElement::OnMouseMove(CTElement* previous, POINT pt, int32_t& redraw, int32_t& showTip, CString& tip,
                            int32_t& cursor) {
  // Without a previous element the output parameters keep the values the caller gave them.
  if (!previous) return;
  tip.Empty();
  CTDocument* doc = GetDocument();
  const bool same = previous->GetId() == m_nId;
  if (HitResizeHandle(pt)) {
    if (!m_bLocked && m_bEnabled) {
      cursor = 2;
      redraw = 1;
      showTip = 0;
    }
    if (!same) {
      if (doc) doc->SetHovered(0);
      SetHovered(1);
    }
    return;
  }
  // While the mouse stays on the same element there is nothing to redraw and no new tip to show.
  if (same) {
    redraw = 0;
    showTip = 0;
    return;
  }
  if (doc) doc->SetHovered(0);
  SetHovered(1);
  redraw = 1;
  showTip = 1;
  tip = GetToolTipText();
}

CString CTElement::GetTimeToolTipText() const {
  // The labels are text, never formats.
  CString text = ElementMouseText(u"IDS_MEDIA_ELEMENT_START_TIME", u"Start time:");
  text += u"  " + CTimeStamp::Format(m_begin) + u"\n";
  text += ElementMouseText(u"IDS_MEDIA_ELEMENT_DURATION", u"Duration:");
  text += u"  " + CTimeStamp::Format(GetDuration());
  return text;
}
