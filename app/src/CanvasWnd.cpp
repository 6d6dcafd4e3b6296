/*
 * Hosts the preview window and keeps its zoom, pan and move tool in step with the canvas dimension
 * settings. OnCreate builds a controller, then the child window on it, and attaches the two; the
 * project, frame cache and selection handler may be set earlier and are handed over there. Wheel
 * turns, setting changes and, in fit mode, resizes give the child a new zoom in ten-thousandths
 * and report the scale text through a callback. Layer calls pass on to the controller, which is
 * stopped on close and on destroy.
 */
#include "CanvasWnd.h"

#include <algorithm>

#include "AppContext.h"
#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "MXLayerViewTool.h"
#include "MXMultiLayerManager.h"
#include "SkinTables.h"

namespace {
const UINT kPaneFirst = 0xE900;  // the first pane id of a frame
}  // namespace

IMPLEMENT_DYNAMIC(CCanvasWnd, CCustomWnd)

BEGIN_MESSAGE_MAP(CCanvasWnd, CCustomWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_MX_LAYER_SELECTED, OnLayerSelected)
ON_MESSAGE(WM_MX_VIEW_CHANGED, OnViewChanged)
ON_MESSAGE(WM_MX_IMAGE_VALUE_CHANGED, OnImageValueChanged)
END_MESSAGE_MAP()

CCanvasWnd::CCanvasWnd() = default;

CCanvasWnd::~CCanvasWnd() {
  // The window was built with the controller, so it goes before this object's hold on the
  // controller is dropped.
  delete m_previewWnd;
  m_previewWnd = nullptr;
  m_controller.reset();
}

void CCanvasWnd::SetPreviewProject(IPreviewProject* project) {
  m_project = project;
  // Before OnCreate there is no controller; storing the pointer is enough, as OnCreate passes it
  // on.
  if (!m_controller) return;
  m_controller->SetProject(project);
  if (std::shared_ptr<CMXMultiLayerManager> stack = m_controller->GetLayerStack()) stack->SetDocument(project);
}

void CCanvasWnd::SetFrameCache(CMediaFrameCacheManager* cache) {
  m_frameCache = cache;
  if (m_controller) m_controller->SetFrameCache(cache);
}

void CCanvasWnd::SetElementSelectHandler(ElementSelect handler) {
  m_selectElement = std::move(handler);
  if (m_previewWnd) m_previewWnd->SetSelectElementHandler(m_selectElement);
}

int CCanvasWnd::OnCreate(LPCREATESTRUCT cs) {
  int result = CCustomWnd::OnCreate(cs);
  m_controller = std::make_shared<CMXEditablePreviewController>();
  m_controller->SetProject(m_project);
  m_controller->SetFrameCache(m_frameCache);
  // Published for other code through the context; OnDestroy takes it out again.
  if (CAppContext* context = CAppContext::GetCurrent()) context->Set(AppPreviewController, m_controller);
  if (!m_previewWnd) {
    m_previewWnd = new CMXEditablePreviewWnd(m_controller);
    m_previewWnd->SetSelectElementHandler(m_selectElement);
    if (m_previewWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, CRect(0, 0, 0, 0),
                             this, kPaneFirst))
      m_previewWnd->ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  }
  m_controller->Attach(m_previewWnd);
  // Editing is on from the start: the move tool is installed.
  SetMoveToolEnabled(0);
  return result;
}

void CCanvasWnd::OnSize(UINT type, int cx, int cy) {
  CCustomWnd::OnSize(type, cx, cy);
  if (!m_previewWnd || !m_previewWnd->m_hWnd) return;
  m_previewWnd->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOACTIVATE);
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  // Only fit mode depends on the client size; a fixed scale stays as it is. The alignment points
  // are updated last, once size and zoom are settled.
  if (settings && settings->IsFitToWindow()) {
    UpdateZoom(0);
    ShowDisplayScale(1, GetZoomText());
  }
  if (m_controller) m_controller->UpdateAlignPoints();
}

BOOL CCanvasWnd::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, SkinColorAt(19));
  return TRUE;
}

void CCanvasWnd::OnPaint() { CWnd::OnPaint(); }

void CCanvasWnd::OnClose() {
  // Closing goes on to destroy the window, so OnDestroy calls StopController a second time; it has
  // to bear that.
  if (m_previewWnd) m_previewWnd->StopController();
  CWnd::OnClose();
}

void CCanvasWnd::OnDestroy() {
  // The frame destroys its panes without closing them: the threads stop here too.
  if (m_previewWnd) m_previewWnd->StopController();
  // The slot is cleared only while it still holds this controller, so one published later by
  // another window survives.
  if (CAppContext* context = CAppContext::GetCurrent())
    if (context->Get(AppPreviewController) == m_controller) context->Clear(AppPreviewController);
  CWnd::OnDestroy();
}

void CCanvasWnd::UpdateZoom(int resetPan) {
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  if (!settings || !m_previewWnd) return;
  int factor = 10000;
  if (settings->IsFitToWindow()) {
    CRect client;
    GetClientRect(&client);
    // Fit mode keeps 20 pixels free in each direction and never enlarges. A 980 x 560 client and a
    // 1920 x 1080 canvas give min(960 / 1920, 540 / 1080) = 0.5, so factor 5000 and 50 percent; a
    // 640 x 360 canvas gives 1.5, which is held at 10000 and 100.
    const int aw = std::max(0, client.Width() - 20), ah = std::max(0, client.Height() - 20);
    const int W = std::max(1, settings->GetWidth()), H = std::max(1, settings->GetHeight());
    const float z = std::min(static_cast<float>(aw) / static_cast<float>(W), static_cast<float>(ah) / static_cast<float>(H));
    factor = z < 1.0f ? static_cast<int>(z * 10000.0f) : 10000;
    settings->SetFitPercent(static_cast<int>(std::min(z, 1.0f) * 100.0f));
  } else {
    const int p = settings->GetScaleValue();
    // A scale value of 75 becomes 7500; zero or less counts as full size.
    factor = p > 0 ? static_cast<int>(p / 100.0 * 10000.0) : 10000;
  }
  m_previewWnd->SetZoom(factor, 10000);
  if (resetPan) m_previewWnd->ResetPan();
}

double CCanvasWnd::GetDisplayZoom() const {
  if (!m_previewWnd) return 1.0;
  // The preview holds the zoom as a fraction, so 5000 over 10000 reads as 0.5; a zero denominator
  // gives 0 instead of a division.
  int num = 1, den = 1;
  m_previewWnd->GetZoom(num, den);
  return den ? static_cast<double>(num) / den : 0.0;
}

CString CCanvasWnd::GetZoomText() const {
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  // A fixed scale has its own text; in fit mode the preview's real factor is printed, 0.5 as
  // 50.0%.
  if (settings && !settings->IsFitToWindow()) return settings->GetScaleText();
  CString text;
  text.Format(u"%.1lf", GetDisplayZoom() * 100.0);
  return text + u"%";
}

void CCanvasWnd::ShowDisplayScale(int fit, const CString& text) {
  if (m_displayScale) m_displayScale(fit, text);
}

BOOL CCanvasWnd::OnMouseWheel(UINT flags, short delta, CPoint point) {
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  if (settings && m_previewWnd && delta != 0) {
    const DisplayScaleStep step = delta > 0 ? settings->GetZoomInStep() : settings->GetZoomOutStep();
    m_previewWnd->SetZoom(::MulDiv(10000, step.percent, 100), 10000);
    settings->SetScale(step);
    // The wheel leaves fit mode, so later resizes keep the chosen step.
    settings->SetFitToWindow(0);
    ShowDisplayScale(0, step.text);
  }
  return CCustomWnd::OnMouseWheel(flags, delta, point);
}

void CCanvasWnd::ResetToolAndGuides() {
  if (!m_previewWnd || !m_previewWnd->HasMoveTool()) return;
  m_previewWnd->GetTool()->Reset();
  m_previewWnd->InvalidateRect(nullptr, FALSE);
  if (m_controller) m_controller->RefreshAlignmentGuides();
}

void CCanvasWnd::OnDisplaySettingsChanged() {
  if (m_controller) m_controller->RefitLayers();
  if (m_previewWnd && m_previewWnd->HasMoveTool()) {
    m_previewWnd->GetTool()->Reset();
    if (m_controller) m_controller->RefreshAlignmentGuides();
  }
  // The zoom is set before centring and before GetZoomText, which in fit mode reads the factor
  // back from the preview.
  UpdateZoom(0);
  if (m_previewWnd) m_previewWnd->CenterOnCanvas();
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  ShowDisplayScale(settings ? settings->IsFitToWindow() : 1, GetZoomText());
  InvalidateViews();
}

void CCanvasWnd::InvalidateAll(int erase) {
  if (m_hWnd) InvalidateRect(nullptr, erase);
  if (m_previewWnd && m_previewWnd->m_hWnd) m_previewWnd->InvalidateRect(nullptr, erase);
}

void CCanvasWnd::InvalidateViews() { InvalidateAll(FALSE); }

void CCanvasWnd::SelectLayer(int elementId) {
  if (m_controller) m_controller->SelectLayer(elementId);
  ResetToolAndGuides();
}

void CCanvasWnd::SelectLayersInView(const std::vector<int32_t>& elementIds) {
  if (!m_controller) return;
  for (int32_t id : elementIds) m_controller->SelectLayerInView(id);
}

void CCanvasWnd::InvalidateLayerCache(int elementId) {
  if (m_controller) m_controller->InvalidateLayerCache(elementId);
}

void CCanvasWnd::RefreshLayers(const std::vector<int32_t>& elementIds) {
  // The caches are dropped before the one repaint at the end, which could otherwise show stale
  // layers.
  for (int32_t id : elementIds) InvalidateLayerCache(id);
  if (m_controller) m_controller->UpdateAlignPoints();
  InvalidateViews();
}

void CCanvasWnd::RefreshCaptionLayer(int elementId) { InvalidateLayerCache(elementId); }

void CCanvasWnd::ResetMoveTool() {
  if (m_previewWnd && m_previewWnd->HasMoveTool()) m_previewWnd->GetTool()->Reset();
}

// The argument is a disable flag in spite of the method's name: 0 puts the move tool on.
void CCanvasWnd::SetMoveToolEnabled(int disabled) {
  if (m_controller) m_controller->SetMoveToolEnabled(disabled);
}

void CCanvasWnd::SetPanMode(int on) {
  if (!m_previewWnd) return;
  m_previewWnd->SetPanMode(on);
  // In mode 1 the tool is off while panning and back on afterwards; in other modes it is left
  // alone.
  if (m_controller && m_controller->GetMode() == 1) m_previewWnd->ForceToolEnabled(on ? 0 : 1);
}

void CCanvasWnd::OnImagePropertyChanged(int kind, int value, int commit) {
  // Kind 2 is the angle, the only property passed to the move tool here.
  if (kind != 2 || !m_previewWnd || !m_previewWnd->HasMoveTool()) return;
  m_previewWnd->SetToolAngle(static_cast<float>(value), commit);
}

LRESULT CCanvasWnd::OnLayerSelected(WPARAM, LPARAM) {
  ResetToolAndGuides();
  return 0;
}

LRESULT CCanvasWnd::OnViewChanged(WPARAM, LPARAM) {
  if (m_controller) m_controller->UpdateAlignPoints();
  return 0;
}

LRESULT CCanvasWnd::OnImageValueChanged(WPARAM wParam, LPARAM lParam) {
  // The way back: a value of kind 2 reported by message goes out through the callback.
  if (wParam == 2 && m_propertyWnd) m_propertyWnd(2, static_cast<int>(lParam));
  return 0;
}
