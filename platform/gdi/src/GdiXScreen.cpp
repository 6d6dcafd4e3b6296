// The X screen: one connection to the server DISPLAY names, reads of the root window's pixels
// (XShm, else XGetImage), the pointer (XFixes), the outputs (RandR monitors) and change watches
// (XDamage). Built apart from the other sources: Xlib's macros stay in this file.
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "GdiXScreen.h"
#include "KernelClock.h"
#include "Utf.h"
#include "WinBase.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

// Serves screen reads, pointer images, output lists and change waits from one shared X connection,
// kept in a single state object behind one mutex. The public functions take that mutex and call
// ConnectLocked first, which opens, reuses or replaces the connection, so callers need no start-up
// step. Server errors arrive through a handler that stores a code, which methods clear before a
// request and test after it. A lost connection sets a flag, and its watches end when it is
// replaced. Helpers whose names end in Locked expect the mutex to be held already.
void GdiTrace(const char* fmt, ...);

namespace {

// One watch's server objects and the changes it has not handed out yet. Whichever thread drains
// the event queue fills this for every watch, so a watch may find its rectangles collected by
// another watch's Wait.
struct CWatchState {
  Damage damage = 0;
  XserverRegion parts = 0;
  std::vector<RECT> pending;
  // Set by an event and cleared just before the damage is fetched, so several events for one watch
  // in a drain cost one fetch.
  bool notified = false;
};

struct CXState {
  std::mutex lock;
  Display* dpy = nullptr;
  std::string name;
  // Can turn true in the middle of an Xlib call, hence the repeated tests after requests.
  // DisconnectLocked clears it.
  bool dead = false;
  uint64_t generation = 0;  // counts connections; watches belong to one
  bool shm = false;
  XShmSegmentInfo segment{};
  // Zero means that no segment is attached; `segment` has meaning only while this is non-zero.
  size_t segmentSize = 0;
  bool damage = false;
  int damageEvent = 0;
  bool fixes = false;
  bool randr = false;
  int error = 0;  // the last error the server reported for this connection
  uint64_t nextWatch = 1;
  std::map<uint64_t, CWatchState> watches;
  HANDLE sleeper = nullptr;  // never signalled: waits on the kernel clock
};

CXState& State() {
  static CXState* state = new CXState;  // used by threads that may outlive static destruction
  return *state;
}

XErrorHandler g_previousHandler = nullptr;

// Runs inside an Xlib call of a thread that already holds the mutex, so it must not lock again:
// std::mutex is not recursive. Errors of other connections in the process go on to the handler
// installed before this one.
int OnXError(Display* dpy, XErrorEvent* event) {
  CXState& s = State();
  if (dpy == s.dpy) {  // called from inside a request made under the lock
    s.error = event->error_code;
    return 0;
  }
  return g_previousHandler ? g_previousHandler(dpy, event) : 0;
}

void OnXConnectionLost(Display*, void*) {
  // Instead of exiting: the connection is marked gone and the next call connects again.
  State().dead = true;
}

void DropSegmentLocked(CXState& s) {
  if (!s.segmentSize) return;
  // The server's side is skipped on a lost connection, while the local mapping is released either
  // way.
  if (s.dpy && !s.dead) XShmDetach(s.dpy, &s.segment);
  shmdt(s.segment.shmaddr);
  s.segment = XShmSegmentInfo{};
  s.segmentSize = 0;
}

void DisconnectLocked(CXState& s) {
  if (!s.dpy) return;
  DropSegmentLocked(s);
  s.watches.clear();  // their objects go with the connection
  if (!s.dead) XCloseDisplay(s.dpy);
  // A lost connection is left as it is: closing it would write to the gone server again.
  s.dpy = nullptr;
  s.name.clear();
  s.dead = false;
}

// The connection for the current environment, or null without an X screen.
Display* ConnectLocked(CXState& s) {
  // Both variables are read on every call. Changing DISPLAY therefore moves the next call to the
  // other server, and setting ORVANE_HEADLESS to exactly "1" closes the connection.
  const char* headless = std::getenv("ORVANE_HEADLESS");
  const char* display = std::getenv("DISPLAY");
  if ((headless && std::strcmp(headless, "1") == 0) || !display || !*display) {
    DisconnectLocked(s);
    return nullptr;
  }
  if (s.dpy && !s.dead && s.name == display) return s.dpy;
  DisconnectLocked(s);
  Display* dpy = XOpenDisplay(display);
  if (!dpy) return nullptr;
  static std::once_flag handlerOnce;
  // The handler is process-wide and must be installed once. A second install would return OnXError
  // as the previous handler, and forwarding a foreign error would then recurse without end.
  std::call_once(handlerOnce, [] { g_previousHandler = XSetErrorHandler(OnXError); });
  XSetIOErrorExitHandler(dpy, OnXConnectionLost, nullptr);
  s.dpy = dpy;
  s.name = display;
  s.error = 0;
  ++s.generation;
  int major = 0, minor = 0, error = 0;
  Bool pixmaps = False;
  s.shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) != 0;
  s.damage = XDamageQueryExtension(dpy, &s.damageEvent, &error) != 0;
  int fixesEvent = 0;
  s.fixes = XFixesQueryExtension(dpy, &fixesEvent, &error) != 0;
  // The call matters even though its result is unused: a client has to announce its XFixes version
  // before the server accepts its other XFixes requests. The same holds for XDamage below.
  if (s.fixes) XFixesQueryVersion(dpy, &major, &minor);
  int randrEvent = 0;
  // Monitor lists came with RandR 1.5, so 1.4 gives false while 1.5 and 2.0 give true.
  s.randr = XRRQueryExtension(dpy, &randrEvent, &error) != 0 && XRRQueryVersion(dpy, &major, &minor) &&
            (major > 1 || minor >= 5);
  if (s.damage) XDamageQueryVersion(dpy, &major, &minor);
  GdiTrace("X screen %s: shm %d damage %d fixes %d randr 1.5 %d", display, s.shm, s.damage, s.fixes, s.randr);
  return dpy;
}

bool RootSizeLocked(CXState& s, int* width, int* height) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  // Asks the server each time, because the screen size Xlib stores when it connects does not
  // follow a later resize by itself.
  if (!XGetGeometry(s.dpy, DefaultRootWindow(s.dpy), &root, &x, &y, &w, &h, &border, &depth) || s.dead) return false;
  *width = (int)w;
  *height = (int)h;
  return true;
}

// A shared segment of at least `bytes`, attached to the server.
bool SegmentLocked(CXState& s, size_t bytes) {
  // A larger segment is reused as it is, so reads of varying size settle on one segment.
  if (s.segmentSize >= bytes) return true;
  DropSegmentLocked(s);
  // Rounds up to whole MiB: a 1920 x 1080 read needs 8,294,400 bytes and gets 8,388,608.
  bytes = (bytes + 0xFFFFF) & ~size_t(0xFFFFF);
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == (void*)-1) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  s.segment.shmid = id;
  s.segment.shmaddr = static_cast<char*>(address);
  s.segment.readOnly = False;
  s.error = 0;
  // XShmAttach only queues the request. XSync waits for the server, so a refusal shows in s.error,
  // and the server has attached before the segment is marked for removal.
  bool attached = XShmAttach(s.dpy, &s.segment) && (XSync(s.dpy, False), s.error == 0) && !s.dead;
  shmctl(id, IPC_RMID, nullptr);  // freed once both sides have let go
  if (!attached) {
    shmdt(address);
    s.segment = XShmSegmentInfo{};
    return false;
  }
  s.segmentSize = bytes;
  return true;
}

bool HasVisiblePixel(const std::vector<DWORD>& pixels) {
  return std::any_of(pixels.begin(), pixels.end(), [](DWORD p) { return (p >> 24) != 0; });
}

}  // namespace

bool GdiXScreenAvailable() {
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  return ConnectLocked(s) != nullptr;
}

SIZE GdiXScreenSize() {
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  int w = 0, h = 0;
  if (!ConnectLocked(s) || !RootSizeLocked(s, &w, &h)) return SIZE{0, 0};
  return SIZE{w, h};
}

// `use` runs with the mutex held, so it must not call the functions of this file, and its pixel
// pointer ends with the call. It gets the rectangle clipped to the screen, with the pointer at
// that rectangle's first pixel: (-10, -5, 100, 50) arrives as (0, 0, 100, 50).
bool GdiXScreenRead(const RECT& rc, const std::function<void(const BYTE*, ptrdiff_t, const RECT&)>& use) {
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  int w = 0, h = 0;
  if (!ConnectLocked(s) || !RootSizeLocked(s, &w, &h)) return false;
  RECT part = {std::max<LONG>(rc.left, 0), std::max<LONG>(rc.top, 0), std::min<LONG>(rc.right, w),
               std::min<LONG>(rc.bottom, h)};
  if (part.right <= part.left || part.bottom <= part.top) return false;
  int pw = part.right - part.left, ph = part.bottom - part.top;
  Display* dpy = s.dpy;
  Window root = DefaultRootWindow(dpy);
  Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
  int depth = DefaultDepth(dpy, DefaultScreen(dpy));
  // If no segment can be had, this call falls through to XGetImage and the next one tries again. A
  // failed read from a segment turns shared memory off until the next connection.
  if (s.shm && SegmentLocked(s, (size_t)pw * ph * 4)) {
    XImage* image = XShmCreateImage(dpy, visual, depth, ZPixmap, s.segment.shmaddr, &s.segment, pw, ph);
    if (image) {
      s.error = 0;
      bool ok = XShmGetImage(dpy, root, image, part.left, part.top, AllPlanes) && s.error == 0 && !s.dead &&
                image->bits_per_pixel == 32;
      if (ok) use(reinterpret_cast<const BYTE*>(image->data), image->bytes_per_line, part);
      image->data = nullptr;  // the segment is not the image's to free
      XDestroyImage(image);
      if (ok) return true;
    }
    if (s.dead) return false;
    GdiTrace("XShmGetImage failed (%d); reading without shared memory", s.error);
    DropSegmentLocked(s);
    s.shm = false;
  }
  s.error = 0;
  // Here the pixels travel over the connection and the image owns them, so XDestroyImage frees
  // both.
  XImage* image = XGetImage(dpy, root, part.left, part.top, pw, ph, AllPlanes, ZPixmap);
  if (!image) return false;
  bool ok = s.error == 0 && image->bits_per_pixel == 32;
  if (ok) use(reinterpret_cast<const BYTE*>(image->data), image->bytes_per_line, part);
  XDestroyImage(image);
  return ok;
}

bool GdiXScreenCursor(GDI_X_CURSOR* cursor, unsigned long knownSerial) {
  if (!cursor) return false;
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!ConnectLocked(s) || !s.fixes) return false;
  XFixesCursorImage* image = XFixesGetCursorImage(s.dpy);
  if (!image || s.dead) return false;
  cursor->position = POINT{image->x, image->y};
  cursor->hotSpot = POINT{image->xhot, image->yhot};
  cursor->width = image->width;
  cursor->height = image->height;
  // With the known serial and a buffer of the right size, the pixels and `visible` from the
  // earlier call still hold; position and hot spot are refreshed regardless.
  if (image->cursor_serial != knownSerial || cursor->pixels.size() != (size_t)image->width * image->height) {
    // Premultiplied ARGB in the low 32 bits of each long, made straight here.
    cursor->pixels.resize((size_t)image->width * image->height);
    for (size_t i = 0; i < cursor->pixels.size(); ++i) {
      DWORD p = (DWORD)(image->pixels[i] & 0xFFFFFFFFu), a = p >> 24;
      // Alpha 0 would divide by zero and 255 needs no change. Otherwise each channel becomes c *
      // 255 / a, rounded: 0x80402000 has a = 128, so 0x40 gives (64 * 255 + 64) / 128 = 128 and
      // the result is 0x80804000. The cap covers channels larger than their alpha.
      if (a && a < 255) {
        DWORD out = a << 24;
        for (int c = 0; c < 24; c += 8) out |= std::min<DWORD>(255, (((p >> c) & 0xFF) * 255 + a / 2) / a) << c;
        p = out;
      }
      cursor->pixels[i] = p;
    }
    cursor->visible = HasVisiblePixel(cursor->pixels);
  }
  cursor->serial = image->cursor_serial;
  XFree(image);
  return true;
}

std::vector<GDI_X_OUTPUT> GdiXScreenOutputs() {
  std::vector<GDI_X_OUTPUT> outputs;
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  int w = 0, h = 0;
  if (!ConnectLocked(s) || !RootSizeLocked(s, &w, &h)) return outputs;
  Display* dpy = s.dpy;
  Window root = DefaultRootWindow(dpy);
  int count = 0;
  XRRMonitorInfo* monitors = s.randr ? XRRGetMonitors(dpy, root, True, &count) : nullptr;
  XRRScreenResources* resources = monitors ? XRRGetScreenResourcesCurrent(dpy, root) : nullptr;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    GDI_X_OUTPUT out;
    out.rect = RECT{m.x, m.y, m.x + m.width, m.y + m.height};
    out.primary = m.primary != 0;
    if (resources && m.noutput > 0) {
      if (XRROutputInfo* info = XRRGetOutputInfo(dpy, resources, m.outputs[0])) {
        if (info->crtc)
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, resources, info->crtc)) {
            // The mask drops the reflection bits, so a mirrored output rotated by 90 degrees still
            // gives 1.
            switch (crtc->rotation & 0xF) {
              case RR_Rotate_90: out.rotation = 1; break;
              case RR_Rotate_180: out.rotation = 2; break;
              case RR_Rotate_270: out.rotation = 3; break;
              default: out.rotation = 0;
            }
            XRRFreeCrtcInfo(crtc);
          }
        XRRFreeOutputInfo(info);
      }
    }
    if (char* name = XGetAtomName(dpy, m.name)) {
      out.name = Utf8ToUtf16(name);
      XFree(name);
    }
    outputs.push_back(out);
  }
  if (resources) XRRFreeScreenResources(resources);
  if (monitors) XRRFreeMonitors(monitors);
  // Without RandR 1.5 or any active monitor, the whole root window counts as one primary output,
  // so a connected screen yields at least one entry.
  if (outputs.empty()) {
    GDI_X_OUTPUT whole;
    whole.rect = RECT{0, 0, w, h};
    whole.primary = true;
    whole.name = u"screen";
    outputs.push_back(whole);
  }
  // Puts primary outputs first and keeps the server's order otherwise: A, B (primary), C becomes
  // B, A, C.
  std::stable_partition(outputs.begin(), outputs.end(), [](const GDI_X_OUTPUT& o) { return o.primary; });
  return outputs;
}

// ---- change watches -------------------------------------------------------------------------

CGdiXScreenWatch::CGdiXScreenWatch() {
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!ConnectLocked(s) || !s.damage || !s.fixes) return;
  CWatchState w;
  s.error = 0;
  w.damage = XDamageCreate(s.dpy, DefaultRootWindow(s.dpy), XDamageReportNonEmpty);
  w.parts = XFixesCreateRegion(s.dpy, nullptr, 0);
  // The creation requests have no replies, so errors show only after this round trip. The id is
  // assigned after the test, which keeps a failed watch out of the map.
  XSync(s.dpy, False);
  if (s.error || s.dead) return;
  // Connection count in the high half, running number in the low half: connection 2 and watch 5
  // give 0x200000005, which cannot match a watch of a later connection.
  m_id = (s.generation << 32) | s.nextWatch++;
  s.watches[m_id] = std::move(w);
}

CGdiXScreenWatch::~CGdiXScreenWatch() {
  if (!m_id) return;
  CXState& s = State();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.watches.find(m_id);
  // After a reconnect the map no longer holds this id, and there is nothing left to destroy.
  if (it == s.watches.end()) return;
  if (s.dpy && !s.dead) {
    XDamageDestroy(s.dpy, it->second.damage);
    XFixesDestroyRegion(s.dpy, it->second.parts);
    XFlush(s.dpy);
  }
  s.watches.erase(it);
}

// Blocks until this watch has changes or the absolute kernel-clock deadline passes; a deadline
// already past still gets one look at the queue. Also returns false when there is no watch or its
// connection was replaced. An entry of {0, 0, 0, 0} means a change in an unknown place.
bool CGdiXScreenWatch::Wait(ULONGLONG deadlineNs, std::vector<RECT>* changed) {
  if (changed) changed->clear();
  CXState& s = State();
  bool first = true;
  for (;;) {
    int fd = -1;
    {
      std::lock_guard<std::mutex> hold(s.lock);
      if (!m_id || !ConnectLocked(s) || !s.watches.count(m_id)) return false;
      Display* dpy = s.dpy;
      // The round trip brings every change the server made before it.
      if (first) XSync(dpy, False);
      first = false;
      // XNextEvent blocks on an empty queue, which would stall the other callers waiting for the
      // mutex, so XPending is asked first.
      while (!s.dead && XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != s.damageEvent + XDamageNotify) continue;
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        for (auto& [id, w] : s.watches)
          if (w.damage == notify.damage) w.notified = true;
      }
      for (auto& [id, w] : s.watches) {
        if (!w.notified || s.dead) continue;
        w.notified = false;
        // Moves the collected damage into `parts` and empties it. The watch reports only the step
        // from empty to non-empty, so without this no further event would come.
        XDamageSubtract(dpy, w.damage, 0, w.parts);
        int count = 0;
        XRectangle* rects = XFixesFetchRegion(dpy, w.parts, &count);
        for (int i = 0; i < count; ++i)
          w.pending.push_back(RECT{rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
        if (rects) XFree(rects);
        if (count == 0) w.pending.push_back(RECT{0, 0, 0, 0});  // changed, parts unknown
      }
      if (s.dead) return false;
      CWatchState& mine = s.watches[m_id];
      if (!mine.pending.empty()) {
        if (changed) changed->swap(mine.pending);
        mine.pending.clear();
        return true;
      }
      fd = ConnectionNumber(dpy);
      if (!s.sleeper) s.sleeper = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ULONGLONG now = KernelClockNanoseconds();
    if (now >= deadlineNs) return false;
    // Rounds up to whole milliseconds, so 1.2 ms left waits 2 ms instead of spinning at the end.
    ULONGLONG left = (deadlineNs - now + 999999) / 1000000;
    if (KernelClockIsManual()) {
      // The test clock: look again at each millisecond it passes.
      WaitForSingleObject(s.sleeper, 1);
    } else {
      // Waits without the mutex. Another thread may meanwhile read this watch's event off the
      // socket, leaving nothing for poll to see, so the wait is cut into pieces of at most 100 ms
      // and the state is looked at again.
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, (int)std::min<ULONGLONG>(left, 100));
    }
  }
}
