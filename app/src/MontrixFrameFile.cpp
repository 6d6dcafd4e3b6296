// CMontrixFrame: New, Open, Save, Save As, the recent projects, Import media and Exit, the save
// question, and the frame's halves of a document switch.
#include "AdvancedOptions.h"
#include "AppNames.h"
#include "LibraryWnd.h"
#include "MediaImportDialog.h"
#include "CustomMsgBox.h"
#include "GenericOptions.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "MXEditablePreviewController.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "EditWnd.h"
#include "MultiLanguage.h"
#include "OptionAccess.h"
#include "ProjectFile.h"
#include "ProjectLoad.h"
#include "Shlwapi.h"
#include "TDocument.h"
#include "UpdateNotificationData.h"

namespace {

// Drives a project's life in the frame, from choosing a file to swapping the document. Opening,
// creating and loading a recent project all pass PromptSaveProject before the current document is
// given up, and the load helpers call ReplaceDocument only with a document that really loaded.
// SaveProject does the writing for Save, Save As and the save question. PrepareDocumentSwitch
// detaches the views from the old document, and OnDocumentReplaced attaches them to the new one.
// Folders and the recent list are kept in the options, which are reached through WithOptions.
CString FolderOf(const CString& path) {
  int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
  return slash >= 0 ? path.Left(slash) : CString();
}

void AddRecentProject(const CString& path) {
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.AddRecentProject(path); });
}

CString AdvancedFolder(CString (*pick)(CAdvancedOptions&)) {
  CString folder;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { folder = pick(a); });
  return folder;
}

}  // namespace

// Appends the extension instead of replacing one, so a dot in the user's name survives: "clip"
// becomes "clip.mtxpx", "v1.2" becomes "v1.2.mtxpx" and "clip.mtxp" becomes "clip.mtxp.mtxpx".
// "clip.MTXPX" stays as it is, because the comparison is made in lower case.
void EnsureProjectExtension(CString& path) {
  int dot = path.ReverseFind(u'.');
  if (dot < 0) {
    path += u".mtxpx";
    return;
  }
  CString extension = path.Mid(dot + 1);
  extension.MakeLower();
  if (extension != u"mtxpx") path += u".mtxpx";
}

// A failed load returns before ReplaceDocument, so the current project stays open. Callers have to
// ask the save question themselves beforehand, since nothing here does.
bool OpenProjectFile(CWnd* parent, const CString& path) {
  CTDocument* document = LoadProjectDocument(parent, path, CString(), false);
  if (!document) return false;
  GetMontrixApp()->ReplaceDocument(document);
  return true;
}

// Takes the original path first, while LoadProjectDocument wants the converted file first and the
// original after it. Swapping the two would load the unconverted file.
bool OpenConvertedProject(CWnd* parent, const CString& originalPath, const CString& convertedPath) {
  CTDocument* document = LoadProjectDocument(parent, convertedPath, originalPath, true);
  if (!document) return false;
  GetMontrixApp()->ReplaceDocument(document);
  return true;
}

// TRUE means the caller may go on and drop the document. An unmodified project passes without a
// question unless it is an autosave copy. Yes goes on only if the save succeeded, so cancelling
// the file dialog or failing to write also stops the caller. The closing flag only decides whether
// the save folder is remembered.
BOOL CMontrixFrame::PromptSaveProject(BOOL closing) {
  CTDocument* document = Document();
  if (!document || (!document->IsModified() && !document->IsAutoSave())) return TRUE;
  switch (AppMessageBox(this, AppText(u"MontrixDlg", u"IDS_PROJECT_SAVE", u"Do you want to save the current project?"), 3, 0)) {
    case IDYES: return SaveProject(closing != FALSE, false) ? TRUE : FALSE;
    case IDNO: DeleteAutoSaveFile(); return TRUE;
    default: return FALSE;  // Cancel or the box closed
  }
}

// Returns true only once the file is written. The document's path and flags change after that
// point, so a cancelled dialog or a failed write leaves them as they were.
bool CMontrixFrame::SaveProject(bool rememberFolder, bool forceSaveAs) {
  CMontrixApp* app = GetMontrixApp();
  CTDocument* document = Document();
  if (!app || !document) return false;
  // The timer is stopped because the modal dialogs below keep dispatching messages, and an
  // autosave could otherwise start in the middle of a save. Each way out after this line calls
  // ResetAutoSaveTimer.
  KillTimer(TIMER_AUTOSAVE);
  CString path = document->GetFilePath();
  // A path is asked for when the present one must not be overwritten silently: there is none yet,
  // it belongs to an autosave copy, or it comes from the older format.
  if (document->IsUntitled() || document->IsAutoSave() || document->IsConvertedFromOlderFormat() || forceSaveAs) {
    CString filter = AppText(u"MontrixDlg", u"IDS_PROJECT_SAVE_FILTER", u"All Projects") + u" (*.mtxpx)|*.mtxpx||";
    CString name = document->GetName();
    // The added letter turns a name ending in .mtxp into one ending in .mtxpx.
    if (document->IsConvertedFromOlderFormat()) name += u"x";
    CFileDialog dialog(FALSE, u"mtxpx", name, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter, this);
    CString title = AppText(u"CommonDialog", u"IDS_COMMON_DLG_SAVE_AS_TITLE", u"Save As");
    // The structure keeps only a pointer into the string, so title and folder have to live until
    // DoModal returns.
    dialog.GetOFN().lpstrTitle = title;
    CString folder = document->IsAutoSave() ? AdvancedFolder([](CAdvancedOptions& a) { return a.GetSaveFolder(); })
                                            : document->GetFolder();
    dialog.GetOFN().lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) {
      app->ResetAutoSaveTimer();
      return false;
    }
    path = dialog.GetPathName();
  }
  // Also runs for a path that came straight from the document, so what is written ends in .mtxpx
  // in either case.
  EnsureProjectExtension(path);
  if (!WriteProjectFile(*document, path, 0, 0)) {
    // Nothing changes: the project stays modified and untitled as it was, its autosave copy stays.
    CString text = AppText(u"MontrixDlg", u"IDS_PROJECT_SAVE_FAILED", u"The project could not be saved to:") +
                   u"\n" + path;
    AppMessageBox(this, text, 0, 1);
    app->ResetAutoSaveTimer();
    return false;
  }
  // Deleted only now that the real file exists; until then the autosave copy may be the sole
  // record of the changes.
  DeleteAutoSaveFile();
  if (rememberFolder) {
    CString folder = FolderOf(path);
    WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { a.SetSaveFolder(folder); });
  }
  document->SetFilePath(path);
  BOOL autoSaveEnabled = FALSE;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { autoSaveEnabled = a.GetAutoSaveEnable(); });
  if (autoSaveEnabled) app->AutoSave(TRUE);
  // Cleared after the AutoSave call above, so the document ends up marked as a normal project
  // whatever that call does to the flag.
  document->SetAutoSave(0);
  document->SetConvertedFromOlderFormat(0);
  app->ResetAutoSaveTimer();
  return true;
}

// The question comes first, so Cancel leaves nothing allocated. The new document is initialised
// before ReplaceDocument gets it.
void CMontrixFrame::OnNewProject() {
  if (!PromptSaveProject(TRUE)) return;
  CMontrixApp* app = GetMontrixApp();
  auto* document = new CTDocument(app->GetOptions());
  document->InitNew();
  app->ReplaceDocument(document);
}

void CMontrixFrame::OnOpenProject() {
  CString filter = AppText(u"MontrixDlg", u"IDS_PROJECT_SAVE_FILTER", u"All Projects") +
                   u" (*.mtxpx;*.mtxp)|*.mtxpx;*.mtxp||";
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST, filter, this);
  CString title = AppText(u"CommonDialog", u"IDS_COMMON_DLG_OPEN_TITLE", u"Open");
  dialog.GetOFN().lpstrTitle = title;
  CString folder = AdvancedFolder([](CAdvancedOptions& a) { return a.GetOpenFolder(); });
  dialog.GetOFN().lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  CString extension = CommandLineFiles::LowerExtension(path);
  CMontrixApp* app = GetMontrixApp();
  // An old project is converted before the save question: if the conversion fails, the user is not
  // asked about a project that stays open anyway. This route changes neither the recent list nor
  // the remembered folder. A file with any other extension is ignored.
  if (extension == u".mtxp") {
    CString converted;
    if (app->ConvertOldProject(path, converted) && PromptSaveProject(TRUE)) OpenConvertedProject(this, path, converted);
  } else if (extension == u".mtxpx") {
    if (PromptSaveProject(TRUE) && OpenProjectFile(this, path)) {
      CString opened = FolderOf(path);
      WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { a.SetOpenFolder(opened); });
      AddRecentProject(path);
      UpdateRecentProjectsMenu();
    }
  }
}

void CMontrixFrame::OnSaveProject() {
  if (!SaveProject(true, false)) return;
  AddRecentProject(Document()->GetFilePath());
  UpdateRecentProjectsMenu();
  UpdateWindowTitle();
}

void CMontrixFrame::OnSaveProjectAs() {
  if (!SaveProject(true, true)) return;
  AddRecentProject(Document()->GetFilePath());
  UpdateRecentProjectsMenu();
  UpdateWindowTitle();
}

// The command id carries the index into the stored list: ID_FILE_RECENT_FIRST + 2 opens list[2].
// The path is copied out inside the callback, because the message box and the load run after it. A
// file that is gone is reported and its entry stays in the list.
void CMontrixFrame::OnOpenRecentProject(UINT nID) {
  int n = (int)nID - ID_FILE_RECENT_FIRST;
  CString path;
  bool found = false;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) {
    CStringArray& list = g.GetRecentProjects();
    if (n <= 9 && n < list.GetSize()) {
      path = list[n];
      found = true;
    }
  });
  if (!found) return;
  if (!::PathFileExistsW(path)) {
    AppMessageBox(this, CString(u"This file cannot be found:\n") + path, 0, 0);
    return;
  }
  if (PromptSaveProject(TRUE) && OpenProjectFile(this, path)) {
    CString folder = FolderOf(path);
    WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { a.SetOpenFolder(folder); });
  }
}

void CMontrixFrame::OnImportMedia() {
  CTDocument* document = Document();
  // The library turns to its first tab only when the dialog reports success.
  if (RunMediaImportDialog(this, document ? document->GetMediaInfoManager() : nullptr))
    if (CLibraryWnd* library = DYNAMIC_DOWNCAST(CLibraryWnd, m_pLibraryWnd)) library->SelectTab(0);
}

void CMontrixFrame::OnExit() { SendMessage(WM_CLOSE); }

// Copies the list out of the options first, then works on the menus. The popup is grayed when the
// list is empty, and at most ten entries are shown.
void CMontrixFrame::UpdateRecentProjectsMenu() {
  std::vector<CString> list;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) {
    CStringArray& recent = g.GetRecentProjects();
    for (INT_PTR i = 0; i < recent.GetSize(); ++i) list.push_back(recent[i]);
  });
  if (m_fileMenu.m_hMenu)
    m_fileMenu.EnableMenuItem(ID_FILE_RECENT_PROJECTS, MF_BYCOMMAND | (list.empty() ? MF_GRAYED : MF_ENABLED));
  if (!m_recentProjectsMenu.m_hMenu) return;
  for (size_t n = 0; n < list.size() && n < 10; ++n) {
    const CString& entry = list[n];
    int slash = std::max(entry.ReverseFind(u'/'), entry.ReverseFind(u'\\'));
    CString extension = CommandLineFiles::LowerExtension(entry);
    // Leaves out entries without a folder, without a file name or with a foreign extension.
    if (entry.IsEmpty() || slash < 0 || slash == entry.GetLength() - 1 ||
        (extension != u".mtxpx" && extension != u".mtxp"))
      continue;
    CString text = entry.Mid(slash + 1);
    // Uses the index in the list, not a count of the shown items, so a skipped entry leaves a gap
    // and OnOpenRecentProject still finds the right path.
    UINT id = ID_FILE_RECENT_FIRST + (UINT)n;
    // GetMenuState gives -1 for an id the menu lacks. That entry is appended and a present one is
    // rewritten, so repeated calls make no duplicates.
    if (::GetMenuState(m_recentProjectsMenu.m_hMenu, id, MF_BYCOMMAND) == (UINT)-1)
      m_recentProjectsMenu.AppendMenu(MF_STRING, id, text);
    else
      m_recentProjectsMenu.ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, text);
  }
}

void CMontrixFrame::UpdateWindowTitle() {
  CTDocument* document = Document();
  SetWindowText(GetAppName() + u" - " + (document ? document->GetName() : CString()));
  SendMessage(WM_NCPAINT, 1, 0);
}

// Has to run while the old document still exists, since the viewer, the caption page and the frame
// cache all refer to it.
void CMontrixFrame::PrepareDocumentSwitch() {
  // The viewer lets go of the old project before it is deleted.
  if (auto* edit = dynamic_cast<CEditWnd*>(m_pEditWnd)) edit->SetDocument(nullptr);
  CMontrixApp* app = GetMontrixApp();
  auto controller = app ? app->GetPreviewController() : nullptr;
  if (controller && !controller->IsPaused()) controller->Pause();
  // The caption page shows the old project's captions: emptied before they go.
  if (CLibraryWnd* library = DYNAMIC_DOWNCAST(CLibraryWnd, m_pLibraryWnd)) library->ResetCaptionView();
  if (m_frameCache) m_frameCache->Clear();
  SetFrameCacheSources(nullptr);
}

// With no document the viewer and the cache are still told, so neither keeps an old one; the rest
// is skipped.
void CMontrixFrame::OnDocumentReplaced() {
  UpdateWindowTitle();
  CTDocument* document = Document();
  if (auto* edit = dynamic_cast<CEditWnd*>(m_pEditWnd)) edit->SetDocument(document);
  SetFrameCacheSources(document);
  if (!document) return;
  if (CLibraryWnd* library = DYNAMIC_DOWNCAST(CLibraryWnd, m_pLibraryWnd)) {
    library->ReloadPageItems(CTabPageItem::KindCaptions);
    library->ReloadPageItems(CTabPageItem::KindMedia);
  }
  // Sends the new project through the same path as an edit, which lays out the timeline, sets the
  // scroll bar and starts the preview in Update.
  CUpdateNotificationData data(CUpdateNotificationData::ElementsChanged);
  document->Notify(&data);
  document->NotifyPlayheadMoved();
  CMediaInfoManager* media = document->GetMediaInfoManager();
  if (media && media->HasMissingItems() && document->IsZipped())
    AppMessageBox(this,
        AppText(u"MontrixDlg", u"IDS_PROJECT_OPEN_ZIP_FAILED",
             u"Cannot open projects located within zip files. Please unzip the project and try reloading it."),
        0, 2);
}
