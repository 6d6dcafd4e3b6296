// CCommand: one undoable change of the open project. A command captures what it needs when it is
// made, changes the document in Execute, restores it in Undo and re-applies it in Redo. Commands
// live on the heap and are held only through counted handles (the undo lists, the factory).
#pragma once

#include "AfxString.h"
#include "RefHandle.h"

class CCommand {
 public:
  virtual ~CCommand() = default;
  virtual void Execute() = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual CString GetName() const = 0;

 protected:
  CCommand() = default;
  CCommand(const CCommand&) = delete;
  CCommand& operator=(const CCommand&) = delete;
};

using CCommandHandle = CRefHandle<CCommand>;

#ifndef WM_MX_UNDO_CHANGED
#define WM_MX_UNDO_CHANGED (WM_USER + 232)
#endif
