// The main panel's recording: its states, the start with the countdown, pause and resume, stop
// and save behind the save progress dialog, discarding, the clock, the controller's reports and
// the hand-off of a saved file to the editor.
#include "QelVideoEngine.h"
#include "ShlObj.h"
#include "capture/AnnotationOptions.h"
#include "capture/CaptionPromptDlg.h"
#include "capture/DlgProduceProcess.h"
#include "capture/GeneralOptions.h"
#include "capture/MyMessageBox.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordOptions.h"
#include "capture/Resource.h"
#include "capture/TimeDlg.h"

namespace Capture {

namespace {

// Takes one recording through the panel's states: 1 ready, 2 recording, 3 saving, 4 paused.
// StartRecording builds and configures the controller in m_pTranscribe and enters state 2 only
// after Begin succeeds. Stopping, discarding and a recording that ended by itself all finish in
// EndRecording, which goes back to 1 and deletes the controller. While the save dialog is open,
// m_pSaveDlg lets OnRecordProgress reach it. The clock shows the controller's elapsed seconds less
// m_dPausedSeconds.
int ScreensaverOption() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
  if (ref.IsEmpty()) return 0;
  return COptionsAccess<CGeneralOptions>(ref)->GetScreensaver();
}

// A control without a window is skipped, so a state change can run whatever part of the panel
// exists.
void ShowWnd(CWnd& wnd, int show) {
  if (wnd.m_hWnd) wnd.ShowWindow(show);
}

void EnableWnd(CWnd& wnd, BOOL enable) {
  if (wnd.m_hWnd) wnd.EnableWindow(enable);
}

}  // namespace

// Shared by the recording and paused states. Within SetRecordState, only state 1 enables these
// controls again.
void CQELSCDlg::DisableSources() {
  for (CWnd* c : {(CWnd*)&m_swSystemAudio, (CWnd*)&m_swWebcam, (CWnd*)&m_swMicrophone, (CWnd*)&m_cmbWebcam,
                  (CWnd*)&m_cmbMicrophone})
    EnableWnd(*c, FALSE);
}

// Setting the current state again does nothing, and an unknown number returns before anything is
// stored. The paused seconds are zeroed only on a real change to 1, so they add up over several
// pauses of one recording.
void CQELSCDlg::SetRecordState(int state) {
  if (state == m_nRecordState) return;
  switch (state) {
    case 1: {
      m_dPausedSeconds = 0;
      ShowWnd(m_btnRecord, SW_SHOW);
      ShowWnd(m_btnPause, SW_HIDE);
      ShowWnd(m_btnResume, SW_HIDE);
      EnableWnd(m_btnSave, FALSE);
      EnableWnd(m_btnDiscard, FALSE);
      EnableWnd(m_btnLockRatio, TRUE);
      EnableWnd(m_cmbRegionSize, TRUE);
      for (CWnd* sw : {(CWnd*)&m_swSystemAudio, (CWnd*)&m_swWebcam, (CWnd*)&m_swMicrophone}) EnableWnd(*sw, TRUE);
      // A device list is usable only while its source is switched on.
      EnableWnd(m_cmbWebcam, m_bWebcamOn);
      EnableWnd(m_cmbMicrophone, m_nMicrophone);
      if (m_stcClock.m_hWnd) {
        CString zero;
        zero.Format(u"%02ld:%02ld:%02ld", 0L, 0L, 0L);
        m_stcClock.SetText(zero);
        m_stcClock.Invalidate();
      }
      // The item keeps its command id and only its text changes; OnMenuStartRecording decides
      // between start and stop by the state.
      if (m_pMenu) m_pMenu->ModifyMenu(ID_RECORD_START, MF_BYCOMMAND | MF_STRING, ID_RECORD_START,
                                       AppString(u"Menu", u"IDS_RECORD", u"Record"));
      EnableToolsMenu(1);
      // The last argument 0 leaves the user profile unwritten. State 2 makes the opposite call
      // under the same option.
      if (ScreensaverOption()) SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
      break;
    }
    case 2:
      ShowWnd(m_btnRecord, SW_HIDE);
      ShowWnd(m_btnPause, SW_SHOW);
      ShowWnd(m_btnResume, SW_HIDE);
      EnableWnd(m_btnSave, TRUE);
      EnableWnd(m_btnDiscard, TRUE);
      EnableWnd(m_btnLockRatio, FALSE);
      // State 1 does not enable these four itself: RefreshSizeControls does it at the end, and
      // only for the custom size.
      for (CWnd* c : {(CWnd*)&m_editWidth, (CWnd*)&m_editHeight, (CWnd*)&m_spinWidth, (CWnd*)&m_spinHeight})
        EnableWnd(*c, FALSE);
      EnableWnd(m_cmbRegionSize, FALSE);
      DisableSources();
      if (m_pMenu) m_pMenu->ModifyMenu(ID_RECORD_START, MF_BYCOMMAND | MF_STRING, ID_RECORD_START,
                                       AppString(u"Menu", u"IDS_STOP", u"Stop"));
      EnableToolsMenu(0);
      if (ScreensaverOption()) SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
      break;
    // Saving only shuts off Save and Discard. The other buttons and the title stay as the
    // recording or paused state left them.
    case 3:
      EnableWnd(m_btnSave, FALSE);
      EnableWnd(m_btnDiscard, FALSE);
      break;
    case 4:
      ShowWnd(m_btnRecord, SW_HIDE);
      ShowWnd(m_btnPause, SW_HIDE);
      ShowWnd(m_btnResume, SW_SHOW);
      EnableWnd(m_btnSave, TRUE);
      EnableWnd(m_btnDiscard, TRUE);
      DisableSources();
      break;
    default:
      return;
  }
  m_nRecordState = state;
  if (m_hWnd && (state == 2 || state == 4 || state == 1)) {
    // The paused state shows in the title, on the task bar while the panel is minimised.
    CString title = AppString(u"OrvaneCapture", u"IDS_STATIC_APP_NAME", u"Orvane Video Recorder 3");
    if (state == 4) title += u" - " + AppString(u"OrvaneCapture", u"IDS_STATIC_PAUSED", u"Paused");
    SetWindowText(title);
  }
  if (state == 1) {
    // Runs after the controls were enabled above, because it decides by the selected size whether
    // the edits, spins and lock button may be used.
    if (m_cmbRegionSize.m_hWnd) RefreshSizeControls();
    Invalidate();
  }
}

// An installed notice callback takes the text instead of the modal box.
void CQELSCDlg::ShowNotice(const CString& text) {
  if (m_controllerQuestions.notice) return m_controllerQuestions.notice(text);
  CMyMessageBox box;
  box.SetSkinImages();
  box.SetText(text);
  box.SetButtons(2, 1);
  box.DoModal();
}

void CQELSCDlg::OnRecord() { StartRecording(); }

// Recording and paused both stop and save. While a save is running the command is ignored.
void CQELSCDlg::OnMenuStartRecording() {
  if (m_nRecordState == 1)
    StartRecording();
  else if (m_nRecordState != 3)
    StopAndSave(0);
}

// The steps run from the cheapest to undo to the hardest: region, caption question, countdown,
// controller. State 2 is set last, so each early return leaves the record state as it was.
void CQELSCDlg::StartRecording() {
  COrvaneCaptureApp* app = GetCaptureApp();
  int fullScreen = 1;
  if (app && app->GetOptions())
    fullScreen = COptionsAccess<CRecordOptions>(app->GetOptions()->GetRecordOptions())->GetIsFullScreen();
  // Dragging the region does not update the capture numbers, so for a partial region they are read
  // from its window here. Full screen uses the numbers stored when that size was applied.
  if (!fullScreen) {
    CRect region = GetRegionWindowRect();
    m_nCaptureX = region.left;
    m_nCaptureY = region.top;
    m_nCaptureWidth = region.Width();
    m_nCaptureHeight = region.Height();
  }
  if (m_nCaptureWidth == 0 || m_nCaptureHeight == 0) {
    ShowNotice(AppString(u"OrvaneCapture", u"IDS_MESSAGE_SEL_RECORDREGION", u"Please select record region!"));
    return;
  }
  if (!CCaptionPromptDlg::PromptIfAsked()) return;

  // The countdown on the region, with the panel out of the way.
  CTimeDlg countdown(this);
  if (app) {
    const CSkinPicture& back = app->GetSkinPicture(CRecorderSkin::TimeCount);
    countdown.SetBackground(back.bitmap, back.size);
  }
  CRect region = GetRegionWindowRect();
  countdown.SetRegionRect(&region);
  ShowWnd(m_regionWnd, SW_HIDE);
  // Must come before minimising, since a minimised window no longer reports its place on the
  // screen. OnSysCommand compares this rectangle with the region when the panel is restored.
  GetWindowRect(&m_rcExpanded);
  ShowWindow(SW_MINIMIZE);
  m_pCountdown = &countdown;  // the hot keys reach it while it runs
  const INT_PTR counted = countdown.DoModal();
  // The countdown is a local object, so the pointer is cleared as soon as its dialog has returned.
  m_pCountdown = nullptr;
  if (counted != CTimeDlg::kCountedOut) {
    // Nothing records: the panel and the region come back as they were.
    ShowWindow(SW_RESTORE);
    ShowWnd(m_regionWnd, SW_SHOW);
    return;
  }

  delete m_pTranscribe;
  m_pTranscribe = new CTranscribe;
  // Everything is handed over before Begin, which starts with these settings.
  ConfigureController(m_pTranscribe);
  // The level meter holds the microphone; the recording takes it over until it ends.
  const bool meter = IsLevelMeterOpen();
  // Remembered so that a failed start reopens the meter only if it was open before.
  if (meter) {
    m_bMeterSwitching = 1;  // its close report is no lost microphone
    CloseLevelMeter();
  }
  if (!m_pTranscribe->Begin(this)) {
    // A controller that could not start is gone; the panel says so and stays ready.
    delete m_pTranscribe;
    // Pause, save, discard and the clock all test this pointer, so it must not outlive the object.
    m_pTranscribe = nullptr;
    ShowWindow(SW_RESTORE);
    ShowWnd(m_regionWnd, SW_SHOW);
    if (meter) OpenLevelMeter();
    ShowNotice(AppString(u"OrvaneCapture", u"IDS_MESSAGE_RECORD_START_FAILED",
                         u"The recording could not start. Check the microphone and try again."));
    return;
  }
  m_bDevicesChanged = 0;
  SetRecordState(2);
}

// Each options group is held only for its own block. An empty group skips its calls, which leaves
// those settings as the controller has them.
void CQELSCDlg::ConfigureController(CTranscribe* t) {
  if (m_controllerQuestions.savePath || m_controllerQuestions.deleteRecording || m_controllerQuestions.error)
    t->SetQuestions(m_controllerQuestions);
  {
    CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
    if (!ref.IsEmpty()) {
      COptionsAccess<CGeneralOptions> general(ref);
      t->SetScreensaver(general->GetScreensaver());
      t->SetPromptFileName(general->GetPrompt());
    }
  }
  t->SetSystemAudio(m_bSystemAudioOn);  // what the switch shows: off where nothing can be recorded
  t->SetMicrophone(m_nMicrophone);
  {
    CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
    if (!ref.IsEmpty()) {
      COptionsAccess<CAnnotationOptions> a(ref);
      t->SetCaption(a->GetCaptionAdd(), &a->GetCaptionLogFont(), a->GetFirstCaptionLine(), a->GetCaptionPosition(),
                    a->GetCaptionFontColor(), a->GetCaptionBkColor(), a->GetCaptionBkTransparent());
      t->SetTimeStamp(a->GetTimeStampAdd(), &a->GetTimeStampLogFont(), a->GetTimeStampPosition(),
                      a->GetTimeStampFontColor(), a->GetTimeStampBkColor(), a->GetTimeStampBkTransparent());
      t->SetWatermark(a->GetWatermarkAdd(), a->GetWatermarkPosition(), a->GetWatermarkPath(), 0,
                      a->GetWatermarkOpacity());
    }
  }
  t->SetRegion(m_nCaptureX, m_nCaptureY, m_nCaptureWidth, m_nCaptureHeight, 0, 0);
  // The same region as edges: x 100 and width 640 give a right edge of 740, which is itself
  // outside the region.
  m_rcRegion = {m_nCaptureX, m_nCaptureY, m_nCaptureX + m_nCaptureWidth, m_nCaptureY + m_nCaptureHeight};
  RECT monitor{};
  GetRegionMonitorRect(&monitor);
  t->SetScreenBounds(&monitor);
  if (m_nMicrophone && m_cmbMicrophone.m_hWnd) {
    int row = m_cmbMicrophone.GetCurSel();
    // The ids run parallel to the list rows. A row beyond them, or no selection, keeps the id used
    // before.
    if (row >= 0 && row < (int)m_waveInIds.size()) m_nWaveInId = m_waveInIds[row];
  }
  t->SetMicrophoneDevice(m_nWaveInId);
  if (m_bWebcamOn) {
    // These values stand when the webcam options are empty, since ReadWebcamOptions then writes
    // nothing.
    int position = 4, size = 10;
    ReadWebcamOptions(&position, &size);
    // The callback gets this panel as its user pointer, so the panel has to outlive the
    // controller.
    t->SetFrameCallback(1, &CQELSCDlg::OnFrameCaptured, this, position, size);
  }
  t->SetDeviceChangedCallback(&CQELSCDlg::OnDevicesChangedQuery, this);
  // A supplied encoder source takes the place of the recorder engine's own encoder.
  t->SetEncoder(m_encoderSource ? m_encoderSource() : QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder());
  t->SetMonitorCount((int)GetMonitorList().monitors.size());
  {
    CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
    if (!ref.IsEmpty()) {
      COptionsAccess<CGeneralOptions> general(ref);
      t->SetGPU(general->GetEffectiveUseGpu(), general->GetGpuType());
    }
  }
}

// The flag is read atomically, so the controller may ask from another thread than the panel's.
void CQELSCDlg::OnDevicesChangedQuery(int32_t* changed, void* user) {
  if (changed && user) *changed = static_cast<CQELSCDlg*>(user)->m_bDevicesChanged.load();
}

// Pause and resume make the same TogglePause call, so they must alternate. States 2 and 4 each
// show only one of the two buttons.
void CQELSCDlg::OnPause() {
  if (m_pTranscribe) {
    m_pTranscribe->TogglePause();
    m_nPauseTick = GetTickCount();
  }
  SetRecordState(4);
}

void CQELSCDlg::OnResume() {
  if (m_pTranscribe) {
    // The toggle comes first, so the pause is measured up to the moment recording resumes. Paused
    // at tick 10000 and resumed at 14500 adds 4.5 seconds; the unsigned subtraction stays right
    // when the tick count wraps once in between.
    m_pTranscribe->TogglePause();
    // Whole milliseconds: a pause of any length is taken off exactly.
    m_dPausedSeconds += (GetTickCount() - m_nPauseTick) / 1000.0;
  }
  SetRecordState(2);
}

void CQELSCDlg::OnSave() {
  if (m_nRecordState != 1 && m_nRecordState != 3) StopAndSave(0);
}

// Deletes the controller before the meter is reopened, because the recording holds the microphone
// until then. Texts the caller still needs from the controller must be fetched before this call.
void CQELSCDlg::EndRecording() {
  SetRecordState(1);
  ShowWnd(m_regionWnd, SW_SHOW);
  delete m_pTranscribe;
  m_pTranscribe = nullptr;
  ReopenLevelMeter();
}

void CQELSCDlg::ReopenLevelMeter() {
  // The microphone is free again: the meter shows it as before the recording.
  if (m_nMicrophone && !IsLevelMeterOpen() && m_hWnd) OpenLevelMeter();
}

// The modal loop keeps dispatching messages, so progress reports arrive while DoModal runs and
// find the dialog through m_pSaveDlg. State 3 is set first so that a second save request is turned
// away meanwhile.
INT_PTR CQELSCDlg::RunSaveDialog() {
  SetRecordState(3);
  m_pSaveDlg = new CDlgProduceProcess(this);
  const INT_PTR result = m_pSaveDlg->DoModal();
  if (m_pSaveDlg->GetSafeHwnd()) m_pSaveDlg->DestroyWindow();
  delete m_pSaveDlg;
  m_pSaveDlg = nullptr;
  return result;
}

// The controller's answer leads to one of four ends: a save behind the dialog, a recording kept
// with a notice, one dropped or forced to end, or a recording that simply goes on. All but the
// last call EndRecording.
void CQELSCDlg::StopAndSave(int forced) {
  if (!m_pTranscribe) return;
  ShowWindow(SW_SHOWNORMAL);
  const DWORD asked = GetTickCount();
  // The controller gets the address of a copy and may change it; the test further down uses the
  // caller's own value.
  int flag = forced;
  if (m_pTranscribe->StopAndSave(&flag)) {
    INT_PTR result = RunSaveDialog();
    // A failed save keeps the recording: the cause is told and the save dialog offered again,
    // until it is saved or the user gives up, and then it is kept where it was written.
    while (result != IDOK && m_pTranscribe->GetJobState() == kJobFailed) {
      const CString why = m_pTranscribe->DescribeFailure();
      if (!why.IsEmpty()) ShowNotice(why);
      if (!m_pTranscribe->SaveElsewhere()) {
        const CString kept = m_pTranscribe->KeepRecording();
        if (!kept.IsEmpty()) ShowNotice(kept);
        break;
      }
      // The state is already 3 here, so only a new dialog is opened. A cancelled save is not a
      // failed job and leaves the loop.
      result = RunSaveDialog();
    }
    COrvaneCaptureApp* app = GetCaptureApp();
    // OnRecordProgress stored this path before it closed the dialog, so it names the file just
    // saved.
    if (result == IDOK && app && !app->GetLastRecording().IsEmpty()) {
      // The saved file shown in its folder.
      CoInitialize(nullptr);
      if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(app->GetLastRecording())) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
      }
      CoUninitialize();
    } else if (result != IDOK) {
      OutputDebugStringW(u"Producing Cancelled!");
    }
    EndRecording();
    return;
  }
  if (m_pTranscribe->IsKept()) {
    // The text is copied out before EndRecording deletes the controller, and shown once the panel
    // is ready again.
    const CString kept = m_pTranscribe->KeptText();
    EndRecording();
    ShowNotice(kept);
    return;
  }
  if (forced || m_pTranscribe->IsDropped()) {
    EndRecording();
    return;
  }
  // The recording goes on: the time the file-name question was open does not count.
  if (m_nRecordState == 2) m_dPausedSeconds += (GetTickCount() - asked) / 1000.0;
}

void CQELSCDlg::OnDiscard() {
  if (!m_pTranscribe) return;
  const DWORD asked = GetTickCount();
  if (m_pTranscribe->CanClose()) {
    EndRecording();
    return;
  }
  // Only for a running recording. When paused, the pause tick already covers the question, and
  // adding it here would count that time twice.
  if (m_nRecordState == 2) m_dPausedSeconds += (GetTickCount() - asked) / 1000.0;
}

// Shows whole seconds, rounded down. With 3735.8 seconds elapsed and 10 paused, 3725.8 remain: 1
// hour leaves 125, 2 minutes leave 5, shown as 01:02:05. Outside state 2 the text stays as it is,
// so a pause freezes the clock.
LRESULT CQELSCDlg::OnRecordClock(WPARAM, LPARAM) {
  if (m_nRecordState != 2 || !m_pTranscribe) return 0;
  // A recording that could not go on is taken care of once the clock's send has returned.
  if (m_pTranscribe->HasEndedByItself()) {
    // The flag lets one message wait at a time; OnRecordingEnded clears it.
    if (!m_bEndPosted) PostMessage(WM_RECORDING_ENDED);
    m_bEndPosted = 1;
    return 0;
  }
  double elapsed = m_pTranscribe->GetElapsedSeconds() - m_dPausedSeconds;
  // A negative difference would print minus signs, so the clock holds at zero.
  if (elapsed < 0) elapsed = 0;
  int rest = (int)elapsed;
  int hours = rest >= 3600 ? rest / 3600 : 0;
  rest -= hours * 3600;
  int minutes = rest >= 60 ? rest / 60 : 0;
  rest -= minutes * 60;
  CString text;
  text.Format(u"%02i:%02i:%02i", hours, minutes, rest);
  if (m_stcClock.m_hWnd) {
    m_stcClock.SetText(text);
    m_stcClock.Invalidate();
  }
  return 0;
}

LRESULT CQELSCDlg::OnRecordProgress(WPARAM kind, LPARAM percent) {
  const bool shown = m_pSaveDlg && m_pSaveDlg->GetSafeHwnd();
  // The parameter carries the address of the number, not the number, so it must stay valid while
  // this runs.
  if (shown && percent) m_pSaveDlg->SetProgress(*reinterpret_cast<const int*>(percent));
  if (kind == kProgressFailed && m_pSaveDlg) m_pSaveDlg->ShowFailure();
  if (kind == kProgressSaved || kind == kProgressCancelled) {
    if (kind == kProgressSaved) {
      // Stored before EndSave closes the dialog, because StopAndSave reads it right after and the
      // editor hand-off reads it too.
      if (COrvaneCaptureApp* app = GetCaptureApp()) app->SetLastRecording(g_strLastRecording);
    }
    if (shown) m_pSaveDlg->EndSave(kind == kProgressSaved);
    // Posted rather than called, so the hand-off runs after this report has returned to its
    // sender.
    if (kind == kProgressSaved) PostMessage(WM_OPEN_RECORDING_IN_EDITOR);
  }
  return 0;
}

LRESULT CQELSCDlg::OnRecordingEnded(WPARAM, LPARAM) {
  m_bEndPosted = 0;
  // The message was posted, so the recording may have been saved or discarded since. Only a
  // controller that ended by itself in state 2 or 4 is handled.
  if (!m_pTranscribe || !m_pTranscribe->HasEndedByItself() || (m_nRecordState != 2 && m_nRecordState != 4)) return 0;
  ShowWindow(SW_SHOWNORMAL);
  CString why;
  if (!m_pTranscribe->StopEndedRecording(&why)) {
    // Nothing was recorded: nothing to save or keep.
    EndRecording();
    ShowNotice(AppString(u"OrvaneCapture", u"IDS_MESSAGE_RECORD_FAILED", u"The recording could not start.") + u"\n" +
               why);
    return 0;
  }
  ShowNotice(AppString(u"OrvaneCapture", u"IDS_MESSAGE_RECORD_STOPPED", u"The recording stopped.") + u"\n" + why);
  // What was recorded before the stop goes through the normal save, with its questions and
  // retries.
  StopAndSave(0);
  return 0;
}

LRESULT CQELSCDlg::OnCancelSave(WPARAM, LPARAM) {
  // This only asks. The dialog is closed when the controller reports the save as cancelled.
  if (m_pTranscribe) m_pTranscribe->RequestCancel();
  return 0;
}

LRESULT CQELSCDlg::OnOpenRecordingInEditor(WPARAM, LPARAM) {
  COrvaneCaptureApp* app = GetCaptureApp();
  if (!app) return 0;
  // The recording is already saved here, so a failed hand-off costs no data and only tells the
  // user.
  switch (m_handoff.HandOff(app->GetLastRecording(), app->GetAppFolder())) {
    case CRecordingHandoff::kTooLong:
      ShowNotice(AppString(u"OrvaneCapture", u"IDS_MESSAGE_HANDOFF_TOO_LONG",
                           u"The recording was saved, but its path is too long to open it in the editor."));
      break;
    case CRecordingHandoff::kUnread:
      ShowNotice(AppString(u"OrvaneCapture", u"IDS_MESSAGE_HANDOFF_BUSY",
                           u"The recording was saved, but the editor has not taken the previous one yet. Import it "
                           u"in the editor yourself."));
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace Capture
