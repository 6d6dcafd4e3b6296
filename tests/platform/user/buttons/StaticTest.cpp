// The "Static" class: notifications with SS_NOTIFY, transparency without it, images, owner
// drawing and the plain kinds' pixels.
#include "ControlTestUtil.h"

namespace {

using Driver = CUserTestDriver;
using Cmd = std::pair<int, int>;

class StaticTest : public ControlTest {};

TEST_F(StaticTest, NotifyStyleDecidesWhoGetsTheMouse) {
  HWND quiet = Make(u"Static", u"label", SS_LEFT, 10, 10, 100, 20, 1);
  HWND loud = Make(u"Static", u"link", SS_LEFT | SS_NOTIFY, 10, 50, 100, 20, 2);
  // Both points are screen coordinates. (20, 20) lies in the control at (10, 10) and (20, 60) in
  // the one at (10, 50), which holds as long as the parent's client area starts at the screen's
  // origin. The clicks below use the same points.
  EXPECT_EQ(SendMessageW(quiet, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(loud, WM_NCHITTEST, 0, MAKELPARAM(20, 60)), HTCLIENT);
  EXPECT_EQ(SendMessageW(quiet, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  Driver::Click(20, 20);
  Driver::PumpUntilIdle();
  EXPECT_TRUE(Commands(quiet).empty());
  EXPECT_GT(CMessageLog::Get().Count(m_parent, WM_LBUTTONDOWN), 0);  // passed through to the parent
  // Cleared so that the zero count of WM_LBUTTONDOWN below speaks only of the second click; the
  // first one did reach the parent.
  CMessageLog::Get().Clear();
  Driver::Click(20, 60);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Commands(loud), (std::vector<Cmd>{{2, STN_CLICKED}}));
  EXPECT_EQ(CMessageLog::Get().Count(m_parent, WM_LBUTTONDOWN), 0);
  CMessageLog::Get().Clear();
  Driver::DoubleClick(20, 60);
  Driver::PumpUntilIdle();
  // Only STN_DBLCLK is counted, so other codes sent during the pair of clicks do not matter here.
  EXPECT_EQ(CountCode(loud, STN_DBLCLK), 1);
  CMessageLog::Get().Clear();
  EnableWindow(loud, FALSE);
  EnableWindow(loud, TRUE);
  // The quiet control is disabled too and must add nothing to the list, as it lacks SS_NOTIFY. No
  // pump is needed: EnableWindow sends WM_ENABLE before it returns.
  EnableWindow(quiet, FALSE);
  EXPECT_EQ(Commands(), (std::vector<Cmd>{{2, STN_DISABLE}, {2, STN_ENABLE}}));
}

TEST_F(StaticTest, ImagesByKind) {
  HWND bmp = Make(u"Static", nullptr, SS_BITMAP, 10, 10, 100, 100, 1);
  HWND centred = Make(u"Static", nullptr, SS_BITMAP | SS_CENTERIMAGE, 120, 10, 100, 100, 2);
  HWND text = Make(u"Static", u"t", SS_LEFT, 10, 150, 100, 20, 3);
  // The bits stay undefined, as the test looks at handles and sizes only. 16 by 12 is not square,
  // so a swapped width and height would show.
  HBITMAP a = CreateBitmap(16, 12, 1, 32, nullptr), b = CreateBitmap(8, 8, 1, 32, nullptr);
  EXPECT_EQ(SendMessageW(bmp, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(a)), 0);
  RECT rc;
  GetClientRect(bmp, &rc);
  EXPECT_EQ(rc.right, 16);  // takes the image's size
  EXPECT_EQ(rc.bottom, 12);
  // STM_SETIMAGE answers the image it replaces: 0 above for the first one, a here. The replaced
  // bitmap stays with the caller, and the test uses it again for the centred control.
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(bmp, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b))), a);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(bmp, STM_GETIMAGE, IMAGE_BITMAP, 0)), b);
  EXPECT_EQ(SendMessageW(bmp, STM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(SendMessageW(bmp, STM_SETICON, 0, 0), 0);  // not an icon static
  SendMessageW(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(a));
  GetClientRect(centred, &rc);
  EXPECT_EQ(rc.right, 100);  // SS_CENTERIMAGE keeps the control's size
  EXPECT_EQ(SendMessageW(text, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(a)), 0);
  // The windows go first, so neither control still refers to a bitmap when it is deleted.
  DestroyWindow(bmp);
  DestroyWindow(centred);
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(StaticTest, OwnerDrawAndControlColour) {
  std::vector<DRAWITEMSTRUCT> draws;
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HWND colourFrom = nullptr;
  // Installed before the controls exist, so that their first paint already finds it. Returning
  // true makes *r the message's result.
  CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT* r) {
    if (h != m_parent) return false;
    if (m == WM_DRAWITEM) {
      // The structure is copied because the pointer is good only while the message is being
      // handled.
      draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      *r = TRUE;
      return true;
    }
    if (m == WM_CTLCOLORSTATIC) {
      colourFrom = reinterpret_cast<HWND>(l);
      *r = reinterpret_cast<LRESULT>(green);
      return true;
    }
    return false;
  };
  HWND od = Make(u"Static", u"", SS_OWNERDRAW, 10, 10, 50, 20, 77);
  HWND label = Make(u"Static", u"", SS_LEFT, 10, 50, 50, 20, 78);
  Driver::PumpUntilIdle();
  // This stops the test on failure, since draws[0] is read next. The plain label must not add a
  // WM_DRAWITEM of its own.
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].CtlType, (UINT)ODT_STATIC);
  EXPECT_EQ(draws[0].CtlID, 77u);
  EXPECT_EQ(draws[0].hwndItem, od);
  EXPECT_EQ(colourFrom, label);
  // The label has no text, so its middle shows nothing but the brush handed back for
  // WM_CTLCOLORSTATIC.
  EXPECT_EQ(Driver::Pixel(label, 25, 10), 0xFF00FF00u);
  DestroyWindow(label);
  DeleteObject(green);
}

TEST_F(StaticTest, PlainKindsAndText) {
  HWND black = Make(u"Static", nullptr, SS_BLACKRECT, 10, 10, 30, 20, 1);
  HWND frame = Make(u"Static", nullptr, SS_GRAYFRAME, 50, 10, 30, 20, 2);
  HWND etched = Make(u"Static", nullptr, SS_ETCHEDHORZ, 90, 10, 60, 2, 3);
  HWND text = Make(u"Static", u"WWWW", SS_LEFT, 10, 40, 100, 20, 4);
  HWND right = Make(u"Static", u"W", SS_RIGHT, 10, 70, 100, 20, 5);
  HWND ell = Make(u"Static", u"WWWWWWWWWWWWWWWWWWWWWWWW", SS_LEFT | SS_ENDELLIPSIS, 10, 100, 60, 40, 6);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Driver::Pixel(black, 15, 10), SysArgb(COLOR_WINDOWFRAME));
  EXPECT_EQ(Driver::Pixel(frame, 0, 5), SysArgb(COLOR_BTNSHADOW));
  EXPECT_EQ(Driver::Pixel(frame, 15, 10), SysArgb(COLOR_WINDOW));  // inside shows the parent
  EXPECT_EQ(Driver::Pixel(etched, 30, 0), SysArgb(COLOR_3DSHADOW));
  EXPECT_EQ(Driver::Pixel(etched, 30, 1), SysArgb(COLOR_3DHILIGHT));
  // Returns the first and last column that hold a pixel of exactly the window text colour, or -1
  // and -1 when there is none. The break leaves a column at its first hit, as one pixel is enough.
  auto inkColumns = [](HWND h, int w, int hgt) {
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < hgt; ++y)
        if (CUserTestDriver::Pixel(h, x, y) == SysArgb(COLOR_WINDOWTEXT)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return std::make_pair(first, last);
  };
  auto t = inkColumns(text, 100, 20);
  // Needed beside the next check: without any ink first is -1, which would pass as less than 10.
  EXPECT_GE(t.first, 0);
  EXPECT_LT(t.first, 10);  // left aligned
  auto r = inkColumns(right, 100, 20);
  EXPECT_GT(r.first, 80);  // right aligned
  // An end ellipsis keeps the text on one line: the second line stays empty.
  int secondLine = 0;
  // The control is 40 high, so a wrapped second line would have room to show in rows 22 to 39.
  for (int x = 0; x < 60; ++x)
    for (int y = 22; y < 40; ++y)
      if (Driver::Pixel(ell, x, y) == SysArgb(COLOR_WINDOWTEXT)) ++secondLine;
  EXPECT_EQ(secondLine, 0);
  // Disabled text is grey.
  EnableWindow(text, FALSE);
  Driver::PumpUntilIdle();
  int grey = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 20; ++y)
      if (Driver::Pixel(text, x, y) == SysArgb(COLOR_GRAYTEXT)) ++grey;
  EXPECT_GT(grey, 0);
}

}  // namespace

namespace {

class StaticImageTest : public ControlTest {};

TEST_F(StaticImageTest, BitmapsAreCopiedAndIconsSized) {
  // A picture drawn with plain GDI (no alpha) is copied as it is.
  HDC screen = GetDC(m_parent);
  // Made from the window's DC, because a new memory DC holds a monochrome bitmap and would give a
  // monochrome one.
  HBITMAP plain = CreateCompatibleBitmap(screen, 10, 10);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, plain);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 10, 10};
  FillRect(mem, &r, red);
  // The bitmap must leave the memory DC before the control uses it, since a bitmap can be selected
  // into only one DC at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(m_parent, screen);
  HWND bmp = Make(u"Static", nullptr, SS_BITMAP, 10, 10, 50, 50, 1);
  SendMessageW(bmp, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(plain));
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CUserTestDriver::Pixel(bmp, 5, 5), 0xFFFF0000u);

  // Icons: STM_SETICON answers the old one, the control takes the icon's size.
  BYTE andBits[32 * 4] = {}, xorBits[16 * 16 * 4];
  // Opaque blue as ARGB. The AND mask is zero, so the icon shows these pixels over its whole area.
  for (int i = 0; i < 16 * 16; ++i) reinterpret_cast<DWORD*>(xorBits)[i] = 0xFF0000FF;
  ICONINFO ii{TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, andBits), CreateBitmap(16, 16, 1, 32, xorBits)};
  // CreateIconIndirect copies both bitmaps, so one ICONINFO can make two icons, and the test still
  // has to delete hbmMask and hbmColor itself.
  HICON one = CreateIconIndirect(&ii), two = CreateIconIndirect(&ii);
  HWND icon = Make(u"Static", nullptr, SS_ICON, 100, 10, 50, 50, 2);
  EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(one), 0), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(two), 0)), one);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)), two);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0)), two);
  RECT rc;
  GetClientRect(icon, &rc);
  EXPECT_EQ(rc.right, 16);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(CUserTestDriver::Pixel(icon, 8, 8), 0xFF0000FFu);
  DestroyWindow(bmp);
  DestroyWindow(icon);
  DestroyIcon(one);
  DestroyIcon(two);
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  DeleteObject(plain);
  DeleteObject(red);
}

}  // namespace
