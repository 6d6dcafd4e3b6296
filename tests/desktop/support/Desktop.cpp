/*
 * Runs a program on an X server of its own and works it the way a user would. TestScreen starts
 * the server, the window manager and one connection on first use, which the input and reading
 * functions share; CProgram starts a program on that display with its own folders and environment.
 * Input goes in as XTest events, and results are read back as windows and pixels. Sending input
 * doesn't wait for the program to react, so callers follow it with WaitUntil. Input functions use
 * the connection unchecked: ask TestScreen().Ok() first.
 */
#include "Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "support/TestBuild.h"
#include "support/TestWindowManager.h"
#include "support/XDisplay.h"
#include "support/XvfbDisplay.h"

extern char** environ;

namespace desktop {

struct CScreen::CParts {
  // Declared before the manager so that it is destroyed after it: the manager works on this
  // server's display.
  CXvfbDisplay server{"1920x1080x24"};
  std::unique_ptr<CTestWindowManager> manager;
};

CScreen::CScreen() : m_parts(std::make_unique<CParts>()) {
  if (!m_parts->server.Ok()) return;
  m_name = m_parts->server.Name();
  m_parts->manager = std::make_unique<CTestWindowManager>(m_name);
  m_windowManager = m_parts->manager->Runs();
  m_x = XOpenDisplay(m_name.c_str());
  int event, error, major, minor;
  if (m_x && !XTestQueryExtension(m_x, &event, &error, &major, &minor)) {
    XCloseDisplay(m_x);
    m_x = nullptr;
  }
}

CScreen::~CScreen() {
  if (m_x) XCloseDisplay(m_x);
  m_parts->manager.reset();
}

int CScreen::Width() const { return m_x ? DisplayWidth(m_x, DefaultScreen(m_x)) : 0; }
int CScreen::Height() const { return m_x ? DisplayHeight(m_x, DefaultScreen(m_x)) : 0; }

CScreen& TestScreen() {
  static CScreen screen;
  return screen;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
}

namespace {

Display* X() { return TestScreen().X(); }

// Windows come and go while the test looks at them: a request about one that went is no error.
class CQuiet {
 public:
  // Xlib reports errors late. The first sync lets earlier ones reach the old handler, and the one
  // in the destructor makes those of the quiet stretch arrive while they are still ignored.
  CQuiet() {
    XSync(X(), False);
    m_previous = XSetErrorHandler(xdisplay::IgnoreErrors);
  }
  ~CQuiet() {
    XSync(X(), False);
    XSetErrorHandler(m_previous);
  }

 private:
  XErrorHandler m_previous;
};

// The window of a frame (or the window itself) that carries a title or the manager's state.
Window ClientOf(Window window) {
  Atom state = XInternAtom(X(), "WM_STATE", False), type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // A length of 0 fetches no data, only the type, which is None when the window has no WM_STATE.
  // Failing that, the children are searched depth first; 0 means none was found.
  if (XGetWindowProperty(X(), window, state, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
      Success) {
    if (data) XFree(data);
    if (type != None) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(X(), window, &root, &parent, &children, &n))
    for (unsigned i = 0; i < n && !found; ++i) found = ClientOf(children[i]);
  if (children) XFree(children);
  return found;
}

}  // namespace

std::vector<CWindow> Windows() {
  std::vector<CWindow> list;
  if (!X()) return list;
  CQuiet quiet;
  Window root = DefaultRootWindow(X()), parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(X(), root, &root, &parent, &children, &count)) return list;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    // A window that has gone since the tree was read fails here and is left out, as is one that is
    // not shown.
    if (!XGetWindowAttributes(X(), children[i], &a) || a.map_state != IsViewable) continue;
    CWindow w;
    w.overrideRedirect = a.override_redirect;
    w.id = children[i];
    // A managed window may sit inside the manager's frame, so the client is looked up in it;
    // override-redirect windows bypass the manager and keep their own id.
    if (TestScreen().WindowManager() && !a.override_redirect)
      if (Window client = ClientOf(children[i])) w.id = client;
    XWindowAttributes own;
    if (w.id != children[i] && XGetWindowAttributes(X(), w.id, &own)) a = own;
    int x = 0, y = 0;
    Window child;
    // The attributes' x and y count from the parent, perhaps a frame, so the corner is translated
    // to the root's coordinates.
    XTranslateCoordinates(X(), w.id, root, 0, 0, &x, &y, &child);
    w.rect = CRect{x, y, a.width, a.height};
    xdisplay::TitleOf(X(), w.id, w.title);
    list.push_back(w);
  }
  if (children) XFree(children);
  return list;
}

CWindow FindWindow(const std::string& titlePrefix) {
  for (const CWindow& w : Windows())
    if (!w.title.empty() && w.title.compare(0, titlePrefix.size(), titlePrefix) == 0) return w;
  return CWindow{};
}

std::vector<CWindow> NewWindows(const std::vector<CWindow>& before, const std::vector<CWindow>& now) {
  std::vector<CWindow> added;
  for (const CWindow& w : now) {
    bool old = false;
    for (const CWindow& b : before) old = old || b.id == w.id;
    if (!old) added.push_back(w);
  }
  return added;
}

std::string Describe(const std::vector<CWindow>& windows) {
  std::string text;
  for (const CWindow& w : windows) {
    char line[160];
    snprintf(line, sizeof line, "0x%lx %d,%d %dx%d%s \"", w.id, w.rect.x, w.rect.y, w.rect.width, w.rect.height,
             w.overrideRedirect ? " override-redirect" : "");
    text += line + w.title + "\"\n";
  }
  return text;
}

Window Focus() {
  Window focus = None;
  int revert = 0;
  if (X()) XGetInputFocus(X(), &focus, &revert);
  return focus;
}

void MoveTo(int x, int y) {
  // Screen -1 means the one the pointer is on. XSync returns once the server has handled the
  // event, not once the program has.
  XTestFakeMotionEvent(X(), -1, x, y, CurrentTime);
  XSync(X(), False);
}

void Press(int button) {
  XTestFakeButtonEvent(X(), static_cast<unsigned>(button), True, CurrentTime);
  XSync(X(), False);
}

void Release(int button) {
  XTestFakeButtonEvent(X(), static_cast<unsigned>(button), False, CurrentTime);
  XSync(X(), False);
}

void Click(int x, int y, int button) {
  MoveTo(x, y);
  Press(button);
  Release(button);
}

void Drag(int fromX, int fromY, int toX, int toY, int steps, std::chrono::milliseconds pause,
          const std::function<void()>& during) {
  MoveTo(fromX, fromY);
  Press(1);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing puts the last step exactly on the target: from 116 to 152 in 12
    // steps goes 119, 122 and so on to 152.
    MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    std::this_thread::sleep_for(pause);
    if (during) during();
  }
  Release(1);
}

void Key(unsigned long keysym, unsigned modifiers) {
  struct {
    unsigned mask;
    KeySym key;
  } const held[] = {{ShiftMask, XK_Shift_L}, {ControlMask, XK_Control_L}, {Mod1Mask, XK_Alt_L}};
  // Modifiers go down before the key and up after it: Control down, z down, z up, Control up. A
  // keysym only picks the physical key, so a capital letter needs ShiftMask as well.
  for (const auto& h : held)
    if (modifiers & h.mask) XTestFakeKeyEvent(X(), XKeysymToKeycode(X(), h.key), True, CurrentTime);
  const KeyCode code = XKeysymToKeycode(X(), keysym);
  XTestFakeKeyEvent(X(), code, True, CurrentTime);
  XTestFakeKeyEvent(X(), code, False, CurrentTime);
  for (const auto& h : held)
    if (modifiers & h.mask) XTestFakeKeyEvent(X(), XKeysymToKeycode(X(), h.key), False, CurrentTime);
  XSync(X(), False);
}

uint64_t CImage::Hash() const {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (uint32_t p : pixels) {
    h ^= p;
    h *= 1099511628211ull;
  }
  return h;
}

CImage Grab(const CRect& rect) {
  CImage image;
  // The rectangle is cut to the screen, as XGetImage fails on anything outside it: x -10 with
  // width 30 gives columns 0 to 19. The image can be smaller than asked for and then starts at the
  // cut corner.
  const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
  const int x1 = std::min(rect.x + rect.width, TestScreen().Width()), y1 = std::min(rect.y + rect.height, TestScreen().Height());
  if (!X() || x1 <= x0 || y1 <= y0) return image;
  XImage* got = XGetImage(X(), DefaultRootWindow(X()), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes,
                          ZPixmap);
  if (!got) return image;
  image.width = x1 - x0;
  image.height = y1 - y0;
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    // Rows are stepped by bytes_per_line, which may include padding; each pixel is read as 32 bits
    // and its top byte, which carries no colour at depth 24, is masked off.
    const auto* row = reinterpret_cast<const uint32_t*>(got->data + size_t(y) * size_t(got->bytes_per_line));
    for (int x = 0; x < image.width; ++x) image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = row[x] & 0xFFFFFF;
  }
  XDestroyImage(got);
  return image;
}

uint32_t PixelAt(int x, int y) {
  CImage one = Grab(CRect{x, y, 1, 1});
  return one.pixels.empty() ? 0 : one.pixels[0];
}

void SaveScreen(const std::string& name) {
  const char* folder = getenv("ORVANE_DESKTOP_SHOTS");
  if (!folder || !*folder) return;
  const CImage screen = Grab(CRect{0, 0, TestScreen().Width(), TestScreen().Height()});
  std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << screen.width << " " << screen.height << "\n255\n";
  for (uint32_t p : screen.pixels) {
    const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    out.write(rgb, 3);
  }
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  // Channels are judged apart, not as a sum: 0xC83C28 and 0xA03C28 differ by 40 in red, near at
  // tolerance 40 but not at 39.
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

CProgram::CProgram(const std::string& name, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment)
    : m_folder("orvane-desktop") {
  if (!TestScreen().Ok()) return;
  const std::string& f = m_folder.Path();
  for (const char* sub : {"home", "config", "data", "cache", "temp", "runtime"})
    std::filesystem::create_directories(f + "/" + sub);
  chmod((f + "/runtime").c_str(), 0700);
  static int started = 0;
  // The process id and a count make the name differ between test processes running together and
  // between programs of one process, as in desktop4711n2.
  const std::string session = "desktop" + std::to_string(getpid()) + "n" + std::to_string(++started);
  std::vector<std::string> env = {"DISPLAY=" + TestScreen().Name(),
                                  "HOME=" + f + "/home",
                                  "XDG_CONFIG_HOME=" + f + "/config",
                                  "XDG_DATA_HOME=" + f + "/data",
                                  "XDG_CACHE_HOME=" + f + "/cache",
                                  "XDG_RUNTIME_DIR=" + f + "/runtime",
                                  "TMPDIR=" + f + "/temp",
                                  "ORVANE_REGISTRY=" + f + "/registry.sqlite",
                                  "ORVANE_SESSION=" + session,
                                  "ORVANE_OBJECT_NAMESPACE=" + session,
                                  "SDL_AUDIODRIVER=dummy",
                                  "PATH=/usr/bin:/bin"};
  for (const char* keep : {"LANG", "LC_ALL", "LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = getenv(keep)) env.push_back(std::string(keep) + "=" + value);
  for (const std::string& e : environment) {
    // The key keeps its '=', so "LANG=" doesn't also remove "LANGUAGE=..."; a given NAME=value
    // replaces the default of that name.
    const std::string key = e.substr(0, e.find('=') + 1);
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, key.size(), key) == 0 ? env.erase(it) : it + 1;
    env.push_back(e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = TestProgramDir() + "/" + name;
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string output = m_folder.File("output.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open above, so that errors land in the same file as the output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

CProgram::~CProgram() { Kill(); }

bool CProgram::Running() {
  if (m_pid <= 0) return false;
  int status = 0;
  // Zero means still running. An ended program is reaped here just once, and m_pid becomes -1 so
  // that no later wait or kill hits a number the system may have given to another process.
  if (waitpid(m_pid, &status, WNOHANG) != m_pid) return true;
  m_status = status;
  m_pid = -1;
  return false;
}

int CProgram::WaitForEnd(std::chrono::milliseconds bound) {
  if (!WaitUntil([&] { return !Running(); }, bound)) return -1;
  // The raw wait status, as WEXITSTATUS takes it: exit code 3 comes back as 768. The -1 above
  // means the time ran out.
  return m_status;
}

void CProgram::Kill() {
  if (m_pid <= 0) return;
  // SIGKILL can't be caught; the wait below then collects the process, which would otherwise stay
  // a zombie.
  kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_status = status;
  m_pid = -1;
}

std::string CProgram::Output() const {
  std::ifstream in(m_folder.File("output.txt"));
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

CWindow CProgram::WaitForWindow(const std::string& titlePrefix, std::chrono::milliseconds bound) {
  CWindow found;
  // Also stops when the program ends, so a crash at start is not waited out; found is then empty.
  WaitUntil([&] { return (found = FindWindow(titlePrefix)) || !Running(); }, bound);
  return found;
}

}  // namespace desktop
