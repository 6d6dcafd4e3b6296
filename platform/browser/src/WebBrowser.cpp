// "Shell.Explorer" is served from the moment this library is loaded; the engine behind it (the
// WebKitGTK module) is loaded on the first control made or the first BrowserControlAvailable
// call. Without the module, no control is made and BrowserControlAvailable answers FALSE.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "BrowserEngine.h"
#include "KernelExtras.h"

const IID DIID_DWebBrowserEvents2{0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};
const CLSID CLSID_WebBrowser{0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

#if !ORVANE_HAVE_WEBKITGTK

BOOL WINAPI BrowserControlAvailable() { return FALSE; }

#else

namespace {

struct CBrowserEngine {
  HRESULT (*create)(REFIID, void**) = nullptr;
  BOOL (*available)() = nullptr;
};

// The module's entry points, loaded once; null when it cannot be loaded.
const CBrowserEngine* BrowserEngine() {
  static CBrowserEngine engine;
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&BrowserControlAvailable), &info) || !info.dli_fname) return;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/orvane_browser_webkit.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      KernelTrace("browser", "no browser engine: %s", dlerror());
      return;
    }
    CBrowserEngine found;
    found.create = reinterpret_cast<HRESULT (*)(REFIID, void**)>(dlsym(module, "BrowserEngineCreate"));
    found.available = reinterpret_cast<BOOL (*)()>(dlsym(module, "BrowserEngineAvailable"));
    if (found.create && found.available) engine = found;
    else KernelTrace("browser", "the browser engine %s lacks its entry points", path.c_str());
  });
  return engine.create ? &engine : nullptr;
}

HRESULT CreateWebBrowser(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const CBrowserEngine* engine = BrowserEngine();
  return engine ? engine->create(riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
}

const bool g_registered = [] {
  ComRegisterInProcClass(CLSID_WebBrowser, CreateWebBrowser);
  ComRegisterProgID(u"Shell.Explorer", CLSID_WebBrowser);
  return true;
}();

}  // namespace

BOOL WINAPI BrowserControlAvailable() {
  const CBrowserEngine* engine = BrowserEngine();
  return engine && engine->available() ? TRUE : FALSE;
}

#endif
