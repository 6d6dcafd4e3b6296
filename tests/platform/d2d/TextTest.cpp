/*
 * Checks text layouts made through DirectWrite, first by their measurements and then by the pixels
 * they leave when drawn through Direct2D. The fixture adds a DirectWrite factory to the drawing
 * setup it inherits, and the tests get their Arial layouts of size 20 from it. Sizes are compared
 * between layouts or against wide bounds, so no exact glyph width is relied on.
 */
#include <dwrite.h>

#include <cfloat>

#include "D2DTestBase.h"

class TextTest : public D2DTest {
 protected:
  // The base set-up has to come first, as the drawing context used below belongs to it.
  void SetUp() override {
    D2DTest::SetUp();
    ASSERT_HRESULT_SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                 reinterpret_cast<IUnknown**>(&m_write)));
  }
  CComPtr<IDWriteTextLayout> Layout(const char16_t* text, float width, float height,
                                    DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL) {
    CComPtr<IDWriteTextFormat> format;
    EXPECT_HRESULT_SUCCEEDED(m_write->CreateTextFormat(u"Arial", nullptr, weight, DWRITE_FONT_STYLE_NORMAL,
                                                       DWRITE_FONT_STRETCH_NORMAL, 20.0f, u"", &format));
    CComPtr<IDWriteTextLayout> layout;
    EXPECT_HRESULT_SUCCEEDED(m_write->CreateTextLayout(text, static_cast<UINT32>(std::char_traits<char16_t>::length(text)),
                                                       format, width, height, &layout));
    return layout;
  }
  // Takes a plain pointer, so a layout made inside the call lives just until that statement ends.
  DWRITE_TEXT_METRICS Metrics(IDWriteTextLayout* layout) {
    DWRITE_TEXT_METRICS m{};
    EXPECT_HRESULT_SUCCEEDED(layout->GetMetrics(&m));
    return m;
  }
  CComPtr<IDWriteFactory> m_write;
};

TEST_F(TextTest, MetricsOfLinesWidthsAndWeights) {
  DWRITE_TEXT_METRICS one = Metrics(Layout(u"Hello world", FLT_MAX, FLT_MAX));
  EXPECT_EQ(one.lineCount, 1u);
  EXPECT_GT(one.width, 40.0f);
  EXPECT_GT(one.height, 18.0f);
  EXPECT_LT(one.height, 40.0f);
  // Trailing spaces count in the second width only.
  DWRITE_TEXT_METRICS spaced = Metrics(Layout(u"Hello world   ", FLT_MAX, FLT_MAX));
  EXPECT_FLOAT_EQ(spaced.width, one.width);
  EXPECT_GT(spaced.widthIncludingTrailingWhitespace, one.width);
  // In a 70 wide box, width is that of the longest line while layoutWidth is the box itself.
  DWRITE_TEXT_METRICS wrapped = Metrics(Layout(u"Hello world again and again", 70.0f, FLT_MAX));
  EXPECT_GT(wrapped.lineCount, 1u);
  EXPECT_LE(wrapped.width, 70.0f);
  EXPECT_FLOAT_EQ(wrapped.layoutWidth, 70.0f);
  DWRITE_TEXT_METRICS bold = Metrics(Layout(u"Hello world", FLT_MAX, FLT_MAX, DWRITE_FONT_WEIGHT_BOLD));
  EXPECT_GT(bold.width, one.width);
  CComPtr<IDWriteTextFormat> bad;
  EXPECT_EQ(m_write->CreateTextFormat(u"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, 0.0f, u"", &bad),
            E_INVALIDARG);
}

TEST_F(TextTest, DrawTextLayoutPaintsTheBrushInsideTheBoxAndUnderlines) {
  CComPtr<ID2D1SolidColorBrush> red;
  ASSERT_HRESULT_SUCCEEDED(m_dc->CreateSolidColorBrush(D2D1_COLOR_F{1, 0, 0, 1}, &red));
  auto draw = [&](IDWriteTextLayout* layout) {
    CComPtr<ID2D1Bitmap1> target = Target(120, 40);
    m_dc->BeginDraw();
    m_dc->SetTarget(target);
    m_dc->Clear(nullptr);
    m_dc->DrawTextLayout(D2D1_POINT_2F{10, 5}, layout, red);
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    return Read(target);
  };
  CComPtr<IDWriteTextLayout> plain = Layout(u"Hello", 100, 30);
  std::vector<Bgra> px = draw(plain);
  // The box starts at (10, 5) and is 30 high, so rows 5 to 34 are inside.
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const Bgra& p = px[y * 120 + x];
      if (p[3] == 0) continue;
      // Blue and green stay 0 even on soft glyph edges, since coverage scales a pure red.
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], 0);
      (x >= 10 && y >= 5 && y < 35) ? ++inside : ++outside;
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
  CComPtr<IDWriteTextLayout> underlined = Layout(u"Hello", 100, 30);
  ASSERT_HRESULT_SUCCEEDED(underlined->SetUnderline(TRUE, DWRITE_TEXT_RANGE{0, 5}));
  std::vector<Bgra> under = draw(underlined);
  int more = 0;
  // Counts pixels painted in just one of the two drawings, which differ only in the underline.
  for (size_t i = 0; i < px.size(); ++i) more += (under[i][3] > 0) != (px[i][3] > 0);
  EXPECT_GT(more, 10);
}
