// CTElement: a node of a project's element tree (document, track or clip). It carries a time
// range on the timeline, the used range of its source, a layout rectangle in timeline pixels,
// state flags, its committed transitions and the preview (linked) ones of a transition drag, and
// optionally adjustment layers and an image placement.
// Times compare by their value in seconds; "exactly equal" compares the three fields. Sums and
// differences take the smaller rate (CTimeStamp rescales the other rate's frames).
// Threads: see CTDocument for the tree's lock rule.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AfxString.h"
#include "RefHandle.h"
#include "TimeStamp.h"
#include "TimelineElement.h"
#include "afxwin.h"

class CTimelineUnit;
struct CTrackLook;

class CAlignmentManager;
class CImageProperty;
class CLayerProperty;
class CLayerPropertyController;
class ILayerPropertyOwner;
class CTDocument;
class CTransitionProperty;
namespace QELVE {
class QELVECell;
}
namespace Json {
class Value;
}
struct CProjectLoadProgress;

class CTElement;
using CTElementHandle = CRefHandle<CTElement>;
using CTElementList = std::vector<CTElementHandle>;
using CTransitionHandle = CRefHandle<CTransitionProperty>;
using CTransitionList = std::vector<CTransitionHandle>;
using CLayerPropertyList = std::vector<CRefHandle<CLayerProperty>>;

class CTElement : public ITimelineElement {
 public:
  explicit CTElement(CTElement* parent);
  virtual ~CTElement();
  CTElement(const CTElement&) = delete;
  CTElement& operator=(const CTElement&) = delete;

  // Painting; dc's origin is the top-left corner of area (client coordinates).
  virtual void Draw(CDC* dc, const RECT& area) = 0;
  // The marks of a library drag (the document's GetLibraryDragKind): frames on the clips that take
  // a filter or an audio effect, the current target's in its own colour.
  virtual void DrawFilterDropTarget(CDC* dc, const RECT& area);
  virtual void DrawFilterDropHighlight(CDC* dc, const RECT& area);
  virtual void DrawAudioEffectDropTarget(CDC* dc, const RECT& area);
  // The parts a clip's Draw paints, in the order it chooses (TElementPaint.cpp); each takes the DC
  // and the painted area, whose top-left is the DC's origin.
  virtual void DrawBody(CDC* dc, const RECT& area);
  virtual void DrawHoverFrame(CDC* dc, const RECT& area);
  virtual void DrawSelection(CDC* dc, const RECT& area);
  virtual void DrawLayers(CDC* dc, const RECT& area);
  virtual void DrawLayerBar(CDC* dc, const RECT& area);
  virtual void DrawLayerToggle(CDC* dc, const RECT& area);
  // The committed begin and end transitions, then the previews of a library drag.
  void DrawTransitions(CDC* dc, const RECT& area);
  // While a transition is dragged: the zones at both ends of a clip that takes it.
  void DrawTransitionDropZones(CDC* dc, const RECT& area);
  virtual void DrawLabel(CDC*, const RECT&) {}
  virtual void DrawThumbnails(CDC*, const RECT&) {}
  // The viewer's visible area (client coordinates); empty without a viewer.
  RECT GetVisibleArea() const;
  // Asks the viewer to repaint the visible part of the clip; 0 when none of it is visible.
  int32_t Invalidate();
  // A copy with a new id from the root document.
  virtual CTElementHandle Clone() = 0;
  // A clip takes its x and width from its times at the current zoom and its row from rect.
  virtual void Layout(const RECT& rect);
  virtual void FillEngineCell(QELVE::QELVECell* cell);
  virtual void MoveTo(const CTimeStamp& time);

  virtual void SetEnabled(int32_t enabled) { m_bEnabled = enabled; }
  virtual int32_t IsEnabled() const { return m_bEnabled; }
  virtual void SetLocked(int32_t locked) { m_bLocked = locked; }
  virtual int32_t IsLocked() const { return m_bLocked; }
  // Never selects a locked or disabled node; deselecting also deselects its transitions and layers.
  virtual void SetSelected(int32_t selected);
  virtual int32_t IsSelected() const { return m_bSelected; }
  virtual void SetHovered(int32_t hovered);
  virtual int32_t IsHovered() const { return m_bHovered; }
  virtual void SetLayersExpanded(int32_t expanded) { m_bLayersExpanded = expanded; }
  virtual int32_t IsLayersExpanded() const { return m_bLayersExpanded; }
  virtual void CollectTransitions(CTransitionList& list, int32_t selectedOnly);
  virtual void SetAuxFlag(int32_t flag) { m_bAuxFlag = flag; }
  virtual int32_t GetAuxFlag() const { return m_bAuxFlag; }
  virtual void SetDragging(int32_t dragging) { m_bDragging = dragging; }
  bool IsDragging() const override { return m_bDragging != 0; }
  virtual void SetDropHighlight(int32_t flag) { m_bDropHighlight = flag; }
  virtual int32_t IsDropHighlighted() const { return m_bDropHighlight; }

  virtual int32_t GetHeight() const { return m_nHeight; }
  virtual void SetHeight(int32_t height) { m_nHeight = height; }
  virtual int32_t GetWidth() const { return m_nWidth; }
  virtual void SetWidth(int32_t width) { m_nWidth = width; }
  RECT GetRect() const override { return RECT{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight}; }
  RECT GetRectInParent() const;
  RECT GetScrolledRect() const override;
  // The scrolled rectangle below the ruler: the rectangle in the track viewer's client area.
  RECT GetClientRect() const;
  void SetRect(const RECT& rect);

  CString GetTypeName() const;
  virtual CString GetName() const { return m_strName; }
  virtual void SetName(const CString& name) { m_strName = name; }
  CTimeStamp GetBegin() const override { return m_begin; }
  void SetBegin(const CTimeStamp& time) override { m_begin = time; }
  CTimeStamp GetEnd() const override { return m_end; }
  void SetEnd(const CTimeStamp& time) override { m_end = time; }
  CTimeStamp GetDuration() const override { return CTimeStamp::Subtract(m_end, m_begin); }
  CTimeStamp GetInternalBegin() const override { return m_internalBegin; }
  void SetInternalBegin(const CTimeStamp& time) override { m_internalBegin = time; }
  CTimeStamp GetInternalEnd() const override { return m_internalEnd; }
  void SetInternalEnd(const CTimeStamp& time) override { m_internalEnd = time; }
  CTimeStamp GetInternalDuration() const { return CTimeStamp::Subtract(m_internalEnd, m_internalBegin); }
  void TrimEdge(int flag, const CTimeStamp& time) override;
  // Moves the grabbed edge by the mouse movement, within the neighbours on the track.
  virtual void DragResize(int mouseX);

  virtual int32_t CanMove() const { return 1; }
  virtual int32_t CanResize() const { return 1; }
  virtual int32_t CanAcceptFilter() const { return 0; }
  virtual int32_t CanAcceptTransition() const { return 0; }
  virtual int32_t CanAcceptAudioEffect() const { return 0; }
  // An audio effect of the library may be dropped here: the clip takes one and its track is
  // neither locked nor off. The drag's frame, its drag-over and its drop all ask this.
  int32_t TakesAudioEffectDrop() const;
  virtual int32_t HasEditableAudio() const { return 0; }
  virtual int32_t HasHoverFrame() const { return 0; }
  virtual int32_t HasEditableDuration() const { return 0; }
  virtual int32_t IsMedia() const { return 0; }
  virtual int32_t OverlapsRange(const CTimeStamp& from, const CTimeStamp& to, int32_t skipSelected) const;
  virtual void SelectInRect(const RECT& rect);
  virtual CTElement* HitTest(POINT pt);
  // Records the grabbed edge and the grab offset; true on a handle.
  virtual int32_t HitResizeHandle(POINT pt);
  int32_t HitLayerBar(POINT pt) const;
  int32_t HitLayerToggle(POINT pt) const;
  int32_t HitLayerRows(POINT pt) const;
  CTransitionProperty* TransitionAtPoint(POINT pt) const;
  // A left press on the volume envelope: grabs a point or the segment under the point (the
  // viewer's mouse moves drag it while IsDraggingControlPoint or IsDraggingVolumeLine).
  virtual int32_t HitControlPoint(POINT) { return 0; }
  virtual int32_t HitVolumeLine(POINT) { return 0; }
  // A right press: selects the point under it, or finds the line there, without grabbing.
  virtual int32_t SelectControlPoint(POINT) { return 0; }
  virtual int32_t IsOnVolumeLine(POINT) { return 0; }
  virtual void EndControlPointDrag() {}
  int32_t IsDraggingControlPoint() const { return m_bDraggingControlPoint; }
  int32_t IsDraggingVolumeLine() const { return m_bDraggingVolumeLine; }
  void SetDraggingControlPoint(int32_t flag) { m_bDraggingControlPoint = flag; }
  void SetDraggingVolumeLine(int32_t flag) { m_bDraggingVolumeLine = flag; }

  // Mouse input forwarded by the track viewer (TElementMouse.cpp); points are in timeline
  // coordinates; flags carry Shift (4) and Ctrl (8). Each returns 1 when it handled the event.
  virtual int32_t OnLButtonDown(UINT flags, POINT pt);
  virtual int32_t OnLButtonUp(UINT flags, POINT pt);
  virtual int32_t OnRButtonDown(UINT flags, POINT pt);
  virtual int32_t OnRButtonUp(POINT pt);
  // previous: the node under the cursor at the viewer's previous call.
  virtual void OnMouseMove(CTElement* previous, POINT pt, int32_t& redraw, int32_t& showTip, CString& tip,
                           int32_t& cursor);
  virtual CString GetToolTipText() const { return CString(); }
  // "Start time:" and "Duration:" of the clip, shown while it is moved or resized.
  CString GetTimeToolTipText() const;
  virtual CTElement* FindExpandedElement();
  virtual void Split(const CTimeStamp& time, CTElementList& list);
  virtual void SplitAndShift(CTElementList& list, const CTimeStamp& time, const CTimeStamp& insertTime);
  virtual void JoinWith(const CTElementHandle& other);
  virtual int32_t HasName(const CString& name) const { return m_strName == name; }
  virtual void AddSnapPoints(CAlignmentManager* manager);
  virtual void ReleaseLinkedTransitions();
  virtual void ClearLayerFocus(int32_t notify);
  virtual int32_t GetMediaId() const { return -1; }
  virtual int32_t CanSplitAt(const CTimeStamp& time, const CTimeStamp& margin) const;
  virtual void OnAttached() {}
  virtual void LayoutVolumeLine() {}
  virtual void StopBackgroundWork() {}

  // Project file: each class writes and reads its own keys of the object that stands for it
  // (TElementJson.cpp). isZip: written for a zipped export. path: the project file, against
  // whose folder bare media file names are resolved. A member of the wrong JSON type throws
  // Json::Exception; the project load turns it into a failed load.
  virtual void SaveJson(Json::Value& object, int32_t isZip) const;
  virtual void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path);

  // Linked (preview) transitions of a transition drag.
  virtual void AddTransition(int32_t kind, int32_t zone, const CTimeStamp& length);
  virtual CTimeStamp GetMaxTransitionLength(const CTimeStamp& length, int32_t side) const;
  virtual void MirrorLinkedTransition(int32_t kind, int32_t zone);
  virtual void PrepareLinkedTransitions(CTransitionList& committed, CTransitionList& linked);

  int GetId() const override { return m_nId; }
  void SetId(int32_t id) { m_nId = id; }
  CTElement* GetParent() const { return m_pParent; }
  void SetParent(CTElement* parent) { m_pParent = parent; }
  CTElement* GetRoot() const;
  CTDocument* GetDocument() const;
  // The scale the document's viewer shows the timeline at; null without a viewer.
  const CTimelineUnit* GetTimeUnit() const;
  // The look the document's viewer draws in; the defaults without a viewer.
  const CTrackLook& GetTrackLook() const;
  bool IsType(const CString& type) const { return GetTypeName() == type; }
  int32_t IsContainer() const { return m_bContainer; }
  CImageProperty* GetImageProperty() const { return m_pImageProperty.get(); }
  CLayerPropertyController* GetLayerController() const { return m_pLayerController.get(); }
  void GetLayerProperties(CLayerPropertyList& list) const;
  CTransitionProperty* GetTransition(int side) const override;
  CTransitionProperty* GetLinkedTransition(int side) const;
  // Puts a committed transition on side 0 (begin) or 1 (end); an empty handle removes it.
  void SetTransition(int side, const CTransitionHandle& transition);
  CTElement* GetAdjacentElement(int side) const override;
  int GetRight() const override { return m_nX + m_nWidth; }
  bool IsResizing() const { return m_bResizingLeft || m_bResizingRight; }
  bool IsResizingLeft() const override { return m_bResizingLeft != 0; }
  void SetResizing(int32_t left, int32_t right, int32_t grabOffset);

 protected:
  void SetTypeName(const CString& type) { m_strTypeName = type; }
  // The layer bar, rows and toggle, the transitions' areas, the minimum width and the resize
  // handles from the layout rectangle (TElementPaint.cpp).
  void LayoutHandles();
  CTransitionHandle MakeLinkedTransition(int32_t kind, int32_t direction, const CTimeStamp& length);
  // The adjustment-layer model with its owner adapter, made once.
  CLayerPropertyController* CreateLayerController();

  CTElement* m_pParent;
  int32_t m_nId = 0;
  CString m_strTypeName;
  CString m_strName;
  int32_t m_bSelected = 0;
  int32_t m_bEnabled = 1;
  int32_t m_bLocked = 0;
  int32_t m_bHovered = 0;
  int32_t m_bDragging = 0;
  int32_t m_bDraggingControlPoint = 0;
  int32_t m_bDraggingVolumeLine = 0;
  int32_t m_bDropHighlight = 0;
  int32_t m_bContainer = 0;
  int32_t m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0;
  CTimeStamp m_begin, m_end, m_internalBegin, m_internalEnd;
  int32_t m_bLayersExpanded = 0;
  int32_t m_bResizingLeft = 0, m_bResizingRight = 0;
  int32_t m_nGrabOffset = 0;
  int32_t m_bSelectedAtPress = 0;
  RECT m_rcLayerBar{0, 0, 0, 0}, m_rcLayerRows{0, 0, 0, 0}, m_rcLayerToggle{0, 0, 0, 0};
  RECT m_rcLeftHandle{0, 0, 0, 0}, m_rcRightHandle{0, 0, 0, 0};
  int32_t m_bAuxFlag = 0;
  int32_t m_nHoverDetail = 0;
  // The controller keeps a pointer to its owner adapter: declared first, the adapter goes last.
  std::unique_ptr<ILayerPropertyOwner> m_pLayerOwner;
  std::unique_ptr<CLayerPropertyController> m_pLayerController;
  std::unique_ptr<CImageProperty> m_pImageProperty;
  CTransitionHandle m_beginTransition, m_endTransition;
  CTransitionHandle m_linkedBeginTransition, m_linkedEndTransition;
};
