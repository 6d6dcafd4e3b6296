/*
 * Runs the Win32 file calls on real files in a POSIX temporary folder and checks return values,
 * last-error codes and what is left on disk. The FileTest fixture makes a new folder before each
 * test and removes it afterwards; its helpers turn short names into full UTF-16 paths and write or
 * read small files through the same calls that are under test. Tables drive the creation, sharing
 * and pattern checks, while the other tests are sequences in which each step relies on the files
 * left by the one before. Error codes are read right after the failing call, since a later call
 * may replace them.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Utf.h"

namespace {

// Gives each test a folder of its own, whose UTF-8 path is kept in m_dir. The test framework
// builds a new object per test, so tests can reuse file names without meeting each other's files.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kernelfileXXXXXX").string();
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable buffer, and
    // tmpl holds the real path only after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights come back first, because entries cannot be removed from a folder that lacks
    // write permission. The error_code overloads report failure through ec instead of throwing, so
    // a failed cleanup does not fail the test.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_dir, ec);
  }
  // An empty name gives the folder itself with a trailing slash, which the creation test uses to
  // open a directory.
  std::u16string Path(const std::string& name) const { return Utf8ToUtf16(m_dir + "/" + name); }
  // The same path written with backslashes, as Windows-minded callers do.
  std::u16string BackslashPath(const std::string& name) const {
    std::u16string p = Path(name);
    // This changes the separators of the temporary folder's own path too, so the result holds no
    // forward slash at all.
    for (auto& c : p)
      if (c == u'/') c = u'\\';
    return p;
  }
  // Replaces any earlier content. A failed ASSERT leaves only this helper, not the calling test,
  // which then carries on. Sharing is 0, so no other reading or writing handle to the file may be
  // open.
  void Write(const std::string& name, const std::string& text) {
    HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr));
    ASSERT_EQ(written, text.size());
    CloseHandle(h);
  }
  // Returns at most the first 256 bytes, enough for the short texts used here. Any failure to open
  // gives "<missing>", including a sharing violation, so handles with write access must be closed
  // before calling it.
  std::string Read(const std::string& name) {
    HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[256];
    DWORD read = 0;
    ReadFile(h, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(h);
    return std::string(buffer, read);
  }
  std::string m_dir;
};

}  // namespace

TEST_F(FileTest, CreationDispositionsTable) {
  // Success does not imply a zero last error: CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing
  // file but report ERROR_ALREADY_EXISTS. That is how a caller learns whether the file was there
  // before. Only the content tells the two apart: "ca_old" ends up empty, "oa_old" keeps "old".
  struct Case {
    const char* name;
    bool exists;
    DWORD disposition;
    bool succeeds;
    DWORD error;  // last error afterwards
    const char* content;  // afterwards
  } cases[] = {
      {"cn_new", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"cn_old", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"ca_new", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"ca_old", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"oe_new", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {"oe_old", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"oa_new", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"oa_old", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"te_new", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {"te_old", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    if (c.exists) Write(c.name, "old");
    // A leftover value that no case expects, so a successful open must itself set the error to
    // ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE h = CreateFileW(Path(c.name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           c.disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    // Read shares for reading only, so this handle with write access has to be closed before the
    // content check.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(Read(c.name), c.content) << c.name;
  }
  // A missing parent folder is reported differently from a missing file, which gives
  // ERROR_FILE_NOT_FOUND in the table.
  EXPECT_EQ(CreateFileW(Path("missing/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateFileW(Path("te_old").c_str(), GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);  // truncation needs write access
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFileW(Path("").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);  // a folder without backup semantics
}

TEST_F(FileTest, ShareModesAreEnforcedWithinTheProcess) {
  Write("shared", "data");
  // Two opens are compatible only if each one's access is allowed by the other's share mode. In
  // the sixth case the first handle writes and shares reading, the second reads and shares both,
  // so both directions pass. Taking FILE_SHARE_WRITE away from the second gives the fifth case,
  // which fails.
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},  // writers denied
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, 0, false},  // must let us read
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // we write, they allow no writer
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {0, 0, GENERIC_READ, FILE_SHARE_READ, true},  // attribute-only opens do not block
      {GENERIC_READ, FILE_SHARE_READ, 0, 0, true},  // nor are they blocked
  };
  for (const Case& c : cases) {
    HANDLE first = CreateFileW(Path("shared").c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The second open spells the same file with backslashes, so the conflict must be found by the
    // file meant and not by the path text.
    HANDLE second =
        CreateFileW(BackslashPath("shared").c_str(), c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
        << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (second != INVALID_HANDLE_VALUE)
      CloseHandle(second);
    else
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    CloseHandle(first);
  }
  HANDLE reader = CreateFileW(Path("shared").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The reader did not grant FILE_SHARE_DELETE, so deletion is refused until it closes.
  EXPECT_FALSE(DeleteFileW(Path("shared").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // Only GENERIC_READ is asked for, but CREATE_ALWAYS would empty the file under a reader that
  // shares no writing. The later read of "data" shows that the refusal came before any truncation.
  EXPECT_EQ(CreateFileW(Path("shared").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);  // truncating is writing
  CloseHandle(reader);
  EXPECT_EQ(Read("shared"), "data");
  EXPECT_TRUE(DeleteFileW(Path("shared").c_str()));
}

TEST_F(FileTest, ReadWritePointerSizeAndEnd) {
  HANDLE h = CreateFileW(Path("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Starts non-zero so that the call has to write the upper half of the size, even when that half
  // is 0.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buffer[32] = {};
  EXPECT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "world");
  EXPECT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));  // end of file: success, 0 bytes
  EXPECT_EQ(n, 0u);
  // The reads left the pointer at 11, so moving back 20 would put it at -9.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  // 11 - 6 = 5, and SetEndOfFile then cuts the file at the pointer, leaving "hello".
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_END), 5u);
  EXPECT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size, distance, position;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  // 5 << 32 is 20 GiB, which does not fit in 32 bits. Seeking there moves only the pointer; the
  // file does not grow until something is written or the end is set.
  distance.QuadPart = 5LL << 32;  // past 4 GiB: a sparse seek
  EXPECT_TRUE(SetFilePointerEx(h, distance, &position, FILE_BEGIN));
  EXPECT_EQ(position.QuadPart, 5LL << 32);
  LONG highPart = 0;
  // With a high part supplied, the distance is the 64-bit value made of both halves, here 0 and 1.
  // The upper half of the new position is written back to highPart.
  EXPECT_EQ(SetFilePointer(h, 1, &highPart, FILE_BEGIN), 1u);
  EXPECT_EQ(highPart, 0);
  EXPECT_TRUE(FlushFileBuffers(h));
  FILETIME written{}, stamp{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  SYSTEMTIME st{2020, 5, 0, 17, 8, 30, 0, 0};
  SystemTimeToFileTime(&st, &stamp);
  // The null arguments leave the creation and access times alone. The stamp is set after the last
  // write, as another write would move the time on.
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &stamp));
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  EXPECT_EQ(CompareFileTime(&written, &stamp), 0);
  EXPECT_EQ(GetFileType(h), (DWORD)FILE_TYPE_DISK);
  CloseHandle(h);

  // This open works only because h, which shared nothing, is closed by now.
  HANDLE readOnly = CreateFileW(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(readOnly, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(readOnly);
  // readOnly still holds its old value, but the handle behind it is closed, so the call must fail
  // with an error and not read.
  EXPECT_FALSE(ReadFile(readOnly, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, AttributesDirectoriesAndDeletion) {
  Write("plain", "x");
  Write(".hidden", "x");
  // FILE_ATTRIBUTE_NORMAL means that no other attribute is set, so it appears alone. The leading
  // dot is what makes the second file hidden.
  EXPECT_EQ(GetFileAttributesW(Path("plain").c_str()), (DWORD)FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesW(Path(".hidden").c_str()), (DWORD)FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(Path("nothing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(Path("no/thing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

  EXPECT_TRUE(SetFileAttributesW(Path("plain").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(Path("plain").c_str()), (DWORD)FILE_ATTRIBUTE_READONLY);
  // Root passes POSIX permission checks, so the open could succeed there; the refusal is expected
  // only for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(CreateFileW(Path("plain").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  // POSIX would allow this, since removing a file depends on the folder's permissions and not on
  // the file's own. The read-only attribute therefore has to be checked before deleting.
  EXPECT_FALSE(DeleteFileW(Path("plain").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Setting the normal attribute clears read-only, which makes the deletion below possible.
  EXPECT_TRUE(SetFileAttributesW(Path("plain").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(Path("plain").c_str()));
  EXPECT_FALSE(DeleteFileW(Path("plain").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(CreateDirectoryW(BackslashPath("sub").c_str(), nullptr));
  EXPECT_EQ(GetFileAttributesW(Path("sub").c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CreateDirectoryW(Path("sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Only the last part of a path is created; the missing parent "a" is not made along the way.
  EXPECT_FALSE(CreateDirectoryW(Path("a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  Write("sub/inner", "x");
  EXPECT_FALSE(RemoveDirectoryW(Path("sub").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  // Each removal call refuses the other kind of object with its own code: a folder given to
  // DeleteFileW is ERROR_ACCESS_DENIED, a file given to RemoveDirectoryW is ERROR_DIRECTORY.
  EXPECT_FALSE(DeleteFileW(Path("sub").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveDirectoryW(Path("sub/inner").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFileW(Path("sub/inner").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(Path("sub").c_str()));

  WIN32_FILE_ATTRIBUTE_DATA data{};
  Write("sized", "12345");
  EXPECT_TRUE(GetFileAttributesExW(Path("sized").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_NORMAL);

  HANDLE temp = CreateFileW(Path("gone").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr);
  ASSERT_NE(temp, INVALID_HANDLE_VALUE);
  // The file stays visible under its name while the handle is open and vanishes on close. Asking
  // for attributes works although the handle shares nothing.
  EXPECT_NE(GetFileAttributesW(Path("gone").c_str()), INVALID_FILE_ATTRIBUTES);
  CloseHandle(temp);
  EXPECT_EQ(GetFileAttributesW(Path("gone").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileTest, MoveAndCopy) {
  Write("a", "alpha");
  Write("b", "beta");
  // TRUE means fail if the destination exists. A copy reports this as ERROR_FILE_EXISTS, whereas
  // the move below reports ERROR_ALREADY_EXISTS for the same situation.
  EXPECT_FALSE(CopyFileW(Path("a").c_str(), Path("b").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_TRUE(CopyFileW(Path("a").c_str(), Path("b").c_str(), FALSE));
  EXPECT_EQ(Read("b"), "alpha");
  EXPECT_FALSE(CopyFileW(Path("none").c_str(), Path("c").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  EXPECT_FALSE(MoveFileW(Path("a").c_str(), Path("b").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // The refused move left "a" in place. New text is needed because "b" already holds "alpha" from
  // the copy, so an unchanged "b" would look like a successful replacement.
  Write("a", "again");
  EXPECT_TRUE(MoveFileExW(Path("a").c_str(), Path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Read("b"), "again");
  EXPECT_EQ(GetFileAttributesW(Path("a").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(MoveFileW(BackslashPath("b").c_str(), Path("c").c_str()));
  EXPECT_EQ(Read("c"), "again");

  // A copy that the progress routine cancels fails and leaves no destination.
  struct Progress {
    int calls = 0;
    // 99 is not one of the callback reasons, so a routine that is never called fails the check
    // below.
    DWORD firstReason = 99;
  } progress;
  // A lambda without captures converts to the plain function pointer the API takes, so its state
  // has to travel through the data argument.
  auto cancel = [](LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE,
                   LPVOID data) -> DWORD {
    auto* p = static_cast<Progress*>(data);
    if (p->calls++ == 0) p->firstReason = reason;
    // The stream-switch call that comes first lets the copy go on; the first finished chunk then
    // cancels it, after the destination may already have been created.
    return reason == CALLBACK_CHUNK_FINISHED ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
  };
  EXPECT_FALSE(CopyFileExW(Path("c").c_str(), Path("d").c_str(), cancel, &progress, nullptr, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_REQUEST_ABORTED);
  EXPECT_EQ(progress.firstReason, (DWORD)CALLBACK_STREAM_SWITCH);
  EXPECT_EQ(GetFileAttributesW(Path("d").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileTest, FindMatchesPatternsWithoutRegardToCase) {
  for (const char* name : {"Plugin.QPL", "other.qpl", "readme", "image.png", "a.b.c", "x1.txt", "x22.txt"})
    Write(name, "12");
  CreateDirectoryW(Path("Folder").c_str(), nullptr);
  // Collects the names into a set, so the order is not compared here. A failed search gives an
  // empty set, which is what "*.zip" expects.
  auto list = [&](const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(BackslashPath(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // fetched.
    do names.insert(Utf16ToUtf8(data.cFileName));
    while (FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using S = std::set<std::string>;
  // A trailing ".*" also matches a name without a dot, so "readme.*" finds "readme" and "*.*"
  // finds everything, even "." and "..". A "?" stands for one character, so "x?.txt" leaves out
  // "x22.txt". Without wildcards the search still ignores case and returns the name as stored:
  // "folder" gives "Folder".
  struct Case {
    const char* pattern;
    S expected;
  } cases[] = {
      {"*.qpl", S{"Plugin.QPL", "other.qpl"}},
      {"*.QPL", S{"Plugin.QPL", "other.qpl"}},
      {"x?.txt", S{"x1.txt"}},
      {"x*.txt", S{"x1.txt", "x22.txt"}},
      {"readme.*", S{"readme"}},
      {"*.c", S{"a.b.c"}},
      {"folder", S{"Folder"}},
      {"IMAGE.PNG", S{"image.png"}},
      {"*.zip", S{}},
      {"*.*", S{".", "..", "Folder", "Plugin.QPL", "a.b.c", "image.png", "other.qpl", "readme", "x1.txt", "x22.txt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(list(c.pattern), c.expected) << c.pattern;

  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(Path("*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u".");  // "." and ".." come first
  EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(CloseHandle(h));  // only FindClose closes it
  EXPECT_TRUE(FindNextFileW(h, &data));
  EXPECT_EQ(std::u16string(data.cFileName), u"..");
  EXPECT_TRUE(FindNextFileW(h, &data));
  // "Folder" and "Plugin.QPL" come before "a.b.c", so entries are ordered by character code with
  // capitals first, although matching ignores case.
  EXPECT_EQ(std::u16string(data.cFileName), u"Folder");
  EXPECT_TRUE(FindNextFileW(h, &data));
  EXPECT_EQ(std::u16string(data.cFileName), u"Plugin.QPL");
  EXPECT_EQ(data.nFileSizeLow, 2u);
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));

  // No match in an existing folder and a folder that does not exist give different errors.
  EXPECT_EQ(FindFirstFileW(Path("*.zip").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileW(Path("nowhere/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, PathQueriesFollowTheBufferRules) {
  WCHAR buffer[MAX_PATH];
  LPWSTR filePart = nullptr;
  // Neither "sub" nor "x" exists, so the path is resolved as text without looking at the disk. The
  // result comes back with forward slashes.
  std::u16string input = Path("sub\\..\\x\\.\\file.txt");
  DWORD length = GetFullPathNameW(input.c_str(), MAX_PATH, buffer, &filePart);
  std::u16string expected = Path("x/file.txt");
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_EQ(length, expected.size());
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::u16string(filePart), u"file.txt");
  WCHAR tiny[4];
  // On success the length leaves out the terminating null, but when the buffer is too small the
  // return value is the size needed, terminator included. The directory and temp-path calls below
  // follow the same rule.
  EXPECT_EQ(GetFullPathNameW(input.c_str(), 4, tiny, nullptr), expected.size() + 1);

  // Relative names are resolved against the current directory, which belongs to the whole process
  // and not just to this test.
  ASSERT_TRUE(SetCurrentDirectoryW(Utf8ToUtf16(m_dir).c_str()));
  EXPECT_EQ(GetFullPathNameW(u"rel\\name", MAX_PATH, buffer, nullptr), Path("rel/name").size());
  EXPECT_EQ(std::u16string(buffer), Path("rel/name"));
  DWORD cwdLength = GetCurrentDirectoryW(MAX_PATH, buffer);
  EXPECT_EQ(std::u16string(buffer), Utf8ToUtf16(std::filesystem::current_path().string()));
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), cwdLength + 1);
  EXPECT_FALSE(SetCurrentDirectoryW(Path("missing").c_str()));

  setenv("TMPDIR", m_dir.c_str(), 1);
  length = GetTempPathW(MAX_PATH, buffer);
  // The variable holds no trailing slash, so the call adds one; callers can append a file name
  // directly.
  EXPECT_EQ(std::u16string(buffer), Utf8ToUtf16(m_dir + "/"));
  EXPECT_EQ(GetTempPathW(2, tiny), length + 1);
  unsetenv("TMPDIR");
  GetTempPathW(MAX_PATH, buffer);
  EXPECT_EQ(std::u16string(buffer), u"/tmp/");

  WCHAR temp1[MAX_PATH], temp2[MAX_PATH];
  std::u16string folder = Utf8ToUtf16(m_dir);
  // A number of 0 asks for an unused one and creates the file, so the second call must pick
  // another. Only three characters of the prefix are used: "ORVX" becomes "ORV".
  UINT n1 = GetTempFileNameW(folder.c_str(), u"ORVX", 0, temp1);
  UINT n2 = GetTempFileNameW(folder.c_str(), u"ORVX", 0, temp2);
  EXPECT_NE(n1, 0u);
  EXPECT_NE(n1, n2);
  EXPECT_NE(GetFileAttributesW(temp1), INVALID_FILE_ATTRIBUTES);  // created
  EXPECT_EQ(std::u16string(temp1).substr(folder.size(), 4), u"/ORV");
  // A non-zero number is used as given and written in hexadecimal: 0x1AB with prefix "x" gives
  // "x1AB.TMP".
  EXPECT_EQ(GetTempFileNameW(folder.c_str(), u"x", 0x1AB, temp1), 0x1ABu);
  EXPECT_EQ(std::u16string(temp1), folder + u"/x1AB.TMP");
  EXPECT_EQ(GetTempFileNameW(Path("missing").c_str(), u"x", 0, temp1), 0u);

  UINT windowsLength = GetWindowsDirectoryW(buffer, MAX_PATH);
  EXPECT_GT(windowsLength, 0u);
  // The buffer comes before the size here, the reverse of GetCurrentDirectoryW and GetTempPathW.
  EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), windowsLength + 1);
  ULARGE_INTEGER freeBytes, total, totalFree;
  EXPECT_TRUE(GetDiskFreeSpaceExW(folder.c_str(), &freeBytes, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);
}
