#include "DocumentServices.h"

#include "AppServices.h"
#include "DocumentPreviewProject.h"
#include "ProduceFrameCompositor.h"
#include "ProduceParameters.h"
#include "TDocument.h"

void RegisterDocumentServices(CAppContext& context) {
  CProduceCompositor compositor;
  compositor.createState = &CreateProduceComposeState;
  compositor.compose = &ComposeProduceFrame;
  compositor.release = &ReleaseComposeContext;
  context.SetValue(AppProduceCompositor, compositor);
  context.SetValue(AppTransitionElementReader, MXTransitionElementReader(&CTDocumentPreviewProject::ReadTransitionNeighbour));
  // The context owns this source, so it may read the context for as long as it lives.
  context.SetValue(AppCanvasSettingsSource, CanvasSettingsSource([&context]() -> std::shared_ptr<CCanvasDimensionSettings> {
    std::shared_ptr<CTDocument> document = context.Get(AppOpenDocument);
    return document ? document->GetCanvasDimensionSettings() : nullptr;
  }));
}
