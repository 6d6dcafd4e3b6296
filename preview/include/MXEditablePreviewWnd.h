// CMXEditablePreviewWnd: the layer view as the canvas pane makes it, tied to the playback
// controller. Mouse editing goes through only in the controller's editing mode, a click into
// the picture pauses playback, paints are kept out while the controller rebuilds the layers, and
// it is the view the controller drives (IPreviewView).
#pragma once

#include <memory>
#include <mutex>

#include "MXLayerView.h"
#include "PreviewProject.h"

class CMXEditablePreviewController;

class CMXEditablePreviewWnd : public CMXLayerView, public IPreviewView {
 public:
  explicit CMXEditablePreviewWnd(std::shared_ptr<CMXEditablePreviewController> controller);
  ~CMXEditablePreviewWnd() override;

  void SetPaintingEnabled(int enabled);
  int IsPaintingEnabled();
  void SetToolEnabled(int allowed);
  // Forced tool switch for the pan buttons in editing mode (pan on: off; pan off: on).
  void ForceToolEnabled(int enabled) { m_toolEnabled = enabled; }
  void StopController();
  // The move tool's SetAngle (the properties pane's rotation edit); nothing without a move tool.
  void SetToolAngle(float degrees, int commit);

  // IPreviewView, called by the controller (its worker threads too).
  void InvalidateView(bool erase) override;
  void SetEditingAllowed(bool allowed) override { SetToolEnabled(allowed ? 1 : 0); }
  void SetDrawLayers(bool draw) override { SetPaintingEnabled(draw ? 1 : 0); }
  bool HasMoveTool() override;
  void ResetMoveTool() override;
  void SetMoveTool(bool enable) override;
  void TargetLayer(LayerId id) override;
  void SetAlignees(const std::vector<CRefHandle<CMXLayer>>& layers) override;
  MXLayerPoint DisplayToView(const MXLayerPoint& p) override { return CanvasToClient(p); }
  void SetRenderer(const std::shared_ptr<CMXLayerRenderer>& renderer) override {
    CMXLayerView::SetRenderer(renderer);
  }

 protected:
  void OnViewLButtonDown(UINT flags, CPoint point) override;
  void OnViewLButtonUp(UINT flags, CPoint point) override;
  void OnViewMouseMove(UINT flags, CPoint point) override;
  afx_msg void OnPaint();
  afx_msg LRESULT OnResetTool(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool OnOwnThread();

  std::shared_ptr<CMXEditablePreviewController> m_controller;
  int32_t m_paintingEnabled = 1;
  std::recursive_mutex m_paintLock;
};
