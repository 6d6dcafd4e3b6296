// Private state of the window manager. One mutex (UserLock) guards every table below; window
// procedures, hooks and timer callbacks are always called with it released.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KernelExtras.h"
#include "GdiExtras.h"
#include "WinBase.h"
#include "WinUser.h"

#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_INVALID_HOOK_FILTER
#define ERROR_INVALID_HOOK_FILTER 1426L
#endif
#ifndef ERROR_NO_TIMER_RESOURCES
#define ERROR_NO_TIMER_RESOURCES 1401L
#endif
#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816L
#endif
#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#endif
#ifndef ERROR_HOTKEY_ALREADY_REGISTERED
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409L
#endif
#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50L
#endif

typedef std::u16string UString;

// A set of disjoint rectangles (update regions, visible regions).
class CUserRegion {
 public:
  CUserRegion() = default;
  explicit CUserRegion(const RECT& r) { Add(r); }
  bool Empty() const { return m_rects.empty(); }
  void Clear() { m_rects.clear(); }
  void Add(const RECT& r);
  void Add(const CUserRegion& r);
  void Subtract(const RECT& r);
  void Subtract(const CUserRegion& r);
  void Intersect(const RECT& r);
  void Intersect(const CUserRegion& r);
  void Offset(int dx, int dy);
  RECT Box() const;
  bool Contains(POINT pt) const;
  const std::vector<RECT>& Rects() const { return m_rects; }
  // Conversions to and from GDI regions.
  HRGN ToHrgn() const;
  static CUserRegion FromHrgn(HRGN hrgn);

 private:
  std::vector<RECT> m_rects;
};

class CUserQueue;

struct CUserClass {
  UString name;
  UString menuName;
  ATOM atom = 0;
  WNDCLASSEXW wc{};  // lpszClassName/lpszMenuName point into the strings above
  std::vector<BYTE> extra;
  int windows = 0;
};

class CUserWindow {
 public:
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<CUserQueue> queue;
  std::shared_ptr<CUserClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;  // GWLP_ID (child) or menu handle (top level)
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  UString text;
  std::vector<std::pair<UString, HANDLE>> props;

  CUserWindow* parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<CUserWindow*> children;  // z-order, topmost first

  RECT window{};  // in the parent's client coordinates
  RECT client{};  // in the parent's client coordinates
  RECT normal{};  // restore rectangle while minimised or maximised

  CUserRegion update;  // client coordinates
  bool erase = false;
  bool ncPaint = false;
  bool internalPaint = false;
  bool painting = false;

  HRGN shape = nullptr;  // SetWindowRgn, window coordinates
  BYTE alpha = 255;
  COLORREF colorKey = CLR_INVALID;
  DWORD layeredFlags = 0;

  bool created = false;  // WM_NCCREATE returned TRUE
  bool destroying = false;
  bool dead = false;
  HWND lastActivePopup = nullptr;
  // Shown without being activated (SWP_NOACTIVATE, SW_SHOWNOACTIVATE, WS_EX_NOACTIVATE) and not
  // activated since: on a display such a window never takes the keyboard.
  bool shownInactive = false;
  HMENU menu = nullptr;
  HICON iconBig = nullptr, iconSmall = nullptr;  // WM_SETICON

  std::shared_ptr<CGdiSurface> surface;  // top-level windows only
  void* presentation = nullptr;           // the SDL window, when shown on a display

  bool IsChild() const { return (style & (WS_CHILD | WS_POPUP)) == WS_CHILD; }
  bool IsDesktop() const;
};

struct CUserTimer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  ULONGLONG due;
};

// A message sent from another thread (or a callback run on the queue's thread).
struct CUserSent {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // instead of a window message
  LRESULT result = 0;
  bool notify = false;  // SendNotifyMessage: nobody waits
  bool done = false;
  std::shared_ptr<CUserQueue> sender;
};

// Raw input waiting for the thread that owns the target window.
struct CUserInput {
  UINT msg;  // WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, ...
  POINT pt;
  WPARAM wParam;  // mouse: wheel delta / x button; keys: virtual key
  LPARAM lParam;  // keys: the key lParam
  DWORD time;
  ULONG_PTR extra;
};

class CUserQueue {
 public:
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<CUserInput> input;
  std::deque<MSG> cooked;  // input already hit-tested, not yet removed
  std::deque<std::shared_ptr<CUserSent>> sent;  // waiting to run on this thread
  std::vector<std::shared_ptr<CUserSent>> receiving;  // being handled now (innermost last)
  std::vector<CUserTimer> timers;
  bool quit = false;
  int quitCode = 0;
  DWORD changed = 0;  // QS_* bits since the last GetQueueStatus
  std::atomic<unsigned> generation{0};  // bumped on every change, read by kernel waits
  std::condition_variable cv;
  DWORD msgTime = 0;
  POINT msgPos{};
  LPARAM msgExtra = 0;
  BYTE keyState[256] = {};  // as the thread last saw it
  UINT_PTR nextTimerId = 1;
  // A WM_PAINT went ahead of a due timer: the timer goes first next, so that a window painted
  // again and again does not hold its thread's timers back for ever.
  bool timerPassedOver = false;
};

// Global window-manager state.
struct CUserState {
  std::mutex lock;
  std::map<HWND, std::shared_ptr<CUserWindow>> windows;
  std::vector<std::shared_ptr<CUserClass>> classes;
  std::map<DWORD, std::shared_ptr<CUserQueue>> queues;
  std::vector<std::pair<UString, ATOM>> atoms;  // classes and registered messages share them
  CUserWindow* desktop = nullptr;
  CUserWindow* messageRoot = nullptr;
  uintptr_t nextHandle = 0x10020;

  // Input state: one seat shared by every thread of the process.
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  bool captureNonClient = false;
  POINT cursor{0, 0};
  BYTE asyncKeys[256] = {};
  HCURSOR currentCursor = nullptr;
  int cursorShow = 0;
  RECT clipCursor{};
  bool clipped = false;

  // Double clicks.
  UINT lastClickMsg = 0;
  HWND lastClickHwnd = nullptr;
  DWORD lastClickTime = 0;
  POINT lastClickPt{};
  UINT doubleClickTime = 500;

  // TrackMouseEvent.
  HWND trackHwnd = nullptr;
  DWORD trackFlags = 0;  // TME_HOVER | TME_LEAVE | TME_NONCLIENT
  DWORD hoverTime = 400;
  ULONGLONG hoverStart = 0;
  POINT hoverPt{};
  HWND mouseHwnd = nullptr;  // last window the mouse was over
  int mouseHit = HTNOWHERE;

  // LockWindowUpdate: the one window whose painting waits (with its children) until it is unlocked.
  HWND lockedUpdate = nullptr;

  // Caret.
  HWND caretHwnd = nullptr;
  POINT caretPos{};
  SIZE caretSize{};
  int caretHide = 1;

  int screenWidth = 1920;
  int screenHeight = 1080;
  bool headless = true;
};

CUserState& UserState();
inline std::unique_lock<std::mutex> UserLock() { return std::unique_lock<std::mutex>(UserState().lock); }

DWORD UserThreadId();
ULONGLONG UserTicks();
// With the test clock (KernelClock.h) manual, an idle wait for a due time moves the clock to it
// instead of waiting; false when the clock is real (or nothing is due), and the caller waits.
bool UserJumpClockTo(ULONGLONG ticks);
// The calling thread's queue, created on first use.
std::shared_ptr<CUserQueue> UserCurrentQueue();
std::shared_ptr<CUserQueue> UserQueueOfThreadLocked(DWORD threadId);
void UserWakeQueueLocked(CUserQueue& q, DWORD bits);
void UserAfterWake();  // after releasing the lock: lets kernel waits re-check

CUserWindow* UserWindowLocked(HWND hwnd);  // null (and ERROR_INVALID_WINDOW_HANDLE) if not a live window
std::shared_ptr<CUserWindow> UserWindowRef(HWND hwnd);
CUserWindow* UserTopLevelLocked(CUserWindow* w);
// Places w among its siblings after `after` (HWND_TOP, HWND_BOTTOM, ...), topmost windows first and
// the windows a top-level one owns above it.
void UserInsertChildLocked(CUserWindow* parent, CUserWindow* w, HWND after);
POINT UserClientOriginLocked(const CUserWindow* w);  // client (0,0) in screen coordinates
POINT UserWindowOriginLocked(const CUserWindow* w);  // window (0,0) in screen coordinates
bool UserIsVisibleLocked(const CUserWindow* w);      // itself and every ancestor visible
bool UserIsDescendantLocked(const CUserWindow* ancestor, const CUserWindow* w);
// Registers one of the system's own control classes (CS_GLOBALCLASS is added).
void UserRegisterControlClass(LPCWSTR name, WNDPROC proc, UINT style, int wndExtra = sizeof(void*),
                              LPCWSTR cursor = IDC_ARROW);

// `skip` holds windows that answered HTTRANSPARENT: the point passes through them to what lies below.
CUserWindow* UserWindowFromPointLocked(CUserWindow* parent, POINT screenPt, bool skipDisabled,
                                       const std::vector<CUserWindow*>* skip = nullptr);
ATOM UserAddAtomLocked(const UString& name);
ATOM UserFindAtomLocked(const UString& name);
UString UserAtomNameLocked(ATOM atom);
UString UserString(LPCWSTR s);
bool UserEqualNoCase(const UString& a, const UString& b);

// Calls a window procedure for a message (on this thread), with WH_CALLWNDPROC hooks.
LRESULT UserCallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs fn on the thread that owns queue q and waits for its result (now if q is ours).
// On time-out the call is dropped if it has not started, and 0 is returned.
LRESULT UserCallOnThread(const std::shared_ptr<CUserQueue>& q, std::function<LRESULT()> fn, DWORD timeoutMs = INFINITE);

// Painting.
void UserInvalidateLocked(CUserWindow* w, const CUserRegion& rgn, UINT flags);  // rgn in client coords
bool UserNeedsPaintLocked(const CUserWindow* w);
HWND UserFindPaintWindowLocked(DWORD threadId);
CUserRegion UserVisibleRegionLocked(const CUserWindow* w, bool client, bool clipChildren, bool clipSiblings);
void UserResizeSurfaceLocked(CUserWindow* w);
void UserSendNcPaintAndErase(HWND hwnd);

// Input.
bool UserProcessInput(CUserQueue& q, CUserInput in, MSG* out);  // on the queue's thread, lock released
bool UserHoverDue(CUserQueue& q, ULONGLONG now, ULONGLONG* due);
void UserActivateWindow(HWND hwnd, bool mouse);
void UserWindowGone(HWND hwnd);  // input state forgets a destroyed window (lock held)
void UserInjectMouse(UINT msg, POINT screenPt, WPARAM data, ULONG_PTR extra);
void UserInjectKey(UINT vk, bool up, UINT scan, bool extended, ULONG_PTR extra);
// An outside file drop's private message: runs the drop handler and answers true.
bool UserDispatchFileDrop(const MSG* msg);
int UserVkToChar(UINT vk, const BYTE* keys, char16_t* out);
void UserGetMinMaxInfo(HWND hwnd, MINMAXINFO* mm);

// Hooks.
bool UserHasHooks(int idHook);
LRESULT UserCallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* called = nullptr);

// Timers.
void UserKillWindowTimersLocked(CUserWindow* w);

// Metrics.
int UserCaptionHeight(DWORD style, DWORD exStyle);
RECT UserFrameInsets(DWORD style, DWORD exStyle);  // left/top/right/bottom widths of the frame
void UserReadScreenSize();

// Presentation (SDL); all no-ops when headless.
// A window changed; area (in the top-level window's coordinates) is what changed, none the whole.
void UserPresentWindow(HWND hwnd, const RECT* area = nullptr);
void UserPresentDestroy(CUserWindow* w);
// A top-level window asked to come to the front: on a display the active one is raised and given
// the keyboard, whether or not its activation changed.
void UserPresentRaise(HWND hwnd);
bool UserPresentPump();  // moves display events into queues; true if any
// The calling thread is about to wait: the windows it changed are shown (once, however many
// paints came before).
void UserPresentIdle();
// For the test clock: the windows changed meanwhile shown, then the events the display owes now
// (the answer to every request made so far, input another client has given it included) moved
// into queues; true if there were any. The display then looks as the program does.
bool UserPresentSettle();
// The test driver's mouse input given to the display server and read back from its events, as a
// device's would come; false when the display gave none back (the caller then queues it itself).
bool UserPresentFakeMouse(UINT msg, POINT pt, WPARAM data);
// The calling thread ends: when it was the one presenting, the next thread that presents or
// pumps takes the display over (a splash thread ending before the program's loop runs).
void UserPresentThreadEnded();
// On a display, the screen takes the display's size (unless ORVANE_SCREEN says otherwise); called
// before the first top-level window is made, on its thread, which then presents.
void UserAdoptDisplaySize();

// Windows of this user's other processes (Peer.cpp). Handles of such windows are stand-ins
// that only the calls below understand.
#define USER_PEER_MAX_DATA (16u << 20)  // bytes of one WM_COPYDATA between processes
std::string UserPeerFolder();  // the per-user socket folder ($ORVANE_SESSION: a subfolder); "" when unsafe
void UserPeerPublish();        // starts answering other processes (once)
bool UserIsPeerWindow(HWND hwnd);
HWND UserPeerFindWindow(LPCWSTR className, LPCWSTR name);
// false with the last error set when it could not be delivered
bool UserPeerSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool post, LRESULT* result);
bool UserPeerIsWindow(HWND hwnd, DWORD* processId, DWORD* threadId);
// The window search of this process alone (FindWindowExW asks other processes after it).
HWND UserFindLocalWindow(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR name);
// Runs fn on the thread of hwnd's queue when it next handles sent messages, without waiting for it.
bool UserNotifyCall(HWND hwnd, std::function<LRESULT()> fn);
// Handles the messages other threads have sent to the calling thread.
void UserHandleIncomingSends();

// Global hot keys on the display (X key grabs on the root window); in-process only when
// headless. Grab returns 0 or the error for RegisterHotKey; all = every hot key of the window.
DWORD UserGlobalHotKeyGrab(HWND hwnd, int id, UINT mods, UINT vk);
void UserGlobalHotKeyUngrab(HWND hwnd, int id, bool all);

void UserTrace(const char* fmt, ...);
