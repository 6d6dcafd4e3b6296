// CMXMoveTool: moves, resizes and rotates the selected picture on the canvas. It keeps the
// picture's outline as a quadrilateral in display-area coordinates (y down), draws it with eight
// resize handles, a rotation handle and (while dragging) the snapping guides, tells the view which
// cursor to show, and converts between the outline and the layer's placement matrix. A drag
// writes the placement live and ends in one undo step of the layer stack.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <map>

#include "MXImageAligner.h"
#include "MXLayerViewTool.h"
#include "MXMultiLayerManager.h"

class CMXLayerView;

class CMXMoveTool : public CMXLayerViewTool, public CMXImageAligner {
 public:
  enum HitKind { TopLeft = 0, TopRight, BottomRight, BottomLeft, TopEdge, RightEdge, BottomEdge, LeftEdge, Body,
                 Nothing, Rotation };
  typedef MXLayerPoint Quad[4];

  CMXMoveTool();
  ~CMXMoveTool() override;

  void Attach(CMXLayerView* view) override;
  int OnLButtonDown(UINT flags, CPoint point) override;
  int OnLButtonUp(UINT flags, CPoint point) override;
  int OnMouseMove(UINT flags, CPoint point) override;
  int OnSetCursor(CWnd* window, UINT hitTest, UINT message) override;
  void DrawOverlay(const std::shared_ptr<CDirect2DContextWrapper>& context) override;
  void Reset() override;

  int HitTest(CPoint point);
  void SetAngle(float angle, int commit);
  D2D1_MATRIX_3X2_F ComputeLayerMatrix();
  std::vector<MXLayerPoint> GetSnapPoints(const Quad& corners) const;
  void ApplyOffset(Quad& s, MXIntPoint d) const;
  void ConstrainToRatio(double ratio, MXIntPoint& d) const;

  // The state tests and the properties pane read.
  LayerId GetTarget() const { return m_target; }
  const MXLayerPoint* GetQuad() const { return m_quad; }
  float GetAngle() const { return m_angle; }
  int GetHitKind() const { return m_hitKind; }
  void SetHitKind(int kind) { m_hitKind = kind; }
  bool IsDragging() const { return m_dragging || m_rotating; }
  // The cursor the last OnSetCursor chose (a system cursor id or the rotation cursor 203).
  LPCWSTR GetCursorId() const { return m_cursorId; }

 private:
  struct Before {
    LayerId id = MakeLayerId(-1, -1);
    MXLayerMatrix matrix;
    float angle = 0.0f;
  };
  // Reads the layer's outline into q (y down) with its picture quad and the flip translations.
  bool OutlineFromLayer(LayerId id, Quad& q, Quad& picture, RECT& imageRect, D2D1_MATRIX_3X2_F& up,
                        D2D1_MATRIX_3X2_F& down);
  // The update shared by the move and the release; release: the release's extra steps.
  void UpdateDrag(CPoint p, bool release);
  bool HasStack() const;
  std::shared_ptr<CMXMultiLayerManager> Stack() const;
  int32_t TargetAlignId();
  void ReleaseGeometries();

  CMXLayerView* m_view = nullptr;
  LayerId m_target = MakeLayerId(-1, -1);
  RECT m_imageRect{0, 0, 0, 0};
  Quad m_pictureQuad{};
  MXLayerPoint m_pictureCentre;
  Quad m_quad{};
  Quad m_startQuad{};
  MXLayerPoint m_centre;
  float m_angle = 0.0f, m_startAngle = 0.0f;
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
  int32_t m_signX = 1, m_signY = 1, m_startSignX = 1, m_startSignY = 1;
  int32_t m_hitKind = Nothing;
  int32_t m_dragging = 0, m_rotating = 0;
  MXIntPoint m_startPoint, m_lastPoint;
  D2D1_MATRIX_3X2_F m_upFromPicture{{{1, 0, 0, 1, 0, 0}}};
  D2D1_MATRIX_3X2_F m_downFromPicture{{{1, 0, 0, 1, 0, 0}}};
  D2D1_MATRIX_3X2_F m_rotationTransform{{{1, 0, 0, 1, 0, 0}}};
  std::map<int32_t, CComPtr<ID2D1Geometry>> m_handleGeometry;
  CComPtr<ID2D1EllipseGeometry> m_centreDot, m_knob, m_knobHitArea;
  Before m_before;
  LPCWSTR m_cursorId = IDC_ARROW;
};

// Turns a clip's layer to the rotation stored with the clip when its outline shows another angle.
void RealignLayerToRotation(CMXLayerView* view, LayerId id);
