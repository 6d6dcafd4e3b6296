// Linked into every program, test and benchmark of the tree: idle OpenMP workers sleep instead of
// spinning. The runtime's default keeps a finished team spinning for milliseconds, on the cores
// that the serial steps between parallel loops, the band threads of the image filters and the
// other programs on the machine need; under load that made multi-threaded RAW runs slower than one
// thread. The runtime reads the policy once, when it is loaded, before main and before any
// library's constructor, so it is set from the program's pre-initialisers, which run first. A
// policy already in the environment (read from the program's own vector) is kept, and then setenv
// is not called at all: this early it would be the process's first allocation, which a preloaded
// heap tracer answers by editing the environment under the lock setenv holds.
#include <cstdlib>
#include <cstring>

namespace {

void SetOpenMPWaitPolicy(int, char**, char** env) {
  for (char** entry = env; entry && *entry; ++entry)
    if (std::strncmp(*entry, "OMP_WAIT_POLICY=", 16) == 0) return;
  setenv("OMP_WAIT_POLICY", "passive", 0);
}

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const kSetOpenMPWaitPolicy)(int, char**, char**) =
    &SetOpenMPWaitPolicy;
