// The mount table, read as the drives of this system.
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "KernelExtras.h"

namespace {

// The table escapes blanks and tabs as \040 and friends.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash counts as an escape when three more characters follow and the first is 0 to 3,
    // so \040 becomes 0*64 + 4*8 + 0 = 32, a blank. A backslash too near the end is copied as it
    // stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out += (char)((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string KernelMountTablePath() {
  const char* table = getenv("ORVANE_MOUNT_TABLE");
  return table && *table ? std::string(table) : std::string("/proc/self/mounts");
}

std::vector<KERNEL_MOUNT> KernelReadMountTable(const std::string& path) {
  std::vector<KERNEL_MOUNT> mounts;
  // A table that cannot be opened yields no lines, and so an empty list.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, root, type;
    if (!(fields >> device >> root >> type)) continue;
    KERNEL_MOUNT mount{Unescape(device), Unescape(root), type};
    if (mount.root.empty() || mount.root[0] != '/') continue;
    // The closing slash makes the prefix test in KernelMountIndexOfPath stop at a folder boundary:
    // "/mnt/a/" does not match "/mnt/ab/".
    if (mount.root.back() != '/') mount.root += '/';
    bool seen = false;
    // The first line for a root wins; later mounts on the same root are dropped.
    for (const KERNEL_MOUNT& other : mounts) seen = seen || other.root == mount.root;
    if (!seen) mounts.push_back(mount);
  }
  return mounts;
}

bool KernelIsNetworkFileSystem(const std::string& type) {
  static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs",
                                         "9p", "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs",
                                         "fuse.davfs2"};
  for (const char* network : kNetwork)
    if (type == network) return true;
  return false;
}

int KernelMountIndexOfPath(const std::vector<KERNEL_MOUNT>& mounts, const std::string& path) {
  if (path.empty() || path[0] != '/') return -1;
  // The added slash lets a mount point match itself: "/home" becomes "/home/".
  std::string folder = path.back() == '/' ? path : path + "/";
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < mounts.size(); ++i) {
    const std::string& root = mounts[i].root;
    // The longest matching root wins: with "/" and "/home/" in the table, "/home/x" belongs to
    // "/home/".
    if (root.size() > bestLength && folder.compare(0, root.size(), root) == 0) {
      best = (int)i;
      bestLength = root.size();
    }
  }
  return best;
}
