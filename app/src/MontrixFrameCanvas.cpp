// The main frame's canvas pane: made with the other panes and wired to what the frame owns.
#include "CanvasWnd.h"
#include "DimensionSettingsDlg.h"
#include "DocumentPreviewProject.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "TDocument.h"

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

void CMontrixFrame::OnDisplayAreaSettings() {
  CMontrixApp* app = GetMontrixApp();
  if (!app || !app->GetDocument()) return;
  CDimensionSettingsDlg dialog(this);
  dialog.DoModal();
  if (auto* canvas = dynamic_cast<CCanvasWnd*>(m_pCanvasWnd)) canvas->OnDisplaySettingsChanged();
  if (m_pCaptionWnd && m_pCaptionWnd->m_hWnd && m_pCaptionWnd->IsWindowVisible()) m_pCaptionWnd->Invalidate(FALSE);
}
