/*
 * Keeps a per-user list of plug-in paths to be avoided, and remembers which path each open image
 * handle came from. Create loads the switch and the list from the registry. QuarantineImage turns
 * a remembered handle back into its path and passes it to QuarantineFile, which adds it to the
 * saved list. One recursive mutex guards the shared state, so a method holding it can call another
 * that locks it too.
 */
#include "PlugInQuarantine.h"

#include "DualRegKey.h"
#include "PlugInRecords.h"
#include "PlugInText.h"

namespace {

const WCHAR kQuarantineKey[] = u"Software\\Qel Systems\\PlugIns\\V2\\Quarantine";
// Bounds what a damaged registry value can make the list read.
const DWORD kMaxQuarantineBytes = 16 * 1024 * 1024;

}  // namespace

PlugInQuarantine::PlugInQuarantine() = default;
PlugInQuarantine::~PlugInQuarantine() = default;

PlugInQuarantine& PlugInQuarantine::GetInstance() {
  static PlugInQuarantine quarantine;
  return quarantine;
}

// Has no lock of its own, so callers must hold m_lock, as Create and QuarantineFile do. The list
// is cleared first, so a missing or oversized value leaves it empty.
void PlugInQuarantine::ReadList() {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kQuarantineKey);
  DWORD size = 0;
  m_files.clear();
  if (key.QueryBinary(u"quarantinedfiles", nullptr, &size) != ERROR_SUCCESS || size == 0 || size > kMaxQuarantineBytes)
    return;
  // The two extra zero bytes end the last string even if the stored data lacks its terminator.
  std::vector<char> bytes(size + 2, 0);
  if (key.QueryBinary(u"quarantinedfiles", bytes.data(), &size) != ERROR_SUCCESS) return;
  // Reads null-terminated paths until an empty one: in "a\0bc\0\0" they start at 0 and 2, and the
  // zero at 5 stops the loop.
  for (size_t at = 0; at < size && bytes[at];) {
    std::string path(bytes.data() + at);
    at += path.size() + 1;
    m_files.push_back(PlugInWiden(path.c_str(), CP_UTF8));
  }
}

void PlugInQuarantine::Create() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kQuarantineKey);
  m_enabled = int32_t(key.GetDWORD(u"enable", 1));
  key.Close();
  ReadList();
  m_shutDown = false;
}

void PlugInQuarantine::Shutdown() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_shutDown) return;
  m_shutDown = true;
  // Only the remembered images are dropped; the list of quarantined files stays readable.
  m_images.Clear();
}

bool PlugInQuarantine::IsQuarantinedPath(LPCWSTR path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Entries are compared as whole paths, ignoring case, so a bare file name is turned away before
  // the search.
  if (!m_enabled || !PlugInHasSeparator(path)) return false;
  for (const std::u16string& file : m_files)
    if (_wcsicmp(file.c_str(), path) == 0) return true;
  return false;
}

bool PlugInQuarantine::IsQuarantined(const ImageOpenRecord& record) {
  return IsQuarantinedPath(static_cast<LPCWSTR>(record.path));
}

void PlugInQuarantine::RememberImage(uint64_t handle, const ImageOpenRecord& record) {
  LPCWSTR path = static_cast<LPCWSTR>(record.path);
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!handle || !PlugInHasSeparator(path)) return;
  // The key is the low 32 bits of the handle, so 0x100000005 is stored under 5. ForgetImage and
  // QuarantineImage must narrow it the same way to find the entry.
  m_images.Insert(int32_t(uint32_t(handle)), path);
}

void PlugInQuarantine::ForgetImage(uint64_t handle) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_images.GetCount()) m_images.Remove(int32_t(uint32_t(handle)));
}

bool PlugInQuarantine::QuarantineFile(LPCWSTR path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_enabled || !path || !*path) return false;
  // Reads the registry again before adding, so entries another process has saved since the last
  // read survive the rewrite below.
  ReadList();
  m_files.push_back(path);
  std::string bytes;
  for (const std::u16string& file : m_files) {
    bytes += PlugInNarrow(file.c_str(), CP_UTF8);
    bytes += '\0';
  }
  // The extra null forms the empty string at which ReadList stops.
  bytes += '\0';
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kQuarantineKey);
  key.SetBinary(u"quarantinedfiles", bytes.data(), DWORD(bytes.size()));
  return true;
}

bool PlugInQuarantine::QuarantineImage(uint64_t handle) {
  std::u16string path;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_enabled || !handle || !m_images.GetCount()) return false;
    const std::u16string* found = m_images.Find(int32_t(uint32_t(handle)));
    if (!found) return false;
    // Copied while the lock is held, because found points into m_images, which another thread may
    // change once the block ends.
    path = *found;
  }
  return QuarantineFile(path.c_str());
}

int PlugInQuarantine::GetRememberedCount() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_images.GetCount();
}

std::vector<std::u16string> PlugInQuarantine::GetQuarantinedFiles() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_files;
}
