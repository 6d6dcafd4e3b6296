// Start-up and exit of orvane-capture beside an SDL program that shows one window, both started
// the same way on the benchmark's own X server: paint_ms from exec to the first window on the
// screen (the panel's, painted), exit_ms from the close request to the end of the process.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/XvfbDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

CXvfbDisplay g_display("1920x1080x24");

// readlink writes no terminating zero, so the string is built from the returned length. On failure
// the result is empty.
std::string BinFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string p(path, n > 0 ? (size_t)n : 0);
  return p.substr(0, p.rfind('/'));
}

// The first window of at least 600 pixels across mapped on the display, or 0 after 20 seconds.
Window WaitForWindow(Display* x) {
  auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    // Xlib may already hold events it has read from the socket, which poll would not report, so
    // the queue is emptied before waiting.
    while (XPending(x)) {
      XEvent e;
      XNextEvent(x, &e);
      if (e.type != MapNotify) continue;
      XWindowAttributes a;
      // The attributes query fails for a window that has gone again, which is then passed over
      // like one that is too narrow.
      if (XGetWindowAttributes(x, e.xmap.window, &a) && a.width >= 600) return e.xmap.window;
    }
    pollfd p{ConnectionNumber(x), POLLIN, 0};
    // The short limit brings the loop back to its deadline test even when no event arrives.
    poll(&p, 1, 10);
  }
  return 0;
}

// Asks as a window manager does, with a WM_DELETE_WINDOW message. With an empty event mask the
// server delivers it to the client that created the window.
void RequestClose(Display* x, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(x, "WM_DELETE_WINDOW", False);
  XSendEvent(x, w, False, NoEventMask, &e);
  // The caller goes straight on to waitpid, so without the flush the request could stay in Xlib's
  // buffer and the program would never end.
  XFlush(x);
}

void StartAndClose(benchmark::State& state, const std::string& program) {
  if (!g_display.Ok()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  char pattern[] = "/tmp/orvane-capture-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  std::filesystem::create_directories(folder + "/temp");
  // This is the child's whole environment; nothing is inherited. The list must be complete before
  // envp is filled, since that holds pointers into these strings.
  std::vector<std::string> env = {"DISPLAY=" + g_display.Name(), "HOME=" + folder, "XDG_DATA_HOME=" + folder + "/data",
                                  "XDG_CONFIG_HOME=" + folder + "/config", "ORVANE_REGISTRY=" + folder + "/registry.sqlite",
                                  "ORVANE_OBJECT_NAMESPACE=bench" + std::to_string(getpid()), "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = BinFolder() + "/" + program;
  char* argv[] = {path.data(), nullptr};
  Display* x = XOpenDisplay(g_display.Name().c_str());
  // Selected on the root before the first start, so that top-level windows made by another client
  // are reported here when mapped.
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  double paintTotal = 0, exitTotal = 0;
  for (auto _ : state) {
    XSync(x, True);  // nothing of the run before
    auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
      state.SkipWithError("cannot start");
      break;
    }
    Window window = WaitForWindow(x);
    auto painted = Clock::now();
    if (!window) {
      // The child is killed and then reaped, so a failed run leaves neither a running program nor
      // a zombie.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      state.SkipWithError("no window");
      break;
    }
    RequestClose(x, window);
    auto asked = Clock::now();
    waitpid(pid, nullptr, 0);
    auto ended = Clock::now();
    double paint = std::chrono::duration<double>(painted - start).count();
    paintTotal += paint;
    exitTotal += std::chrono::duration<double>(ended - asked).count();
    // The reported time is the start-up alone; the exit appears just as a counter. A run of 0.25 s
    // to the window and 0.05 s to the end counts as 250 ms, with 50 added to the exit_ms average.
    state.SetIterationTime(paint);
  }
  XCloseDisplay(x);
  if (state.iterations() > 0) {
    state.counters["paint_ms"] = 1000.0 * paintTotal / (double)state.iterations();
    state.counters["exit_ms"] = 1000.0 * exitTotal / (double)state.iterations();
  }
  std::error_code ignored;
  // The error_code overload does not throw on a file system error, so a folder that cannot be
  // removed does not end the benchmark.
  std::filesystem::remove_all(folder, ignored);
}

void BM_OrvaneCapture(benchmark::State& state) { StartAndClose(state, "orvane-capture"); }
void BM_SdlHelloWindow(benchmark::State& state) { StartAndClose(state, "bench_capture_hello"); }

// Manual time makes the benchmark take its figures from SetIterationTime. The fixed count gives
// both programs the same number of starts.
BENCHMARK(BM_OrvaneCapture)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlHelloWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
