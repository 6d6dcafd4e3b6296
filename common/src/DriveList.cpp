/*
 * Lists mounted devices as drives and sorts them into fixed, removable and optical, using the
 * mount table and the sysfs block tree. Refresh takes a snapshot that the other queries read,
 * apart from an uncached GetCount. For each mount the device node is traced to its whole disk,
 * whose sysfs entries decide the type.
 */
#include "DriveList.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "KernelExtras.h"
#include "Utf.h"

namespace {

std::string g_mounts;  // empty: $ORVANE_MOUNT_TABLE, else the process's mount table
std::string g_sysRoot = "/sys";

struct Mount {
  std::string device;
  std::string root;
};

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  for (const KERNEL_MOUNT& m : KernelReadMountTable(g_mounts.empty() ? KernelMountTablePath() : g_mounts))
    if (m.device.rfind("/dev/", 0) == 0)  // virtual file systems are no drives
      mounts.push_back(Mount{m.device, m.root});
  return mounts;
}

std::string ReadLine(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

// The whole disk a device node belongs to ("sda" for /dev/sda1), or "".
std::string DiskOf(const std::string& device) {
  std::error_code ec;
  // Resolves symbolic links to the real node, whose name is what sysfs uses. If that fails, the
  // name is taken from the path as given.
  std::filesystem::path dev = std::filesystem::canonical(device, ec);
  std::string name = (ec ? std::filesystem::path(device) : dev).filename().string();
  std::filesystem::path block = std::filesystem::path(g_sysRoot) / "block";
  if (std::filesystem::exists(block / name, ec)) return name;
  // A partition is a directory inside its disk's, as in block/sda/sda1, so the parent that
  // contains the name is the disk.
  for (const auto& disk : std::filesystem::directory_iterator(block, ec))
    if (std::filesystem::exists(disk.path() / name, ec)) return disk.path().filename().string();
  return std::string();
}

// An unknown disk counts as fixed.
int TypeOf(const std::string& disk) {
  if (disk.rfind("sr", 0) == 0) return DRIVE_LIST_CDROM;
  std::filesystem::path block = std::filesystem::path(g_sysRoot) / "block" / disk;
  if (!disk.empty() && ReadLine(block / "removable") == "1") return DRIVE_LIST_REMOVABLE;
  return DRIVE_LIST_FIXED;
}

bool OnUsbBus(const std::string& disk) {
  if (disk.empty()) return false;
  std::error_code ec;
  // Entries under block are links into the device tree, so only the resolved path shows the bus.
  std::filesystem::path real = std::filesystem::canonical(std::filesystem::path(g_sysRoot) / "block" / disk, ec);
  if (ec) return false;
  std::string s = real.string();
  return s.find("/usb") != std::string::npos;
}

}  // namespace

void CDriveInfo::Init(int type, const CString& root, const std::string& device) {
  m_strRoot = root;
  m_nType = type;
  // USB hard disks often report themselves as not removable, so a fixed type is checked against
  // the bus as well.
  if (type == DRIVE_LIST_FIXED && !device.empty() && OnUsbBus(DiskOf(device))) m_nType = DRIVE_LIST_REMOVABLE;
}

// Applies to the whole process, not to one list; drives already listed stay as they are until
// Refresh.
void CDriveList::SetSystemFiles(const std::string& mounts, const std::string& sysRoot) {
  g_mounts = mounts;
  g_sysRoot = sysRoot;
}

// Replaces all entries, so pointers obtained from GetAt are invalid afterwards.
void CDriveList::Refresh() {
  m_drives.clear();
  for (const Mount& m : ReadMounts()) {
    auto info = std::make_shared<CDriveInfo>();
    std::u16string root = Utf8ToUtf16(m.root);
    info->Init(TypeOf(DiskOf(m.device)), CString((LPCWSTR)root.c_str()), m.device);
    m_drives.push_back(info);
  }
}

// Uncached, it counts the mounts of this moment without touching the snapshot, so it may differ
// from the range GetAt accepts.
int CDriveList::GetCount(BOOL cached) const {
  if (cached) return (int)m_drives.size();
  return (int)ReadMounts().size();
}

// Compares with the snapshot's mount points exactly; a path below a removable mount point does not
// match.
bool CDriveList::IsRemovablePath(const CString& root) const {
  for (const auto& d : m_drives)
    if (d->GetType() == DRIVE_LIST_REMOVABLE && d->GetRoot() == root) return true;
  return false;
}

const CDriveInfo* CDriveList::GetAt(int index) const {
  if (index < 0 || index >= (int)m_drives.size()) return nullptr;
  return m_drives[(size_t)index].get();
}
