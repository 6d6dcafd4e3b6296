/*
 * Checks the list of mounted drives against a mount table and a device tree built in a temporary
 * folder. SetUp points CDriveList at both, and since that setting is static and outlives any one
 * list, TearDown puts the system paths back. Refresh fills the list. GetCount(TRUE) counts what
 * the last Refresh found, while GetCount(FALSE) reads the table again and leaves the list as it
 * is.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DriveList.h"
#include "support/TestTempFolder.h"

namespace fs = std::filesystem;

namespace {

class DriveListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = m_folder.Path();
    fs::path sys = m_dir + "/sys";
    // sda: internal disk; sdb: a USB disk that reports itself fixed; sdc: a removable stick;
    // sr0: an optical drive.
    Disk(sys / "devices/pci0/ata1/block/sda", "0", "sda1");
    // The removable flag is 0, so only the usb part of the path tells this disk from the internal
    // one.
    Disk(sys / "devices/pci0/usb2/2-1/block/sdb", "0", "sdb1");
    Disk(sys / "devices/pci0/usb2/2-2/block/sdc", "1", "");
    Disk(sys / "devices/pci0/ata2/block/sr0", "1", "");
    fs::create_directories(sys / "block");
    for (const char* d : {"sda", "sdb", "sdc", "sr0"}) {
      // The parent has to match the path given to Disk above, or the link would point at nothing.
      std::string parent = std::string(d) == "sda" ? "ata1" : std::string(d) == "sr0" ? "ata2"
                           : std::string(d) == "sdb"                   ? "usb2/2-1"
                                                                       : "usb2/2-2";
      // Follows the layout of sysfs, where the entries in block are links into the devices tree.
      // The bus shows in the link's target, not in its name.
      fs::create_directory_symlink(sys / "devices/pci0" / parent / "block" / d, sys / "block" / d);
    }
    std::ofstream(m_dir + "/mounts") << "sysfs /sys sysfs rw 0 0\n"
                                        "/dev/sda1 / ext4 rw 0 0\n"
                                        "proc /proc proc rw 0 0\n"
                                        "/dev/sdb1 /media/u/My\\040Disk ext4 rw 0 0\n"
                                        "/dev/sdc /media/stick vfat rw 0 0\n"
                                        "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                                        "/dev/sda1 / ext4 rw 0 0\n";
    CDriveList::SetSystemFiles(m_dir + "/mounts", sys.string());
  }
  void TearDown() override {
    CDriveList::SetSystemFiles("/proc/mounts", "/sys");
  }
  static void Disk(const fs::path& p, const char* removable, const char* partition) {
    fs::create_directories(p);
    std::ofstream(p / "removable") << removable << "\n";
    // An empty name stands for a disk that is mounted whole, like sdc and sr0, and gets no
    // partition folder.
    if (*partition) fs::create_directories(p / partition);
  }
  CTestTempFolder m_folder{"drivelist"};
  std::string m_dir;
};

TEST_F(DriveListTest, ListsMountedDisksWithTheirTypes) {
  CDriveList list;
  list.Refresh();
  // The table has seven lines. sysfs and proc have no disk behind them and the second line for /
  // is a repeat, which leaves four drives.
  ASSERT_EQ(list.GetCount(TRUE), 4);
  struct Row {
    const char16_t* root;
    int type;
  };
  // Roots end in a slash, and the \040 of the table has become a space. Type 3 is a fixed disk, 2
  // a removable one and 5 an optical drive.
  const Row rows[] = {{u"/", 3}, {u"/media/u/My Disk/", 2}, {u"/media/stick/", 2}, {u"/media/cd/", 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.GetAt(i)->GetRoot(), CString(rows[i].root)) << i;
    EXPECT_EQ(list.GetAt(i)->GetType(), rows[i].type) << i;
  }
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_TRUE(list.IsRemovablePath(u"/media/stick/"));
  EXPECT_TRUE(list.IsRemovablePath(u"/media/u/My Disk/"));
  // Paths are compared with regard to case.
  EXPECT_FALSE(list.IsRemovablePath(u"/MEDIA/stick/"));
  EXPECT_FALSE(list.IsRemovablePath(u"/"));
  // The optical drive has a removable flag of 1 but does not count as a removable path.
  EXPECT_FALSE(list.IsRemovablePath(u"/media/cd/"));
}

TEST_F(DriveListTest, UncachedCountSeesANewMount) {
  CDriveList list;
  list.Refresh();
  EXPECT_EQ(list.GetCount(FALSE), list.GetCount(TRUE));
  // Appending keeps the earlier lines, and the temporary stream is closed at the end of the
  // statement, so the line is in the file before the next count.
  std::ofstream(m_dir + "/mounts", std::ios::app) << "/dev/sdd1 /media/new vfat rw 0 0\n";
  EXPECT_EQ(list.GetCount(FALSE), 5);
  EXPECT_EQ(list.GetCount(TRUE), 4);
  list.Refresh();
  EXPECT_EQ(list.GetCount(TRUE), 5);
  EXPECT_EQ(list.GetAt(4)->GetType(), 3);  // unknown device: fixed
}

TEST_F(DriveListTest, MissingMountTableGivesAnEmptyList) {
  CDriveList::SetSystemFiles(m_dir + "/nothing", m_dir + "/sys");
  CDriveList list;
  list.Refresh();
  EXPECT_EQ(list.GetCount(TRUE), 0);
  EXPECT_EQ(list.GetCount(FALSE), 0);
}

}  // namespace
