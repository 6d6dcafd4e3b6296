// Global hot keys: with a display, RegisterHotKey also grabs the key on the X root window through
// the module orvane_user_x11.so beside this library (loaded on the first registration), so the
// key reaches the program whichever window has the keyboard. Headless, hot keys stay in-process.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "UserPrivate.h"

namespace {

struct CHotKeyModule {
  DWORD (*grab)(HWND, int, UINT, UINT) = nullptr;
  void (*ungrab)(HWND, int, BOOL) = nullptr;
};

const CHotKeyModule* Module() {
  static CHotKeyModule module;
  static std::once_flag once;
  std::call_once(once, [] {
    if (UserState().headless) return;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&UserGlobalHotKeyGrab), &info) || !info.dli_fname) return;
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/orvane_user_x11.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      UserTrace("no global hot keys on the display: %s", dlerror());
      return;
    }
    CHotKeyModule found;
    found.grab = reinterpret_cast<DWORD (*)(HWND, int, UINT, UINT)>(dlsym(handle, "UserX11GrabHotKey"));
    found.ungrab = reinterpret_cast<void (*)(HWND, int, BOOL)>(dlsym(handle, "UserX11UngrabHotKey"));
    if (found.grab && found.ungrab) module = found;
  });
  return module.grab ? &module : nullptr;
}

}  // namespace

DWORD UserGlobalHotKeyGrab(HWND hwnd, int id, UINT mods, UINT vk) {
  const CHotKeyModule* m = Module();
  if (!m) return ERROR_SUCCESS;
  DWORD error = m->grab(hwnd, id, mods, vk);
  return error == ERROR_NOT_SUPPORTED ? ERROR_SUCCESS : error;  // no display connection: in-process
}

void UserGlobalHotKeyUngrab(HWND hwnd, int id, bool all) {
  if (UserState().headless) return;
  if (const CHotKeyModule* m = Module()) m->ungrab(hwnd, id, all ? TRUE : FALSE);
}
