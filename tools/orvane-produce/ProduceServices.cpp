/*
 * Starts the services that producing a saved project needs and keeps them alive in one State until
 * the destructor takes them down in a fixed order. The constructor fills the application context,
 * and OpenProject then loads a document, publishes it there and points the frame cache at the
 * sources it decodes from. TransitionFrameKeys turns that document's transitions into cache keys,
 * which PrefetchFrames feeds back to the same cache. Prefetching therefore belongs after a
 * successful OpenProject.
 */
#include "ProduceServices.h"

#include <json/json.h>

#include "AppContext.h"
#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "D2DEffectRunner.h"
#include "DibFactory.h"
#include "DocumentPreviewProject.h"
#include "DocumentServices.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PreviewEngineLink.h"
#include "ProjectFile.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TElement.h"
#include "TTrack.h"
#include "TransitionProperty.h"

struct CProduceServices::State {
  CAppContext context;  // first in, last out
  std::shared_ptr<COptions> options;
  std::shared_ptr<CMediaFrameCacheManager> cache;
  std::unique_ptr<CPreviewEngineLink> link;
  std::unique_ptr<CTDocumentPreviewProject> project;
};

CProduceServices::CProduceServices() : m_state(std::make_unique<State>()) {
  CDIBFactory::CreateInstance();
  CAppContext& context = m_state->context;
  m_state->options = std::make_shared<COptions>(CString(u"Software\\Qel Systems\\Orvane Montrix\\30"));
  // Registered before the store goes into the context, so whoever finds the store there finds the
  // caption options in it.
  CCaptionOptions::Register(*m_state->options);
  context.Set(AppOptions, m_state->options);
  RegisterImageFilterD2DRunner(context);
  RegisterDocumentServices(context);
  // The frames beside a transition come from the frame cache, decoded through a player.
  m_state->link = std::make_unique<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
  m_state->cache = std::make_shared<CMediaFrameCacheManager>();
  context.Set(AppFrameCache, m_state->cache);
  // Stills are probed and decoded through the image plug-ins of the program's folder.
  PlugInQuarantine::GetInstance().Create();
  CPlugInManager& plugIns = CPlugInManager::GetInstance();
  plugIns.SetQuarantine(nullptr);
  plugIns.Init(PlugInHostInfo(), 0);
  plugIns.SetNoPrompt();
  plugIns.ScanFolder(0x0C);
  plugIns.LoadPlugInByName(u"QDE_QelStd.qpl");
  context.AddTeardown(u"plug-in host", [] { CPlugInManager::GetInstance().Shutdown(); });
}

// The cache was given bare pointers to the project and the link, so the context's share and then
// this one are dropped before either of those is destroyed. The context follows with the rest of
// the state, and the engine is shut down last, after the link built on its player.
CProduceServices::~CProduceServices() {
  m_state->context.Clear(AppOpenDocument);
  m_state->context.Clear(AppFrameCache);
  m_state->cache.reset();
  m_state->project.reset();
  m_state->link.reset();
  m_state.reset();
  QELVE::ShutdownQELVedioEngine();
}

std::shared_ptr<CTDocument> CProduceServices::OpenProject(const CString& path) {
  Json::Value root;
  if (!ReadProjectFile(path, root)) return nullptr;
  auto document = std::make_shared<CTDocument>(m_state->options.get());
  document->SetMediaInfoManager(new CMediaInfoManager());
  // No view draws waveforms here: the clips read no levels while the produce decodes.
  document->SetWaveformLevelsRead(false);
  // Both failure returns come before the context is touched, so a failed load leaves its open
  // document as it was.
  if (!document->LoadProject(root, nullptr, path)) return nullptr;
  document->SetFilePath(path);
  m_state->context.Set(AppOpenDocument, document);
  m_state->project = std::make_unique<CTDocumentPreviewProject>(document.get());
  if (const CCanvasDimensionSettings* canvas = document->GetCanvasSettings())
    m_state->cache->SetFrameSize(MXLayerSize{canvas->GetWidth(), canvas->GetHeight()}, 1);
  // The cache gets bare pointers here; State owns both objects.
  m_state->cache->SetDecodeSources(m_state->project.get(), m_state->link.get());
  return document;
}

std::vector<uint64_t> CProduceServices::TransitionFrameKeys(CTDocument& document) {
  std::vector<uint64_t> keys;
  {
    // The read lock covers the whole walk over tracks and clips and ends with this block; the keys
    // are plain numbers and need no lock afterwards.
    auto lock = document.LockTreeForRead();
    for (int32_t i = 0; i < document.GetChildCount(); ++i) {
      CTTrack* track = document.GetTrack(i);
      if (!track) continue;
      for (const CTElementHandle& clip : track->GetChildren())
        for (int side = 0; side < 2; ++side) {
          CTransitionProperty* transition = clip ? clip->GetTransition(side) : nullptr;
          // Null when there is no transition, no connected element, or one that is not a
          // CTElement; the check below skips all three.
          const auto* partner = transition ? dynamic_cast<const CTElement*>(transition->GetConnectedElement()) : nullptr;
          // Stills are drawn from their own layer's picture; only video neighbours come from the cache.
          if (!partner || !partner->IsType(u"VIDEO")) continue;
          // The neighbour's frame the compositor asks for: its last before a transition that
          // follows it, its first before one that leads into it.
          const CTimeStamp time = transition->GetDirection() == 0
                                      ? CTimeStamp::Subtract(partner->GetInternalEnd(), CTimeStamp(0, 1, 30))
                                      : partner->GetInternalBegin();
          // Keys are not made unique: two transitions that need the same frame add it twice.
          keys.push_back(MakeFrameCacheKey(partner->GetMediaId(), time));
        }
    }
  }
  return keys;
}

void CProduceServices::PrefetchFrames(const std::vector<uint64_t>& keys) {
  if (keys.empty()) return;
  CDIBHandle picture;
  // One handle serves every key, since only the filled cache matters. The result is not checked,
  // so one failed picture does not stop the others.
  for (uint64_t key : keys) m_state->cache->GetFrame(key, picture, 0);
  QELVE::ShutdownQELVedioEngine();
}
