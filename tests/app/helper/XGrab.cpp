// OrvaneXGrab: starts a program on the X display, waits for its top-level window of the given
// title prefix, checks pixels of the window as the X server shows it, saves the picture, closes
// the window as a window manager does (WM_DELETE_WINDOW) and returns the program's exit code.
//
//   OrvaneXGrab --title <prefix> --png <file> [--fullscreen]
//               [--expect <name>:<x>,<y>:<RRGGBB>:<tolerance>]... -- <program> [args...]
//
// Coordinates are pixels of the window's part on the screen; a negative one counts from its right
// or bottom edge. The checks
// wait (up to a minute) until every pixel matches, so painting may finish in its own time; then
// the mismatches are printed and the exit code is 3. --fullscreen also requires the window to
// cover the screen (the program shows it maximised). Exit 2: no window appeared.
#include <X11/Xutil.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/XDisplay.h"

extern char** environ;

namespace {

struct Expect {
  std::string name;
  int x, y;
  unsigned rgb;
  int tolerance;
};

void ListWindows(Display* display, Window root) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    std::string title;
    XGetWindowAttributes(display, children[i], &attributes);
    xdisplay::TitleOf(display, children[i], title);
    fprintf(stderr, "  window 0x%lx %dx%d state %d \"%s\"\n", children[i], attributes.width, attributes.height,
            attributes.map_state, title.c_str());
    ListWindows(display, children[i]);
  }
  if (children) XFree(children);
}

unsigned PixelAt(XImage* image, int x, int y) { return (unsigned)XGetPixel(image, x, y) & 0xFFFFFF; }

bool Matches(unsigned got, unsigned want, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs((int)((got >> shift) & 0xFF) - (int)((want >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

bool SavePng(XImage* image, const char* path) {
  FILE* file = fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image->width, image->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row((size_t)image->width * 3);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned p = PixelAt(image, x, y);
      row[(size_t)x * 3] = (unsigned char)(p >> 16);
      row[(size_t)x * 3 + 1] = (unsigned char)(p >> 8);
      row[(size_t)x * 3 + 2] = (unsigned char)p;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string title, pngPath;
  std::vector<Expect> expects;
  bool fullscreen = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--title" && i + 1 < argc) title = argv[++i];
    else if (arg == "--png" && i + 1 < argc) pngPath = argv[++i];
    else if (arg == "--fullscreen") fullscreen = true;
    else if (arg == "--expect" && i + 1 < argc) {
      char name[64];
      Expect e{};
      if (sscanf(argv[++i], "%63[^:]:%d,%d:%x:%d", name, &e.x, &e.y, &e.rgb, &e.tolerance) != 5) return 1;
      e.name = name;
      expects.push_back(e);
    } else {
      return 1;
    }
  }
  if (i + 1 >= argc || title.empty()) return 1;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  XSetErrorHandler(xdisplay::IgnoreErrors);
  pid_t child = 0;
  if (posix_spawn(&child, argv[i + 1], nullptr, nullptr, &argv[i + 1], environ) != 0) return 1;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  Window window = 0;
  int status = 0;
  while (!(window = xdisplay::FindTitled(display, DefaultRootWindow(display), title))) {
    bool ended = waitpid(child, &status, WNOHANG) == child;
    if (Clock::now() > deadline || ended) {
      if (ended) fprintf(stderr, "OrvaneXGrab: the program ended first (status %d)\n", status);
      fprintf(stderr, "OrvaneXGrab: no window titled \"%s...\"; the windows:\n", title.c_str());
      ListWindows(display, DefaultRootWindow(display));
      if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
      return 2;
    }
    usleep(20000);
  }
  int result = 0;
  XImage* image = nullptr;
  std::vector<std::string> failures;
  for (;;) {
    if (Window again = xdisplay::FindTitled(display, DefaultRootWindow(display), title)) window = again;
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    int rootX = 0, rootY = 0;
    Window ignored;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &ignored);
    // The part of the window on the screen (a maximised frame's borders lie outside it).
    int screenW = DisplayWidth(display, 0), screenH = DisplayHeight(display, 0);
    int left = std::max(rootX, 0), top = std::max(rootY, 0);
    int right = std::min(rootX + a.width, screenW), bottom = std::min(rootY + a.height, screenH);
    int w = right - left, h = bottom - top;
    if (image) XDestroyImage(image);
    image = w > 0 && h > 0 ? XGetImage(display, DefaultRootWindow(display), left, top, (unsigned)w, (unsigned)h,
                                       AllPlanes, ZPixmap)
                           : nullptr;
    failures.clear();
    if (fullscreen && (rootX > 0 || rootY > 0 || rootX + a.width < screenW || rootY + a.height < screenH))
      failures.push_back("window at " + std::to_string(rootX) + "," + std::to_string(rootY) + " " +
                         std::to_string(a.width) + "x" + std::to_string(a.height) + " does not cover the screen");
    for (const Expect& e : expects) {
      int x = e.x < 0 ? w + e.x : e.x, y = e.y < 0 ? h + e.y : e.y;
      unsigned got = image && x >= 0 && y >= 0 && x < w && y < h ? PixelAt(image, x, y) : 0xFFFFFFFF;
      if (!Matches(got, e.rgb, e.tolerance)) {
        char line[160];
        snprintf(line, sizeof line, "%s at %d,%d: %06X, wanted %06X", e.name.c_str(), x, y, got, e.rgb);
        failures.push_back(line);
      }
    }
    if (failures.empty() || Clock::now() > deadline) break;
    usleep(50000);
  }
  for (const std::string& f : failures) fprintf(stderr, "OrvaneXGrab: %s\n", f.c_str());
  if (!failures.empty()) result = 3;
  if (image && !pngPath.empty() && !SavePng(image, pngPath.c_str())) result = 4;
  if (image) XDestroyImage(image);

  xdisplay::AskToClose(display, window);
  while (waitpid(child, &status, WNOHANG) != child) {
    if (Clock::now() > deadline + std::chrono::seconds(30)) {
      fprintf(stderr, "OrvaneXGrab: the program did not end after its window was closed\n");
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return 5;
    }
    usleep(20000);
  }
  XCloseDisplay(display);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code != 0) fprintf(stderr, "OrvaneXGrab: the program ended with %d\n", code);
  return result ? result : code;
}
