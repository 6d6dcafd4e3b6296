/*
 * Finds the toolkit's resource libraries in the Languages folder, indexes them by the language id
 * each one exports, and loads the one that is wanted. The constructors scan once, keeping paths
 * rather than loaded modules. LoadLanguageDll then holds a single module at a time and passes it
 * to the registered handler; the destructor frees it.
 */
#include "CodejockLanguageManger.h"

#include "DefaultFolders.h"

namespace {

struct LanguageCommand {
  int command;
  LANGID language;
};
// Both lookups read this table, so each command and each language may appear once; 0 means no
// match in either direction.
const LanguageCommand kCommands[] = {{35202, 2052}, {35203, 1028}, {35208, 1033},
                                     {35211, 1036}, {35212, 1031}, {35217, 1041}};

}  // namespace

const CAppServiceSlot<void (*)(HMODULE)> AppResourceModuleHandler{u"toolkit resource handler"};

CCodejockLanguageManger::CCodejockLanguageManger() { Scan(GetProgramFolder()); }

CCodejockLanguageManger::CCodejockLanguageManger(LPCWSTR programFolder) { Scan(CString(programFolder)); }

CCodejockLanguageManger::~CCodejockLanguageManger() {
  if (m_module) FreeLibrary(m_module);
  m_dlls.clear();
}

int CCodejockLanguageManger::CommandFromLanguage(LANGID language) {
  for (const auto& row : kCommands)
    if (row.language == language) return row.command;
  return 0;
}

LANGID CCodejockLanguageManger::LanguageFromCommand(int command) {
  for (const auto& row : kCommands)
    if (row.command == command) return row.language;
  return 0;
}

bool CCodejockLanguageManger::FindLanguageDll(LANGID language, LANGUAGE_DLL& dll) const {
  auto found = m_dlls.find(language);
  if (found == m_dlls.end()) return false;
  dll = found->second;
  return true;
}

// Gives 0 for a null module or one without the GetLangID export, which Scan takes as not being a
// language library.
LANGID CCodejockLanguageManger::GetDllLanguage(HMODULE module) {
  if (!module) return 0;
  typedef LANGID (*GetLangIDFunction)();
  // Through void (*)() so the cast to the export's real type is explicit.
  auto getLangId =
      reinterpret_cast<GetLangIDFunction>(reinterpret_cast<void (*)()>(GetProcAddress(module, "GetLangID")));
  return getLangId ? getLangId() : 0;
}

// Drops the previous module before loading. A null path or a failed load leaves no module, sets
// the language to 0 and still calls the handler, with null.
bool CCodejockLanguageManger::LoadLanguageDll(LPCWSTR path) {
  if (m_module) FreeLibrary(m_module);
  m_module = path ? LoadLibraryW(path) : nullptr;
  m_language = GetDllLanguage(m_module);
  // Without a handler the toolkit keeps its own texts.
  std::shared_ptr<ResourceModuleHandler> handler = GetAppService(AppResourceModuleHandler);
  if (handler && *handler) (*handler)(m_module);
  return m_module != nullptr;
}

bool CCodejockLanguageManger::SelectToolkitLanguage() {
  // The round trip lets through only languages with a command: 1033 gives 35208 and then 1033
  // again, while an unlisted one gives 0, which Scan never indexes.
  LANGID language = LanguageFromCommand(CommandFromLanguage(GetLanguage()));
  LANGUAGE_DLL dll;
  if (!FindLanguageDll(language, dll)) return false;
  return LoadLanguageDll(dll.strPath);
}

bool CCodejockLanguageManger::Scan(const CString& programFolder) {
  m_dlls.clear();
  // The module keeps its Windows name in the pattern; on this system the file may be the .so.
  for (LPCWSTR name : {u"XTPResource.dll", u"XTPResource.so"}) {
    CString pattern;
    pattern.Format(u"%s/Languages/%s", programFolder.GetString(), name);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      CString file(data.cFileName);
      // In a do-while loop, continue still evaluates the condition, so skipped files move the
      // search on to the next one.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || file == u"." || file == u"..") continue;
      CString path = programFolder + u"/Languages/" + file;
      HMODULE module = LoadLibraryW(path);
      if (!module) continue;
      LANGID language = GetDllLanguage(module);
      if (language != 0) {
        // A later library with the same language replaces the earlier one. m_language ends up as
        // that of the last library found, until LoadLanguageDll sets it.
        m_dlls[language] = LANGUAGE_DLL{CommandFromLanguage(language), path};
        m_language = language;
      }
      FreeLibrary(module);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return true;
}
