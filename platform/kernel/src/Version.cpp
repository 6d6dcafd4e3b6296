// Version resources of this process's module files, and the walk through a version block.
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "KernelCrash.h"
#include "KernelPath.h"
#include "WinVer.h"

namespace {

// Finds the version block of a file: FALSE with the error set when there is none.
BOOL FindVersionBlock(LPCWSTR fileName, const BYTE** data, DWORD* size) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = KernelNativePath(fileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  HMODULE module = KernelModuleOfFile(path);
  HRSRC resource = module ? FindResourceW(module, MAKEINTRESOURCEW(1), RT_VERSION) : nullptr;
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  DWORD bytes = resource ? SizeofResource(module, resource) : 0;
  // Six bytes are the three WORDs that open a version node; anything shorter cannot be one.
  if (!loaded || bytes < 6) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *data = static_cast<const BYTE*>(LockResource(loaded));
  *size = bytes;
  return TRUE;
}

// Copies the bytes because the address need not be aligned for a WORD.
WORD ReadWord(const BYTE* at) {
  WORD value;
  memcpy(&value, at, 2);
  return value;
}

size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

// One node of a version block: {WORD length, WORD value length, WORD type, key, value, children}.
struct CVersionNode {
  // All positions are offsets from the start of the block, which is also what Align4 rounds
  // against.
  size_t start = 0, end = 0;        // the node within the block
  std::u16string key;
  size_t valueAt = 0, valueBytes = 0;
  WORD valueLength = 0, type = 0;
  size_t childrenAt = 0;

  // False when the node does not fit inside [start, limit).
  bool Read(const BYTE* block, size_t at, size_t limit) {
    if (at + 6 > limit) return false;
    WORD length = ReadWord(block + at);
    // A length below 6 would not even cover the header; refusing it also means each child moves
    // the walk in VerQueryValueW forward.
    if (length < 6 || at + length > limit) return false;
    start = at;
    end = at + length;
    valueLength = ReadWord(block + at + 2);
    type = ReadWord(block + at + 4);
    size_t p = at + 6;
    key.clear();
    for (;; p += 2) {
      // Keeps the search for the key's terminator inside the node.
      if (p + 2 > end) return false;
      WORD c = ReadWord(block + p);
      if (c == 0) break;
      key += (char16_t)c;
    }
    valueAt = Align4(p + 2);
    // Type 1 is text, whose length counts UTF-16 units, so 5 means 10 bytes; other values count
    // bytes.
    valueBytes = type == 1 ? size_t(valueLength) * 2 : valueLength;
    // A node without a value may end right after its key, so that rounding up passes the end. That
    // is valid, and it then has an empty value and no children.
    if (valueAt + valueBytes > end) {
      if (valueLength != 0) return false;
      valueAt = end;
    }
    childrenAt = Align4(valueAt + valueBytes);
    return true;
  }
};

// Ignores case for ASCII letters only.
bool SameKey(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = (char16_t)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (char16_t)(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  const BYTE* data;
  DWORD size;
  if (!FindVersionBlock(lptstrFilename, &data, &size)) return 0;
  return size;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  const BYTE* data;
  DWORD size;
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FindVersionBlock(lptstrFilename, &data, &size)) return FALSE;
  // A buffer that is too small still receives the part that fits before the call fails.
  memcpy(lpData, data, size < dwLen ? size : dwLen);
  if (dwLen < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  const BYTE* block = static_cast<const BYTE*>(pBlock);
  CVersionNode node;
  // No size is passed in, so the block's own first WORD sets the limit; the caller must hand over
  // a complete block.
  if (!node.Read(block, 0, ReadWord(block))) return FALSE;
  std::u16string path(lpSubBlock);
  size_t at = 0;
  // Goes one level down per name and skips repeated separators. "\" alone stays at the root and
  // yields its value, while "\StringFileInfo\040904b0\ProductName" descends three times.
  while (at < path.size()) {
    if (path[at] == '\\' || path[at] == '/') {
      ++at;
      continue;
    }
    size_t next = path.find_first_of(u"\\/", at);
    std::u16string part = path.substr(at, next == std::u16string::npos ? std::u16string::npos : next - at);
    at = next == std::u16string::npos ? path.size() : next;
    CVersionNode child;
    bool found = false;
    for (size_t p = node.childrenAt; p < node.end; p = Align4(child.end)) {
      // A malformed child ends the query, since the position of the next one depends on its
      // length.
      if (!child.Read(block, p, node.end)) return FALSE;
      if (SameKey(child.key, part)) {
        found = true;
        break;
      }
    }
    if (!found) return FALSE;
    node = child;
  }
  // An empty value counts as not found. Otherwise the result points into the caller's block and is
  // valid only as long as that block.
  if (node.valueBytes == 0) return FALSE;
  *lplpBuffer = const_cast<BYTE*>(block + node.valueAt);
  // Passes on the stored length: UTF-16 units for text, bytes for binary values.
  if (puLen) *puLen = node.valueLength;
  return TRUE;
}
