// Whether a folder can take a recording, and the words for what stands in the way.
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CaptureTestSupport.h"
#include "Utf.h"
#include "capture/FolderCheck.h"

using namespace Capture;
namespace fs = std::filesystem;

namespace {

// Tests Check and Describe of CFolderCheck as a pair over real folders: each verdict is compared
// first, then the words made from that same verdict. FolderOf is tested apart, on plain strings
// that need no disk. SetUp runs the base's SetUp before MakeApp, and W turns the UTF-8 paths of
// the file system into the CString the checks take.
class FolderCheck : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
  }
  static CString W(const std::string& s) { return CString(Utf8ToUtf16(s).c_str()); }
};

TEST_F(FolderCheck, WhatKeepsAFileOutIsFoundTheWayASaveWouldMeetIt) {
  const std::string open = m_folder + "/open", file = m_folder + "/file";
  fs::create_directories(open);
  std::ofstream(file) << "x";
  CUnwritable shut(m_folder + "/shut");
  ASSERT_TRUE(shut.Holds());
  struct statvfs disk {};
  ASSERT_EQ(statvfs(open.c_str(), &disk), 0);
  // Free bytes are blocks times fragment size. The full-disk case asks for 1 GiB more than this,
  // so a little space freed meanwhile does not turn its answer.
  const uint64_t free = (uint64_t)disk.f_bavail * disk.f_frsize;
  struct Case {
    std::string folder;
    uint64_t bytes;
    CFolderCheck::Problem problem;
    const char16_t* words;
  } cases[] = {
      {open, 0, CFolderCheck::kFine, nullptr},
      {open + "/", 1000, CFolderCheck::kFine, nullptr},
      {m_folder + "/missing", 0, CFolderCheck::kMissing, u"The folder does not exist:"},
      {file, 0, CFolderCheck::kMissing, u"The folder does not exist:"},
      {shut.Path(), 0, CFolderCheck::kReadOnly, u"The folder cannot be written:"},
      {open, free + (1ull << 30), CFolderCheck::kFull, u"The disk is full:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFolderCheck::Check(W(c.folder), c.bytes), c.problem) << c.folder;
    const CString described = CFolderCheck::Describe(c.problem, W(c.folder));
    // A fine folder has no words at all; otherwise the reason, a line break and the folder as it
    // was given.
    EXPECT_EQ(described, c.words ? CString(c.words) + u"\n" + W(c.folder) : CString()) << c.folder;
  }
  // The test file it makes is gone again.
  EXPECT_EQ(std::distance(fs::directory_iterator(open), fs::directory_iterator()), 0);
}

TEST_F(FolderCheck, TheFolderOfAPath) {
  struct Case {
    const char16_t *path, *folder;
  } cases[] = {{u"/a/b/c.mp4", u"/a/b"}, {u"/c.mp4", u"/"}, {u"c.mp4", u"."}, {u"a\\b.mp4", u"a"}};
  for (const Case& c : cases) EXPECT_EQ(CFolderCheck::FolderOf(c.path), CString(c.folder)) << Utf16ToUtf8(c.path);
}

}  // namespace
