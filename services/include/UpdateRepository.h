// The update list the service program keeps for every installed product of the maker
// ("manifest.xml" in the update folder), as one update check reads and rewrites it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"

class ProductList;

struct UpdateEntry {
  std::u16string pid;
  std::u16string id;
  std::u16string downloadUrl;
  std::u16string url;
  std::u16string contentUrl;
  std::u16string date;
  std::u16string version;
  std::u16string title;
  int32_t status = 0;  // 0 nothing to offer, 1 new, 2 remind later, 3 ignored
  std::u16string changeLogUrl;
  int64_t reminder = 0;  // seconds since 1970 (UTC) from which a status 2 entry is due again
};

// <local application data>/Qel Systems/qelIDReachline2/20/update, created when missing.
bool GetUpdateFolder(std::u16string& folder);

class UpdateRepositoryFile {
 public:
  explicit UpdateRepositoryFile(std::u16string folder) : m_folder(std::move(folder)) {}
  const std::u16string& GetFolder() const { return m_folder; }
  // The whole of manifest.xml; false when it is missing or unreadable.
  bool ReadManifest(std::string& content) const;
  // Replaces manifest.xml; false unless every byte was written.
  bool WriteManifest(const std::string& content) const;
  // Deletes everything in the product's sub-folder but "manifest.xml" and the names to keep. Only
  // a plain name (no separator, not "." or "..") of a real folder inside the update folder is
  // cleaned: the identifier comes from a file the user can edit.
  void CleanFolder(const std::u16string& pid, const std::vector<std::u16string>& keep) const;
  static bool IsPlainName(const std::u16string& name);

 private:
  std::u16string m_folder;
};

// The file mutex held for one load-and-save step: state 0 held, 1 timed out, 2 failed or no
// handle (the caller goes on unlocked). Released on destruction when held.
class FileLock {
 public:
  FileLock(HANDLE mutex, int state) : m_mutex(mutex), m_state(state) {}
  ~FileLock() {
    if (m_state == 0) ReleaseMutex(m_mutex);
  }
  FileLock(FileLock&& other) noexcept : m_mutex(other.m_mutex), m_state(other.m_state) { other.m_state = 2; }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  int GetState() const { return m_state; }

 private:
  HANDLE m_mutex;
  int m_state;
};
FileLock LockFile(HANDLE mutex);
// "rl2_update_repos_file_access", created or (access denied) opened for synchronising; null when neither.
HANDLE OpenUpdateFileMutex();

class IUpdateSerializer {
 public:
  virtual ~IUpdateSerializer() = default;
  virtual bool Write(const std::vector<UpdateEntry>& entries, std::string& out) = 0;
  virtual bool Read(const std::string& in, std::vector<UpdateEntry>& entries) = 0;
};

class UpdateRepository {
 public:
  UpdateRepository(UpdateRepositoryFile* file, ProductList* products, std::unique_ptr<IUpdateSerializer> serializer,
                   HANDLE fileMutex);

  // Reads the list afresh (a missing, empty or unreadable file keeps the entries), brings the
  // statuses up to date (saving when one changed), cleans the product folders and publishes the
  // offers. Always true.
  bool Load();
  bool Save();
  bool FindByProduct(const std::u16string& pid, UpdateEntry& entry);
  bool StoreEntry(const UpdateEntry& entry);
  bool RefreshStatuses();
  void CleanProductFolders();
  void PublishOffers(const std::vector<UpdateEntry>& entries);
  HANDLE GetFileMutex() const { return m_fileMutex; }
  std::vector<UpdateEntry> GetEntries();

 private:
  std::recursive_mutex m_lock;
  std::vector<UpdateEntry> m_entries;
  UpdateRepositoryFile* m_file;
  ProductList* m_products;
  std::unique_ptr<IUpdateSerializer> m_serializer;
  HANDLE m_fileMutex;
};
