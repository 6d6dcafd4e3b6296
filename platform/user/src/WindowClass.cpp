// Window classes. Built-in control classes are registered by their own libraries as ordinary
// CS_GLOBALCLASS classes; the module handle is not part of a class's identity here.
#include <algorithm>
#include <cstring>

#include "UserPrivate.h"
#include "Utf.h"

// Keeps the process's list of window classes and answers questions about them. Registration copies
// the caller's description into a shared CUserClass record, gives it an atom and appends it to the
// list in UserState; lookups by name or atom then find that record. The class-long functions start
// from a window instead and read or change the record its cls points to, so a change is seen
// through every window sharing that class. List and records are touched under UserLock, which the
// Locked helpers leave to their callers.
void UserEnsureSystemClasses();

namespace {

// Accepts either a string or an atom packed into the pointer value, so the integer test must come
// before anything dereferences name. Strings match without regard to case. Returns a shared
// reference, or null if nothing matches.
std::shared_ptr<CUserClass> FindClassLocked(LPCWSTR name) {
  auto& s = UserState();
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (auto& c : s.classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  UString n(name);
  for (auto& c : s.classes)
    if (UserEqualNoCase(c->name, n)) return c;
  return nullptr;
}

}  // namespace

std::shared_ptr<CUserClass> UserFindClassLocked(LPCWSTR name) { return FindClassLocked(name); }

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0 ||
      wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto lock = UserLock();
  // An integer cannot name a new class, and a name differing only in case from a registered one
  // counts as a duplicate.
  if (IS_INTRESOURCE(wc->lpszClassName) || FindClassLocked(wc->lpszClassName)) {
    SetLastError(IS_INTRESOURCE(wc->lpszClassName) ? ERROR_INVALID_PARAMETER : ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<CUserClass>();
  c->name = wc->lpszClassName;
  c->wc = *wc;
  // A string menu name is copied so the record does not depend on the caller's buffer; an integer
  // resource ID has no text to copy and stays as it is.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menuName = wc->lpszMenuName;
    c->wc.lpszMenuName = c->menuName.c_str();
  }
  // This pointer, like the menu one, refers to the record's own string, so changing name or
  // copying the record would leave it stale.
  c->wc.lpszClassName = c->name.c_str();
  c->extra.assign(wc->cbClsExtra, 0);
  // The atom is obtained before the class joins the list, so a failure here leaves the list
  // unchanged.
  c->atom = UserAddAtomLocked(c->name);
  if (!c->atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  UserState().classes.push_back(c);
  UserTrace("RegisterClass %s -> %04x", Utf16ToUtf8(c->name).c_str(), c->atom);
  return c->atom;
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The older structure has no small icon, hence the trailing null.
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
  auto lock = UserLock();
  auto c = FindClassLocked(name);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  auto& v = UserState().classes;
  // c is a separate reference, not an element of the vector, so the value being compared stays
  // intact while remove shifts entries.
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR name, LPWNDCLASSEXW out) {
  UserEnsureSystemClasses();
  auto lock = UserLock();
  auto c = FindClassLocked(name);
  if (!c || !out) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = c->wc;
  // Registration refuses a zero atom, so this doubles as a true result.
  return c->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE inst, LPCWSTR name, LPWNDCLASSW out) {
  WNDCLASSEXW ex{};
  if (!out || !GetClassInfoExW(inst, name, &ex)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *out = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                   ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int max) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !buffer || max <= 0) return 0;
  const UString& n = w->cls->name;
  // One slot is kept for the terminator: a six-character name with max 4 copies three characters
  // and returns 3.
  int len = std::min<int>(static_cast<int>(n.size()), max - 1);
  std::copy(n.begin(), n.begin() + len, buffer);
  buffer[len] = 0;
  return len;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return 0;
  CUserClass& c = *w->cls;
  if (index >= 0) {
    // The whole pointer-sized value must fit: with 16 extra bytes and 8-byte pointers, index 8
    // passes and 9 fails.
    if (index + sizeof(LONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    // memcpy is used because the byte offset need not be aligned.
    memcpy(&v, c.extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.wc.lpszMenuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.wc.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.wc.hCursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.wc.hIcon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.wc.hIconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.wc.hInstance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.wc.lpfnWndProc);
    case GCL_CBWNDEXTRA: return c.wc.cbWndExtra;
    case GCL_CBCLSEXTRA: return c.wc.cbClsExtra;
    case GCL_STYLE: return c.wc.style;
    case GCW_ATOM: return c.atom;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return 0;
  CUserClass& c = *w->cls;
  ULONG_PTR old = 0;
  if (index >= 0) {
    if (index + sizeof(LONG_PTR) > c.extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    memcpy(&old, c.extra.data() + index, sizeof old);
    memcpy(c.extra.data() + index, &value, sizeof value);
    return old;
  }
  // Fewer fields can be written than read: menu name, module, atom and extra sizes fall through to
  // the invalid index error.
  switch (index) {
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c.wc.hbrBackground);
      c.wc.hbrBackground = reinterpret_cast<HBRUSH>(value);
      return old;
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c.wc.hCursor);
      c.wc.hCursor = reinterpret_cast<HCURSOR>(value);
      return old;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c.wc.hIcon);
      c.wc.hIcon = reinterpret_cast<HICON>(value);
      return old;
    case GCLP_HICONSM:
      old = reinterpret_cast<ULONG_PTR>(c.wc.hIconSm);
      c.wc.hIconSm = reinterpret_cast<HICON>(value);
      return old;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c.wc.lpfnWndProc);
      c.wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GCL_STYLE:
      old = c.wc.style;
      c.wc.style = static_cast<UINT>(value);
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// The result is cut to 32 bits, so 64-bit pointers and handles need the Ptr form.
DWORD WINAPI GetClassLongW(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrW(hwnd, index)); }
DWORD WINAPI SetClassLongW(HWND hwnd, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtrW(hwnd, index, value));
}
