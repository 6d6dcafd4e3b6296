// Presentation on a display: one borderless SDL window per visible top-level window, showing its
// surface (frame included, painted by WM_NCPAINT), and SDL input turned into injected input.
// All SDL calls happen on one thread, the first that presents; others only mark windows dirty.
// Built as a module of its own that the window system loads on the first window it presents, so
// that headless programs never load SDL and its display libraries.

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(ORVANE_SDL_XSHAPE)
#include <X11/extensions/shape.h>
#endif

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
std::set<HWND> g_dirty;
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    UserTrace("SDL video unavailable: %s", SDL_GetError());
    g_sdlFailed = true;
    return false;
  }
  g_sdlReady = true;
  g_sdlThread = UserThreadId();
  return true;
}

void Flush(HWND hwnd) {
  std::shared_ptr<CGdiSurface> surface;
  RECT rect;
  bool visible;
  BYTE alpha;
  UString title;
  bool shaped;
  std::vector<RECT> shape;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->parent || !w->parent->IsDesktop()) return;
    visible = UserIsVisibleLocked(w) && !(w->style & WS_MINIMIZE);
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
    return;
  }
  if (!sw) {
    sw = SDL_CreateWindow("", rect.left, rect.top, surface->Width(), surface->Height(),
                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!sw) return;
    g_windows[hwnd] = sw;
    g_byId[SDL_GetWindowID(sw)] = hwnd;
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
  SDL_ShowWindow(sw);
  SDL_SetWindowOpacity(sw, alpha / 255.0f);
  SDL_Surface* target = SDL_GetWindowSurface(sw);
  if (!target) return;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<BYTE*>(surface->Bits()), surface->Width(),
                                                        surface->Height(), 32, surface->Stride(),
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (src) {
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
  }
  SDL_UpdateWindowSurface(sw);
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

extern "C" void UserSdlPresentWindow(HWND hwnd) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (!top) return;
  std::lock_guard<std::mutex> g(g_sdlLock);
  g_dirty.insert(top);
  if (!EnsureSdl()) return;
  for (HWND h : g_dirty) Flush(h);
  g_dirty.clear();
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
}

// The presenting thread ends: the next thread that presents or pumps takes the display and its
// windows over as they are (one thread at a time uses SDL, under the lock), so the display keeps
// its windows and a program's loop gets their events.
extern "C" void UserSdlThreadEnded() {
  std::lock_guard<std::mutex> g(g_sdlLock);
  if (g_sdlReady && g_sdlThread == UserThreadId()) g_sdlThread = 0;
}

// Files dropped from the desktop arrive at the pointer, where the desktop's drag ended.
static std::vector<std::u16string> g_dropFiles;
static bool g_dropping = false;

static void DeliverDrop() {
  if (g_dropFiles.empty()) return;
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  std::vector<std::u16string> files;
  files.swap(g_dropFiles);
  UserInjectFileDrop(POINT{x, y}, files);
}

extern "C" bool UserSdlPresentPump() {
  std::vector<SDL_Event> events;
  {
    std::lock_guard<std::mutex> g(g_sdlLock);
    if (g_sdlReady && g_sdlThread == 0) g_sdlThread = UserThreadId();  // the presenting thread ended
    if (!g_sdlReady || g_sdlThread != UserThreadId()) return false;
    for (SDL_Window* sw : g_doomed) SDL_DestroyWindow(sw);
    g_doomed.clear();
    for (HWND h : g_dirty) Flush(h);
    g_dirty.clear();
    // Only window and input events: user events belong to whoever pushed them (the preview
    // player's event thread takes its own).
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_USEREVENT - 1) > 0) events.push_back(e);
  }
  for (const SDL_Event& e : events) {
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
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          std::lock_guard<std::mutex> g(g_sdlLock);
          Flush(h);
        }
        break;
      }
      default: break;
    }
  }
  return !events.empty();
}
