// CMXLayerViewTool: what the layer view hands mouse input, cursor requests and overlay painting
// to. A non-zero result of a mouse operation means the tool handled the event and the view skips
// its own handling; the base handles nothing.
#pragma once

#include <memory>

#include "afxwin.h"

class CDirect2DContextWrapper;
class CMXLayerView;

class IMXViewToolDrawer {
 public:
  virtual ~IMXViewToolDrawer() = default;
  virtual void Draw(const std::shared_ptr<CDirect2DContextWrapper>& context) = 0;
};

class CMXLayerViewTool : public IMXViewToolDrawer {
 public:
  void Draw(const std::shared_ptr<CDirect2DContextWrapper>& context) override { DrawOverlay(context); }
  ~CMXLayerViewTool() override = default;
  virtual void Attach(CMXLayerView* view) { (void)view; }
  virtual int OnLButtonDown(UINT flags, CPoint point) { (void)flags, (void)point; return 0; }
  virtual int OnLButtonUp(UINT flags, CPoint point) { (void)flags, (void)point; return 0; }
  virtual int OnMouseMove(UINT flags, CPoint point) { (void)flags, (void)point; return 0; }
  virtual int OnMouseLeave() { return 0; }
  virtual int OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    (void)window, (void)hitTest, (void)message;
    return 0;
  }
  virtual void DrawOverlay(const std::shared_ptr<CDirect2DContextWrapper>& context) { (void)context; }
  virtual void Reset() {}
};
