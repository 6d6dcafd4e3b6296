// Windows of another process (FindWindowW, SendMessageW with numbers and WM_COPYDATA, PostMessageW,
// sends back while waiting), WM_DEVICECHANGE from the mount table, and message boxes asked for
// while the process crashes.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Dbt.h"
#include "UserDevices.h"
#include "UserTestDriver.h"
#include "WtsApi32.h"
#include "UserTestUtil.h"
#include "Utf.h"

extern char** environ;

namespace {

// Takes the target of the running program's own link and cuts it at the last slash, so the child
// is started from beside the test program whatever the working directory is. readlink adds no
// terminating zero, hence the string is built from the returned length; a failed call leaves it
// empty.
std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

// The process id keeps test runs going on side by side from finding each other's windows by class
// name.
std::string Unique(const char* stem) { return stem + std::to_string(getpid()); }

// Returns 0 when the start fails, which the callers catch with ASSERT_GT. The child gets the
// environment as it stands at this call, and the session test depends on that.
pid_t StartChild(const std::string& childClass, const std::string& parentClass) {
  std::string program = ProgramFolder() + "/PeerWindowChild";
  char* argv[] = {program.data(), const_cast<char*>(childClass.c_str()), const_cast<char*>(parentClass.c_str()),
                  nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
  return pid;
}

// Waits for the other process's window to appear (a condition, not a duration).
HWND WaitForWindow(const std::u16string& cls, pid_t child) {
  // The lookup comes before the check on the child, and WNOHANG makes waitpid return at once while
  // the child runs. If the child has ended it is reaped here, so a caller that gets null must not
  // wait for it again.
  for (;;) {
    if (HWND found = FindWindowW(cls.c_str(), nullptr)) return found;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) return nullptr;  // it ended instead
    usleep(2000);
  }
}

// Answers WM_USER + 3 with the product of both parameters, a value DefWindowProcW would not give
// for that message.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 3) return (LRESULT)(wParam * lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The parent window exists before the child starts, because the child gets the parent's class name
// on its command line and sends messages back to it.
TEST(CrossProcess, AnotherProcesssWindowIsFoundAndReceivesSendsAndCopiedData) {
  std::string childClass = Unique("OrvanePeerChild"), parentClass = Unique("OrvanePeerParent");
  std::u16string parentWide = Utf8ToUtf16(parentClass);
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = parentWide.c_str();
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND parent = CreateWindowExW(0, parentWide.c_str(), u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(parent, nullptr);

  // Empty before the child starts, so a window found later under this class can only be the
  // child's.
  EXPECT_EQ(FindWindowW(Utf8ToUtf16(childClass).c_str(), nullptr), nullptr);
  pid_t child = StartChild(childClass, parentClass);
  ASSERT_GT(child, 0);
  HWND peer = WaitForWindow(Utf8ToUtf16(childClass), child);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(FindWindowW(Utf8ToUtf16(childClass).c_str(), u"peer"), peer);  // one stand-in per window
  // The class matches and the title does not: both have to fit.
  EXPECT_EQ(FindWindowW(Utf8ToUtf16(childClass).c_str(), u"other title"), nullptr);
  EXPECT_TRUE(IsWindow(peer));
  DWORD pid = 0;
  // The thread id is the return value and the process id comes through the pointer; the latter has
  // to equal the id posix_spawn gave.
  EXPECT_NE(GetWindowThreadProcessId(peer, &pid), 0u);
  EXPECT_EQ(pid, (DWORD)child);

  // 40 + 2 = 42, worked out in the other process and carried back as the result of the send.
  EXPECT_EQ(SendMessageW(peer, WM_USER + 1, 40, 2), 42);
  // The bytes add up to 256, and with the 1000 in dwData that makes the expected 1256. The 250
  // lies above 127, so reading the bytes as signed would change the sum.
  std::vector<unsigned char> bytes = {1, 2, 3, 250};
  COPYDATASTRUCT copy{1000, (DWORD)bytes.size(), bytes.data()};
  EXPECT_EQ(SendMessageW(peer, WM_COPYDATA, 0, (LPARAM)&copy), 1256);
  DWORD_PTR result = 0;
  // The return value tells only that the send succeeded; the answer 1 + 1 = 2 arrives in result.
  EXPECT_TRUE(SendMessageTimeoutW(peer, WM_USER + 1, 1, 1, SMTO_NORMAL, 5000, &result));
  EXPECT_EQ(result, 2u);
  // The child sends back to this thread's window while this thread waits for its answer.
  EXPECT_EQ(SendMessageW(peer, WM_USER + 2, 0, 0), 30);

  // Pointers other than WM_COPYDATA's do not cross; data over the bound are not sent.
  SetLastError(0);
  // The text pointer means something in this process only, so the send is refused with an error.
  // The last error was cleared before, so the code checked next comes from this call.
  EXPECT_EQ(SendMessageW(peer, WM_SETTEXT, 0, (LPARAM)u"x"), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // One byte more than 16 MiB, while the pointer still leads to four bytes: the size has to be
  // refused before the data are read.
  COPYDATASTRUCT huge{0, (16u << 20) + 1, bytes.data()};
  EXPECT_EQ(SendMessageW(peer, WM_COPYDATA, 0, (LPARAM)&huge), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A post returns before the receiver has handled the message, so nothing would keep the sender's
  // data alive until then.
  EXPECT_FALSE(PostMessageW(peer, WM_COPYDATA, 0, (LPARAM)&copy));

  // This message makes the child end, so the waitpid below returns; exit status 0 shows that it
  // ended in order.
  EXPECT_TRUE(PostMessageW(peer, WM_USER + 9, 0, 0));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // With the process gone its handle is stale: it is no window, a send gives 0 and the class is
  // not found any more.
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_EQ(SendMessageW(peer, WM_USER + 1, 1, 1), 0);
  EXPECT_EQ(FindWindowW(Utf8ToUtf16(childClass).c_str(), nullptr), nullptr);
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(parent);
  UnregisterClassW(parentWide.c_str(), nullptr);
}

// The session is named by an environment variable. This process changes its own value between
// lookups to look into the child's session or out of it, while the child keeps the value it was
// started with.
TEST(CrossProcess, SessionsAndFoldersOthersCouldReachKeepProcessesApart) {
  std::string childClass = Unique("OrvanePeerApart");
  const char* mine = getenv("ORVANE_SESSION");
  std::string session = mine ? mine : "";
  // A child in another session is not found.
  setenv("ORVANE_SESSION", (session + "-other").c_str(), 1);
  // Started while the variable names the other session; putting it back on the next line does not
  // reach the child.
  pid_t child = StartChild(childClass, "none");
  setenv("ORVANE_SESSION", session.c_str(), 1);
  ASSERT_GT(child, 0);
  std::u16string cls = Utf8ToUtf16(childClass);
  setenv("ORVANE_SESSION", (session + "-other").c_str(), 1);
  // Waiting inside the child's session makes sure its window exists. Without this the null
  // expected below could just mean that the child was not ready yet.
  HWND peer = WaitForWindow(cls, child);
  setenv("ORVANE_SESSION", session.c_str(), 1);
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(FindWindowW(cls.c_str(), nullptr), nullptr);

  // A session folder that others could enter is not used at all.
  setenv("ORVANE_SESSION", (session + "-other").c_str(), 1);
  // Builds the path of the session's folder by hand, to change its permissions. With a usable
  // XDG_RUNTIME_DIR it lies there, otherwise under /tmp with the user id in its name.
  std::string folder;
  {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    std::string base = runtime && *runtime && stat(runtime, &st) == 0 ? std::string(runtime) + "/orvane-windows"
                                                                      : "/tmp/orvane-windows-" + std::to_string(getuid());
    std::string encoded;
    // Characters other than letters, digits, '-' and '_' turn into '_', so a session "a.b" gives
    // the folder "a_b-other". The cast is needed because isalnum does not take negative values.
    for (char c : session + "-other") encoded += (isalnum((unsigned char)c) || c == '-' || c == '_') ? c : '_';
    folder = base + "/" + encoded;
  }
  // Mode 0755 lets other users enter. The lookup then finds nothing though the child's window
  // still exists, and after 0700 it finds it again, so the mode alone made the difference.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(FindWindowW(cls.c_str(), nullptr), nullptr);
  chmod(folder.c_str(), 0700);
  // Uses the lookup that works again to tell the child to end, so that it can be reaped below.
  EXPECT_TRUE(PostMessageW(FindWindowW(cls.c_str(), nullptr), WM_USER + 9, 0, 0));
  setenv("ORVANE_SESSION", session.c_str(), 1);
  int status = 0;
  waitpid(child, &status, 0);
}

TEST(DeviceChange, MountAndUnmountReachTheRegisteredWindow) {
  // mkdtemp writes the final name into this array, so it cannot be a string literal.
  char pattern[] = "/tmp/orvane-mounts-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::string table = folder + "/mounts";
  auto writeTable = [&](const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is complete before
    // the rename puts it in place in one step. A reader sees the old table or the new one, no
    // half-written one.
    std::ofstream(table + ".new") << text;
    rename((table + ".new").c_str(), table.c_str());  // as a mount tool replaces a file
  };
  writeTable("/dev/sda1 / ext4 rw 0 0\n");
  // Set before the window registers, so that the changes are looked for in this table and not in
  // the system's own.
  setenv("ORVANE_MOUNT_TABLE", table.c_str(), 1);

  // Static because a lambda used as a window procedure cannot capture; cleared in case the test is
  // repeated in one process.
  static std::vector<std::pair<WPARAM, DWORD>> seen;
  seen.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_DEVICECHANGE) {
      auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
      // Another device type is recorded with mask 0, which makes the comparisons below fail.
      seen.push_back({wParam, volume->dbcv_devicetype == DBT_DEVTYP_VOLUME ? volume->dbcv_unitmask : 0});
      return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = u"OrvaneDeviceChangeTest";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, u"", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                              nullptr);
  DEV_BROADCAST_DEVICEINTERFACE filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // A missing filter or a missing window gives no registration.
  EXPECT_EQ(RegisterDeviceNotificationW(hwnd, nullptr, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
  EXPECT_EQ(RegisterDeviceNotificationW(nullptr, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
  HDEVNOTIFY handle =
      RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  ASSERT_NE(handle, nullptr);

  // Sleeps until there is input, then empties the queue, until the window procedure has recorded
  // the wanted number of changes.
  auto waitFor = [&](size_t count) {
    MSG m;
    while (seen.size() < count) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
  };
  // The second line of the table is new, so one arrival is due. The unit mask has one bit for each
  // drive letter: 2 is bit 1, the letter B.
  writeTable("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /media/stick vfat rw 0 0\n");
  waitFor(1);
  EXPECT_EQ(seen[0], std::make_pair((WPARAM)DBT_DEVICEARRIVAL, (DWORD)2));
  writeTable("/dev/sda1 / ext4 rw 0 0\n");
  waitFor(2);
  // The removal carries the same mask as the arrival, so a receiver can match the two.
  EXPECT_EQ(seen[1], std::make_pair((WPARAM)DBT_DEVICEREMOVECOMPLETE, (DWORD)2));

  EXPECT_TRUE(UnregisterDeviceNotification(handle));
  // The first call used the handle up, so the second one fails.
  EXPECT_FALSE(UnregisterDeviceNotification(handle));
  DestroyWindow(hwnd);
  UnregisterClassW(wc.lpszClassName, nullptr);
  unsetenv("ORVANE_MOUNT_TABLE");
  std::filesystem::remove_all(folder);
}

TEST(DeviceChange, InterfaceBroadcastsReachTheWindowsOfTheirClassAndWatchesHearOfThem) {
  static std::vector<std::pair<HWND, std::u16string>> seen;
  static std::vector<BOOL> watching;
  seen.clear();
  watching.clear();
  // Records when listening for interface changes starts (TRUE) and stops (FALSE).
  UserAddDeviceWatch([](BOOL on) { watching.push_back(on); });
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The common header is read first; the cast to the interface structure is valid only after its
    // type has been checked.
    if (msg == WM_DEVICECHANGE && reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)->dbch_devicetype ==
                                      DBT_DEVTYP_DEVICEINTERFACE) {
      EXPECT_EQ(wParam, (WPARAM)DBT_DEVICEARRIVAL);
      seen.push_back({hwnd, reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam)->dbcc_name});
      return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = u"OrvaneInterfaceChangeTest";
  RegisterClassW(&wc);
  auto make = [&] {
    return CreateWindowExW(0, wc.lpszClassName, u"", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                           nullptr);
  };
  HWND all = make(), cameras = make(), volumes = make();
  DEV_BROADCAST_DEVICEINTERFACE filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // This flag makes the class in the filter irrelevant, which is why it can stay zero here.
  HDEVNOTIFY a = RegisterDeviceNotificationW(all, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  // The same structure is filled anew for the second registration; the first one still has to
  // receive both broadcasts, so it must not depend on the later content.
  filter.dbcc_classguid = USER_DEVINTERFACE_VIDEO_CAMERA;
  HDEVNOTIFY c = RegisterDeviceNotificationW(cameras, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  // A volume registration gets no interface broadcasts, and it does not count for the watch
  // either.
  HDEVNOTIFY v = RegisterDeviceNotificationW(volumes, &volume, DEVICE_NOTIFY_WINDOW_HANDLE);
  ASSERT_TRUE(a && c && v);
  EXPECT_EQ(watching, std::vector<BOOL>{TRUE});  // once, for the first window of interfaces

  CUserTestDriver::DeviceInterfaceChange(DBT_DEVICEARRIVAL, USER_DEVINTERFACE_AUDIO_CAPTURE, u"\\\\?\\mic");
  CUserTestDriver::DeviceInterfaceChange(DBT_DEVICEARRIVAL, USER_DEVINTERFACE_VIDEO_CAMERA, u"\\\\?\\cam");
  CUserTestDriver::PumpUntilIdle();
  using Seen = std::vector<std::pair<HWND, std::u16string>>;
  // The microphone reaches just the window registered for all classes. The camera reaches that one
  // and then the camera window, which makes three entries.
  EXPECT_EQ(seen, (Seen{{all, u"\\\\?\\mic"}, {all, u"\\\\?\\cam"}, {cameras, u"\\\\?\\cam"}}));

  EXPECT_TRUE(UnregisterDeviceNotification(a));
  // One interface registration is left, so the watch hears nothing yet. Removing the last one
  // gives FALSE, although the volume registration still exists.
  EXPECT_EQ(watching.size(), 1u);
  EXPECT_TRUE(UnregisterDeviceNotification(c));
  EXPECT_EQ(watching, (std::vector<BOOL>{TRUE, FALSE}));
  EXPECT_TRUE(UnregisterDeviceNotification(v));
  for (HWND h : {all, cameras, volumes}) DestroyWindow(h);
  UnregisterClassW(wc.lpszClassName, nullptr);
}

TEST(SessionNotification, ARegistrationIsKeptForAWindowOfThisProcess) {
  HWND hwnd = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Refused are a flag that is neither of the two known ones, a null window, and the removal of a
  // registration that was not made.
  EXPECT_FALSE(WTSRegisterSessionNotification(hwnd, 7));
  EXPECT_FALSE(WTSRegisterSessionNotification(nullptr, NOTIFY_FOR_ALL_SESSIONS));
  EXPECT_FALSE(WTSUnRegisterSessionNotification(hwnd));
  EXPECT_TRUE(WTSRegisterSessionNotification(hwnd, NOTIFY_FOR_ALL_SESSIONS));
  EXPECT_TRUE(UserIsSessionNotificationRegistered(hwnd));
  EXPECT_TRUE(WTSUnRegisterSessionNotification(hwnd));
  EXPECT_FALSE(UserIsSessionNotificationRegistered(hwnd));
  // Registered once more so that destroying the window, not a call to unregister, has to remove
  // it.
  EXPECT_TRUE(WTSRegisterSessionNotification(hwnd, NOTIFY_FOR_THIS_SESSION));
  DestroyWindow(hwnd);  // the registration goes with the window
  EXPECT_FALSE(UserIsSessionNotificationRegistered(hwnd));
}

TEST(CrashMessageDeathTest, AMessageBoxInTheCrashFilterIsShownByTheHelperProcess) {
  // In this style the test program is started again for the dying child, which runs the test from
  // the top. Everything before EXPECT_EXIT therefore happens in both processes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* session = getenv("ORVANE_SESSION");
  // Named after the session and not the process id, so both processes arrive at the same folder
  // and files.
  std::string folder = std::string("/tmp/orvane-crashbox-") + (session ? session : "none");
  mkdir(folder.c_str(), 0700);
  std::string helper = folder + "/helper.sh", shown = folder + "/shown.txt";
  // The shell's printf repeats its format for each argument, so the file holds every argument with
  // a bar after it.
  std::ofstream(helper) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << shown << "\n";
  chmod(helper.c_str(), 0700);
  setenv("ORVANE_CRASH_HELPER", helper.c_str(), 1);
  // The core size limit of 0 keeps the intended crash from leaving a core file. Whatever the
  // filter answers, the process still has to die of SIGSEGV, so that whoever waits for it sees a
  // crash.
  EXPECT_EXIT(
      {
        rlimit none = {};
        setrlimit(RLIMIT_CORE, &none);
        SetUnhandledExceptionFilter([](PEXCEPTION_POINTERS) -> LONG {
          // Answered at once: the crashing process shows nothing itself.
          int answer = MessageBoxW(nullptr, u"Closing now.", u"Caption", MB_ICONWARNING | MB_OK);
          return answer == IDOK ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
        });
        raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  unsetenv("ORVANE_CRASH_HELPER");
  std::stringstream text;
  text << std::ifstream(shown).rdbuf();
  // Read after the child has died, so the helper must have written by then. 48 is MB_ICONWARNING
  // (0x30) combined with MB_OK (0).
  EXPECT_EQ(text.str(), "--caption|Caption|--type|48|--text|Closing now.|");
  std::filesystem::remove_all(folder);
}
