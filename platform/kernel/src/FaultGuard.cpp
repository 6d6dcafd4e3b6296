// Per-thread fault guard on sigsetjmp/siglongjmp. The handlers are installed once; a fault on a
// thread with no guard active is passed to the handler that was there before ours.
#include "FaultGuard.h"

#include "KernelCrash.h"

#include <setjmp.h>
#include <signal.h>
#include <string.h>

#include <mutex>

namespace {

const int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
const int kGuardedSignalCount = 4;

struct sigaction g_previous[kGuardedSignalCount];
std::once_flag g_installOnce;

struct FaultGuardFrame {
  sigjmp_buf jump;
  FaultGuardFrame* outer;
};

thread_local FaultGuardFrame* t_guardFrame = nullptr;
// An alternate signal stack per thread, so that a stack overflow inside a guarded call still
// reaches the handler.
thread_local char* t_altStack = nullptr;

int GuardedSignalIndex(int sig) {
  for (int i = 0; i < kGuardedSignalCount; ++i)
    if (kGuardedSignals[i] == sig) return i;
  return -1;
}

void FaultGuardHandler(int sig, siginfo_t* info, void* context) {
  if (FaultGuardFrame* frame = t_guardFrame) siglongjmp(frame->jump, sig);
  if (KernelDispatchUnhandled(sig, info, context)) return;
  int index = GuardedSignalIndex(sig);
  const struct sigaction& previous = g_previous[index];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) {
      previous.sa_sigaction(sig, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
    return;
  }
  // No handler before ours: restore the default and return, so that the fault repeats and ends
  // the process as it would have.
  signal(sig, SIG_DFL);
}

void InstallFaultHandlers() {
  for (int i = 0; i < kGuardedSignalCount; ++i) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = FaultGuardHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(kGuardedSignals[i], &action, &g_previous[i]);
  }
}

}  // namespace

void KernelEnsureAltStack() {
  if (t_altStack) return;
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_sp) {
    t_altStack = static_cast<char*>(current.ss_sp);  // someone else set one up: use it
    return;
  }
  const size_t size = 64 * 1024;
  static thread_local struct AltStackOwner {
    char* memory = nullptr;
    ~AltStackOwner() {
      if (!memory) return;
      stack_t off;
      memset(&off, 0, sizeof off);
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
      delete[] memory;
    }
  } owner;
  owner.memory = new char[size];
  stack_t stack;
  memset(&stack, 0, sizeof stack);
  stack.ss_sp = owner.memory;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) == 0) t_altStack = owner.memory;
}

void KernelEnsureFaultHandlers() { std::call_once(g_installOnce, InstallFaultHandlers); }

int KernelGuardedCall(void (*fn)(void* context), void* context) {
  KernelEnsureFaultHandlers();
  KernelEnsureAltStack();
  FaultGuardFrame frame;
  frame.outer = t_guardFrame;
  // volatile: read after a siglongjmp back into this frame.
  volatile int result = 0;
  int sig = sigsetjmp(frame.jump, 1);
  if (sig == 0) {
    t_guardFrame = &frame;
    try {
      fn(context);
    } catch (...) {
      result = -1;
    }
  } else {
    result = sig;
  }
  t_guardFrame = frame.outer;
  return result;
}

bool KernelIsInGuardedCall() { return t_guardFrame != nullptr; }
