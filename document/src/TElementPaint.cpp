// Layout of the handles and layer areas, the base painting and the hit tests of a node.
#include "DpiScale.h"
#include "LayerPropertyController.h"
#include "SkinImage.h"
#include "TrackLook.h"
#include "TDocument.h"
#include "TElement.h"
#include "TimelinePaint.h"
#include "TransitionProperty.h"
#include "Viewer.h"

namespace {

// Accepts a null controller, so the layout, drawing and hit tests can use it as their one guard.
bool ElementPaintHasLayers(const CLayerPropertyController* layers) { return layers && layers->HasLayers(); }

// The rectangle clipped to the visible area, each clipped side moved out so that its rounded
// corners fall outside the view.
RECT ElementPaintClipToView(const RECT& rect, const RECT& view) {
  RECT r = rect;
  // An empty view, as GetVisibleArea returns without a document, means no clipping.
  if (IsRectEmpty(&view)) return r;
  // If ScaleXStep returned its argument unchanged, out would be 6, and a rectangle from 0 to 5000
  // in a view from 100 to 900 would become 94 to 906.
  const int out = CDpiScale::ScaleXStep(CDpiScale::ScaleXStep(3) * 2);
  if (r.left < view.left) r.left = view.left - out;
  if (r.right > view.right) r.right = view.right + out;
  return r;
}

// Moves a rectangle into the coordinates of the drawing area: a left side of 120 with an area
// starting at 100 becomes 20.
RECT ElementPaintLocal(const RECT& rect, const RECT& area) {
  RECT r = rect;
  OffsetRect(&r, -area.left, -area.top);
  return r;
}

}  // namespace

// Expanded rows extend the clip upwards while its bottom stays put: y 100 and height 50 with rows
// of 30 become y 70 and height 80. Because the members themselves are changed, position and height
// must be set afresh before each call, or the rows are added again.
void CTElement::LayoutHandles() {
  const bool layers = ElementPaintHasLayers(m_pLayerController.get());
  const bool rowsShown = layers && m_bLayersExpanded;
  const int rowsHeight = rowsShown ? m_pLayerController->GetRowsHeight() : 0;
  if (rowsShown) {
    m_nY -= rowsHeight;
    m_nHeight += rowsHeight;
  }
  SetRectEmpty(&m_rcLayerBar);
  SetRectEmpty(&m_rcLayerRows);
  SetRectEmpty(&m_rcLayerToggle);
  const RECT own = GetRect();
  if (layers) {
    m_rcLayerBar = own;
    m_rcLayerBar.top = own.bottom - CDpiScale::ScaleY(7);
    // The toggle is twice as high as the bar and shares its bottom edge, so its upper half covers
    // the area above the bar.
    const int side = CDpiScale::ScaleY(14);
    const int centre = own.left + (own.right - own.left) / 2;
    // The right side is computed from the left one so that an odd side keeps its full width: side
    // 15 at centre 100 gives 93 to 108.
    m_rcLayerToggle = RECT{centre - side / 2, own.bottom - side, centre - side / 2 + side, own.bottom};
    if (rowsShown) {
      // The rows sit directly on top of the bar. With a clip from 70 to 150, a bar of 7 and rows
      // of 30, they run from 113 to 143.
      m_rcLayerRows = RECT{own.left, m_rcLayerBar.top - rowsHeight, own.right, m_rcLayerBar.top};
      m_pLayerController->Layout(m_rcLayerRows);
    }
  }
  // Transitions cover only the clip body, so they end where the rows begin, or the bar when the
  // rows are hidden.
  RECT transitions = own;
  if (rowsShown)
    transitions.bottom = m_rcLayerRows.top;
  else if (layers)
    transitions.bottom = m_rcLayerBar.top;
  if (m_beginTransition) m_beginTransition->SetRect(transitions, GetTimeUnit());
  if (m_endTransition) m_endTransition->SetRect(transitions, GetTimeUnit());

  // The minimum width keeps a very short clip visible and clickable. GetRect is called again below
  // because the width may have changed here.
  if (m_nWidth < CDpiScale::ScaleXStep(3)) m_nWidth = CDpiScale::ScaleXStep(3);
  RECT handles = GetRect();
  if (rowsShown) handles.bottom = m_rcLayerRows.top;
  m_rcLeftHandle = handles;
  m_rcRightHandle = handles;
  const int grip = CDpiScale::ScaleXStep(6);
  // With a grip of 6, a clip 20 wide gets two handles of 6 and a middle of 8 for moving. A clip 9
  // wide is split into handles of 4 and 5 with no middle. PtInRect excludes the right side, so the
  // shared border belongs to the right handle.
  if (m_nWidth > 2 * grip) {
    m_rcLeftHandle.right = m_nX + grip;
    m_rcRightHandle.left = m_nX + m_nWidth - grip;
  } else {
    m_rcLeftHandle.right = m_nX + m_nWidth / 2;
    m_rcRightHandle.left = m_rcLeftHandle.right;
  }
}

RECT CTElement::GetVisibleArea() const {
  const CTDocument* doc = GetDocument();
  // Without a document the empty rectangle tells the drawing code not to clip.
  return doc ? doc->GetVisibleArea() : RECT{0, 0, 0, 0};
}

// Returns 1 only if some part of the clip lies inside the view and was invalidated.
int32_t CTElement::Invalidate() {
  const CTDocument* doc = GetDocument();
  IViewer* viewer = doc ? doc->GetViewer() : nullptr;
  if (!viewer) return 0;
  RECT view{0, 0, 0, 0};
  viewer->GetViewRect(view);
  const RECT client = GetClientRect();
  RECT meet;
  if (!IntersectRect(&meet, &client, &view)) return 0;
  viewer->Invalidate(meet);
  return 1;
}

void CTElement::DrawBody(CDC* dc, const RECT& area) {
  // Clipping comes before the shift because the clip and the visible area must be compared in the
  // same coordinates.
  const RECT r = ElementPaintLocal(ElementPaintClipToView(GetClientRect(), GetVisibleArea()), area);
  int radius = CDpiScale::ScaleXStep(3);
  // On a narrow clip the two corners would meet, so the radius is halved; integer division turns 3
  // into 1.
  if (r.right - r.left <= CDpiScale::ScaleXStep(CDpiScale::ScaleXStep(3) * 2)) radius /= 2;
  FillRoundedRect(dc, r, radius, radius, m_bEnabled ? GetTrackLook().clip : GetTrackLook().clipDisabled,
                  255);
}

void CTElement::DrawHoverFrame(CDC* dc, const RECT& area) {
  if (!HasHoverFrame() || !m_bHovered) return;
  const int radius = CDpiScale::ScaleXStep(3);
  FillRoundedRect(dc, ElementPaintLocal(GetClientRect(), area), radius, radius, GetTrackLook().clip, 120);
}

void CTElement::DrawSelection(CDC* dc, const RECT& area) {
  if (!m_bSelected) return;
  const RECT r = ElementPaintLocal(GetClientRect(), area);
  int radius = CDpiScale::ScaleXStep(3);
  if (r.right - r.left <= CDpiScale::ScaleXStep(6)) radius /= 2;
  DrawRoundedRectOutline(dc, r, radius, radius, GetTrackLook().selectionOutline, CDpiScale::ScaleXStep(1), 255);
}

// LayoutHandles places only the clip's own two transitions; the linked ones are drawn with
// whatever rectangle they already have.
void CTElement::DrawTransitions(CDC* dc, const RECT& area) {
  const POINT origin{area.left, area.top};
  for (const CTransitionHandle* t : {&m_beginTransition, &m_endTransition, &m_linkedBeginTransition, &m_linkedEndTransition})
    if (*t) (*t)->Draw(dc, origin);
}

namespace {
const COLORREF kElementPaintDropTarget = RGB(0x1A, 0x68, 0xC5);
const COLORREF kElementPaintCurrentTarget = RGB(0xFC, 0xF9, 0x14);
const COLORREF kElementPaintDropZone = RGB(0xF9, 0xC2, 0x03);

// Without a document the kind is 0, which matches none of the drop painters. They react to 3 for
// transitions, 4 for filters and 5 for audio effects.
int32_t ElementPaintDragKind(const CTElement& element) {
  const CTDocument* doc = element.GetDocument();
  return doc ? doc->GetLibraryDragKind() : 0;
}

// The drop frame: pen 2, the corner radius halved on a narrow clip.
void ElementPaintDropFrame(CDC* dc, const RECT& r, COLORREF colour) {
  int radius = CDpiScale::ScaleXStep(3);
  if (r.right - r.left <= CDpiScale::ScaleXStep(6)) radius /= 2;
  DrawRoundedRectOutline(dc, r, radius, radius, colour, CDpiScale::ScaleXStep(2), 255);
}
}  // namespace

void CTElement::DrawFilterDropTarget(CDC* dc, const RECT& area) {
  // This method and DrawFilterDropHighlight test IsDropHighlighted in opposite ways, so a clip
  // gets one filter frame or the other, not both.
  if (ElementPaintDragKind(*this) != 4 || !CanAcceptFilter() || IsDropHighlighted()) return;
  ElementPaintDropFrame(dc, ElementPaintLocal(GetClientRect(), area), kElementPaintDropTarget);
}

void CTElement::DrawFilterDropHighlight(CDC* dc, const RECT& area) {
  if (ElementPaintDragKind(*this) != 4 || !CanAcceptFilter() || !IsDropHighlighted()) return;
  ElementPaintDropFrame(dc, ElementPaintLocal(GetClientRect(), area), kElementPaintCurrentTarget);
}

void CTElement::DrawAudioEffectDropTarget(CDC* dc, const RECT& area) {
  if (ElementPaintDragKind(*this) != 5 || !TakesAudioEffectDrop()) return;
  const RECT r = ElementPaintLocal(GetClientRect(), area);
  const COLORREF colour = IsDropHighlighted() ? kElementPaintCurrentTarget : kElementPaintDropTarget;
  int radius = CDpiScale::ScaleXStep(3);
  int pen = CDpiScale::ScaleXStep(2);
  // The pen is thinned together with the radius, so the frame does not fill a narrow clip.
  if (r.right - r.left <= CDpiScale::ScaleXStep(6)) {
    radius /= 2;
    pen = CDpiScale::ScaleXStep(1);
  }
  DrawRoundedRectOutline(dc, r, radius, radius, colour, pen, 255);
}

void CTElement::DrawTransitionDropZones(CDC* dc, const RECT& area) {
  if (ElementPaintDragKind(*this) != 3 || !CanAcceptTransition()) return;
  // The stored rectangle is used because it shares its coordinates with m_rcLayerRows, which cuts
  // the zone off above the rows. Only then is it converted for drawing.
  RECT zone = GetRect();
  if (m_bLayersExpanded && !IsRectEmpty(&m_rcLayerRows)) zone.bottom = m_rcLayerRows.top;
  if (const CTDocument* doc = GetDocument()) OffsetRect(&zone, -doc->GetScrollX(), -doc->GetScrollY());
  // DrawLayerBar and DrawLayerToggle apply the same scroll and vertical shift to their stored
  // rectangles, so the three must be changed together.
  OffsetRect(&zone, 0, CDpiScale::ScaleYStep(46));
  zone = ElementPaintLocal(zone, area);
  const int width = zone.right - zone.left;
  if (width <= CDpiScale::ScaleXStep(3)) return;
  if (width <= CDpiScale::ScaleXStep(9)) {
    // Too narrow for zones: a thin bar inside each end.
    const int bar = CDpiScale::ScaleXStep(1), inset = CDpiScale::ScaleXStep(3);
    const int top = zone.top + inset, height = zone.bottom - zone.top - 2 * inset;
    // A low clip can leave no height once the inset is taken off at the top and bottom.
    if (dc && height > 0) {
      dc->FillSolidRect(zone.left + CDpiScale::ScaleXStep(1), top, bar, height, kElementPaintDropZone);
      dc->FillSolidRect(zone.right - CDpiScale::ScaleXStep(2) - bar, top, bar, height, kElementPaintDropZone);
    }
    return;
  }
  int zoneWidth = CDpiScale::ScaleXStep(50);
  // Limiting each zone to a third keeps the middle free: a width of 90 gives 30 for each zone,
  // while 400 leaves both at 50.
  if (width < 3 * zoneWidth) zoneWidth = width / 3;
  const int radius = CDpiScale::ScaleXStep(3);
  FillRoundedRect(dc, RECT{zone.left, zone.top, zone.left + zoneWidth, zone.bottom}, radius, radius,
                  kElementPaintDropZone, 100);
  FillRoundedRect(dc, RECT{zone.right - zoneWidth, zone.top, zone.right, zone.bottom}, radius, radius,
                  kElementPaintDropZone, 100);
  // The zones have just been painted over the clip's ends, so the selection outline is drawn again
  // on top.
  DrawSelection(dc, area);
}

void CTElement::DrawLayers(CDC* dc, const RECT& area) {
  if (!ElementPaintHasLayers(m_pLayerController.get()) || !m_bLayersExpanded) return;
  m_pLayerController->Draw(dc, area);
}

void CTElement::DrawLayerBar(CDC* dc, const RECT& area) {
  if (!ElementPaintHasLayers(m_pLayerController.get())) return;
  const CTDocument* doc = GetDocument();
  RECT bar = m_rcLayerBar;
  if (doc) OffsetRect(&bar, -doc->GetScrollX(), -doc->GetScrollY());
  OffsetRect(&bar, 0, CDpiScale::ScaleYStep(46));
  bar = ElementPaintClipToView(bar, GetVisibleArea());
  // This also drops a bar outside the view. With a view from 0 to 900, a bar from 1000 to 1100 is
  // clipped to a right side near 906, left of its own start, so its width is negative.
  if (bar.right - bar.left <= CDpiScale::ScaleXStep(3)) return;
  bar.right -= CDpiScale::ScaleXStep(1);
  FillRectRoundedSides(dc, GetTrackLook().layerBar, ElementPaintLocal(bar, area), 8);
}

void CTElement::DrawLayerToggle(CDC* dc, const RECT& area) {
  if (!ElementPaintHasLayers(m_pLayerController.get())) return;
  // A clip narrower than the toggle does not show it, since it would spill over onto the
  // neighbours.
  if (m_nWidth < m_rcLayerToggle.right - m_rcLayerToggle.left) return;
  const CTDocument* doc = GetDocument();
  RECT toggle = m_rcLayerToggle;
  if (doc) OffsetRect(&toggle, -doc->GetScrollX(), -doc->GetScrollY());
  OffsetRect(&toggle, 0, CDpiScale::ScaleYStep(46));
  const RECT view = GetVisibleArea();
  RECT meet;
  // The intersection test is skipped for an empty view, which would otherwise hide the toggle.
  if (!IsRectEmpty(&view) && !IntersectRect(&meet, &toggle, &view)) return;
  const RECT local = ElementPaintLocal(toggle, area);
  FillUpperHalfEllipse(dc, local, GetTrackLook().layerBar);
  const SKINIMAGE* arrow = m_bLayersExpanded ? GetTrackLook().layerArrowDown : GetTrackLook().layerArrowUp;
  // A missing arrow image still leaves the half ellipse drawn above.
  if (!dc || !arrow || !arrow->bitmap) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), arrow->bitmap);
  const int x = local.left + (local.right - local.left - arrow->width) / 2;
  const int y = local.top + (local.bottom - local.top - arrow->height) / 2;
  // AC_SRC_ALPHA blends by the bitmap's own alpha channel, which AlphaBlend expects to be
  // premultiplied into the colours. The old object is selected back afterwards, so the shared
  // arrow bitmap is free again before the memory DC goes.
  dc->AlphaBlend(x, y, arrow->width, arrow->height, &mem, 0, 0, arrow->width, arrow->height, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  ::SelectObject(mem.GetSafeHdc(), old);
  mem.DeleteDC();
}

// This is more than a query: each call overwrites the resize side and the grab offset, and a miss
// clears them. OnMouseMove and the button handlers therefore share this state.
int32_t CTElement::HitResizeHandle(POINT pt) {
  m_bResizingLeft = 0;
  m_bResizingRight = 0;
  m_nGrabOffset = 0;
  if (PtInRect(&m_rcLeftHandle, pt)) {
    m_bResizingLeft = 1;
    m_nGrabOffset = pt.x - m_rcLeftHandle.left;
    return 1;
  }
  if (PtInRect(&m_rcRightHandle, pt)) {
    m_bResizingRight = 1;
    // The offset is measured from the outer edge inwards, so the edge does not jump when dragging
    // starts: a right edge at 200 grabbed at 197 gives 3.
    m_nGrabOffset = m_rcRightHandle.right - pt.x;
    return 1;
  }
  return 0;
}

int32_t CTElement::HitLayerBar(POINT pt) const {
  return ElementPaintHasLayers(m_pLayerController.get()) && PtInRect(&m_rcLayerBar, pt) ? 1 : 0;
}

int32_t CTElement::HitLayerToggle(POINT pt) const {
  return ElementPaintHasLayers(m_pLayerController.get()) && PtInRect(&m_rcLayerToggle, pt) ? 1 : 0;
}

int32_t CTElement::HitLayerRows(POINT pt) const {
  // The expanded flag is required as well as layers, so hidden rows do not catch the mouse.
  return ElementPaintHasLayers(m_pLayerController.get()) && m_bLayersExpanded && PtInRect(&m_rcLayerRows, pt) ? 1 : 0;
}

CTransitionProperty* CTElement::TransitionAtPoint(POINT pt) const {
  // Where both transitions cover the point, the begin transition wins.
  if (m_beginTransition && m_beginTransition->HitTestArea(pt)) return m_beginTransition.Get();
  if (m_endTransition && m_endTransition->HitTestArea(pt)) return m_endTransition.Get();
  return nullptr;
}
