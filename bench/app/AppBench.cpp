// Start-up and exit of the editor beside an SDL2 "hello" window, both on one Xvfb server that the
// benchmark starts. Each iteration runs the program, times the exec until its titled window is
// mapped and painted ("window_ms"), closes the window as a window manager does and times until the process
// has ended ("exit_ms"). The editor's start-up holds a fixed one-second wait before it makes its
// window (it lets a splash screen be seen); "window_ms" is given without it and the wait apart.
//
//   bench_app [--benchmark_repetitions=N]   (Xvfb must be installed)
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/XDisplay.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t g_xvfb = 0;
Display* g_display = nullptr;  // held for the whole run: the server never sees its last client leave
std::string g_folder;
std::vector<std::string> g_environment;  // every child's: DISPLAY of our server, private HOME

std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

void ShowXvfbLog() {
  if (FILE* log = fopen((g_folder + "/xvfb.log").c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, log)) fprintf(stderr, "  Xvfb: %s", line);
    fclose(log);
  }
}

// False, with the reason on stderr, once our server has ended.
bool XvfbAlive() {
  int status = 0;
  if (g_xvfb <= 0) return false;
  if (waitpid(g_xvfb, &status, WNOHANG) != g_xvfb) return true;
  fprintf(stderr, "bench_app: Xvfb ended (status %d)\n", status);
  ShowXvfbLog();
  g_xvfb = 0;
  return false;
}

void StopXvfb() {
  if (g_display) XCloseDisplay(g_display);
  g_display = nullptr;
  if (g_xvfb > 0) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
  }
  g_xvfb = 0;
}

// One Xvfb for the whole run, on a free display of its own choosing (-displayfd). -noreset and the
// connection held here keep it from resetting between runs, when a reset drops connecting clients.
bool StartXvfb() {
  char pattern[] = "/tmp/orvane-bench-app-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_folder = pattern;
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string log = g_folder + "/xvfb.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int spawned = posix_spawnp(&g_xvfb, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    g_xvfb = 0;
    fprintf(stderr, "bench_app: Xvfb cannot start (%s)\n", strerror(spawned));
    return false;
  }
  // The server names its display once it listens; a server that dies closes the pipe.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    fprintf(stderr, "bench_app: Xvfb named no display\n");
    ShowXvfbLog();
    StopXvfb();
    return false;
  }
  std::string name = ":" + number;
  auto asked = Clock::now();
  while (!(g_display = XOpenDisplay(name.c_str())) && XvfbAlive() && Clock::now() - asked < std::chrono::seconds(20))
    usleep(10000);
  if (!g_display) {
    fprintf(stderr, "bench_app: Xvfb on %s takes no connection\n", name.c_str());
    ShowXvfbLog();
    StopXvfb();
    return false;
  }
  XSetErrorHandler(xdisplay::IgnoreErrors);

  setenv("DISPLAY", name.c_str(), 1);
  unsetenv("ORVANE_HEADLESS");
  setenv("HOME", g_folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_folder + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g_folder + "/.local/share").c_str(), 1);
  setenv("ORVANE_REGISTRY", (g_folder + "/registry.sqlite").c_str(), 1);
  setenv("ORVANE_SESSION", ("bench-" + std::to_string(getpid())).c_str(), 1);
  // Neither program types through an input method (the editor's windows never do).
  setenv("SDL_IM_MODULE", "none", 1);
  g_environment.clear();
  for (char** e = environ; *e; ++e) g_environment.push_back(*e);
  return true;
}

// One run: exec to window, close to exit, in milliseconds; false when something failed.
bool RunOnce(const std::string& program, const char* title, double* windowMs, double* exitMs) {
  if (!XvfbAlive()) return false;
  Display* display = g_display;
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  for (auto& e : g_environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  auto start = Clock::now();
  pid_t child = 0;
  if (int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data())) {
    fprintf(stderr, "bench_app: %s cannot start (%s)\n", program.c_str(), strerror(error));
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
      return false;
    }
    usleep(500);
  }
  auto ended = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fprintf(stderr, "bench_app: %s ended with status %d\n", program.c_str(), status);
  *windowMs = std::chrono::duration<double, std::milli>(shown - start).count();
  *exitMs = std::chrono::duration<double, std::milli>(ended - asked).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Measure(benchmark::State& state, const std::string& program, const char* title, double fixedWaitMs) {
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
  if (!StartXvfb()) {
    fprintf(stderr, "bench_app: Xvfb could not be started\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bool alive = XvfbAlive();
  StopXvfb();
  if (!g_folder.empty()) std::system(("rm -rf '" + g_folder + "'").c_str());
  return alive ? 0 : 1;
}
