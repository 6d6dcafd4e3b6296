// The splash screen: its window on the test thread (size, place, picture and text, Alt+F4 and
// close, drag), its thread started and ended by the factory on the test clock (self-closing
// after five seconds, the window to activate in front afterwards), and the editor's start-up.
#include "AppFixture.h"
#include "DpiScale.h"
#include "SplashFactory.h"
#include "SplashThread.h"
#include "VCSplashWnd.h"

namespace {

CRect WorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return CRect(info.rcWork);
}

}  // namespace

class Splash : public AppFixture {};

TEST_F(Splash, TheWindowShowsThePictureAndTheTextCentredAndOnlyClosesWhenAllowed) {
  CVCSplashWnd splash;
  ASSERT_TRUE(splash.CreateSplash());
  HWND hwnd = splash.m_hWnd;
  CRect window;
  splash.GetWindowRect(&window);
  EXPECT_EQ(window.Size(), CSize(659, 394));
  CRect work = WorkArea();
  EXPECT_EQ(window.left, work.left + (work.Width() - 659) / 2);
  EXPECT_EQ(window.top, work.top + (work.Height() - 394) / 2);
  EXPECT_NE(splash.GetExStyle() & WS_EX_TOPMOST, 0u);
  HWND owner = ::GetWindow(hwnd, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(::IsWindowVisible(owner));
  splash.UpdateWindow();
  CUserTestDriver::PumpUntilIdle();
  // The picture: the product's blue mark in the upper left, the photo's yellow flower on the right,
  // and white text in the lower left corner.
  const DWORD mark = CUserTestDriver::Pixel(hwnd, 72, 66);
  EXPECT_GT(int(mark & 0xFF), int((mark >> 16) & 0xFF) + 80) << std::hex << mark;
  const DWORD flower = CUserTestDriver::Pixel(hwnd, 600, 200);
  EXPECT_GT(int((flower >> 16) & 0xFF), int(flower & 0xFF) + 80) << std::hex << flower;
  CRect text = splash.GetTextRect();
  EXPECT_EQ(text.left, 20);
  EXPECT_EQ(text.bottom, 394 - 13);
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(CUserTestDriver::ReadPixels(hwnd, true, pixels, w, h));
  int white = 0;
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x)
      if ((pixels[(size_t)y * w + x] & 0xFFFFFF) == 0xFFFFFF) ++white;
  EXPECT_GT(white, 10);
  CUserTestDriver::SavePng(hwnd, Path("splash.png"));
  // Alt+F4 (a system close) and a plain close are ignored until closing is allowed.
  splash.SetActiveWindow();
  CUserTestDriver::KeyDown(VK_MENU);
  CUserTestDriver::KeyPress(VK_F4);
  CUserTestDriver::KeyUp(VK_MENU);
  splash.PostMessage(WM_CLOSE);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(::IsWindow(hwnd));
  // Any point drags it.
  EXPECT_EQ(splash.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(window.left + 300, window.top + 200)), HTCAPTION);
  CPoint from(window.left + 300, window.top + 200);
  CUserTestDriver::MouseMove(from.x, from.y);
  CUserTestDriver::MouseDown(from.x, from.y);
  CUserTestDriver::MouseMove(from.x - 50, from.y + 20);
  CUserTestDriver::MouseUp(from.x - 50, from.y + 20);
  CUserTestDriver::PumpUntilIdle();
  CRect moved;
  splash.GetWindowRect(&moved);
  EXPECT_EQ(moved.TopLeft(), window.TopLeft() + CPoint(-50, 20));
  splash.AllowClose();
  splash.SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(::IsWindow(owner));
}

TEST_F(Splash, TheThreadClosesItByItselfAfterFiveSecondsAndTheGivenWindowComesToTheFront) {
  CSplashFactory factory;
  DWORD start = ::GetTickCount();
  ASSERT_TRUE(factory.ShowSplash(RUNTIME_CLASS(CVCSplashWnd), THREAD_PRIORITY_NORMAL));
  HWND splash = factory.GetSplashThread()->GetSplashHwnd();
  ASSERT_NE(splash, nullptr);
  // Made while the splash is up, as the editor's main window is.
  CWnd front;
  ASSERT_TRUE(front.CreateEx(0, AfxRegisterWndClass(0), u"front", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                             nullptr));
  // The splash thread idles until its timer: the test clock goes there, and the window closes.
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(splash); }, [] { usleep(1000); }));  // real time: the test clock waits on the splash thread
  EXPECT_GE(::GetTickCount() - start, 5000u);
  EXPECT_TRUE(factory.CloseSplash(&front));
  EXPECT_EQ(factory.GetSplashThread(), nullptr);
  EXPECT_EQ(::GetForegroundWindow(), front.m_hWnd);
  EXPECT_FALSE(factory.CloseSplash(nullptr));  // no thread any more
  front.DestroyWindow();
}

TEST_F(Splash, CloseSplashEndsAShownSplashAndTheEditorStartsWithIt) {
  CSplashFactory factory;
  ASSERT_TRUE(factory.ShowSplash(RUNTIME_CLASS(CVCSplashWnd), THREAD_PRIORITY_NORMAL));
  HWND splash = factory.GetSplashThread()->GetSplashHwnd();
  EXPECT_TRUE(factory.CloseSplash(nullptr));
  EXPECT_FALSE(::IsWindow(splash));
  // A start without files shows it, and the main window is in front afterwards.
  ASSERT_TRUE(Start());
  EXPECT_TRUE(m_app->WasSplashShown());
  EXPECT_EQ(::GetForegroundWindow(), Frame()->m_hWnd);
}

TEST_F(Splash, AStartWithAProjectShowsNoSplashAndOpensIt) {
  ASSERT_TRUE(Start());
  CAnswerer save([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("given"), TRUE); });
  Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_PROJECT, 0);
  ASSERT_TRUE(std::filesystem::exists(Path("given.mtxpx")));
  Stop();
  m_startArguments = {u"--switch", WidePath("missing.mtxpx"), WidePath("given.mtxpx")};
  ASSERT_TRUE(Start());
  EXPECT_FALSE(m_app->WasSplashShown());
  EXPECT_EQ(Document()->GetFilePath(), WidePath("given.mtxpx"));
}
