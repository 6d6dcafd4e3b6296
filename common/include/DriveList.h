// CDriveList: the mounted disks, in the order the system lists them, each with its drive type
// (2 removable, 3 fixed, 5 CD-ROM). Roots are mount points ending in '/'. A fixed disk on the
// USB bus is listed as removable. Read from the mount table and the block-device tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AfxString.h"

#define DRIVE_LIST_REMOVABLE 2
#define DRIVE_LIST_FIXED 3
#define DRIVE_LIST_CDROM 5

class CDriveInfo {
 public:
  // Stores type and root; a fixed disk whose device sits on the USB bus becomes removable.
  void Init(int type, const CString& root, const std::string& device = std::string());
  int GetType() const { return m_nType; }
  const CString& GetRoot() const { return m_strRoot; }

 private:
  int m_nType = 0;
  CString m_strRoot;
};

class CDriveList {
 public:
  CDriveList() = default;
  ~CDriveList() = default;
  CDriveList(const CDriveList&) = delete;
  CDriveList& operator=(const CDriveList&) = delete;

  void Refresh();
  // cached: the number of entries; otherwise the number of disks the system lists now, so the
  // two can be compared to notice a change.
  int GetCount(BOOL cached) const;
  // True when a removable entry has exactly this root (case-sensitive).
  bool IsRemovablePath(const CString& root) const;
  const CDriveInfo* GetAt(int index) const;

  // Test seam: read another mount table and block-device tree (defaults: $ORVANE_MOUNT_TABLE,
  // which the window system's drive functions read too, else /proc/mounts; /sys).
  static void SetSystemFiles(const std::string& mounts, const std::string& sysRoot);

 private:
  std::vector<std::shared_ptr<CDriveInfo>> m_drives;
};
