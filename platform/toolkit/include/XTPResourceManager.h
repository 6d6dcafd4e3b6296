// The toolkit's language resources. The toolkit takes its own texts (its dialogs, menus and
// tooltips) from a resource module handed to it, normally the language module
// "Languages/XTPResource.dll" beside the program; with none it keeps its built-in texts.
// The manager does not own the module: whoever loaded it frees it, after handing over another
// module or none.
#pragma once

#include "AfxString.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

class CXTPResourceManager {
 public:
  // Null hands the toolkit back its built-in texts.
  void SetResourceHandle(HMODULE hModule);
  HMODULE GetResourceHandle() const { return m_hModule; }
  // Loads the module at the path and uses it; FALSE (and the previous module kept) when it
  // does not load. The manager owns a module loaded this way and frees it when replaced.
  BOOL SetResourceFile(LPCTSTR lpszPath);
  // A string of the resource module; FALSE when there is no module or it lacks the id.
  BOOL LoadString(CString* pString, UINT nIDResource) const;

  ~CXTPResourceManager();

 private:
  HMODULE m_hModule = nullptr;
  HMODULE m_hOwnedModule = nullptr;
};

// The one manager of the process.
CXTPResourceManager* XTPResourceManager();
