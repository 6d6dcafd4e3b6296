// CMontrixFrame: produce and share, the options dialog, the recorder's launch and the display
// scale of the canvas with the title bar's display-settings text.
#include "AppNames.h"
#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionButton.h"
#include "CaptionButtonManager.h"
#include "DimensionPreset.h"
#include "DlgProduceProcess.h"
#include "FrameCanvas.h"
#include "HelpAboutDlg.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "OptionDlg.h"
#include "Options.h"
#include "ProduceWizard.h"
#include "ShellAPI.h"
#include "TDocument.h"

namespace {

// The fixed display-scale commands and their scale steps.
int ScaleStepOf(UINT command) {
  switch (command) {
    case 10008: return 2;   // 25 %
    case 10009: return 4;   // 50 %
    case 10010: return 6;   // 75 %
    case 10011: return 8;   // 100 %
    case 10012: return 12;  // 200 %
    case 10013: return 14;  // 300 %
    // Zero means the command is not a fixed scale, and OnDisplayScale then changes nothing.
    default: return 0;
  }
}

}  // namespace

void CMontrixFrame::OnHelpAbout() {
  CHelpAboutDlg dialog(this);
  dialog.DoModal();
}

void CMontrixFrame::OnProduce() { ProduceAndShare(0); }
void CMontrixFrame::OnProduceSelection() { ProduceAndShare(1); }

void CMontrixFrame::ProduceAndShare(int selectionOnly) {
  // SendMessage returns only after the message has been handled, so the pause request is dealt
  // with before the range is set.
  SendMessage(WM_MX_PAUSE_PLAYBACK, 0, 0);
  CTDocument* document = Document();
  // The range is set before the content check and the wizard; nothing here resets it if the user
  // cancels.
  if (document) document->SetProduceRange(selectionOnly != 0);
  if (!document || !document->HasProducibleContent()) {
    AppMessageBox(nullptr,
                  AppText(u"MontrixDlg", u"IDS_PROJECT_PRODUCE_ERROR_MSG",
                          u"There is no media on the Timeline that can be produced."),
                  0, 0);
    return;
  }
  CProduceWizard wizard(this);
  if (wizard.DoModal() != IDOK) return;
  // The dialog is a member because it must live on after this method returns with the task
  // started. Later runs reuse the object.
  if (!m_pProduceProcess) m_pProduceProcess = std::make_unique<CDlgProduceProcess>(this);
  // The window is created separately from the object, so a dialog whose window is gone gets a new
  // one.
  if (!m_pProduceProcess->m_hWnd && !m_pProduceProcess->CreateDlg(this)) return;
  ProduceJob job;
  wizard.GetProduceJob(job);
  // The job has to be in place before StartTask.
  m_pProduceProcess->SetProduceJob(job);
  m_pProduceProcess->ShowWindow(SW_SHOW);
  m_pProduceProcess->StartTask();
  if (CMontrixApp* app = GetMontrixApp()) app->SetProducing(TRUE);
  // Hiding comes last, so each earlier return leaves the frame on screen.
  ShowWindow(SW_HIDE);
}

void CMontrixFrame::OnOptions() {
  COptionDlg dialog(nullptr);
  // Cancel leaves before anything is saved, the auto-save timer is reset or the canvas is redrawn.
  if (dialog.DoModal() != IDOK) return;
  if (COptions* options = GetAppOptions()) options->SaveAll();
  if (CMontrixApp* app = GetMontrixApp()) app->ResetAutoSaveTimer();
  if (m_pCanvasCommands) m_pCanvasCommands->InvalidateAll();
}

void CMontrixFrame::LaunchRecorder() {
  CMontrixApp* app = GetMontrixApp();
  CString path = (app ? app->GetProgramFolder() : CString()) + u"/OrvaneCapture 3.exe";
  ::ShellExecuteW(nullptr, u"open", path, nullptr, nullptr, SW_SHOWNORMAL);  // a missing program is not reported
  ShowWindow(SW_SHOWMINIMIZED);
}

void CMontrixFrame::SetDisplayScaleText(const CString& text) {
  // Button 10 carries the display-scale text; if it is not found, the text is dropped.
  if (CCaptionButton* button = CCaptionButtonManager::GetInstance()->FindButton(10)) button->SetText(text);
}

void CMontrixFrame::SetDisplayScaleMenuState(int mark, const CString& text) {
  // WireCanvasPane routes the canvas's scale changes here, so the check mark and the title bar
  // text change together. A nonzero mark ticks the fit item.
  if (m_displayScaleMenu.m_hMenu)
    m_displayScaleMenu.CheckMenuItem(ID_DISPLAY_SCALE_FIT, MF_BYCOMMAND | (mark ? MF_CHECKED : MF_UNCHECKED));
  SetDisplayScaleText(text);
}

void CMontrixFrame::OnDisplayScale(UINT nID) {
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  if (nID == ID_DISPLAY_SCALE_FIT) {
    if (m_displayScaleMenu.m_hMenu) m_displayScaleMenu.CheckMenuItem(nID, MF_BYCOMMAND | MF_CHECKED);
    // Fit mode is stored before the zoom update, and the zoom is read only after it, because the
    // factor depends on the window. A zoom of 0.375 gives 37.5 and is shown as "37.5%".
    if (settings) settings->SetFitToWindow(1);
    if (m_pCanvasCommands) {
      m_pCanvasCommands->UpdateZoom(TRUE);
      CString text;
      text.Format(u"%.1lf", m_pCanvasCommands->GetZoom() * 100.0);
      // The percent sign is appended here because in the format string it would start a new
      // specifier.
      SetDisplayScaleText(text + u"%");
    }
    return;
  }
  int step = ScaleStepOf(nID);
  if (!step) return;
  // A fixed scale ends fit mode, so its check mark goes too. Command 10010, for example, gives
  // step 6, and the text of that step goes to the title bar.
  if (m_displayScaleMenu.m_hMenu) m_displayScaleMenu.CheckMenuItem(ID_DISPLAY_SCALE_FIT, MF_BYCOMMAND | MF_UNCHECKED);
  DisplayScaleStep scale = GetDisplayScaleStep(step);
  if (settings) {
    settings->SetFitToWindow(0);
    settings->SetScale(scale);
  }
  SetDisplayScaleText(scale.text);
  // The zoom update comes last, once the settings hold the new scale; TRUE also asks for a redraw.
  if (m_pCanvasCommands) m_pCanvasCommands->UpdateZoom(TRUE);
}
