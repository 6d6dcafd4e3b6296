// The unhandled-exception filter on fatal signals, the crash report of "DBGHELP.DLL", the
// exception policy of "kernel32.dll", version resources and the mount table as drives.
#include <gtest/gtest.h>

#include <windows.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DbgHelp.h"
#include "KernelExtras.h"
#include "Utf.h"

namespace {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvane-crash-test-XXXXXX";
    m_path = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// A folder a death test's child finds again: the child re-runs the test in a new process, so the
// name comes from the session it inherits, not from a random part.
std::string ChildFolder(const char* name) {
  const char* session = getenv("ORVANE_SESSION");
  std::string path = std::string("/tmp/orvane-crash-") + (session ? session : "none") + "-" + name;
  // The result is ignored because the folder already exists when the child runs this again.
  mkdir(path.c_str(), 0700);
  return path;
}

// A file that cannot be opened gives an empty string, so a report that was never written shows up
// as a failed search in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The filter is a plain function without a context argument, so the path reaches it through this
// global. Each death test sets it before EXPECT_EXIT, so the re-run child computes the same path
// the parent reads afterwards.
std::string g_reportPath;
DWORD g_seenCode = 0;

// The filter a program installs: it writes a report through DBGHELP.DLL as the crash filter does.
LONG WINAPI ReportingFilter(PEXCEPTION_POINTERS pointers) {
  g_seenCode = pointers->ExceptionRecord->ExceptionCode;
  typedef BOOL(WINAPI * WriteDump)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                   PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
  // The writer is looked up by name at run time, so this also exercises the module and function
  // lookup from inside a crash.
  HMODULE help = LoadLibraryW(u"DBGHELP.DLL");
  auto write = reinterpret_cast<WriteDump>(reinterpret_cast<void*>(GetProcAddress(help, "MiniDumpWriteDump")));
  std::u16string path = Utf8ToUtf16(g_reportPath);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pointers, TRUE};
  if (write) write(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr, nullptr);
  CloseHandle(file);
  // This value reports the exception as handled, yet the process still has to end: the death tests
  // expect it to die by the original signal after the filter returns.
  return EXCEPTION_EXECUTE_HANDLER;
}

// Called inside the death test statements, so only the child that is meant to crash loses its core
// files.
void NoCoreFiles() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Volatile makes the compiler load the pointer at run time, so it cannot assume the null value and
// drop or replace the faulting access.
int* volatile g_null = nullptr;
// A read and a write through a null pointer, as a real fault makes them: the undefined-behaviour
// sanitizer's null check is off here so that the fault itself reaches the filter.
__attribute__((no_sanitize("undefined"), noinline)) DWORD ReadThroughNull() { return (DWORD)*g_null; }
__attribute__((no_sanitize("undefined"), noinline)) void WriteThroughNull() { *g_null = 1; }

}  // namespace

TEST(CrashDeathTest, FaultOnAWorkerThreadReachesTheFilterAndEndsTheProcessBySignal) {
  // In this style the child is a fresh run of the test binary that executes the test again up to
  // EXPECT_EXIT. Everything above that statement therefore runs in both processes and must give
  // the same result in each.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string folder = ChildFolder("worker");
  g_reportPath = folder + "/report.txt";
  // The statement runs only in the child, where the fault on the worker ends the process during
  // the infinite wait. The parent checks the signal and then reads the report the child left on
  // disk.
  EXPECT_EXIT(
      {
        NoCoreFiles();
        SetUnhandledExceptionFilter(ReportingFilter);
        HANDLE thread = CreateThread(
            nullptr, 0, [](LPVOID) -> DWORD { return ReadThroughNull(); }, nullptr, 0, nullptr);
        WaitForSingleObject(thread, INFINITE);
      },
      testing::KilledBySignal(SIGSEGV), "");
  std::string report = ReadText(g_reportPath);
  // 0xC0000005 is the access violation code, the Windows counterpart of this SIGSEGV.
  EXPECT_NE(report.find("Exception: 0xC0000005"), std::string::npos) << report;
  EXPECT_NE(report.find("Fault address: 0x0"), std::string::npos) << report;
  EXPECT_NE(report.find("Stack:"), std::string::npos);
  EXPECT_NE(report.find("Modules:"), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST(CrashDeathTest, AbortAndDivisionGiveTheirExceptionCodes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string folder = ChildFolder("abort");
  g_reportPath = folder + "/report.txt";
  EXPECT_EXIT(
      {
        NoCoreFiles();
        SetUnhandledExceptionFilter(ReportingFilter);
        abort();
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_NE(ReadText(g_reportPath).find("Exception: 0x40000015"), std::string::npos);
  // The second crash writes to the same path. The filter opens it with CREATE_ALWAYS, which
  // empties the file, so the code found below cannot come from the abort report.
  EXPECT_EXIT(
      {
        NoCoreFiles();
        SetUnhandledExceptionFilter(ReportingFilter);
        raise(SIGFPE);
      },
      testing::KilledBySignal(SIGFPE), "");
  // raise() performs no division, and the code expected for it is the floating-point invalid
  // operation, not the integer divide by zero 0xC0000094.
  EXPECT_NE(ReadText(g_reportPath).find("Exception: 0xC0000090"), std::string::npos);
  std::filesystem::remove_all(folder);
}

TEST(CrashDeathTest, MessageAskedForInTheFilterIsShownByTheHelperAfterTheFilter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string folder = ChildFolder("helper");
  std::string helper = folder + "/helper.sh", shown = folder + "/shown.txt";
  g_reportPath = folder + "/report.txt";
  {
    // The inner scope closes the stream, so the script is completely on disk before it is made
    // executable and run.
    std::ofstream script(helper);
    // The report exists by the time the helper runs.
    script << "#!/bin/sh\ntest -s " << g_reportPath << " && printf '%s|' \"$@\" > " << shown << "\n";
  }
  chmod(helper.c_str(), 0700);
  // Set before the death test so that the child inherits it.
  setenv("ORVANE_CRASH_HELPER", helper.c_str(), 1);
  EXPECT_EXIT(
      {
        NoCoreFiles();
        SetUnhandledExceptionFilter([](PEXCEPTION_POINTERS p) -> LONG {
          // The message is only handed over here; the filter goes on to write the report, and the
          // script's test -s finds that file non-empty only if the helper starts afterwards.
          if (KernelInCrashFilter()) KernelDeferCrashMessage(u"It will close now.", u"Orvane Montrix 3", 0x30);
          return ReportingFilter(p);
        });
        WriteThroughNull();
      },
      testing::KilledBySignal(SIGSEGV), "");
  unsetenv("ORVANE_CRASH_HELPER");
  // printf repeats its format for each argument, so every one ends in a bar and their order and
  // number are checked too. The type 0x30 arrives in decimal, as 48.
  EXPECT_EQ(ReadText(shown), "--caption|Orvane Montrix 3|--type|48|--text|It will close now.|");
  // The crash happened in the child, so the parent's own state must be unchanged.
  EXPECT_FALSE(KernelInCrashFilter());
  std::filesystem::remove_all(folder);
}

TEST(Crash, ContinueExecutionResumesAndTheFilterCanBeRemoved) {
  // Static, because a lambda has to be free of captures to convert to the filter's function
  // pointer type.
  static int resumed = 0;
  LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter([](PEXCEPTION_POINTERS p) -> LONG {
    ++resumed;
    EXPECT_EQ(p->ExceptionRecord->ExceptionCode, (DWORD)EXCEPTION_ILLEGAL_INSTRUCTION);
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  raise(SIGILL);  // a raised signal resumes after raise()
  EXPECT_EQ(resumed, 1);
  // Setting a filter returns the one it replaces, so a non-null result shows the lambda was still
  // installed after the resumed signal, and the same call puts the earlier filter back.
  EXPECT_NE(SetUnhandledExceptionFilter(before), nullptr);
}

TEST(Crash, SystemModulesServeTheExceptionPolicyAndTheReport) {
  HMODULE kernel = LoadLibraryW(u"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  typedef BOOL(WINAPI * GetPolicy)(LPDWORD);
  typedef BOOL(WINAPI * SetPolicy)(DWORD);
  auto get = reinterpret_cast<GetPolicy>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessUserModeExceptionPolicy")));
  auto set = reinterpret_cast<SetPolicy>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessUserModeExceptionPolicy")));
  ASSERT_TRUE(get && set);
  DWORD flags = 0;
  ASSERT_TRUE(get(&flags));
  // Only this one bit is cleared and the others are passed back as read; the second get shows that
  // the change was kept.
  EXPECT_TRUE(set(flags & ~PROCESS_CALLBACK_FILTER_ENABLED));
  ASSERT_TRUE(get(&flags));
  EXPECT_EQ(flags & PROCESS_CALLBACK_FILTER_ENABLED, 0u);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);
  // Module names match whatever the case of their letters, and loading one twice gives the same
  // handle.
  EXPECT_EQ(LoadLibraryW(u"DbgHelp.dll"), LoadLibraryW(u"DBGHELP.DLL"));

  // A report of another process or to no file is refused.
  TempFolder folder;
  std::u16string path = Utf8ToUtf16(folder.Path() + "/r.txt");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId() + 100000, file, MiniDumpNormal, nullptr,
                                 nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), INVALID_HANDLE_VALUE, MiniDumpNormal,
                                 nullptr, nullptr, nullptr));
  // The exception information may be null: the report then describes a running process, and still
  // names the calling thread. The handle is the one the first refused call was given, so that
  // refusal left it usable.
  EXPECT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, nullptr, nullptr,
                                nullptr));
  CloseHandle(file);
  EXPECT_NE(ReadText(folder.Path() + "/r.txt").find("Thread: " + std::to_string(GetCurrentThreadId())),
            std::string::npos);
}

TEST(Versions, TheProgramsVersionResourceIsReadThroughItsPath) {
  WCHAR exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // Starts at 1 so that the check below can see the call set it to 0.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeW(exe, &handle);
  // The fixed version structure alone takes 52 bytes, so a block that also holds strings has to be
  // larger.
  ASSERT_GT(size, 52u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The single backslash asks for the fixed structure. The query returns pointers into block, so
  // block has to outlive fixed, translation and company.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(length, 52u);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Each DWORD packs two parts, the first in its high word: these two together read as version
  // 3.1.20.4.
  EXPECT_EQ(fixed->dwFileVersionMS, (3u << 16) | 1u);
  EXPECT_EQ(fixed->dwFileVersionLS, (20u << 16) | 4u);
  EXPECT_EQ(fixed->dwProductVersionMS, 3u << 16);
  EXPECT_EQ(fixed->dwFileOS, (DWORD)VOS_NT_WINDOWS32);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                             &length));
  EXPECT_EQ(length, 4u);
  // The language 0x409 and code page 1200, which is 0x4B0, written as four hex digits each, form
  // the 040904B0 key of the string table queried next.
  EXPECT_EQ(translation[0], 0x409);
  EXPECT_EQ(translation[1], 1200);
  WCHAR* company = nullptr;
  // The key is asked for in lower case to show that the lookup ignores case.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\companyname",
                             reinterpret_cast<LPVOID*>(&company), &length));
  EXPECT_EQ(std::u16string(company), u"Qel Systems");
  EXPECT_EQ(length, 12u);  // with the terminator
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\Comments",
                              reinterpret_cast<LPVOID*>(&company), &length));

  // A cut copy is refused; a file that is no module of this process has no version; a missing one neither.
  std::vector<BYTE> small(10);
  EXPECT_FALSE(GetFileVersionInfoW(exe, 0, 10, small.data()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"/bin/sh", &handle), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"/no/such/file", &handle), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST(MountTable, EntriesAreDrivesAndPathsFindTheirLongestRoot) {
  TempFolder folder;
  std::string table = folder.Path() + "/mounts";
  {
    std::ofstream out(table);
    // The mount table writes a space in a path as the octal escape \040, which the reader has to
    // turn back. Four lines go in and three mounts come out, numbered in the order of their first
    // appearance.
    out << "overlay / overlay rw 0 0\n"
        << "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
        << "server:/export /mnt/nfs nfs4 rw 0 0\n"
        << "/dev/sda2 / ext4 rw 0 0\n";  // a root listed again counts once
  }
  // The variable is needed only while the table is read; the lookups below work on the returned
  // list.
  setenv("ORVANE_MOUNT_TABLE", table.c_str(), 1);
  std::vector<KERNEL_MOUNT> mounts = KernelReadMountTable();
  unsetenv("ORVANE_MOUNT_TABLE");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[1].root, "/media/usb stick/");
  EXPECT_EQ(mounts[1].device, "/dev/sdb1");
  // Both / at index 0 and the stick at index 1 contain this path, and the longer root wins.
  EXPECT_EQ(KernelMountIndexOfPath(mounts, "/media/usb stick/a.mp4"), 1);
  EXPECT_EQ(KernelMountIndexOfPath(mounts, "/media/usb stick"), 1);
  // The root is kept with its closing slash, so a folder whose name merely begins the same way is
  // not taken for the stick and falls back to /.
  EXPECT_EQ(KernelMountIndexOfPath(mounts, "/media/usb sticky/a.mp4"), 0);
  // A relative path lies under no root, which gives -1.
  EXPECT_EQ(KernelMountIndexOfPath(mounts, "relative/a.mp4"), -1);
  EXPECT_TRUE(KernelIsNetworkFileSystem(mounts[2].type));
  EXPECT_TRUE(KernelIsNetworkFileSystem("fuse.sshfs"));
  EXPECT_FALSE(KernelIsNetworkFileSystem("vfat"));
}
