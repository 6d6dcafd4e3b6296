// CMXLayerView: the child window that shows the composed picture of the project at the playhead
// through a Direct2D context on a swap chain of its own, centred at the display zoom with a pan
// offset, a dimmed surround and a border round the display area, and the view tool's overlay on
// top. Left clicks select layers by hit-testing the pictures at the playhead; mouse input goes to
// the view tool; in pan mode left drags pan. It converts between window (client) and display-area
// (canvas) coordinates and offers the display area's corners and centre to the alignment guides.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>
#include <dxgi1_2.h>

#include <functional>
#include <memory>

#include "MXImageAlignee.h"
#include "MXMultiLayerManager.h"
#include "afxwin.h"

class CDirect2DContextWrapper;
class CMXLayerRenderer;
class CMXLayerViewTool;

// Private messages the view posts to its parent.
#ifndef WM_MX_LAYER_SELECTED
#define WM_MX_LAYER_SELECTED 0x0465
#endif
#ifndef WM_MX_VIEW_CHANGED
#define WM_MX_VIEW_CHANGED 0x0466
#endif
#ifndef WM_MX_IMAGE_VALUE_CHANGED
#define WM_MX_IMAGE_VALUE_CHANGED 0x0467
#endif

struct MXIntPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const MXIntPoint& o) const { return x == o.x && y == o.y; }
};

class CMXLayerView : public CWnd, public CMXImageAlignee {
 public:
  CMXLayerView();
  ~CMXLayerView() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  void SetRenderer(const std::shared_ptr<CMXLayerRenderer>& renderer);
  std::shared_ptr<CMXLayerRenderer> GetRenderer() const { return m_renderer; }
  std::shared_ptr<CMXMultiLayerManager> GetLayerManager() const;
  // The view owns the tool (the old one is deleted).
  void SetTool(CMXLayerViewTool* tool);
  CMXLayerViewTool* GetTool() const { return m_tool; }
  int GetToolEnabled() const { return m_toolEnabled; }
  int GetPanMode() const { return m_panMode; }
  MXIntPoint GetPanOffset() const { return m_panOffset; }
  MXIntPoint GetScroll() const { return m_scroll; }

  // How the view asks the document to select an element (-1: none); false when it refuses.
  // Without one every selection is accepted.
  void SetSelectElementHandler(std::function<bool(int32_t)> handler) { m_selectElement = std::move(handler); }

  void SetZoom(int num, int den);
  void GetZoom(int& num, int& den) const {
    num = m_zoomNum;
    den = m_zoomDen;
  }
  void CenterOn(const MXIntPoint* p);
  void CenterOnCanvas();
  virtual void PanBy(int dx, int dy);
  void ResetPan();
  void SetPanMode(int on);

  MXLayerPoint CanvasToClient(const MXLayerPoint& p) const;
  RECT CanvasRectToClient(const RECT& r) const;
  MXIntPoint ClientToCanvas(const MXIntPoint& p) const;
  MXLayerPoint ClientToCanvasDistance(const MXLayerPoint& v) const;
  // The display area's rectangle in the window, the pan included.
  RECT GetDisplayAreaRect() const;

  LayerId HitTestLayer(CPoint point);
  bool IsPointInLayer(LayerId id, CPoint point);

  bool EnsureDeviceContext();
  void ReleaseDeviceResources();
  bool PaintLayers(const CRect& client);
  std::shared_ptr<CDirect2DContextWrapper> GetContext() const { return m_context; }

  int32_t GetAlignId() const override { return 1024; }
  std::vector<MXLayerPoint> GetAlignPoints() const override;

 protected:
  virtual BOOL OnEraseBackground() { return 0; }
  virtual void OnViewLButtonDown(UINT flags, CPoint point);
  virtual void OnViewLButtonUp(UINT flags, CPoint point);
  virtual void OnViewMouseMove(UINT flags, CPoint point);

  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 protected:
  // The layer view's own paint (begin paint, compose or fill, end paint).
  void PaintView();
  bool SelectedLayerTakesTool();
  SIZE DisplayAreaSize() const;
  bool GeometryContains(const CRefHandle<CMXLayer>& layer, CPoint point);

  int32_t m_mouseTracking = 0;
  int32_t m_direct2DEnabled = 1;
  std::shared_ptr<CDirect2DContextWrapper> m_context;
  CComPtr<IDXGISwapChain1> m_swapChain;
  MXIntPoint m_scrollMin, m_scrollMax, m_scroll;
  int32_t m_zoomNum = 1, m_zoomDen = 1;
  std::shared_ptr<CMXLayerRenderer> m_renderer;
  CMXLayerViewTool* m_tool = nullptr;
  int32_t m_toolEnabled = 1;
  int32_t m_panMode = 0;
  int32_t m_panning = 0;
  MXIntPoint m_lastPanPoint;
  UINT m_lastMoveFlags = 0;
  uint64_t m_lastMovePoint = ~0ull;
  MXIntPoint m_panOffset;
  HCURSOR m_panCursor = nullptr;
  CComPtr<ID2D1Bitmap1> m_target;
  std::function<bool(int32_t)> m_selectElement;
};
