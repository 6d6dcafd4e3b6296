// Project loading on a worker thread and the replacement of the open document.
#include "ProjectLoad.h"

#include "AppNames.h"
#include "CommandLineFiles.h"
#include "CustomMsgBox.h"
#include "LoadProgressDlg.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MultiLanguage.h"
#include "ProjectConverter20.h"
#include "ProjectFile.h"
#include "ProjectLoadProgress.h"
#include "TDocument.h"
#include "CommandFactory.h"
#include "UndoManager.h"

namespace {


// Called on the loading thread; the context must be the CLoadProgressDlg that LoadProjectDocument
// put into the work item.
void ReportLoadProgress(void* context, LPCWSTR text, int step) {
  static_cast<CLoadProgressDlg*>(context)->SetProgress(text, step);
}

void FinishLoad(void* context) { static_cast<CLoadProgressDlg*>(context)->Close(); }

// The flag selects the extension named in the message: mtxp for older projects, mtxpx for current
// ones.
void ShowCannotOpen(CWnd* parent, bool older) {
  CString text = AppText(u"MontrixDlg", u"IDS_PROJECT_FILE_INVALID",
                      older ? u"The project file cannot be opened. Make sure the selected file is a valid mtxp file."
                            : u"The project file cannot be opened. Make sure the selected file is a valid mtxpx file.");
  AppMessageBox(parent, text, 0, 1);
}

}  // namespace

// Runs the load on the worker thread. The work item lives on the stack of LoadProjectDocument, so
// nothing here may use it after the thread ends, and the result is stored before onFinished is
// called.
DWORD WINAPI ProjectLoadThreadProc(LPVOID parameter) {
  auto* work = static_cast<CThreadDeserializationObject*>(parameter);
  // A copy, so the members added below do not change the caller's tree.
  Json::Value root = work->root;
  CString path = work->projectPath;
  CMontrixApp* app = GetMontrixApp();
  if (app) app->Pause(1000);
  if (work->onProgress)
    work->onProgress(work->callbackContext,
                     AppText(u"LoadProgressDlg", u"IDS_LOAD_PROGRESS_START", u"Start to load project file..."), 0);
  // Adds absent sections as null, so LoadProject finds these six keys in the root. Existing values
  // stay untouched.
  for (const char* member : {"appclient", "projectsetting", "canvassetting", "globalcaptionattributes", "mediabin",
                             "timeline"})
    if (!root.isMember(member)) root[member] = Json::Value();
  // A section that was absent is null by now and is skipped; only a real object gets its missing
  // fields.
  if (root["appclient"].isObject())
    for (const char* member : {"name", "platform", "version"})
      if (!root["appclient"].isMember(member)) root["appclient"][member] = Json::Value();
  if (app) app->Pause(100);
  if (work->onProgress)
    work->onProgress(work->callbackContext,
                     AppText(u"LoadProgressDlg", u"IDS_LOAD_PROGRESS_LOAD_GLOBAL_INFO",
                          u"Loading application global information..."),
                     1);
  // Hands the same callback on, so that LoadProject can report its own steps to the dialog.
  CProjectLoadProgress progress;
  progress.report = work->onProgress;
  progress.context = work->callbackContext;
  work->loaded = work->document->LoadProject(root, &progress, path);
  if (work->onFinished) work->onFinished(work->callbackContext);
  return 1;
}

// The application keeps the handle and closes it at the next load, so callers may wait on the
// returned handle but must not close it. Null means the thread could not be created.
HANDLE CMontrixApp::StartProjectLoadThread(CThreadDeserializationObject* work) {
  if (m_hLoadThread) ::CloseHandle(m_hLoadThread);  // the previous load has ended
  m_hLoadThread = ::CreateThread(nullptr, 0, ProjectLoadThreadProc, work, 0, nullptr);
  return m_hLoadThread;
}

// Reads a project file and builds a document from it on the worker thread. The caller owns the
// returned document; null means that the user has already been told. For a converted project, path
// is the file to read, while originalPath is the name the document carries.
CTDocument* LoadProjectDocument(CWnd* parent, const CString& path, const CString& originalPath, bool converted) {
  CMontrixApp* app = GetMontrixApp();
  Json::Value root;
  if (!app || !ReadProjectFile(path, root)) {
    ShowCannotOpen(parent, converted);
    return nullptr;
  }
  CLoadProgressDlg dialog(parent);
  auto* document = new CTDocument(app->GetOptions());
  if (!converted && app->GetCommandLineInfo()->IsRecoveredAutoSave()) document->SetAutoSave(1);
  document->SetFilePath(converted ? originalPath : path);
  if (converted) document->SetConvertedFromOlderFormat(1);
  // The work item and the dialog are locals the thread points into, so this function must not
  // return before the thread has ended.
  CThreadDeserializationObject work;
  work.document = document;
  work.root = root;
  work.projectPath = path;
  work.onProgress = ReportLoadProgress;
  work.onFinished = FinishLoad;
  work.callbackContext = &dialog;
  HANDLE thread = app->StartProjectLoadThread(&work);
  if (thread) {
    // The modal loop keeps the interface responding while the thread loads. Without a thread
    // nothing would close the dialog, so it is not shown then.
    dialog.DoModal();
    ::WaitForSingleObject(thread, INFINITE);  // the thread's last touch of the work item is done
  }
  if (!thread || !work.loaded) {
    // A file the document cannot take leaves the open project as it is.
    delete document;
    ShowCannotOpen(parent, converted);
    return nullptr;
  }
  return document;
}

// Swaps the open document and deletes the old one, so the argument must be a different document;
// ownership passes to the application. Null leaves the open project alone. The old document's
// workers stop first, because they must not run while it is being taken apart.
void CMontrixApp::ReplaceDocument(CTDocument* document) {
  if (!document) return;
  CMontrixFrame* frame = GetMainFrame();
  CTDocument* old = m_pDocument;
  IViewer* viewer = nullptr;
  HWND binWindow = nullptr;
  if (old) {
    old->StopBackgroundWork();
    if (CMediaInfoManager* media = old->GetMediaInfoManager()) {
      // Stopping lets go of the window, which the new bin takes over: read it first.
      binWindow = media->GetBinWindow();
      media->StopWorkers();
    }
    viewer = old->GetViewer();
  }
  // Both singletons go while the old document still exists, so no undo step recorded for it can be
  // applied to the new one.
  CUndoManager::DestroyInstance();
  CCommandFactory::DestroyInstance();
  if (frame) frame->PrepareDocumentSwitch();
  // The member is switched before the delete, so code that asks for the current document never
  // gets a freed one.
  m_pDocument = document;
  OpenDocumentChanged();
  delete old;
  // The viewer passes from the old document to the new one and is used after the old one is gone,
  // so a document must not destroy its viewer.
  if (viewer) document->SetViewer(viewer);
  if (frame) document->Attach(frame);
  if (CMediaInfoManager* media = document->GetMediaInfoManager()) media->SetBinWindow(binWindow);
  if (frame) frame->OnDocumentReplaced();
  // Comes last, when the viewer, frame and bin window have been handed over.
  document->StartMediaDecoding();
}

// Reset clears what an earlier conversion left behind. Any Load result other than 3 ends with
// FALSE before Convert runs, and the output path is then left unchanged.
BOOL CMontrixApp::ConvertOldProject(const CString& path, CString& converted) {
  if (!m_pConverter) return FALSE;
  m_pConverter->Reset();
  if (m_pConverter->Load(path) != 3) return FALSE;
  return m_pConverter->Convert(converted) ? TRUE : FALSE;
}
