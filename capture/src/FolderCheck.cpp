/*
 * Finds out whether a folder can take a file and turns the answer into a message. Check tests in
 * order that the folder exists, that a file can be made in it and that enough space is left;
 * Describe words the result, and FolderOf gets the folder from a file path.
 */
#include "capture/FolderCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "Utf.h"
#include "capture/OrvaneCaptureApp.h"

namespace Capture {

namespace {

// 1,048,576 bytes, the least that must be free even when the caller asks for less.
constexpr uint64_t kLeastBytes = 1u << 20;

std::string Native(const CString& path) { return Utf16ToUtf8(path.GetString()); }

}  // namespace

CFolderCheck::Problem CFolderCheck::Check(const CString& folder, uint64_t bytesNeeded) {
  // Trailing separators are dropped below, but a single character stays: "/a//" becomes "/a" and
  // "/" remains the root.
  std::string path = Native(folder);
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kMissing;
  // Permissions alone do not tell (a read-only mount, the administrator): a file is made.
  std::random_device random;
  const std::string probe = path + "/.orvane-write-test-" + std::to_string(getpid()) + "-" + std::to_string(random());
  // O_EXCL refuses a name that exists, so the unlink below can remove nothing but the file made
  // here.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // A full disk or a used-up quota counts as full, any other error as not writable.
  if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? kFull : kReadOnly;
  ::close(fd);
  ::unlink(probe.c_str());
  struct statvfs fs {};
  // If statvfs fails the folder still passes, as the file could be made.
  if (::statvfs(path.c_str(), &fs) == 0) {
    // Counts the blocks open to ordinary users: 1000 blocks of 4096 bytes give 4,096,000.
    const uint64_t left = (uint64_t)fs.f_bavail * fs.f_frsize;
    if (left < std::max(bytesNeeded, kLeastBytes)) return kFull;
  }
  return kFine;
}

CString CFolderCheck::Describe(Problem problem, const CString& folder) {
  CString text;
  switch (problem) {
    case kMissing:
      text = AppString(u"OrvaneCapture", u"IDS_MESSAGE_FOLDER_MISSING", u"The folder does not exist:");
      break;
    case kReadOnly:
      text = AppString(u"OrvaneCapture", u"IDS_MESSAGE_FOLDER_READONLY", u"The folder cannot be written:");
      break;
    case kFull:
      text = AppString(u"OrvaneCapture", u"IDS_MESSAGE_DISK_FULL", u"The disk is full:");
      break;
    default: return CString();
  }
  return text + u"\n" + folder;
}

CString CFolderCheck::FolderOf(const CString& path) {
  // Takes the later of the two separators: "/a/b.mp4" gives "/a", "/b.mp4" gives "/" and "b.mp4"
  // gives ".".
  const int at = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
  if (at < 0) return CString(u".");
  return at == 0 ? CString(u"/") : path.Left(at);
}

}  // namespace Capture
