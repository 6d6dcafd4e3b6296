// Module loading over dlopen: ".dll" names map to ".so" files, the executable's folder is
// searched first, and other stand-ins may serve built-in modules.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <mutex>

#include "KernelCrash.h"
#include "KernelExtras.h"
#include "KernelPath.h"
#include "Utf.h"
#include "WinBase.h"

namespace {

// One entry of the module table. A loaded library has library set and lookup null; a built-in
// module has the reverse, and the functions below branch on which it is.
struct CModule {
  void* library = nullptr;  // dlopen handle; null for built-in modules
  std::string path;         // the loaded file (or a name in the executable's folder)
  std::string key;          // lower-case base name without extension
  KERNEL_PROC_LOOKUP lookup = nullptr;
  // Counts the loads of a library not yet matched by FreeLibrary; for built-in modules it stays at
  // 1.
  int references = 0;
};

// Stands for the executable, which has no entry in g_modules. It lies below the first value of
// g_nextModule, so no table handle can equal it.
const uintptr_t kExecutableModule = 0x400000;

// Guards g_modules and g_nextModule. It is not recursive, so code holding it must not call a
// function here that takes it.
std::mutex g_moduleLock;
std::map<uintptr_t, CModule> g_modules;
// Only moves up, so the handle of an unloaded module is not given to a later one.
uintptr_t g_nextModule = 0x10000000;

// Changes only A to Z, which leaves the bytes of UTF-8 sequences as they are whatever the locale.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For a file directly under the root this is empty, so adding "/" and a name still gives a path
// from the root.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// "Foo.DLL", "Foo.so", "foo" -> "foo".
std::string ModuleKey(const std::string& path) {
  std::string base = LowerAscii(BaseName(path));
  for (const char* ext : {".dll", ".so"}) {
    size_t n = strlen(ext);
    // Strips one extension at most, and never the whole name: "foo.dll.so" gives "foo.dll", and
    // ".so" stays ".so".
    if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) return base.substr(0, base.size() - n);
  }
  return base;
}

// The file name to load: ".dll" becomes ".so", and a name with no extension gets ".so".
std::string SharedObjectName(std::string path) {
  // Only the base name is tested, so a dot in a folder does not count: "plug.d/Foo" becomes
  // "plug.d/Foo.so". Any other extension is kept.
  std::string base = BaseName(path);
  std::string lower = LowerAscii(base);
  if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0)
    path.replace(path.size() - 4, 4, ".so");
  else if (base.find('.') == std::string::npos)
    path += ".so";
  return path;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void Trace(const std::string& text) {
  OutputDebugStringA(("kernel: " + text + "\n").c_str());
}

// Call with g_moduleLock held.
HMODULE AddReference(void* library, const std::string& path) {
  // dlopen returns the same handle for a library already loaded and raises its own count. After a
  // second load references is 2 and the extra system count is given back, so the one dlclose in
  // FreeLibrary matches.
  for (auto& [handle, module] : g_modules)
    if (library && module.library == library) {
      ++module.references;
      dlclose(library);  // the table holds one system reference per module
      return (HMODULE)handle;
    }
  uintptr_t handle = g_nextModule;
  g_nextModule += 0x10000;
  CModule& module = g_modules[handle];
  module.library = library;
  module.path = path;
  module.key = ModuleKey(path);
  module.references = 1;
  return (HMODULE)handle;
}

// The system modules whose exports the kernel serves itself.
void RegisterSystemModules() {
  static std::once_flag once;
  // The registrations take g_moduleLock, so this must be called before the caller locks it.
  std::call_once(once, [] {
    KernelRegisterBuiltinModule(u"kernel32.dll", KernelLookupKernel32);
    KernelRegisterBuiltinModule(u"dbghelp.dll", KernelLookupDbgHelp);
  });
}

}  // namespace

// Compares resolved paths, so a symbolic link or a relative path still finds its module. Adds no
// reference; null means that no loaded module comes from this file.
HMODULE KernelModuleOfFile(const std::string& nativePath) {
  char resolved[4096];
  std::string path = realpath(nativePath.c_str(), resolved) ? std::string(resolved) : nativePath;
  if (path == KernelExecutablePath()) return (HMODULE)kExecutableModule;
  std::lock_guard<std::mutex> lock(g_moduleLock);
  for (auto& [handle, module] : g_modules) {
    // The path of a built-in module is only a made-up name, so it is not compared.
    if (!module.library) continue;
    std::string loaded = realpath(module.path.c_str(), resolved) ? std::string(resolved) : module.path;
    if (loaded == path) return (HMODULE)handle;
  }
  return nullptr;
}

// Registering the same key again swaps the lookup and keeps the handle, so handles already given
// out stay valid. A loaded library of that name is not replaced but gets a separate entry beside
// it.
HMODULE KernelRegisterBuiltinModule(LPCWSTR lpModuleName, KERNEL_PROC_LOOKUP lookup) {
  if (!lpModuleName || !lookup) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = KernelNativePath(lpModuleName);
  std::lock_guard<std::mutex> lock(g_moduleLock);
  std::string key = ModuleKey(name);
  for (auto& [handle, module] : g_modules)
    if (module.lookup && module.key == key) {
      module.lookup = lookup;
      return (HMODULE)handle;
    }
  uintptr_t handle = g_nextModule;
  g_nextModule += 0x10000;
  CModule& module = g_modules[handle];
  module.path = FolderOf(KernelExecutablePath()) + "/" + BaseName(name);
  module.key = key;
  module.lookup = lookup;
  module.references = 1;  // built-in modules stay
  return (HMODULE)handle;
}

// Tries built-in modules first, then the program's folder, then the name as given. The handle and
// flags arguments are ignored.
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD) {
  RegisterSystemModules();
  std::string name = KernelNativePath(lpLibFileName);
  // A null name arrives here as an empty string too.
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    std::string key = ModuleKey(name);
    // Only the base name counts, so a built-in module is found whatever folder the caller gave. No
    // reference is added, as FreeLibrary does not count these either.
    for (auto& [handle, module] : g_modules)
      if (module.lookup && module.key == key) return (HMODULE)handle;
  }
  std::string file = SharedObjectName(name);
  std::vector<std::string> candidates;
  const std::string programFolder = FolderOf(KernelExecutablePath());
  if (file[0] == '/') {
    candidates.push_back(file);
  } else {
    candidates.push_back(programFolder + "/" + file);
    // A bare name keeps no slash, which makes dlopen search the system's library folders; a name
    // with a folder is taken from the current folder.
    candidates.push_back(file.find('/') == std::string::npos ? file : "./" + file);
  }
  std::string lastError;
  for (const std::string& candidate : candidates) {
    bool onDisk = IsFile(candidate);
    // A bare name may still be found by dlopen's own search, so only candidates with a path are
    // skipped when no file is there.
    if (!onDisk && candidate.find('/') != std::string::npos) continue;
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the global scope.
    void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* error = dlerror();
      lastError = error ? error : candidate;
      // A file that is there but does not load ends the search, so the caller learns that it is
      // bad and not that it is missing.
      if (onDisk) {
        Trace("cannot load " + candidate + ": " + lastError);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
      }
      continue;
    }
    std::string loadedPath = candidate;
    link_map* map = nullptr;
    // For a bare name the linker knows which file it chose; that path serves GetModuleFileNameW
    // and KernelModuleOfFile.
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) loadedPath = map->l_name;
    // Taken only after dlopen, because the library's constructors run inside it and may call these
    // functions themselves.
    std::lock_guard<std::mutex> lock(g_moduleLock);
    return AddReference(library, loadedPath);
  }
  Trace("module not found: " + name + (lastError.empty() ? "" : " (" + lastError + ")"));
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string wide = Utf8ToUtf16(lpLibFileName);
  return LoadLibraryExW(wide.c_str(), nullptr, 0);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  uintptr_t handle = (uintptr_t)hLibModule;
  if (handle == kExecutableModule) return TRUE;
  void* library = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    auto it = g_modules.find(handle);
    if (it == g_modules.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Built-in modules and the executable are never unloaded; freeing them just succeeds.
    if (it->second.lookup) return TRUE;
    if (--it->second.references > 0) return TRUE;
    // The entry goes first, so no other thread can find the handle while the library unloads.
    // dlclose then runs without the lock, since the library's destructors may call back into these
    // functions.
    library = it->second.library;
    g_modules.erase(it);
  }
  dlclose(library);
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (!lpProcName) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  uintptr_t handle = (uintptr_t)hModule;
  // A null handle or the executable's searches the global scope: the program and the libraries it
  // was linked with.
  void* library = RTLD_DEFAULT;
  KERNEL_PROC_LOOKUP lookup = nullptr;
  if (handle != kExecutableModule && handle != 0) {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    auto it = g_modules.find(handle);
    if (it == g_modules.end()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    library = it->second.library;
    lookup = it->second.lookup;
  }
  // Called with the lock released, so a lookup may use the module functions.
  if (lookup) {
    FARPROC proc = lookup(lpProcName);
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
  }
  // An ordinal is a small number in place of a pointer, and dlsym would read it as a string
  // address.
  if (IS_INTRESOURCE(lpProcName)) {  // ordinals exist only for built-in modules
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = dlsym(library, lpProcName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return (HMODULE)kExecutableModule;
  RegisterSystemModules();
  std::string key = ModuleKey(KernelNativePath(lpModuleName));
  // The executable's own name is matched before the table, so it wins over a module with the same
  // key.
  if (key == ModuleKey(KernelExecutablePath())) return (HMODULE)kExecutableModule;
  std::lock_guard<std::mutex> lock(g_moduleLock);
  // Compares keys only, so the folder is ignored and the lowest handle wins among equal names.
  // Adds no reference: the handle lasts only as long as the loads behind it.
  for (auto& [handle, module] : g_modules)
    if (module.key == key) return (HMODULE)handle;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::string path;
  uintptr_t handle = (uintptr_t)hModule;
  if (handle == 0 || handle == kExecutableModule) {
    path = KernelExecutablePath();
  } else {
    std::lock_guard<std::mutex> lock(g_moduleLock);
    auto it = g_modules.find(handle);
    if (it == g_modules.end()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = it->second.path;
  }
  std::u16string text = Utf8ToUtf16(path);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs room too: a path of 10 units with nSize 10 is cut to 9 and returns 10,
  // while nSize 11 holds it all and also returns 10. The last error tells the two apart.
  if (text.size() >= nSize) {
    // Cut to fit, still terminated; the full size tells the caller it was cut.
    text.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  text.copy(lpFilename, text.size());
  lpFilename[text.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return (DWORD)text.size();
}
