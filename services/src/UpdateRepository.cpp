/*
 * Keeps the list of known updates in memory and in a manifest file under the user's local
 * application data. A named mutex guards the file between processes and a recursive mutex guards
 * the list between threads. Callers take the file lock, call Load, then look up or replace an
 * entry, and call Save to make a change last. Load and Save also hand the offers on to the
 * installed products' records, and Load removes leftovers from the products' folders.
 */
#include "UpdateRepository.h"

#include <sys/stat.h>

#include <map>

#include "Log.h"
#include "PrivateValues.h"
#include "ProductList.h"
#include "ShellAPI.h"
#include "ShlObj.h"
#include "Utf.h"
#include "WinText.h"
#include "Win32Utils.h"
#include "WinGlobal.h"
#include "qelID/ServiceConstants.h"

namespace {

const char16_t kManifestName[] = u"manifest.xml";

std::u16string Slashes(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'\\') c = u'/';
  }
  return path;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// A folder itself, not a link to one somewhere else.
bool IsRealFolder(const std::u16string& path) {
  struct stat st;
  return lstat(Utf16ToUtf8(Slashes(path)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Creates the folder if needed and sets folder only on success.
bool GetUpdateFolder(std::u16string& folder) {
  PWSTR base = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)) || !base) return false;
  std::u16string path = base;
  CoTaskMemFree(base);
  if (path.empty()) return false;
  if (path.back() != u'/' && path.back() != u'\\') path += u'/';
  path += Slashes(qelID::ServiceConstants::ServiceDataFolder);
  path += u'/';
  path += qelID::ServiceConstants::UpdateFolder;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) CreateDirectoryTree(path.c_str());
  // Asked again because the result of creating the tree is not looked at: only a folder that
  // exists now counts.
  attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  folder = path;
  return true;
}

bool UpdateRepositoryFile::ReadManifest(std::string& content) const {
  std::u16string path = m_folder + u"/" + kManifestName;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string data;
  char buffer[16384];
  DWORD read = 0;
  // A successful read of 0 bytes is the end of the file; a failed read drops what was gathered and
  // leaves content untouched.
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof(buffer), &read, nullptr) != FALSE) && read > 0) data.append(buffer, read);
  CloseHandle(file);
  if (!ok) return false;
  content = std::move(data);
  return true;
}

bool UpdateRepositoryFile::WriteManifest(const std::string& content) const {
  DWORD attributes = GetFileAttributesW(m_folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) CreateDirectoryTree(m_folder.c_str());
  std::u16string path = m_folder + u"/" + kManifestName;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, content.data(), (DWORD)content.size(), &written, nullptr) && written == content.size();
  // CloseHandle stands first so that the file is closed even after a failed or short write; a
  // failing close also counts as a failed save.
  ok = CloseHandle(file) && ok;
  return ok;
}

// Accepts one plain path component, so the joined path names a direct child of the update folder:
// "abc" passes; "..", "a/b" and "c:" do not.
bool UpdateRepositoryFile::IsPlainName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == 0) return false;
  }
  return true;
}

// Deletes what lies in the product's folder except the manifest name, in any case, and names equal
// to an id in keep. With keep empty, everything else goes.
void UpdateRepositoryFile::CleanFolder(const std::u16string& pid, const std::vector<std::u16string>& keep) const {
  if (!IsPlainName(pid)) {
    WriteServiceLog(u"Update folder clean: product identifier refused: " + pid);
    return;
  }
  std::u16string folder = m_folder + u"/" + pid;
  if (!IsRealFolder(folder)) return;
  // Names are gathered first and deleted after FindClose, so the folder does not change under the
  // search.
  std::vector<std::u16string> doomed;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + u"/*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::u16string name = found.cFileName;
    if (name == u"." || name == u".." || EqualsNoCase(name, kManifestName)) continue;
    bool kept = false;
    for (const std::u16string& id : keep) kept = kept || id == name;
    if (!kept) doomed.push_back(folder + u"/" + name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  for (const std::u16string& path : doomed) {
    if (path.size() > 1022) continue;
    std::u16string list = path;
    // This adds one NUL and c_str() supplies the second; without both, the shell would read on
    // past the path.
    list.push_back(0);  // double-NUL terminated
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = list.c_str();
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&operation);
  }
}

HANDLE OpenUpdateFileMutex() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, u"rl2_update_repos_file_access");
  // CreateMutexW asks for full access, which a mutex made under another account may deny; the
  // right to wait on it is then enough.
  if (!mutex && GetLastError() == ERROR_ACCESS_DENIED) mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"rl2_update_repos_file_access");
  return mutex;
}

// The second value is 0 when the mutex is held, 1 after a timeout and 2 when there is no mutex or
// the wait failed. An abandoned mutex counts as held.
FileLock LockFile(HANDLE mutex) {
  if (!mutex) return FileLock(mutex, 2);
  DWORD wait = WaitForSingleObject(mutex, INFINITE);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) return FileLock(mutex, 0);
  return FileLock(mutex, wait == WAIT_TIMEOUT ? 1 : 2);
}

UpdateRepository::UpdateRepository(UpdateRepositoryFile* file, ProductList* products,
                                   std::unique_ptr<IUpdateSerializer> serializer, HANDLE fileMutex)
    : m_file(file), m_products(products), m_serializer(std::move(serializer)), m_fileMutex(fileMutex) {}

std::vector<UpdateEntry> UpdateRepository::GetEntries() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_entries;
}

// True on every path: with a missing, empty or unreadable manifest the entries in memory stay as
// they were, and nothing is cleaned or published.
bool UpdateRepository::Load() {
  std::string content;
  if (!m_file->ReadManifest(content) || content.empty()) return true;
  std::vector<UpdateEntry> entries;
  if (!m_serializer->Read(content, entries)) return true;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_entries = std::move(entries);
  }
  // Writes the file back only if a status changed. Save takes the list lock itself, so no lock is
  // held here during file work.
  if (RefreshStatuses()) Save();
  CleanProductFolders();
  PublishOffers(GetEntries());
  return true;
}

bool UpdateRepository::Save() {
  std::vector<UpdateEntry> copy = GetEntries();
  std::vector<ProductRecord> records;
  if (ReadProductRecords(records)) PublishOffers(copy);
  std::string bytes;
  if (!m_serializer->Write(copy, bytes)) return false;
  return m_file->WriteManifest(bytes);
}

// Copies out the first entry for the product. RefreshStatuses locks m_lock again inside this lock,
// which is why the mutex is recursive.
bool UpdateRepository::FindByProduct(const std::u16string& pid, UpdateEntry& entry) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RefreshStatuses();
  for (const UpdateEntry& e : m_entries) {
    if (e.pid == pid) {
      entry = e;
      return true;
    }
  }
  return false;
}

// Replaces in memory only, matching ids without regard to case, and never adds; the caller has to
// call Save.
bool UpdateRepository::StoreEntry(const UpdateEntry& entry) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (UpdateEntry& e : m_entries) {
    if (EqualsNoCase(e.id, entry.id)) {
      e = entry;
      return true;
    }
  }
  return false;
}

bool UpdateRepository::RefreshStatuses() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  bool changed = false;
  for (UpdateEntry& e : m_entries) {
    bool newer = CheckAppVersion(*m_products, e.pid, e.version);
    // An entry no longer newer than the installed product falls to 0, and one that becomes newer
    // goes from 0 to 1. The user's 2 or 3 stands while it is still newer.
    int32_t status = !newer ? 0 : e.status == 0 ? 1 : e.status;
    changed = changed || status != e.status;
    e.status = status;
  }
  return changed;
}

// Only products with an entry in the list are visited, so each call has at least one id to keep.
void UpdateRepository::CleanProductFolders() {
  std::map<std::u16string, std::vector<std::u16string>> ids;
  for (const UpdateEntry& e : GetEntries()) ids[e.pid].push_back(e.id);
  for (const auto& product : ids) m_file->CleanFolder(product.first, product.second);
}

// The first entry for a product is its offer, as in FindByProduct. A product without one gets
// empty texts, which replace an offer published earlier.
void UpdateRepository::PublishOffers(const std::vector<UpdateEntry>& entries) {
  std::vector<ProductRecord> records;
  if (!ReadProductRecords(records)) return;
  for (const ProductRecord& record : records) {
    const UpdateEntry* offer = nullptr;
    for (const UpdateEntry& e : entries) {
      if (e.pid == record.id) {
        offer = &e;
        break;
      }
    }
    StoreUpdateOffer(record.regPath, offer ? offer->version : u"", offer ? offer->downloadUrl : u"");
  }
}
