// CMontrixApp: the program's services, handed to the subsystems that use them.
#include "AppServices.h"
#include "AudioControlLine.h"
#include "CaptionOptions.h"
#include "CommandSteps.h"
#include "DocumentCommandSink.h"
#include "MediaEngine.h"
#include "MXEditablePreviewController.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MultiLanguage.h"
#include "Options.h"
#include "QelVideoEngine.h"
#include "TDocument.h"

void CMontrixApp::BuildContext() {
  m_pLanguage = std::make_shared<CMultiLanguage>();
  m_pLanguage->SetFolderFromModule(u"/Languages");
  m_pLanguage->SetLanguage(u"en", u"montrix.ini");
  SetAppLanguage(m_pLanguage);
  m_pVideoEngine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  SetMediaVideoEngine(m_pVideoEngine);
  CCaptionOptions::Register();
  m_pOptionStore = std::make_unique<COptions>(m_strRegistryKey);
  SetAppOptions(m_pOptionStore.get());
  CDocumentCommandSink::Register();
}

void CMontrixApp::OpenDocumentChanged() { CommandSteps::SetOpenDocument(m_pDocument); }

void CMontrixApp::MainWindowCreated(CMontrixFrame* frame) {
  SetAppTipWindow(frame->GetTipWindow());
  CAudioControlLine::SetToolTips(frame->GetAudioPointToolTip(), frame->GetAudioNextPointToolTip());
}

void CMontrixApp::TearDownContext() {
  CTDocument::SetCommandSink(nullptr);
  CommandSteps::SetOpenDocument(nullptr);
  CAudioControlLine::SetToolTips(nullptr, nullptr);
  SetAppTipWindow(nullptr);
  SetAppOptions(nullptr);
  m_pOptionStore.reset();
  SetMediaVideoEngine(nullptr);
  SetAppLanguage(nullptr);
  m_pLanguage.reset();
}

std::shared_ptr<CMXEditablePreviewController> CMontrixApp::GetPreviewController() const {
  return CMXEditablePreviewController::GetApplicationController();
}
