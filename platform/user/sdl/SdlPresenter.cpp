// Presentation on a display: one borderless SDL window per visible top-level window, showing its
// surface (frame included, painted by WM_NCPAINT), and SDL input turned into injected input.
// All SDL calls happen on one thread, the first that presents; others only mark windows dirty.
// Built as a module of its own that the window system loads on the first window it presents, so
// that headless programs never load SDL and its display libraries.

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(ORVANE_SDL_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#endif
#if defined(ORVANE_SDL_XSHAPE)
#include <X11/extensions/shape.h>
#endif

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "UserFileDrop.h"
#include "UserPrivate.h"
#include "Utf.h"

namespace {

std::mutex g_sdlLock;
bool g_sdlReady = false, g_sdlFailed = false;
DWORD g_sdlThread = 0;
// What changed in each window since it was last shown: a few rectangles, or all of it.
struct CChanged {
  bool whole = false;
  std::vector<RECT> rects;
  void Add(const RECT* r) {
    if (whole) return;
    if (!r) {
      whole = true;
      rects.clear();
      return;
    }
    if (IsRectEmpty(r)) return;
    for (RECT& have : rects)
      if (have.left <= r->left && have.top <= r->top && have.right >= r->right && have.bottom >= r->bottom) return;
    rects.push_back(*r);
    if (rects.size() > 16) {
      RECT box = rects[0];
      for (const RECT& one : rects) UnionRect(&box, &box, &one);
      rects.assign(1, box);
    }
  }
};
std::map<HWND, CChanged> g_dirty;
// When the changed windows were last shown: while a thread is kept busy they are shown again
// once a frame of the display has passed, whatever its queue holds.
Uint64 g_lastShown = 0;
constexpr Uint64 kFrameMilliseconds = 16;
// The size each display window was last drawn at: a window shown or resized is drawn whole.
std::map<HWND, SIZE> g_drawnSize;
// Display windows made for windows shown without activation (menus, tooltips, drag pictures):
// windows the window manager leaves alone, which never take the keyboard.
std::set<HWND> g_popups;
std::map<HWND, bool> g_topmost;  // WS_EX_TOPMOST as last given to the display window
HWND g_focusSynced = nullptr;    // the active window the display's input focus was last given to
bool g_raiseActive = false;      // the active window asked to come to the front
std::map<Uint32, HWND> g_byId;
std::map<HWND, SDL_Window*> g_windows;
std::vector<SDL_Window*> g_doomed;
// The shape last given to each display window (empty: none, the whole window).
std::map<HWND, std::vector<RECT>> g_shapes;

// A window's SetWindowRgn shape becomes the display window's shape, for drawing and input alike,
// so the desktop shows and takes clicks outside it.
void ApplyShape(HWND hwnd, SDL_Window* sw, const std::vector<RECT>& rects, bool shaped) {
  std::vector<RECT>& last = g_shapes[hwnd];
  if (!shaped) {
    if (last.empty()) return;
  } else if (!last.empty() && last.size() == rects.size() &&
             std::equal(rects.begin(), rects.end(), last.begin(), [](const RECT& a, const RECT& b) {
               return EqualRect(&a, &b) != FALSE;
             })) {
    return;
  }
#if defined(ORVANE_SDL_XSHAPE)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sw, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  ::Window window = info.info.x11.window;
  if (!shaped) {
    XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
    XShapeCombineMask(display, window, ShapeInput, 0, 0, None, ShapeSet);
    last.clear();
    return;
  }
  std::vector<XRectangle> xr;
  for (const RECT& r : rects)
    xr.push_back(XRectangle{(short)r.left, (short)r.top, (unsigned short)(r.right - r.left),
                            (unsigned short)(r.bottom - r.top)});
  for (int kind : {ShapeBounding, ShapeInput})
    XShapeCombineRectangles(display, window, kind, 0, 0, xr.empty() ? nullptr : xr.data(), (int)xr.size(), ShapeSet,
                            Unsorted);
  // An empty shape is kept as one empty rectangle, so that it differs from "none".
  last = rects.empty() ? std::vector<RECT>{RECT{0, 0, 0, 0}} : rects;
#else
  (void)sw;
  last = shaped ? rects : std::vector<RECT>{};
#endif
}

void StartWatching();

#if defined(ORVANE_SDL_X11)
// A display that goes away ends the program at once: its windows are gone, and ending as Xlib
// would (exit) runs the program's teardown, which waits for threads that wait for the display.
// What the program last saved, its autosave copy included, stays on disk.
int OnDisplayLost(Display*) {
  static const char text[] = "orvane: the display connection is lost; ending\n";
  ssize_t written = write(2, text, sizeof text - 1);
  (void)written;
  _exit(1);
}

::Window XWindowOf(SDL_Window* sw, Display** display) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sw || !SDL_GetWindowWMInfo(sw, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  if (display) *display = info.info.x11.display;
  return info.info.x11.window;
}

// Whether a window manager runs on the display (its check window, as the desktop standards
// say), looked up at most once a second.
bool WindowManagerRuns(Display* display) {
  static Uint64 lookedAt = 0;
  static bool runs = false;
  if (lookedAt && SDL_GetTicks64() - lookedAt < 1000) return runs;
  lookedAt = SDL_GetTicks64();
  runs = false;
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    runs = count == 1 && *reinterpret_cast<::Window*>(data) != 0;
    XFree(data);
  }
  return runs;
}

// The display window of the active window, when it is shown; 0 otherwise or when it is `except`.
::Window ActiveXWindowLocked(::Window except) {
  HWND active = GetActiveWindow();
  HWND top = active ? GetAncestor(active, GA_ROOT) : nullptr;
  auto it = top ? g_windows.find(top) : g_windows.end();
  if (it == g_windows.end() || g_popups.count(top) || !(SDL_GetWindowFlags(it->second) & SDL_WINDOW_SHOWN)) return 0;
  ::Window x = XWindowOf(it->second, nullptr);
  return x == except ? 0 : x;
}

// Without a window manager the stacking is ours: top-most windows stay above the others.
void RaiseTopmostLocked(Display* display) {
  std::vector<HWND> order;  // the window system's order, top first
  {
    auto lock = UserLock();
    for (CUserWindow* c : UserState().desktop->children)
      if ((c->exStyle & WS_EX_TOPMOST) && g_windows.count(c->hwnd)) order.push_back(c->hwnd);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    SDL_Window* sw = g_windows[*it];
    if (!(SDL_GetWindowFlags(sw) & SDL_WINDOW_SHOWN)) continue;
    if (::Window x = XWindowOf(sw, nullptr)) XRaiseWindow(display, x);
  }
}

// Shows a display window; one shown without activation does not keep the input focus that SDL
// gives every window it shows when no window manager runs.
void ShowDisplayWindow(SDL_Window* sw, bool inactive) {
  Display* display = nullptr;
  const ::Window x = XWindowOf(sw, &display);
  ::Window before = None;
  int revert = 0;
  if (display && inactive) {
    XGetInputFocus(display, &before, &revert);
    // A window manager gives a new window the focus unless it says it was shown without the
    // user's asking: a user time of 0, as the desktop standards say.
    const long never = 0;
    XChangeProperty(display, x, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&never), 1);
  }
  SDL_ShowWindow(sw);
  if (!display || !inactive) return;
  ::Window now = None;
  XGetInputFocus(display, &now, &revert);
  if (now != x) return;
  ::Window back = before;
  if (back == x || back == None || back == PointerRoot)
    if (::Window active = ActiveXWindowLocked(x)) back = active;
  if (back == x) back = None;
  XSetInputFocus(display, back, RevertToParent, CurrentTime);
}

// The display's input focus follows the window system's activation: the active window's display
// window gets it, through the window manager when one runs (it raises the window too).
void SyncFocusLocked() {
  HWND active = GetActiveWindow();
  HWND top = active ? GetAncestor(active, GA_ROOT) : nullptr;
  if (!top || (top == g_focusSynced && !g_raiseActive)) return;
  auto it = g_windows.find(top);
  if (it == g_windows.end() || g_popups.count(top) || !(SDL_GetWindowFlags(it->second) & SDL_WINDOW_SHOWN)) return;
  const bool raise = g_raiseActive || top != g_focusSynced;
  g_raiseActive = false;
  g_focusSynced = top;
  Display* display = nullptr;
  const ::Window x = XWindowOf(it->second, &display);
  if (!display || !raise) return;
  if (WindowManagerRuns(display)) {
    // Asked as a pager asks: the manager then neither refuses nor delays it.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x;
    e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    XRaiseWindow(display, x);
    XSetInputFocus(display, x, RevertToParent, CurrentTime);
    RaiseTopmostLocked(display);
  }
  XFlush(display);
}
#endif

bool EnsureSdl() {
  if (g_sdlReady && g_sdlThread == 0) g_sdlThread = UserThreadId();  // the presenting thread ended
  if (g_sdlReady) return g_sdlThread == UserThreadId();
  if (g_sdlFailed) return false;
  // SDL would turn SIGINT and SIGTERM into quit events that nothing reads: a program asked to end
  // by a signal must end as any other does.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Keys reach windows as key codes, never through an input method; an input method reached over
  // a session bus that is missing (a fresh login, a test display) can also hold back window events.
  setenv("SDL_IM_MODULE", "none", 0);
  // Window surfaces are plain X images: no GL context is made for them, so a display window
  // is never made again under its program's feet (with a new X window) when it is first drawn.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A press that gives a display window the focus still reaches it, as the window system decides
  // activation itself. Without this SDL drops a press it handles within 10 ms of the focus event:
  // a program that falls behind handles both at once and loses the click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The server's own hold of the pointer from a press to its release is left alone: SDL would
  // move its grab to a window shown during the drag and then let go of it, and the moves and the
  // release off every window would be lost. The window system keeps its own capture.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    UserTrace("SDL video unavailable: %s", SDL_GetError());
    g_sdlFailed = true;
    return false;
  }
  g_sdlReady = true;
  g_sdlThread = UserThreadId();
#if defined(ORVANE_SDL_X11)
  XSetIOErrorHandler(OnDisplayLost);
#endif
  StartWatching();
  return true;
}

void Flush(HWND hwnd, const CChanged& changed) {
  std::shared_ptr<CGdiSurface> surface;
  RECT rect;
  bool visible;
  BYTE alpha;
  UString title;
  bool shaped;
  std::vector<RECT> shape;
  bool popup, inactive, topmost;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->parent || !w->parent->IsDesktop()) return;
    visible = UserIsVisibleLocked(w) && !(w->style & WS_MINIMIZE);
    inactive = w->shownInactive || (w->exStyle & WS_EX_NOACTIVATE);
    // A pop-up without a caption shown without activation is a menu, tooltip or drag picture.
    popup = (w->exStyle & WS_EX_NOACTIVATE) ||
            (w->shownInactive && (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION);
    topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    surface = w->surface;
    rect = w->window;
    alpha = w->alpha;
    title = w->text;
    shaped = w->shape != nullptr;
    if (shaped) shape = CUserRegion::FromHrgn(w->shape).Rects();
  }
  SDL_Window* sw = g_windows.count(hwnd) ? g_windows[hwnd] : nullptr;
  if (!visible || !surface || surface->Width() <= 0 || surface->Height() <= 0) {
    if (sw) SDL_HideWindow(sw);
    g_drawnSize.erase(hwnd);
    return;
  }
  if (sw && g_popups.count(hwnd) != (popup ? 1u : 0u)) {
    // Its kind is the display window's from its making on: made again.
    g_byId.erase(SDL_GetWindowID(sw));
    SDL_DestroyWindow(sw);
    g_windows.erase(hwnd);
    g_shapes.erase(hwnd);
    g_drawnSize.erase(hwnd);
    g_topmost.erase(hwnd);
    if (g_focusSynced == hwnd) g_focusSynced = nullptr;
    sw = nullptr;
  }
  if (!sw) {
    const Uint32 kind = popup ? SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR : 0;
    sw = SDL_CreateWindow("", rect.left, rect.top, surface->Width(), surface->Height(),
                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | kind);
    if (!sw) return;
    g_windows[hwnd] = sw;
    g_byId[SDL_GetWindowID(sw)] = hwnd;
    if (popup) g_popups.insert(hwnd);
    else g_popups.erase(hwnd);
  }
  int x, y, cw, ch;
  SDL_GetWindowPosition(sw, &x, &y);
  SDL_GetWindowSize(sw, &cw, &ch);
  if (x != rect.left || y != rect.top) SDL_SetWindowPosition(sw, rect.left, rect.top);
  if (cw != surface->Width() || ch != surface->Height()) SDL_SetWindowSize(sw, surface->Width(), surface->Height());
  // The window's text as the display window's name, so other programs on the display find it.
  std::string name = Utf16ToUtf8(title);
  if (name != SDL_GetWindowTitle(sw)) SDL_SetWindowTitle(sw, name.c_str());
  ApplyShape(hwnd, sw, shape, shaped);
  // Top-most as the window manager keeps it (a pop-up is above the managed windows anyway).
  auto wasTopmost = g_topmost.find(hwnd);
  if (!popup && (wasTopmost == g_topmost.end() ? topmost : wasTopmost->second != topmost))
    SDL_SetWindowAlwaysOnTop(sw, topmost ? SDL_TRUE : SDL_FALSE);
  g_topmost[hwnd] = topmost;
  if (!(SDL_GetWindowFlags(sw) & SDL_WINDOW_SHOWN)) {
#if defined(ORVANE_SDL_X11)
    ShowDisplayWindow(sw, inactive);
    Display* display = nullptr;
    if (!popup && XWindowOf(sw, &display) && !WindowManagerRuns(display)) RaiseTopmostLocked(display);
#else
    (void)inactive;
    SDL_ShowWindow(sw);
#endif
  }
  SDL_SetWindowOpacity(sw, alpha / 255.0f);
  SDL_Surface* target = SDL_GetWindowSurface(sw);
  if (!target) return;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<BYTE*>(surface->Bits()), surface->Width(),
                                                        surface->Height(), 32, surface->Stride(),
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (!src) return;
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  // Only what changed goes to the display, unless the window is new to it or has a new size.
  const SIZE size{surface->Width(), surface->Height()};
  auto drawn = g_drawnSize.find(hwnd);
  const bool whole = changed.whole || drawn == g_drawnSize.end() || drawn->second.cx != size.cx ||
                     drawn->second.cy != size.cy || target->w != size.cx || target->h != size.cy;
  if (whole) {
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(sw);
  } else {
    std::vector<SDL_Rect> rects;
    for (const RECT& r : changed.rects) {
      RECT c;
      const RECT all{0, 0, size.cx, size.cy};
      if (!IntersectRect(&c, &r, &all)) continue;
      SDL_Rect one{c.left, c.top, c.right - c.left, c.bottom - c.top};
      SDL_Rect to = one;
      SDL_BlitSurface(src, &one, target, &to);
      rects.push_back(one);
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(sw, rects.data(), static_cast<int>(rects.size()));
  }
  g_drawnSize[hwnd] = size;
  SDL_FreeSurface(src);
}

UINT VkFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    default: return 0;
  }
}

POINT ScreenPoint(Uint32 windowId, int x, int y) {
  HWND h = g_byId.count(windowId) ? g_byId[windowId] : nullptr;
  RECT r{};
  if (h) GetWindowRect(h, &r);
  return POINT{r.left + x, r.top + y};
}

UINT ButtonMessage(Uint8 button, bool down) {
  switch (button) {
    case SDL_BUTTON_LEFT: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
  }
}

}  // namespace

// A window changed: it is shown again when its thread next waits (or settles), once however
// many paints came before, so a thread kept busy by a stream of repaints is not slowed by
// showing each of them.
extern "C" void UserSdlPresentWindow(HWND hwnd, const RECT* area) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return;
  std::lock_guard<std::mutex> g(g_sdlLock);
  g_dirty[top].Add(top == hwnd ? area : nullptr);
  EnsureSdl();
}

// The display's size, on the thread that will present (SDL starts there).
extern "C" bool UserSdlScreenSize(int* width, int* height) {
  std::lock_guard<std::mutex> g(g_sdlLock);
  if (!EnsureSdl()) return false;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return false;
  *width = bounds.w;
  *height = bounds.h;
  return true;
}

// The window asked to come to the front (SetForegroundWindow, HWND_TOP): when it is the active
// window, the display raises it and gives it the keyboard even if its activation did not change.
extern "C" void UserSdlPresentRaise(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_sdlLock);
  HWND active = GetActiveWindow();
  if (active && GetAncestor(active, GA_ROOT) == GetAncestor(hwnd, GA_ROOT)) g_raiseActive = true;
}

extern "C" void UserSdlPresentDestroy(CUserWindow* w) {
  std::lock_guard<std::mutex> g(g_sdlLock);
  auto it = g_windows.find(w->hwnd);
  if (it == g_windows.end()) return;
  g_byId.erase(SDL_GetWindowID(it->second));
  if (g_sdlThread == UserThreadId()) SDL_DestroyWindow(it->second);
  else g_doomed.push_back(it->second);
  g_windows.erase(it);
  g_shapes.erase(w->hwnd);
  g_dirty.erase(w->hwnd);
  g_drawnSize.erase(w->hwnd);
  g_popups.erase(w->hwnd);
  g_topmost.erase(w->hwnd);
  if (g_focusSynced == w->hwnd) g_focusSynced = nullptr;
}

// The presenting thread ends: the next thread that presents or pumps takes the display and its
// windows over as they are (one thread at a time uses SDL, under the lock), so the display keeps
// its windows and a program's loop gets their events.
extern "C" void UserSdlThreadEnded() {
  std::lock_guard<std::mutex> g(g_sdlLock);
  if (g_sdlReady && g_sdlThread == UserThreadId()) g_sdlThread = 0;
}

namespace {

// The X connection the display windows live on, or none (another video driver, no window yet).
Display* XConnectionLocked() {
#if defined(ORVANE_SDL_X11)
  for (auto& [hwnd, sw] : g_windows) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sw, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
  }
#endif
  return nullptr;
}

// One input or window event of the display, in the order the display gave them. On X the mouse is
// read from the server's own events: their screen coordinates hold also outside the window that
// gets them (SDL would clamp them to a window it has not captured, such as one shown during a
// drag), and no press is dropped (SDL drops one that comes with the focus).
struct CDisplayEvent {
  SDL_Event sdl{};  // keys, window events and drops
  UINT mouse = 0;   // else mouse input at a screen point
  POINT pt{};
  WPARAM data = 0;
};

std::mutex g_eventLock;
std::vector<CDisplayEvent> g_events;
bool g_serverMouse = false;  // the mouse comes from the X server's events

#if defined(ORVANE_SDL_X11)
int g_xinputOpcode = -1;  // the input extension's events, whose motion SDL selects for itself

// From a press to the last release the server gives this program the pointer (its hold begins
// with the press). SDL lets go of any hold some time after a window of its gains or loses the
// focus, as one shown during a drag does: from such a change on, the hold is taken again after
// each batch of events, for the window the press was on, until the last release.
struct CPointerHold {
  unsigned buttons = 0;  // held, as the server's button masks
  Window window = 0;     // the press's window
  bool lost = false;     // the focus changed during the press: SDL may let go at any time
  bool taken = false;    // held by this program's own grab, to be let go at the last release
} g_hold;

// The window system's capture is a grab of the pointer: from SetCapture to ReleaseCapture the
// server gives this program every pointer event, with or without a button held (a drag keeps the
// pointer until its release, wherever it goes).
struct CCaptureGrab {
  Window window = 0;  // the display window of the capture's top-level window
  bool taken = false;
  bool lost = false;  // the focus changed: SDL may have let go of it
} g_capture;

Window g_pressed = 0;  // the display window of the last press, not yet looked at
Uint64 g_focusChangedAt = 0;
constexpr Uint64 kFocusSettleMilliseconds = 250;  // SDL's handling of a focus change comes later

void FollowPointerHold(const XEvent& x) {
  // SDL lets go of the pointer itself when the focus or the window under the pointer changes (a
  // focus change up to a fifth of a second later), when a window is mapped and around a press;
  // a grab let go of where the pointer is over another window shows as crossings. The crossings
  // a grab itself makes are no change.
  const bool crossing = (x.type == EnterNotify || x.type == LeaveNotify) && x.xcrossing.mode != NotifyGrab;
  if (x.type == FocusIn || x.type == FocusOut) g_focusChangedAt = SDL_GetTicks64();
  if (x.type == FocusIn || x.type == FocusOut || crossing || x.type == MapNotify || x.type == UnmapNotify ||
      x.type == ButtonPress || x.type == ButtonRelease) {
    if (g_hold.buttons) g_hold.lost = true;
    if (g_capture.taken) g_capture.lost = true;
  }
  if (x.type == ButtonPress) g_pressed = x.xbutton.window;
  if ((x.type != ButtonPress && x.type != ButtonRelease) || x.xbutton.button < Button1 || x.xbutton.button > Button3)
    return;
  const unsigned mask = Button1Mask << (x.xbutton.button - Button1);
  if (x.type == ButtonPress) {
    if (!g_hold.buttons) g_hold.window = x.xbutton.window;
    g_hold.buttons |= mask;
  } else {
    g_hold.buttons &= ~mask;
    if (!g_hold.buttons) g_hold.lost = false;
  }
}

bool g_grabFailed = false;
int NoteGrabError(Display*, XErrorEvent*) {
  g_grabFailed = true;
  return 0;
}

// The pointer grabbed for a window, which may be gone meanwhile: false then.
bool GrabPointerFor(Display* display, Window window) {
  g_grabFailed = false;
  XErrorHandler previous = XSetErrorHandler(NoteGrabError);
  const int result = XGrabPointer(display, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  XSync(display, False);
  XSetErrorHandler(previous);
  return result == GrabSuccess && !g_grabFailed;
}

// After SDL has handled a batch of events, with the lock held.
void KeepPointerHold(Display* display) {
  if (!display) return;
  HWND capture = GetCapture();
  HWND top = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
  auto shown = top ? g_windows.find(top) : g_windows.end();
  const Window wanted = shown != g_windows.end() && (SDL_GetWindowFlags(shown->second) & SDL_WINDOW_SHOWN)
                            ? XWindowOf(shown->second, nullptr)
                            : 0;
  const bool settling = g_focusChangedAt && SDL_GetTicks64() - g_focusChangedAt < kFocusSettleMilliseconds;
  if (settling && g_capture.taken) g_capture.lost = true;
  if (settling && g_hold.buttons) g_hold.lost = true;
  if (wanted && (wanted != g_capture.window || g_capture.lost)) {
    g_capture = CCaptureGrab{wanted, GrabPointerFor(display, wanted), false};
  } else if (!wanted && g_capture.window) {
    if (g_capture.taken) {
      XUngrabPointer(display, CurrentTime);
      XFlush(display);
      g_hold.taken = false;
    }
    g_capture = CCaptureGrab{};
  }
  if (g_hold.buttons && g_hold.lost && !g_capture.taken) {
    g_hold.taken = GrabPointerFor(display, g_hold.window);
    if (!g_hold.taken) g_hold = CPointerHold{};
  } else if (!g_hold.buttons && g_hold.taken) {
    g_hold.taken = false;
    if (!g_capture.taken) {
      XUngrabPointer(display, CurrentTime);
      XFlush(display);
    }
  }
  // Without a window manager nothing gives a clicked window the keyboard: a press on one of the
  // program's windows (not a pop-up) does.
  const Window pressed = g_pressed;
  g_pressed = 0;
  if (!pressed || WindowManagerRuns(display)) return;
  for (auto& [hwnd, sw] : g_windows) {
    if (g_popups.count(hwnd) || XWindowOf(sw, nullptr) != pressed) continue;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != pressed) {
      XSetInputFocus(display, pressed, RevertToParent, CurrentTime);
      XFlush(display);
    }
    break;
  }
}

// The mouse message of an X pointer event, or 0.
UINT MouseOfXEvent(const XEvent& x, POINT* pt, WPARAM* data) {
  switch (x.type) {
    case GenericEvent: {
      // SDL takes pointer motion from the input extension (the core event then does not come
      // while no button is held); the event's data is there while SDL hands it on.
      const XGenericEventCookie& cookie = x.xcookie;
      if (g_xinputOpcode == -1) {
        int event, error;
        if (!XQueryExtension(x.xany.display, "XInputExtension", &g_xinputOpcode, &event, &error)) g_xinputOpcode = -2;
      }
      if (cookie.extension != g_xinputOpcode || cookie.evtype != XI_Motion || !cookie.data) return 0;
      const auto* motion = static_cast<const XIDeviceEvent*>(cookie.data);
      *pt = POINT{static_cast<LONG>(motion->root_x), static_cast<LONG>(motion->root_y)};
      return WM_MOUSEMOVE;
    }
    case MotionNotify:
      *pt = POINT{x.xmotion.x_root, x.xmotion.y_root};
      return WM_MOUSEMOVE;
    case ButtonPress:
    case ButtonRelease: {
      const bool down = x.type == ButtonPress;
      *pt = POINT{x.xbutton.x_root, x.xbutton.y_root};
      switch (x.xbutton.button) {
        case Button1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case Button2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        case Button3: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case Button4:
        case Button5:  // a wheel notch is a press and a release: the press counts
          *data = static_cast<WORD>(static_cast<SHORT>(x.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA));
          return down ? WM_MOUSEWHEEL : 0;
        case 6:
        case 7:
          *data = static_cast<WORD>(static_cast<SHORT>(x.xbutton.button == 7 ? WHEEL_DELTA : -WHEEL_DELTA));
          return down ? WM_MOUSEHWHEEL : 0;
        default:
          *data = MAKEWPARAM(0, x.xbutton.button == 9 ? XBUTTON2 : XBUTTON1);
          return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
      }
    }
    default: return 0;
  }
}
#endif

// Called for every event SDL makes, on the thread that makes it, in order.
int SDLCALL WatchEvent(void*, SDL_Event* e) {
  CDisplayEvent event;
  switch (e->type) {
    case SDL_SYSWMEVENT: {
#if defined(ORVANE_SDL_X11)
      if (!e->syswm.msg || e->syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
      FollowPointerHold(e->syswm.msg->msg.x11.event);
      event.mouse = MouseOfXEvent(e->syswm.msg->msg.x11.event, &event.pt, &event.data);
      if (!event.mouse) return 0;
      break;
#else
      return 0;
#endif
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      if (g_serverMouse) return 0;
      event.sdl = *e;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_WINDOWEVENT:
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: event.sdl = *e; break;
    default: return 0;
  }
  std::lock_guard<std::mutex> g(g_eventLock);
  g_events.push_back(event);
  return 0;
}

// Every event SDL makes is seen by the watch; on X the mouse comes from the server's events.
void StartWatching() {
#if defined(ORVANE_SDL_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  g_serverMouse = driver && std::strcmp(driver, "x11") == 0;
  if (g_serverMouse) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
  SDL_AddEventWatch(&WatchEvent, nullptr);
}

// Files dropped from the desktop arrive at the pointer, where the desktop's drag ended.
std::vector<std::u16string> g_dropFiles;
bool g_dropping = false;

void DeliverDrop() {
  if (g_dropFiles.empty()) return;
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  std::vector<std::u16string> files;
  files.swap(g_dropFiles);
  UserInjectFileDrop(POINT{x, y}, files);
}

// On the presenting thread, with the lock held: windows gone are taken off the display and
// changed ones shown. False on another thread.
bool ShowChangesLocked() {
  if (g_sdlReady && g_sdlThread == 0) g_sdlThread = UserThreadId();  // the presenting thread ended
  if (!g_sdlReady || g_sdlThread != UserThreadId()) return false;
  for (SDL_Window* sw : g_doomed) SDL_DestroyWindow(sw);
  g_doomed.clear();
  std::map<HWND, CChanged> dirty;
  dirty.swap(g_dirty);
  for (auto& [h, changed] : dirty) Flush(h, changed);
  g_lastShown = SDL_GetTicks64();
#if defined(ORVANE_SDL_X11)
  SyncFocusLocked();
#endif
  return true;
}

// The changed windows are shown when a frame has passed since they last were.
void ShowChangesWhenDueLocked() {
  if (!g_dirty.empty() && SDL_GetTicks64() - g_lastShown >= kFrameMilliseconds) ShowChangesLocked();
}

// The display's events; `settle` first shows the changed windows and makes a round trip.
std::vector<CDisplayEvent> TakeEvents(bool settle) {
  {
    std::lock_guard<std::mutex> g(g_sdlLock);
    if (g_sdlReady && g_sdlThread == 0) g_sdlThread = UserThreadId();  // the presenting thread ended
    if (!g_sdlReady || g_sdlThread != UserThreadId()) return {};
    if (settle) ShowChangesLocked();
    else ShowChangesWhenDueLocked();
#if defined(ORVANE_SDL_X11)
    // A round trip: the server has then done every request sent so far (windows drawn, mapped and
    // moved) and every event it made for them, also from another client's input, is queued here.
    if (settle)
      if (Display* display = XConnectionLocked()) XSync(display, False);
#else
    (void)settle;
#endif
    SDL_PumpEvents();
#if defined(ORVANE_SDL_X11)
    if (g_serverMouse) KeepPointerHold(XConnectionLocked());
    SyncFocusLocked();
#endif
    // The watch has them in order. Only window and input events are taken off the queue: user
    // events belong to whoever pushed them (the preview player's event thread takes its own).
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_USEREVENT - 1);
  }
  std::lock_guard<std::mutex> g(g_eventLock);
  std::vector<CDisplayEvent> events;
  events.swap(g_events);
  return events;
}

// Display events become input and window changes of the window system; true if there were any.
bool DeliverEvents(const std::vector<CDisplayEvent>& events) {
  for (const CDisplayEvent& event : events) {
    if (event.mouse) {
      UserInjectMouse(event.mouse, event.pt, event.data, 0);
      continue;
    }
    const SDL_Event& e = event.sdl;
    switch (e.type) {
      case SDL_DROPBEGIN: g_dropping = true; break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          g_dropFiles.push_back(Utf8ToUtf16(e.drop.file));
          SDL_free(e.drop.file);
        }
        if (!g_dropping) DeliverDrop();  // a drop without its begin and end events
        break;
      case SDL_DROPTEXT:
        SDL_free(e.drop.file);
        break;
      case SDL_DROPCOMPLETE:
        g_dropping = false;
        DeliverDrop();
        break;
      case SDL_MOUSEMOTION:
        UserInjectMouse(WM_MOUSEMOVE, ScreenPoint(e.motion.windowID, e.motion.x, e.motion.y), 0, 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        WPARAM data = e.button.button == SDL_BUTTON_X2 ? MAKEWPARAM(0, XBUTTON2) : MAKEWPARAM(0, XBUTTON1);
        UserInjectMouse(ButtonMessage(e.button.button, down), ScreenPoint(e.button.windowID, e.button.x, e.button.y),
                        data, 0);
        break;
      }
      case SDL_MOUSEWHEEL: {
        POINT pt;
        GetCursorPos(&pt);
        if (e.wheel.y) UserInjectMouse(WM_MOUSEWHEEL, pt, static_cast<WORD>(static_cast<SHORT>(e.wheel.y * WHEEL_DELTA)), 0);
        if (e.wheel.x) UserInjectMouse(WM_MOUSEHWHEEL, pt, static_cast<WORD>(static_cast<SHORT>(e.wheel.x * WHEEL_DELTA)), 0);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (UINT vk = VkFromScancode(e.key.keysym.scancode))
          UserInjectKey(vk, e.type == SDL_KEYUP, MapVirtualKeyW(vk, MAPVK_VK_TO_VSC), false, 0);
        break;
      case SDL_WINDOWEVENT: {
        HWND h = g_byId.count(e.window.windowID) ? g_byId[e.window.windowID] : nullptr;
        if (!h) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          // The display gave one of the program's windows the keyboard (its window manager, or
          // another program asking for it): the window system activates it as well.
          bool take = false;
          {
            std::lock_guard<std::mutex> g(g_sdlLock);
            take = !g_popups.count(h);
            if (take) g_focusSynced = h;
          }
          HWND active = GetActiveWindow();
          if (take && (!active || GetAncestor(active, GA_ROOT) != h) && IsWindowVisible(h) && IsWindowEnabled(h))
            UserActivateWindow(h, false);
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          std::lock_guard<std::mutex> g(g_sdlLock);
          CChanged all;
          all.whole = true;
          Flush(h, all);
        }
        break;
      }
      default: break;
    }
  }
  return !events.empty();
}

}  // namespace

extern "C" bool UserSdlPresentPump() { return DeliverEvents(TakeEvents(false)); }

extern "C" void UserSdlPresentIdle() {
  std::lock_guard<std::mutex> g(g_sdlLock);
  ShowChangesLocked();
}

extern "C" bool UserSdlPresentSettle() { return DeliverEvents(TakeEvents(true)); }

// Mouse input given to the display server as a device would give it (XTest), then taken back
// from the server's events once it has made them: the test driver's input then takes the way a
// person's does. False when the server gave no such event back (no display window under the
// point or holding the pointer, a move that does not move the pointer, another thread): the
// caller then queues the input itself.
extern "C" bool UserSdlFakeMouse(UINT msg, POINT pt, WPARAM data) {
#if defined(ORVANE_SDL_X11)
  Display* display = nullptr;
  {
    std::lock_guard<std::mutex> g(g_sdlLock);
    if (!g_sdlReady || g_sdlThread != UserThreadId()) return false;
    display = XConnectionLocked();
  }
  static int hasXTest = -1;
  if (display && hasXTest < 0) {
    int event, error, major, minor;
    hasXTest = XTestQueryExtension(display, &event, &error, &major, &minor) ? 1 : 0;
  }
  // What is owed first (windows shown where they are, earlier events), so that the events read
  // back below are this input's.
  DeliverEvents(TakeEvents(true));
  if (!display || hasXTest != 1 || !g_serverMouse) return false;
  switch (msg) {
    case WM_MOUSEMOVE: XTestFakeMotionEvent(display, -1, pt.x, pt.y, CurrentTime); break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
      const unsigned button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)   ? Button1
                              : (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONUP) ? Button2
                                                                               : Button3;
      // A press lands where the pointer is: it must be on the point.
      Window root, child;
      int rootX = 0, rootY = 0, x, y;
      unsigned mask;
      XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
      if (rootX != pt.x || rootY != pt.y) return false;
      XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
      break;
    }
    case WM_MOUSEWHEEL: {
      // One notch is one press of a wheel button; other amounts are no device's.
      const SHORT delta = static_cast<SHORT>(LOWORD(data));
      if (delta != WHEEL_DELTA && delta != -WHEEL_DELTA) return false;
      XTestFakeButtonEvent(display, delta > 0 ? Button4 : Button5, True, CurrentTime);
      XTestFakeButtonEvent(display, delta > 0 ? Button4 : Button5, False, CurrentTime);
      break;
    }
    default: return false;
  }
  const std::vector<CDisplayEvent> events = TakeEvents(true);
  bool answered = false;
  for (const CDisplayEvent& e : events) answered = answered || (e.mouse == msg && e.pt.x == pt.x && e.pt.y == pt.y);
  DeliverEvents(events);
  return answered;
#else
  (void)msg, (void)pt, (void)data;
  return false;
#endif
}
