// The paint cycle, mouse (capture, hover and leave, double clicks, wheel, low-level hooks),
// keyboard (focus, characters, key state, accelerators) and the modal move loop.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/TestPixels.h"
#include "UserTestUtil.h"
#include "WinGdi.h"
#include "support/TestClock.h"

namespace {

// Fills through a region, so the clipping of the device context decides what is really painted;
// one test passes a rectangle larger than the window for this reason. The brush and region are
// made for this call and deleted in it.
void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  HRGN rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  FillRgn(dc, rgn, b);
  DeleteObject(rgn);
  DeleteObject(b);
}

}  // namespace

TEST_F(UserTest, PaintCycleUpdateRegionAndErase) {
  HWND h = Top(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  // Takes the first paint out of the way, so the update region starts empty.
  CUserTestDriver::PumpUntilIdle();
  RECT r;
  EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
  std::vector<RECT> painted;
  std::vector<BOOL> erased;
  // Returning true marks a message as handled, with the result in *res. The handler keeps
  // references to the locals of this test.
  CurrentHandler() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* res) {
    if (m != WM_PAINT || w != h) return false;
    PAINTSTRUCT ps;
    // BeginPaint validates the update region and sends WM_ERASEBKGND when erasing was asked for.
    // Without it the region would stay invalid and WM_PAINT would keep coming.
    BeginPaint(w, &ps);
    painted.push_back(ps.rcPaint);
    erased.push_back(ps.fErase);
    EndPaint(w, &ps);
    *res = 0;
    return true;
  };
  // Together the two are bounded by left 10, top 10, right 60 and bottom 40. Just the second asks
  // for erasing, and that is enough for the combined region.
  RECT a{10, 10, 30, 30}, b{50, 20, 60, 40};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, TRUE);
  EXPECT_TRUE(GetUpdateRect(h, &r, FALSE));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 60);
  CMessageLog::Get().Clear();
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(painted.size(), 1u);  // one WM_PAINT for both rectangles
  EXPECT_EQ(painted[0].left, 10);
  EXPECT_EQ(painted[0].bottom, 40);
  EXPECT_FALSE(erased[0]);  // WM_ERASEBKGND filled with the class brush
  // WM_PAINT stands first because the erase message is sent from inside BeginPaint, while WM_PAINT
  // is already being handled.
  EXPECT_EQ(CMessageLog::Get().Messages(h, {WM_PAINT, WM_ERASEBKGND}),
            (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  // Validated areas are not painted; UpdateWindow paints at once without the queue.
  painted.clear();
  InvalidateRect(h, &a, FALSE);
  // A null rectangle validates the whole client area, so the pump finds no message to deliver and
  // returns 0.
  ValidateRect(h, nullptr);
  EXPECT_EQ(CUserTestDriver::PumpUntilIdle(), 0);
  EXPECT_TRUE(painted.empty());
  InvalidateRect(h, nullptr, FALSE);
  // No pump runs between this call and the check, so the paint must have happened inside it. The
  // null rectangle above covers the full width of 200.
  UpdateWindow(h);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].right, 200);
  // RedrawWindow with RDW_UPDATENOW paints synchronously too; RDW_INTERNALPAINT gives an empty rcPaint.
  painted.clear();
  // Nothing is invalid here; RDW_INTERNALPAINT forces a WM_PAINT all the same.
  RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT | RDW_UPDATENOW);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_TRUE(IsRectEmpty(&painted[0]));
  // With redraw off, invalidation is ignored until redraw is on again.
  painted.clear();
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  // This request is dropped, not kept for later, so after redraw is on again the area has to be
  // invalidated anew to be painted.
  InvalidateRect(h, nullptr, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(painted.empty());
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  // Switching redraw off and on must leave the window visible.
  EXPECT_TRUE(IsWindowVisible(h));
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(painted.size(), 1u);
  // Hidden windows get no WM_PAINT.
  ShowWindow(h, SW_HIDE);
  // Cleared after hiding, so just a paint caused by the next invalidation would count.
  painted.clear();
  InvalidateRect(h, nullptr, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(painted.empty());
}

TEST_F(UserTest, ChildrenPaintAfterParentsAndClipChildren) {
  HWND parent = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child(parent, 50, 50, 50, 50);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // WS_CLIPCHILDREN keeps the child out of the parent's invalidation...
  InvalidateRect(parent, nullptr, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(child, WM_PAINT), 0);
  EXPECT_EQ(CMessageLog::Get().Count(parent, WM_PAINT), 1);
  // ...unless RDW_ALLCHILDREN asks, and then the parent paints first.
  CMessageLog::Get().Clear();
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  CUserTestDriver::PumpUntilIdle();
  // The log keeps the messages of all windows in order, so picking out WM_PAINT gives the paint
  // order.
  std::vector<HWND> order;
  for (auto& i : CMessageLog::Get().Items())
    if (i.msg == WM_PAINT) order.push_back(i.hwnd);
  EXPECT_EQ(order, (std::vector<HWND>{parent, child}));
  // Without WS_CLIPCHILDREN the child is invalidated where the rectangle covers it.
  HWND p2 = Top(300, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND c2 = Child(p2, 50, 50, 50, 50);
  CUserTestDriver::PumpUntilIdle();
  // The child covers 50 to 100 in the parent. The first rectangle ends at 20 and misses it; the
  // second lies from 60 to 70, which is 10 to 20 in the child's own coordinates.
  RECT miss{0, 0, 20, 20}, hit{60, 60, 70, 70};
  InvalidateRect(p2, &miss, FALSE);
  RECT r;
  EXPECT_FALSE(GetUpdateRect(c2, &r, FALSE));
  InvalidateRect(p2, &hit, FALSE);
  ASSERT_TRUE(GetUpdateRect(c2, &r, FALSE));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 20);
}

TEST_F(UserTest, LockWindowUpdateHoldsPaintingBackUntilUnlocked) {
  HWND parent = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND child = Child(parent, 50, 50, 50, 50);
  HWND other = Top(300, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  CUserTestDriver::PumpUntilIdle();
  // A null window means unlock, which fails while no window is locked.
  EXPECT_FALSE(LockWindowUpdate(nullptr));  // nothing to unlock
  ASSERT_TRUE(LockWindowUpdate(parent));
  EXPECT_FALSE(LockWindowUpdate(other));  // one window at a time
  CMessageLog::Get().Clear();
  // The parent and its child are invalidated under the lock, the other window outside it, so one
  // run of the pump shows both behaviours.
  RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  InvalidateRect(other, nullptr, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(parent, WM_PAINT), 0);
  EXPECT_EQ(CMessageLog::Get().Count(child, WM_PAINT), 0);
  EXPECT_EQ(CMessageLog::Get().Count(other, WM_PAINT), 1) << "other windows paint as ever";
  RECT r;
  EXPECT_TRUE(GetUpdateRect(parent, &r, FALSE)) << "the update region gathers";
  // Unlocked, what gathered is painted, parent first.
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  CUserTestDriver::PumpUntilIdle();
  std::vector<HWND> order;
  // The other window is left out because it painted while the lock was held.
  for (auto& i : CMessageLog::Get().Items())
    if (i.msg == WM_PAINT && i.hwnd != other) order.push_back(i.hwnd);
  EXPECT_EQ(order, (std::vector<HWND>{parent, child}));
  // A window destroyed while locked frees the lock.
  ASSERT_TRUE(LockWindowUpdate(other));
  // Were the lock still held after this, locking the parent would fail, as the second lock did
  // above.
  DestroyWindow(other);
  EXPECT_TRUE(LockWindowUpdate(parent));
  // Unlocks again so that no lock is carried into later tests.
  EXPECT_TRUE(LockWindowUpdate(nullptr));
}

TEST_F(UserTest, PixelsOfParentsChildrenAndBackground) {
  // The child takes up 20 to 49 of the parent in both directions; the popup style has no frame, so
  // client and window coordinates start at the same corner.
  HWND parent = Top(10, 10, 100, 80, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child(parent, 20, 20, 30, 30);
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 220);
  CurrentHandler() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* res) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT rc;
    GetClientRect(w, &rc);
    // The parent fills its whole client area, and the child just its first 10 by 10 pixels. That
    // leaves pixel (20, 20) of the child to show its background.
    if (w == parent) Fill(dc, rc, red);
    if (w == child) Fill(dc, RECT{0, 0, 10, 10}, blue);
    EndPaint(w, &ps);
    *res = 0;
    return true;
  };
  InvalidateRect(parent, nullptr, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CUserTestDriver::Pixel(parent, 5, 5), Argb(red));
  EXPECT_EQ(CUserTestDriver::Pixel(child, 2, 2), Argb(blue));
  // (22, 22) in the parent is (2, 2) in the child, which starts at (20, 20).
  EXPECT_EQ(CUserTestDriver::Pixel(parent, 22, 22), Argb(blue));  // the child's pixels sit in the parent's surface
  // The parent's fill skipped the child (WS_CLIPCHILDREN); the child's background is the class brush.
  EXPECT_EQ(CUserTestDriver::Pixel(child, 20, 20), Argb(GetSysColor(COLOR_WINDOW)));
  std::vector<DWORD> px;
  int w = 0, hgt = 0;
  ASSERT_TRUE(CUserTestDriver::ReadPixels(parent, false, px, w, hgt));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(hgt, 80);
  std::string path = testing::TempDir() + "orvane_user_window.png";
  ASSERT_TRUE(CUserTestDriver::SavePng(parent, path));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // A PNG file begins with eight signature bytes, of which the second and third are the letters P
  // and N.
  unsigned char sig[8] = {};
  EXPECT_EQ(fread(sig, 1, 8, f), 8u);
  fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  remove(path.c_str());
  // GetDC draws outside the paint cycle, clipped to the client area.
  HDC dc = GetDC(child);
  // Reaches well past the 30 by 30 child on every side. Pixel (19, 19) of the parent lies just
  // outside and stays red; (20, 20) is the child's first pixel and turns blue.
  Fill(dc, RECT{-20, -20, 100, 100}, blue);
  ReleaseDC(child, dc);
  EXPECT_EQ(CUserTestDriver::Pixel(parent, 19, 19), Argb(red));
  EXPECT_EQ(CUserTestDriver::Pixel(parent, 20, 20), Argb(blue));
}

TEST_F(UserTest, MouseMessagesCaptureAndCursor) {
  HWND h = Top(100, 100, 200, 100, WS_POPUP | WS_VISIBLE);
  HWND other = Top(400, 100, 100, 100, WS_POPUP | WS_VISIBLE);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  CUserTestDriver::Click(150, 120);
  CUserTestDriver::PumpUntilIdle();
  // A click is a move, a press and a release, and each of them starts with a hit test. The cursor
  // is asked for before the move and the press, but not before the release.
  EXPECT_EQ(CMessageLog::Get().Messages(h, {WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN,
                               WM_NCHITTEST, WM_LBUTTONUP}));
  CLogged down{};
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_LBUTTONDOWN, &down));
  // The press at (150, 120) in a window at (100, 100) gives client position (50, 20).
  EXPECT_EQ(GET_X_LPARAM(down.lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(down.lParam), 20);
  EXPECT_EQ(down.wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(GetActiveWindow(), h);
  // With capture, input outside the window still comes here, in client coordinates.
  SetCapture(h);
  EXPECT_EQ(GetCapture(), h);
  CMessageLog::Get().Clear();
  // The point lies over the other window, and 450 - 100 = 350 is beyond the capturing window's
  // width of 200.
  CUserTestDriver::MouseMove(450, 150);
  CUserTestDriver::PumpUntilIdle();
  CLogged move{};
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_MOUSEMOVE, &move));
  EXPECT_EQ(GET_X_LPARAM(move.lParam), 350);
  EXPECT_EQ(CMessageLog::Get().Count(other, WM_MOUSEMOVE), 0);
  // Capture moving away tells the old window.
  SetCapture(other);
  CLogged changed{};
  // Found without pumping, because the message is sent during SetCapture. Its lParam names the
  // window that has the capture now.
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_CAPTURECHANGED, &changed));
  EXPECT_EQ(reinterpret_cast<HWND>(changed.lParam), other);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(CMessageLog::Get().Count(other, WM_CAPTURECHANGED), 1);
  // Without capture the window under the point gets it.
  CMessageLog::Get().Clear();
  // The same point as under capture, so only the missing capture can explain the different
  // receiver.
  CUserTestDriver::MouseMove(450, 150);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(other, WM_MOUSEMOVE), 1);
  // Non-client areas give non-client messages with the hit code.
  HWND framed = Top(600, 100, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // 15 pixels below the window's top edge, which is inside the caption.
  CUserTestDriver::MouseMove(650, 115);
  CUserTestDriver::PumpUntilIdle();
  CLogged nc{};
  ASSERT_TRUE(CMessageLog::Get().Find(framed, WM_NCMOUSEMOVE, &nc));
  EXPECT_EQ(nc.wParam, static_cast<WPARAM>(HTCAPTION));
  // Non-client mouse messages carry screen coordinates, so the window's left edge of 600 is not
  // subtracted.
  EXPECT_EQ(GET_X_LPARAM(nc.lParam), 650);
  // Disabled windows get no mouse messages.
  EnableWindow(other, FALSE);
  CMessageLog::Get().Clear();
  // The pointer was last at 650, so finding it at 450 afterwards shows that it moved although the
  // disabled window was told nothing.
  CUserTestDriver::Click(450, 150);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(other, WM_LBUTTONDOWN), 0);
  POINT pt;
  GetCursorPos(&pt);
  EXPECT_EQ(pt.x, 450);
}

TEST_F(UserTest, DoubleClicksNeedTheClassStyle) {
  HWND plain = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  // The same window but for its class, which asks for double clicks.
  HWND dbl = Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE, TestClassDbl());
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  CUserTestDriver::DoubleClick(50, 50);
  CUserTestDriver::DoubleClick(250, 50);
  CUserTestDriver::PumpUntilIdle();
  const std::vector<UINT> keep = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
  EXPECT_EQ(CMessageLog::Get().Messages(plain, keep),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // The double click message takes the place of the second press; it does not come in addition to
  // it.
  EXPECT_EQ(CMessageLog::Get().Messages(dbl, keep),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(UserTest, TrackMouseEventHoverAndLeave) {
  CTestClock clock;
  HWND a = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND b = Top(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  CUserTestDriver::MouseMove(50, 50);
  CUserTestDriver::PumpUntilIdle();
  // The members are size, flags, window and hover time, here 10 milliseconds.
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, a, 10};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  // A query fills the structure with the current request instead of making one.
  TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&q);
  EXPECT_EQ(q.hwndTrack, a);
  EXPECT_EQ(q.dwFlags & (TME_HOVER | TME_LEAVE), static_cast<DWORD>(TME_HOVER | TME_LEAVE));
  CMessageLog::Get().Clear();
  // Well past the hover time, so a hover that repeated itself would be counted more than once
  // below.
  CUserTestDriver::PumpFor(60);
  CLogged hover{};
  ASSERT_TRUE(CMessageLog::Get().Find(a, WM_MOUSEHOVER, &hover));
  EXPECT_EQ(GET_X_LPARAM(hover.lParam), 50);
  EXPECT_EQ(CMessageLog::Get().Count(a, WM_MOUSEHOVER), 1);  // once per request
  EXPECT_EQ(CMessageLog::Get().Count(a, WM_MOUSELEAVE), 0);
  // The hover is used up by now, but the leave part of the same request still stands and is
  // answered when the pointer reaches the other window.
  CUserTestDriver::MouseMove(250, 50);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(a, WM_MOUSELEAVE), 1);
  EXPECT_EQ(CMessageLog::Get().Count(b, WM_MOUSELEAVE), 0);
  // Asking for leave while the mouse is elsewhere gives it at once.
  CMessageLog::Get().Clear();
  // The pointer is over b, so the request for a is fulfilled straight away.
  TRACKMOUSEEVENT late{sizeof late, TME_LEAVE, a, 0};
  TrackMouseEvent(&late);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(a, WM_MOUSELEAVE), 1);
  // Cancelled tracking sends nothing.
  TRACKMOUSEEVENT tb{sizeof tb, TME_LEAVE, b, 0};
  TrackMouseEvent(&tb);
  // Cancelling names the same window and the same kind of tracking as the request. The pointer is
  // over b, so without it the next move would bring a leave message.
  tb.dwFlags = TME_LEAVE | TME_CANCEL;
  TrackMouseEvent(&tb);
  CMessageLog::Get().Clear();
  CUserTestDriver::MouseMove(50, 50);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(b, WM_MOUSELEAVE), 0);
}

namespace {
// Globals, because a hook procedure has no parameter for data of its own.
HHOOK g_ll;
std::vector<DWORD> g_wheelData;
DWORD g_llThread;
// Notes the thread it runs on, then swallows wheel input by returning a value other than zero.
// Everything else goes on to the next hook.
LRESULT CALLBACK WheelHook(int code, WPARAM w, LPARAM l) {
  g_llThread = GetCurrentThreadId();
  if (code == HC_ACTION && w == WM_MOUSEWHEEL) {
    g_wheelData.push_back(reinterpret_cast<MSLLHOOKSTRUCT*>(l)->mouseData);
    return 1;  // swallowed
  }
  return CallNextHookEx(g_ll, code, w, l);
}
}  // namespace

TEST_F(UserTest, WheelGoesToTheWindowAndLowLevelHooksCanEatIt) {
  HWND parent = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND child = Child(parent, 0, 0, 100, 100);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // The child is not given the focus in this test; the wheel reaches it because it lies under the
  // pointer.
  CUserTestDriver::Wheel(50, 50, -120);
  CUserTestDriver::PumpUntilIdle();
  CLogged wheel{};
  ASSERT_TRUE(CMessageLog::Get().Find(child, WM_MOUSEWHEEL, &wheel));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wParam), -120);
  EXPECT_EQ(GET_X_LPARAM(wheel.lParam), 50);  // screen coordinates
  EXPECT_EQ(CMessageLog::Get().Count(parent, WM_MOUSEWHEEL), 1);  // passed up by DefWindowProc
  // A low-level hook installed on another thread runs there and can swallow the wheel.
  g_wheelData.clear();
  std::atomic<bool> stop{false}, ready{false};
  std::atomic<DWORD> hookThread{0};
  std::thread t([&] {
    // A low-level hook is called on the thread that installed it, through that thread's message
    // handling. So it is installed here, by the thread that runs the loop below.
    g_ll = SetWindowsHookExW(WH_MOUSE_LL, WheelHook, nullptr, 0);
    hookThread = GetCurrentThreadId();
    // Set last, so that the hook and the thread id are in place once the main thread goes on.
    ready = true;
    MSG msg;
    while (!stop) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    UnhookWindowsHookEx(g_ll);
  });
  while (!ready) std::this_thread::yield();
  CMessageLog::Get().Clear();
  CUserTestDriver::Wheel(50, 50, 240);
  CUserTestDriver::PumpUntilIdle();
  // Asked for after the pump, so the hook is still installed while the wheel input is handled.
  stop = true;
  // The recorded data are written by the hook thread, so they are read only after it has ended.
  t.join();
  EXPECT_EQ(CMessageLog::Get().Count(child, WM_MOUSEWHEEL), 0);
  ASSERT_EQ(g_wheelData.size(), 1u);
  // The wheel movement sits in the high word of mouseData and is signed, hence the cast.
  EXPECT_EQ(static_cast<SHORT>(HIWORD(g_wheelData[0])), 240);
  EXPECT_EQ(g_llThread, hookThread.load());
}

TEST_F(UserTest, KeyboardFocusCharactersAndKeyState) {
  HWND top = Top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND a = Child(top, 0, 0, 50, 50, WS_CHILD | WS_VISIBLE, 1);
  HWND b = Child(top, 60, 0, 50, 50, WS_CHILD | WS_VISIBLE, 2);
  CUserTestDriver::PumpUntilIdle();
  SetFocus(a);
  CMessageLog::Get().Clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(b), a);
  // With no window given, the messages of both are listed: the old one loses the focus before the
  // new one gets it.
  EXPECT_EQ(CMessageLog::Get().Messages(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  CLogged kill{};
  CMessageLog::Get().Find(a, WM_KILLFOCUS, &kill);
  EXPECT_EQ(reinterpret_cast<HWND>(kill.wParam), b);
  SHORT shiftSeen = 0;
  CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    // Sampled while the key message is handled, since GetKeyState follows the messages taken so
    // far. A negative value means the key is down.
    if (m == WM_KEYDOWN && w == 'I') shiftSeen = GetKeyState(VK_SHIFT);
    return false;
  };
  CMessageLog::Get().Clear();
  CUserTestDriver::TypeText(u"hI!");
  CUserTestDriver::PumpUntilIdle();
  std::u16string typed;
  for (auto& i : CMessageLog::Get().Items())
    if (i.hwnd == b && i.msg == WM_CHAR) typed += static_cast<char16_t>(i.wParam);
  EXPECT_EQ(typed, u"hI!");
  EXPECT_LT(shiftSeen, 0);
  // Shift was released at the end of the typing, and by now that message has been taken too.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  CLogged key{};
  ASSERT_TRUE(CMessageLog::Get().Find(b, WM_KEYDOWN, &key));
  EXPECT_EQ(key.wParam, static_cast<WPARAM>('H'));
  // Bits 16 to 23 of lParam hold the scan code. The first key is H without Shift before it,
  // because the text starts with a small letter.
  EXPECT_EQ((key.lParam >> 16) & 0xFF, 0x23);  // scan code of H
  // Alt makes system keys; Alt+F4 closes the top-level window.
  CMessageLog::Get().Clear();
  CUserTestDriver::KeyDown(VK_MENU);
  // The asynchronous state changes with the input itself, so it is right even before the message
  // is taken from the queue.
  EXPECT_LT(GetAsyncKeyState(VK_MENU), 0);
  CUserTestDriver::KeyPress(VK_F4);
  CUserTestDriver::KeyUp(VK_MENU);
  CUserTestDriver::PumpUntilIdle();
  // One for Alt and one for F4, both sent to the window with the focus. The close goes to its
  // top-level window.
  EXPECT_GE(CMessageLog::Get().Count(b, WM_SYSKEYDOWN), 2);
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(UserTest, AcceleratorsAndHotKeys) {
  HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  CUserTestDriver::PumpUntilIdle();
  // Ctrl+S stands for command 100 and Delete on its own for 101.
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'S', 100}, {FVIRTKEY, VK_DELETE, 101}};
  HACCEL acc = CreateAcceleratorTableW(table, 2);
  ASSERT_NE(acc, nullptr);
  // With no buffer the call just counts the entries.
  EXPECT_EQ(CopyAcceleratorTableW(acc, nullptr, 0), 2);
  CMessageLog::Get().Clear();
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::KeyPress('S');
  CUserTestDriver::KeyUp(VK_CONTROL);
  CUserTestDriver::KeyPress('S');  // without Ctrl: no command
  CUserTestDriver::KeyPress(VK_DELETE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A key that became a command must not be translated or dispatched as well, or it would also
    // act as ordinary input.
    if (TranslateAcceleratorW(h, acc, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  std::vector<WORD> commands;
  for (auto& i : CMessageLog::Get().Items())
    if (i.msg == WM_COMMAND) commands.push_back(LOWORD(i.wParam));
  // Two commands from three key presses: the S without Ctrl matches no entry.
  EXPECT_EQ(commands, (std::vector<WORD>{100, 101}));
  DestroyAcceleratorTable(acc);
  ASSERT_TRUE(RegisterHotKey(h, 7, MOD_CONTROL | MOD_SHIFT, 'R'));
  // The combination is taken, so a second registration fails even under another id.
  EXPECT_FALSE(RegisterHotKey(h, 8, MOD_CONTROL | MOD_SHIFT, 'R'));
  CMessageLog::Get().Clear();
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::KeyDown(VK_SHIFT);
  CUserTestDriver::KeyPress('R');
  CUserTestDriver::KeyUp(VK_SHIFT);
  CUserTestDriver::KeyUp(VK_CONTROL);
  CUserTestDriver::PumpUntilIdle();
  CLogged hot{};
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_HOTKEY, &hot));
  // wParam is the id given at registration.
  EXPECT_EQ(hot.wParam, 7u);
  EXPECT_TRUE(UnregisterHotKey(h, 7));
}

TEST_F(UserTest, CaptionDragRunsTheModalMoveLoop) {
  HWND h = Top(100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // The three inputs are queued before the pump runs, because the move loop starts inside the
  // handling of the press and takes the rest itself. The release has to be waiting there to end
  // it.
  CUserTestDriver::MouseDown(200, 115);  // caption
  CUserTestDriver::MouseMove(230, 135);
  CUserTestDriver::MouseUp(250, 165);
  CUserTestDriver::PumpUntilIdle();
  RECT wr;
  GetWindowRect(h, &wr);
  // From the press at (200, 115) to the release at (250, 165) the pointer goes 50 right and 50
  // down, which takes the window from (100, 100) to (150, 150).
  EXPECT_EQ(wr.left, 150);
  EXPECT_EQ(wr.top, 150);
  auto seq = CMessageLog::Get().Messages(h, {WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE});
  // At least one WM_MOVING has to lie between the start and the end; how many there are is left
  // open.
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(seq.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
  EXPECT_EQ(seq[1], static_cast<UINT>(WM_MOVING));
  EXPECT_EQ(seq.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);
  // A bottom-right drag sizes the window through WM_SIZING.
  CMessageLog::Get().Clear();
  // The window now ends at (450, 350), so this press is 2 pixels inside its bottom-right corner.
  // The release 30 further on makes 300 by 200 into 330 by 230, with no separate move in between.
  CUserTestDriver::MouseDown(448, 348);
  CUserTestDriver::MouseUp(478, 378);
  CUserTestDriver::PumpUntilIdle();
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.right - wr.left, 330);
  EXPECT_EQ(wr.bottom - wr.top, 230);
  CLogged sizing{};
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_SIZING, &sizing));
  EXPECT_EQ(sizing.wParam, static_cast<WPARAM>(WMSZ_BOTTOMRIGHT));
}

namespace {
// Lets everything through, so the move in the next test can be held up by nothing but the thread
// that does not answer.
LRESULT CALLBACK PassHook(int code, WPARAM w, LPARAM l) { return CallNextHookEx(nullptr, code, w, l); }
}  // namespace

TEST_F(UserTest, LowLevelHookOfAThreadThatDoesNotPumpIsSkipped) {
  HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  std::atomic<bool> ready{false}, stop{false};
  std::thread t([&] {
    // The hook belongs to this thread, which must take messages for it to be called, and the loop
    // below does not.
    HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, PassHook, nullptr, 0);
    ready = true;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // never pumps
    UnhookWindowsHookEx(hook);
  });
  while (!ready) std::this_thread::yield();
  CMessageLog::Get().Clear();
  CUserTestDriver::MouseMove(20, 20);  // waits for the hook's time-out, then goes on
  CUserTestDriver::PumpUntilIdle();
  // The thread is stopped after the pump, so the hook stays installed for the whole of the input.
  stop = true;
  t.join();
  // The skipped hook must neither swallow the move nor let it arrive twice.
  EXPECT_EQ(CMessageLog::Get().Count(h, WM_MOUSEMOVE), 1);
}

TEST_F(UserTest, TransparentHitsReachTheSiblingBelow) {
  HWND top = Top(100, 100, 200, 200, WS_POPUP | WS_VISIBLE);
  // A group box created first lies above the control created after it inside its frame.
  HWND frame = CreateWindowExW(0, u"Button", u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 200, 200, top,
                               reinterpret_cast<HMENU>(10), nullptr, nullptr);
  HWND inner = Child(top, 20, 20, 50, 50, WS_CHILD | WS_VISIBLE, 11);
  // Confirms that the first child is on top; otherwise the click would reach the control without
  // the group box being asked.
  ASSERT_EQ(GetWindow(top, GW_CHILD), frame);
  CUserTestDriver::PumpUntilIdle();
  CMessageLog::Get().Clear();
  // This is (30, 30) in the parent, inside both the group box (0 to 200) and the control (20 to
  // 70).
  CUserTestDriver::Click(130, 130);  // over both
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(inner, WM_LBUTTONDOWN), 1);
  // Where no sibling lies below, the parent gets the click.
  CUserTestDriver::Click(250, 250);
  CUserTestDriver::PumpUntilIdle();
  // The log was not cleared between the clicks, so this also shows that the first one did not
  // reach the parent.
  EXPECT_EQ(CMessageLog::Get().Count(top, WM_LBUTTONDOWN), 1);
}

namespace {
// Waits for a flag, with a bound far beyond any real wait: false when the bound passed.
bool WaitFor(const std::atomic<bool>& flag) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Yields but takes no messages. The test below needs this: a thread waiting here cannot answer
  // another one.
  while (!flag)
    if (std::chrono::steady_clock::now() > until) return false;
    else std::this_thread::yield();
  return true;
}
}  // namespace

// A thread that shows a window while another thread waits for it (as a program waits for the
// window its worker starts) activates it without waiting for the waiting thread, and the other
// way round; each thread has the activation's messages once it takes its messages again.
TEST_F(UserTest, ActivatingAWindowOfAnotherThreadWaitsForNeitherThread) {
  HWND mine = Top(0, 0, 100, 100);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), mine);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<bool> go{false}, shown{false}, activatedBack{false}, threadDone{false};
  // A plain bool is enough, since the main thread reads it after the join.
  bool threadWaitedInVain = false;
  std::thread t([&] {
    // Made without WS_VISIBLE, so nothing is activated before ShowWindow.
    HWND w = CreateWindowExW(0, TestClass(), u"theirs", WS_OVERLAPPEDWINDOW, 200, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    theirs = w;
    // Holds the show back until the main thread has cleared its log.
    WaitFor(go);
    ShowWindow(w, SW_SHOW);  // activates it: the main thread's window is told, not waited for
    shown = true;
    threadWaitedInVain = !WaitFor(activatedBack);  // not taking messages meanwhile
    // The messages of both activations are taken here, before the window is destroyed by the
    // thread that made it.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    DestroyWindow(w);
    threadDone = true;
  });
  while (!theirs) std::this_thread::yield();
  CMessageLog::Get().Clear();
  go = true;
  const bool shownInTime = WaitFor(shown);  // not taking messages meanwhile
  EXPECT_TRUE(shownInTime) << "showing the other thread's window waited for this thread";
  if (!shownInTime)
    while (!shown) CUserTestDriver::PumpUntilIdle();  // lets the stuck thread go on
  // Checked before this thread has taken a message: the change of the active window is in force at
  // once, and only the messages about it wait.
  EXPECT_EQ(GetActiveWindow(), theirs.load());
  CUserTestDriver::PumpUntilIdle();
  CLogged deactivated{};
  ASSERT_TRUE(CMessageLog::Get().Find(mine, WM_ACTIVATE, &deactivated));
  EXPECT_EQ(LOWORD(deactivated.wParam), WA_INACTIVE);
  // The lParam of the deactivation names the window that becomes active.
  EXPECT_EQ(reinterpret_cast<HWND>(deactivated.lParam), theirs.load());
  // Back to this thread's window while the other thread waits.
  CMessageLog::Get().Clear();
  // The other thread is inside WaitFor at this point. It is released only after this call has
  // returned, so waiting for it here would use up its bound.
  EXPECT_TRUE(SetForegroundWindow(mine));
  EXPECT_EQ(GetActiveWindow(), mine);
  activatedBack = true;
  WaitFor(threadDone);
  t.join();
  EXPECT_FALSE(threadWaitedInVain) << "activating this thread's window waited for the other thread";
  CLogged theirsDeactivated{};
  // The window is destroyed by now; the handle serves just to find its entries in the log.
  ASSERT_TRUE(CMessageLog::Get().Find(theirs, WM_ACTIVATE, &theirsDeactivated));
  EXPECT_EQ(LOWORD(theirsDeactivated.wParam), WA_INACTIVE);
  // One pair and no more: the frame is told before the window itself.
  EXPECT_EQ(CMessageLog::Get().Messages(mine, {WM_NCACTIVATE, WM_ACTIVATE}),
            (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE}));
}
