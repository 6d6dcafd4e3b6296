// The unhandled-exception filter on POSIX signals, the exception policy of "kernel32.dll", and the
// message a filter asks for while the process is crashing, shown afterwards by a helper process.
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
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

// The deferred message, converted when the filter asks for it: nothing is allocated once the
// filter has returned.
struct CDeferredMessage {
  bool pending = false;
  std::string helper, text, caption, type;
} g_message;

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

void ShowDeferredMessage() {
  if (!g_message.pending || g_message.helper.empty()) return;
  g_message.pending = false;
  const char* argv[] = {g_message.helper.c_str(), "--caption", g_message.caption.c_str(), "--type",
                        g_message.type.c_str(), "--text", g_message.text.c_str(), nullptr};
  pid_t child = fork();
  if (child == 0) {
    execv(argv[0], const_cast<char* const*>(argv));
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

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  KernelEnsureFaultHandlers();
  std::call_once(g_abortOnce, InstallAbortHandler);
  KernelEnsureAltStack();
  return g_filter.exchange(lpTopLevelExceptionFilter);
}

BOOL KernelInCrashFilter() { return t_inFilter ? TRUE : FALSE; }

void KernelDeferCrashMessage(LPCWSTR text, LPCWSTR caption, UINT type) {
  const char* helper = getenv("ORVANE_CRASH_HELPER");
  if (helper) {
    g_message.helper = helper;  // empty: show nothing
  } else {
    std::string exe = KernelExecutablePath();
    g_message.helper = exe.substr(0, exe.rfind('/') + 1) + "orvane-crashbox";
  }
  g_message.text = text ? Utf16ToUtf8(text) : std::string();
  g_message.caption = caption ? Utf16ToUtf8(caption) : std::string("Error");
  g_message.type = std::to_string(type);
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
