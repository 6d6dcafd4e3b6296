/*
 * Shows the preview in a window and passes mouse input to the layer view or the plain window,
 * depending on the controller's mode. Worker threads may ask it to repaint or reset its tool; the
 * tool reset is moved to the window's own thread by a posted message. Painting and the switch that
 * suspends it share one lock, so the two do not overlap.
 */
#include "MXEditablePreviewWnd.h"

#include "MXEditablePreviewController.h"
#include "MXMoveTool.h"

namespace {
// Posted to itself when a worker thread asks for a tool reset: the tool lives on the UI thread.
const UINT WM_MX_RESET_TOOL = WM_USER + 0x151;
}  // namespace

BEGIN_MESSAGE_MAP(CMXEditablePreviewWnd, CMXLayerView)
ON_WM_PAINT()
ON_MESSAGE(WM_MX_RESET_TOOL, OnResetTool)
END_MESSAGE_MAP()

CMXEditablePreviewWnd::CMXEditablePreviewWnd(std::shared_ptr<CMXEditablePreviewController> controller)
    : m_controller(std::move(controller)) {}

CMXEditablePreviewWnd::~CMXEditablePreviewWnd() { m_controller.reset(); }

void CMXEditablePreviewWnd::SetPaintingEnabled(int enabled) {
  std::lock_guard<std::recursive_mutex> g(m_paintLock);
  m_paintingEnabled = enabled;
}

int CMXEditablePreviewWnd::IsPaintingEnabled() {
  std::lock_guard<std::recursive_mutex> g(m_paintLock);
  return m_paintingEnabled;
}

// Pan mode wins: the tool stays disabled in it even when allowed is set.
void CMXEditablePreviewWnd::SetToolEnabled(int allowed) { m_toolEnabled = (allowed && !m_panMode) ? 1 : 0; }

void CMXEditablePreviewWnd::StopController() {
  // Returns only after the controller's threads have ended; the controller object itself remains.
  if (m_controller) m_controller->Shutdown();
}

void CMXEditablePreviewWnd::SetToolAngle(float degrees, int commit) {
  if (auto* tool = dynamic_cast<CMXMoveTool*>(GetTool())) tool->SetAngle(degrees, commit);
}

// A view without a window counts as being on its own thread, so a reset then runs directly instead
// of being posted to no window.
bool CMXEditablePreviewWnd::OnOwnThread() {
  return !m_hWnd || ::GetWindowThreadProcessId(m_hWnd, nullptr) == ::GetCurrentThreadId();
}

void CMXEditablePreviewWnd::InvalidateView(bool erase) {
  // Only marks the area for repainting, so a worker thread may call it; the painting happens later
  // on the window's thread.
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

bool CMXEditablePreviewWnd::HasMoveTool() { return dynamic_cast<CMXMoveTool*>(GetTool()) != nullptr; }

void CMXEditablePreviewWnd::ResetMoveTool() {
  // From another thread this returns before the tool is reset.
  if (!OnOwnThread()) {
    ::PostMessageW(m_hWnd, WM_MX_RESET_TOOL, 0, 0);
    return;
  }
  if (CMXLayerViewTool* tool = GetTool()) tool->Reset();
}

LRESULT CMXEditablePreviewWnd::OnResetTool(WPARAM, LPARAM) {
  if (CMXLayerViewTool* tool = GetTool()) tool->Reset();
  // The thread that posted the message may have refreshed the guides before this reset ran, so
  // they are refreshed again after it.
  if (m_controller) m_controller->RefreshAlignmentGuides();
  InvalidateRect(nullptr, FALSE);
  return 0;
}

void CMXEditablePreviewWnd::SetMoveTool(bool enable) {
  SetTool(nullptr);
  if (enable) {
    SetTool(new CMXMoveTool());
    if (m_controller) m_controller->RefreshAlignmentGuides();
    GetTool()->Reset();
  }
  if (m_hWnd) InvalidateRect(nullptr, FALSE);
}

void CMXEditablePreviewWnd::TargetLayer(LayerId id) { RealignLayerToRotation(this, id); }

// Replaces the tool's whole list, adding the view itself last so that layers can also align to it.
// Without a move tool nothing is kept, which is why SetMoveTool asks the controller for the guides
// again.
void CMXEditablePreviewWnd::SetAlignees(const std::vector<CRefHandle<CMXLayer>>& layers) {
  auto* tool = dynamic_cast<CMXMoveTool*>(GetTool());
  if (!tool) return;
  tool->ClearAlignees();
  for (const CRefHandle<CMXLayer>& layer : layers) tool->AddAlignee(layer);
  tool->AddAlignee(static_cast<CMXImageAlignee*>(this));
}

void CMXEditablePreviewWnd::OnPaint() {
  // Held for the whole paint, so a thread that disables painting returns only after a paint in
  // progress has finished.
  std::lock_guard<std::recursive_mutex> g(m_paintLock);
  if (m_paintingEnabled) {
    PaintView();
    return;
  }
  // Nothing is drawn during a rebuild, but the paint is still ended, so it does not repeat.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
}

// A press during playback pauses it first, in every mode. Only mode 1, or a missing controller,
// lets the layer view handle the mouse; button-up and move follow the same rule so that a drag
// stays with one handler.
void CMXEditablePreviewWnd::OnViewLButtonDown(UINT flags, CPoint point) {
  if (m_controller && !m_controller->IsPaused()) m_controller->Pause();
  if (!m_controller || m_controller->GetMode() == 1)
    CMXLayerView::OnViewLButtonDown(flags, point);
  else
    CWnd::OnLButtonDown(flags, point);
}

void CMXEditablePreviewWnd::OnViewLButtonUp(UINT flags, CPoint point) {
  if (!m_controller || m_controller->GetMode() == 1)
    CMXLayerView::OnViewLButtonUp(flags, point);
  else
    CWnd::OnLButtonUp(flags, point);
}

void CMXEditablePreviewWnd::OnViewMouseMove(UINT flags, CPoint point) {
  if (!m_controller || m_controller->GetMode() == 1)
    CMXLayerView::OnViewMouseMove(flags, point);
  else
    CWnd::OnMouseMove(flags, point);
}
