// Global and local memory blocks. Every live handle (and every fixed block's address) is kept in
// a table, so an unknown or freed handle fails with ERROR_INVALID_HANDLE instead of being used.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "WinBase.h"
#include "WinGlobal.h"

namespace {

// The record behind one handle. size is what the caller asked for, so it can be 0 although one
// byte was allocated. locks is counted for moveable blocks alone.
struct Block {
  void* data;
  SIZE_T size;
  UINT flags;
  UINT locks;
  bool moveable;
};

// Both maps are read and changed under lock. A moveable block is entered in each, a fixed one in
// handles alone, keyed by its data address.
struct Table {
  std::mutex lock;
  std::unordered_map<const void*, Block*> handles;  // handle -> block
  std::unordered_map<const void*, Block*> addresses;  // data address of moveable blocks -> handle owner
};

Table& GetTable() {
  static Table* table = new Table;  // outlives static destructors that free blocks
  return *table;
}

// Moveable handles are distinct small allocations, never data addresses.
void* NewMoveableHandle() { return std::malloc(1); }

void* AllocData(SIZE_T bytes, bool zero) {
  // malloc(0) may return null, which would look like a failure, so an empty block gets one byte
  // and its own address.
  SIZE_T n = bytes ? bytes : 1;
  void* p = std::malloc(n);
  if (p && zero) std::memset(p, 0, n);
  return p;
}

// The caller holds t.lock; without it another thread could free the block while it is in use.
Block* Find(Table& t, HGLOBAL h) {
  auto it = t.handles.find(h);
  return it == t.handles.end() ? nullptr : it->second;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  // Sizes above 2^46 bytes are refused before malloc is asked.
  if (dwBytes > (SIZE_T(1) << 46)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool moveable = (uFlags & GMEM_MOVEABLE) != 0;
  void* data = AllocData(dwBytes, (uFlags & GMEM_ZEROINIT) != 0);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // GMEM_ZEROINIT is a request for this one call, so it is not kept with the block's flags.
  Block* b = new Block{data, dwBytes, uFlags & ~GMEM_ZEROINIT, 0, moveable};
  HGLOBAL h = moveable ? NewMoveableHandle() : data;
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  t.handles[h] = b;
  if (moveable) t.addresses[data] = b;
  return h;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The count stops at GMEM_LOCKCOUNT, the mask through which GlobalFlags reports it. Fixed blocks
  // are not counted.
  if (b->moveable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

// FALSE has two meanings, told apart by the last error. After two locks, the first unlock returns
// TRUE and the second returns FALSE with NO_ERROR, meaning the block is now unlocked.
BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable) return TRUE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

// Returns null on success and the handle itself on failure. The lock count is not looked at, so a
// locked block is freed too.
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  Table& t = GetTable();
  Block* b;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    b = Find(t, hMem);
    if (!b) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    // The entries go before the memory does. Once freed, an address may be handed to another
    // thread's GlobalAlloc, whose new entry must not meet the old one.
    t.handles.erase(hMem);
    if (b->moveable) t.addresses.erase(b->data);
  }
  std::free(b->data);
  if (b->moveable) std::free(hMem);
  delete b;
  return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return (b->flags & GMEM_DISCARDABLE) | (b->locks & GMEM_LOCKCOUNT);
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  // Only the start address of a block is known here; a pointer into its middle is not found.
  auto it = t.addresses.find(pMem);
  if (it != t.addresses.end()) {
    for (auto& [h, b] : t.handles)
      if (b == it->second) return const_cast<void*>(h);
  }
  // Covers a fixed block, whose address is its handle, and also a moveable handle passed in
  // directly.
  if (Find(t, const_cast<void*>(pMem))) return const_cast<void*>(pMem);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, hMem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (uFlags & GMEM_MODIFY) {
    // Only the discardable bit changes; dwBytes is ignored.
    b->flags = (b->flags & ~GMEM_DISCARDABLE) | (uFlags & GMEM_DISCARDABLE);
    return hMem;
  }
  // A fixed block, or a locked moveable one, may move only when GMEM_MOVEABLE allows it.
  bool mayMove = b->moveable ? (b->locks == 0 || (uFlags & GMEM_MOVEABLE)) : (uFlags & GMEM_MOVEABLE) != 0;
  if (dwBytes > b->size && !mayMove) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (dwBytes <= b->size && !mayMove) {
    if ((uFlags & GMEM_ZEROINIT) == 0) {
      // Shrinking in place changes the recorded size and leaves the memory alone. Later growth is
      // measured against the smaller size.
      b->size = dwBytes;
      return hMem;
    }
  }
  // The new memory is obtained before the old is touched, so a failure leaves the block as it was.
  void* data = AllocData(dwBytes, false);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SIZE_T keep = dwBytes < b->size ? dwBytes : b->size;
  std::memcpy(data, b->data, keep);
  // Only the added part is cleared: growing from 4 to 10 bytes zeroes the last 6.
  if ((uFlags & GMEM_ZEROINIT) && dwBytes > b->size) std::memset(static_cast<BYTE*>(data) + keep, 0, dwBytes - keep);
  if (b->moveable) t.addresses.erase(b->data);
  std::free(b->data);
  b->data = data;
  b->size = dwBytes;
  if (b->moveable) {
    t.addresses[data] = b;
    return hMem;
  }
  // A fixed block's handle is its address, so it moves to a new key and the caller must go on with
  // the returned value.
  t.handles.erase(hMem);
  t.handles[data] = b;
  return data;
}

// Flags other than these two are dropped before the shared allocator sees them.
HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAlloc(uFlags & (LMEM_MOVEABLE | LMEM_ZEROINIT), uBytes); }
HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return GlobalReAlloc(hMem, uBytes, uFlags); }
HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
UINT WINAPI LocalFlags(HLOCAL hMem) { return GlobalFlags(hMem); }

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return malloc(cb ? cb : 1); }
// A size of 0 becomes one byte, so realloc is not asked for an empty block. These blocks are not
// entered in the handle table.
LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return realloc(pv, cb ? cb : 1); }
void WINAPI CoTaskMemFree(LPVOID pv) { free(pv); }
