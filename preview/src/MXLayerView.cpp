/*
 * Shows a canvas scaled by the fraction m_zoomNum / m_zoomDen and turns mouse input into tool
 * calls, layer selection or panning. A paint runs from OnPaint through PaintView to PaintLayers,
 * which gets a composed frame from the renderer, adds dimming, border and tool overlay, and
 * presents the swap chain; if that fails, PaintView fills the window with a plain colour.
 * Positions rest on shared state: CenterOn derives m_scroll from zoom and client size, m_panOffset
 * is added on top, and the conversion methods combine both. Zoom or size changes must therefore go
 * through CenterOn before points are converted again. An enabled tool gets the mouse first, and
 * pan mode works when there is none.
 */
#include "MXLayerView.h"

#include <d2d1effects.h>
#include <d2d1helper.h>

#include <algorithm>

#include "CanvasDimensionSettings.h"
#include "AppServices.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"
#include "Direct2DUtils.h"
#include "MXLayerRenderer.h"
#include "MXLayerViewTool.h"
#include "SkinTables.h"

namespace {

const char kViewFile[] = "MXLayerView";

D2D1_RECT_F RectF(const RECT& r) {
  return D2D1::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                     static_cast<float>(r.bottom));
}

}  // namespace

BEGIN_MESSAGE_MAP(CMXLayerView, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CMXLayerView::CMXLayerView() {
  // LoadCursorW returns null if the module has no such resource; OnSetCursor then falls back to a
  // system cursor.
  m_panCursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(204));
}

CMXLayerView::~CMXLayerView() {
  // The target bitmap, context and swap chain go first, then the tool this view owns, then its
  // share of the renderer.
  ReleaseDeviceResources();
  delete m_tool;
  m_tool = nullptr;
  m_renderer.reset();
}

BOOL CMXLayerView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  cs.style &= ~(WS_BORDER | WS_VSCROLL);
  // The redraw styles invalidate the whole client area on a size change, which is needed because
  // the canvas is centred and so moves as a whole. The system colour index plus one is the Win32
  // way to pass a system colour as a class brush.
  cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  return CWnd::PreCreateWindow(cs);
}

// Nothing is invalidated here, so the new renderer's picture appears with the next paint.
void CMXLayerView::SetRenderer(const std::shared_ptr<CMXLayerRenderer>& renderer) { m_renderer = renderer; }

// Null while no renderer is set; callers treat that as having no layers.
std::shared_ptr<CMXMultiLayerManager> CMXLayerView::GetLayerManager() const {
  return m_renderer ? m_renderer->GetLayerStack() : nullptr;
}

// Takes ownership of the tool and deletes the previous one. The test for the same pointer keeps a
// repeated call from deleting the tool it is about to keep. Null removes the current tool.
void CMXLayerView::SetTool(CMXLayerViewTool* tool) {
  if (tool == m_tool) return;
  delete m_tool;
  m_tool = tool;
  if (m_tool) m_tool->Attach(this);
}

SIZE CMXLayerView::DisplayAreaSize() const {
  // Used when no canvas settings exist. The move tool falls back to the same height of 1080, and
  // the two must agree for outlines to match the picture.
  SIZE size{1920, 1080};
  if (std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings())
    size = SIZE{settings->GetWidth(), settings->GetHeight()};
  return size;
}

// Centres the scaled canvas in the client area and then shifts it by the pan. With a client of
// 1000 x 600, a canvas of 1920 x 1080 and zoom 1/2, the scaled size is 960 x 540, so the rectangle
// without pan is (20, 30, 980, 570).
RECT CMXLayerView::GetDisplayAreaRect() const {
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  const SIZE area = DisplayAreaSize();
  const int sw = m_zoomDen ? ::MulDiv(area.cx, m_zoomNum, m_zoomDen) : 0;
  const int sh = m_zoomDen ? ::MulDiv(area.cy, m_zoomNum, m_zoomDen) : 0;
  RECT r;
  r.left = (client.Width() - sw) / 2 + m_panOffset.x;
  r.top = (client.Height() - sh) / 2 + m_panOffset.y;
  r.right = r.left + sw;
  r.bottom = r.top + sh;
  return r;
}

// ---- Zoom, centring and pan ----

void CMXLayerView::SetZoom(int num, int den) {
  if (num == m_zoomNum && den == m_zoomDen) return;
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  // Takes the canvas point now in the middle of the client area, using the old zoom, so it must be
  // computed before the new zoom is stored. In a client 1000 wide at zoom 1/2 with m_scroll.x =
  // -20, it is (500 - 20) * 2 = 960, the middle of a 1920 canvas.
  MXIntPoint p;
  // A zoom of 0 shows nothing and maps every point to the origin.
  if (m_zoomNum != 0) {
    p.x = ::MulDiv(client.right / 2 + m_scroll.x, m_zoomDen, m_zoomNum);
    p.y = ::MulDiv(client.bottom / 2 + m_scroll.y, m_zoomDen, m_zoomNum);
  }
  m_zoomNum = num;
  m_zoomDen = den;
  CenterOn(&p);
  if (m_hWnd) {
    // Posted rather than sent, so the parent handles it after this call has returned.
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_VIEW_CHANGED, 0, 0);
    InvalidateRect(nullptr, FALSE);
  }
}

// Brings a canvas point to the middle of the client area as far as the scroll limits allow, and
// repaints at once. Null stands for the canvas origin.
void CMXLayerView::CenterOn(const MXIntPoint* p) {
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  const SIZE area = DisplayAreaSize();
  const int sw = m_zoomDen ? ::MulDiv(area.cx, m_zoomNum, m_zoomDen) : 0;
  const int sh = m_zoomDen ? ::MulDiv(area.cy, m_zoomNum, m_zoomDen) : 0;
  // A canvas smaller than the client area gets one fixed, negative scroll value that centres it:
  // 960 in 1000 gives (1000 - 960) / -2 = -20, so canvas x 0 appears at client x 20. A larger one
  // may scroll from 0 to the excess.
  auto limits = [](int scaled, int extent, int32_t& lo, int32_t& hi) {
    if (scaled < extent) {
      lo = hi = (extent - scaled) / -2;
    } else {
      lo = 0;
      hi = scaled - extent;
    }
  };
  limits(sw, client.right, m_scrollMin.x, m_scrollMax.x);
  limits(sh, client.bottom, m_scrollMin.y, m_scrollMax.y);
  const MXIntPoint at = p ? *p : MXIntPoint{};
  // MulDiv returns -1 for a zero divisor, which would shift the scroll position, so 1 takes its
  // place.
  const int den = m_zoomDen ? m_zoomDen : 1;
  m_scroll.x = ::MulDiv(at.x, m_zoomNum, den) - client.right / 2;
  m_scroll.y = ::MulDiv(at.y, m_zoomNum, den) - client.bottom / 2;
  m_scroll.x = std::max(std::min(m_scroll.x, m_scrollMax.x), m_scrollMin.x);
  m_scroll.y = std::max(std::min(m_scroll.y, m_scrollMax.y), m_scrollMin.y);
  if (m_hWnd) {
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
  }
}

void CMXLayerView::CenterOnCanvas() {
  const SIZE area = DisplayAreaSize();
  MXIntPoint p{area.cx / 2, area.cy / 2};
  CenterOn(&p);
}

void CMXLayerView::PanBy(int dx, int dy) {
  m_panOffset.x += dx;
  m_panOffset.y += dy;
  // RDW_UPDATENOW paints before returning, so the picture keeps up with a drag instead of waiting
  // for the message queue to empty.
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_INVALIDATE);
}

void CMXLayerView::ResetPan() {
  m_panOffset = MXIntPoint{};
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_INVALIDATE);
}

void CMXLayerView::SetPanMode(int on) {
  m_panMode = on;
  if (m_hWnd) InvalidateRect(nullptr, TRUE);
}

// ---- Conversions ----

MXLayerPoint CMXLayerView::CanvasToClient(const MXLayerPoint& p) const {
  const float num = static_cast<float>(m_zoomNum), den = static_cast<float>(m_zoomDen ? m_zoomDen : 1);
  // Scale first, then subtract the scroll and add the pan; ClientToCanvas undoes these steps in
  // reverse order.
  return MXLayerPoint{num * p.x / den - static_cast<float>(m_scroll.x - m_panOffset.x),
                      num * p.y / den - static_cast<float>(m_scroll.y - m_panOffset.y)};
}

RECT CMXLayerView::CanvasRectToClient(const RECT& r) const {
  const int den = m_zoomDen ? m_zoomDen : 1;
  // Integer division drops the fraction, so an edge can differ by under a pixel from what the
  // float version CanvasToClient gives.
  auto x = [&](LONG v) { return static_cast<LONG>(m_zoomNum * v / den + m_panOffset.x - m_scroll.x); };
  auto y = [&](LONG v) { return static_cast<LONG>(m_zoomNum * v / den + m_panOffset.y - m_scroll.y); };
  return RECT{x(r.left), y(r.top), x(r.right), y(r.bottom)};
}

MXIntPoint CMXLayerView::ClientToCanvas(const MXIntPoint& p) const {
  if (m_zoomNum == 0) return MXIntPoint{};
  // With zoom 1/2, m_scroll.x = -20 and no pan, client x 500 becomes (500 - 20) * 2 / 1 = 960. The
  // division truncates towards zero.
  return MXIntPoint{(p.x + m_scroll.x - m_panOffset.x) * m_zoomDen / m_zoomNum,
                    (p.y + m_scroll.y - m_panOffset.y) * m_zoomDen / m_zoomNum};
}

MXLayerPoint CMXLayerView::ClientToCanvasDistance(const MXLayerPoint& v) const {
  // A zoom of 0 shows nothing: no distance on screen is one on the canvas.
  if (m_zoomNum == 0) return MXLayerPoint{};
  // A distance is the difference of two points, so scroll and pan cancel out and the zoom alone
  // counts: 3 pixels at zoom 1/2 are 6 canvas units.
  const float num = static_cast<float>(m_zoomNum), den = static_cast<float>(m_zoomDen);
  return MXLayerPoint{den * v.x / num, den * v.y / num};
}

std::vector<MXLayerPoint> CMXLayerView::GetAlignPoints() const {
  const RECT r = GetDisplayAreaRect();
  const float l = static_cast<float>(r.left), t = static_cast<float>(r.top), rr = static_cast<float>(r.right),
              b = static_cast<float>(r.bottom);
  // Client coordinates, clockwise from the top left, with the centre last. The move tool lists its
  // snap points in the same order.
  return {{l, t}, {rr, t}, {rr, b}, {l, b}, {(rr - l) * 0.5f + l, (b - t) * 0.5f + t}};
}

// ---- Hit testing ----

bool CMXLayerView::GeometryContains(const CRefHandle<CMXLayer>& layer, CPoint point) {
  // Without a context there is no factory to build a geometry with, so nothing is hit before the
  // first successful device setup. A zoom with a zero part is refused because it is divided by
  // below.
  if (!m_context || m_zoomDen == 0 || m_zoomNum == 0) return false;
  CDIBHandle image = layer->GetImage(0);
  if (image.IsNull()) return false;
  CRect client;
  GetClientRect(&client);
  const int w = image->GetWidth(), h = image->GetHeight();
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(m_context->GetFactory());
  if (!factory) return false;
  CComPtr<ID2D1RectangleGeometry> geometry;
  // The rectangle already has the zoomed size. That is why the layer matrix below has its
  // translation scaled by the zoom but not its linear part.
  const D2D1_RECT_F rect = D2D1::RectF(0, 0, static_cast<float>(::MulDiv(w, m_zoomNum, m_zoomDen)),
                                       static_cast<float>(::MulDiv(h, m_zoomNum, m_zoomDen)));
  if (FAILED(factory->CreateRectangleGeometry(rect, &geometry))) return false;
  const SIZE area = DisplayAreaSize();
  const int sw = ::MulDiv(area.cx, m_zoomNum, m_zoomDen), sh = ::MulDiv(area.cy, m_zoomNum, m_zoomDen);
  const float zoom = static_cast<float>(m_zoomNum) / static_cast<float>(m_zoomDen);
  const MXLayerMatrix lm = layer->GetMatrix();
  D2D1::Matrix3x2F m(lm._11, lm._12, lm._21, lm._22, lm._31, lm._32);
  // The layer matrix counts y upwards. A downward pan therefore adds to x as usual but is
  // subtracted from y, and the mirror in the next step turns the result into client coordinates.
  m._31 = m._31 * zoom + static_cast<float>((client.Width() - sw) / 2 + m_panOffset.x);
  m._32 = m._32 * zoom + static_cast<float>((client.Height() - sh) / 2 - m_panOffset.y);
  const D2D1::Matrix3x2F world = m * D2D1::Matrix3x2F(1, 0, 0, -1, 0, static_cast<float>(client.Height()));
  // The point itself, tested with a tolerance round it: a few pixels next to the picture count.
  const double ratio = std::max(static_cast<double>(w) / std::max(1, client.Width()),
                                static_cast<double>(h) / std::max(1, client.Height()));
  // At least 2 pixels, more for a picture larger than the client area: 4000 pixels wide in a
  // client of 1000, with a smaller height ratio, gives 2 * 4 = 8.
  const float t = static_cast<float>(std::max(2, static_cast<int>(2.0 * ratio)));
  BOOL contains = FALSE;
  const D2D1_POINT_2F p = D2D1::Point2F(static_cast<float>(point.x), static_cast<float>(point.y));
  if (FAILED(geometry->FillContainsPoint(p, &world, 0.25f, &contains))) return false;
  if (contains) return true;
  // Tries the eight neighbours at distance t; the middle one was tested above. The flag is cleared
  // before each call because a failed call may leave it unwritten.
  for (float dx : {-t, 0.0f, t})
    for (float dy : {-t, 0.0f, t}) {
      if (dx == 0.0f && dy == 0.0f) continue;
      contains = FALSE;
      geometry->FillContainsPoint(D2D1::Point2F(p.x + dx, p.y + dy), &world, 0.25f, &contains);
      if (contains) return true;
    }
  return false;
}

LayerId CMXLayerView::HitTestLayer(CPoint point) {
  const LayerId none = MakeLayerId(-1, -1);
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerManager();
  if (!m_context || !stack) return none;
  // Runs from the highest group down and stops at the first hit, so the layer of the highest group
  // wins. Each group offers the layer at the playhead; captions, hidden layers and layers without
  // a picture are passed over.
  for (int g = stack->CountGroups() - 1; g >= 0; --g) {
    CRefHandle<CMXLayer> layer = stack->GetActiveLayerAtPlayhead(g);
    if (!layer || layer->IsCaption()) continue;
    if (layer->GetImage(0).IsNull() || !layer->IsShown()) continue;
    if (GeometryContains(layer, point)) return MakeLayerId(g, stack->FindActiveLayerAtPlayhead(g));
  }
  return none;
}

// Unlike HitTestLayer, this asks about one given layer and looks neither at the playhead nor at
// whether the layer is shown.
bool CMXLayerView::IsPointInLayer(LayerId id, CPoint point) {
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerManager();
  if (!stack) return false;
  CRefHandle<CMXLayer> layer = stack->GetLayer(id);
  if (!layer || layer->IsCaption()) return false;
  return GeometryContains(layer, point);
}

// ---- Device and painting ----

bool CMXLayerView::EnsureDeviceContext() {
  // An existing context is kept. To get a new one, ReleaseDeviceResources must drop the old one
  // first.
  if (!m_context) {
    m_target.Release();
    if (CDirect2DManagerRef manager = CDirect2DManager::GetInstance())
      manager->CreateDirect2DDeviceContextForWindow(m_context, m_hWnd, m_target, m_swapChain,
                                                    DXGI_SWAP_EFFECT_SEQUENTIAL);
  }
  return m_context != nullptr;
}

void CMXLayerView::ReleaseDeviceResources() {
  m_target.Release();
  m_context.reset();
  m_swapChain.Release();
}

// Returns true when the frame has been presented. False tells PaintView to cover the window
// itself, so a failing step must leave through one of these returns.
bool CMXLayerView::PaintLayers(const CRect& client) {
  if (!EnsureDeviceContext() || !m_target || m_zoomNum == 0 || m_zoomDen == 0) return false;
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerManager();
  if (!stack) return false;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(m_context->GetDeviceContext());
  if (!dc) return false;
  dc->SetTarget(m_target);
  m_context->BeginDraw();
  dc->Clear(ColorRefToD2DColor(SkinColorAt(20), 100));

  const SIZE area = DisplayAreaSize();
  const int sw = ::MulDiv(area.cx, m_zoomNum, m_zoomDen), sh = ::MulDiv(area.cy, m_zoomNum, m_zoomDen);
  RECT r{(client.Width() - sw) / 2, (client.Height() - sh) / 2, 0, 0};
  // The renderer counts y from the bottom, so its offset has the pan subtracted while r has it
  // added. In a client 600 high with a scaled height of 540 and a pan of 10 downwards, r.top is 40
  // and the offset is 20, the gap left below the canvas.
  const POINT offset{r.left + m_panOffset.x, r.top - m_panOffset.y};
  ::OffsetRect(&r, m_panOffset.x, m_panOffset.y);
  // Set after the shift, because OffsetRect has also moved the two zero values that stood here.
  r.right = r.left + sw;
  r.bottom = r.top + sh;

  const float scale = static_cast<float>(m_zoomNum) / static_cast<float>(m_zoomDen);
  CComPtr<ID2D1Bitmap1> frame =
      m_renderer ? m_renderer->RenderFrame(m_context, SIZE{client.Width(), client.Height()}, offset, scale, area,
                                           stack->GetPlayheadTime(), 0)
                 : CComPtr<ID2D1Bitmap1>();
  if (!frame) {
    // BeginDraw has been called, so this exit must close the batch too.
    m_context->EndDraw();
    return false;
  }
  // The frame is composed bottom-up: shown through a mirror on whole pixels, drawn as its bytes.
  const D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 0, static_cast<float>(client.Height())}}};
  // The mirror is undone after the bitmap, because the bands, the border and the tool draw in
  // ordinary client coordinates.
  D2D1_MATRIX_3X2_F before;
  dc->GetTransform(&before);
  dc->SetTransform(&flip);
  dc->DrawBitmap(frame, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
  dc->SetTransform(&before);

  CComPtr<ID2D1SolidColorBrush> dim;
  dc->CreateSolidColorBrush(ColorRefToD2DColor(SkinColorAt(20), 90), &dim);
  if (dim) {
    // The side bands cover just the height of the canvas, so no pixel is blended twice at the
    // corners. A canvas reaching past the client edge gives bands of negative size, which the test
    // in the loop drops.
    const RECT bands[4] = {{client.left, client.top, client.right, r.top},
                           {client.left, r.top, r.left, r.bottom},
                           {client.left, r.bottom, client.right, client.bottom},
                           {r.right, r.top, client.right, r.bottom}};
    for (const RECT& band : bands)
      if (band.right > band.left && band.bottom > band.top) dc->FillRectangle(RectF(band), dim);
  }
  CComPtr<ID2D1SolidColorBrush> border;
  dc->CreateSolidColorBrush(ColorRefToD2DColor(SkinColorAt(22), 100), &border);
  if (border) dc->DrawRectangle(RectF(r), border, 2.0f);

  // Drawn last to lie over the border, and before EndDraw because it uses the same batch.
  if (m_tool && m_toolEnabled && SelectedLayerTakesTool()) m_tool->Draw(m_context);

  // Direct2D reports errors of the preceding draw calls here, which is why those calls are not
  // checked one by one.
  HRESULT hr = m_context->EndDraw();
  if (FAILED(hr)) {
    TraceD2DError(hr, kViewFile, __LINE__, "CMXLayerView::PaintLayers");
    if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
    D2DDebugTrace(u"DIRECT2D DRAWING FAILED!!!\n");
    if (hr == D2DERR_RECREATE_TARGET) {
      // Drawn again once this paint has ended: a nested paint now would be painted over by this
      // paint's fallback fill.
      ReleaseDeviceResources();
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
    }
    return false;
  }
  DXGI_PRESENT_PARAMETERS present{0, nullptr, nullptr, nullptr};
  // Waits for one vertical sync. A missing swap chain is given an error code so that it takes the
  // same path as a failed present.
  hr = m_swapChain ? m_swapChain->Present1(1, 0, &present) : E_POINTER;
  if (FAILED(hr)) {
    TraceD2DError(hr, kViewFile, __LINE__, "CMXLayerView::PaintLayers");
    return false;
  }
  return true;
}

// False without a selection and for captions. Painting, mouse moves and the cursor ask this before
// they involve the tool.
bool CMXLayerView::SelectedLayerTakesTool() {
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerManager();
  if (!stack) return false;
  const MXLayerPosition at = stack->FindSelectedLayer();
  if (at.group < 0 || at.index < 0) return false;
  return !stack->IsCaptionLayer(MakeLayerId(at.group, at.index));
}

void CMXLayerView::PaintView() {
  // Must exist even when Direct2D does the drawing: its constructor calls BeginPaint, which
  // validates the window. Without it WM_PAINT would keep coming.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (!PaintLayers(client)) dc.FillSolidRect(&client, SkinColorAt(20));
}

BOOL CMXLayerView::OnEraseBkgnd(CDC*) { return OnEraseBackground(); }

void CMXLayerView::OnPaint() { PaintView(); }

void CMXLayerView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A zero size, as when minimised, leaves the buffers as they are.
  if (m_direct2DEnabled && m_swapChain && m_context && cx > 0 && cy > 0) {
    CComPtr<ID2D1DeviceContext> dc;
    dc.Attach(m_context->GetDeviceContext());
    // ResizeBuffers fails while something still refers to the back buffer, so the target is
    // unbound from the context and released first.
    if (dc) dc->SetTarget(nullptr);
    m_target.Release();
    // The zero count and the unknown format keep the present values. If resizing fails, m_target
    // stays empty and PaintLayers returns false, so the plain fill shows.
    if (SUCCEEDED(m_swapChain->ResizeBuffers(0, cx, cy, DXGI_FORMAT_UNKNOWN, 0)) &&
        CreateSwapChainBitmap(m_swapChain, m_context, m_target) && dc)
      dc->SetTarget(m_target);
  }
  // The scroll position depends on the client size, so it is computed again even without Direct2D.
  CenterOnCanvas();
}

// ---- Mouse ----

void CMXLayerView::OnLButtonDown(UINT flags, CPoint point) { OnViewLButtonDown(flags, point); }
void CMXLayerView::OnLButtonUp(UINT flags, CPoint point) { OnViewLButtonUp(flags, point); }
void CMXLayerView::OnMouseMove(UINT flags, CPoint point) { OnViewMouseMove(flags, point); }

void CMXLayerView::OnViewLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  if (m_tool && m_toolEnabled) {
    // Keeps the cursor inside the client area during a press with a tool; OnViewLButtonUp lifts
    // the limit.
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    ::ClipCursor(&client);
    if (m_tool->OnLButtonDown(flags, point)) return;
    std::shared_ptr<CMXMultiLayerManager> stack = GetLayerManager();
    if (!stack) return;
    const MXLayerPosition at = stack->FindSelectedLayer();
    const LayerId selected = MakeLayerId(at.group, at.index);
    const LayerId hit = HitTestLayer(point);
    const bool hitValid = LayerIdGroup(hit) >= 0 && LayerIdIndex(hit) >= 0;
    // A click inside the selected layer keeps the selection unless a layer of a higher group lies
    // there. With group 1 selected, a hit in group 2 moves the selection on and a hit in group 0
    // does not.
    if (at.group >= 0 && at.index >= 0 && IsPointInLayer(selected, point)) {
      if (!(hitValid && LayerIdGroup(hit) > at.group)) return;
    }
    if (hit == selected) {
      CWnd::OnLButtonDown(flags, point);
      return;
    }
    const int32_t element = hitValid ? stack->GetLayerElementId(hit) : -1;
    // The callback may refuse the change, so it is asked before either layer's flag is touched. It
    // receives -1 when the click hit no layer.
    if (m_selectElement && !m_selectElement(element)) return;
    if (at.group >= 0 && at.index >= 0)
      if (CRefHandle<CMXLayer> old = stack->GetLayer(selected)) old->SetSelected(false);
    if (hitValid)
      if (CRefHandle<CMXLayer> layer = stack->GetLayer(hit)) layer->SetSelected(true);
    // The cast through intptr_t keeps the sign, so the parent can read -1 for a click beside the
    // layers.
    if (CWnd* parent = GetParent())
      parent->PostMessage(WM_MX_LAYER_SELECTED, static_cast<WPARAM>(static_cast<intptr_t>(LayerIdGroup(hit))),
                          static_cast<LPARAM>(LayerIdIndex(hit)));
    return;
  }
  if (m_panMode) {
    m_panning = 1;
    m_lastPanPoint = MXIntPoint{point.x, point.y};
    // Capture keeps the moves and the release coming when the pointer leaves the window during the
    // pan.
    SetCapture();
  }
  CWnd::OnLButtonDown(flags, point);
}

void CMXLayerView::OnViewLButtonUp(UINT flags, CPoint point) {
  ::ClipCursor(nullptr);
  if (m_tool && m_toolEnabled) {
    if (m_tool->OnLButtonUp(flags, point)) return;
  } else if (m_panMode) {
    // The parent hears of a pan once, at its end, not on each move.
    if (m_panning)
      if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_VIEW_CHANGED, 0, 0);
    m_panning = 0;
    ::ReleaseCapture();
  }
  CWnd::OnLButtonUp(flags, point);
}

void CMXLayerView::OnViewMouseMove(UINT flags, CPoint point) {
  // Both coordinates go through an unsigned 32-bit type, so a negative x does not spread its sign
  // bits into the half that holds y.
  const uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(point.y)) << 32) |
                          static_cast<uint32_t>(point.x);
  // Windows can send a move message although the pointer has not moved; dropping repeats spares
  // needless redraws.
  if (flags == m_lastMoveFlags && packed == m_lastMovePoint) return;
  if (!m_mouseTracking) {
    // A leave request is good for one WM_MOUSELEAVE, so OnMouseLeave clears the flag and the next
    // move asks again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, HOVER_DEFAULT};
    if (::TrackMouseEvent(&track)) m_mouseTracking = 1;
  }
  m_lastMoveFlags = flags;
  m_lastMovePoint = packed;
  if (m_tool && m_toolEnabled) {
    if (SelectedLayerTakesTool() && m_tool->OnMouseMove(flags, point)) return;
  } else if (m_panMode && m_panning) {
    if (point.x != m_lastPanPoint.x || point.y != m_lastPanPoint.y)
      PanBy(point.x - m_lastPanPoint.x, point.y - m_lastPanPoint.y);
    // Each step is measured from the previous point, so PanBy receives small differences that add
    // up to the whole drag.
    m_lastPanPoint = MXIntPoint{point.x, point.y};
  }
  CWnd::OnMouseMove(flags, point);
}

void CMXLayerView::OnMouseLeave() {
  m_mouseTracking = 0;
  if (m_tool && m_toolEnabled) m_tool->OnMouseLeave();
}

BOOL CMXLayerView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (!m_tool || !m_toolEnabled) {
    if (m_panMode) {
      ::SetCursor(m_panCursor ? m_panCursor : ::LoadCursorW(nullptr, IDC_SIZEALL));
      return TRUE;
    }
    return CWnd::OnSetCursor(window, hitTest, message);
  }
  // When the tool declines or the selection cannot take it, the arrow replaces whatever cursor was
  // last set.
  if (!SelectedLayerTakesTool() || !m_tool->OnSetCursor(window, hitTest, message))
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}
