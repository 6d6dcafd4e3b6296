// Classes, creation and destruction order, placement, styles, relations, text and properties.
#include "UserTestUtil.h"

namespace {

// Checks window management mostly by comparing logged message sequences and by reading state back
// through the API. A typical test creates windows with Top and Child, clears the log, makes one
// call and compares the messages filtered to those of interest. Where a window has to answer a
// message itself, the test installs CurrentHandler before the call that triggers it and clears it
// before unrelated windows are made. Expected coordinates follow from the sizes passed at creation
// plus the frame widths listed in the geometry test.
const std::vector<UINT> kLifecycle = {WM_GETMINMAXINFO, WM_NCCREATE,     WM_NCCALCSIZE,       WM_CREATE,
                                      WM_SIZE,          WM_MOVE,         WM_SHOWWINDOW,       WM_WINDOWPOSCHANGING,
                                      WM_ACTIVATEAPP,   WM_NCACTIVATE,   WM_ACTIVATE,         WM_SETFOCUS,
                                      WM_WINDOWPOSCHANGED, WM_DESTROY,   WM_NCDESTROY,        WM_PARENTNOTIFY};

}  // namespace

TEST_F(UserTest, ClassRegistrationAndLookup) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = TestWndProc;
  wc.lpszClassName = TestClass();
  // SetUp has already registered this name, so a second registration must return 0 and leave the
  // first one in place; the info read below still shows its 16 extra bytes.
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSW info{};
  ASSERT_TRUE(GetClassInfoW(nullptr, u"orvaneusertest", &info));  // names ignore case
  EXPECT_EQ(info.lpfnWndProc, &TestWndProc);
  EXPECT_EQ(info.cbWndExtra, 16);
  EXPECT_FALSE(GetClassInfoW(nullptr, u"NoSuchClass", &info));
  // Clears the error left by earlier calls, so the code checked below can come only from the
  // failed creation.
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1407u);
  // A class can be named by its atom and reports it.
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof ex;
  ex.lpfnWndProc = TestWndProc;
  ex.lpszClassName = u"OrvaneAtomClass";
  ATOM atom = RegisterClassExW(&ex);
  // Atoms for string names start at 0xC000. MAKEINTATOM then passes the number in place of a name
  // pointer.
  ASSERT_GE(atom, 0xC000);
  HWND h = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(GetClassLongW(h, GCW_ATOM), atom);
  WCHAR name[64];
  // The returned length leaves out the terminator: "OrvaneAtomClass" has 6 + 4 + 5 = 15
  // characters.
  EXPECT_EQ(GetClassNameW(h, name, 64), 15);
  EXPECT_EQ(std::u16string(name), u"OrvaneAtomClass");
  EXPECT_FALSE(UnregisterClassW(u"OrvaneAtomClass", nullptr));  // still has a window
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassW(u"OrvaneAtomClass", nullptr));
}

TEST_F(UserTest, CreationMessageOrder) {
  struct Case {
    const char* name;
    DWORD style;
    bool child;
    std::vector<UINT> expected;
  };
  // The rows differ by style. WM_GETMINMAXINFO is expected only with WS_OVERLAPPEDWINDOW, the
  // messages from WM_SHOWWINDOW on only with WS_VISIBLE, and a visible child gets no activation or
  // focus messages.
  const Case cases[] = {
      {"visible top-level", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
        WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED}},
      {"hidden top-level", WS_OVERLAPPEDWINDOW, false,
       {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"hidden popup", WS_POPUP, false, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}},
      {"visible child", WS_CHILD | WS_VISIBLE, true,
       {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
        WM_WINDOWPOSCHANGED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = c.child ? Top(0, 0, 400, 300, WS_POPUP) : nullptr;
    // The parent's own creation is logged too, so the log is cleared between creating the parent
    // and creating the window under test.
    CMessageLog::Get().Clear();
    HWND h = c.child ? Child(parent, 5, 5, 50, 50, c.style) : Top(10, 10, 300, 200, c.style);
    ASSERT_TRUE(h);
    // The filter drops messages outside kLifecycle, such as painting, but an unexpected WM_DESTROY
    // or WM_PARENTNOTIFY for h would still break the comparison.
    EXPECT_EQ(CMessageLog::Get().Messages(h, kLifecycle), c.expected);
    if (c.child) {
      CLogged note{};
      ASSERT_TRUE(CMessageLog::Get().Find(parent, WM_PARENTNOTIFY, &note));
      // WM_PARENTNOTIFY carries the event in the low word of wParam and, for WM_CREATE, the
      // child's handle in lParam.
      EXPECT_EQ(LOWORD(note.wParam), WM_CREATE);
      EXPECT_EQ(reinterpret_cast<HWND>(note.lParam), h);
      // Destroying the parent takes the child with it, so the next case starts without either
      // window.
      DestroyWindow(parent);
    } else {
      DestroyWindow(h);
    }
  }
}

// WM_DESTROY travels from the top window down and WM_NCDESTROY comes back up from the innermost
// child. For top > a > b that is top, a, b and then b, a, top.
TEST_F(UserTest, DestructionOrderParentsFirstThenChildrenFirst) {
  HWND top = Top(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND a = Child(top, 0, 0, 50, 50);
  HWND b = Child(a, 0, 0, 20, 20, WS_CHILD | WS_VISIBLE, 2);
  CMessageLog::Get().Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seq;
  // Walks the whole log instead of calling Messages, which would drop the handles; here the order
  // across windows is what counts.
  for (auto& i : CMessageLog::Get().Items())
    if (i.msg == WM_DESTROY || i.msg == WM_NCDESTROY) seq.emplace_back(i.hwnd, i.msg);
  std::vector<std::pair<HWND, UINT>> expected = {{top, WM_DESTROY},   {a, WM_DESTROY},   {b, WM_DESTROY},
                                                 {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, expected);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  // During WM_DESTROY the window is still usable; afterwards calls fail cleanly.
  EXPECT_FALSE(SetWindowTextW(a, u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserTest, OwnedWindowsGoFirstAndCreationCanBeRefused) {
  HWND owner = Top(0, 0, 200, 200, WS_POPUP);
  HWND owned = CreateWindowExW(0, TestClass(), u"", WS_POPUP, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a popup's parent is its owner
  CMessageLog::Get().Clear();
  DestroyWindow(owner);
  auto seq = CMessageLog::Get().Messages(nullptr, {WM_DESTROY});
  auto items = CMessageLog::Get().Items();
  ASSERT_GE(items.size(), 2u);
  CLogged first{};
  // With a null window Find returns the oldest WM_DESTROY of all, which shows that the owned
  // window went before its owner.
  ASSERT_TRUE(CMessageLog::Get().Find(nullptr, WM_DESTROY, &first));
  EXPECT_EQ(first.hwnd, owned);
  EXPECT_FALSE(IsWindow(owned));

  struct Refusal {
    UINT msg;
    LRESULT result;
    bool ncdestroy;
  };
  // Creation is refused by returning FALSE from WM_NCCREATE or -1 from WM_CREATE. Either way the
  // caller gets a null handle and the half-made window still receives exactly one WM_NCDESTROY.
  for (Refusal r : {Refusal{WM_NCCREATE, FALSE, true}, Refusal{WM_CREATE, -1, true}}) {
    CurrentHandler() = [r](HWND, UINT m, WPARAM, LPARAM, LRESULT* out) {
      if (m != r.msg) return false;
      *out = r.result;
      return true;
    };
    CMessageLog::Get().Clear();
    HWND h = CreateWindowExW(0, TestClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h, nullptr);
    // Counts over all windows, because the failed creation gave no handle to filter by.
    EXPECT_EQ(CMessageLog::Get().Count(nullptr, WM_NCDESTROY), 1);
    CurrentHandler() = nullptr;
  }
}

TEST_F(UserTest, FrameAndClientGeometry) {
  struct Case {
    DWORD style;
    DWORD ex;
    // Holds four frame widths, not a rectangle: how far the client area is set in from each window
    // edge.
    RECT insets;  // left, top, right, bottom
  };
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, {8, 31, 8, 8}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {3, 26, 3, 3}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}},
      {WS_POPUP, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // For WS_OVERLAPPEDWINDOW the client area is 300 - 8 - 8 = 284 wide and 200 - 31 - 8 = 161
    // high, and its origin lies at (40 + 8, 50 + 31) = (48, 81) on the screen.
    HWND h = Top(40, 50, 300, 200, c.style, nullptr, c.ex);
    RECT rc, wr;
    GetClientRect(h, &rc);
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.left, 40);
    EXPECT_EQ(wr.top, 50);
    EXPECT_EQ(rc.right, 300 - c.insets.left - c.insets.right) << std::hex << c.style;
    EXPECT_EQ(rc.bottom, 200 - c.insets.top - c.insets.bottom) << std::hex << c.style;
    POINT p{0, 0};
    ClientToScreen(h, &p);
    EXPECT_EQ(p.x, 40 + c.insets.left);
    EXPECT_EQ(p.y, 50 + c.insets.top);
    RECT adj{0, 0, 100, 100};
    // The reverse direction: from a wanted client rectangle to the window rectangle around it. A
    // client origin of (0, 0) becomes (-8, -31) for the overlapped style. FALSE means no menu bar.
    AdjustWindowRectEx(&adj, c.style, FALSE, c.ex);
    EXPECT_EQ(adj.left, -c.insets.left);
    EXPECT_EQ(adj.top, -c.insets.top);
    DestroyWindow(h);
  }
  // A window that handles WM_NCCALCSIZE itself and returns 0 has no frame at all.
  CurrentHandler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_NCCALCSIZE) return false;
    *r = 0;
    return true;
  };
  // The handler has to be in place before this call, since WM_NCCALCSIZE is already sent during
  // creation.
  HWND frameless = Top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW);
  RECT fr;
  GetClientRect(frameless, &fr);
  EXPECT_EQ(fr.right, 300);
  EXPECT_EQ(fr.bottom, 200);
  // A size change asks WM_NCCALCSIZE again, so the client area must follow to the full 320 and not
  // fall back to a framed size.
  SetWindowPos(frameless, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(frameless, &fr);
  EXPECT_EQ(fr.right, 320);
  CurrentHandler() = nullptr;
  HWND parent = Top(100, 100, 400, 300, WS_POPUP | WS_VISIBLE);
  // Child positions count from the parent's client origin. The parent has no frame and sits at
  // (100, 100), so (10, 20) becomes (110, 120) on the screen.
  HWND child = Child(parent, 10, 20, 30, 40, WS_CHILD | WS_VISIBLE | WS_BORDER);
  RECT wr;
  GetWindowRect(child, &wr);
  EXPECT_EQ(wr.left, 110);
  EXPECT_EQ(wr.top, 120);
  POINT pts[1] = {{0, 0}};
  // The child's client origin lies one pixel inside its WS_BORDER edge, hence (10 + 1, 20 + 1) in
  // the parent.
  MapWindowPoints(child, parent, pts, 1);
  EXPECT_EQ(pts[0].x, 11);
  EXPECT_EQ(pts[0].y, 21);
  EXPECT_EQ(WindowFromPoint(POINT{115, 125}), child);
  EXPECT_EQ(WindowFromPoint(POINT{105, 105}), parent);
  // Takes client coordinates of the parent, unlike WindowFromPoint: (15, 25) here is the same spot
  // as (115, 125) on the screen.
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{15, 25}), child);
}

TEST_F(UserTest, SetWindowPosMessagesFollowWhatChanged) {
  HWND h = Top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  struct Case {
    const char* name;
    int x, y, cx, cy;
    UINT flags;
    std::vector<UINT> expected;
  };
  const std::vector<UINT> keep = {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
  // The cases run on one window and build on each other. WM_NCCALCSIZE is expected only when the
  // size changes or SWP_FRAMECHANGED asks for it, and the WINDOWPOS pair even when nothing
  // changes.
  const Case cases[] = {
      {"move", 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
      {"size", 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER,
       {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}},
      {"nothing", 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
      {"frame", 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED,
       {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageLog::Get().Clear();
    EXPECT_TRUE(SetWindowPos(h, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
    EXPECT_EQ(CMessageLog::Get().Messages(h, keep), c.expected);
  }
  CLogged size{};
  // MoveWindow sets position and size at once; the right edge is 5 + 120 = 125.
  ASSERT_TRUE(MoveWindow(h, 5, 6, 120, 80, TRUE));
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_SIZE, &size));
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 5);
  EXPECT_EQ(wr.right, 125);
  // WM_WINDOWPOSCHANGING may change the position.
  CurrentHandler() = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    // Edits the WINDOWPOS in place and returns false, so default processing still runs. The
    // requested width of 500 ends up as 77.
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 77;
    return false;
  };
  SetWindowPos(h, nullptr, 0, 0, 500, 500, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.right - wr.left, 77);
}

TEST_F(UserTest, ZOrderRelationsAndLookup) {
  HWND parent = Top(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND a = Child(parent, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE, 1);
  HWND b = Child(parent, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE, 2);
  HWND c = Child(parent, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE, 3);
  // Each new child goes below the ones before it: creation order is z-order.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  // The order goes from a, b, c to b, c, a here, and to b, a, c after a is placed behind b.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);  // just below b
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  // All three children cover the same 10 by 10 area, so the hit shows which is on top.
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), b);
  EXPECT_EQ(GetParent(a), parent);
  // GetParent gives null for a top-level window without an owner, while GA_PARENT below names the
  // desktop as its parent.
  EXPECT_EQ(GetParent(parent), nullptr);
  EXPECT_EQ(GetAncestor(b, GA_ROOT), parent);
  EXPECT_EQ(GetAncestor(parent, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(parent, a));
  EXPECT_FALSE(IsChild(a, parent));
  EXPECT_EQ(GetDlgItem(parent, 2), b);
  EXPECT_EQ(GetDlgCtrlID(c), 3);
  // Topmost windows stay above the others.
  HWND t1 = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE, nullptr, WS_EX_TOPMOST);
  // Created after t1, yet placed below it, because a normal window cannot go above the topmost
  // ones.
  HWND t2 = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(GetTopWindow(nullptr), t1);
  EXPECT_EQ(GetWindow(t1, GW_HWNDNEXT), t2);
  // Moving t2 behind HWND_TOPMOST both raises it above t1 and sets its WS_EX_TOPMOST bit.
  SetWindowPos(t2, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), t2);
  EXPECT_TRUE(GetWindowLongW(t2, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // A window owned by a topmost one is topmost too: it comes above its owner.
  HWND owned = CreateWindowExW(0, TestClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, t1, nullptr, nullptr, nullptr);
  EXPECT_TRUE(GetWindowLongW(owned, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetTopWindow(nullptr), owned);
  DestroyWindow(owned);
  // An owned window stays above its owner when the owner is raised or activated.
  HWND o1 = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  HWND popup = CreateWindowExW(0, TestClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, o1, nullptr, nullptr, nullptr);
  HWND other = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  // Raising the owner must carry the popup along: popup stays directly above o1 instead of being
  // covered by it.
  SetWindowPos(o1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(popup, GW_HWNDNEXT), o1);
  // Activating another window first makes the activation of o1 a real change. The expected order
  // afterwards is popup, o1, other.
  SetActiveWindow(other);
  SetActiveWindow(o1);
  EXPECT_EQ(GetWindow(popup, GW_HWNDNEXT), o1);
  EXPECT_EQ(GetWindow(o1, GW_HWNDNEXT), other);
  DestroyWindow(popup);
  DestroyWindow(other);
  DestroyWindow(o1);
  // FindWindow searches top-level windows by class and title.
  SetWindowTextW(t1, u"Find me");
  EXPECT_EQ(FindWindowW(TestClass(), u"Find me"), t1);
  EXPECT_EQ(FindWindowW(nullptr, u"Find me"), t1);
  EXPECT_EQ(FindWindowW(u"OtherClass", u"Find me"), nullptr);
  // With a parent given, the search covers its children in z-order. The null title matches any
  // text, so the first child, b, is found.
  EXPECT_EQ(FindWindowExW(parent, nullptr, TestClass(), nullptr), b);
  HWND msgOnly = CreateWindowExW(0, TestClass(), u"Find me too", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_EQ(FindWindowW(nullptr, u"Find me too"), nullptr);  // message-only windows are not listed
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, u"Find me too"), msgOnly);
  DestroyWindow(msgOnly);
}

TEST_F(UserTest, StylesLongsTextAndProperties) {
  HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  CMessageLog::Get().Clear();
  // Read, change and write back, so that the other style bits survive; the return value is the
  // style before the change.
  LONG old = SetWindowLongW(h, GWL_STYLE, GetWindowLongW(h, GWL_STYLE) & ~WS_CAPTION);
  EXPECT_TRUE(old & WS_CAPTION);
  EXPECT_FALSE(GetWindowLongW(h, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(CMessageLog::Get().Messages(h, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 1234);
  // Offset 8 is the second 8-byte slot of the 16 extra bytes registered for the class; the largest
  // valid offset for such a value is 16 - 8 = 8.
  SetWindowLongPtrW(h, 8, 0x1122334455667788LL);
  EXPECT_EQ(GetWindowLongPtrW(h, 8), 0x1122334455667788LL);
  // A return of 0 could also be a stored zero, so the last error has to tell the two apart and
  // must be cleared first.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(h, 16), 0);  // past cbWndExtra
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // Subclassing through GWLP_WNDPROC.
  static WNDPROC s_old;
  // Read before the new procedure is installed, because that one forwards to it. The variable is
  // static so that the lambda needs no capture and can become a plain function pointer.
  s_old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
  auto sub = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER + 5) return 55;
    return CallWindowProcW(s_old, w, m, wp, lp);
  };
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+sub));
  // Answered by the new procedure alone; other messages pass on to TestWndProc and are still
  // logged.
  EXPECT_EQ(SendMessageW(h, WM_USER + 5, 0, 0), 55);
  // Text through WM_SETTEXT/WM_GETTEXT, cut to the buffer.
  EXPECT_TRUE(SetWindowTextW(h, u"Hello world"));
  WCHAR buf[6];
  // Six characters of buffer hold five of text and the terminator, so the copy returns 5 while the
  // full length stays 11.
  EXPECT_EQ(GetWindowTextW(h, buf, 6), 5);
  EXPECT_EQ(std::u16string(buf), u"Hello");
  EXPECT_EQ(GetWindowTextLengthW(h), 11);
  // Properties, names ignore case.
  EXPECT_TRUE(SetPropW(h, u"WindowInstance", reinterpret_cast<HANDLE>(7)));
  EXPECT_EQ(GetPropW(h, u"windowinstance"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(RemovePropW(h, u"WindowInstance"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(GetPropW(h, u"WindowInstance"), nullptr);
  // Layered attributes need WS_EX_LAYERED.
  EXPECT_FALSE(SetLayeredWindowAttributes(h, 0, 200, LWA_ALPHA));
  SetWindowLongW(h, GWL_EXSTYLE, WS_EX_LAYERED);
  EXPECT_TRUE(SetLayeredWindowAttributes(h, 0, 200, LWA_ALPHA));
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  // Regions shape hit testing.
  EXPECT_TRUE(SetWindowRgn(h, CreateRectRgn(0, 0, 50, 50), FALSE));
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), h);
  EXPECT_NE(WindowFromPoint(POINT{80, 80}), h);
}

TEST_F(UserTest, ShowEnableMinimizeMaximize) {
  HWND h = Top(10, 10, 300, 200, WS_OVERLAPPEDWINDOW);
  EXPECT_FALSE(IsWindowVisible(h));
  // ShowWindow returns whether the window was visible before the call, not whether it worked:
  // FALSE on the first show, TRUE on the second.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  EXPECT_TRUE(ShowWindow(h, SW_SHOW));
  CMessageLog::Get().Clear();
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  CLogged size{};
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_SIZE, &size));
  EXPECT_EQ(size.wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
  RECT rc;
  GetClientRect(h, &rc);
  // A maximized window's client area spans the full screen width, so the side frames take nothing
  // from it.
  EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXSCREEN));
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  RECT wr;
  GetWindowRect(h, &wr);
  // Restoring brings back the rectangle from before: left 10, right 10 + 300 = 310.
  EXPECT_EQ(wr.left, 10);
  EXPECT_EQ(wr.right, 310);
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  WINDOWPLACEMENT wp{};
  // The size must be filled in before the call; it tells the API which structure it was given.
  wp.length = sizeof wp;
  EXPECT_TRUE(GetWindowPlacement(h, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  // While minimized, the placement still reports the restored position, which SW_RESTORE goes back
  // to.
  EXPECT_EQ(wp.rcNormalPosition.left, 10);
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  CMessageLog::Get().Clear();
  // EnableWindow returns whether the window was disabled before, so disabling an enabled window
  // gives FALSE and enabling it again gives TRUE.
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_FALSE(IsWindowEnabled(h));
  EXPECT_TRUE(CMessageLog::Get().Find(h, WM_ENABLE, nullptr));
  EXPECT_TRUE(EnableWindow(h, TRUE));
  CMessageLog::Get().Clear();
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_EQ(CMessageLog::Get().Messages(h, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  EXPECT_FALSE(ShowWindow(h, SW_HIDE));
}

TEST_F(UserTest, CloseAndSystemCommands) {
  HWND h = Top(0, 0, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SendMessageW(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(h));
  SendMessageW(h, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(h));
  // SC_CLOSE leads to WM_CLOSE, whose default handling destroys the window. With no handler
  // installed, the whole chain runs inside this one call.
  SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CMessageLog::Get().Messages(nullptr, {WM_CLOSE, WM_DESTROY}),
            (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(UserTest, NonClientHitTesting) {
  // The window covers x 100 to 499 and y 100 to 399. Inside the frame the caption takes y 108 to
  // 130 and ends at x 491, which puts close at 456 to 491, maximize at 420 to 455 and minimize at
  // 384 to 419.
  HWND h = Top(100, 100, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  struct Case {
    int x, y;
    LRESULT hit;
  };
  // Frame 8, caption 23, buttons 36 wide from the right edge of the caption.
  const Case cases[] = {
      {300, 300, HTCLIENT},    {300, 115, HTCAPTION},   {490, 115, HTCLOSE},      {450, 115, HTMAXBUTTON},
      {415, 115, HTMINBUTTON}, {110, 115, HTSYSMENU},   {102, 250, HTLEFT},       {497, 250, HTRIGHT},
      {300, 102, HTTOP},       {300, 397, HTBOTTOM},    {101, 101, HTTOPLEFT},    {498, 398, HTBOTTOMRIGHT},
      {50, 50, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(UserTest, MetricsColoursAndMonitor) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_3DFACE));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  DeleteObject(face);  // system brushes survive this
  LOGBRUSH lb{};
  // A non-zero size returned here proves that the brush is still alive after the DeleteObject
  // call.
  EXPECT_EQ(GetObjectW(face, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(240, 240, 240));
  // x = -10 lies left of the only monitor: DEFAULTTONULL finds nothing there, while
  // DEFAULTTONEAREST still picks that monitor.
  EXPECT_EQ(MonitorFromPoint(POINT{-10, 5}, MONITOR_DEFAULTTONULL), nullptr);
  HMONITOR m = MonitorFromPoint(POINT{-10, 5}, MONITOR_DEFAULTTONEAREST);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{10, 5}, MONITOR_DEFAULTTONULL), m);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfoW(m, &mi));
  EXPECT_EQ(mi.rcMonitor.right, 1920);
  EXPECT_EQ(mi.rcWork.bottom, 1080);
  EXPECT_EQ(mi.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  HWND h = Top(10, 10, 50, 50, WS_POPUP);
  EXPECT_EQ(MonitorFromWindow(h, MONITOR_DEFAULTTONULL), m);
  int count = 0;
  // The counter travels through the LPARAM because the callback cannot capture. It returns TRUE
  // for a 1920-wide monitor, so enumeration would go on, and a count of 1 means there is no second
  // one.
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT r, LPARAM p) -> BOOL {
        ++*reinterpret_cast<int*>(p);
        return r->right == 1920;
      },
      reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 1);
  RECT work;
  EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 1920);
  // The overlap of a and b is (5, 5) to (10, 10), and the smallest rectangle around both is (0, 0)
  // to (20, 20).
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(r.left, 5);
  EXPECT_TRUE(UnionRect(&r, &a, &b));
  EXPECT_EQ(r.right, 20);
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));  // right edge exclusive
}

TEST_F(UserTest, DisplaySettingsAndTheInputDesktop) {
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  // The current mode and the system metrics have to agree on the screen size.
  EXPECT_EQ(mode.dmPelsWidth, (DWORD)GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(mode.dmPelsHeight, (DWORD)GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(mode.dmBitsPerPel, 32u);
  EXPECT_EQ(mode.dmDisplayOrientation, (DWORD)DMDO_DEFAULT);
  EXPECT_TRUE(mode.dmFields & DM_DISPLAYORIENTATION);
  EXPECT_TRUE(EnumDisplaySettingsW(u"\\\\.\\DISPLAY1", 0, &mode));
  EXPECT_FALSE(EnumDisplaySettingsW(u"\\\\.\\DISPLAY2", ENUM_CURRENT_SETTINGS, &mode));
  // Modes are numbered from 0, and the one at index 0 is the last, so asking for index 1 fails.
  EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 1, &mode));
  HDESK desk = OpenInputDesktop(0, FALSE, GENERIC_ALL);
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(SetThreadDesktop(desk));
  EXPECT_TRUE(CloseDesktop(desk));
}
