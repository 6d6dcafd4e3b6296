// The main frame's canvas pane: made with the other panes and wired to what the frame owns.
#include "CanvasWnd.h"
#include "DimensionSettingsDlg.h"
#include "DocumentPreviewProject.h"
#include "FrameCanvas.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "TDocument.h"

// Builds the canvas pane and links it with the frame in both directions. NewCanvasWnd lends it the
// preview project and cache through plain pointers that the frame keeps owning. Once m_pCanvasWnd
// holds the pane, WireCanvasPane publishes a CFrameCanvasLink as the frame's canvas commands and
// takes scale changes back through a handler. UnwireCanvasPane undoes both.
CCustomWnd* CMontrixFrame::NewCanvasWnd() {
  auto* canvas = new CCanvasWnd();
  canvas->SetPreviewProject(m_frameCacheProject.get());
  canvas->SetFrameCache(m_frameCache.get());
  canvas->SetElementSelectHandler([](int32_t elementId) {
    CMontrixApp* app = GetMontrixApp();
    CTDocument* document = app ? app->GetDocument() : nullptr;
    return document ? document->SelectElementById(elementId) : true;
  });
  return canvas;
}

namespace {

// The frame's commands on the canvas pane: a zoom update keeps the pan, a redraw does not erase.
class CFrameCanvasLink : public IFrameCanvas {
 public:
  explicit CFrameCanvasLink(CCanvasWnd* canvas) : m_pCanvas(canvas) {}
  void UpdateZoom(BOOL redraw) override {
    m_pCanvas->UpdateZoom(FALSE);
    if (redraw) m_pCanvas->InvalidateAll(FALSE);
  }
  double GetZoom() const override { return m_pCanvas->GetDisplayZoom(); }
  void OnDisplaySettingsChanged() override { m_pCanvas->OnDisplaySettingsChanged(); }
  void InvalidateAll() override { m_pCanvas->InvalidateAll(FALSE); }
  // Mode 1 alone turns panning on; any other value turns it off.
  void SetToolMode(int mode) override { m_pCanvas->SetPanMode(mode == 1); }

 private:
  CCanvasWnd* m_pCanvas;
};

}  // namespace

void CMontrixFrame::WireCanvasPane() {
  auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd);
  // A second call does nothing while a link exists, so the pointer already given to
  // SetCanvasCommands is not replaced under its users.
  if (!canvas || m_pFrameCanvasLink) return;
  m_pFrameCanvasLink = std::make_unique<CFrameCanvasLink>(canvas);
  SetCanvasCommands(m_pFrameCanvasLink.get());
  // The handler captures this, so it has to be cleared before the frame goes away.
  canvas->SetDisplayScaleHandler([this](int fit, const CString& text) { SetDisplayScaleMenuState(fit, text); });
}

void CMontrixFrame::UnwireCanvasPane() {
  if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd)) canvas->SetDisplayScaleHandler(nullptr);
  // The published pointer is cleared before the link is destroyed, so it is not left pointing at a
  // deleted object.
  SetCanvasCommands(nullptr);
  m_pFrameCanvasLink.reset();
}

void CMontrixFrame::OnDisplayAreaSettings() {
  CMontrixApp* app = GetMontrixApp();
  if (!app || !app->GetDocument()) return;
  CDimensionSettingsDlg dialog(this);
  dialog.DoModal();
  // The dialog's result is not looked at: the canvas is refreshed after a cancel too.
  if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd)) canvas->OnDisplaySettingsChanged();
  if (m_pCaptionWnd && m_pCaptionWnd->m_hWnd && m_pCaptionWnd->IsWindowVisible()) m_pCaptionWnd->Invalidate(FALSE);
}
