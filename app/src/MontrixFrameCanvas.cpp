// The main frame's canvas pane: made with the other panes and wired to what the frame owns.
#include "CanvasWnd.h"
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
