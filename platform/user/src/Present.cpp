// Presentation: headless, surfaces are the only output; on a display, the SDL presenter module
// (orvane_user_sdl.so beside this library) shows top-level windows and feeds their input. It is
// loaded on the first window presented, so headless programs never load SDL.
#include <dlfcn.h>
#include <stdlib.h>

#include <mutex>
#include <string>

#include "UserPrivate.h"

namespace {

// Entry points resolved by name from the module. present, destroy and pump are required before the
// table is used at all; each of the others may be null, so its wrapper tests it before the call.
struct CPresenter {
  void (*present)(HWND, const RECT*) = nullptr;
  void (*destroy)(CUserWindow*) = nullptr;
  bool (*pump)() = nullptr;
  bool (*settle)() = nullptr;
  void (*idle)() = nullptr;
  bool (*fakeMouse)(UINT, POINT, WPARAM) = nullptr;
  bool (*screenSize)(int*, int*) = nullptr;
  void (*threadEnded)() = nullptr;
  void (*raise)(HWND) = nullptr;
};

// The presenter's entry points, or none when headless or when the module cannot be loaded.
const CPresenter* Presenter() {
  static CPresenter presenter;
  static std::once_flag once;
  // Runs once per process: threads that arrive during the first call wait for it, and later calls
  // read the table without a lock. A failed load is final too and is not tried again.
  std::call_once(once, [] {
    if (UserState().headless) return;
    Dl_info info{};
    // dladdr names the file that contains this very function, so the module is looked for next to
    // it and not on the library search path. A library at /opt/a/x.so gives
    // /opt/a/orvane_user_sdl.so; a name without a slash gives ./orvane_user_sdl.so.
    if (!dladdr(reinterpret_cast<void*>(&UserPresentWindow), &info) || !info.dli_fname) return;
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/orvane_user_sdl.so";
    // RTLD_NOW makes an unresolved symbol fail here, where it is traced, and not at some later
    // call. The handle is never closed, because the table keeps pointers into the module.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      UserTrace("no display presenter: %s", dlerror());
      return;
    }
    CPresenter found;
    found.present = reinterpret_cast<void (*)(HWND, const RECT*)>(dlsym(module, "UserSdlPresentWindow"));
    found.destroy = reinterpret_cast<void (*)(CUserWindow*)>(dlsym(module, "UserSdlPresentDestroy"));
    found.pump = reinterpret_cast<bool (*)()>(dlsym(module, "UserSdlPresentPump"));
    found.settle = reinterpret_cast<bool (*)()>(dlsym(module, "UserSdlPresentSettle"));
    found.idle = reinterpret_cast<void (*)()>(dlsym(module, "UserSdlPresentIdle"));
    found.fakeMouse = reinterpret_cast<bool (*)(UINT, POINT, WPARAM)>(dlsym(module, "UserSdlFakeMouse"));
    found.screenSize = reinterpret_cast<bool (*)(int*, int*)>(dlsym(module, "UserSdlScreenSize"));
    found.threadEnded = reinterpret_cast<void (*)()>(dlsym(module, "UserSdlThreadEnded"));
    found.raise = reinterpret_cast<void (*)(HWND)>(dlsym(module, "UserSdlPresentRaise"));
    // Without the three required entries the static table stays all null, which the test of
    // present below reports as no presenter.
    if (found.present && found.destroy && found.pump) presenter = found;
  });
  return presenter.present ? &presenter : nullptr;
}

}  // namespace

void UserPresentWindow(HWND hwnd, const RECT* area) {
  if (const CPresenter* p = Presenter()) p->present(hwnd, area);
}

void UserPresentRaise(HWND hwnd) {
  if (UserState().headless) return;
  if (const CPresenter* p = Presenter(); p && p->raise) p->raise(hwnd);
}

void UserPresentDestroy(CUserWindow* w) {
  if (UserState().headless) return;
  if (const CPresenter* p = Presenter()) p->destroy(w);
}

bool UserPresentPump() {
  if (UserState().headless) return false;
  const CPresenter* p = Presenter();
  return p && p->pump();
}

bool UserPresentSettle() {
  if (UserState().headless) return false;
  const CPresenter* p = Presenter();
  if (!p) return false;
  // A module without a settle entry gets a plain pump instead, and the caller receives that
  // result.
  return p->settle ? p->settle() : p->pump();
}

void UserPresentIdle() {
  if (UserState().headless) return;
  if (const CPresenter* p = Presenter(); p && p->idle) p->idle();
}

bool UserPresentFakeMouse(UINT msg, POINT pt, WPARAM data) {
  if (UserState().headless) return false;
  const CPresenter* p = Presenter();
  return p && p->fakeMouse && p->fakeMouse(msg, pt, data);
}

void UserPresentThreadEnded() {
  if (UserState().headless) return;
  if (const CPresenter* p = Presenter(); p && p->threadEnded) p->threadEnded();
}

void UserAdoptDisplaySize() {
  static std::once_flag once;
  std::call_once(once, [] {
    // ORVANE_SCREEN only has to exist: even an empty value keeps the configured size.
    if (UserState().headless || getenv("ORVANE_SCREEN")) return;
    const CPresenter* p = Presenter();
    int width = 0, height = 0;
    if (!p || !p->screenSize || !p->screenSize(&width, &height) || width > 16384 || height > 16384) return;
    // Taken only after screenSize has returned, so the module is not called with the user lock
    // held. Both sides change under one lock.
    auto lock = UserLock();
    UserState().screenWidth = width;
    UserState().screenHeight = height;
  });
}
