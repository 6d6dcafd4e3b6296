// The command-line record, its tests and the hand-over records, and a second process handing its
// files to this one's main window.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandLineFiles.h"
#include "MontrixMessages.h"
#include "Utf.h"

// Tests turning command-line arguments into a record, flattening that record into fixed-size
// hand-over items, and reading those items back from a copy-data message. The fixture gives the
// tests real files in a private folder, so that existing and absent paths can be told apart. The
// last test runs the whole path across two processes: it registers a window under the main
// window's class, starts a sender program with file arguments, and pumps messages until the sender
// exits. What the window procedure collected is then compared with the files that were passed.
extern char** environ;

namespace {

class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array is required: mkdtemp replaces the six X characters in place and returns a
    // pointer to this buffer, which m_folder copies before it goes out of scope.
    char pattern[] = "/tmp/orvane-cmdline-XXXXXX";
    m_folder = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  CString File(const char* name) {
    std::string path = m_folder + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is on disk before its
    // path is handed out.
    std::ofstream(path) << "x";
    return CString(Utf8ToUtf16(path).c_str());
  }
  // Builds a path in the same folder without creating the file, for arguments that name nothing.
  CString Missing(const char* name) { return CString(Utf8ToUtf16(m_folder + "/" + name).c_str()); }
  std::string m_folder;
};

// Copies into a vector so that one comparison checks count, content and order together.
std::vector<CString> Paths(const CStringArray& array) {
  std::vector<CString> out;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) out.push_back(array[i]);
  return out;
}

}  // namespace

TEST_F(CommandLine, ProjectFirstThenMediaInOrder) {
  CString project = File("a.mtxpx"), video = File("b.mp4"), image = File("c.jpg");
  CommandLineFiles record;
  ASSERT_TRUE(ReadCommandLineFilesFrom({video, project, image}, record));
  EXPECT_EQ(record.hasFiles, 1);
  // A project adds 1 and media adds 2, so a command line with both gives 3.
  EXPECT_EQ(record.kinds, 3);
  EXPECT_EQ(record.projectPath, project);
  EXPECT_EQ(Paths(record.mediaPaths), (std::vector<CString>{video, image}));
  EXPECT_TRUE(record.HasFiles());
  EXPECT_TRUE(record.HasProjectAndMedia());
  EXPECT_FALSE(record.HasMediaOnly());
  EXPECT_TRUE(record.IsProject());
  EXPECT_FALSE(record.IsOldProject());
  EXPECT_FALSE(record.IsRecoveredAutoSave());
  record.isRecoveredAutoSave = 1;
  EXPECT_TRUE(record.IsRecoveredAutoSave());

  std::vector<FILE_HANDOVER_ITEM> records = BuildHandOverRecords(record);
  ASSERT_EQ(records.size(), 3u);
  // Pins the record layout shared by both processes: 524 bytes each, which is 260 two-byte units
  // of path plus 4 bytes for the kind, times three.
  EXPECT_EQ(records.size() * sizeof(FILE_HANDOVER_ITEM), 1572u);
  EXPECT_EQ(records[0].kind, 0);
  EXPECT_EQ(CString(records[0].path), project);
  EXPECT_EQ(records[1].kind, 1);
  EXPECT_EQ(CString(records[2].path), image);
  EXPECT_EQ(records[0].path[259], 0);  // zero-filled
}

TEST_F(CommandLine, WhatIsTakenAndWhatIsIgnored) {
  CString first = File("one.MTXPX"), second = File("two.mtxpx"), old = File("old.mtxp"), video = File("v.MP4"),
          image = File("i.Jpeg"), text = File("notes.txt");
  struct {
    std::vector<CString> arguments;
    int kinds;
    CString project;
    size_t media;
  } cases[] = {
      {{first, second}, 1, first, 0},                  // only the first project counts
      {{first, video, second}, 3, first, 1},
      {{video, image}, 2, CString(), 2},               // media extensions in any case
      {{old}, 1, old, 0},
      {{text, Missing("gone.mp4"), CString(u"/switch"), CString(u"-x")}, 0, CString(), 0},
      {{}, 0, CString(), 0},
  };
  for (const auto& c : cases) {
    // A fresh record for each case keeps the result of one from hiding a failure in the next.
    CommandLineFiles record;
    BOOL taken = ReadCommandLineFilesFrom(c.arguments, record);
    EXPECT_EQ(taken, c.kinds != 0);
    EXPECT_EQ(record.hasFiles, c.kinds != 0 ? 1 : 0);
    EXPECT_EQ(record.kinds, c.kinds);
    EXPECT_EQ(record.projectPath, c.project);
    EXPECT_EQ((size_t)record.mediaPaths.GetSize(), c.media);
  }
  CommandLineFiles record;
  ReadCommandLineFilesFrom({old}, record);
  EXPECT_TRUE(record.IsOldProject());
  EXPECT_FALSE(record.IsProject());
  // Reuses the record that held the old project. Media alone must be left afterwards, so reading
  // has to clear the earlier result rather than add to it.
  ReadCommandLineFilesFrom({video, image}, record);
  EXPECT_TRUE(record.HasMediaOnly());
  std::vector<FILE_HANDOVER_ITEM> records = BuildHandOverRecords(record);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, 1);  // no project record
  EXPECT_EQ(records[1].kind, 1);
}

TEST(HandOverRecords, LongPathsAreLeftOutAndReadingIsBounded) {
  CommandLineFiles record;
  record.hasFiles = 1;
  record.kinds = 3;
  record.projectPath = CString(u'p', 259);  // fits with its terminator
  record.mediaPaths.Add(CString(u'm', 260));  // does not fit: left out, not cut
  record.mediaPaths.Add(CString(u"/v.mp4"));
  std::vector<FILE_HANDOVER_ITEM> records = BuildHandOverRecords(record);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(CString(records[0].path).GetLength(), 259);
  EXPECT_EQ(CString(records[1].path), CString(u"/v.mp4"));

  // An unterminated path is read as its 260 units; a trailing part record is ignored.
  std::vector<unsigned char> data(2 * sizeof(FILE_HANDOVER_ITEM) + 100, 0);
  FILE_HANDOVER_ITEM item;
  item.kind = 1;
  for (WCHAR& c : item.path) c = u'x';
  memcpy(data.data(), &item, sizeof item);
  item.kind = 0;
  memset(item.path, 0, sizeof item.path);
  // Eight two-byte units without a terminator; the memset before it supplies the zero that ends
  // the path.
  memcpy(item.path, u"/a.mtxpx", 16);
  memcpy(data.data() + sizeof item, &item, sizeof item);
  COPYDATASTRUCT copy{0, (DWORD)data.size(), data.data()};
  std::vector<HandOverPath> paths = ReadHandOverRecords(&copy);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].kind, 1);
  EXPECT_EQ(paths[0].path.GetLength(), 260);
  EXPECT_EQ(paths[1].path, CString(u"/a.mtxpx"));
  // One byte short of a 524-byte record, so no whole record is left to read.
  copy.cbData = 523;
  EXPECT_TRUE(ReadHandOverRecords(&copy).empty());
  EXPECT_TRUE(ReadHandOverRecords(nullptr).empty());
}

TEST_F(CommandLine, ASecondProcessRaisesThisMainWindowAndHandsItsFilesOver) {
  // Static because the window procedure below must convert to a plain function pointer, which
  // rules out captures. They outlive the test body, hence the clearing.
  static std::vector<UINT> messages;
  static std::vector<HandOverPath> received;
  messages.clear();
  received.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_MX_ACTIVATE_INSTANCE) {
      messages.push_back(msg);
      return 1;
    }
    if (msg == WM_COPYDATA) {
      messages.push_back(msg);
      // The records are read while the message is being handled, since the sender's data is valid
      // only until this procedure returns.
      received = ReadHandOverRecords(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = MONTRIX_MAIN_WINDOW_CLASS;
  // An editor started by an earlier test of this process left the class with its own procedure.
  ::UnregisterClassW(MONTRIX_MAIN_WINDOW_CLASS, wc.hInstance);
  ::UnregisterClassW(MONTRIX_MAIN_WINDOW_CLASS, AfxGetInstanceHandle());
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND frame = CreateWindowExW(0, MONTRIX_MAIN_WINDOW_CLASS, u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);

  auto runSecond = [&](std::vector<std::string> arguments) {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length. The sender
    // program is expected in the same folder as this test binary.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string folder(buffer, n > 0 ? (size_t)n : 0);
    std::string program = folder.substr(0, folder.rfind('/')) + "/HandOverSender";
    // These pointers refer into program and arguments, which must stay alive and unchanged until
    // the spawn call has returned.
    std::vector<char*> argv{program.data()};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    MSG m;
    // WNOHANG makes waitpid return 0 while the child runs. A blocking wait would deadlock: the
    // child's send waits for this thread to handle the message.
    while (waitpid(child, &status, WNOHANG) != child) {  // this thread answers while the child sends
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      usleep(1000);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  CString project = File("p.mtxpx"), video = File("v.mp4");
  // The video is passed first but must arrive second, as the project leads the records; the switch
  // yields no record.
  runSecond({Utf16ToUtf8(video.GetString()), Utf16ToUtf8(project.GetString()), "--ignored"});
  EXPECT_EQ(messages, (std::vector<UINT>{WM_MX_ACTIVATE_INSTANCE, WM_COPYDATA}));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].kind, 0);
  EXPECT_EQ(received[0].path, project);
  EXPECT_EQ(received[1].path, video);

  messages.clear();
  runSecond({});  // no files: only raised
  EXPECT_EQ(messages, (std::vector<UINT>{WM_MX_ACTIVATE_INSTANCE}));
  // The window goes first because a class cannot be unregistered while a window of it exists.
  DestroyWindow(frame);
  UnregisterClassW(MONTRIX_MAIN_WINDOW_CLASS, nullptr);
}
