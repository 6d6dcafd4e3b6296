// IViewer: the part of the track viewer that the project model calls: repaint, re-layout, the
// visible rectangle, the scale it shows the timeline at and the look it draws in. The track viewer implements it; tests
// use a small fake. It observes the timeline scale (Update, a no-op unless the view overrides it)
// and holds the document it shows, which DrawDocument paints; the document's type stays opaque
// here (DrawDocument is defined by the track viewer's library, which knows the model).
#pragma once

#include <cstdint>

#include "Observer.h"
#include "windows.h"

class CDC;
class CLayerProperty;
class CTDocument;
class CTransitionProperty;
class CTimelineUnit;
struct CTrackLook;

class IViewer : public CObserver {
 public:
  void Update(CObservable*, CUpdateNotificationData*) override {}
  // Paints the attached document's tracks and elements for the update rectangle (client
  // coordinates; dc's origin at its top-left); nothing without a document.
  void DrawDocument(CDC* dc, const RECT& rect);
  CTDocument* GetViewerDocument() const { return m_pViewerDocument; }

  // An empty rectangle repaints everything.
  virtual void Redraw(const RECT& rect) = 0;
  virtual void Invalidate(const RECT& rect) = 0;
  virtual void RelayoutDocument() = 0;
  virtual void GetViewRect(RECT& rect) = 0;
  // The zoom step the timeline is shown at; the model converts between times and pixels with it
  // (null: nothing to convert with, every x is 0).
  virtual const CTimelineUnit* GetTimeUnit() = 0;
  // The colours, pictures and fonts the model paints tracks and clips with (TrackLook.h).
  virtual const CTrackLook& GetTrackLook() = 0;
  // Context menus an element asks for at the cursor: 1 time selection, 2 transition, 3 adjustment
  // layer, 4 control point, 5 clip, 6 track (point: the timeline point of the click).
  virtual void ShowContextMenu(int32_t /*kind*/, POINT /*point*/) {}
  // What a press on a clip grabbed: an adjustment-layer bar, or a transition's edge handle. The
  // viewer drags it and ends the drag in one undoable command.
  virtual void SetDraggedLayerProperty(CLayerProperty* /*layer*/) {}
  virtual void SetDraggedTransition(CTransitionProperty* /*transition*/) {}
  // The viewer's window, to which workers post (WM_MX_AUDIO_LEVELS_READY); null: none yet.
  virtual HWND GetViewerWindow() { return nullptr; }
  // A timeline position (scroll offsets included, below the ruler) in the window's client area.
  virtual POINT TimelineToClient(POINT pt) { return pt; }

 protected:
  ~IViewer() = default;
  CTDocument* m_pViewerDocument = nullptr;
};
