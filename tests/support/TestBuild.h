// What the running test program was linked into. Test code is compiled once, by the plain build;
// the sanitizer build links the same objects against its instrumented libraries, so what differs
// between the two is asked of the running process, not of the compiler.
#pragma once

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

// True when the process carries the address sanitizer's run-time.
inline bool TestUnderSanitizer() {
  static const bool on = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
  return on;
}

// The folder of the running test program: the build's bin/, where the programs, modules and test
// plug-ins of the same build sit.
inline std::string TestProgramDir() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}
