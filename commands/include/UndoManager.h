// CUndoManager: the executed commands (undo list, oldest first) and the undone ones (redo list,
// most recently undone last), at most 200 undo entries. Consecutive caption typing folds into one
// entry (TryMerge).
//
// Threads: the manager is normally used from the UI thread, but a recording import can issue
// commands from another thread. Every operation takes the manager's lock, and a caller that needs
// several steps to stay together (the factory's create-clear-execute-push) holds GetLock() around
// them; the lock is recursive so that those steps can call back in.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>

#include "Command.h"

class CUndoManager {
 public:
  enum { kDepthLimit = 200 };

  static CUndoManager* GetInstance();
  static void DestroyInstance();

  void Push(CCommandHandle command);
  void Undo();
  void Redo();
  bool CanUndo();
  bool CanRedo();
  void ClearRedo();
  bool TryMerge(CCommandHandle command);

  int32_t GetUndoCount();
  int32_t GetRedoCount();
  std::recursive_mutex& GetLock() { return m_lock; }

 private:
  CUndoManager() = default;
  ~CUndoManager();

  std::recursive_mutex m_lock;
  std::list<CCommandHandle> m_undo;
  std::list<CCommandHandle> m_redo;
  int32_t m_nDepthLimit = kDepthLimit;
};
