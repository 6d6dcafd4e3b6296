#include <gtest/gtest.h>

#include "DpiScale.h"
#include "LayerPropertyController.h"
#include "LayerTestOwner.h"
#include "SkinLoader.h"
#include "windows.h"

namespace {

const COLORREF kPaintRow = RGB(0x2F, 0x37, 0x3E);
const COLORREF kPaintBar = RGB(0x1A, 0x68, 0xC5);
const COLORREF kPaintSelected = RGB(0xFF, 0xC8, 0x2E);
const COLORREF kPaintGrip = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kPaintGripSelected = RGB(0x39, 0x43, 0x4C);

// Paints a clip's rows into a 400 x 100 picture; the rows area starts at y 0, which lands at
// y 46 of the view.
class LayerPaintTest : public ::testing::Test {
protected:
  void SetUp() override {
    CDpiScale::OverrideDpi(96, 96);
    InitSkinColors();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 400;
    bi.bmiHeader.biHeight = -100;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_hdc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_hdc, m_bitmap);
    m_dc.Attach(m_hdc);
    owner.client = RECT{0, 0, 400, 100};
    owner.visible = RECT{0, 0, 400, 100};
  }
  void TearDown() override {
    m_dc.Detach();
    SelectObject(m_hdc, m_old);
    DeleteDC(m_hdc);
    DeleteObject(m_bitmap);
  }

  CFilterProperty* AddBar(int beginFrames, int endFrames) {
    CRefHandle<CPropertyLayer> layer = controller.FindLayer(FilterIdBlur);
    if (layer.IsNull())
      layer = controller.CreateLayer(FilterIdBlur, true);
    CRefHandle<CFilterProperty> bar = CreateFilterProperty(6);
    bar->SetLayer(layer.Get());
    bar->AssignId();
    bar->SetTimeRange(CTimeStamp::FromFrames(beginFrames), CTimeStamp::FromFrames(endFrames));
    layer->AddProperty(bar);
    return bar.Get();
  }
  void Paint() {
    controller.Layout(RECT{0, 0, 400, 17});
    controller.Draw(&m_dc, RECT{0, 0, 400, 100});
  }
  COLORREF At(int x, int y) const { return GetPixel(m_hdc, x, y); }

  CLayerTestOwner owner;
  CLayerPropertyController controller{&owner};
  HBITMAP m_bitmap = nullptr;
  HDC m_hdc = nullptr;
  HGDIOBJ m_old = nullptr;
  CDC m_dc;
};

}  // namespace

TEST_F(LayerPaintTest, BarOnItsRow) {
  AddBar(30, 90);  // one pixel per frame: x 30..90
  Paint();
  EXPECT_EQ(kPaintRow, At(200, 50));  // the row outside the bar
  EXPECT_EQ(kPaintRow, At(60, 62));   // the row's last line stays free under the bar
  EXPECT_EQ(RGB(0, 0, 0), At(200, 64));  // below the row nothing is painted
  EXPECT_EQ(kPaintBar, At(45, 54));
  // Three grip lines at 6, 8 and 10 pixels inside each end, 3 pixels short of the grip's ends.
  for (int x : {36, 38, 40, 84, 82, 80})
    EXPECT_EQ(kPaintGrip, At(x, 54)) << x;
  EXPECT_EQ(kPaintBar, At(37, 54));
  EXPECT_EQ(kPaintGrip, At(36, 50));
  EXPECT_EQ(kPaintBar, At(36, 49));
  EXPECT_EQ(kPaintBar, At(36, 58));
  EXPECT_NE(kPaintBar, At(30, 46));  // rounded corner
}

TEST_F(LayerPaintTest, SelectedAndScrolledBars) {
  CFilterProperty* bar = AddBar(30, 90);
  bar->SetSelected(1);
  owner.scrollX = 50;  // the bar now spans x -20..40, its left end out of view
  Paint();
  EXPECT_EQ(kPaintSelected, At(20, 54));
  EXPECT_EQ(kPaintSelected, At(0, 47));  // square at the cut edge
  EXPECT_EQ(kPaintGripSelected, At(30, 54));  // the right grip's lines, from x 40 inwards
  EXPECT_EQ(kPaintRow, At(41, 54));
  // A bar outside the row's range is not drawn.
  owner.scrollX = 0;
  bar->SetTimeRange(CTimeStamp(20, 0), CTimeStamp(21, 0));
  bar->SetSelected(0);
  Paint();
  EXPECT_EQ(kPaintRow, At(45, 54));
}
