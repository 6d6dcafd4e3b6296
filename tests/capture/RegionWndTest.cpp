// The region window: its handles by size, the sizing and moving rules, its shape and pictures,
// and drags of its handles through the system's move and size loop.
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/RegionWnd.h"
#include "capture/Resource.h"

using namespace Capture;

namespace {

// Checks the region window at two levels. The layout, sizing and moving tests hand plain
// rectangles to static functions of CRegionWnd and need no window. The fixture tests create the
// real window over a full-screen owner, then judge it by its pixels, its window region, hit tests
// and simulated drags. The owner shows through wherever the region window has a hole, and it also
// receives that window's messages. Each fixture test calls Open first, and a drag starts from the
// rectangle the one before it left.
const RECT kBounds{0, 0, 1920, 1080};

// Global because the window procedure is a free function with no way to the fixture; it outlives
// each test, so SetUp resets it.
int g_sizeChanges = 0;
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_REGION_SIZE_CHANGED) ++g_sizeChanges;
  return DefWindowProcW(hwnd, msg, w, l);
}

class RegionWindow : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"RegionOwnerTest";
    wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));
    RegisterClassW(&wc);
    m_owner = CreateWindowExW(0, u"RegionOwnerTest", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr,
                              nullptr, nullptr, nullptr);
    g_sizeChanges = 0;
  }
  // The region window goes before its owner, since destroying an owner window also destroys the
  // windows it owns. The handle check covers a test whose Open did not get as far as a window.
  void TearDown() override {
    if (m_region.m_hWnd) m_region.DestroyWindow();
    DestroyWindow(m_owner);
    CaptureTest::TearDown();
  }
  // The monitor bounds are set before any drag, because they limit sizing and moving. Pumping
  // until idle lets the window paint before a test reads pixels or hit-tests it.
  void Open(const RECT& rc) {
    ASSERT_TRUE(m_region.Create(CWnd::FromHandle(m_owner), &rc));
    m_region.SetMonitors({kBounds});
    m_region.ShowWindow(SW_SHOWNOACTIVATE);
    CUserTestDriver::PumpUntilIdle();
  }
  // A press, then the moves and the release from timer steps once the move or size loop runs
  // (as a hand would: the loop starts where the press was).
  void Drag(POINT from, POINT to) {
    // The steps must exist before the press: the move or size loop keeps control until the button
    // is released, so only a timer can act inside it. The last function releases the button too,
    // so that the loop can end if the steps do not get through.
    CTimerSteps steps({[&] {
                         CUserTestDriver::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
                         return true;
                       },
                       [&] {
                         CUserTestDriver::MouseUp(to.x, to.y);
                         return true;
                       }},
                      [&] { CUserTestDriver::MouseUp(to.x, to.y); });
    CUserTestDriver::MouseDown(from.x, from.y);
    // Bounded to 100 rounds, so a drag whose loop never starts fails the checks after it instead
    // of hanging the test.
    for (int i = 0; i < 100 && !steps.Done(); ++i) CUserTestDriver::PumpFor(20);
    CUserTestDriver::PumpUntilIdle();
  }
  HWND m_owner = nullptr;
  CRegionWnd m_region;
};

// Inverted rectangles count as empty too, so a hidden handle need not be exactly zero.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

TEST(RegionWndLayout, HandlesByWidthAndHeight) {
  // Each size sits on or just beside a threshold: 78 wide is one short for the move handle, 29
  // wide one short for the top and bottom centres, and 29 high one short for the sides.
  struct Case {
    int w, h;
    bool move, topBottom, sides;
  };
  // 2 x 10 + 30 + 29 = 79 wide shows the move handle; 30 wide the top and bottom centres, 30 high the sides.
  for (Case c : std::vector<Case>{{200, 150, true, true, true},
                                  {79, 79, true, true, true},
                                  {78, 200, false, true, true},
                                  {29, 200, false, false, true},
                                  {30, 29, false, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    RECT move, handles[CRegionWnd::HandleCount];
    CRegionWnd::LayoutHandles(RECT{0, 0, c.w, c.h}, SIZE{29, 29}, SIZE{10, 10}, &move, handles);
    EXPECT_EQ(!IsEmpty(move), c.move);
    EXPECT_EQ(!IsEmpty(handles[CRegionWnd::TopCentre]), c.topBottom);
    EXPECT_EQ(!IsEmpty(handles[CRegionWnd::BottomCentre]), c.topBottom);
    EXPECT_EQ(!IsEmpty(handles[CRegionWnd::LeftCentre]), c.sides);
    EXPECT_EQ(!IsEmpty(handles[CRegionWnd::RightCentre]), c.sides);
    // The corner handle is expected at every size, even where the centre handles are gone.
    EXPECT_EQ(handles[CRegionWnd::BottomRight], (RECT{c.w - 10, c.h - 10, c.w, c.h}));
  }
  RECT move, handles[CRegionWnd::HandleCount];
  CRegionWnd::LayoutHandles(RECT{0, 0, 200, 150}, SIZE{29, 29}, SIZE{10, 10}, &move, handles);
  // Each half is cut to a whole number before subtracting: 200/2 - 29/2 = 100 - 14 = 86 and 75 -
  // 14 = 61. Halving the difference instead would give 85 and 60.
  EXPECT_EQ(move, (RECT{86, 61, 115, 90}));
  EXPECT_EQ(handles[CRegionWnd::TopCentre], (RECT{95, 0, 105, 10}));
  EXPECT_EQ(handles[CRegionWnd::LeftCentre], (RECT{0, 70, 10, 80}));
}

TEST(RegionWndSizing, RulesByHandleWithAndWithoutLock) {
  struct Case {
    const char* what;
    int mode;
    RECT proposed;
    int locked;
    double ratio;
    RECT expected;
  };
  // Width over height; the decimal points matter, as 16 / 9 in integers would be 1.
  const double wide = 16.0 / 9.0;
  // In the locked cases the edge or corner opposite the dragged one stays put and the other side
  // follows. At 400 wide, 400 x 9/16 = 225, so the bottom is 325. Pinned at 1080 from 800, 280 x
  // 16/9 = 497.8 gives 497 and a right edge of 597. For a locked bottom edge the height leads: 180
  // high gives 320 wide. Below the minimum both sides must still reach 40, so 16:9 ends at 72 x 40
  // and the 0.5 ratio at 40 x 80.
  const Case cases[] = {
      {"left edge past the right stops at 40", RHM_LEFT, {390, 100, 400, 300}, 0, 0, {360, 100, 400, 300}},
      {"left edge past the bound", RHM_LEFT, {-50, 100, 400, 300}, 0, 0, {0, 100, 400, 300}},
      {"right edge past the bound", RHM_RIGHT, {100, 100, 2000, 300}, 0, 0, {100, 100, 1920, 300}},
      {"top edge too low", RHM_TOP, {100, 290, 400, 300}, 0, 0, {100, 260, 400, 300}},
      {"bottom edge past the bound", RHM_BOTTOM, {100, 100, 400, 1200}, 0, 0, {100, 100, 400, 1080}},
      {"corner, unlocked, small", RHM_BOTTOMRIGHT, {100, 100, 110, 105}, 0, 0, {100, 100, 140, 140}},
      {"top-left corner, unlocked, small", RHM_TOPLEFT, {390, 290, 400, 300}, 0, 0, {360, 260, 400, 300}},
      {"bottom-right locked 16:9 at 400 wide", RHM_BOTTOMRIGHT, {100, 100, 500, 700}, 1, wide, {100, 100, 500, 325}},
      {"locked, pinned to the bottom", RHM_BOTTOMRIGHT, {100, 800, 1700, 900}, 1, wide, {100, 800, 597, 1080}},
      {"locked right edge, pinned", RHM_RIGHT, {0, 900, 1000, 950}, 1, wide, {0, 900, 320, 1080}},
      {"locked top-left below the minimum", RHM_TOPLEFT, {390, 100, 400, 300}, 1, wide, {328, 260, 400, 300}},
      {"locked bottom-left, tall ratio", RHM_BOTTOMLEFT, {390, 100, 400, 300}, 1, 0.5, {360, 100, 400, 180}},
      {"locked bottom edge widens", RHM_BOTTOM, {100, 100, 200, 280}, 1, wide, {100, 100, 420, 280}},
      {"locked top edge, pinned right", RHM_TOP, {1800, 100, 1900, 1000}, 1, wide, {1800, 932, 1920, 1000}},
      {"a ratio of zero does not lock", RHM_BOTTOMRIGHT, {100, 100, 500, 700}, 1, 0, {100, 100, 500, 700}},
      {"nothing hit", RHM_NONE, {100, 100, 101, 101}, 0, 0, {100, 100, 101, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // AdjustSizing changes the rectangle in place, so it gets a copy; 40 is the minimum for both
    // width and height.
    RECT r = c.proposed;
    CRegionWnd::AdjustSizing(c.mode, &r, kBounds, 40, c.locked, c.ratio);
    EXPECT_EQ(r, c.expected);
  }
}

TEST(RegionWndMoving, StaysInsideTheMonitorBounds) {
  const RECT bounds{-1280, 0, 1920, 1080};  // a monitor left of the primary one
  struct Case {
    int x, y, cx, cy, ex, ey;
  };
  // The second case is pulled to the left and top bounds, the third to 1920 - 400 = 1520 and 1080
  // - 300 = 780. The last window is larger than the bounds, and there the right and bottom limits
  // win: 1920 - 4000 = -2080 and 1080 - 2000 = -920.
  for (Case c : std::vector<Case>{{-1000, 10, 400, 300, -1000, 10},
                                  {-1400, -5, 400, 300, -1280, 0},
                                  {1700, 900, 400, 300, 1520, 780},
                                  {-1280, 0, 4000, 2000, -2080, -920}}) {
    WINDOWPOS pos{nullptr, nullptr, c.x, c.y, c.cx, c.cy, 0};
    CRegionWnd::AdjustPosition(&pos, bounds);
    EXPECT_EQ(pos.x, c.ex) << c.x;
    EXPECT_EQ(pos.y, c.ey) << c.y;
  }
}

TEST_F(RegionWindow, ShapeAndPictures) {
  Open(RECT{300, 200, 700, 500});
  HWND hwnd = m_region.m_hWnd;
  EXPECT_EQ(TextOf(&m_region), CString(u"regionwnd"));
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), m_owner);
  SaveShot(hwnd, "region-window");
  // The dashed red outline, handles with their red border and white inside, the move handle.
  EXPECT_EQ(Pixel(hwnd, 12, 0), RGB(255, 0, 0));
  // The window is 400 wide, so 399 is its last column.
  EXPECT_EQ(Pixel(hwnd, 399, 40), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(hwnd, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(hwnd, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(hwnd, 395, 295), RGB(255, 255, 255));
  const RECT move = m_region.GetMoveHandleRect();
  EXPECT_EQ(move, (RECT{186, 136, 215, 165}));
  EXPECT_EQ(Pixel(hwnd, move.left + 14, move.top + 14), RGB(255, 0, 0));  // the arrows' centre
  EXPECT_EQ(Pixel(hwnd, move.left + 14, move.top + 5), RGB(255, 0, 0));
  // The shape: outline, handles and the move handle's visible pixels only.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, and returns ERROR when the window
  // has none. The copy belongs to the test, which deletes it below.
  ASSERT_NE(GetWindowRgn(hwnd, shape), ERROR);
  EXPECT_TRUE(PtInRegion(shape, 12, 0));
  EXPECT_TRUE(PtInRegion(shape, 5, 5));
  EXPECT_TRUE(PtInRegion(shape, move.left + 14, move.top + 14));
  EXPECT_FALSE(PtInRegion(shape, move.left, move.top));  // a transparent corner of the picture
  EXPECT_FALSE(PtInRegion(shape, 100, 100));
  DeleteObject(shape);
  // A click inside the frame reaches the window underneath.
  EXPECT_EQ(WindowFromPoint(POINT{400, 300}), m_owner);
  EXPECT_EQ(WindowFromPoint(POINT{305, 205}), hwnd);
  // Hiding the move handle takes it out of the shape.
  m_region.ShowFrame(0);
  CUserTestDriver::PumpUntilIdle();
  // Window coordinates plus the window's origin give the screen point: 300 + 186 + 14 = 500 and
  // 200 + 136 + 14 = 350.
  EXPECT_EQ(WindowFromPoint(POINT{300 + move.left + 14, 200 + move.top + 14}), m_owner);
}

TEST_F(RegionWindow, DragsThroughTheMoveAndSizeLoop) {
  Open(RECT{300, 200, 700, 500});
  // Cleared again after Open, so that only messages sent during the drag count.
  g_sizeChanges = 0;
  // The bottom-right handle, unlocked.
  Drag(POINT{695, 495}, POINT{795, 545});
  EXPECT_EQ(m_region.GetHitMode(), RHM_BOTTOMRIGHT);
  // The press is 5 pixels inside the corner, and the corner keeps that distance: moving by 100 and
  // 50 takes it from 700, 500 to 800, 550.
  EXPECT_EQ(m_region.GetWindowRect(), (RECT{300, 200, 800, 550}));
  EXPECT_GT(g_sizeChanges, 0);
  // The handles follow the new size, and the shape with them.
  EXPECT_EQ(m_region.GetHandleRect(CRegionWnd::BottomRight), (RECT{490, 340, 500, 350}));
  EXPECT_EQ(WindowFromPoint(POINT{795, 545}), m_region.m_hWnd);
  // Locked at 16:9: the height follows the width.
  m_region.SetAspectLock(1, 16.0 / 9.0);
  // The mouse moves only sideways. The width drops to 400, and 400 x 9/16 = 225 puts the bottom at
  // 425.
  Drag(POINT{795, 545}, POINT{695, 545});
  EXPECT_EQ(m_region.GetWindowRect(), (RECT{300, 200, 700, 425}));
  m_region.SetAspectLock(0, 0);
  // The left edge stops at the minimum width.
  const RECT left = m_region.GetHandleRect(CRegionWnd::LeftCentre);
  // The target lies beyond the right edge at 700, so the left edge stops at 700 - 40 = 660.
  Drag(POINT{300 + left.left + 5, 200 + left.top + 5}, POINT{900, 200 + left.top + 5});
  EXPECT_EQ(m_region.GetHitMode(), RHM_LEFT);
  EXPECT_EQ(m_region.GetWindowRect(), (RECT{660, 200, 700, 425}));
  // Back out, then the move handle: the window stays on the monitors.
  Drag(POINT{695, 420}, POINT{995, 620});
  RECT rc = m_region.GetWindowRect();
  // Asserted, because the grip point below is worked out from this rectangle.
  ASSERT_EQ(rc, (RECT{660, 200, 1000, 625}));
  const RECT move = m_region.GetMoveHandleRect();
  POINT grip{rc.left + move.left + 14, rc.top + move.top + 14};
  // The target is far outside the monitor: the window, 340 wide, stops at 1920 - 340 = 1580 and at
  // the top edge 0, with its size unchanged.
  Drag(grip, POINT{grip.x + 2000, grip.y - 500});
  EXPECT_EQ(m_region.GetHitMode(), RHM_MOVE);
  EXPECT_EQ(m_region.GetWindowRect(), (RECT{1580, 0, 1920, 425}));
  // A click inside the frame hits nothing of it.
  CUserTestDriver::Click(1700, 200);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_region.GetWindowRect(), (RECT{1580, 0, 1920, 425}));
}

TEST_F(RegionWindow, ForwardsPowerCommandsAndSwallowsEnter) {
  Open(RECT{300, 200, 700, 500});
  MSG enter{m_region.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}, 0};
  // TRUE means the message is used up and goes no further; Escape, below, is left to normal
  // handling.
  EXPECT_TRUE(m_region.PreTranslateMessage(&enter));
  MSG escape{m_region.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}, 0};
  EXPECT_FALSE(m_region.PreTranslateMessage(&escape));
  m_region.SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  MSG posted{};
  // The forwarded command is taken straight from the queue, without pumping first, since pumping
  // would dispatch it to the owner and leave nothing to find.
  ASSERT_TRUE(PeekMessageW(&posted, m_owner, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(posted.wParam, (WPARAM)SC_MONITORPOWER);
  EXPECT_EQ(posted.lParam, 2);
}
