// Item identifier lists: one item of our own layout, then the empty terminator.
//   USHORT cb | DWORD kind | WCHAR path[] (NUL-terminated, file-system items only) || USHORT 0
#include <cstdlib>
#include <cstring>
#include <string>

#include "ShellDialogPrivate.h"
#include "ShlObj.h"
#include "WinBase.h"

namespace {

// The tags mark items built by Make; ReadList reports an item with another tag as not ours.
const DWORD kFileSystem = 0x5046524Fu;  // "ORFP"
const DWORD kComputer = 0x4346524Fu;    // "ORFC"
// Summed from the fields, not taken from a struct, so no padding slips in: the tag starts right
// after the 2-byte size.
const size_t kHeader = sizeof(USHORT) + sizeof(DWORD);

// For "/tmp" cb is 6 + 5 * 2 = 16, and 18 bytes are allocated. cb counts the header and the path
// with its NUL, but not the closing empty item. calloc's zeros supply both that NUL and the
// closing item, so neither is written. A size that does not fit the USHORT gives null.
PIDLIST_ABSOLUTE Make(DWORD kind, const std::u16string& path) {
  size_t cb = kHeader + (kind == kFileSystem ? (path.size() + 1) * sizeof(WCHAR) : 0);
  if (cb > 0xFFFF) return nullptr;
  BYTE* p = static_cast<BYTE*>(calloc(1, cb + sizeof(USHORT)));
  if (p == nullptr) return nullptr;
  USHORT size = static_cast<USHORT>(cb);
  memcpy(p, &size, sizeof(size));
  memcpy(p + sizeof(USHORT), &kind, sizeof(kind));
  if (kind == kFileSystem) memcpy(p + kHeader, path.data(), path.size() * sizeof(WCHAR));
  return reinterpret_cast<PIDLIST_ABSOLUTE>(p);
}

// The pointer must not be null; callers test it first. memcpy reads the size without assuming
// alignment.
USHORT FirstSize(PCUIDLIST_ABSOLUTE pidl) {
  USHORT cb;
  memcpy(&cb, pidl, sizeof(cb));
  return cb;
}

}  // namespace

namespace ShellDialog {

PIDLIST_ABSOLUTE MakeFolderList(const std::u16string& path) { return Make(kFileSystem, path); }
PIDLIST_ABSOLUTE MakeComputerList() { return Make(kComputer, u""); }

// 1 file-system item (path filled), 0 the computer, -1 not one of ours.
int ReadList(PCUIDLIST_ABSOLUTE pidl, std::u16string& path) {
  path.clear();
  if (pidl == nullptr) return -1;
  USHORT cb = FirstSize(pidl);
  if (cb == 0) {
    // The empty list is the desktop.
    WCHAR desktop[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop))) return -1;
    path = desktop;
    return 1;
  }
  // An item too short for the tag is rejected before the tag is read.
  if (cb < kHeader) return -1;
  DWORD kind;
  memcpy(&kind, reinterpret_cast<const BYTE*>(pidl) + sizeof(USHORT), sizeof(kind));
  if (kind == kComputer) return 0;
  if (kind != kFileSystem) return -1;
  // The item's own size bounds the loop, so text without a NUL ends with the item. With cb 16
  // there are (16 - 6) / 2 = 5 units, and the fifth, the NUL, stops the copy.
  size_t chars = (cb - kHeader) / sizeof(WCHAR);
  const BYTE* text = reinterpret_cast<const BYTE*>(pidl) + kHeader;
  for (size_t i = 0; i < chars; ++i) {
    WCHAR c;
    memcpy(&c, text + i * sizeof(WCHAR), sizeof(c));
    if (c == 0) break;
    path.push_back(c);
  }
  return 1;
}

}  // namespace ShellDialog

PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(PCWSTR pszPath) {
  if (pszPath == nullptr || *pszPath == 0) return nullptr;
  // The path is normalised against the current folder first, and the list is built only if the
  // result exists.
  std::u16string path = ShellDialog::Normalise(pszPath, ShellDialog::CurrentFolder());
  if (!ShellDialog::Exists(path)) return nullptr;
  return Make(kFileSystem, path);
}

// Pairs with the calloc in Make and the malloc in ILClone; null is accepted, as free allows it.
void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { free(pidl); }

// One item plus the terminator: 18 bytes for "/tmp", 2 for the empty list, 0 for null.
UINT WINAPI ILGetSize(PCUIDLIST_ABSOLUTE pidl) {
  if (pidl == nullptr) return 0;
  return FirstSize(pidl) + static_cast<UINT>(sizeof(USHORT));
}

PIDLIST_ABSOLUTE WINAPI ILClone(PCUIDLIST_ABSOLUTE pidl) {
  if (pidl == nullptr) return nullptr;
  UINT size = ILGetSize(pidl);
  void* copy = malloc(size);
  if (copy != nullptr) memcpy(copy, pidl, size);
  return static_cast<PIDLIST_ABSOLUTE>(copy);
}

BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  // Emptied first, so the caller has a valid string on failure too. The computer item has no path
  // and gives FALSE, as does a path that leaves no room for the NUL within MAX_PATH.
  pszPath[0] = 0;
  std::u16string path;
  if (ShellDialog::ReadList(pidl, path) != 1 || path.empty() || path.size() >= MAX_PATH) return FALSE;
  memcpy(pszPath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

HRESULT WINAPI SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl) {
  if (ppidl == nullptr) return E_INVALIDARG;
  *ppidl = nullptr;
  if ((csidl & ~CSIDL_FLAG_MASK) == CSIDL_DRIVES) {
    *ppidl = Make(kComputer, u"");
    return *ppidl ? S_OK : E_OUTOFMEMORY;
  }
  WCHAR path[MAX_PATH] = {};
  // The desktop becomes its directory, with the flag bits carried over so that a request to create
  // the folder still counts.
  int folder = (csidl & ~CSIDL_FLAG_MASK) == CSIDL_DESKTOP ? (CSIDL_DESKTOPDIRECTORY | (csidl & CSIDL_FLAG_MASK)) : csidl;
  HRESULT hr = SHGetFolderPathW(hwnd, folder, nullptr, 0, path);
  if (FAILED(hr)) return hr;
  *ppidl = Make(kFileSystem, ShellDialog::Normalise(path, u"/"));
  return *ppidl ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI SHParseDisplayName(PCWSTR pszName, void*, PIDLIST_ABSOLUTE* ppidl, ULONG, ULONG* psfgaoOut) {
  // The attributes are reported as 0, whatever was asked for.
  if (psfgaoOut != nullptr) *psfgaoOut = 0;
  if (ppidl == nullptr || pszName == nullptr) return E_INVALIDARG;
  *ppidl = ILCreateFromPathW(pszName);
  return *ppidl ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
