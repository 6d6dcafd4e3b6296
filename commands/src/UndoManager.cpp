/*
 * Keeps the undo and redo histories, each with its newest command at the back, behind one shared
 * manager object. Undo moves a command from the first list to the second, and Redo sends it back
 * through Push. The lock is recursive because Redo calls Push and Push calls TryMerge, each taking
 * it again; commands also run while it is held.
 */
#include "UndoManager.h"

#include "CaptionCommands.h"

namespace {
std::mutex g_undoInstanceLock;
CUndoManager* g_pUndoManager = nullptr;
}  // namespace

CUndoManager* CUndoManager::GetInstance() {
  std::lock_guard<std::mutex> guard(g_undoInstanceLock);
  if (g_pUndoManager == nullptr) g_pUndoManager = new CUndoManager();
  return g_pUndoManager;
}

void CUndoManager::DestroyInstance() {
  CUndoManager* manager = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_undoInstanceLock);
    manager = g_pUndoManager;
    g_pUndoManager = nullptr;
  }
  // Deleted after the instance lock is released, so the destructors of the stored commands do not
  // run under it.
  delete manager;
}

CUndoManager::~CUndoManager() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_undo.clear();
  m_redo.clear();
}

// Leaves m_redo untouched, because Redo itself comes through here; dropping the redo history after
// a new edit is a separate call to ClearRedo.
void CUndoManager::Push(CCommandHandle command) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The merge test comes first: a keystroke folded into the newest entry adds nothing, so it must
  // not cost the oldest entry its place.
  if (TryMerge(command)) {
    command.Release();
    return;
  }
  // At a limit of 3 with 3 entries, the oldest goes and the count stays at 3.
  if (static_cast<int32_t>(m_undo.size()) >= m_nDepthLimit) m_undo.pop_front();
  m_undo.push_back(command);
  command.Release();
}

void CUndoManager::Undo() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_undo.empty()) return;
  CCommandHandle command = m_undo.back();
  if (!command) return;
  // The command runs before either list changes, so it is still the newest undo entry while it
  // works. The local handle keeps it alive through the pop.
  command->Undo();
  m_redo.push_back(command);
  m_undo.pop_back();
}

void CUndoManager::Redo() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_redo.empty()) return;
  CCommandHandle command = m_redo.back();
  if (!command) return;  // the copy goes with the scope
  command->Redo();
  Push(command);
  m_redo.pop_back();
}

bool CUndoManager::CanUndo() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return !m_undo.empty();
}

bool CUndoManager::CanRedo() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return !m_redo.empty();
}

void CUndoManager::ClearRedo() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_redo.clear();
}

int32_t CUndoManager::GetUndoCount() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return static_cast<int32_t>(m_undo.size());
}

int32_t CUndoManager::GetRedoCount() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return static_cast<int32_t>(m_redo.size());
}

// Folds a caption edit into the newest entry when both concern the same caption and their kinds
// fit. A true result means the caller must not store the command.
bool CUndoManager::TryMerge(CCommandHandle command) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_undo.empty() || !command || !m_undo.back()) return false;
  const CString kName(u"EditCaptionInfo");
  CCommand* last = m_undo.back().Get();
  if (command->GetName() != kName || last->GetName() != kName) return false;
  auto* newer = dynamic_cast<CCommandEditCaptionInfo*>(command.Get());
  auto* older = dynamic_cast<CCommandEditCaptionInfo*>(last);
  if (newer == nullptr || older == nullptr) return false;
  if (newer->GetCaption() != older->GetCaption()) return false;
  const int32_t oldKind = older->GetEditKind();
  const int32_t newKind = newer->GetEditKind();
  bool merge = false;
  if ((oldKind == 0 || oldKind == 5) && newKind == 0) {
    CString newText = newer->GetAfterText();
    const CString oldText = older->GetAfterText();
    // One typed character at the end is recognised by cutting it off: after "ab", the text "abc"
    // shortens to "ab" and merges, but "abcd" shortens to "abc" and stays a separate entry. The
    // comparison ignores case.
    if (!newText.IsEmpty()) newText = newText.Left(newText.GetLength() - 1);
    merge = newText.CompareNoCase(oldText) == 0;
  } else if (oldKind == 1 && newKind == 1) {
    merge = true;
  }
  // The older entry stays in the list and takes over only the newer result, so one Undo reverts
  // both edits.
  if (merge) older->TakeAfterState(*newer);
  return merge;
}
