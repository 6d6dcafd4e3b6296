// The clipboard, in-process: one store for every thread of the program. Text formats are
// converted into each other when asked for (as Windows synthesises them).
#include <map>
#include <mutex>
#include <vector>

#include "UserPrivate.h"
#include "WinGdi.h"
#include "WinGlobal.h"
#include "WinText.h"

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif

namespace {

struct CClipboard {
  // Functions whose names end in Locked expect the caller to hold this mutex already; they don't
  // take it themselves.
  std::recursive_mutex lock;
  bool open = false;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  // Taken from openWindow by EmptyClipboard, and kept after CloseClipboard so that promised data
  // can still be requested from it.
  HWND owner = nullptr;
  // A null handle marks a format that is promised but not rendered yet. A format appears at most
  // once, because SetClipboardData overwrites an existing slot.
  std::vector<std::pair<UINT, HANDLE>> formats;  // in the order they were set
  std::vector<HANDLE> synthesized;                // conversions made for readers, freed with the data
  // Goes up on each successful EmptyClipboard and SetClipboardData, not on open or close. From 1,
  // one empty and two sets give 4.
  DWORD sequence = 1;
};

CClipboard& Board() {
  static CClipboard* b = new CClipboard;  // lives to the end of the process
  return *b;
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT; }
bool IsGdiFormat(UINT f) {
  return f == CF_BITMAP || f == CF_PALETTE || f == CF_ENHMETAFILE || (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST);
}

// Releases a handle the way its format requires: GDI objects through DeleteObject, other formats
// through GlobalFree. Handles in the private range are left alone, so whoever set them must free
// them. Null, meaning a promised format, is ignored.
void FreeData(UINT format, HANDLE h) {
  if (h == nullptr) return;
  if (IsGdiFormat(format)) {
    DeleteObject((HGDIOBJ)h);
  } else if (!(format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST)) {
    GlobalFree((HGLOBAL)h);
  }
}

// The pointer goes into the formats vector, so it is valid only until that vector changes or the
// lock is released. A non-null result may still point to a null handle, when the format is
// promised.
HANDLE* FindLocked(CClipboard& b, UINT format) {
  for (auto& f : b.formats)
    if (f.first == format) return &f.second;
  return nullptr;
}

// Ownership of the open clipboard is tested by thread alone; the window passed to OpenClipboard
// plays no part here.
bool CallerOpenedLocked(CClipboard& b) { return b.open && b.openThread == UserThreadId(); }

// The text source a text format may be made from, or 0.
UINT TextSourceLocked(CClipboard& b, UINT wanted) {
  if (!IsText(wanted)) return 0;
  // Unicode comes first because converting to a code page can lose characters. With CF_TEXT and
  // CF_OEMTEXT stored, a request for CF_UNICODETEXT is made from CF_TEXT.
  static const UINT kOrder[] = {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};
  for (UINT f : kOrder)
    if (f != wanted && FindLocked(b, f) != nullptr) return f;
  return 0;
}

// Converts through UTF-16 in both directions, so CF_TEXT to CF_OEMTEXT takes two steps. The result
// is a new movable block that the caller must keep track of; the source block is only read.
HGLOBAL ConvertText(UINT from, HANDLE hFrom, UINT to) {
  const void* src = GlobalLock((HGLOBAL)hFrom);
  if (src == nullptr) return nullptr;
  SIZE_T size = GlobalSize((HGLOBAL)hFrom);
  std::u16string wide;
  if (from == CF_UNICODETEXT) {
    // The scan stops at the terminator or at the end of the block, so unterminated data is not
    // overrun. A 7-byte block gives at most 3 units, and the odd byte is ignored.
    const char16_t* s = (const char16_t*)src;
    size_t n = 0, max = size / sizeof(char16_t);
    while (n < max && s[n] != 0) ++n;
    wide.assign(s, n);
  } else {
    const char* s = (const char*)src;
    size_t n = 0;
    while (n < size && s[n] != 0) ++n;
    // MultiByteToWideChar treats a zero length as an error, so empty text skips it and stays an
    // empty string.
    if (n > 0) {
      UINT cp = from == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
      // The first call measures and the second fills. As the length is passed explicitly, the
      // output carries no terminator; one is added when the destination is written.
      int len = MultiByteToWideChar(cp, 0, s, (int)n, nullptr, 0);
      wide.resize(len > 0 ? len : 0);
      if (len > 0) MultiByteToWideChar(cp, 0, s, (int)n, (LPWSTR)wide.data(), len);
    }
  }
  GlobalUnlock((HGLOBAL)hFrom);
  HGLOBAL h = nullptr;
  if (to == CF_UNICODETEXT) {
    // One extra unit holds the terminator: "Hi" needs (2 + 1) * 2 = 6 bytes.
    h = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
    if (h == nullptr) return nullptr;
    char16_t* d = (char16_t*)GlobalLock(h);
    std::copy(wide.begin(), wide.end(), d);
    d[wide.size()] = 0;
  } else {
    UINT cp = to == CF_OEMTEXT ? CP_OEMCP : CP_ACP;
    int len = wide.empty() ? 0 : WideCharToMultiByte(cp, 0, (LPCWSTR)wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    if (len < 0) len = 0;
    h = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)len + 1);
    if (h == nullptr) return nullptr;
    char* d = (char*)GlobalLock(h);
    if (len > 0) WideCharToMultiByte(cp, 0, (LPCWSTR)wide.data(), (int)wide.size(), d, len, nullptr, nullptr);
    d[len] = 0;
  }
  GlobalUnlock(h);
  return h;
}

}  // namespace

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  if (b.open) {
    // Opening again from the window (or thread) that holds it succeeds, as on Windows.
    if (b.openThread == UserThreadId() && b.openWindow == hWndNewOwner) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  b.open = true;
  b.openThread = UserThreadId();
  b.openWindow = hWndNewOwner;
  return TRUE;
}

BOOL WINAPI CloseClipboard() {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  if (!CallerOpenedLocked(b)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  b.open = false;
  b.openThread = 0;
  b.openWindow = nullptr;
  return TRUE;
}

// Frees the stored data and makes the window that opened the clipboard its owner. If it was opened
// with a null window, there is no owner afterwards, and so nobody to ask for promised data.
BOOL WINAPI EmptyClipboard() {
  CClipboard& b = Board();
  HWND oldOwner = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(b.lock);
    if (!CallerOpenedLocked(b)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    oldOwner = b.owner;
    for (auto& f : b.formats) FreeData(f.first, f.second);
    for (HANDLE h : b.synthesized) GlobalFree((HGLOBAL)h);
    b.formats.clear();
    b.synthesized.clear();
    b.owner = b.openWindow;
    ++b.sequence;
  }
  // Sent after the lock is released, since the window may belong to another thread whose handler
  // calls clipboard functions and would otherwise block on it. The old owner may have been
  // destroyed meanwhile, hence IsWindow.
  if (oldOwner != nullptr && IsWindow(oldOwner)) SendMessageW(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  if (!CallerOpenedLocked(b)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (uFormat == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Setting a text format replaces conversions made from the old text.
  if (IsText(uFormat)) {
    // Handles that readers got earlier from a conversion become invalid here.
    for (HANDLE h : b.synthesized) GlobalFree((HGLOBAL)h);
    b.synthesized.clear();
  }
  if (HANDLE* slot = FindLocked(b, uFormat)) {
    // Setting the same handle again must not free it, or the slot would keep a dead handle.
    if (*slot != hMem) FreeData(uFormat, *slot);
    *slot = hMem;
  } else {
    b.formats.emplace_back(uFormat, hMem);
  }
  ++b.sequence;
  // A NULL handle promises the data later (WM_RENDERFORMAT); the call returns NULL then too.
  return hMem;
}

// Returns the stored handle, asks the owner to render a promised one, or converts from another
// text format. The clipboard keeps ownership of what it returns, so callers must not free it.
HANDLE WINAPI GetClipboardData(UINT uFormat) {
  CClipboard& b = Board();
  HWND renderOwner = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(b.lock);
    if (!CallerOpenedLocked(b)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    if (HANDLE* slot = FindLocked(b, uFormat)) {
      if (*slot != nullptr) return *slot;
      renderOwner = b.owner;
    }
  }
  if (renderOwner != nullptr) {
    // Delayed rendering: the owner calls SetClipboardData from its handler.
    SendMessageW(renderOwner, WM_RENDERFORMAT, uFormat, 0);
    std::lock_guard<std::recursive_mutex> g(b.lock);
    HANDLE* slot = FindLocked(b, uFormat);
    return slot != nullptr ? *slot : nullptr;
  }
  std::lock_guard<std::recursive_mutex> g(b.lock);
  UINT from = TextSourceLocked(b, uFormat);
  if (from == 0) return nullptr;
  HANDLE hFrom = *FindLocked(b, from);
  if (hFrom == nullptr) return nullptr;
  HGLOBAL h = ConvertText(from, hFrom, uFormat);
  // Recorded so that EmptyClipboard or the next text set can free it.
  if (h != nullptr) b.synthesized.push_back(h);
  return h;
}

// Works without opening the clipboard, and counts promised formats and text that could be
// converted.
BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  return FindLocked(b, format) != nullptr || TextSourceLocked(b, format) != 0;
}

namespace {
// Stored formats come first, in the order they were set, then the text formats that can be made
// from them. With only CF_TEXT stored, the list is CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT.
std::vector<UINT> AllFormatsLocked(CClipboard& b) {
  std::vector<UINT> out;
  for (auto& f : b.formats) out.push_back(f.first);
  static const UINT kText[] = {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};
  for (UINT f : kText)
    if (FindLocked(b, f) == nullptr && TextSourceLocked(b, f) != 0) out.push_back(f);
  return out;
}
}  // namespace

int WINAPI CountClipboardFormats() {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  return (int)AllFormatsLocked(b).size();
}

UINT WINAPI EnumClipboardFormats(UINT format) {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  if (!CallerOpenedLocked(b)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  // Zero is returned both at the end of the list and on failure; clearing the error lets the
  // caller tell them apart.
  SetLastError(ERROR_SUCCESS);
  std::vector<UINT> all = AllFormatsLocked(b);
  if (format == 0) return all.empty() ? 0 : all.front();
  // The last format, or one not in the list, falls through to 0. The list is rebuilt on each call,
  // so changing the clipboard during an enumeration can alter the sequence.
  for (size_t i = 0; i + 1 < all.size(); ++i)
    if (all[i] == format) return all[i + 1];
  return 0;
}

HWND WINAPI GetClipboardOwner() {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  return b.owner;
}

HWND WINAPI GetOpenClipboardWindow() {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  return b.open ? b.openWindow : nullptr;
}

DWORD WINAPI GetClipboardSequenceNumber() {
  CClipboard& b = Board();
  std::lock_guard<std::recursive_mutex> g(b.lock);
  return b.sequence;
}

UINT WINAPI RegisterClipboardFormatW(LPCWSTR lpszFormat) {
  // Registered formats share the atoms of registered messages, as on Windows.
  return RegisterWindowMessageW(lpszFormat);
}

int WINAPI GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount) {
  // Registered names use values 0xC000 to 0xFFFF; predefined formats lie below and yield 0.
  if (format < 0xC000 || format > 0xFFFF || lpszFormatName == nullptr || cchMaxCount <= 0) return 0;
  UString name;
  {
    auto lk = UserLock();
    name = UserAtomNameLocked((ATOM)format);
  }
  if (name.empty()) return 0;
  // Leaves room for the terminator and cuts longer names: "Hello" with a count of 4 gives "Hel"
  // and returns 3.
  int n = (int)std::min<size_t>(name.size(), (size_t)cchMaxCount - 1);
  std::copy(name.begin(), name.begin() + n, lpszFormatName);
  lpszFormatName[n] = 0;
  return n;
}
