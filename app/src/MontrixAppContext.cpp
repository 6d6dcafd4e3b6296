// CMontrixApp: the program's application context. It is built right after the single-instance
// test and filled in start-up order: the resource lookups, the language, the video engine, the
// option store, the subsystems' registrations (the filters' Direct2D route, the document's produce
// compositor, transition neighbours and display-area settings, the command sink); later the
// timeline scale, the open document and the main window's services are set and cleared as they
// come and go. The context goes last, ending what is still in it in reverse order.
#include "AdvancedOptions.h"
#include "AppServices.h"
#include "AudioControlLine.h"
#include "AudioRecorderOptions.h"
#include "CaptionCommands.h"
#include "CaptionOptions.h"
#include "ProduceOptions.h"
#include "YoutubeUploadRoute.h"
#include "CodejockLanguageManger.h"
#include "CommandFactory.h"
#include "D2DEffectRunner.h"
#include "DocumentCommandSink.h"
#include "DocumentServices.h"
#include "EngineHardwareEncoderSource.h"
#include "LayerTimeScale.h"
#include "MXEditablePreviewController.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "MediaItemLook.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "Timeline.h"
#include "TimelineUnit.h"
#include "UndoManager.h"
#include "WideStringHelpers.h"
#include "XTPResourceManager.h"

namespace {

bool LookUpProgramString(HMODULE module, UINT id, std::u16string& out) {
  LPCWSTR text = nullptr;
  int length = ::LoadStringW(module ? module : AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return false;
  out.assign(text, (size_t)length);
  return true;
}

void SetToolkitResourceModule(HMODULE module) { XTPResourceManager()->SetResourceHandle(module); }

// The timeline's scale at its current zoom, for the adjustment-layer bars.
class CTimelineLayerScale : public ILayerTimeScale {
 public:
  explicit CTimelineLayerScale(CTimeline* timeline) : m_timeline(timeline) {}
  int32_t TimeToPixels(const CTimeStamp& time) const override {
    CTimelineUnit* unit = m_timeline->GetCurrentUnit();
    return unit ? (int32_t)unit->TimeToPixels(time) : time.ToFrames();
  }
  void PixelsToTime(CTimeStamp& out, int64_t pixels, uint32_t extraFrames) const override {
    if (CTimelineUnit* unit = m_timeline->GetCurrentUnit()) unit->PixelsToTime(out, pixels, extraFrames);
    else out = CTimeStamp::FromFrames((int32_t)(pixels + extraFrames));
  }

 private:
  CTimeline* m_timeline;
};

// The open document as its media bin's document: additions and removals go through undoable
// commands, and a path is in use while an element of the project shows it.
class CDocumentMediaBin : public IMediaBinDocument {
 public:
  explicit CDocumentMediaBin(CTDocument* document) : m_document(document) {}
  virtual ~CDocumentMediaBin() = default;
  CTDocument* GetDocument() const { return m_document; }
  void AddMediaInfo(const CMediaInfoVector& items) override { m_document->AddMediaInfo(items); }
  void RemoveMediaInfo(const CMediaInfoVector& items) override { m_document->RemoveMediaInfo(items); }
  bool IsMediaPathUsed(const CString& path) override { return m_document->HasElementNamed(path); }
  void RefreshMediaClips(const CString& path) override { m_document->RefreshMediaClips(path); }

 private:
  CTDocument* m_document;
};

void RefreshCaptionPane(CTCaption* caption) {
  CMontrixApp* app = GetMontrixApp();
  if (CMontrixFrame* frame = app ? app->GetMainFrame() : nullptr) frame->RefreshCaptionPane(caption);
}

}  // namespace

struct CMontrixApp::ContextParts {
  std::unique_ptr<CDocumentMediaBin> mediaBin;
};

void CMontrixApp::BuildContext() {
  m_pParts = std::make_unique<ContextParts>();
  m_pContext = std::make_shared<CAppContext>();
  CAppContext& context = *m_pContext;
  context.SetValue(AppStringResourceLookup, StringResourceLookup(&LookUpProgramString));
  context.SetValue(AppResourceModuleHandler, &SetToolkitResourceModule);
  auto language = std::make_shared<CMultiLanguage>();
  language->SetFolderFromModule(u"/Languages");
  language->SetLanguage(u"en", u"montrix.ini");
  context.Set(AppLanguage, language);
  m_pVideoEngine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  context.SetBorrowed(AppVideoEngine, m_pVideoEngine);
  context.Set(AppHardwareEncoderSource, std::make_shared<CEngineHardwareEncoderSource>(m_pVideoEngine));
  auto options = std::make_shared<COptions>(m_strRegistryKey);
  CCaptionOptions::Register(*options);
  CAudioRecorderOptions::Register(*options);
  CProduceOptions::Register(*options);
  context.Set(AppOptions, options);
  RegisterImageFilterD2DRunner(context);
  RegisterDocumentServices(context);
  CDocumentCommandSink::Register(context);
  RegisterYoutubeUploadRoute(context);
  context.SetValue(AppCaptionPaneRefresh, &RefreshCaptionPane);
}

void CMontrixApp::SkinLoaded() {
  if (m_pContext) m_pContext->SetValue(AppMediaItemLook, MediaItemLookFromSkin());
}

void CMontrixApp::TimelineScaleCreated(CTimeline* timeline) {
  if (m_pContext) m_pContext->Set(AppLayerTimeScale, std::make_shared<CTimelineLayerScale>(timeline));
}

CMontrixApp::~CMontrixApp() = default;

void CMontrixApp::OpenDocumentChanged() {
  CTimeline::GetInstance()->SetHost(m_pDocument);
  if (m_pContext) m_pContext->SetBorrowed(AppOpenDocument, m_pDocument);
  if (!m_pParts) return;
  // The previous document (still alive here) lets go of its adapter before the adapter goes.
  if (m_pParts->mediaBin)
    if (CMediaInfoManager* bin = m_pParts->mediaBin->GetDocument()->GetMediaInfoManager()) bin->SetDocument(nullptr);
  m_pParts->mediaBin.reset();
  if (!m_pDocument) return;
  m_pParts->mediaBin = std::make_unique<CDocumentMediaBin>(m_pDocument);
  if (CMediaInfoManager* bin = m_pDocument->GetMediaInfoManager()) bin->SetDocument(m_pParts->mediaBin.get());
}

void CMontrixApp::MainWindowCreated(CMontrixFrame* frame) {
  if (!m_pContext) return;
  CAppContext& context = *m_pContext;
  context.SetValue(AppMainWindow, frame->m_hWnd);
  context.SetBorrowed(AppTipWindow, frame->GetTipWindow());
  context.SetValue(AppEnvelopeToolTips, CEnvelopeToolTips{frame->GetAudioPointToolTip(), frame->GetAudioNextPointToolTip()});
  context.Set(AppFrameCache, frame->GetFrameCacheManager());
}

void CMontrixApp::MainWindowDestroyed(CMontrixFrame*) {
  if (!m_pContext) return;
  CAppContext& context = *m_pContext;
  context.Clear(AppFrameCache);
  context.Clear(AppEnvelopeToolTips);
  context.Clear(AppTipWindow);
  context.Clear(AppMainWindow);
}

void CMontrixApp::VideoEngineEnding() {
  if (!m_pContext) return;
  m_pContext->Clear(AppHardwareEncoderSource);
  m_pContext->Clear(AppVideoEngine);
}

void CMontrixApp::TimelineScaleEnding() {
  if (m_pContext) m_pContext->Clear(AppLayerTimeScale);
}

void CMontrixApp::TearDownContext() {
  m_pContext.reset();
  m_pParts.reset();
}

std::shared_ptr<CMXEditablePreviewController> CMontrixApp::GetPreviewController() const {
  return m_pContext ? m_pContext->Get(AppPreviewController) : nullptr;
}
