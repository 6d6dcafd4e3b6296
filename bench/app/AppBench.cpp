// Start-up and exit of the editor beside an SDL2 "hello" window, both on one Xvfb server that the
// benchmark starts. Each iteration runs the program, times the exec until its titled window is
// mapped and painted ("window_ms"), closes the window as a window manager does and times until the process
// has ended ("exit_ms"). The editor's start-up holds a fixed one-second wait before it makes its
// window (it lets a splash screen be seen); "window_ms" is given without it and the wait apart.
//
//   bench_app [--benchmark_repetitions=N]   (Xvfb must be installed)
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/XDisplay.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t g_xvfb = 0;
std::string g_folder;

std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

// Xvfb on a free display of its own choosing (-displayfd).
bool StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
  if (posix_spawnp(&g_xvfb, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  close(fds[1]);
  char display[32] = {};
  ssize_t n = read(fds[0], display, sizeof display - 1);
  close(fds[0]);
  if (n <= 0) return false;
  display[strcspn(display, "\n")] = 0;
  setenv("DISPLAY", (std::string(":") + display).c_str(), 1);
  unsetenv("ORVANE_HEADLESS");
  char pattern[] = "/tmp/orvane-bench-app-XXXXXX";
  g_folder = mkdtemp(pattern);
  setenv("HOME", g_folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_folder + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_folder + "/.local/share").c_str(), 1);
  setenv("ORVANE_REGISTRY", (g_folder + "/registry.sqlite").c_str(), 1);
  setenv("ORVANE_SESSION", ("bench-" + std::to_string(getpid())).c_str(), 1);
  // Neither program types through an input method (the editor's windows never do).
  setenv("SDL_IM_MODULE", "none", 1);
  return true;
}

// One run: exec to window, close to exit, in milliseconds; false when something failed.
bool RunOnce(const std::string& program, const char* title, double* windowMs, double* exitMs) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "bench_app: no display %s\n", getenv("DISPLAY"));
    return false;
  }
  XSetErrorHandler(xdisplay::IgnoreErrors);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  auto start = Clock::now();
  pid_t child = 0;
  if (int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ)) {
    fprintf(stderr, "bench_app: %s cannot start (%s)\n", program.c_str(), strerror(error));
    XCloseDisplay(display);
    return false;
  }
  Window window = 0;
  int status = 0;
  // Shown: titled, mapped and painted (a new window's pixels are black until its first picture).
  // The window is looked for again each time: a program may replace its first window.
  for (;;) {
    window = xdisplay::FindTitled(display, DefaultRootWindow(display), title);
    XWindowAttributes a{};
    if (window && XGetWindowAttributes(display, window, &a) &&
        xdisplay::PixelOf(display, window, a.width / 2, a.height / 2) != 0)
      break;
    if (waitpid(child, &status, WNOHANG) == child || Clock::now() - start > std::chrono::seconds(60)) {
      fprintf(stderr, "bench_app: %s showed no window titled \"%s\" (status %d)\n", program.c_str(), title, status);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      XCloseDisplay(display);
      return false;
    }
    usleep(500);
  }
  auto shown = Clock::now();
  xdisplay::AskToClose(display, window);
  auto asked = Clock::now();
  while (waitpid(child, &status, WNOHANG) != child) {
    if (Clock::now() - asked > std::chrono::seconds(30)) {
      fprintf(stderr, "bench_app: %s did not end after its window was closed\n", program.c_str());
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      XCloseDisplay(display);
      return false;
    }
    usleep(500);
  }
  auto ended = Clock::now();
  XCloseDisplay(display);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fprintf(stderr, "bench_app: %s ended with status %d\n", program.c_str(), status);
  *windowMs = std::chrono::duration<double, std::milli>(shown - start).count();
  *exitMs = std::chrono::duration<double, std::milli>(ended - asked).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::string& program, const char* title, double fixedWaitMs) {
  if (!g_xvfb && !StartXvfb()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  double windowSum = 0, exitSum = 0;
  int runs = 0;
  for (auto _ : state) {
    double windowMs = 0, exitMs = 0;
    if (!RunOnce(program, title, &windowMs, &exitMs)) {
      state.SkipWithError("the program did not show its window or did not end with 0");
      return;
    }
    state.SetIterationTime((windowMs + exitMs) / 1000.0);
    windowSum += windowMs - fixedWaitMs;
    exitSum += exitMs;
    ++runs;
  }
  state.counters["window_ms"] = windowSum / runs;
  state.counters["exit_ms"] = exitSum / runs;
  state.counters["fixed_wait_ms"] = fixedWaitMs;
}

void BM_EditorStartAndExit(benchmark::State& state) {
  Measure(state, ProgramFolder() + "/orvane-montrix", "Orvane Montrix 3", 1000);
}
void BM_SdlHelloStartAndExit(benchmark::State& state) {
  Measure(state, ProgramFolder() + "/bench_app_sdlhello", "SDL hello", 0);
}

BENCHMARK(BM_SdlHelloStartAndExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditorStartAndExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_xvfb) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
  }
  if (!g_folder.empty()) std::system(("rm -rf '" + g_folder + "'").c_str());
  return 0;
}
