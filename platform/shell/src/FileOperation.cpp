// SHFileOperationW: the delete operation, without the shell's questions or progress window.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ShellAPI.h"
#include "ShellDialogPrivate.h"
#include "Utf.h"

namespace {

// Removes a file, a link (never what it points to) or a whole folder tree; errno on failure.
int RemoveTree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link to a folder is unlinked below and its target is not
  // entered.
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? 0 : errno;
  DIR* dir = opendir(path.c_str());
  if (!dir) return errno;
  int failure = 0;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    int error = RemoveTree(path + "/" + entry->d_name);
    // Only the first error is kept, and the loop goes on to remove as much as it can.
    if (error && !failure) failure = error;
  }
  closedir(dir);
  // Something is left inside, so rmdir would fail too and hide the real cause.
  if (failure) return failure;
  return rmdir(path.c_str()) == 0 ? 0 : errno;
}

int ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace

int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp) {
  if (!lpFileOp || !lpFileOp->pFrom) return ERROR_INVALID_PARAMETER;
  lpFileOp->fAnyOperationsAborted = FALSE;
  // Other operations are refused before any path is read, so nothing on disk changes.
  if (lpFileOp->wFunc != FO_DELETE) {
    ShellDialog::Trace("SHFileOperationW: operation %u is not available", lpFileOp->wFunc);
    return ERROR_INVALID_PARAMETER;
  }
  int result = 0;
  // Double-NUL terminated list of full paths.
  for (LPCWSTR item = lpFileOp->pFrom; *item; item += std::char_traits<char16_t>::length(item) + 1) {
    std::u16string path = ShellDialog::Normalise(item, ShellDialog::CurrentFolder());
    // The root is refused, but the remaining items are still deleted.
    if (path == u"/") {
      result = ERROR_ACCESS_DENIED;
      continue;
    }
    int error = RemoveTree(Utf16ToUtf8(path));
    // An earlier error stays the result, so a later success or failure here does not replace it.
    if (error && !result) result = ErrorFromErrno(error);
  }
  return result;
}
