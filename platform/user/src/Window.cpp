// Window creation and destruction, placement, z-order, styles, relations, text and properties.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "UserPrivate.h"
#include "Utf.h"
#include "WinGdi.h"

std::shared_ptr<CUserClass> UserFindClassLocked(LPCWSTR name);
void UserEnsureSystemClasses();

namespace {

// Counts defaulted top-level placements for the cascade in CreateWindowExW, which advances it
// under the lock.
int g_cascade = 0;

// Moves w, or inserts it if new, within parent's children, where index 0 is the top of the
// z-order. Under the desktop and the message root, topmost windows form a block at the front, and
// a window without WS_EX_TOPMOST is placed behind that block whatever after asks for.
void InsertChildLocked(CUserWindow* parent, CUserWindow* w, HWND after) {
  auto& c = parent->children;
  c.erase(std::remove(c.begin(), c.end(), w), c.end());
  bool topLevel = parent->IsDesktop();
  size_t firstNonTopmost = 0;
  if (topLevel)
    while (firstNonTopmost < c.size() && (c[firstNonTopmost]->exStyle & WS_EX_TOPMOST)) firstNonTopmost++;
  size_t pos = 0;
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    pos = (topLevel && !(w->exStyle & WS_EX_TOPMOST)) ? firstNonTopmost : 0;
  } else if (after == HWND_BOTTOM) {
    pos = c.size();
  } else {
    // An after that is not among the siblings leaves pos at 0, the front; a match at index 2 gives
    // 3, right behind it.
    pos = 0;
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i]->hwnd == after) pos = i + 1;
    if (topLevel && !(w->exStyle & WS_EX_TOPMOST)) pos = std::max(pos, firstNonTopmost);
  }
  c.insert(c.begin() + std::min(pos, c.size()), w);
  if (!topLevel) return;
  // Windows this one owns stay above it (a topmost one is above it already).
  std::vector<CUserWindow*> owned;
  for (CUserWindow* o : c)
    if (o != w && o->owner == w->hwnd && !o->dead && ((o->exStyle & WS_EX_TOPMOST) == (w->exStyle & WS_EX_TOPMOST)))
      owned.push_back(o);
  if (owned.empty()) return;
  // The owned windows keep their order among themselves and land directly in front of w. With the
  // list [A, w, B, C] and C owned by w, the result is [A, C, w, B].
  for (CUserWindow* o : owned) c.erase(std::remove(c.begin(), c.end(), o), c.end());
  c.insert(std::find(c.begin(), c.end(), w), owned.begin(), owned.end());
}

// Unlinks w from its parent, its timers and the windows it owns, but leaves its entry in the
// window table for the caller to erase. The caller needs its own shared reference to use w after
// that.
void RemoveWindowLocked(CUserWindow* w) {
  CUserState& s = UserState();
  w->dead = true;
  if (s.lockedUpdate == w->hwnd) s.lockedUpdate = nullptr;  // a destroyed window leaves the lock free
  UserWindowGone(w->hwnd);
  UserKillWindowTimersLocked(w);
  if (w->parent) {
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
  }
  if (w->cls) w->cls->windows--;
  if (w->shape) {
    DeleteObject(w->shape);
    w->shape = nullptr;
  }
  for (auto& [h, other] : s.windows)
    if (other->owner == w->hwnd) other->owner = nullptr;
}

// WM_PARENTNOTIFY to every ancestor up to the first non-child, unless WS_EX_NOPARENTNOTIFY.
void SendParentNotify(HWND hwnd, UINT event) {
  // Handles are gathered under the lock and the messages sent after it is released, because window
  // procedures run application code that may call back into these functions or wait for another
  // thread.
  std::vector<HWND> targets;
  LONG_PTR id = 0;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    id = w->id;
    for (CUserWindow* c = w; c->IsChild() && !(c->exStyle & WS_EX_NOPARENTNOTIFY) && c->parent &&
                             !c->parent->IsDesktop();
         c = c->parent)
      targets.push_back(c->parent->hwnd);
  }
  for (HWND t : targets)
    SendMessageW(t, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(hwnd));
}

// Uses the FALSE form of WM_NCCALCSIZE: rect goes in as the window rectangle and comes back as the
// client rectangle.
LRESULT CalcClient(HWND hwnd, RECT* rect) {
  return SendMessageW(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(rect));
}

void FillMinMax(CUserWindow* w, MINMAXINFO* mm) {
  RECT in = UserFrameInsets(w->style, w->exStyle);
  int sw = UserState().screenWidth, sh = UserState().screenHeight;
  // A maximised window is larger than the screen, so that its frame falls outside; the left inset
  // also serves for the top edge. With insets of 8 at the left, right and bottom and a 1920x1080
  // screen, the size is 1936x1096 at -8,-8.
  mm->ptMaxSize = POINT{sw + in.left + in.right, sh + in.left + in.bottom};
  mm->ptMaxPosition = POINT{-in.left, -in.left};
  // The minimum tracking size keeps a caption and frame usable; a bare pop-up may be sized smaller.
  if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_THICKFRAME))
    mm->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  else
    mm->ptMinTrackSize = POINT{1, 1};
  mm->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

}  // namespace

void UserInsertChildLocked(CUserWindow* parent, CUserWindow* w, HWND after) { InsertChildLocked(parent, w, after); }

// Fills in the defaults first, then lets the window change them through WM_GETMINMAXINFO. If the
// handle is gone, mm stays as the caller set it.
void UserGetMinMaxInfo(HWND hwnd, MINMAXINFO* mm) {
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return;
    FillMinMax(w, mm);
  }
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(mm));
}

// Links the window into the tree hidden, then runs the creation steps with the lock released: CBT
// hook, WM_GETMINMAXINFO for framed top-level windows, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE and WM_MOVE. Showing comes last, through ShowWindow. A handler may destroy the window on
// the way, so null can be returned even after WM_CREATE succeeded.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
  UserEnsureSystemClasses();
  if (!parentHwnd) UserAdoptDisplaySize();  // a top-level window: the screen must be known
  auto queue = UserCurrentQueue();
  // CREATESTRUCTW lists its fields in the reverse of the argument order, hence param first and
  // exStyle last.
  CREATESTRUCTW cs{param, instance, menu, parentHwnd, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  std::shared_ptr<CUserWindow> ref;
  HWND hwnd = nullptr;
  bool topLevel = false;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    auto cls = UserFindClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    CUserWindow* parent = s.desktop;
    HWND owner = nullptr;
    if (parentHwnd == HWND_MESSAGE) {
      parent = s.messageRoot;
    } else if (parentHwnd) {
      CUserWindow* p = UserWindowLocked(parentHwnd);
      if (!p) return nullptr;
      // Only WS_CHILD without WS_POPUP makes parentHwnd the parent. Otherwise the new window sits
      // on the desktop and the top-level window above parentHwnd becomes its owner: a dialog
      // created with a button as parent is owned by the button's main window.
      if ((style & (WS_CHILD | WS_POPUP)) == WS_CHILD)
        parent = p;
      else
        owner = UserTopLevelLocked(p)->hwnd;
    } else if ((style & (WS_CHILD | WS_POPUP)) == WS_CHILD) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    topLevel = parent->IsDesktop();
    auto w = std::make_shared<CUserWindow>();
    w->hwnd = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    w->threadId = queue->threadId;
    w->queue = queue;
    w->cls = cls;
    cls->windows++;
    // Copied per window, so that SetWindowLongPtrW can replace the procedure of one window without
    // touching its class.
    w->proc = cls->wc.lpfnWndProc;
    // WS_VISIBLE is held back until the end, so the window counts as hidden during creation and
    // ShowWindow sees it as newly shown.
    w->style = style & ~WS_VISIBLE;
    if (topLevel && !(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows
    w->exStyle = exStyle;
    if ((w->style & WS_CAPTION) == WS_CAPTION && topLevel) w->exStyle |= WS_EX_WINDOWEDGE;
    w->instance = instance;
    // For a child the menu argument carries the control id that GetDlgItem and GetDlgCtrlID read;
    // for a top-level window it is kept as the menu too.
    w->id = reinterpret_cast<LONG_PTR>(menu);
    if (topLevel) w->menu = menu;
    w->extra.assign(cls->wc.cbWndExtra, 0);
    w->parent = parent;
    w->owner = owner;
    // Windows owned by a topmost window are topmost too, so they are never below their owner.
    if (CUserWindow* o = owner ? UserWindowLocked(owner) : nullptr; o && (o->exStyle & WS_EX_TOPMOST))
      w->exStyle |= WS_EX_TOPMOST;
    if (topLevel && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) {
      // Defaulted windows step by 26 pixels and start over after ten: the first lands at 0,0, the
      // fourth at 78,78 and the eleventh at 0,0 again. A call that defaults only the width uses up
      // a step too.
      int step = 26 * (g_cascade++ % 10);
      // CW_USEDEFAULT in x decides for y as well, and in width for height, so a y or height given
      // with it is ignored.
      if (x == CW_USEDEFAULT) {
        x = step;
        y = step;
      }
      if (width == CW_USEDEFAULT) {
        width = s.screenWidth * 3 / 4;
        height = s.screenHeight * 3 / 4;
      }
    } else {
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    }
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    // A negative size counts as zero. The client rectangle equals the window until WM_NCCALCSIZE
    // has run.
    w->window = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->client = w->window;
    w->normal = w->window;
    // The table's shared pointer owns the window, while the parent's children list holds raw
    // pointers, so both entries must be undone together.
    s.windows[w->hwnd] = w;
    // A new child goes below its siblings, so creation order is z-order and tab order; a new
    // top-level window goes on top.
    InsertChildLocked(parent, w.get(), parent->IsDesktop() ? HWND_TOP : HWND_BOTTOM);
    ref = w;
    hwnd = w->hwnd;
  }
  UserTrace("CreateWindowEx %p", static_cast<void*>(hwnd));
  if (topLevel) UserPeerPublish();  // other processes may now look for it

  // Undoes a creation that has not reached WM_CREATE: it unlinks the window and drops its table
  // entry, with ref keeping the object alive until the function returns. WM_NCDESTROY is sent only
  // if WM_NCCREATE was sent before.
  auto fail = [&](bool sendNcDestroy) -> HWND {
    if (sendNcDestroy) SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    auto lock = UserLock();
    RemoveWindowLocked(ref.get());
    UserState().windows.erase(hwnd);
    return nullptr;
  };

  // A non-zero answer from the hook cancels the creation before the window has received any
  // message.
  if (UserHasHooks(WH_CBT)) {
    CBT_CREATEWNDW cbt{&cs, HWND_TOP};
    if (UserCallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
      return fail(false);
  }
  if (topLevel && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
    MINMAXINFO mm{};
    UserGetMinMaxInfo(hwnd, &mm);
    // The lower bound is the smaller of minimum and requested size, so a window may be created
    // below the minimum. With a minimum of 136 and cs.cx = 100 the range starts at 100 and 100
    // stays; only the maximum can change the size.
    cs.cx = std::clamp<int>(cs.cx, std::min(mm.ptMinTrackSize.x, cs.cx), mm.ptMaxTrackSize.x);
    cs.cy = std::clamp<int>(cs.cy, std::min(mm.ptMinTrackSize.y, cs.cy), mm.ptMaxTrackSize.y);
    auto lock = UserLock();
    ref->window.right = ref->window.left + cs.cx;
    ref->window.bottom = ref->window.top + cs.cy;
  }
  if (topLevel) {
    // A window whose surface could not exist fails here, before any message reaches it.
    bool allowed;
    {
      auto lock = UserLock();
      allowed = CGdiSurface::SizeAllowed(ref->window.right - ref->window.left, ref->window.bottom - ref->window.top);
    }
    if (!allowed) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return fail(false);
    }
  }
  // Zero from WM_NCCREATE refuses the window: it gets WM_NCDESTROY but no WM_DESTROY, and the
  // caller gets null.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return fail(true);
  {
    auto lock = UserLock();
    ref->created = true;
  }
  RECT rc;
  {
    auto lock = UserLock();
    rc = ref->window;
  }
  CalcClient(hwnd, &rc);
  {
    auto lock = UserLock();
    // The handler worked on the copy rc without the lock, so the result is stored only after the
    // lock is retaken and the window is found to be alive.
    if (ref->dead) return nullptr;
    ref->client = rc;
    if (topLevel) UserResizeSurfaceLocked(ref.get());
  }
  // A result of -1 goes through the full DestroyWindow, so the window gets WM_DESTROY as well,
  // unlike a refusal at WM_NCCREATE.
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT client, parentClientPos;
  {
    auto lock = UserLock();
    client = ref->client;
    parentClientPos = client;
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(parentClientPos.left, parentClientPos.top));
  SendParentNotify(hwnd, WM_CREATE);
  if (!IsWindow(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    // If both state bits are given, minimised wins, being tested last.
    if (style & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    {
      auto lock = UserLock();
      // ShowWindow compares the current style with the wanted state. With these bits left on it
      // would take the window as already maximised or minimised and skip placing it.
      ref->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    }
    ShowWindow(hwnd, cmd);
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// Lists w before its descendants, so reading the list forwards meets parents first and reading it
// backwards meets children first; DestroyWindow depends on both.
void CollectTree(CUserWindow* w, std::vector<HWND>& pre) {
  pre.push_back(w->hwnd);
  for (CUserWindow* c : w->children) CollectTree(c, pre);
}

}  // namespace

// Destroys hwnd, its descendants and the windows it owns, in stages with the lock released between
// them because messages and hooks run there. Later stages therefore look the handle up again. Only
// the thread that created the window may call this; a nested call from a handler finds destroying
// set and returns TRUE at once.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool visible = false, child = false;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || w->IsDesktop()) {
      if (w) SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->destroying) return TRUE;
    if (w->threadId != UserThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    child = w->IsChild();
  }
  // The hook may veto, and it is asked before destroying is set, so a veto leaves the window open
  // to a later attempt.
  if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0))
    return FALSE;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    w->destroying = true;
    visible = (w->style & WS_VISIBLE) != 0;
    // Owned windows are only listed here; nested DestroyWindow calls take them down after the lock
    // is released and before the owner itself goes.
    for (auto& [h, other] : UserState().windows)
      if (other->owner == hwnd && !other->dead && !other->destroying) owned.push_back(h);
  }
  if (child) SendParentNotify(hwnd, WM_DESTROY);
  for (HWND o : owned) DestroyWindow(o);
  // Hiding goes through SetWindowPos, so that the parent of a child window repaints the uncovered
  // area while the window is still in the tree.
  if (visible)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  // Activation, focus and capture leave the tree before WM_DESTROY.
  HWND newActive = nullptr;
  bool wasActive = false, focusInside = false, captureInside = false;
  std::vector<HWND> tree;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return TRUE;
    CollectTree(w, tree);
    auto inside = [&](HWND h) { return h && std::find(tree.begin(), tree.end(), h) != tree.end(); };
    wasActive = inside(s.active);
    focusInside = inside(s.focus);
    captureInside = inside(s.capture);
    if (wasActive) {
      HWND ownerH = w->owner;
      CUserWindow* o = ownerH ? UserWindowLocked(ownerH) : nullptr;
      // The owner takes over activation if it is visible and enabled; otherwise the frontmost such
      // window of the same thread outside the tree does. If there is none, newActive stays null.
      if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) newActive = ownerH;
      else
        for (CUserWindow* c : s.desktop->children)
          if (!inside(c->hwnd) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && !c->dead &&
              c->threadId == w->threadId) {
            newActive = c->hwnd;
            break;
          }
    }
  }
  if (captureInside) ReleaseCapture();
  if (wasActive) {
    if (newActive)
      UserActivateWindow(newActive, false);
    else
      UserActivateWindow(nullptr, false);
  }
  if (focusInside) {
    auto lock = UserLock();
    CUserState& s = UserState();
    // The activation change above may already have moved the focus, so it is cleared only if it
    // still lies in the tree.
    if (s.focus && std::find(tree.begin(), tree.end(), s.focus) != tree.end()) s.focus = nullptr;
  }
  // WM_DESTROY parents first, WM_NCDESTROY children first.
  for (HWND h : tree)
    if (IsWindow(h)) SendMessageW(h, WM_DESTROY, 0, 0);
  // Handlers can destroy windows of the tree themselves, hence the IsWindow test before each
  // message and the second lookup in the table after it.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    HWND h = *it;
    if (!IsWindow(h)) continue;
    SendMessageW(h, WM_NCDESTROY, 0, 0);
    std::shared_ptr<CUserWindow> ref;
    {
      auto lock = UserLock();
      auto& windows = UserState().windows;
      auto f = windows.find(h);
      if (f == windows.end()) continue;
      // Keeps the object alive past the erase, for UserPresentDestroy and the menu check outside
      // the lock.
      ref = f->second;
      RemoveWindowLocked(ref.get());
      windows.erase(f);
    }
    UserPresentDestroy(ref.get());
    // A window's menu bar goes with it.
    if (ref->menu && IsMenu(ref->menu)) DestroyMenu(ref->menu);
  }
  return TRUE;
}

// ---- placement ----

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  // The working copy that WM_WINDOWPOSCHANGING handlers may edit; after that message, position,
  // size and flags are read from wp, not from the arguments.
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  RECT oldWindow, oldClient;
  bool topLevel, visible;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || w->IsDesktop()) return FALSE;
    oldWindow = w->window;
    oldClient = w->client;
    topLevel = w->parent && w->parent->IsDesktop();
    visible = (w->style & WS_VISIBLE) != 0;
    // The old values are filled in so that a handler sees real numbers and the code below can
    // compare rectangles without testing SWP_NOMOVE or SWP_NOSIZE again.
    if (flags & SWP_NOMOVE) {
      wp.x = oldWindow.left;
      wp.y = oldWindow.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = oldWindow.right - oldWindow.left;
      wp.cy = oldWindow.bottom - oldWindow.top;
    }
    // Showing a visible window or hiding a hidden one is dropped, so that it causes no repaint or
    // activation.
    if (visible) wp.flags &= ~SWP_SHOWWINDOW;
    else wp.flags &= ~SWP_HIDEWINDOW;
    if (after == hwnd) wp.flags |= SWP_NOZORDER;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  wp.cx = std::max(wp.cx, 0);
  wp.cy = std::max(wp.cy, 0);
  RECT newWindow{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  bool sized = (newWindow.right - newWindow.left) != (oldWindow.right - oldWindow.left) ||
               (newWindow.bottom - newWindow.top) != (oldWindow.bottom - oldWindow.top);
  bool moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;
  // Without a size or frame change the client rectangle just moves along: a window going from
  // 10,10 to 30,15 shifts it by 20,5.
  RECT newClient{oldClient.left + newWindow.left - oldWindow.left, oldClient.top + newWindow.top - oldWindow.top,
                 oldClient.right + newWindow.left - oldWindow.left, oldClient.bottom + newWindow.top - oldWindow.top};
  if (sized || (wp.flags & SWP_FRAMECHANGED)) {
    // The first rectangle goes in as the new window rectangle and comes back as the new client
    // rectangle; the other two give the handler the old layout.
    NCCALCSIZE_PARAMS p{{newWindow, oldWindow, oldClient}, &wp};
    SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
  }
  bool clientSized = (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                     (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
  bool clientMoved = newClient.left != oldClient.left || newClient.top != oldClient.top;
  if (!clientSized) wp.flags |= SWP_NOCLIENTSIZE;
  if (!clientMoved) wp.flags |= SWP_NOCLIENTMOVE;
  bool activate = false;
  HWND focusToParent = nullptr;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    CUserWindow* parent = w->parent;
    bool redraw = !(wp.flags & SWP_NOREDRAW);
    bool wasShown = UserIsVisibleLocked(w);
    if (wasShown && redraw && (moved || sized || (wp.flags & SWP_HIDEWINDOW)) && parent && !parent->IsDesktop()) {
      // The parent repaints what the window used to cover.
      CUserRegion old(oldWindow);
      old.Offset(-parent->client.left + parent->client.left, 0);
      RECT pc{0, 0, parent->client.right - parent->client.left, parent->client.bottom - parent->client.top};
      old.Intersect(pc);
      UserInvalidateLocked(parent, old, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    w->window = newWindow;
    w->client = newClient;
    if (!(wp.flags & SWP_NOZORDER) && parent) {
      // The topmost bit must be right before InsertChildLocked runs, as that bit decides whether
      // the window may enter the topmost block.
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      InsertChildLocked(parent, w, after);
    }
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) {
      w->style &= ~WS_VISIBLE;
      CUserState& s = UserState();
      CUserWindow* f = s.focus ? UserWindowLocked(s.focus) : nullptr;
      // A hidden child must not keep the focus, so the parent gets it. The SetFocus call waits
      // until the lock is released.
      if (f && UserIsDescendantLocked(w, f) && w->IsChild()) focusToParent = parent->hwnd;
    }
    // Surfaces belong to top-level windows; one is resized with its window, or made here if still
    // missing.
    if (topLevel && (sized || !w->surface)) UserResizeSurfaceLocked(w);
    bool nowShown = UserIsVisibleLocked(w);
    // A top-level window that only moves needs no repaint, since its surface keeps the contents. A
    // moved child has no surface of its own and must be drawn at its new place.
    if (nowShown && redraw &&
        ((wp.flags & SWP_SHOWWINDOW) || sized || (wp.flags & SWP_FRAMECHANGED) || (moved && !topLevel))) {
      w->ncPaint = true;
      RECT all{0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top};
      UserInvalidateLocked(w, CUserRegion(all), RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    activate = topLevel && (wp.flags & SWP_SHOWWINDOW) && !(wp.flags & SWP_NOACTIVATE) &&
               !(w->exStyle & WS_EX_NOACTIVATE);
    if (topLevel && (wp.flags & SWP_SHOWWINDOW)) w->shownInactive = !activate && UserState().active != hwnd;
    if (topLevel && (wp.flags & SWP_HIDEWINDOW) && UserState().active == hwnd) UserState().active = nullptr;
  }
  if (focusToParent) SetFocus(focusToParent);
  if (activate) UserActivateWindow(hwnd, false);
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (topLevel) UserPresentWindow(hwnd);
  if (topLevel && !(wp.flags & SWP_NOZORDER) && (after == HWND_TOP || after == HWND_TOPMOST)) UserPresentRaise(hwnd);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  // A null insert-after handle equals HWND_TOP, so SWP_NOZORDER is what keeps the z-order
  // unchanged.
  return SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {
// The heap object behind an HDWP. BeginDeferWindowPos makes it, and either EndDeferWindowPos or a
// DeferWindowPos call with a bad window frees it, after which the handle must not be used again.
struct CDeferList {
  std::vector<WINDOWPOS> items;
};
}  // namespace

HDWP WINAPI BeginDeferWindowPos(int n) {
  auto* list = new CDeferList;
  list->items.reserve(std::max(n, 0));
  return reinterpret_cast<HDWP>(list);
}

HDWP WINAPI DeferWindowPos(HDWP h, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!h) return nullptr;
  if (!IsWindow(hwnd)) {
    delete reinterpret_cast<CDeferList*>(h);
    return nullptr;
  }
  reinterpret_cast<CDeferList*>(h)->items.push_back(WINDOWPOS{hwnd, after, x, y, cx, cy, flags});
  return h;
}

BOOL WINAPI EndDeferWindowPos(HDWP h) {
  if (!h) return FALSE;
  auto* list = reinterpret_cast<CDeferList*>(h);
  BOOL ok = TRUE;
  // The moves are applied one after another in the order they were added, and a failed one does
  // not stop the rest.
  for (auto& p : list->items)
    if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
  delete list;
  return ok;
}

BOOL WINAPI BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Translates cmd into a SetWindowPos call: the switch picks flags, target rectangle and state
// bits, the style is updated under the lock, and SetWindowPos does the moving and showing. The
// result tells whether the window was visible before, not whether the call worked.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible, minimized, maximized, topLevel;
  RECT normal;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
    topLevel = w->parent && w->parent->IsDesktop();
    normal = w->normal;
  }
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
  bool show = true;
  RECT target{};
  bool place = false;
  DWORD setState = 0, clearState = 0;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOW:
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      if (cmd != SW_SHOWMINIMIZED) flags |= SWP_NOACTIVATE;
      if (!minimized) {
        if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd))
          return wasVisible;
        place = true;
        // A minimised window is parked far outside the screen instead of being hidden, so
        // WS_VISIBLE stays set.
        target = RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                      -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
        setState = WS_MINIMIZE;
        clearState = WS_MAXIMIZE;
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (!maximized) {
        if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd))
          return wasVisible;
        MINMAXINFO mm{};
        UserGetMinMaxInfo(hwnd, &mm);
        place = true;
        target = RECT{mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxPosition.x + mm.ptMaxSize.x,
                      mm.ptMaxPosition.y + mm.ptMaxSize.y};
        setState = WS_MAXIMIZE;
        clearState = WS_MINIMIZE;
      }
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      if (minimized || maximized) {
        if (UserHasHooks(WH_CBT) && UserCallHooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd))
          return wasVisible;
        place = true;
        target = normal;
        clearState = WS_MINIMIZE | WS_MAXIMIZE;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (!topLevel) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  if (show && !wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  if (!show) SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
  if (place) {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return wasVisible;
    // The normal rectangle is saved only when leaving the normal state. Going from maximised to
    // minimised must not overwrite it, or a later restore would bring back the maximised size.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->window;
    w->style = (w->style & ~clearState) | setState;
    flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
    // Makes SetWindowPos send WM_NCCALCSIZE even if the size stays the same, as the frame may
    // depend on the state bits just changed.
    flags |= SWP_FRAMECHANGED;
  }
  if (show) flags |= SWP_SHOWWINDOW;
  else flags |= SWP_HIDEWINDOW;
  // HWND_TOP takes effect only without SWP_NOZORDER, so an activating show brings a top-level
  // window to the front while the other cases keep their place in the z-order.
  if (!(flags & SWP_NOACTIVATE) && topLevel) flags &= ~SWP_NOZORDER;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
               flags);
  // SetWindowPos drops SWP_SHOWWINDOW for a window that is already visible and then does not
  // activate it, so that is done here.
  if (show && wasVisible && topLevel && !(flags & SWP_NOACTIVATE)) UserActivateWindow(hwnd, false);
  return wasVisible;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !p) return FALSE;
  p->length = sizeof(WINDOWPLACEMENT);
  p->flags = 0;
  p->showCmd = !(w->style & WS_VISIBLE)    ? SW_HIDE
               : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
               : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  // While minimised or maximised the current rectangle is not the one to restore to, so the saved
  // one is reported.
  p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->window;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  if (!p || p->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool restored;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    w->normal = p->rcNormalPosition;
    restored = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  const RECT& r = p->rcNormalPosition;
  // A minimised or maximised window is not moved now; it takes up the stored rectangle when it is
  // restored.
  if (restored)
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(hwnd, p->showCmd);
  return TRUE;
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) w->style &= ~WS_DISABLED;
  }
  // WM_CANCELMODE goes out before the style bit is set, so the window receives it while still
  // enabled. Afterwards the focus is taken away if the window or one of its children has it.
  if (!enable) {
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    {
      auto lock = UserLock();
      if (CUserWindow* w = UserWindowLocked(hwnd)) w->style |= WS_DISABLED;
    }
    HWND focus = GetFocus();
    if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(nullptr);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// ---- queries ----

BOOL WINAPI IsWindow(HWND hwnd) {
  // Peer handles are not looked up in the local window table; the peer functions answer for them.
  if (UserIsPeerWindow(hwnd)) return UserPeerIsWindow(hwnd, nullptr, nullptr) ? TRUE : FALSE;
  auto lock = UserLock();
  auto& windows = UserState().windows;
  auto it = windows.find(hwnd);
  return it != windows.end() && !it->second->dead;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  return w && UserIsVisibleLocked(w);
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL WINAPI IsIconic(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* p = UserWindowLocked(parent);
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!p || !w) return FALSE;
  // Climbs only while the window is a child, so the walk stops at a pop-up and an owner is not
  // counted as a parent.
  for (CUserWindow* a = w; a->IsChild() && a->parent; a = a->parent)
    if (a->parent == p) return TRUE;
  return FALSE;
}

BOOL WINAPI IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

HWND WINAPI GetParent(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  // A child reports its parent and a pop-up its owner; an overlapped window gets null even if it
  // has an owner.
  if (w->style & WS_CHILD) return w->parent && !w->parent->IsDesktop() ? w->parent->hwnd : nullptr;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT: return w->IsDesktop() ? w->hwnd : UserTopLevelLocked(w)->hwnd;
    case GA_ROOTOWNER: {
      CUserWindow* r = UserTopLevelLocked(w);
      // Follows the owner links to the end: for a message box owned by a dialog that the main
      // window owns, this gives the main window.
      while (r->owner) {
        CUserWindow* o = UserWindowLocked(r->owner);
        if (!o) break;
        r = o;
      }
      return r->hwnd;
    }
  }
  return nullptr;
}

HWND WINAPI SetParent(HWND child, HWND newParent) {
  HWND old = nullptr;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    CUserWindow* w = UserWindowLocked(child);
    if (!w || w->IsDesktop()) return nullptr;
    CUserWindow* p = newParent == HWND_MESSAGE ? s.messageRoot : newParent ? UserWindowLocked(newParent) : s.desktop;
    // Refuses w itself or one of its descendants as the new parent, which would close the tree
    // into a loop.
    if (!p || UserIsDescendantLocked(w, p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = w->parent ? w->parent->hwnd : nullptr;
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
    w->parent = p;
    // The style bits are left alone, so switching between WS_CHILD and WS_POPUP is up to the
    // caller.
    InsertChildLocked(p, w, HWND_TOP);
    // A window that comes to the desktop needs a surface of its own, and one that becomes a child
    // gives it up.
    if (p->IsDesktop() && !w->surface) UserResizeSurfaceLocked(w);
    if (!p->IsDesktop()) w->surface.reset();
    if (UserIsVisibleLocked(w)) {
      RECT all{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
      w->ncPaint = true;
      UserInvalidateLocked(w, CUserRegion(all), RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  }
  // A former top-level window reports null, not the desktop handle.
  return old == GetDesktopWindow() ? nullptr : old;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  // The list holds w itself and so is never empty, which makes front and back valid below.
  auto siblings = [&]() -> const std::vector<CUserWindow*>* { return w->parent ? &w->parent->children : nullptr; };
  switch (cmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->hwnd;
    case GW_OWNER: return w->owner;
    case GW_HWNDFIRST:
      if (auto* s = siblings()) return s->front()->hwnd;
      return nullptr;
    case GW_HWNDLAST:
      if (auto* s = siblings()) return s->back()->hwnd;
      return nullptr;
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
      if (auto* s = siblings()) {
        auto it = std::find(s->begin(), s->end(), w);
        if (cmd == GW_HWNDNEXT) return (it + 1) < s->end() ? (*(it + 1))->hwnd : nullptr;
        return it != s->begin() ? (*(it - 1))->hwnd : nullptr;
      }
      return nullptr;
    case GW_ENABLEDPOPUP:
      for (auto& [h, o] : UserState().windows)
        if (o->owner == hwnd && !o->dead && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
      return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND WINAPI GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND WINAPI GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND WINAPI GetLastActivePopup(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  // The remembered pop-up may be gone by now, so it is looked up again, with hwnd itself as the
  // fallback.
  if (w->lastActivePopup && UserWindowLocked(w->lastActivePopup)) return w->lastActivePopup;
  return hwnd;
}

HWND WINAPI GetDesktopWindow() { return UserState().desktop->hwnd; }

HWND WINAPI FindWindowExW(HWND parentHwnd, HWND childAfter, LPCWSTR className, LPCWSTR name) {
  HWND found = UserFindLocalWindow(parentHwnd, childAfter, className, name);
  // Other processes are searched only when neither a parent nor childAfter was given.
  if (found || parentHwnd || childAfter) return found;
  return UserPeerFindWindow(className, name);
}

// Walks the direct children from top to bottom. With childAfter set, entries up to and including
// it are skipped, so passing the last result back finds the next match; a childAfter that is not
// among them yields null.
HWND UserFindLocalWindow(HWND parentHwnd, HWND childAfter, LPCWSTR className, LPCWSTR name) {
  auto lock = UserLock();
  CUserState& s = UserState();
  CUserWindow* p = parentHwnd == HWND_MESSAGE ? s.messageRoot : parentHwnd ? UserWindowLocked(parentHwnd) : s.desktop;
  if (!p) return nullptr;
  bool started = childAfter == nullptr;
  for (CUserWindow* c : p->children) {
    if (!started) {
      started = c->hwnd == childAfter;
      continue;
    }
    if (className) {
      // Such a pointer is an atom in disguise and must not be read as a string.
      if (IS_INTRESOURCE(className)) {
        if (c->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) continue;
      } else if (!UserEqualNoCase(c->cls->name, className)) {
        continue;
      }
    }
    // Class names match without regard to ASCII case, but the window text must match exactly; a
    // null name accepts any text.
    if (name && c->text != name) continue;
    return c->hwnd;
  }
  return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR name) { return FindWindowExW(nullptr, nullptr, className, name); }

namespace {
// Returns handles, not pointers, so that the Enum functions can release the lock before calling
// back; they skip handles that died in the meantime. With recursive set, a child is followed
// directly by its own descendants.
std::vector<HWND> ChildrenOf(CUserWindow* p, bool recursive) {
  std::vector<HWND> out;
  for (CUserWindow* c : p->children) {
    out.push_back(c->hwnd);
    if (recursive) {
      auto sub = ChildrenOf(c, true);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  }
  return out;
}
}  // namespace

BOOL WINAPI EnumWindows(WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  std::vector<HWND> list;
  {
    auto lock = UserLock();
    list = ChildrenOf(UserState().desktop, false);
  }
  for (HWND h : list)
    if (IsWindow(h) && !fn(h, lp)) break;
  return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  std::vector<HWND> list;
  {
    auto lock = UserLock();
    CUserWindow* p = parent ? UserWindowLocked(parent) : UserState().desktop;
    if (!p) return FALSE;
    list = ChildrenOf(p, true);
  }
  for (HWND h : list)
    if (IsWindow(h) && !fn(h, lp)) break;
  return TRUE;
}

BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC fn, LPARAM lp) {
  if (!fn) return FALSE;
  std::vector<HWND> list;
  {
    auto lock = UserLock();
    for (CUserWindow* c : UserState().desktop->children)
      if (c->threadId == threadId) list.push_back(c->hwnd);
  }
  for (HWND h : list)
    if (IsWindow(h) && !fn(h, lp)) return FALSE;
  return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
  if (UserIsPeerWindow(hwnd)) {
    DWORD process = 0, thread = 0;
    if (!UserPeerIsWindow(hwnd, &process, &thread)) return 0;
    if (pid) *pid = process;
    return thread;
  }
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return 0;
  if (pid) *pid = static_cast<DWORD>(getpid());
  return w->threadId;
}

HWND WINAPI GetDlgItem(HWND dlg, int id) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(dlg);
  if (!w) return nullptr;
  // Only direct children are searched, and the frontmost wins if ids repeat. As new children go
  // behind their siblings, that is the oldest one unless the order was changed.
  for (CUserWindow* c : w->children)
    if (static_cast<int>(c->id) == id) return c->hwnd;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

// ---- long values ----

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    // A slot with room for a LONG_PTR is read whole, and the last bytes of the block may still be
    // read as a LONG. On a 64-bit build with 12 extra bytes, index 4 reads eight bytes and index 8
    // reads four.
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
      if (static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG v;
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent->hwnd : w->owner);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    // The WM_STYLECHANGING handler may edit styleNew through this struct, and the edited value is
    // what gets stored. The lock is released around both messages, so the window is looked up
    // again before storing.
    STYLESTRUCT ss{};
    {
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return 0;
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
      ss.styleNew = static_cast<DWORD>(value);
    }
    SendMessageW(hwnd, WM_STYLECHANGING, index, reinterpret_cast<LPARAM>(&ss));
    {
      auto lock = UserLock();
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w) return 0;
      if (index == GWL_STYLE) {
        // Visibility changes go through ShowWindow, not the style word.
        w->style = (ss.styleNew & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
        if (ss.styleNew & WS_VISIBLE) w->style |= WS_VISIBLE;
      } else {
        w->exStyle = ss.styleNew;
      }
    }
    SendMessageW(hwnd, WM_STYLECHANGED, index, reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG>(ss.styleOld);
  }
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index >= 0) {
    // Unlike the getter there is no four-byte fallback, because writing a whole LONG_PTR there
    // would run past the block.
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    memcpy(&old, w->extra.data() + index, sizeof old);
    memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      if (!w->IsChild()) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  if (index >= 0) {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return 0;
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Extra bytes are written as exactly four bytes here. On a 64-bit build the pointer-sized
  // version would also overwrite a LONG kept at index + 4.
  if (index >= 0) {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return 0;
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG old;
    memcpy(&old, w->extra.data() + index, sizeof old);
    memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  // Style words pass through DWORD so that bit 31 is not sign-extended. Other values are widened
  // with their sign, so -1 stays -1.
  LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value;
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

// ---- text and properties ----

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
  if (!buffer || max <= 0) return 0;
  // Leaves a valid empty string even if the window is gone or its handler writes nothing.
  buffer[0] = 0;
  if (!IsWindow(hwnd)) return 0;
  // The text is fetched by message and not read from the window object, so a control that handles
  // WM_GETTEXT answers for itself.
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, max, reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

namespace {
// Turns an atom into a string key, so that both kinds of name share one list. The atom 0xC001
// becomes #atom followed by the single character U+C001.
UString PropKey(LPCWSTR s) {
  if (IS_INTRESOURCE(s)) {
    UString k = u"#atom";
    k += static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(s));
    return k;
  }
  return UString(s);
}
}  // namespace

BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!name) return FALSE;
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return FALSE;
  UString key = PropKey(name);
  // An existing entry of that name is overwritten, so a name occurs only once and RemovePropW may
  // stop at the first match.
  for (auto& p : w->props)
    if (UserEqualNoCase(p.first, key)) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  UString key = PropKey(name);
  for (auto& p : w->props)
    if (UserEqualNoCase(p.first, key)) return p.second;
  return nullptr;
}

HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
  if (!name) return nullptr;
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w) return nullptr;
  UString key = PropKey(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (UserEqualNoCase(it->first, key)) {
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

// ---- geometry ----

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT r) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !r) return FALSE;
  // The stored rectangle of a child is relative to its parent, so the screen origin is worked out
  // first and the size added to it.
  POINT o = UserWindowOriginLocked(w);
  *r = RECT{o.x, o.y, o.x + w->window.right - w->window.left, o.y + w->window.bottom - w->window.top};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT r) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !r) return FALSE;
  *r = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !p) return FALSE;
  POINT o = UserClientOriginLocked(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !p) return FALSE;
  POINT o = UserClientOriginLocked(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  auto lock = UserLock();
  POINT a{0, 0}, b{0, 0};
  if (from) {
    CUserWindow* w = UserWindowLocked(from);
    if (!w) return 0;
    a = UserClientOriginLocked(w);
  }
  if (to) {
    CUserWindow* w = UserWindowLocked(to);
    if (!w) return 0;
    b = UserClientOriginLocked(w);
  }
  // A null window stands for the screen with origin 0,0. From a client origin of 100,50 to one of
  // 30,20 the points move by 70,30, which is also returned with x in the low word. A result of 0
  // can thus mean failure or no shift.
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

HWND WINAPI WindowFromPoint(POINT pt) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowFromPointLocked(UserState().desktop, pt, false);
  return w ? w->hwnd : nullptr;
}

HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  auto lock = UserLock();
  CUserWindow* p = UserWindowLocked(parent);
  if (!p) return nullptr;
  // The point and the children's window rectangles are both in parent's client coordinates, so no
  // conversion is needed. A point outside gives null, and one that hits no child gives parent.
  RECT rc{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&rc, pt)) return nullptr;
  for (CUserWindow* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&c->window, pt)) return c->hwnd;
  }
  return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

// ---- shape and layering ----

int WINAPI SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  HRGN old = nullptr;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return 0;
    old = w->shape;
    // From here on the window owns rgn, which a later SetWindowRgn or RemoveWindowLocked deletes,
    // so the caller must not. Null takes the shape away.
    w->shape = rgn;
    if (redraw && UserIsVisibleLocked(w)) {
      w->ncPaint = true;
      RECT all{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
      UserInvalidateLocked(w, CUserRegion(all), RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
  }
  // If the caller passes the current handle again, it is still in use and must not be deleted.
  if (old && old != rgn) DeleteObject(old);
  if (redraw) UserPresentWindow(hwnd);
  return 1;
}

int WINAPI GetWindowRgn(HWND hwnd, HRGN rgn) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !w->shape || !rgn) return ERROR;
  // The caller gets a copy in its own region, because the stored handle belongs to the window.
  return CombineRgn(rgn, w->shape, nullptr, RGN_COPY);
}

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return FALSE;
    if (!(w->exStyle & WS_EX_LAYERED)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    w->layeredFlags = flags;
    // Without its flag a value is reset rather than kept: alpha goes to 255, fully opaque, and the
    // colour key to CLR_INVALID.
    w->alpha = (flags & LWA_ALPHA) ? alpha : 255;
    w->colorKey = (flags & LWA_COLORKEY) ? key : CLR_INVALID;
  }
  UserPresentWindow(hwnd);
  return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  auto lock = UserLock();
  CUserWindow* w = UserWindowLocked(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  if (key) *key = w->colorKey;
  if (alpha) *alpha = w->alpha;
  if (flags) *flags = w->layeredFlags;
  return TRUE;
}
