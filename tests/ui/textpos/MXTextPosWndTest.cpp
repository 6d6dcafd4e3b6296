// CMXTextPosWnd drawn into a 32-bit DIB: the marker's size and cell, the text box's cell, and the
// picture mode's fitting, centring and opacity.
#include "MXTextPosWnd.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>
#include <memory>

#include "DpiScale.h"
#include "Utf.h"
#include "../support/TestBitmap.h"
#include "support/TestTempFolder.h"

namespace {

const DWORD kWhite = 0xFFFFFFFFu;

class TextPosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDpiScale::OverrideDpi(96, 96);
    m_temp = std::make_unique<CTestTempFolder>("orvane-textpos");
    m_folder = m_temp->Path();
  }
  void TearDown() override {
    m_temp.reset();
  }

  // A w x h PNG whose every pixel is the straight BGRA value `pixel`.
  CString WritePng(const std::string& name, int w, int h, DWORD pixel) {
    CImage image;
    EXPECT_TRUE(image.Create(w, h, 32, CImage::createAlphaChannel));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *(DWORD*)image.GetPixelAddress(x, y) = pixel;
    std::u16string path = Utf8ToUtf16(m_folder + "/" + name);
    EXPECT_EQ(image.Save((LPCWSTR)path.c_str()), S_OK);
    return CString((LPCWSTR)path.c_str());
  }

  // The control's item drawn into a W x H section: premultiplied BGRA, rows from the top.
  static std::vector<DWORD> Render(CMXTextPosWnd& wnd, int W, int H) {
    DWORD* bits = nullptr;
    HBITMAP dib = CreateTestDib(W, H, &bits);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, dib);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, W, H};
    wnd.DrawItem(&dis);
    ::GdiFlush();
    std::vector<DWORD> pixels(bits, bits + W * H);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(dib);
    return pixels;
  }

  // The smallest rectangle holding every pixel whose colour differs from `background`.
  static CRect Bounds(const std::vector<DWORD>& pixels, int W, int H, DWORD background) {
    CRect r(W, H, 0, 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if ((pixels[y * W + x] & 0xFFFFFF) != (background & 0xFFFFFF)) {
          r.left = std::min<int>(r.left, x), r.top = std::min<int>(r.top, y);
          r.right = std::max<int>(r.right, x + 1), r.bottom = std::max<int>(r.bottom, y + 1);
        }
    return r.left < r.right ? r : CRect(0, 0, 0, 0);
  }

  std::string m_folder;
  std::unique_ptr<CTestTempFolder> m_temp;
};

// ---- picture mode --------------------------------------------------------------------------

TEST_F(TextPosTest, PictureModeBlendsWithTheOpacityAsConstantAlpha) {
  struct Case {
    int opacity;
    DWORD pixel;      // straight BGRA of the picture
    BYTE expected;    // each colour channel over black
  } cases[] = {
      {50, kWhite, 127},       // 50 * 255 / 100 in whole numbers, not 128
      {100, kWhite, 255},
      {0, kWhite, 0},          // nothing visible
      {100, 0x80FFFFFFu, 128}, // the picture's own alpha counts too
      {50, 0x80FFFFFFu, 64},
  };
  for (const Case& c : cases) {
    CMXTextPosWnd wnd;
    wnd.SetBkColor(RGB(0, 0, 0));
    wnd.SetMode(1);
    wnd.SetImageFile(WritePng("blend.png", 10, 10, c.pixel));
    wnd.SetOpacity(c.opacity);
    std::vector<DWORD> pixels = Render(wnd, 40, 30);
    DWORD centre = pixels[15 * 40 + 20];
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ((centre >> (8 * channel)) & 0xFF, c.expected) << c.opacity << " " << std::hex << c.pixel;
    if (c.opacity == 0) EXPECT_EQ(Bounds(pixels, 40, 30, 0), CRect(0, 0, 0, 0));
    else EXPECT_EQ(Bounds(pixels, 40, 30, 0), CRect(15, 10, 25, 20));
  }
}

TEST_F(TextPosTest, PictureModeCentresAndOnlyShrinksToFitInsideTwoPixels) {
  struct Case {
    int imageWidth, imageHeight;
    CRect expected;
  } cases[] = {
      {100, 50, CRect(50, 50, 150, 100)},   // own size in 200 x 150
      {396, 148, CRect(1, 38, 199, 112)},   // min(198 / 396, 148 / 148) = 0.5: 198 x 74
      {10, 600, CRect(99, 1, 101, 149)},    // 2 x 148, rounded from 2.47
  };
  for (const Case& c : cases) {
    CMXTextPosWnd wnd;
    wnd.SetBkColor(RGB(0, 0, 0));
    wnd.SetMode(1);
    wnd.SetImageFile(WritePng("fit.png", c.imageWidth, c.imageHeight, kWhite));
    std::vector<DWORD> pixels = Render(wnd, 200, 150);
    EXPECT_EQ(Bounds(pixels, 200, 150, 0), c.expected) << c.imageWidth << " x " << c.imageHeight;
  }
}

TEST_F(TextPosTest, PictureModeWithoutALoadedImageShowsOnlyTheBackground) {
  const COLORREF bk = RGB(0x11, 0x17, 0x1C);  // the control's own background
  for (const char* name : {"", "missing.png"}) {
    CMXTextPosWnd wnd;
    wnd.SetMode(1);
    wnd.SetImageFile(*name ? CString((LPCWSTR)Utf8ToUtf16(m_folder + "/" + name).c_str()) : CString());
    EXPECT_TRUE(wnd.GetImage().IsNull());
    std::vector<DWORD> pixels = Render(wnd, 60, 40);
    EXPECT_EQ(Bounds(pixels, 60, 40, OpaquePixel(bk)), CRect(0, 0, 0, 0)) << name;
    EXPECT_EQ(pixels[0] & 0xFFFFFF, OpaquePixel(bk) & 0xFFFFFF);
  }
}

// ---- marker --------------------------------------------------------------------------------

TEST_F(TextPosTest, MarkerFitsTheImageIntoThirtyByTwentyFive) {
  struct Case {
    int imageWidth, imageHeight, cell;
    CRect expected;  // in a 200 x 150 control
  } cases[] = {
      {60, 60, 0, CRect(2, 2, 27, 27)},         // the height limits: 25 x 25
      {300, 100, 0, CRect(2, 2, 32, 12)},       // the width limits: 30 x 10
      {6, 5, 0, CRect(2, 2, 32, 27)},           // a small image is enlarged
      {60, 60, 4, CRect(87, 62, 112, 87)},      // centred with whole-number halves
      {60, 60, 6, CRect(2, 123, 27, 148)},      // bottom-left: 2 from the bottom as 7 and 8
      {60, 60, 7, CRect(87, 123, 112, 148)},
      {60, 60, 8, CRect(173, 123, 198, 148)},
      {60, 60, 2, CRect(173, 2, 198, 27)},
  };
  for (const Case& c : cases) {
    CMXTextPosWnd wnd;
    wnd.SetBkColor(RGB(0, 0, 0));
    wnd.SetImageFile(WritePng("marker.png", c.imageWidth, c.imageHeight, kWhite));
    wnd.SetPosition(c.cell);
    std::vector<DWORD> pixels = Render(wnd, 200, 150);
    EXPECT_EQ(Bounds(pixels, 200, 150, 0), c.expected) << c.imageWidth << " x " << c.imageHeight << " cell " << c.cell;
  }
}

// ---- text ----------------------------------------------------------------------------------

TEST_F(TextPosTest, TextBoxSitsFiveFromTheEdgesOfItsCell) {
  LOGFONT font{};
  font.lfHeight = -14;
  std::char_traits<char16_t>::copy(font.lfFaceName, u"Arial", 6);
  const CString text(u"Logo");

  // The text's size in that font.
  HDC probe = ::CreateCompatibleDC(nullptr);
  HFONT hFont = ::CreateFontIndirectW(&font);
  HGDIOBJ oldFont = ::SelectObject(probe, hFont);
  SIZE extent{};
  ::GetTextExtentPoint32W(probe, text, text.GetLength(), &extent);
  ::SelectObject(probe, oldFont);
  ::DeleteObject(hFont);
  ::DeleteDC(probe);
  ASSERT_GT(extent.cx, 0);
  const int W = 200, H = 150, w = extent.cx, h = extent.cy;

  // A grey background picture shows the highlight box, filled with the (black) background colour.
  DWORD* bits = nullptr;
  HBITMAP grey = CreateTestDib(W, H, &bits);
  for (int i = 0; i < W * H; ++i) bits[i] = OpaquePixel(RGB(128, 128, 128));

  struct Case {
    int cell;
    POINT box;  // the text box's corner
  } cases[] = {
      {0, {5, 5}},
      {4, {(W - w) / 2, (H - h) / 2}},
      {6, {5, H - 5 - h}},
      {7, {(W - w) / 2, H - 5 - h}},
      {8, {W - 5 - w, H - 5 - h}},
  };
  for (const Case& c : cases) {
    CMXTextPosWnd wnd;
    wnd.SetBkColor(RGB(0, 0, 0));
    wnd.SetBackgroundBitmap(grey, SIZE{W, H});
    wnd.SetTextFont(font);
    wnd.SetText(text);
    wnd.SetPosition(c.cell);
    std::vector<DWORD> pixels = Render(wnd, W, H);
    CRect highlight(c.box.x - 2, c.box.y - 1, c.box.x + w + 2, c.box.y + h + 1);
    EXPECT_EQ(Bounds(pixels, W, H, OpaquePixel(RGB(128, 128, 128))), highlight) << "cell " << c.cell;
    // Some of the text is drawn in the text colour, white by default.
    bool white = false;
    for (int y = highlight.top; y < highlight.bottom; ++y)
      for (int x = highlight.left; x < highlight.right; ++x) white |= (pixels[y * W + x] & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white) << "cell " << c.cell;

    // Transparent: no box, only the text's own pixels, inside it.
    wnd.SetTransparent(1);
    CRect drawn = Bounds(Render(wnd, W, H), W, H, OpaquePixel(RGB(128, 128, 128)));
    EXPECT_FALSE(drawn.IsRectEmpty());
    CRect box(c.box.x, c.box.y, c.box.x + w, c.box.y + h);
    CRect inside;
    inside.IntersectRect(&drawn, &box);
    EXPECT_EQ(inside, drawn) << "cell " << c.cell;
  }
  ::DeleteObject(grey);
}

// ---- loading -------------------------------------------------------------------------------

TEST_F(TextPosTest, SetImagePremultipliesAndMarksAlphaUnlessTheFileIsABitmap) {
  // Straight (b 200, g 100, r 50, a 128).
  const DWORD pixel = 0x803264C8u;
  struct Case {
    const char* name;
    BOOL alpha;
  } cases[] = {{"alpha.png", TRUE}, {"alpha.PNG", TRUE}, {"alpha.BMP", FALSE}};
  for (const Case& c : cases) {
    // The picture reader goes by the content, so a PNG named like a bitmap stands for one.
    CString path = WritePng(c.name, 2, 2, pixel);
    CMXTextPosWnd wnd;
    wnd.SetImage(path);
    ASSERT_FALSE(wnd.GetImage().IsNull());
    const BYTE* p = (const BYTE*)wnd.GetImage().GetPixelAddress(0, 0);
    EXPECT_EQ(p[0], 200 * 128 / 255);
    EXPECT_EQ(p[1], 100 * 128 / 255);
    EXPECT_EQ(p[2], 50 * 128 / 255);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(wnd.HasAlpha(), c.alpha) << c.name;
    EXPECT_EQ(wnd.GetImagePath(), path);
  }

  // SetImageFile keeps the file's straight colours; a later failed load leaves no picture.
  CMXTextPosWnd wnd;
  wnd.SetImageFile(WritePng("straight.png", 2, 2, pixel));
  EXPECT_EQ(*(const DWORD*)wnd.GetImage().GetPixelAddress(1, 1), pixel);
  wnd.SetImage(CString((LPCWSTR)Utf8ToUtf16(m_folder + "/none.png").c_str()));
  EXPECT_TRUE(wnd.GetImage().IsNull());
  EXPECT_FALSE(wnd.HasAlpha());
}

}  // namespace
