/*
 * Checks path, string, file and version helpers together with a small timer. The path and string
 * tests work on memory alone, while tests that create files use a fixture with a fresh temporary
 * folder, removed with all its content afterwards. Tables of rows cover inputs where the split
 * mode changes the result.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "DeltaTimer.h"
#include "Utf.h"
#include "Win32Utils.h"

namespace {

class Win32UtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/win32utils-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  CString W(const std::string& s) { return CString((LPCWSTR)Utf8ToUtf16(s).c_str()); }
  std::string m_dir;
};

// Mode 0 cuts at the last separator and -1 at the first one after any leading backslashes, so a
// server name keeps its two. Without a separator the whole text becomes the name in mode 0 but the
// folder in mode -1.
TEST(Win32Utils, SplitPathAtBackslash) {
  struct Row {
    const char16_t* path;
    int mode;
    const char16_t* folder;
    const char16_t* name;
  };
  const Row rows[] = {
      {u"C:\\x\\y.txt", 0, u"C:\\x", u"y.txt"},
      {u"C:\\x\\y.txt", -1, u"C:", u"x\\y.txt"},
      {u"\\\\server\\share\\f", -1, u"\\\\server", u"share\\f"},
      {u"/opt/orvane/orvane-montrix", 0, u"/opt/orvane", u"orvane-montrix"},
      {u"plain", 0, u"", u"plain"},
      {u"plain", -1, u"plain", u""},
      {u"", 0, u"", u""},
  };
  for (const Row& r : rows) {
    // The old content shows that both outputs are overwritten, even when a part is empty.
    CString folder(u"old"), name(u"old");
    SplitPathAtBackslash(r.path, folder, name, r.mode);
    EXPECT_EQ(folder, CString(r.folder)) << CStringA(r.path).GetString() << " " << r.mode;
    EXPECT_EQ(name, CString(r.name)) << CStringA(r.path).GetString() << " " << r.mode;
  }
}

// The caller owns the result and frees it with delete[]. Null also gives an allocated string, so
// callers need no special case.
TEST(Win32Utils, DupStringsCopyAndNullGivesEmpty) {
  char* a = DupStringA("abc");
  EXPECT_STREQ(a, "abc");
  delete[] a;
  a = DupStringA(nullptr);
  EXPECT_STREQ(a, "");
  delete[] a;
  WCHAR* w = DupStringW(u"xyz");
  EXPECT_EQ(std::u16string(w), u"xyz");
  delete[] w;
  w = DupStringW(nullptr);
  EXPECT_EQ(w[0], 0);
  delete[] w;
}

TEST(Win32Utils, PathCopies) {
  WCHAR buf[MAX_PATH];
  PathCopyAppend(buf, u"/a/b/", u"c.txt");
  EXPECT_EQ(std::u16string(buf), u"/a/b/c.txt");
  PathCopyAppend(buf, u"/a", nullptr);
  EXPECT_EQ(std::u16string(buf), u"/a");
  EXPECT_TRUE(PathCopyRemoveFileSpec(u"/a/b/c.txt", buf));
  EXPECT_EQ(std::u16string(buf), u"/a/b");
  // Source and target may be the same buffer. Each call drops one level until only the root is
  // left, where nothing can be removed and the result is FALSE.
  EXPECT_TRUE(PathCopyRemoveFileSpec(buf, buf));
  EXPECT_EQ(std::u16string(buf), u"/a");
  EXPECT_TRUE(PathCopyRemoveFileSpec(buf, buf));
  EXPECT_EQ(std::u16string(buf), u"/");
  EXPECT_FALSE(PathCopyRemoveFileSpec(buf, buf));
}

TEST_F(Win32UtilsTest, CreateDirectoryTreeMakesEveryMissingFolder) {
  // Mixes both kinds of slash in one path; each must work as a separator.
  std::string target = m_dir + "\\a\\b/c";
  EXPECT_TRUE(CreateDirectoryTree(W(target)));
  EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/a/b/c"));
  EXPECT_TRUE(CreateDirectoryTree(W(target)));  // all exist already
  // A file in the way stops the walk.
  FILE* f = std::fopen((m_dir + "/file").c_str(), "w");
  std::fclose(f);
  EXPECT_FALSE(CreateDirectoryTree(W(m_dir + "/file/sub/deeper")));
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/file/sub/deeper"));
  EXPECT_FALSE(CreateDirectoryTree(W(m_dir + "/file/"))) << "a file is no folder of the tree";
  // Longer than 263 units: refused, nothing created.
  std::string longPath = m_dir + "/" + std::string(270, 'x');
  // The folder name has 22 characters, so the path is 22 + 1 + 270 = 293 units long.
  EXPECT_FALSE(CreateDirectoryTree(W(longPath)));
}

TEST_F(Win32UtilsTest, FileTimeAndSize) {
  std::string path = m_dir + "/f.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite("0123456789", 1, 10, f);
  std::fclose(f);
  FILETIME ft = {};
  ULONGLONG size = 0;
  EXPECT_TRUE(GetFileTimeAndSize(W(path), &ft, &size));
  EXPECT_EQ(size, 10u);
  // FILETIME counts 100 ns steps from 1601, so a present-day time has a non-zero high half.
  EXPECT_NE(ft.dwHighDateTime, 0u);
  // Both outputs are optional; without them the call only tells whether the file can be queried.
  EXPECT_TRUE(GetFileTimeAndSize(W(path), nullptr, nullptr));
  EXPECT_FALSE(GetFileTimeAndSize(W(m_dir + "/missing"), &ft, &size));
}

TEST(Win32Utils, WindowsVersionIndices) {
  EXPECT_TRUE(IsWindowsVersionAtLeast(0));
  EXPECT_FALSE(IsWindowsVersionAtLeast(13));
  EXPECT_FALSE(IsWindowsVersionAtLeast(-1));
  // An index stands for a version pair: 12 for 10.0 and 3 for 4.10. The results are compared with
  // each other, so the test does not depend on the system it runs on.
  EXPECT_EQ(IsWindowsVersionAtLeast(12), IsOSVersionAtLeast(10, 0));
  EXPECT_EQ(IsWindowsVersionAtLeast(3), IsOSVersionAtLeast(4, 10));
  EXPECT_TRUE(IsOSVersionAtLeast(0, 0));
}

TEST(Win32Utils, FeatureSwitches) {
  const int on[] = {0, 49, 93, 112, 117};
  const int off[] = {50, 55, 63, 86, 113, 116, 118, 123, 124, -1};
  for (int i : on) EXPECT_EQ(GetFeatureFlag(i), 1) << i;
  // An index such as -1 reads as off instead of failing.
  for (int i : off) EXPECT_EQ(GetFeatureFlag(i), 0) << i;
}

TEST(Win32Utils, DeltaTimerMeasures) {
  CDeltaTimer timer;  // unnamed: reports nothing when it ends
  Sleep(20);
  int ms = timer.ElapsedMilliseconds();
  // One millisecond of slack allows for rounding; the wide upper limit allows for a busy machine.
  EXPECT_GE(ms, 19);
  EXPECT_LT(ms, 2000);
  CDeltaTimer named(u"stage");
  named.Report();
}

}  // namespace
