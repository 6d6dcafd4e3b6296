/*
 * Checks the known-folder calls, directory creation, the path helpers and the application identity
 * against Unix paths and XDG rules. The Shell fixture gives its tests a temporary home, and they
 * steer the folder lookup through environment variables and a user-dirs.dirs file. The path tests
 * need no fixture and work on caller-owned MAX_PATH buffers, while the drive test supplies its own
 * mount table. Expected paths mix both separators, because Windows-style input is accepted.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "ShlObj.h"
#include "Shlwapi.h"
#include "Utf.h"
#include "support/TestTempFolder.h"

namespace {

// A home of its own, with the XDG variables cleared so the defaults apply.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-shell-test");
    m_home = m_temp->Path();
    setenv("HOME", m_home.c_str(), 1);
    // A test can leave some of these set, as KnownFoldersFollowXdg does, so clearing them here
    // keeps the tests independent of their order.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"})
      unsetenv(name);
  }
  void TearDown() override { m_temp.reset(); }

  // Copies the returned path to UTF-8 and then frees the allocated original. A failure gives a
  // marker text that equals no expected path, so the comparison itself reports it.
  std::string Known(REFKNOWNFOLDERID id, DWORD flags = 0) {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, flags, nullptr, &path))) return "<failed>";
    std::string text = Utf16ToUtf8(path);
    CoTaskMemFree(path);
    return text;
  }

  std::string m_home;
  std::unique_ptr<CTestTempFolder> m_temp;
};

}  // namespace

// The steps raise the priority of the source one at a time: the built-in default, then
// user-dirs.dirs, then the environment variable. Each change is seen by the next call in the same
// process, so a lookup that kept its first answer would fail here.
TEST_F(Shell, KnownFoldersFollowXdg) {
  EXPECT_EQ(Known(FOLDERID_Documents), m_home + "/Documents");
  EXPECT_EQ(Known(FOLDERID_Desktop), m_home + "/Desktop");
  EXPECT_EQ(Known(FOLDERID_LocalAppData), m_home + "/.local/share");

  std::filesystem::create_directories(m_home + "/.config");
  std::ofstream(m_home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/\"\n";
  EXPECT_EQ(Known(FOLDERID_Documents), m_home + "/Dokumente");
  EXPECT_EQ(Known(FOLDERID_Desktop), m_home + "/Desktop");  // "$HOME/" alone means unset

  setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (m_home + "/docs").c_str(), 1);
  EXPECT_EQ(Known(FOLDERID_LocalAppData), m_home + "/data");
  EXPECT_EQ(Known(FOLDERID_Documents), m_home + "/docs");
  // A relative path in an XDG variable is ignored, which brings back the default under the home
  // folder.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(Known(FOLDERID_LocalAppData), m_home + "/.local/share");

  WCHAR path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(Utf16ToUtf8(path), m_home + "/.local/share");
  // Without a create flag the lookup only reports the path and leaves the disk alone.
  EXPECT_FALSE(std::filesystem::exists(m_home + "/.local/share"));
  // XDG_DOCUMENTS_DIR still names docs from above, and TRUE as the last argument asks for the
  // folder to be created.
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_PERSONAL, TRUE));
  EXPECT_TRUE(std::filesystem::is_directory(m_home + "/docs"));
  EXPECT_EQ(Known(FOLDERID_Videos, KF_FLAG_CREATE), m_home + "/Videos");
  EXPECT_TRUE(std::filesystem::is_directory(m_home + "/Videos"));

  GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // A non-null start value proves that the failing call itself resets the output pointer.
  PWSTR none = reinterpret_cast<PWSTR>(1);
  EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

TEST_F(Shell, CreateDirectoryTree) {
  // The home part uses slashes and the rest backslashes. One call has to create all four missing
  // levels, and a second call on the same path reports that it already exists.
  std::u16string deep = Utf8ToUtf16(m_home) + u"\\Qel Systems\\Orvane Montrix\\30\\Auto-Save";
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::is_directory(m_home + "/Qel Systems/Orvane Montrix/30/Auto-Save"));
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), ERROR_ALREADY_EXISTS);
  std::ofstream(m_home + "/file") << "x";
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, Utf8ToUtf16(m_home + "/file").c_str(), nullptr), ERROR_FILE_EXISTS);
  // The parent here is a regular file, so nothing can be created below it.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, Utf8ToUtf16(m_home + "/file/below").c_str(), nullptr),
            ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative/folder", nullptr), ERROR_BAD_PATHNAME);
  EXPECT_TRUE(PathIsDirectoryW(deep.c_str()));
  EXPECT_TRUE(PathFileExistsW(Utf8ToUtf16(m_home + "/file").c_str()));
  EXPECT_FALSE(PathIsDirectoryW(Utf8ToUtf16(m_home + "/file").c_str()));
  EXPECT_FALSE(PathFileExistsW(Utf8ToUtf16(m_home + "/nothing").c_str()));
}

TEST(ShellPath, AppendAndRemoveFileSpec) {
  struct Case {
    const char16_t* path;
    const char16_t* more;
    const char16_t* appended;
  };
  // Exactly one separator joins the parts. For "C:\x" and "\y" the leading backslash is dropped
  // and a slash inserted, while the backslash already in the path stays. An empty addition adds no
  // separator.
  const Case appends[] = {{u"/a", u"b", u"/a/b"}, {u"/a/", u"b", u"/a/b"}, {u"C:\\x", u"\\y", u"C:\\x/y"},
                          {u"/a", u"", u"/a"}};
  for (const Case& c : appends) {
    WCHAR buffer[MAX_PATH];
    std::char_traits<char16_t>::copy(buffer, c.path, std::char_traits<char16_t>::length(c.path) + 1);
    ASSERT_TRUE(PathAppendW(buffer, c.more));
    EXPECT_EQ(std::u16string(buffer), c.appended);
  }
  WCHAR full[MAX_PATH] = u"/x";
  // This name alone fills MAX_PATH characters, leaving no room for the path or the terminator. The
  // refused append must leave the buffer unchanged.
  std::u16string tooLong(MAX_PATH, u'a');
  EXPECT_FALSE(PathAppendW(full, tooLong.c_str()));
  EXPECT_EQ(std::u16string(full), u"/x");

  // The separator goes with the last part, except when it is the root: "/a" becomes "/". A bare
  // name becomes empty and still counts as a change, whereas "/" alone has nothing to remove and
  // returns FALSE.
  const std::pair<const char16_t*, const char16_t*> removes[] = {
      {u"/opt/orvane/bin/orvane-montrix", u"/opt/orvane/bin"}, {u"C:\\Program\\a.exe", u"C:\\Program"},
      {u"/a", u"/"}, {u"name", u""}};
  for (const auto& [path, expected] : removes) {
    WCHAR buffer[MAX_PATH];
    std::char_traits<char16_t>::copy(buffer, path, std::char_traits<char16_t>::length(path) + 1);
    EXPECT_TRUE(PathRemoveFileSpecW(buffer));
    EXPECT_EQ(std::u16string(buffer), expected);
  }
  WCHAR root[MAX_PATH] = u"/";
  EXPECT_FALSE(PathRemoveFileSpecW(root));
}

TEST(ShellPath, ExtensionAndCombine) {
  // Only the last dot of the last path part counts, so "/a.b/clip" has no extension and
  // "archive.tar.gz" has ".gz". A space after the dot rules an extension out. No extension means
  // an empty string, not null.
  struct {
    const char16_t* path;
    const char16_t* extension;
  } cases[] = {{u"/a/clip.MTXPX", u".MTXPX"}, {u"/a.b/clip", u""}, {u"C:\\x.y\\notes.txt", u".txt"},
               {u"archive.tar.gz", u".gz"}, {u"/a/.hidden", u".hidden"}, {u"name. with space", u""}};
  for (const auto& c : cases) EXPECT_EQ(std::u16string(PathFindExtensionW(c.path)), c.extension) << (const char*)c.path;
  WCHAR out[MAX_PATH];
  EXPECT_EQ(std::u16string(PathCombineW(out, u"/tmp", u"OrvaneCrashDumps")), u"/tmp/OrvaneCrashDumps");
  // An absolute second path replaces the first instead of being joined to it.
  EXPECT_EQ(std::u16string(PathCombineW(out, u"/tmp/", u"/abs/file")), u"/abs/file");
  std::u16string longName(MAX_PATH, u'x');
  EXPECT_EQ(PathCombineW(out, u"/tmp", longName.c_str()), nullptr);
}

TEST(ShellPath, DrivesAreMountPointsAndNetworkMountsHaveNone) {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array.
  char pattern[] = "/tmp/orvane-shell-mounts-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::string table = folder + "/mounts";
  std::ofstream(table) << "/dev/sda2 / ext4 rw 0 0\n"
                       << "/dev/sdb1 /media/stick vfat rw 0 0\n"
                       << "server:/export /mnt/share nfs4 rw 0 0\n"
                       << "user@host: /mnt/ssh fuse.sshfs rw 0 0\n";
  // The lookup now reads this table, so the results do not depend on the mounts of the machine
  // running the test.
  setenv("ORVANE_MOUNT_TABLE", table.c_str(), 1);
  EXPECT_EQ(PathGetDriveNumberW(u"/home/u/a.mp4"), 0);
  // Both "/" and "/media/stick" contain this path, and the more specific mount wins, giving drive
  // 1 rather than 0.
  EXPECT_EQ(PathGetDriveNumberW(u"/media/stick/DCIM/a.mp4"), 1);
  EXPECT_EQ(PathGetDriveNumberW(u"\\media\\stick\\a.mp4"), 1);
  EXPECT_EQ(PathGetDriveNumberW(u"/mnt/share/a.mp4"), -1);
  EXPECT_EQ(PathGetDriveNumberW(u"/mnt/ssh/a.mp4"), -1);
  EXPECT_EQ(PathGetDriveNumberW(u"\\\\server\\share\\a.mp4"), -1);  // a share path
  EXPECT_EQ(PathGetDriveNumberW(u"relative/a.mp4"), -1);
  WCHAR root[MAX_PATH];
  EXPECT_EQ(std::u16string(PathBuildRootW(root, 1)), u"/media/stick/");
  // No mount has number 7, so the root comes back empty.
  EXPECT_EQ(std::u16string(PathBuildRootW(root, 7)), u"");
  unsetenv("ORVANE_MOUNT_TABLE");
  std::filesystem::remove_all(folder);
}

TEST(ShellPath, ApplicationIdentityIsKept) {
  PWSTR id = nullptr;
  EXPECT_EQ(SetCurrentProcessExplicitAppUserModelID(nullptr), E_INVALIDARG);
  EXPECT_EQ(SetCurrentProcessExplicitAppUserModelID(u"Montrix.AppID.NoVersion"), S_OK);
  ASSERT_EQ(GetCurrentProcessExplicitAppUserModelID(&id), S_OK);
  EXPECT_EQ(std::u16string(id), u"Montrix.AppID.NoVersion");
  // The getter hands out an allocated string that the caller has to free.
  CoTaskMemFree(id);
}
