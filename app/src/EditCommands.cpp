// The main frame's Edit commands and their update handlers.
#include "EditCommands.h"

#include "AppNames.h"
#include "EditWnd.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "TDocument.h"
#include "TTrack.h"
#include "UndoManager.h"
#include "Viewer.h"

namespace {

// Returns null when there is no application object or no open document, so the handlers test the
// result before using it.
CTDocument* EditDocument() {
  CMontrixApp* app = GetMontrixApp();
  return app ? app->GetDocument() : nullptr;
}

}  // namespace

// Each command has an ON_COMMAND entry, an update entry and a case in OnUpdateCommand. A new
// command needs all three: without the case, the update handler passes it on and sets no state.
BEGIN_MESSAGE_MAP(CEditCommands, CCmdTarget)
ON_COMMAND(ID_EDIT_UNDO_COMMAND, OnUndo)
ON_COMMAND(ID_EDIT_REDO_COMMAND, OnRedo)
ON_COMMAND(ID_EDIT_COPY_COMMAND, OnCopy)
ON_COMMAND(ID_EDIT_CUT_COMMAND, OnCut)
ON_COMMAND(ID_EDIT_PASTE_COMMAND, OnPaste)
ON_COMMAND(ID_EDIT_SPLIT_COMMAND, OnSplit)
ON_COMMAND(ID_EDIT_DELETE_COMMAND, OnDelete)
ON_COMMAND(ID_EDIT_FORWARD_DELETE_COMMAND, OnForwardDelete)
ON_COMMAND(ID_EDIT_REMOVE_ALL_CAPTIONS, OnRemoveAllCaptions)
ON_COMMAND(ID_EDIT_SELECT_ALL_COMMAND, OnSelectAll)
ON_COMMAND(ID_EDIT_DESELECT_ALL_COMMAND, OnDeselectAll)
ON_COMMAND(ID_EDIT_REMOVE_ALL_FROM_TIMELINE, OnRemoveAllFromTimeline)
ON_COMMAND(ID_EDIT_REMOVE_ALL_FROM_BIN, OnRemoveAllFromBin)
ON_COMMAND(ID_EDIT_COPY_PROPERTIES, OnCopyProperties)
ON_COMMAND(ID_EDIT_PASTE_PROPERTIES, OnPasteProperties)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_SPLIT_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_FORWARD_DELETE_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_REMOVE_ALL_CAPTIONS, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_DESELECT_ALL_COMMAND, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_REMOVE_ALL_FROM_TIMELINE, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_REMOVE_ALL_FROM_BIN, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_PROPERTIES, OnUpdateCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE_PROPERTIES, OnUpdateCommand)
END_MESSAGE_MAP()

CEditCommands& EditCommandTarget() {
  // Built on the first call and shared from then on. The class is a plain command target and not a
  // window, so commands reach it only when another object's command routing passes them here.
  static CEditCommands target;
  return target;
}

int CEditCommands::CountTimelineElements(CTDocument* doc) {
  // A null document ends the loop at once and gives 0, which OnUpdateCommand relies on. Null
  // tracks are skipped. Tracks with 2, 0 and 5 elements give 7.
  int count = 0;
  for (int32_t i = 0; doc && i < doc->GetChildCount(); ++i)
    if (CTTrack* track = doc->GetTrack(i)) count += track->GetChildCount();
  return count;
}

void CEditCommands::Refresh() {
  CMontrixApp* app = GetMontrixApp();
  CMontrixFrame* frame = app ? app->GetMainFrame() : nullptr;
  // Does nothing if the application, the frame or the edit window is absent, or if the window is
  // of another class, so handlers can call it without checks of their own.
  if (auto* edit = frame ? dynamic_cast<CEditWnd*>(frame->GetEditWnd()) : nullptr) edit->UpdateEditToolbar();
}

void CEditCommands::RedrawViewer() {
  // Used by the two selection commands only; the other handlers leave the viewer to the code they
  // call.
  if (CTDocument* doc = EditDocument())
    if (IViewer* viewer = doc->GetViewer()) viewer->Redraw(RECT{0, 0, 0, 0});
}

void CEditCommands::OnUndo() {
  // Undo and redo go to the shared manager and need no document. The toolbar is refreshed
  // afterwards, so that it reads the state left by the step just taken.
  CUndoManager::GetInstance()->Undo();
  Refresh();
}

void CEditCommands::OnRedo() {
  CUndoManager::GetInstance()->Redo();
  Refresh();
}

void CEditCommands::OnCopy() {
  // Refresh runs even when there is no document to copy from.
  if (CTDocument* doc = EditDocument()) doc->Copy();
  Refresh();
}

void CEditCommands::OnCut() {
  // Unlike OnCopy, this handler does not call Refresh, and neither do paste, split, the deletes or
  // the caption and timeline removals. Do not count on these handlers themselves to bring the
  // toolbar up to date.
  if (CTDocument* doc = EditDocument()) doc->Cut();
}

void CEditCommands::OnPaste() {
  // The toolbar's paste button passes the same arguments; keep the two alike so that menu and
  // toolbar paste the same way.
  if (CTDocument* doc = EditDocument()) doc->Paste(0, nullptr, 0);
}

void CEditCommands::OnSplit() {
  if (CTDocument* doc = EditDocument()) doc->Split();
}

void CEditCommands::OnDelete() {
  if (CTDocument* doc = EditDocument()) doc->Delete();
}

void CEditCommands::OnForwardDelete() {
  if (CTDocument* doc = EditDocument()) doc->ForwardDelete();
}

void CEditCommands::OnRemoveAllCaptions() {
  if (CTDocument* doc = EditDocument()) doc->RemoveAllCaptions(0);
}

void CEditCommands::OnSelectAll() {
  // The argument picks the direction: 1 selects here, and 0 clears in OnDeselectAll.
  if (CTDocument* doc = EditDocument()) doc->SelectAllElements(1);
  Refresh();
  RedrawViewer();
}

void CEditCommands::OnDeselectAll() {
  if (CTDocument* doc = EditDocument()) doc->SelectAllElements(0);
  Refresh();
  RedrawViewer();
}

void CEditCommands::OnRemoveAllFromTimeline() {
  if (CTDocument* doc = EditDocument()) doc->RemoveAllFromTimeline();
}

void CEditCommands::OnRemoveAllFromBin() {
  CTDocument* doc = EditDocument();
  CMediaInfoManager* bin = doc ? doc->GetMediaInfoManager() : nullptr;
  if (!bin) return;
  // Starts at zero so that no message appears unless the call reports media still in use.
  int32_t inUse = 0;
  bin->RemoveSelected(0, &inUse);
  if (inUse) {
    CMontrixApp* app = GetMontrixApp();
    // The box has the main frame as its parent, or none if the application object is missing.
    AppMessageBox(app ? app->GetMainFrame() : nullptr,
                  AppText(u"LibrarayMedia", u"IDS_LIBRARY_MEDIA_MEDIA_REMOVE_ERROR_MSG",
                          u"Media Bin files cannot be deleted while in use on the Timeline. Remove the files from the "
                          u"Timeline, then try again."),
                  0, 0);
  }
}

void CEditCommands::OnCopyProperties() {
  if (CTDocument* doc = EditDocument()) doc->CopyProperties();
  Refresh();
}

void CEditCommands::OnPasteProperties() {
  // Refresh follows the change, so the toolbar sees the document with the pasted properties.
  if (CTDocument* doc = EditDocument()) doc->PasteProperties();
  Refresh();
}

// MFC calls this whenever it refreshes command states, such as when a menu opens, so the tests
// should stay quick and change nothing. One handler serves all the commands and tells them apart
// by ID.
void CEditCommands::OnUpdateCommand(CCmdUI* pCmdUI) {
  CTDocument* doc = EditDocument();
  CUndoManager* undo = CUndoManager::GetInstance();
  bool enabled = false;
  switch (pCmdUI->m_nID) {
    case ID_EDIT_UNDO_COMMAND: enabled = undo->CanUndo(); break;
    case ID_EDIT_REDO_COMMAND: enabled = undo->CanRedo(); break;
    case ID_EDIT_COPY_COMMAND: enabled = doc && doc->CanCopy(); break;
    case ID_EDIT_CUT_COMMAND: enabled = doc && doc->CanCut(); break;
    case ID_EDIT_PASTE_COMMAND: enabled = doc && doc->CanPaste(); break;
    case ID_EDIT_SPLIT_COMMAND: enabled = doc && doc->CanSplit(); break;
    case ID_EDIT_DELETE_COMMAND: enabled = doc && doc->CanDelete(); break;
    // Depends on there being a selection, not on CanDelete as the plain delete does.
    case ID_EDIT_FORWARD_DELETE_COMMAND: enabled = doc && doc->HasSelection(); break;
    case ID_EDIT_REMOVE_ALL_CAPTIONS: {
      // The list is gathered only to see whether it is empty. Without a document it stays empty
      // and the command is disabled.
      CTElementList captions;
      if (doc) doc->CollectCaptions(captions, 0);
      enabled = !captions.empty();
      break;
    }
    case ID_EDIT_SELECT_ALL_COMMAND: {
      const int count = CountTimelineElements(doc);
      // A count above 0 proves that doc is not null, so this order of tests matters. With 5
      // elements, 3 selected enables the command and 5 selected disables it.
      enabled = count > 0 && doc->GetSelectedCount() < count;
      break;
    }
    case ID_EDIT_DESELECT_ALL_COMMAND: enabled = doc && doc->GetSelectedCount() > 0; break;
    case ID_EDIT_REMOVE_ALL_FROM_TIMELINE: enabled = CountTimelineElements(doc) > 0; break;
    case ID_EDIT_REMOVE_ALL_FROM_BIN: enabled = doc && doc->GetMediaInfoManager() && doc->GetMediaInfoManager()->GetCount(0) > 0; break;
    case ID_EDIT_COPY_PROPERTIES: enabled = doc && doc->CanCopyProperties(); break;
    case ID_EDIT_PASTE_PROPERTIES: enabled = doc && doc->CanPasteProperties(); break;
    // Lets another handler deal with an ID not known here. The return skips Enable, which would
    // otherwise disable the command.
    default: pCmdUI->ContinueRouting(); return;
  }
  pCmdUI->Enable(enabled);
}
