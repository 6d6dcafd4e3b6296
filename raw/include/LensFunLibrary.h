// The process-wide loader of the lens-profile library "LensFunWrapper.dll" (from the program's
// folder), tried once at the first request; it makes lens modifiers from a lens record.
#pragma once

#include "LensFunWrapper.h"
#include "WinBase.h"

class CLensFunLibrary {
 public:
  static CLensFunLibrary* GetInstance();
  // A new modifier owned by the caller, or null (no library, or the library found no lens). The
  // record is taken by value: its references are the callee's and are dropped here.
  CLensFunModWrapper* CreateModWrapper(LensFunWrapper::AutoLensCorrectionParams params);
  bool IsLoaded() const { return m_create != nullptr; }

 private:
  CLensFunLibrary();
  HMODULE m_module = nullptr;
  CreateLensFunModWrapperProc m_create = nullptr;
};
