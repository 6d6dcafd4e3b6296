#include "LensFunLibrary.h"

#include <mutex>
#include <string>

CLensFunLibrary::CLensFunLibrary() {
  WCHAR module[1024] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, 1024);
  std::u16string path(reinterpret_cast<const char16_t*>(module), length < 1024 ? length : 0);
  const size_t slash = path.find_last_of(u"/\\");
  if (slash == std::u16string::npos) return;
  path = path.substr(0, slash + 1) + u"LensFunWrapper.dll";
  m_module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
  if (!m_module) return;
  m_create = reinterpret_cast<CreateLensFunModWrapperProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(m_module, kCreateLensFunModWrapperName)));
}

CLensFunLibrary* CLensFunLibrary::GetInstance() {
  // Never destroyed: the library stays loaded until the process ends. Every caller sees the
  // instance only once it is fully made.
  static std::once_flag once;
  static CLensFunLibrary* instance = nullptr;
  std::call_once(once, [] { instance = new CLensFunLibrary(); });
  return instance;
}

CLensFunModWrapper* CLensFunLibrary::CreateModWrapper(LensFunWrapper::AutoLensCorrectionParams params) {
  CLensFunModWrapper* modifier = nullptr;
  if (m_create) {
    // The export consumes a copy of its own.
    LensFunWrapper::AutoLensCorrectionParams copy = params;
    LensFunWrapper::AddRefRecord(copy);
    modifier = m_create(copy);
  }
  LensFunWrapper::ReleaseRecord(params);
  return modifier;
}
