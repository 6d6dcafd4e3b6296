// CCodejockLanguageManger: finds the UI toolkit's language resource module in the program's
// Languages folder, learns its language and loads it into the toolkit's resource manager.
// The module is "XTPResource.dll" (loaded as XTPResource.so beside it); its language comes from
// its exported GetLangID. Shared objects carry no version or resource tables, so a module
// without GetLangID has language 0 here and is not recorded.
#pragma once

#include <map>

#include "AfxString.h"
#include "AppContext.h"
#include "windows.h"

struct LANGUAGE_DLL {
  int nCommand;  // the menu command selecting this language, 0 when it has none
  CString strPath;
};

extern const CAppServiceSlot<void (*)(HMODULE)> AppResourceModuleHandler;

class CCodejockLanguageManger {
 public:
  // Receives the module the toolkit should take its texts from (null: its own); the program puts
  // the toolkit's resource manager into its context (AppResourceModuleHandler).
  typedef void (*ResourceModuleHandler)(HMODULE module);

  CCodejockLanguageManger();
  // Scans programFolder + "/Languages" instead of the program's own folder.
  explicit CCodejockLanguageManger(LPCWSTR programFolder);
  virtual ~CCodejockLanguageManger();
  CCodejockLanguageManger(const CCodejockLanguageManger&) = delete;
  CCodejockLanguageManger& operator=(const CCodejockLanguageManger&) = delete;

  LANGID GetLanguage() const { return m_language; }
  static int CommandFromLanguage(LANGID language);
  static LANGID LanguageFromCommand(int command);
  bool FindLanguageDll(LANGID language, LANGUAGE_DLL& dll) const;
  bool LoadLanguageDll(LPCWSTR path);
  static LANGID GetDllLanguage(HMODULE module);
  HMODULE GetModule() const { return m_module; }
  // The main frame's choice at creation: the DLL of the current language, when the table has it.
  bool SelectToolkitLanguage();

 private:
  bool Scan(const CString& programFolder);

  HMODULE m_module = nullptr;
  LANGID m_language = 1033;
  std::map<LANGID, LANGUAGE_DLL> m_dlls;
};
