// CMontrixFrame: files handed over by a second start (WM_COPYDATA), the command line once the
// loop runs (WM_MX_AFTER_STARTUP), and recordings handed off by the recorder. The monitor thread
// only reads the hand-off: it queues the path and posts it to the frame, and the UI thread imports.
#include <cstring>

#include "CommandLineFiles.h"
#include "GenericOptions.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "TDocument.h"
#include "qelID/QelIDClient.h"

namespace {

// Brings projects and media from outside into the running program. Both a second start and the
// command line open the project first and import the media afterwards, so the media land in the
// new document. Recordings take another way: CreateRecordingHandoff starts a thread that shares
// only the queue behind m_pendingLock with the UI thread. That thread holds a plain pointer to the
// frame, so StopHandOffMonitor has to run before the frame goes away.
std::vector<CString> PathsOf(const std::vector<HandOverPath>& records, size_t first) {
  std::vector<CString> paths;
  for (size_t i = first; i < records.size(); ++i) paths.push_back(records[i].path);
  return paths;
}

std::vector<CString> PathsOf(const CStringArray& array) {
  std::vector<CString> paths;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) paths.push_back(array[i]);
  return paths;
}

void AddRecent(const CString& path) {
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.AddRecentProject(path); });
}

}  // namespace

// The first record decides: a project there is opened and the records after it are imported,
// otherwise all of them count as media. With a project and two clips, PathsOf(records, 1) yields
// the two clips. FALSE tells the sender that nothing was taken over, which includes a running
// production and a save question answered with Cancel.
BOOL CMontrixFrame::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyDataStruct) {
  CMontrixApp* app = GetMontrixApp();
  if (!app || app->IsProducing()) return FALSE;
  std::vector<HandOverPath> records = ReadHandOverRecords(pCopyDataStruct);
  if (records.empty()) return FALSE;
  if (records[0].kind != FILE_HANDOVER_ITEM::KindProjectFile) {
    app->ImportMediaFiles(PathsOf(records, 0), 1, FALSE);
    return TRUE;
  }
  const CString& project = records[0].path;
  CString extension = CommandLineFiles::LowerExtension(project);
  if (extension == u".mtxp") {
    CString converted;
    // The order matters: a failed conversion stops before the user is asked to save, and Cancel
    // stops before the current document is replaced.
    if (!app->ConvertOldProject(project, converted) || !PromptSaveProject(TRUE) ||
        !OpenConvertedProject(this, project, converted))
      return FALSE;
  } else {
    if (!PromptSaveProject(TRUE) || !OpenProjectFile(this, project)) return FALSE;
    AddRecent(project);
    UpdateRecentProjectsMenu();
  }
  if (records.size() > 1) app->ImportMediaFiles(PathsOf(records, 1), 1, FALSE);
  return TRUE;
}

// Treats the command line like a hand-over, then starts the services and timers. These are set up
// whether or not a project could be opened.
LRESULT CMontrixFrame::OnAfterStartup(WPARAM, LPARAM) {
  CreateRecordingHandoff();
  CMontrixApp* app = GetMontrixApp();
  if (!app) return 1;
  CommandLineFiles& record = *app->GetCommandLineInfo();
  if (record.HasFiles()) {
    if (record.IsOldProject()) {
      CString converted;
      if (app->ConvertOldProject(record.projectPath, converted) && PromptSaveProject(TRUE) &&
          OpenConvertedProject(this, record.projectPath, converted) && record.HasProjectAndMedia())
        app->ImportMediaFiles(PathsOf(record.mediaPaths), 1, FALSE);
    }
    if (record.IsProject() && PromptSaveProject(TRUE) && OpenProjectFile(this, record.projectPath)) {
      CTDocument* document = app->GetDocument();
      // A recovered autosave copy stays out of the recent list.
      if (document && !document->IsAutoSave()) {
        AddRecent(record.projectPath);
        UpdateRecentProjectsMenu();
      }
      if (record.HasProjectAndMedia()) app->ImportMediaFiles(PathsOf(record.mediaPaths), 1, FALSE);
    }
    if (record.HasMediaOnly()) app->ImportMediaFiles(PathsOf(record.mediaPaths), 1, FALSE);
  }
  // Marks the command line as used up, so its files are not opened again from this record.
  record.hasFiles = 0;
  record.isRecoveredAutoSave = 0;
  qelID::QelIDClient& services = qelID::GetQelIDClient();
  if (qelID::Reachline2Stub* stub = services.IsInitialised() ? services.GetStub() : nullptr) {
    stub->StartService();
    // On the first run the service is started but no update check is made.
    if (!app->IsFirstRun()) services.CheckForUpdates(m_hWnd, 2, false);
  }
  UpdateMessageIndicator();
  SetTimer(TIMER_MESSAGE_CHECK_STARTUP, 30000, nullptr);
  ArmMessageCheckTimer();
  app->ResetAutoSaveTimer();
  return 1;
}

// Does nothing when the monitor already runs. The thread is created last because it reads the view
// and both event handles as soon as it starts.
void CMontrixFrame::CreateRecordingHandoff() {
  if (m_hHandoffThread) return;
  m_hHandoffMapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, MONTRIX_HANDOFF_SIZE,
                                           MONTRIX_HANDOFF_MAPPING);
  m_pHandoffView = m_hHandoffMapping ? ::MapViewOfFile(m_hHandoffMapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
  // Manual reset, so the signal stays set until the monitor clears it; the stop event below resets
  // itself.
  m_hHandoffEvent = ::CreateEventW(nullptr, TRUE, FALSE, MONTRIX_HANDOFF_EVENT);
  m_hHandoffStopEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // Without its objects (named objects another user holds, say) the frame simply has no monitor.
  if (m_pHandoffView && m_hHandoffEvent && m_hHandoffStopEvent)
    m_hHandoffThread = ::CreateThread(nullptr, 0, RecordingHandoffThread, this, 0, nullptr);
}

DWORD WINAPI RecordingHandoffThread(LPVOID parameter) {
  auto* frame = static_cast<CMontrixFrame*>(parameter);
  if (!frame) return (DWORD)-1;
  // The stop event stands first because the wait reports the lowest signalled index: when both are
  // set, stopping wins.
  HANDLE waits[2] = {frame->m_hHandoffStopEvent, frame->m_hHandoffEvent};
  HWND window = frame->m_hWnd;
  for (;;) {
    // A failed wait ends the thread too. The event is reset before the text is read, so a signal
    // that arrives during the read wakes the loop once more.
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
    ::ResetEvent(frame->m_hHandoffEvent);
    // At most 1024 characters, the whole mapping, when the writer left no terminator.
    const WCHAR* text = static_cast<const WCHAR*>(frame->m_pHandoffView);
    int length = 0;
    while (length < MONTRIX_HANDOFF_SIZE / 2 && text[length]) ++length;
    frame->QueueRecordingImport(CString(text, length));
    ::PostMessageW(window, WM_MX_RECORDING_HANDED_OFF, 0, 0);
  }
}

// An empty path is dropped here, and the message posted for it then finds nothing to import.
void CMontrixFrame::QueueRecordingImport(const CString& path) {
  std::lock_guard<std::mutex> lock(m_pendingLock);
  if (!path.IsEmpty()) m_pendingImports.push_back(path);
}

LRESULT CMontrixFrame::OnRecordingHandedOff(WPARAM, LPARAM) {
  ImportPendingRecordings();
  return 1;
}

// Swaps the queue out under the lock and imports without it, so the monitor can go on queuing
// meanwhile. If two recordings arrive quickly, the first message may import both and the second
// finds an empty queue.
void CMontrixFrame::ImportPendingRecordings() {
  std::vector<CString> paths;
  {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    paths.swap(m_pendingImports);
  }
  CMontrixApp* app = GetMontrixApp();
  for (const CString& path : paths)
    if (app) app->ImportMediaFiles({path}, 0, FALSE);
}

// The thread has to end before its handles and the view are released, since it uses them until it
// returns. Each part is checked and then cleared, so a partly built monitor or a second call is
// fine. Recordings still queued are discarded.
void CMontrixFrame::StopHandOffMonitor() {
  if (m_hHandoffThread) {
    ::SetEvent(m_hHandoffStopEvent);
    ::WaitForSingleObject(m_hHandoffThread, INFINITE);  // the monitor never waits for this thread
    ::CloseHandle(m_hHandoffThread);
    m_hHandoffThread = nullptr;
  }
  if (m_hHandoffStopEvent) ::CloseHandle(m_hHandoffStopEvent);
  if (m_hHandoffEvent) ::CloseHandle(m_hHandoffEvent);
  if (m_pHandoffView) ::UnmapViewOfFile(m_pHandoffView);
  if (m_hHandoffMapping) ::CloseHandle(m_hHandoffMapping);
  m_hHandoffStopEvent = m_hHandoffEvent = m_hHandoffMapping = nullptr;
  m_pHandoffView = nullptr;
  std::lock_guard<std::mutex> lock(m_pendingLock);
  m_pendingImports.clear();
}
