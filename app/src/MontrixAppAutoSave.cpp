// CMontrixApp: the autosave copy, its timer, and the recovery question after an unclean exit.
#include "AdvancedOptions.h"
#include "AppNames.h"
#include "CustomMsgBox.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MultiLanguage.h"
#include "OptionAccess.h"
#include "ProjectFile.h"
#include "ShlObj.h"
#include "Shlwapi.h"
#include "TDocument.h"

namespace {

// Adds a separator only where one is missing: D:/Auto and a.mtxpx give D:/Auto/a.mtxpx, and so
// does D:/Auto/ with the same name. An empty folder gives the bare name.
CString JoinPath(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  CString last = folder.Right(1);
  return last == u"/" || last == u"\\" ? folder + name : folder + u"/" + name;
}

// The recorded copy is a file name in the autosave folder; a full path recorded by the model's
// own autosave is taken as it stands.
CString RecordedCopyPath(const CString& folder, const CString& recorded) {
  if (!recorded.IsEmpty() && (recorded[0] == u'/' || recorded[0] == u'\\')) return recorded;
  return JoinPath(folder, recorded);
}


}  // namespace

// Finds the copy recorded by the last autosave. The result is empty when the folder is unset or
// gone, no name is recorded, or the file no longer exists, so a non-empty path named an existing
// file at the time of the test.
CString CMontrixApp::GetAutoSaveFilePath() const {
  CString folder, file;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) {
    folder = a.GetAutoSaveFolder();
    file = a.GetAutoSaveFile();
  });
  if (folder.IsEmpty() || !::PathIsDirectoryW(folder) || file.IsEmpty()) return CString();
  CString path = RecordedCopyPath(folder, file);
  return ::PathFileExistsW(path) ? path : CString();
}

// Returns TRUE, with path filled in, only when the user answers Yes; in the other cases path is
// left untouched.
BOOL CMontrixApp::OfferCrashRecovery(CString& path) {
  int exitUnexpected = 0;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { exitUnexpected = a.GetExitUnexpected(); });
  if (!exitUnexpected) return FALSE;
  CString copy = GetAutoSaveFilePath();
  if (copy.IsEmpty()) return FALSE;
  CString question = AppText(u"MontrixDlg", u"IDS_PROJECT_CLOSED_UNEXPECTEDLY", u"Your last project closed unexpectedly.") +
                     u"\n\n\n" +
                     AppText(u"MontrixDlg", u"IDS_PROJECT_RECOVER_OPEN",
                          u"Would you like Montrix to attempt to recover and open the auto-saved version of your last "
                          u"project?");
  int answer = AppMessageBox(nullptr, question, 2, 2, 1);
  if (answer == IDYES) {
    path = copy;
    return TRUE;
  }
  // Only No deletes the copy: a box closed without an answer keeps it for the next start.
  if (answer == IDNO) ::DeleteFileW(copy);
  return FALSE;
}

// Writes the open document to the autosave folder. force overrides the user's switch but not a
// missing document. FALSE therefore means either that nothing was tried or that the write failed;
// only the second shows a message.
BOOL CMontrixApp::AutoSave(BOOL force) {
  if (!m_pDocument) return FALSE;
  BOOL enabled = TRUE;
  CString folder;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) {
    enabled = a.GetAutoSaveEnable();
    folder = a.GetAutoSaveFolder();
  });
  if (!enabled && !force) return FALSE;
  // Makes missing parent folders too; if it fails, the CreateFileW below fails and the failure is
  // reported there.
  if (!::PathIsDirectoryW(folder)) ::SHCreateDirectoryExW(nullptr, folder, nullptr);
  CString name = m_pDocument->GetAutoSaveFileName();
  CString path = JoinPath(folder, name);
  if (CommandLineFiles::LowerExtension(path) != u".mtxpx") path += u".mtxpx";
  bool written = false;
  // A trial open that shows whether the path can be written. OPEN_ALWAYS leaves an existing copy's
  // contents alone, and the handle is closed before the project writer opens the path itself.
  HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { a.SetAutoSaveFile(name); });
    written = WriteProjectFile(*m_pDocument, path, 0, 1);
  }
  if (!written) {
    // Reported once until an autosave succeeds again: the timer would repeat it every interval.
    if (!m_bAutoSaveFailed) {
      m_bAutoSaveFailed = TRUE;
      AppMessageBox(GetMainFrame(),
                    AppText(u"MontrixDlg", u"IDS_PROJECT_AUTOSAVE_FAILED",
                            u"The project could not be saved automatically. Check that the auto-save folder can be "
                            u"written to."),
                    0, 0);
    }
    return FALSE;
  }
  // A success re-arms the message, so a later failure is reported again.
  m_bAutoSaveFailed = FALSE;
  return TRUE;
}

void CMontrixApp::ResetAutoSaveTimer() {
  CMontrixFrame* frame = GetMainFrame();
  if (!frame || !frame->m_hWnd) return;
  // The old timer goes first, so switching autosave off leaves none running, and a new interval
  // takes effect at once.
  frame->KillTimer(TIMER_AUTOSAVE);
  BOOL enabled = TRUE;
  DWORD minutes = 2;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) {
    enabled = a.GetAutoSaveEnable();
    minutes = a.GetAutoSaveInterval();
  });
  // SetTimer takes milliseconds: 2 minutes become 120000.
  if (enabled) frame->SetTimer(TIMER_AUTOSAVE, minutes * 60000, nullptr);
}

// Does nothing without an open document, because the document supplies the file name. ExitInstance
// relies on this running before it lets the document go.
void DeleteAutoSaveFile() {
  CMontrixApp* app = GetMontrixApp();
  CTDocument* document = app ? app->GetDocument() : nullptr;
  if (!document) return;
  CString folder;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { folder = a.GetAutoSaveFolder(); });
  if (!::PathIsDirectoryW(folder)) return;
  CString path = JoinPath(folder, document->GetAutoSaveFileName());
  if (::PathFileExistsW(path)) ::DeleteFileW(path);
}
