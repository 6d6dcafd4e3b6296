/*
 * Moves, resizes and turns the selected layer's picture by dragging an outline of four canvas
 * points, m_quad. Reset derives that outline from the layer matrix; a drag recomputes it from the
 * outline stored at the press plus the total offset, and ComputeLayerMatrix turns it back into a
 * matrix for the layer stack. The steps depend on each other's order: DrawOverlay builds the
 * geometries HitTest reads, OnSetCursor stores the hit in m_hitKind, and OnLButtonDown and
 * ApplyOffset act on that value. Outlines count y downwards and layer matrices upwards, so the
 * conversions flip y. m_before holds the state to return to until a change is committed.
 */
#include "MXMoveTool.h"

#include <d2d1helper.h>

#include <cmath>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "Direct2DContextWrapper.h"
#include "MXLayerView.h"

namespace {

const double kDegToRad = 0.0174532925;
const double kRadToDeg = 57.2957795;

D2D1_POINT_2F P2(const MXLayerPoint& p) { return D2D1::Point2F(p.x, p.y); }
MXLayerPoint MP(const D2D1_POINT_2F& p) { return MXLayerPoint{p.x, p.y}; }

MXLayerPoint Mid(const MXLayerPoint& a, const MXLayerPoint& b) {
  return MXLayerPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}
float Distance(const MXLayerPoint& a, const MXLayerPoint& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}
D2D1::Matrix3x2F Rotate(float angle, const MXLayerPoint& c) {
  D2D1_MATRIX_3X2_F m;
  D2D1MakeRotateMatrix(angle, P2(c), &m);
  return D2D1::Matrix3x2F(m._11, m._12, m._21, m._22, m._31, m._32);
}
// Turns the corners by the given amount, not to it, so callers pass the difference between the new
// and the old angle.
void TurnQuad(MXLayerPoint* q, float degrees, const MXLayerPoint& c) {
  const D2D1::Matrix3x2F r = Rotate(degrees, c);
  for (int i = 0; i < 4; ++i) q[i] = MP(r.TransformPoint(P2(q[i])));
}
// The direction of the top edge in degrees, in [-180, 180].
float OutlineAngle(const MXLayerPoint* q) {
  // Measured from corner 0 to corner 1. From (0, 0) to (0, 10) atan2 gives 90 degrees, so positive
  // angles turn clockwise on screen.
  double a = static_cast<double>(std::atan2(q[1].y - q[0].y, q[1].x - q[0].x)) * kRadToDeg + 180.0;
  if (a < 0) a += 360.0;
  return static_cast<float>(a - 180.0);
}
D2D1::Matrix3x2F AsMatrix(const D2D1_MATRIX_3X2_F& m) {
  return D2D1::Matrix3x2F(m._11, m._12, m._21, m._22, m._31, m._32);
}
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }
// The upright box round a possibly turned outline, with coordinates truncated to whole units.
RECT QuadBounds(const MXLayerPoint* q) {
  RECT r{static_cast<LONG>(q[0].x), static_cast<LONG>(q[0].y), static_cast<LONG>(q[0].x), static_cast<LONG>(q[0].y)};
  for (int i = 1; i < 4; ++i) {
    const LONG x = static_cast<LONG>(q[i].x), y = static_cast<LONG>(q[i].y);
    r.left = std::min(r.left, x), r.right = std::max(r.right, x);
    r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
  }
  return r;
}
int RotationStep(float degrees) {
  // Maps angles up to 360 to the range above -180 up to 180 and drops the fraction: 270.5 becomes
  // -89.5 and then -89.
  return static_cast<int>(degrees <= 180.0f ? degrees : degrees - 360.0f);
}

// The placement that puts a picture (its quad o, centre oc, height h) onto the outline q with
// centre c at the angle; signs and scales come out too.
D2D1::Matrix3x2F PlacementFor(CMXLayerView* view, const MXLayerPoint* q, const MXLayerPoint* o,
                              const MXLayerPoint& oc, const MXLayerPoint& c, float angle, float h, int32_t& signX,
                              int32_t& signY, float& scaleX, float& scaleY) {
  const MXLayerPoint cc = view ? view->CanvasToClient(c) : c;
  // Turns the outline back upright to see whether it is mirrored. Just the order of two opposite
  // corners is compared, and that does not depend on the point they are turned about.
  const D2D1::Matrix3x2F u = Rotate(-angle, cc);
  const D2D1_POINT_2F u0 = u.TransformPoint(P2(q[0])), u2 = u.TransformPoint(P2(q[2]));
  signX = u0.x > u2.x ? -1 : 1;
  signY = u0.y > u2.y ? -1 : 1;
  // The scale is the outline's edge length over the picture's: 200 over 400 gives 0.5, negative on
  // a mirrored axis. A picture side of zero is replaced by 1 to avoid a division by zero.
  const float top = Distance(o[0], o[1]), left = Distance(o[0], o[3]);
  scaleX = static_cast<float>(signX) * Distance(q[0], q[1]) / (top != 0.0f ? top : 1.0f);
  scaleY = static_cast<float>(signY) * Distance(q[0], q[3]) / (left != 0.0f ? left : 1.0f);
  // The matrix works with y upwards, so the centre's height is taken from the bottom of the
  // picture and the angle changes sign.
  const float v = h - oc.y;
  // Moves the picture centre to the origin, scales, turns, then moves it to the outline's centre.
  // For a picture 300 high and a centre of (500, 400) the last step is (500, -100). Callers then
  // add canvas height minus picture height, 780 for a canvas of 1080, which gives 680 from the
  // bottom, or 400 from the top.
  return D2D1::Matrix3x2F::Translation(-oc.x, -v) * D2D1::Matrix3x2F::Scale(scaleX, scaleY) *
         Rotate(-angle, MXLayerPoint{}) * D2D1::Matrix3x2F::Translation(c.x, h - c.y);
}

int DisplayHeight() {
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  // The fallback must match the height in CMXLayerView::DisplayAreaSize.
  return settings ? settings->GetHeight() : 1080;
}

// The high bit is set while the key is down. GetKeyState reports the keyboard as it was for the
// message being handled.
bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

CMXMoveTool::CMXMoveTool() {
  // Indexing creates an empty entry for each kind up to Body, so HitTest meets null pointers until
  // DrawOverlay has filled them.
  for (int k = 0; k <= Body; ++k) m_handleGeometry[k];
}

CMXMoveTool::~CMXMoveTool() { ReleaseGeometries(); }

// The entries stay in the map with null pointers, which HitTest skips.
void CMXMoveTool::ReleaseGeometries() {
  for (auto& entry : m_handleGeometry) entry.second.Release();
  m_centreDot.Release();
  m_knob.Release();
  m_knobHitArea.Release();
}

void CMXMoveTool::Attach(CMXLayerView* view) {
  // Null is ignored, so the earlier view stays attached. The tool does not own the view;
  // CMXLayerView::SetTool owns and deletes the tool.
  if (view) m_view = view;
}

std::shared_ptr<CMXMultiLayerManager> CMXMoveTool::Stack() const {
  return m_view ? m_view->GetLayerManager() : nullptr;
}
bool CMXMoveTool::HasStack() const { return Stack() != nullptr; }

int32_t CMXMoveTool::TargetAlignId() {
  std::shared_ptr<CMXMultiLayerManager> stack = Stack();
  CRefHandle<CMXLayer> layer = stack ? stack->GetLayer(m_target) : CRefHandle<CMXLayer>();
  return layer ? layer->GetAlignId() : -1;
}

// ---- Outline and matrix ----

bool CMXMoveTool::OutlineFromLayer(LayerId id, Quad& q, Quad& picture, RECT& imageRect, D2D1_MATRIX_3X2_F& up,
                                   D2D1_MATRIX_3X2_F& down) {
  // Writes to its outputs just when it returns true, so a caller's values survive a missing stack
  // or picture.
  std::shared_ptr<CMXMultiLayerManager> stack = Stack();
  if (!stack) return false;
  CDIBHandle image = stack->GetLayerImage(id, 0);
  if (image.IsNull()) return false;
  const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
  const float H = static_cast<float>(DisplayHeight());
  imageRect = RECT{0, 0, image->GetWidth(), image->GetHeight()};
  picture[0] = {0, 0}, picture[1] = {w, 0}, picture[2] = {w, h}, picture[3] = {0, h};
  // These shift between y counted from the bottom of the canvas and y counted from the bottom of
  // the picture. With a canvas of 1080 and a picture of 300 they move by 780 and -780.
  up = D2D1::Matrix3x2F::Translation(0, H - h);
  down = D2D1::Matrix3x2F::Translation(0, h - H);
  const MXLayerMatrix m = stack->GetLayerMatrix(id);
  const D2D1::Matrix3x2F mp = D2D1::Matrix3x2F(m._11, m._12, m._21, m._22, m._31, m._32) *
                              D2D1::Matrix3x2F(down._11, down._12, down._21, down._22, down._31, down._32);
  // An identity here means the picture lies unscaled at the top left of the canvas, so its corners
  // are taken over without rounding errors.
  if (MXLayerMatrix(mp).IsIdentity()) {
    for (int i = 0; i < 4; ++i) q[i] = picture[i];
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    // Flips y for the matrix and flips the result back. For a picture 300 high and a layer
    // translation of (100, 780), mp moves by (100, 0), so the top left corner goes from Y = 300 to
    // (100, 0) in canvas coordinates.
    const float x = picture[i].x, Y = h - picture[i].y;
    q[i] = MXLayerPoint{x * mp._11 + Y * mp._21 + mp._31, h - (x * mp._12 + Y * mp._22 + mp._32)};
  }
  return true;
}

// Besides returning the matrix, this updates the sign and scale fields. The result is relative to
// the bottom of the picture, so callers multiply it by m_upFromPicture before storing it in a
// layer.
D2D1_MATRIX_3X2_F CMXMoveTool::ComputeLayerMatrix() {
  const float h = static_cast<float>(m_imageRect.bottom - m_imageRect.top);
  return PlacementFor(m_view, m_quad, m_pictureQuad, m_pictureCentre, m_centre, m_angle, h, m_signX, m_signY,
                      m_scaleX, m_scaleY);
}

// Gives the four corners and the centre of the bounding box in client coordinates, so snapping
// distances are screen pixels whatever the zoom. Without a view they remain canvas coordinates.
std::vector<MXLayerPoint> CMXMoveTool::GetSnapPoints(const Quad& corners) const {
  std::vector<MXLayerPoint> points;
  for (int i = 0; i < 4; ++i) points.push_back(m_view ? m_view->CanvasToClient(corners[i]) : corners[i]);
  const RECT b = QuadBounds(corners);
  const MXLayerPoint c{static_cast<float>((b.left + b.right) / 2), static_cast<float>((b.top + b.bottom) / 2)};
  points.push_back(m_view ? m_view->CanvasToClient(c) : c);
  return points;
}

// Loads the selected layer into the tool. With no selection, a caption or a layer without a
// picture, the former target and outline stay as they are.
void CMXMoveTool::Reset() {
  std::shared_ptr<CMXMultiLayerManager> stack = Stack();
  if (!stack) return;
  const MXLayerPosition at = stack->FindSelectedLayer();
  if (at.group < 0 || at.index < 0) return;
  const LayerId candidate = MakeLayerId(at.group, at.index);
  if (stack->IsCaptionLayer(candidate)) return;
  Quad q, picture;
  RECT imageRect;
  D2D1_MATRIX_3X2_F up, down;
  if (!OutlineFromLayer(candidate, q, picture, imageRect, up, down)) return;
  m_target = candidate;
  for (int i = 0; i < 4; ++i) m_quad[i] = m_startQuad[i] = q[i], m_pictureQuad[i] = picture[i];
  m_imageRect = imageRect;
  m_upFromPicture = up;
  m_downFromPicture = down;
  m_pictureCentre = Mid(m_pictureQuad[0], m_pictureQuad[2]);
  m_centre = Mid(m_quad[0], m_quad[2]);
  const float e = OutlineAngle(m_quad);
  const int r = RoundHalfAway(e);
  // 180 and -180 are the same direction. When the outline reports one and the tool holds the
  // other, the stored rotation is not applied, as it would turn the picture for a mere change of
  // sign.
  const bool keep = !((r == 180 && m_angle == -180.0f) || (r == -180 && m_angle == 180.0f));
  m_angle = m_startAngle = e;
  m_scaleX = m_scaleY = 1.0f;
  m_signX = m_signY = m_startSignX = m_startSignY = 1;
  // Called for the sign and scale fields it sets; the matrix itself is not needed here.
  ComputeLayerMatrix();
  const float stored = stack->GetLayerRotation(m_target);
  // If the stored rotation is more than half a degree from the outline, the outline is turned to
  // it. This goes in as an uncommitted change.
  if (keep && std::fabs(stored - m_angle) > 0.5f) SetAngle(stored, 0);
}

// Turns the outline about its centre and writes matrix and rotation to the layer. With commit 0 it
// is a preview; another value closes the series of previews that went before.
void CMXMoveTool::SetAngle(float angle, int commit) {
  m_startAngle = m_angle;
  m_angle = angle;
  // Going from 30 to 50 degrees turns the corners by 20, because they already stand at the old
  // angle.
  TurnQuad(m_quad, angle - m_startAngle, m_centre);
  if (std::shared_ptr<CMXMultiLayerManager> stack = Stack()) {
    const D2D1::Matrix3x2F f =
        AsMatrix(ComputeLayerMatrix()) * AsMatrix(m_upFromPicture);
    // The first preview records the state before it, which must be read before the layer is
    // overwritten below. Later previews keep that record, so the commit spans the whole series.
    if (commit == 0 && (LayerIdGroup(m_before.id) < 0 || LayerIdIndex(m_before.id) < 0))
      m_before = Before{m_target, stack->GetLayerMatrix(m_target), stack->GetLayerRotation(m_target)};
    const int n = RotationStep(m_angle);
    stack->SetLayerMatrix(m_target, f);
    stack->SetLayerRotation(m_target, static_cast<float>(n));
    // Without a recorded state for this target nothing is committed, though the layer has been
    // changed. Setting the id to -1 marks the record as used.
    if (commit != 0 && m_before.id == m_target) {
      stack->CommitLayerRotation(m_target, m_before.angle, static_cast<float>(n));
      m_before.id = MakeLayerId(-1, -1);
    }
  }
  if (m_view && m_view->m_hWnd) m_view->InvalidateRect(nullptr, TRUE);
}

// Rebuilds a layer's matrix so that its outline stands at the stored rotation, keeping centre and
// size. It works without a move tool and neither commits the change nor repaints the view.
void RealignLayerToRotation(CMXLayerView* view, LayerId id) {
  std::shared_ptr<CMXMultiLayerManager> stack = view ? view->GetLayerManager() : nullptr;
  if (!stack || stack->IsCaptionLayer(id)) return;
  CDIBHandle image = stack->GetLayerImage(id, 0);
  if (image.IsNull()) return;
  const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
  const float H = static_cast<float>(DisplayHeight());
  MXLayerPoint o[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  MXLayerPoint q[4];
  const MXLayerMatrix m = stack->GetLayerMatrix(id);
  const D2D1::Matrix3x2F mp =
      D2D1::Matrix3x2F(m._11, m._12, m._21, m._22, m._31, m._32) * D2D1::Matrix3x2F::Translation(0, h - H);
  for (int i = 0; i < 4; ++i) {
    if (MXLayerMatrix(mp).IsIdentity()) {
      q[i] = o[i];
      continue;
    }
    const float x = o[i].x, Y = h - o[i].y;
    q[i] = MXLayerPoint{x * mp._11 + Y * mp._21 + mp._31, h - (x * mp._12 + Y * mp._22 + mp._32)};
  }
  const float e = OutlineAngle(q);
  const float d = stack->GetLayerRotation(id);
  // Half a degree of difference is tolerated, as in Reset, which leaves the matrix untouched when
  // both agree.
  if (std::fabs(d - e) <= 0.5f) return;
  const MXLayerPoint c = Mid(q[0], q[2]);
  // An outline at 30 degrees with a stored rotation of 45 is turned by 15.
  TurnQuad(q, d - e, c);
  int32_t sx, sy;
  float kx, ky;
  const D2D1::Matrix3x2F f = PlacementFor(view, q, o, Mid(o[0], o[2]), c, d, h, sx, sy, kx, ky) *
                             D2D1::Matrix3x2F::Translation(0, H - h);
  stack->SetLayerMatrix(id, f);
}

// ---- Hit testing and cursor ----

int CMXMoveTool::HitTest(CPoint point) {
  const D2D1_POINT_2F p = D2D1::Point2F(static_cast<float>(point.x), static_cast<float>(point.y));
  BOOL contains = FALSE;
  // The knob comes first because it usually lies over the body, and because on a tiny picture it
  // can lie outside the box tested next. The transform is the one left by the last DrawOverlay.
  if (m_knobHitArea && SUCCEEDED(m_knobHitArea->FillContainsPoint(p, &m_rotationTransform, 0.25f, &contains)) &&
      contains)
    return Rotation;
  if (!m_view) return Nothing;
  // A quick rejection before the exact tests. The margin of 4 pixels is half a handle's width, so
  // handles on the border still count.
  RECT box = m_view->CanvasRectToClient(QuadBounds(m_quad));
  ::InflateRect(&box, 4, 4);
  if (point.x < box.left || point.x > box.right || point.y < box.top || point.y > box.bottom) return Nothing;
  const D2D1_MATRIX_3X2_F identity = D2D1::IdentityMatrix();
  // Handles come before the body. Their squares are built upright at their final place and need no
  // transform, while the body is kept as an unturned rectangle and needs the rotation.
  for (int kind = 0; kind <= Body; ++kind) {
    ID2D1Geometry* geometry = m_handleGeometry[kind];
    contains = FALSE;
    if (geometry &&
        SUCCEEDED(geometry->FillContainsPoint(p, kind == Body ? &m_rotationTransform : &identity, 0.25f, &contains)) &&
        contains)
      return kind;
  }
  return Nothing;
}

int CMXMoveTool::OnSetCursor(CWnd*, UINT hitTest, UINT) {
  // Returning 0 makes the view show its arrow.
  if (hitTest != HTCLIENT) return 0;
  // During a drag neither the cursor nor m_hitKind may change, or the drag would turn into another
  // kind halfway.
  if (m_dragging || m_rotating) return 1;
  const DWORD pos = ::GetMessagePos();
  // The casts to short keep the sign, since screen coordinates are negative on a monitor left of
  // or above the primary one.
  POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  if (m_view && m_view->m_hWnd) ::ScreenToClient(m_view->m_hWnd, &p);
  // Windows sends the cursor message before the button message, so this value is ready when
  // OnLButtonDown reads it.
  m_hitKind = HitTest(CPoint(p.x, p.y));
  static const LPCWSTR kSizeCursors[8] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                          IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
  // A handle's step round the outline: top-left, top, top-right, right, ...
  static const int kStep[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  HCURSOR cursor = nullptr;
  if (m_hitKind <= LeftEdge) {
    // Counts the turn in steps of 45 degrees. Four steps are enough, because a double arrow looks
    // the same after 180 degrees. At 90 degrees the top edge has step 1 plus 2, which picks the
    // left-right arrow.
    float a = m_angle < 0 ? m_angle + 360.0f : m_angle;
    int c = 0;
    if ((a >= 23 && a < 68) || (a >= 203 && a < 248)) c = 1;
    else if ((a >= 68 && a < 113) || (a >= 248 && a < 293)) c = 2;
    else if ((a >= 113 && a < 158) || (a >= 293 && a < 338)) c = 3;
    m_cursorId = kSizeCursors[(c + kStep[m_hitKind]) % 8];
    cursor = ::LoadCursorW(nullptr, m_cursorId);
  } else if (m_hitKind == Body) {
    m_cursorId = IDC_SIZEALL;
    cursor = ::LoadCursorW(nullptr, m_cursorId);
  } else if (m_hitKind == Rotation) {
    m_cursorId = MAKEINTRESOURCEW(203);
    cursor = ::LoadCursorW(::GetModuleHandleW(nullptr), m_cursorId);
    if (!cursor) cursor = ::LoadCursorW(nullptr, IDC_CROSS);
  } else {
    m_cursorId = IDC_ARROW;
    cursor = ::LoadCursorW(nullptr, m_cursorId);
  }
  ::SetCursor(cursor);
  return 1;
}

// ---- Overlay ----

void CMXMoveTool::DrawOverlay(const std::shared_ptr<CDirect2DContextWrapper>& context) {
  if (!context || !m_view) return;
  CComPtr<ID2D1DeviceContext> dc;
  // Attach takes over the reference without adding one, so the smart pointer releases it at the
  // end.
  dc.Attach(context->GetDeviceContext());
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(context->GetFactory());
  if (!dc || !factory) return;
  auto brush = [&](UINT32 rgb) {
    CComPtr<ID2D1SolidColorBrush> b;
    dc->CreateSolidColorBrush(D2D1::ColorF(rgb), &b);
    return b;
  };
  CComPtr<ID2D1SolidColorBrush> outline = brush(0x8E8E8E), guide = brush(0x3771C7), fill = brush(0x3771C7),
                                edge = brush(0x202B32), knobLine = brush(0x3771C7);
  const float outlineDashes[2] = {5, 10}, knobDashes[2] = {2, 2};
  D2D1_STROKE_STYLE_PROPERTIES1 props{};
  props.startCap = props.endCap = props.dashCap = D2D1_CAP_STYLE_FLAT;
  props.lineJoin = D2D1_LINE_JOIN_MITER;
  props.miterLimit = 10.0f;
  props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  props.dashOffset = 0.0f;
  CComPtr<ID2D1StrokeStyle1> outlineStroke, knobStroke;
  // Direct2D measures dashes in multiples of the line width; at the width of 1 used below they are
  // pixels.
  factory->CreateStrokeStyle(props, outlineDashes, 2, &outlineStroke);
  factory->CreateStrokeStyle(props, knobDashes, 2, &knobStroke);

  std::shared_ptr<CMXMultiLayerManager> stack = Stack();
  // A target active at the playhead gets a solid outline, another one a thinner dashed line.
  const bool active = stack && stack->IsLayerActiveAt(m_target, stack->GetPlayheadTime());
  auto circle = [&](const MXLayerPoint& at) {
    CComPtr<ID2D1EllipseGeometry> e;
    factory->CreateEllipseGeometry(D2D1::Ellipse(P2(at), 5, 5), &e);
    if (e) {
      dc->FillGeometry(e, fill);
      dc->DrawGeometry(e, edge, 1.0f);
    }
  };
  // The invisible hit area of a handle, 8 pixels square, round the circle that is drawn.
  auto square = [&](const MXLayerPoint& at) {
    CComPtr<ID2D1RectangleGeometry> r;
    factory->CreateRectangleGeometry(D2D1::RectF(at.x - 4, at.y - 4, at.x + 4, at.y + 4), &r);
    return CComPtr<ID2D1Geometry>(r);
  };
  // Corner i has handle kind i, and the middle of the edge from corner i to the next has kind i +
  // 4. The remainder joins the last corner to the first.
  for (int i = 0; i < 4; ++i) {
    const MXLayerPoint f = m_view->CanvasToClient(m_quad[i]), g = m_view->CanvasToClient(m_quad[(i + 1) % 4]);
    const MXLayerPoint m = Mid(f, g);
    if (active)
      dc->DrawLine(P2(f), P2(g), outline, 2.0f);
    else
      dc->DrawLine(P2(f), P2(g), outline, 1.0f, outlineStroke);
    m_handleGeometry[i] = square(f);
    circle(f);
    m_handleGeometry[i + 4] = square(m);
    circle(m);
  }
  // The last edge was drawn over the first corner's circle, so that circle is drawn again.
  circle(m_view->CanvasToClient(m_quad[0]));

  const MXLayerPoint c = m_view->CanvasToClient(m_centre);
  const D2D1::Matrix3x2F unturn = Rotate(-m_angle, c);
  // Two opposite corners, turned back upright, describe the body. Minimum and maximum below cope
  // with a mirrored outline, and the inset of 4 pixels leaves the border to the handles.
  const D2D1_POINT_2F a = unturn.TransformPoint(P2(m_view->CanvasToClient(m_quad[0])));
  const D2D1_POINT_2F b = unturn.TransformPoint(P2(m_view->CanvasToClient(m_quad[2])));
  CComPtr<ID2D1RectangleGeometry> body;
  factory->CreateRectangleGeometry(D2D1::RectF(std::min(a.x, b.x) + 4, std::min(a.y, b.y) + 4,
                                               std::max(a.x, b.x) - 4, std::max(a.y, b.y) - 4),
                                   &body);
  m_handleGeometry[Body] = CComPtr<ID2D1Geometry>(body);

  // CComPtr expects to be empty when its address is passed as an output, so the geometries of the
  // previous paint go first.
  m_centreDot.Release(), m_knob.Release(), m_knobHitArea.Release();
  factory->CreateEllipseGeometry(D2D1::Ellipse(P2(c), 5, 5), &m_centreDot);
  // Knob and hit area are placed as if the picture were unturned, 30 pixels right of the centre.
  // The hit radius of 7 is larger than the knob's 5, to make it easier to grab.
  factory->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(c.x + 30, c.y), 7, 7), &m_knobHitArea);
  factory->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(c.x + 30, c.y), 5, 5), &m_knob);
  // Kept as a member because HitTest needs the same transform until the next paint.
  m_rotationTransform = Rotate(m_angle, c);
  dc->SetTransform(m_rotationTransform);
  for (ID2D1EllipseGeometry* e : {m_centreDot.p, m_knobHitArea.p, m_knob.p}) {
    if (!e) continue;
    dc->FillGeometry(e, fill);
    dc->DrawGeometry(e, edge, 1.0f);
  }
  dc->DrawLine(P2(c), D2D1::Point2F(c.x + 30, c.y), knobLine, 1.0f, knobStroke);
  dc->SetTransform(D2D1::IdentityMatrix());

  // Guides appear while moving or resizing; a rotation does not snap and shows none.
  if (m_dragging) {
    std::vector<AlignmentGuide> guides;
    CRect client(0, 0, 0, 0);
    if (m_view->m_hWnd) m_view->GetClientRect(&client);
    const float W = static_cast<float>(client.Width()), Hc = static_cast<float>(client.Height());
    if (FindGuides(GetSnapPoints(m_quad), guides, TargetAlignId()))
      for (const AlignmentGuide& g : guides) {
        if (g.horizontal)
          dc->DrawLine(D2D1::Point2F(0, g.movingPoint.y), D2D1::Point2F(W, g.targetPoint.y), guide, 1.0f);
        else
          dc->DrawLine(D2D1::Point2F(g.movingPoint.x, 0), D2D1::Point2F(g.targetPoint.x, Hc), guide, 1.0f);
      }
  }
}

// ---- Drags ----

void CMXMoveTool::ApplyOffset(Quad& s, MXIntPoint d) const {
  // Expects the outline as it was at the press, and d as the whole offset since then, not the last
  // step.
  if (m_hitKind == Nothing) return;
  if (m_hitKind == Rotation) {
    // A rotation ignores d and takes the angle already stored in m_angle.
    TurnQuad(s, m_angle - m_startAngle, m_centre);
    return;
  }
  const float dx = static_cast<float>(d.x), dy = static_cast<float>(d.y);
  if (m_hitKind == Body) {
    for (int i = 0; i < 4; ++i) s[i].x += dx, s[i].y += dy;
    return;
  }
  const double theta = m_angle;
  const float length = std::sqrt(dx * dx + dy * dy);
  const float phi = std::atan2(dy, dx);
  double beta = static_cast<double>(phi) * kRadToDeg + 180.0;
  if (beta < 0) beta += 360.0;
  const double gamma = (theta - beta) * kDegToRad;
  // Splits the drag into a part along the top edge and a part along the side, in whole units. At
  // 90 degrees a drag of (0, 10) has the direction 90, so the first part is 10 and the second 0:
  // the top edge runs downwards there.
  const float xPart = static_cast<float>(std::trunc(-std::cos(gamma) * length));
  const float yPart = static_cast<float>(std::trunc(std::sin(gamma) * length));
  const float ux = static_cast<float>(std::cos(theta * kDegToRad)), uy = static_cast<float>(std::sin(theta * kDegToRad));
  const float vx = static_cast<float>(std::cos((theta + 90.0) * kDegToRad)),
              vy = static_cast<float>(std::sin((theta + 90.0) * kDegToRad));
  const MXLayerPoint X{xPart * ux, xPart * uy}, Y{yPart * vx, yPart * vy}, D{dx, dy};
  auto add = [&](int i, const MXLayerPoint& v) { s[i].x += v.x, s[i].y += v.y; };
  // The dragged corner follows the pointer, its two neighbours take the one part that keeps the
  // outline a rectangle, and the opposite corner stays put. An edge moves both its corners by the
  // part at right angles to it.
  switch (m_hitKind) {
    case TopLeft: add(0, D), add(1, Y), add(3, X); break;
    case TopRight: add(0, Y), add(1, D), add(2, X); break;
    case BottomRight: add(1, X), add(2, D), add(3, Y); break;
    case BottomLeft: add(0, X), add(2, Y), add(3, D); break;
    case TopEdge: add(0, Y), add(1, Y); break;
    case RightEdge: add(1, X), add(2, X); break;
    case BottomEdge: add(2, Y), add(3, Y); break;
    case LeftEdge: add(0, X), add(3, X); break;
    default: break;
  }
}

void CMXMoveTool::ConstrainToRatio(double ratio, MXIntPoint& d) const {
  // Works in the picture's own axes, so the ratio holds for a turned picture too.
  const D2D1::Matrix3x2F r = Rotate(-m_angle, MXLayerPoint{});
  D2D1_POINT_2F e = r.TransformPoint(D2D1::Point2F(static_cast<float>(d.x), static_cast<float>(d.y)));
  const float w = Distance(m_startQuad[0], m_startQuad[1]), h = Distance(m_startQuad[0], m_startQuad[3]);
  // Mirroring one axis reverses the slope of the diagonal; mirroring both cancels out.
  const float k = static_cast<float>(m_startSignX * m_startSignY);
  float sign = 0.0f;
  // From the top left or bottom right both parts share a sign, from the other two corners they
  // differ. Edges keep 0, so their offset is not tied to the ratio.
  if (m_hitKind == TopLeft || m_hitKind == BottomRight) sign = 1.0f;
  if (m_hitKind == TopRight || m_hitKind == BottomLeft) sign = -1.0f;
  if (sign != 0.0f && ratio != 0.0) {
    // The longer side leads and the other part is derived from it. For 400 x 200 the ratio is 2,
    // so a bottom right drag of (20, 3) at angle 0 becomes (20, 10).
    if (h > w)
      e.x = sign * static_cast<float>(ratio * e.y * k);
    else
      e.y = sign * static_cast<float>(e.x / ratio * k);
  }
  D2D1::Matrix3x2F back = r;
  D2D1InvertMatrix(&back);
  const D2D1_POINT_2F out = back.TransformPoint(e);
  d = MXIntPoint{static_cast<int32_t>(out.x), static_cast<int32_t>(out.y)};
}

int CMXMoveTool::OnLButtonDown(UINT, CPoint point) {
  if (m_dragging || m_rotating) return 1;
  if (m_hitKind == Rotation) {
    m_rotating = 1;
    // A rotation is measured about the centre, so the centre takes the place of the pressed point.
    m_startPoint = MXIntPoint{static_cast<int32_t>(m_centre.x), static_cast<int32_t>(m_centre.y)};
  } else {
    m_dragging = 1;
    m_startPoint = m_view ? m_view->ClientToCanvas(MXIntPoint{point.x, point.y}) : MXIntPoint{point.x, point.y};
  }
  std::shared_ptr<CMXMultiLayerManager> stack = Stack();
  // Records what a commit at release will return to. It has to happen before the first move, since
  // moves write straight to the layer.
  if (m_hitKind != Nothing && stack && !stack->IsCaptionLayer(m_target))
    m_before = Before{m_target, stack->GetLayerMatrix(m_target), m_angle};
  // The moves that follow start from these values, so rounding does not build up during a drag.
  m_startSignX = m_signX, m_startSignY = m_signY;
  for (int i = 0; i < 4; ++i) m_startQuad[i] = m_quad[i];
  m_startAngle = m_angle;
  m_lastPoint = m_view ? m_view->ClientToCanvas(MXIntPoint{point.x, point.y}) : MXIntPoint{point.x, point.y};
  const int hit = HitTest(point);
  // A press on the body returns 0 although the drag has begun, which lets the view look for a
  // layer of a higher group at that point.
  return (hit <= LeftEdge || hit == Rotation) ? 1 : 0;
}

int CMXMoveTool::OnMouseMove(UINT, CPoint point) {
  UpdateDrag(point, false);
  return 1;
}

int CMXMoveTool::OnLButtonUp(UINT, CPoint point) {
  UpdateDrag(point, true);
  return 1;
}

void CMXMoveTool::UpdateDrag(CPoint p, bool release) {
  // Goes on just when exactly one of the two modes is active, so moves without a press change
  // nothing.
  if ((m_dragging != 0) == (m_rotating != 0) || !m_view) return;
  const MXIntPoint client{p.x, p.y};
  if (release) {
    ::ReleaseCapture();
    m_lastPoint = m_view->ClientToCanvas(client);
  } else if (m_view->m_hWnd) {
    // Capture keeps the drag going when the pointer leaves the window.
    m_view->SetCapture();
  }
  const MXIntPoint P = m_view->ClientToCanvas(client);
  MXIntPoint d{P.x - m_startPoint.x, P.y - m_startPoint.y};
  if (m_rotating) {
    // Measured from the pointer to the centre, then turned by 180 to give the direction from the
    // centre to the pointer. Straight below it, atan2 gives -90, which becomes 90.
    const double a = std::atan2(static_cast<double>(m_startPoint.y - P.y), static_cast<double>(m_startPoint.x - P.x));
    m_angle = static_cast<float>(a * kRadToDeg) + 180.0f;
  }
  const bool shift = KeyDown(VK_SHIFT) && m_hitKind != Body;
  const bool ctrl = KeyDown(VK_CONTROL);
  const double ratio = static_cast<double>(Distance(m_startQuad[0], m_startQuad[1])) /
                       static_cast<double>(Distance(m_startQuad[0], m_startQuad[3]));
  auto offRatio = [&](const MXIntPoint& v) {
    return v.x == 0 || v.y == 0 || std::fabs(ratio - static_cast<double>(v.x) / v.y) > 0.0005;
  };
  // Resizing keeps the ratio by default, and holding Shift frees it.
  const bool constrained = !shift && !m_rotating;
  // During a rotation Shift limits the angle to multiples of 45, rounding down: 130 becomes 90.
  if (m_rotating && shift) m_angle = std::trunc(m_angle / 45.0f) * 45.0f;
  if (constrained && offRatio(d)) ConstrainToRatio(ratio, d);

  Quad s;
  bool snapped = false;
  std::shared_ptr<CMXMultiLayerManager> stack = Stack();
  // Runs at most twice. The first pass applies the raw offset and looks for a snap; if one is
  // found, it is added to d and the second pass applies the sum to the starting outline and
  // leaves. Ctrl turns snapping off.
  for (;;) {
    for (int i = 0; i < 4; ++i) s[i] = m_startQuad[i];
    ApplyOffset(s, d);
    if (ctrl || snapped || m_rotating || !stack || !stack->GetLayer(m_target)) break;
    MXLayerPoint o;
    if (!ComputeSnapOffset(GetSnapPoints(s), o, TargetAlignId())) break;
    // The snap distance is in screen pixels while d is in canvas units: 3 pixels at zoom 1/2 are 6
    // units.
    const MXLayerPoint canvas = m_view->ClientToCanvasDistance(o);
    MXIntPoint gh{RoundHalfAway(canvas.x), RoundHalfAway(canvas.y)};
    if (gh.x == 0 && gh.y == 0) break;
    // The correction has to keep the ratio as well, or snapping would distort the picture. It may
    // shrink to nothing, which ends the search.
    if (constrained && offRatio(gh)) {
      ConstrainToRatio(ratio, gh);
      if (gh.x == 0 && gh.y == 0) break;
    }
    // When resizing, a correction of at most one unit is ignored.
    if (m_hitKind < Body && std::abs(gh.x) <= 1 && std::abs(gh.y) <= 1) {
      if (!release) D2DDebugTrace(u"Mx_Debug: I don't like it to be here \r\n");
      break;
    }
    d.x += gh.x, d.y += gh.y;
    snapped = true;
  }
  for (int i = 0; i < 4; ++i) {
    m_quad[i] = s[i];
    if (release) m_startQuad[i] = s[i];
  }
  // A rotation turns about the centre, so recomputing it would just bring in rounding errors.
  if (!m_rotating) m_centre = Mid(m_quad[0], m_quad[2]);
  const int n = RotationStep(m_angle);
  D2D1::Matrix3x2F f;
  if (stack) {
    // The layer is updated on each move, so the next paint shows the drag as it goes.
    f = AsMatrix(ComputeLayerMatrix()) * AsMatrix(m_upFromPicture);
    stack->SetLayerMatrix(m_target, f);
    stack->SetLayerRotation(m_target, static_cast<float>(n));
  }
  if (!release) {
    if (m_view->m_hWnd) {
      m_view->InvalidateRect(nullptr, TRUE);
      // Sent rather than posted, so the parent has handled the new whole-degree angle before the
      // next move.
      if (m_rotating)
        if (CWnd* parent = m_view->GetParent()) parent->SendMessage(WM_MX_IMAGE_VALUE_CHANGED, 2, n);
    }
    return;
  }
  if (stack) {
    // Hands the state from before the press to the stack together with the new one, if it belongs
    // to this target. The record is then cleared either way.
    if (m_before.id == m_target) {
      if (m_rotating)
        stack->CommitLayerRotation(m_target, m_before.angle, static_cast<float>(n));
      else
        stack->CommitLayerTransform(m_target, m_before.matrix, f);
    }
    m_before.id = MakeLayerId(-1, -1);
    // The stored points are client coordinates in the order corners, then centre, so they hold for
    // the zoom and pan at the moment of release.
    std::vector<MXLayerPoint> points;
    for (int i = 0; i < 4; ++i) points.push_back(m_view->CanvasToClient(m_quad[i]));
    // The centre of a turned picture is the midpoint of its diagonal.
    points.push_back(Mid(points[0], points[2]));
    stack->SetLayerAlignPoints(m_target, points);
  }
  // Cleared at the end because the commit above still reads m_rotating.
  m_dragging = m_rotating = 0;
  if (m_view->m_hWnd) m_view->InvalidateRect(nullptr, TRUE);
}
