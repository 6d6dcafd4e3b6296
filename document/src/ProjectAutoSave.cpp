// The autosave copy of the open project, written beside the user's other recovery copies.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "AdvancedOptions.h"
#include "Options.h"
#include "ProjectFile.h"
#include "TDocument.h"
#include "Utf.h"

namespace {

// mkdir -p; true when the folder exists afterwards.
bool AutoSaveMakeFolder(const CString& folder) {
  std::u16string wide(static_cast<LPCWSTR>(folder));
  for (char16_t& c : wide)
    if (c == u'\\') c = u'/';
  const std::string path = Utf16ToUtf8(wide);
  if (path.empty()) return false;
  // Each prefix that ends before a slash is created in turn: "/a/b" makes "/a", then "/a/b".
  // Starting at 1 keeps the empty prefix before a leading slash away from mkdir, which would fail
  // on it.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so this check decides whether
  // a folder is there.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool WriteAutoSaveCopy(CTDocument& document, const CString& folder, CString* writtenPath) {
  if (!AutoSaveMakeFolder(folder)) return false;
  CString path = folder;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'/' && path[path.GetLength() - 1] != u'\\') path += u"/";
  path += document.GetAutoSaveFileName();
  if (!WriteProjectFile(document, path, 0, 1)) return false;
  if (writtenPath) *writtenPath = path;
  return true;
}

bool AutoSaveProject(CTDocument& document, int32_t force) {
  COptions* store = document.GetOptions();
  if (!store) return false;
  CString folder;
  {
    // The block ends the lock's scope before the project is written, because writing takes a
    // COptionsLock of its own for the caption options.
    CLockedOptionsRef ref = store->GetAdvancedOptions();
    COptionsLock lock(ref);
    auto* advanced = dynamic_cast<CAdvancedOptions*>(lock.Get());
    if (!advanced || (!advanced->GetAutoSaveEnable() && !force)) return false;
    folder = advanced->GetAutoSaveFolder();
  }
  CString written;
  if (!WriteAutoSaveCopy(document, folder, &written)) return false;
  // The path is recorded only after a successful write, so a failed autosave leaves the stored one
  // as it was.
  CLockedOptionsRef ref = store->GetAdvancedOptions();
  COptionsLock lock(ref);
  if (auto* advanced = dynamic_cast<CAdvancedOptions*>(lock.Get())) advanced->SetAutoSaveFile(written);
  return true;
}
