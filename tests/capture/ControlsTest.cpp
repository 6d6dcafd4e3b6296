// The on/off switch and the placement preview, driven by injected mouse input and read back as
// pixels.
#include <fstream>
#include <vector>

#include "CaptureTestSupport.h"
#include "atlconv.h"
#include "capture/MXSwitchButton.h"
#include "capture/MXTextPosWnd.h"

using namespace Capture;

namespace {

// A parent that counts the switch's notifications.
class CSwitchParent : public CWnd {
 public:
  int clicks = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && LOWORD(wParam) == 1147 && HIWORD(wParam) == BN_CLICKED) ++clicks;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class Controls : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), u"parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                                  nullptr, nullptr));
  }
  void TearDown() override {
    if (m_switch.m_hWnd) m_switch.DestroyWindow();
    if (m_preview.m_hWnd) m_preview.DestroyWindow();
    m_parent.DestroyWindow();
    CaptureTest::TearDown();
  }
  // A switch of 38 x 22 at (10, 10) in the parent, with the panel's pictures.
  void MakeSwitch() {
    ASSERT_TRUE(m_switch.Create(u"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 48, 32), &m_parent, 1147));
    const CSkinPicture& off = m_skin->Get(CRecorderSkin::Switch);
    const CSkinPicture& track = m_skin->Get(CRecorderSkin::SwitchBackground);
    const CSkinPicture& knob = m_skin->Get(CRecorderSkin::SwitchSlider);
    m_switch.SetImages(off.bitmap, off.size, 2, 0, 0x322B21, track.bitmap, track.size, knob.bitmap, knob.size, 2, 0);
    CUserTestDriver::PumpUntilIdle();
  }
  // Screen point of a client point of the switch.
  POINT At(int x, int y) {
    POINT p{x, y};
    ClientToScreen(m_switch.m_hWnd, &p);
    return p;
  }
  void Press(int x, int y) {
    POINT p = At(x, y);
    CUserTestDriver::MouseMove(p.x, p.y);
    CUserTestDriver::MouseDown(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  void MoveTo(int x, int y) {
    POINT p = At(x, y);
    CUserTestDriver::MouseMove(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  void Release(int x, int y) {
    POINT p = At(x, y);
    CUserTestDriver::MouseUp(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }

  CSwitchParent m_parent;
  CMXSwitchButton m_switch;
  CMXTextPosWnd m_preview;
};

}  // namespace

TEST_F(Controls, SwitchClicksToggleAndNotify) {
  MakeSwitch();
  EXPECT_EQ(m_switch.GetState(), 2);
  POINT p = At(28, 11);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_switch.GetState(), 1);
  EXPECT_EQ(m_parent.clicks, 1);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_switch.GetState(), 2);
  // A double click is two presses: twice toggled.
  CUserTestDriver::DoubleClick(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_switch.GetState(), 2);
  EXPECT_EQ(m_parent.clicks, 4);
  // Space toggles it as well.
  m_switch.SetFocus();
  CUserTestDriver::KeyPress(VK_SPACE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_switch.GetState(), 1);
  EXPECT_EQ(m_parent.clicks, 5);
}

TEST_F(Controls, SwitchDragsSettleOnTheSideTheyEndOn) {
  MakeSwitch();
  // Knob 18 wide: off at 1..19, on at 19..37; the middle is 19.
  struct Drag {
    int startState;
    int from, to;
    int state;
  };
  const Drag drags[] = {{2, 5, 30, 1}, {2, 5, 19, 2}, {1, 30, 20, 1}, {1, 30, 8, 2}, {1, 25, 19, 2}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(testing::Message() << d.startState << ": " << d.from << " -> " << d.to);
    m_switch.SetState(d.startState);
    int clicks = m_parent.clicks;
    Press(d.from, 10);
    MoveTo(d.to, 10);
    EXPECT_TRUE(m_switch.IsDragging());
    Release(d.to, 10);
    EXPECT_EQ(m_switch.GetState(), d.state);
    EXPECT_EQ(m_parent.clicks, clicks + 1);
  }
  // While dragging the knob stays 1 pixel inside either end.
  m_switch.SetState(2);
  Press(5, 10);
  MoveTo(8, 10);  // the drag starts inside; from then on the switch holds the mouse
  MoveTo(200, 10);
  EXPECT_EQ(m_switch.GetKnobX(), 38 - 18 - 1);
  MoveTo(-200, 10);
  EXPECT_EQ(m_switch.GetKnobX(), 1);
  Release(-200, 10);
}

TEST_F(Controls, SwitchWithoutItsPressOrDisabledOrSetInCode) {
  MakeSwitch();
  // A release over the switch after a press elsewhere changes it but tells nobody.
  POINT outside{300, 250};
  ClientToScreen(m_parent.m_hWnd, &outside);
  CUserTestDriver::MouseMove(outside.x, outside.y);
  CUserTestDriver::MouseDown(outside.x, outside.y);
  MoveTo(28, 10);
  Release(28, 10);
  EXPECT_EQ(m_switch.GetState(), 1);
  EXPECT_EQ(m_parent.clicks, 0);

  // Disabled: a click only takes the focus.
  m_parent.SetFocus();
  m_switch.SetEnabled(0);
  POINT p = At(28, 10);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_switch.GetState(), 1);
  EXPECT_EQ(m_parent.clicks, 0);
  EXPECT_EQ(GetFocus(), m_switch.m_hWnd);
  EXPECT_FALSE(m_switch.IsHover());
  m_switch.SetEnabled(1);

  // SetState: the same state changes nothing; another repaints; neither notifies.
  CUserTestDriver::PumpUntilIdle();
  m_switch.SetState(1);
  EXPECT_FALSE(GetUpdateRect(m_switch.m_hWnd, nullptr, FALSE));
  m_switch.SetState(2);
  EXPECT_TRUE(GetUpdateRect(m_switch.m_hWnd, nullptr, FALSE));
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_parent.clicks, 0);
}

TEST_F(Controls, SwitchDrawsTheKnobOnItsSide) {
  MakeSwitch();
  const COLORREF knob = RGB(0xE6, 0xE9, 0xEB), track = RGB(0x23, 0x86, 0xEC), off = RGB(0x4F, 0x5C, 0x65);
  HWND hwnd = m_switch.m_hWnd;
  // Off: the grey switch with the knob at the left.
  m_parent.SetFocus();
  POINT away{300, 250};
  ClientToScreen(m_parent.m_hWnd, &away);
  CUserTestDriver::MouseMove(away.x, away.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Pixel(hwnd, 11, 11), knob);
  EXPECT_EQ(Pixel(hwnd, 30, 11), off);
  SaveShot(m_parent.m_hWnd, "switch-off");
  // On: the blue track with the knob at the right.
  m_switch.SetState(1);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Pixel(hwnd, 28, 11), knob);
  EXPECT_EQ(Pixel(hwnd, 6, 11), track);
  // Disabled on: the knob's dim frame.
  m_switch.SetEnabled(0);
  m_switch.Invalidate();
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Pixel(hwnd, 28, 11), RGB(0x8A, 0x96, 0x9E));
  // Hovering the knob of an enabled switch that is off shows the track with the knob at the left.
  m_switch.SetEnabled(1);
  m_switch.SetState(2);
  MoveTo(9, 10);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(m_switch.IsHover());
  EXPECT_EQ(Pixel(hwnd, 30, 11), track);
}

namespace {

// A 32-bit BMP file with alpha bytes, as some image editors write them.
void WriteBmp32(const std::string& path, int w, int h) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write((const char*)&v, 4); };
  auto u16 = [&](uint16_t v) { f.write((const char*)&v, 2); };
  f.write("BM", 2);
  u32(54 + w * h * 4);
  u32(0);
  u32(54);
  u32(40);
  u32((uint32_t)w);
  u32((uint32_t)h);
  u16(1);
  u16(32);
  for (int i = 0; i < 6; ++i) u32(0);
  for (int i = 0; i < w * h; ++i) u32(0x80FF0000);
}

// An image of one colour.
bool Filled(CImage& image, int w, int h, int bpp, COLORREF color) {
  if (!image.Create(w, h, bpp)) return false;
  HDC dc = image.GetDC();
  RECT all{0, 0, w, h};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  image.ReleaseDC();
  return true;
}

}  // namespace

TEST_F(Controls, PreviewBoxesAndImageAlpha) {
  ASSERT_TRUE(m_preview.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &m_parent, 1261));
  // The image box: a fixed 30 x 25 box, or a square of the size's share of the width.
  m_preview.SetPosition(1);
  EXPECT_EQ(m_preview.GetImageBox(300, 200), CRect(2, 2, 32, 27));
  m_preview.SetImageSize(20);
  EXPECT_EQ(m_preview.GetImageBox(300, 200), CRect(2, 2, 62, 62));
  // A 100 x 50 picture fits 60 x 30 into that square, then goes to its cell.
  CImage image;
  ASSERT_TRUE(image.Create(100, 50, 32, CImage::createAlphaChannel));
  const std::string png = m_folder + "/picture.png";
  ASSERT_TRUE(SUCCEEDED(image.Save(CString(CA2W(png.c_str())))));
  m_preview.SetImage(CString(CA2W(png.c_str())));
  EXPECT_EQ(m_preview.GetImageHasAlpha(), 1);
  struct Cell {
    int position;
    CRect box;
  };
  for (Cell c : std::vector<Cell>{{1, {2, 2, 62, 32}},
                                  {2, {120, 2, 180, 32}},
                                  {5, {120, 85, 180, 115}},
                                  {7, {2, 168, 62, 198}},
                                  {9, {238, 168, 298, 198}},
                                  {0, {0, 0, 300, 200}}}) {
    m_preview.SetPosition(c.position);
    EXPECT_EQ(m_preview.GetImageBox(300, 200), c.box) << c.position;
  }
  // A 32-bit ".BMP" has no alpha for the preview.
  const std::string bmp = m_folder + "/picture.BMP";
  WriteBmp32(bmp, 4, 4);
  m_preview.SetImage(CString(CA2W(bmp.c_str())));
  EXPECT_EQ(m_preview.GetImageHasAlpha(), 0);

  // The text box: margins of 5, position 7 one margin higher than 8 and 9, reaching as low.
  m_preview.SetText(u"Caption");
  CClientDC dc(&m_preview);
  CRect one, seven, eight, nine;
  m_preview.SetPosition(1);
  one = m_preview.GetTextBox(&dc, 300, 200);
  m_preview.SetPosition(7);
  seven = m_preview.GetTextBox(&dc, 300, 200);
  m_preview.SetPosition(8);
  eight = m_preview.GetTextBox(&dc, 300, 200);
  m_preview.SetPosition(9);
  nine = m_preview.GetTextBox(&dc, 300, 200);
  EXPECT_EQ(one.TopLeft(), CPoint(5, 5));
  EXPECT_EQ(nine.right, 295);
  EXPECT_EQ(nine.bottom, 195);
  EXPECT_EQ(eight.bottom, 195);
  EXPECT_EQ(seven.top, eight.top - 5);
  EXPECT_EQ(seven.bottom, 195);
}

TEST_F(Controls, PreviewDrawsBackgroundTextAndCentredImage) {
  // The background: a picture of the page behind, copied in from the control's place.
  CImage back;
  ASSERT_TRUE(Filled(back, 400, 300, 32, RGB(10, 80, 160)));
  ASSERT_TRUE(m_preview.Create(u"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 120), &m_parent, 1261));
  m_preview.SetBackground((HBITMAP)back, SIZE{400, 300});
  m_preview.Invalidate();
  CUserTestDriver::PumpUntilIdle();
  HWND hwnd = m_preview.m_hWnd;
  EXPECT_EQ(Pixel(hwnd, 100, 50), RGB(10, 80, 160));  // no text, no image: the background alone
  m_preview.SetMode(1);
  m_preview.Invalidate();
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Pixel(hwnd, 100, 50), RGB(10, 80, 160));  // centred without an image: the same

  // A white text on its red box at the centre.
  m_preview.SetMode(0);
  m_preview.SetText(u"MMMM");
  m_preview.SetBkColor(RGB(200, 0, 0));
  m_preview.SetTextColor(RGB(255, 255, 255));
  m_preview.SetPosition(5);
  CUserTestDriver::PumpUntilIdle();
  CClientDC cdc(&m_preview);
  CRect box = m_preview.GetTextBox(&cdc, 200, 100);
  EXPECT_EQ(Pixel(hwnd, box.left - 1, box.top), RGB(200, 0, 0));  // the box is 2 wider each side
  EXPECT_EQ(Pixel(hwnd, 2, 2), RGB(10, 80, 160));
  m_preview.SetTransparent(1);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Pixel(hwnd, box.left - 1, box.top), RGB(10, 80, 160));

  // Centred: an opaque green picture at half opacity over the blue.
  m_preview.SetText(u"");
  CImage green;
  ASSERT_TRUE(Filled(green, 40, 20, 24, RGB(0, 200, 0)));
  const std::string path = m_folder + "/green.png";
  ASSERT_TRUE(SUCCEEDED(green.Save(CString(CA2W(path.c_str())))));
  m_preview.SetImage(CString(CA2W(path.c_str())));
  m_preview.SetMode(1);
  m_preview.SetOpacity(50);
  CUserTestDriver::PumpUntilIdle();
  COLORREF mixed = Pixel(hwnd, 100, 50);
  EXPECT_NEAR(GetGValue(mixed), (200 + 80) / 2, 2);
  EXPECT_NEAR(GetBValue(mixed), 160 / 2, 2);
  EXPECT_EQ(Pixel(hwnd, 60, 50), RGB(10, 80, 160));  // outside the 40 x 20 picture
  SaveShot(m_parent.m_hWnd, "preview");
}
