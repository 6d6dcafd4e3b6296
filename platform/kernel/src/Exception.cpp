// The unhandled-exception filter on POSIX signals, the exception policy of "kernel32.dll", and the
// message a filter asks for while the process is crashing, shown afterwards by a helper process.
#include <execinfo.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "KernelCrash.h"
#include "KernelExtras.h"
#include "KernelPath.h"
#include "Utf.h"

namespace {

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<DWORD> g_policyFlags{PROCESS_CALLBACK_FILTER_ENABLED};
// The thread running the filter; 0 while none is.
std::atomic<long> g_crashingThread{0};
thread_local bool t_inFilter = false;

// The deferred message, converted into these buffers when the filter asks for it: the filter
// runs in a signal handler, so nothing there allocates or locks.
struct CDeferredMessage {
  bool pending = false;
  char helper[PATH_MAX];
  char text[4096];
  char caption[512];
  char type[16];
} g_message;
// The helper beside the executable, found when the filter is installed.
char g_defaultHelper[PATH_MAX];

struct sigaction g_previousAbort;
std::once_flag g_abortOnce;

DWORD CodeOfSignal(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      if (info && info->si_code == FPE_INTDIV) return EXCEPTION_INT_DIVIDE_BY_ZERO;
      if (info && info->si_code == FPE_INTOVF) return EXCEPTION_INT_OVERFLOW;
      if (info && info->si_code == FPE_FLTDIV) return EXCEPTION_FLT_DIVIDE_BY_ZERO;
      return EXCEPTION_FLT_INVALID_OPERATION;
    default: return STATUS_FATAL_APP_EXIT;
  }
}

void ReadRegisters(void* context, CONTEXT& out) {
  if (!context) return;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  out.Rip = (DWORD64)uc->uc_mcontext.gregs[REG_RIP];
  out.Rsp = (DWORD64)uc->uc_mcontext.gregs[REG_RSP];
  out.Rbp = (DWORD64)uc->uc_mcontext.gregs[REG_RBP];
#elif defined(__aarch64__)
  out.Rip = (DWORD64)uc->uc_mcontext.pc;
  out.Rsp = (DWORD64)uc->uc_mcontext.sp;
  out.Rbp = (DWORD64)uc->uc_mcontext.regs[29];
#else
  (void)uc;
#endif
}

// UTF-16 as UTF-8 into a buffer, cut at a whole character when it is too long.
void CopyUtf8(LPCWSTR text, char* out, size_t size) {
  size_t n = 0;
  for (const WCHAR* p = text; p && *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    char bytes[4];
    size_t count;
    if (c < 0x80) {
      bytes[0] = (char)c, count = 1;
    } else if (c < 0x800) {
      bytes[0] = (char)(0xC0 | (c >> 6)), bytes[1] = (char)(0x80 | (c & 0x3F)), count = 2;
    } else if (c < 0x10000) {
      bytes[0] = (char)(0xE0 | (c >> 12)), bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = (char)(0x80 | (c & 0x3F)), count = 3;
    } else {
      bytes[0] = (char)(0xF0 | (c >> 18)), bytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = (char)(0x80 | ((c >> 6) & 0x3F)), bytes[3] = (char)(0x80 | (c & 0x3F)), count = 4;
    }
    if (n + count >= size) break;
    memcpy(out + n, bytes, count);
    n += count;
  }
  out[n] = '\0';
}

void CopyText(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (; text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = '\0';
}

void ShowDeferredMessage() {
  if (!g_message.pending || !g_message.helper[0]) return;
  g_message.pending = false;
  const char* argv[] = {g_message.helper, "--caption", g_message.caption, "--type",
                        g_message.type,   "--text",    g_message.text,    nullptr};
  // A bare clone of the process, which only replaces itself: fork() would run the process's fork
  // handlers and take the allocator's locks, which the crashing thread may hold.
  pid_t child = (pid_t)syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (child == 0) {
    execve(argv[0], const_cast<char* const*>(argv), environ);
    _exit(127);
  }
  if (child < 0) return;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

[[noreturn]] void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void AbortHandler(int sig, siginfo_t* info, void* context) {
  if (KernelDispatchUnhandled(sig, info, context)) return;
  if (g_previousAbort.sa_flags & SA_SIGINFO) {
    if (g_previousAbort.sa_sigaction) return g_previousAbort.sa_sigaction(sig, info, context);
  } else if (g_previousAbort.sa_handler != SIG_DFL && g_previousAbort.sa_handler != SIG_IGN) {
    return g_previousAbort.sa_handler(sig);
  }
  EndBySignal(sig);
}

void InstallAbortHandler() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = AbortHandler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, &g_previousAbort);
}

BOOL WINAPI GetProcessUserModeExceptionPolicy(LPDWORD lpFlags) {
  if (!lpFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFlags = g_policyFlags.load();
  return TRUE;
}

BOOL WINAPI SetProcessUserModeExceptionPolicy(DWORD dwFlags) {
  g_policyFlags = dwFlags;
  return TRUE;
}

}  // namespace

bool KernelDispatchUnhandled(int sig, siginfo_t* info, void* context) {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (!filter) return false;
  long me = (long)syscall(SYS_gettid), none = 0;
  if (!g_crashingThread.compare_exchange_strong(none, me)) {
    if (none == me) EndBySignal(sig);  // a fault inside the filter itself
    for (;;) pause();                  // another thread is reporting; the process ends with it
  }
  EXCEPTION_RECORD record;
  memset(&record, 0, sizeof record);
  record.ExceptionCode = CodeOfSignal(sig, info);
  CONTEXT registers;
  memset(&registers, 0, sizeof registers);
  registers.Signal = (DWORD)sig;
  ReadRegisters(context, registers);
  record.ExceptionAddress = registers.Rip ? (PVOID)(uintptr_t)registers.Rip : (info ? info->si_addr : nullptr);
  if (sig == SIGSEGV || sig == SIGBUS) {
    record.NumberParameters = 2;
    record.ExceptionInformation[1] = info ? (ULONG_PTR)info->si_addr : 0;
  }
  EXCEPTION_POINTERS pointers{&record, &registers};
  t_inFilter = true;
  LONG result = filter(&pointers);
  t_inFilter = false;
  ShowDeferredMessage();
  if (result == EXCEPTION_CONTINUE_EXECUTION) {
    g_crashingThread = 0;
    return true;
  }
  EndBySignal(sig);
}

// What the filter's calls would otherwise allocate or load on first use, done while that is safe:
// the helper's path, the unwinder (loaded on the first stack trace) and the time zone.
void PrepareForCrash() {
  std::string exe = KernelExecutablePath();
  CopyText((exe.substr(0, exe.rfind('/') + 1) + "orvane-crashbox").c_str(), g_defaultHelper, sizeof g_defaultHelper);
  void* frame[1];
  backtrace(frame, 1);
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  KernelEnsureFaultHandlers();
  std::call_once(g_abortOnce, InstallAbortHandler);
  static std::once_flag prepared;
  std::call_once(prepared, PrepareForCrash);
  KernelEnsureAltStack();
  return g_filter.exchange(lpTopLevelExceptionFilter);
}

BOOL KernelInCrashFilter() { return t_inFilter ? TRUE : FALSE; }

void KernelDeferCrashMessage(LPCWSTR text, LPCWSTR caption, UINT type) {
  const char* helper = getenv("ORVANE_CRASH_HELPER");  // empty: show nothing
  CopyText(helper ? helper : g_defaultHelper, g_message.helper, sizeof g_message.helper);
  CopyUtf8(text, g_message.text, sizeof g_message.text);
  if (caption) CopyUtf8(caption, g_message.caption, sizeof g_message.caption);
  else CopyText("Error", g_message.caption, sizeof g_message.caption);
  char digits[16];
  int n = 0;
  do digits[n++] = (char)('0' + type % 10);
  while ((type /= 10) != 0);
  for (int i = 0; i < n; ++i) g_message.type[i] = digits[n - 1 - i];
  g_message.type[n] = '\0';
  g_message.pending = true;
}

FARPROC KernelLookupKernel32(LPCSTR lpProcName) {
  if (IS_INTRESOURCE(lpProcName)) return nullptr;
  if (strcmp(lpProcName, "GetProcessUserModeExceptionPolicy") == 0)
    return KernelProc(&GetProcessUserModeExceptionPolicy);
  if (strcmp(lpProcName, "SetProcessUserModeExceptionPolicy") == 0)
    return KernelProc(&SetProcessUserModeExceptionPolicy);
  if (strcmp(lpProcName, "SetUnhandledExceptionFilter") == 0)
    return KernelProc(&SetUnhandledExceptionFilter);
  return nullptr;
}
