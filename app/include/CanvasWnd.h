// CCanvasWnd: the main frame's canvas pane. It owns the playback controller and the editable
// preview window that fills it, sets the display zoom (fit to the pane or a display-scale step),
// steps the zoom with the wheel, follows changes of the project's display area, and relays layer
// selection, the move tool's rotation feedback and the properties pane's rotation edits.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "CustomWnd.h"

class CMXEditablePreviewController;
class CMXEditablePreviewWnd;
class CMediaFrameCacheManager;
class IPreviewProject;

class CCanvasWnd : public CCustomWnd {
  DECLARE_DYNAMIC(CCanvasWnd)
 public:
  // Where the move tool's rotation feedback goes (the properties pane's image page, kind 2).
  typedef std::function<void(int kind, int value)> ImagePageUpdate;
  // What shows the zoom (the frame's fit menu item and zoom text).
  typedef std::function<void(int fit, const CString& text)> DisplayScaleState;
  // How a click selects an element in the document (-1: none); false when it refuses.
  typedef std::function<bool(int32_t elementId)> ElementSelect;

  CCanvasWnd();
  ~CCanvasWnd() override;

  // Before Create: what the controller plays and where stills come from.
  void SetPreviewProject(IPreviewProject* project);
  void SetFrameCache(CMediaFrameCacheManager* cache);
  void SetDisplayScaleHandler(DisplayScaleState handler) { m_displayScale = std::move(handler); }
  void SetElementSelectHandler(ElementSelect handler);

  std::shared_ptr<CMXEditablePreviewController> GetPreviewController() const { return m_controller; }
  CMXEditablePreviewWnd* GetPreviewWnd() const { return m_previewWnd; }
  void SetPropertyWnd(ImagePageUpdate propertyWnd) { m_propertyWnd = std::move(propertyWnd); }
  void SetMoveToolEnabled(int disabled);
  void UpdateZoom(int resetPan);
  double GetDisplayZoom() const;
  // The zoom text shown for the current settings ("45.7%" in fit mode, the step's text otherwise).
  CString GetZoomText() const;
  void OnDisplaySettingsChanged();
  void InvalidateAll(int erase);
  void InvalidateViews();
  void SelectLayer(int elementId);
  void SelectLayersInView(const std::vector<int32_t>& elementIds);
  void InvalidateLayerCache(int elementId);
  // The layers of these clips draw afresh (their placement or picture changed), and are repainted.
  void RefreshLayers(const std::vector<int32_t>& elementIds);
  // The caption's layer renders its text again.
  void RefreshCaptionLayer(int elementId);
  void ResetMoveTool();
  void SetPanMode(int on);
  void OnImagePropertyChanged(int kind, int value, int commit);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg LRESULT OnLayerSelected(WPARAM, LPARAM);
  afx_msg LRESULT OnViewChanged(WPARAM, LPARAM);
  afx_msg LRESULT OnImageValueChanged(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowDisplayScale(int fit, const CString& text);
  void ResetToolAndGuides();

  CMXEditablePreviewWnd* m_previewWnd = nullptr;
  ImagePageUpdate m_propertyWnd;
  std::shared_ptr<CMXEditablePreviewController> m_controller;
  IPreviewProject* m_project = nullptr;
  CMediaFrameCacheManager* m_frameCache = nullptr;
  DisplayScaleState m_displayScale;
  ElementSelect m_selectElement;
};
