/*
 * Runs a produce job, with an optional upload after it, on a worker thread and shows its progress
 * in a window. SetProduceJob stores the job and StartTask launches the worker, which calls the
 * document's Produce and then, for an upload job, the registered uploader. Both report back
 * through the OnProgress and OnFinished overloads, which send messages so that controls change on
 * the window's thread. OnProduceState turns each state into text, progress and button changes, and
 * OnActionButton reads the same state to decide what a click means. Cancelling only sets a flag
 * that ShouldContinue exposes to the running work.
 */
#include "DlgProduceProcess.h"

#include <algorithm>
#include <cmath>

#include "ProduceHelpers.h"
#include "ProduceResource.h"
#include "ShellAPI.h"
#include "ShlObj.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "Win32Utils.h"
#include "objbase.h"

using namespace produce;

namespace {

// Render progress from the engine's threads, applied on the window's thread (wParam: percent).
const UINT WM_MX_RENDER_PROGRESS = WM_APP + 0x52C;

CString ProcessText(LPCWSTR key, LPCWSTR defaultText) { return Text(u"ProduceProcessDlg", key, defaultText); }

bool IsWebLink(const CString& link) {
  return link.Left(8).CompareNoCase(u"https://") == 0 || link.Left(7).CompareNoCase(u"http://") == 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgProduceProcess, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CDlgProduceProcess, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CLOSE()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_PROCESS_BUTTON, OnActionButton)
  ON_BN_CLICKED(IDC_PROCESS_LINK, OnResultLink)
  ON_MESSAGE(WM_MX_PRODUCE_STATE, OnProduceState)
  ON_MESSAGE(WM_MX_UPLOAD_PROGRESS, OnUploadProgress)
  ON_MESSAGE(WM_MX_RENDER_PROGRESS, OnRenderProgress)
END_MESSAGE_MAP()

CDlgProduceProcess::CDlgProduceProcess(CWnd* pParent) : CCustomBaseDlg(IDD_PRODUCE_PROCESS, pParent) {}

CDlgProduceProcess::~CDlgProduceProcess() {
  // The workers hold a raw pointer to this object, so they must end before its members are
  // destroyed. Setting the flag first lets them stop early instead of running the job to its end.
  m_bCancel = true;
  WaitForTasks();
}

BOOL CDlgProduceProcess::CreateDlg(CWnd* pParent) { return Create(IDD_PRODUCE_PROCESS, pParent); }

void CDlgProduceProcess::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROCESS_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_PROCESS_BUTTON, m_btnAction);
  DDX_Control(pDX, IDC_PROCESS_STATUS, m_stcStatus);
  DDX_Control(pDX, IDC_PROCESS_LINK, m_link);
}

BOOL CDlgProduceProcess::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  // Its own taskbar button while the frame is hidden.
  ModifyStyleEx(0, WS_EX_APPWINDOW);
  SetWindowText(ProcessText(u"IDS_PRODUCE_TITLE", u"Orvane Montrix 3"));
  ResetControls();
  CenterWindow(GetDesktopWindow());
  // Has to follow ResetControls, which labels the same button Finish.
  m_btnAction.SetWindowText(ProcessText(u"IDS_PRODUCE_PROGRESS_CANCEL", u"Cancel"));
  m_taskbar.Create(this);
  m_taskbar.SetProgressState(xtpTaskbarProgressNormal);
  return TRUE;
}

void CDlgProduceProcess::ResetControls() {
  m_btnAction.SetWindowText(ProcessText(u"IDS_PRODUCE_PROGRESS_FINISH", u"Finish"));
  m_btnAction.SetTheme(xtpControlThemeVisualStudio2015);
  m_stcStatus.SetText(ProcessText(u"IDS_PRODUCE_PREPARE", u"Preparing..."));
  m_stcStatus.SetBkColor(GetSkinColorDialogBk());
  m_stcStatus.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  m_stcStatus.SetCenterSingleLine(TRUE);
  m_progress.SetTheme(xtpControlThemeVisualStudio2015);
  m_progress.SetRange(0, 100);
  m_progress.SetBarColor(RGB(35, 113, 193));
  m_link.SetWindowText(u"");
  m_link.SetColors(RGB(35, 113, 193), RGB(35, 113, 193), RGB(55, 133, 213));
}

// Call this before StartTask: the worker reads m_job without a lock, so the job must not change
// while a task runs.
void CDlgProduceProcess::SetProduceJob(const ProduceJob& job) {
  m_job.nKind = job.nKind;
  m_job.settings = job.settings;
  m_job.uploadInfo = job.uploadInfo;
}

// Blocks until the task ends while still letting its messages through. An empty future, from a job
// never started or already collected, returns at once.
void CDlgProduceProcess::WaitFor(std::future<int32_t>& task) {
  if (!task.valid()) return;
  // The task sends its states to this thread: deliver them while waiting.
  while (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // With no handles to wait for, WAIT_OBJECT_0 means that a sent message has arrived; otherwise
    // the wait gives up after 20 ms and the future is tested again. PeekMessage delivers the sent
    // message, and PM_NOREMOVE leaves posted ones queued. A plain wait would deadlock, with the
    // worker stuck in SendMessage and this thread stuck on the worker.
    if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE) == WAIT_OBJECT_0) {
      MSG msg;
      ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
  }
  // get() leaves the future invalid, so a second WaitFor on it does nothing.
  task.get();
}

void CDlgProduceProcess::WaitForTasks() {
  WaitFor(m_renderTask);
  WaitFor(m_shareTask);
}

// Resets what the last run left behind, shows the Preparing state and only then launches the
// worker, so the worker's own states come after it. Call it on the window's thread.
void CDlgProduceProcess::StartTask() {
  m_link.ShowWindow(SW_HIDE);
  m_bCancel = false;
  m_bEndReported = false;
  // No real percentage equals -1, so the first report is passed on even when it is 0.
  m_nLastPercent = -1;
  m_strWatchLink.Empty();
  m_pDocument = RequireAppService(AppOpenDocument, u"produce");
  ::SendMessageW(m_hWnd, WM_MX_PRODUCE_STATE, ProduceStatePreparing, reinterpret_cast<LPARAM>(u""));
  if (m_job.nKind == ProduceJobFileAndUpload) {
    // Collect the old task before replacing it: assigning over an unfinished std::async future
    // blocks until that task ends, without delivering the messages it sends.
    WaitFor(m_shareTask);
    m_shareTask = std::async(std::launch::async, [this] { return ShareThreadFunc(); });
  } else {
    WaitFor(m_renderTask);
    m_renderTask = std::async(std::launch::async, [this] { return ProduceThreadFunc(); });
  }
}

// SendMessage returns only after the window has handled the state, so text may point into a
// caller's temporary string. It also keeps the states in the order in which the worker sent them.
void CDlgProduceProcess::SendState(int32_t state, LPCWSTR text) {
  ::SendMessageW(m_hWnd, WM_MX_PRODUCE_STATE, static_cast<WPARAM>(state), reinterpret_cast<LPARAM>(text));
}

// Shared first half of both thread functions. The engine gets this object as its callback, so
// progress, the end status and the cancel query come back here during Produce.
bool CDlgProduceProcess::RenderJob() {
  SendState(ProduceStateRendering);
  if (m_pDocument == nullptr) return false;  // traced when the job started
  return m_pDocument->Produce(m_job.settings, this);
}

int32_t CDlgProduceProcess::ProduceThreadFunc() {
  const bool produced = RenderJob();
  // Without an end from the engine the result tells it, so the window never stays in state 2.
  if (!m_bEndReported) {
    // Only a failure with a document has a reason to fetch; an empty text makes the window show
    // the plain failure line.
    const CString why = produced || !m_pDocument ? CString() : m_pDocument->GetProduceBlockers();
    SendState(produced ? ProduceStateComplete : ProduceStateProduceFailed, why.GetString());
  }
  return produced ? 1 : 0;
}

// Renders first and uploads only if that succeeded. The return value tells whether the render went
// through; the upload's outcome arrives separately in OnFinished.
int32_t CDlgProduceProcess::ShareThreadFunc() {
  if (!RenderJob()) {
    // A cancel or failure the engine reported keeps its own state.
    if (!m_bEndReported) {
      const CString why = m_pDocument ? m_pDocument->GetProduceBlockers() : CString();
      SendState(ProduceStateProduceFailed, why.GetString());
    }
    return 0;
  }
  SendState(ProduceStateUploading);
  ::SendMessageW(m_hWnd, WM_MX_UPLOAD_PROGRESS, 0, 0);
  YoutubeUploadInfo info = m_job.uploadInfo;
  CProduceUploadRoute route = GetProduceUploadRoute();
  if (route.uploadFile) {
    route.uploadFile(info, this);
  } else {
    DebugTrace(u"produce: no uploader registered\n");
    // Without an uploader a failure result is built here and sent the normal way. Status 1 with a
    // code other than 11 ends in ProduceStateUploadFailed, so the window still reaches a final
    // state.
    UploadResult result;
    result.nStatus = 1;
    result.nCode = 2;
    result.strText = Text(u"UploadGeneralMsg", u"IDS_UPLOAD_MSG_INTERNET_ERROR", u"Internet Connection Error.");
    OnFinished(&result);
  }
  return 1;
}

void CDlgProduceProcess::OnProgress(double done, double total) {
  // Written as a negated comparison so that a NaN total is turned away along with zero and
  // negative ones.
  if (!(total > 0.0)) return;
  const double share = done * 100.0 / total;
  // Fractions are cut off: 1 of 3 gives 33, and 12 of 10 is limited to 100. The finite test comes
  // before the cast because converting NaN or infinity to int is undefined.
  const int percent = std::clamp(std::isfinite(share) ? static_cast<int>(share) : 0, 0, 100);
  // Only changes cross to the window, in order with the states.
  if (m_nLastPercent.exchange(percent) == percent) return;
  ::SendMessageW(m_hWnd, WM_MX_RENDER_PROGRESS, static_cast<WPARAM>(percent), 0);
}

// End status from the engine. For an upload job, status 0 is only the end of step one, so it moves
// on to Uploading instead of Complete.
void CDlgProduceProcess::OnFinished(int status) {
  int32_t state;
  switch (status) {
    case 0: state = m_job.nKind == ProduceJobFileAndUpload ? ProduceStateUploading : ProduceStateComplete; break;
    case 1: state = ProduceStateCancelled; break;
    case 2: state = ProduceStateProduceFailed; break;
    // An unknown status leaves m_bEndReported unset, so the thread function still reports the end
    // from Produce's result.
    default: return;
  }
  m_bEndReported = true;
  // A failed produce says what kept its frames from being made, when that was it.
  const CString why = state == ProduceStateProduceFailed && m_pDocument ? m_pDocument->GetProduceBlockers() : CString();
  SendState(state, why.GetString());
}

bool CDlgProduceProcess::ShouldContinue() { return !m_bCancel; }

void CDlgProduceProcess::OnProgress(uint32_t percent) {
  ::SendMessageW(m_hWnd, WM_MX_UPLOAD_PROGRESS, std::min<uint32_t>(percent, 100), 0);
}

void CDlgProduceProcess::OnFinished(const UploadResult* result) {
  if (result == nullptr) return;
  if (result->nStatus == 0) {
    // Store the link before sending the state: the Complete handler reads it to decide whether to
    // show the link control.
    m_strWatchLink = result->strLink;
    SendState(ProduceStateComplete);
  } else if (result->nStatus == 1) {
    if (result->nCode == 11)
      SendState(ProduceStateCancelled);
    else
      SendState(ProduceStateUploadFailed, result->strText.GetString());
  }
}

void CDlgProduceProcess::SetProgress(int percent) {
  m_progress.SetPos(percent);
  // Clamped before the cast, since a negative percent would become a huge unsigned value.
  m_taskbar.SetProgressValue(static_cast<ULONGLONG>(std::clamp(percent, 0, 100)), 100);
}

// Applies a state on the window's thread. lParam is read only by the two failure states and is
// copied into a string there, because the pointer is good only during this call. Values outside
// the Idle to Complete range change nothing.
LRESULT CDlgProduceProcess::OnProduceState(WPARAM wParam, LPARAM lParam) {
  const int32_t state = static_cast<int32_t>(wParam);
  if (state < ProduceStateIdle || state > ProduceStateComplete) return 1;
  m_nState = state;
  const CString finish = ProcessText(u"IDS_PRODUCE_PROGRESS_FINISH", u"Finish");
  // Enabling matters as much as the label: a cancel click disables the button, and the final state
  // has to bring it back.
  auto showFinish = [this, &finish] {
    m_btnAction.SetWindowText(finish);
    m_btnAction.EnableWindow(TRUE);
  };
  switch (state) {
    case ProduceStateIdle:
    case ProduceStatePreparing:
      SetProgress(0);
      m_btnAction.SetWindowText(ProcessText(u"IDS_PRODUCE_CANCELBUTTON", u"Cancel"));
      m_btnAction.EnableWindow(TRUE);
      break;
    case ProduceStateRendering:
      m_stcStatus.SetText(m_job.nKind == ProduceJobFileAndUpload
                              ? ProcessText(u"IDS_PRODUCING_PROGRESS_STEP1", u"Step 1 of 2: Rendering")
                              : ProcessText(u"IDS_PRODUCING_PROGRESS", u"Rendering..."));
      break;
    case ProduceStateProduceFailed: {
      const WCHAR* why = reinterpret_cast<const WCHAR*>(lParam);
      CString text = ProcessText(u"IDS_PRODUCING_FAILED", u"Producing Failed!");
      if (why != nullptr && *why) text += u" \n" + CString(why);
      m_stcStatus.SetText(text);
      showFinish();
      break;
    }
    case ProduceStateUploading:
      m_stcStatus.SetText(ProcessText(u"IDS_UPLOADING_PROGRESS", u"Step 2 of 2: Uploading"));
      break;
    case ProduceStateUploadFailed: {
      const WCHAR* text = reinterpret_cast<const WCHAR*>(lParam);
      m_stcStatus.SetText(ProcessText(u"IDS_UPLOADING_FAILED", u"Uploading Failed!") + u" \n" +
                          CString(text != nullptr ? text : u""));
      showFinish();
      SetForegroundWindow();
      break;
    }
    case ProduceStateCancelled:
      SetProgress(0);
      m_stcStatus.SetText(
          ProcessText(u"IDS_PRODUCING_PROGRESS_CANCELLED", u"Your file rendering has been cancelled."));
      showFinish();
      break;
    case ProduceStateComplete: {
      SetProgress(100);
      m_stcStatus.SetText(ProcessText(u"IDS_PRODUCE_COMPLETE", u"Complete"));
      showFinish();
      const CString link = m_job.nKind == ProduceJobFileAndUpload
                               ? ProcessText(u"IDS_OPEN_SHARE_YOUTUBE_LINK", u"Open your YouTube file in a browser")
                               : ProcessText(u"IDS_SHOW_IN_EXPLORER", u"Show file in the file manager");
      m_link.SetWindowText(link);
      m_link.SetTipText(link);
      // A file job can always show its result; an upload job needs a link from the uploader.
      if (m_job.nKind == ProduceJobFile || !m_strWatchLink.IsEmpty()) m_link.ShowWindow(SW_SHOW);
      SetForegroundWindow();
      break;
    }
  }
  return 1;
}

LRESULT CDlgProduceProcess::OnUploadProgress(WPARAM wParam, LPARAM) {
  SetProgress(static_cast<int>(wParam));
  return 0;
}

LRESULT CDlgProduceProcess::OnRenderProgress(WPARAM wParam, LPARAM) {
  SetProgress(static_cast<int>(wParam));
  return 0;
}

void CDlgProduceProcess::OnActionButton() {
  switch (m_nState.load()) {
    case ProduceStateIdle:
      // Calls the base class by name, because this class's OnCancel leads back here and would
      // recurse without end.
      CCustomBaseDlg::OnCancel();
      break;
    case ProduceStatePreparing:
      break;
    case ProduceStateRendering:
    case ProduceStateUploading:
      // This only asks for the stop. The button stays disabled until the worker's final state
      // arrives, so the window remains open while work is running.
      m_bCancel = true;
      m_btnAction.EnableWindow(FALSE);
      break;
    default:
      // Reached from the failed, cancelled and complete states. Posting lets this click finish
      // without waiting for the parent, and the window then returns to Idle, where another click
      // closes it.
      if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_PRODUCE_FINISHED, 0, 0);
      ::SendMessageW(m_hWnd, WM_MX_PRODUCE_STATE, ProduceStateIdle, reinterpret_cast<LPARAM>(u""));
      break;
  }
}

// Escape and the close box share the button's rules, so neither can close the window in the middle
// of a job.
void CDlgProduceProcess::OnCancel() { OnActionButton(); }

void CDlgProduceProcess::OnClose() { OnActionButton(); }

// Enter acts as the action button wherever the focus is in this window, even on the link.
BOOL CDlgProduceProcess::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN &&
      (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
    OnActionButton();
    return TRUE;
  }
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CDlgProduceProcess::OnResultLink() {
  if (m_job.nKind == ProduceJobFile) {
    const HRESULT com = ::CoInitialize(nullptr);
    // An item list cannot be made from a path the shell fails to resolve, and then nothing opens.
    // Given no child items, the shell call opens the containing folder and selects the item
    // itself.
    if (PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(m_job.settings.outputPath)) {
      ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
      ::ILFree(item);
    }
    // Balances only a successful CoInitialize; a failed one must not be undone.
    if (SUCCEEDED(com)) ::CoUninitialize();
  } else if (IsWebLink(m_strWatchLink)) {
    // The link is built from the upload's answer: only a web address goes to the shell.
    ::ShellExecuteW(m_hWnd, u"open", m_strWatchLink, nullptr, nullptr, SW_SHOWNORMAL);
  }
}

// Draws into an off-screen bitmap and copies it in one step, so frequent progress updates do not
// flicker.
void CDlgProduceProcess::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
  CBitmap* old = memory.SelectObject(&bitmap);
  PaintFrame(this, &memory);
  dc.BitBlt(0, 0, rc.Width(), rc.Height(), &memory, 0, 0, SRCCOPY);
  // The bitmap must be deselected before its destructor runs, since GDI does not delete one still
  // selected into a device context.
  memory.SelectObject(old);
}

BOOL CDlgProduceProcess::OnEraseBkgnd(CDC*) { return TRUE; }

// The link is drawn on the dialog's background.
HBRUSH CDlgProduceProcess::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (pWnd != nullptr && pWnd->m_hWnd == m_link.m_hWnd) {
    // Created once and kept in a member: Windows uses the returned brush after this handler ends
    // and does not take ownership of it.
    if (m_brLink.m_hObject == nullptr) m_brLink.CreateSolidBrush(GetSkinColorDialogBk());
    pDC->SetBkColor(GetSkinColorDialogBk());
    return static_cast<HBRUSH>(m_brLink.m_hObject);
  }
  return CCustomBaseDlg::OnCtlColor(pDC, pWnd, nCtlColor);
}
