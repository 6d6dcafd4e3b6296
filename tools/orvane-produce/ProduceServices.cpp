#include "ProduceServices.h"

#include <json/json.h>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "DibFactory.h"
#include "DocumentPreviewProject.h"
#include "MXLayerRenderer.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PreviewEngineLink.h"
#include "ProduceFrameCompositor.h"
#include "ProduceParameters.h"
#include "ProjectFile.h"
#include "QelVideoEngine.h"
#include "TDocument.h"

namespace {

// The process's open project and frame cache, for the sources the renderers ask.
std::shared_ptr<CTDocument> g_produceDocument;
std::shared_ptr<CMediaFrameCacheManager> g_produceCache;

std::shared_ptr<CCanvasDimensionSettings> ProduceCanvasSettings() {
  const CCanvasDimensionSettings* settings = g_produceDocument ? g_produceDocument->GetCanvasSettings() : nullptr;
  return settings ? std::make_shared<CCanvasDimensionSettings>(*settings) : nullptr;
}

}  // namespace

struct CProduceServices::State {
  std::unique_ptr<COptions> options;
  std::unique_ptr<CPreviewEngineLink> link;
  std::unique_ptr<CTDocumentPreviewProject> project;
};

CProduceServices::CProduceServices() : m_state(std::make_unique<State>()) {
  CDIBFactory::CreateInstance();
  CCaptionOptions::Register();
  m_state->options = std::make_unique<COptions>(CString(u"Software\\Qel Systems\\Orvane Montrix\\30"));
  SetAppOptions(m_state->options.get());
  // Stills are probed and decoded through the image plug-ins of the program's folder.
  PlugInQuarantine::GetInstance().Create();
  CPlugInManager& plugIns = CPlugInManager::GetInstance();
  plugIns.SetQuarantine(nullptr);
  plugIns.Init(PlugInHostInfo(), 0);
  plugIns.SetNoPrompt();
  plugIns.ScanFolder(0x0C);
  plugIns.LoadPlugInByName(u"QDE_QelStd.qpl");
  // The frames beside a transition come from the frame cache, decoded through a player.
  m_state->link = std::make_unique<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  g_produceCache = std::make_shared<CMediaFrameCacheManager>();
  SetTransitionNeighbourSources([] { return g_produceCache; }, &CTDocumentPreviewProject::ReadTransitionNeighbour);
  SetCanvasDimensionSettingsSource(&ProduceCanvasSettings);
  CProduceCompositor compositor;
  compositor.createState = &CreateProduceComposeState;
  compositor.compose = &ComposeProduceFrame;
  compositor.release = &ReleaseComposeContext;
  CTDocument::SetProduceCompositor(compositor);
}

CProduceServices::~CProduceServices() {
  CTDocument::SetProduceCompositor(CProduceCompositor());
  SetCanvasDimensionSettingsSource(nullptr);
  SetTransitionNeighbourSources(nullptr, nullptr);
  g_produceCache.reset();
  m_state->project.reset();
  g_produceDocument.reset();
  m_state->link.reset();
  CPlugInManager::GetInstance().Shutdown();
  SetAppOptions(nullptr);
  m_state.reset();
  QELVE::ShutdownQELVedioEngine();
}

std::shared_ptr<CTDocument> CProduceServices::OpenProject(const CString& path) {
  Json::Value root;
  if (!ReadProjectFile(path, root)) return nullptr;
  auto document = std::make_shared<CTDocument>(m_state->options.get());
  document->SetMediaInfoManager(new CMediaInfoManager());
  if (!document->LoadProject(root, nullptr, path)) return nullptr;
  document->SetFilePath(path);
  g_produceDocument = document;
  m_state->project = std::make_unique<CTDocumentPreviewProject>(document.get());
  if (const CCanvasDimensionSettings* canvas = document->GetCanvasSettings())
    g_produceCache->SetFrameSize(MXLayerSize{canvas->GetWidth(), canvas->GetHeight()}, 1);
  g_produceCache->SetDecodeSources(m_state->project.get(), m_state->link.get());
  return document;
}
