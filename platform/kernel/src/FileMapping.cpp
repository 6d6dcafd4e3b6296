// File mappings: views of files, of process memory, or of named memory shared with this
// user's other processes.
#include <errno.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "KernelObject.h"
#include "KernelPath.h"
#include "KernelShared.h"

// Creates mapping objects over a file's descriptor, a named shared segment or anonymous memory,
// then maps ranges of them into the process. CreateFileMappingW passes its arguments through
// KernelCreateNamed to MakeMapping, while OpenFileMappingW reaches existing segments through
// OpenSharedMapping. MapViewOfFile checks the range and access against the mapping object, calls
// mmap and records the result in g_views. UnmapViewOfFile must be given that same base address,
// because the table holds the length munmap needs.
int KernelFileDescriptor(HANDLE handle);  // FileApi.cpp


// Either m_fd or m_shared supplies the descriptor. With a shared segment m_fd stays -1, so the
// destructor closes nothing itself and just drops its reference to the segment.
class CMappingObject : public CKernelObject {
 public:
  CMappingObject() : CKernelObject(KernelKind::Mapping) {}
  ~CMappingObject() override {
    if (m_fd >= 0) close(m_fd);
  }
  int m_fd = -1;            // file or anonymous memory; -1 for a shared segment
  uint64_t m_size = 0;      // bytes a view may reach
  off_t m_dataOffset = 0;   // where the data starts in the descriptor
  bool m_writable = false;
  std::shared_ptr<CSharedSegment> m_shared;
  int Descriptor() const { return m_shared ? m_shared->m_fd : m_fd; }
};

namespace {

struct MappingArgs {
  HANDLE file;
  DWORD protect;
  uint64_t size;
};

struct CView {
  void* mapBase;
  size_t mapLength;
  std::shared_ptr<CMappingObject> mapping;  // a view keeps its mapping alive
};

// Guards g_views, which is keyed by the exact base address returned from mmap.
std::mutex g_viewLock;
std::map<const void*, CView> g_views;

bool WritableProtect(DWORD protect) {
  // The low byte holds the page protection; higher bits carry section flags. For example,
  // SEC_COMMIT | PAGE_READWRITE is 0x8000004, and the mask leaves 4, PAGE_READWRITE.
  DWORD p = protect & 0xFF;
  return p == PAGE_READWRITE || p == PAGE_EXECUTE_READWRITE || p == PAGE_WRITECOPY;
}

void InitMapping(SharedHeader*, void*) {}

// Backing is chosen in order: a real file first, then a named segment, then anonymous memory. The
// key and existed are used only for the named segment.
KernelObjectPtr MakeMapping(void* args, const std::u16string& key, bool* existed) {
  auto* a = static_cast<MappingArgs*>(args);
  auto mapping = std::make_shared<CMappingObject>();
  mapping->m_writable = WritableProtect(a->protect);
  if (a->file != INVALID_HANDLE_VALUE) {
    int fd = KernelFileDescriptor(a->file);
    if (fd < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    struct stat st;
    fstat(fd, &st);
    // A requested size of 0 means the whole file at its current length.
    uint64_t size = a->size ? a->size : (uint64_t)st.st_size;
    if (size == 0) {
      SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
      return nullptr;
    }
    // Views past the end of a file would fault, so a writable mapping grows the file first: asking
    // for 65536 bytes of a 4096-byte file extends it to 65536. A read-only mapping fails instead.
    if (size > (uint64_t)st.st_size) {
      if (!mapping->m_writable || ftruncate(fd, (off_t)size) != 0) {
        SetLastError(mapping->m_writable ? ERROR_DISK_FULL : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
    }
    // The duplicate gives the mapping its own descriptor to close, so it does not depend on the
    // file handle staying open.
    mapping->m_fd = dup(fd);
    mapping->m_size = size;
    return mapping;
  }
  // Without a file there is no length to fall back on, so the caller must give a size.
  if (a->size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!key.empty()) {
    bool created = false;
    mapping->m_shared = KernelOpenSegment(key, KernelKind::Mapping, a->size, true, &created, InitMapping, nullptr);
    if (!mapping->m_shared) return nullptr;
    *existed = !created;
    // The limit comes from the segment's header, since a segment that already existed may differ
    // in size from this request.
    mapping->m_size = mapping->m_shared->Header()->dataSize;
    mapping->m_dataOffset = (off_t)kSharedHeaderSize;
    return mapping;
  }
  int fd = memfd_create("orvane-mapping", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, (off_t)a->size) != 0) {
    if (fd >= 0) close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  mapping->m_fd = fd;
  mapping->m_size = a->size;
  return mapping;
}

KernelObjectPtr OpenSharedMapping(const std::u16string& key) {
  bool created = false;
  // Size 0 and the false create flag ask only for a segment that already exists.
  auto segment = KernelOpenSegment(key, KernelKind::Mapping, 0, false, &created, nullptr, nullptr);
  if (!segment) return nullptr;
  auto mapping = std::make_shared<CMappingObject>();
  mapping->m_shared = segment;
  mapping->m_size = segment->Header()->dataSize;
  mapping->m_dataOffset = (off_t)kSharedHeaderSize;
  mapping->m_writable = true;
  return mapping;
}

}  // namespace

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                                 DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  MappingArgs args{hFile ? hFile : INVALID_HANDLE_VALUE, flProtect,
                   ((uint64_t)dwMaximumSizeHigh << 32) | dwMaximumSizeLow};
  // A null handle is an error, whereas INVALID_HANDLE_VALUE asks for memory with no file behind
  // it.
  if (!hFile) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return KernelCreateNamed(lpName, KernelKind::Mapping, MakeMapping, &args);
}

HANDLE WINAPI OpenFileMappingW(DWORD, BOOL, LPCWSTR lpName) {
  return KernelOpenNamed(lpName, KernelKind::Mapping, OpenSharedMapping);
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto mapping = KernelLookupAs<CMappingObject>(hFileMappingObject, KernelKind::Mapping);
  if (!mapping) return nullptr;
  uint64_t offset = ((uint64_t)dwFileOffsetHigh << 32) | dwFileOffsetLow;
  // Windows requires view offsets to be multiples of its 64 KiB allocation granularity: 65536
  // passes, 4096 does not.
  if (offset % 65536 != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // Rejecting offsets at or past the end also keeps the unsigned subtraction m_size - offset below
  // from wrapping.
  if (offset >= mapping->m_size) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Zero maps the rest: with a size of 100000 and an offset of 65536, the view is 34464 bytes
  // long.
  uint64_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : mapping->m_size - offset;
  if (length > mapping->m_size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  bool write = (dwDesiredAccess & (FILE_MAP_WRITE | FILE_MAP_COPY)) != 0 || dwDesiredAccess == FILE_MAP_ALL_ACCESS;
  // Copy-on-write views are let through on a read-only mapping because their writes stay in
  // private pages and never reach the backing data.
  if ((dwDesiredAccess & FILE_MAP_WRITE) && !(dwDesiredAccess & FILE_MAP_COPY) && !mapping->m_writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = PROT_READ | (write ? PROT_WRITE : 0);
  int flags = (dwDesiredAccess & FILE_MAP_COPY) ? MAP_PRIVATE : MAP_SHARED;
  // m_dataOffset skips the header of a shared segment, so offset 0 is the first data byte for the
  // caller. It is 0 for files and anonymous memory.
  void* base = mmap(nullptr, (size_t)length, prot, flags, mapping->Descriptor(),
                    mapping->m_dataOffset + (off_t)offset);
  if (base == MAP_FAILED) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_viewLock);
  g_views[base] = CView{base, (size_t)length, mapping};
  return base;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  CView view;
  {
    std::lock_guard<std::mutex> lock(g_viewLock);
    auto it = g_views.find(lpBaseAddress);
    if (it == g_views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // The entry leaves the table before munmap runs. Once unmapped, the address may be reused by
    // another thread's MapViewOfFile, and erasing afterwards could remove that new view's entry.
    // The moved-out copy keeps the mapping alive until this function returns.
    view = std::move(it->second);
    g_views.erase(it);
  }
  munmap(view.mapBase, view.mapLength);
  return TRUE;
}
