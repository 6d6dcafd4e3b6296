// SHFileOperationW's delete: files, whole folders, links (never what they point to), errors.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ShellAPI.h"
#include "Utf.h"

namespace {

namespace fs = std::filesystem;

// pFrom takes several paths in one string, each closed by a NUL, with one more NUL to end the
// list: {"a", "b"} becomes a, NUL, b, NUL, NUL. The list must outlive the call, because op only
// points into it.
int Delete(const std::vector<std::string>& paths, FILEOP_FLAGS flags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI) {
  std::u16string list;
  for (const auto& p : paths) list += Utf8ToUtf16(p) + u'\0';
  list += u'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = flags;
  return SHFileOperationW(&op);
}

TEST(ShellFileOperation, DeletesFilesFoldersAndLinksButNotTheirTargets) {
  char pattern[] = "/tmp/orvane-fileop-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path root = pattern;
  fs::create_directories(root / "tree/inner");
  std::ofstream(root / "tree/inner/a.txt") << "a";
  std::ofstream(root / "file.txt") << "f";
  fs::create_directories(root / "target");
  std::ofstream(root / "target/keep.txt") << "k";
  // The target holds a file, so a delete that followed the link would show up as a lost keep.txt.
  fs::create_directory_symlink(root / "target", root / "link");

  EXPECT_EQ(Delete({(root / "tree").string(), (root / "file.txt").string()}), 0);
  EXPECT_FALSE(fs::exists(root / "tree"));
  EXPECT_FALSE(fs::exists(root / "file.txt"));
  // A backslash path names the same link; the folder it points to stays whole.
  std::string backslashed = root.string() + "\\link";
  EXPECT_EQ(Delete({backslashed}), 0);
  // symlink_status looks at the link itself; a plain exists would follow it and answer for the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
  EXPECT_TRUE(fs::exists(root / "target/keep.txt"));

  EXPECT_EQ(Delete({(root / "missing").string()}), ERROR_FILE_NOT_FOUND);
  SHFILEOPSTRUCTW copy{};
  copy.wFunc = FO_COPY;
  // The literal's own terminator supplies the second NUL, so the list is well formed and only the
  // operation is left to refuse.
  copy.pFrom = u"x\0";
  EXPECT_EQ(SHFileOperationW(&copy), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SHFileOperationW(nullptr), ERROR_INVALID_PARAMETER);
  fs::remove_all(root);
}

}  // namespace
