/*
 * Maps a file, or a part of it, read-only into memory and presents it as a source of image bytes.
 * Open follows a symbolic link, checks the range and sets the data pointer and sizes; Close undoes
 * this. Decoders can ask through ImageSourceRead whether enough bytes are there.
 */
#include "ImageSource.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "PlugInText.h"

bool ImageSource::EnsureAvailable(uint32_t count) {
  if (count == 0) return true;
  // When too few bytes are marked as available, the full size is taken as available before the
  // count is tested again.
  if (uint32_t(m_available) < count) m_available = m_size;
  return m_available >= 0 && uint32_t(m_available) >= count;
}

int32_t ImageSourceRead(void* context, uint32_t count, int32_t* available, int32_t) {
  ImageSource* source = static_cast<ImageSource*>(context);
  if (!source) return 0;
  BOOL ok = source->EnsureAvailable(count);
  if (available) *available = source->GetAvailable();
  return ok;
}

// S_OK comes with a new[] text that the caller must delete[]. S_FALSE means no link or one that
// leads nowhere, and target is then null.
HRESULT ResolveShortcut(LPCWSTR path, WCHAR** target) {
  if (target) *target = nullptr;
  if (!path || !target) return E_INVALIDARG;
  std::string native = PlugInNativePath(path);
  struct stat st;
  // Unlike stat, lstat looks at the link itself; stat would follow it and the link test would not
  // succeed.
  if (lstat(native.c_str(), &st) != 0) return E_FAIL;
  if (!S_ISLNK(st.st_mode)) return S_FALSE;
  char resolved[PATH_MAX];
  if (!realpath(native.c_str(), resolved)) return S_FALSE;  // dangling: not a file system object
  std::u16string wide = PlugInWiden(resolved, CP_UTF8);
  if (wide.empty()) return S_FALSE;
  *target = new WCHAR[wide.size() + 1];
  memcpy(*target, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

FileImageSource::FileImageSource(LPCWSTR path, int32_t offset, int32_t length)
    : m_path(path ? path : u""), m_offset(offset), m_requestedSize(length) {
  m_size = length;
}

FileImageSource::~FileImageSource() { Close(); }

LPCWSTR FileImageSource::GetFileName(int32_t* flag) {
  if (flag) *flag = 0;
  return m_path.c_str();
}

bool FileImageSource::Open() {
  if (m_file != INVALID_HANDLE_VALUE) Close();
  // Close sets m_size to 0, so the requested length is kept separately and restored here for
  // another opening.
  m_size = m_requestedSize;
  if (!m_path.empty()) {  // a ".lnk" shortcut is a symbolic link here, whatever its name
    WCHAR* target = nullptr;
    // The resolved path replaces the given one, so GetFileName returns the link's target
    // afterwards.
    if (ResolveShortcut(m_path.c_str(), &target) == S_OK && target) m_path = target;
    delete[] target;
  }
  m_file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  if (m_file == INVALID_HANDLE_VALUE) return false;
  // Sizes and offsets are 32-bit: a file of 2 GiB or more is refused instead of being mapped with
  // a size that has wrapped.
  LARGE_INTEGER fileSize;
  // A length of 0 means up to the end of the file. The sum is made in 64 bits so that a large
  // offset and length cannot wrap.
  if (!GetFileSizeEx(m_file, &fileSize) || fileSize.QuadPart >= INT32_MAX || m_offset < 0 ||
      m_offset > fileSize.QuadPart || (m_size > 0 && int64_t(m_offset) + m_size > fileSize.QuadPart)) {
    Close();
    return false;
  }
  int32_t total = int32_t(fileSize.QuadPart);
  m_mapping = CreateFileMappingW(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  void* view = nullptr;
  if (m_mapping) view = MapViewOfFile(m_mapping, FILE_MAP_READ, 0, DWORD(m_offset), SIZE_T(m_size));
  if (!view) {
    const int32_t step = 64 * 1024 * 1024;
    // If the first view fails, shorter ones are tried, 64 MiB less each time: a 200 MiB file from
    // offset 0 is tried at 200, 136 and 72 MiB.
    for (int32_t remaining = total - m_offset; remaining >= step && !view; remaining -= step) {
      if (m_mapping) CloseHandle(m_mapping);
      m_mapping = CreateFileMappingW(m_file, nullptr, PAGE_READONLY, 0, DWORD(remaining), nullptr);
      if (!m_mapping) break;
      view = MapViewOfFile(m_mapping, FILE_MAP_READ, 0, DWORD(m_offset), SIZE_T(remaining));
      if (view) m_size = remaining;
    }
  }
  if (!view) {
    Close();
    return false;
  }
  m_data = static_cast<const uint8_t*>(view);
  if (m_size == 0) m_size = total - m_offset;
  if (m_size >= 2) {
    uint16_t word;
    memcpy(&word, m_data, 2);
    // These are the byte-order marks "II" and "MM" known from TIFF. Their two bytes are equal, so
    // the test works in either byte order. Other data leaves the setting alone.
    if (word == 0x4949) m_littleEndian = 1;
    if (word == 0x4D4D) m_littleEndian = 0;
  }
  m_available = m_size;
  return true;
}

void FileImageSource::Close() {
  if (m_file != INVALID_HANDLE_VALUE) {
    // The view is released before its mapping and the file are closed. A second call finds no open
    // file and just clears the fields.
    if (m_mapping && m_data) UnmapViewOfFile(m_data);
    if (m_mapping) CloseHandle(m_mapping);
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
  }
  m_mapping = nullptr;
  m_data = nullptr;
  m_size = 0;
  m_available = 0;
}
