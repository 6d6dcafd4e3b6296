// Whole-pixel draws of 8-bit B, G, R, A bitmaps blend in bytes; the same pictures in R, G, B, A
// order take the float path. Both must store the same bytes.
#include <d2d1helper.h>

#include <cmath>
#include <functional>

#include "D2DTestBase.h"

namespace {

struct ByteDrawCase {
  const char* name;
  D2D1_ALPHA_MODE sourceAlpha;
  D2D1_ALPHA_MODE targetAlpha;
  // Draws `source` on the context's target through `brush` where a brush is wanted.
  std::function<void(ID2D1DeviceContext*, ID2D1Bitmap1* source, ID2D1Brush* brush)> draw;
};

// Rows wide enough for the eight-pixel steps of the vector path and a remainder.
constexpr UINT32 kByteDrawW = 19, kByteDrawH = 5;

// Premultiplied pixels with every kind of alpha, a few with colour above alpha, which clamp.
std::vector<uint8_t> ByteDrawSource() {
  static const uint8_t kPixels[][4] = {{0, 0, 0, 0},       {10, 20, 30, 255}, {64, 32, 16, 128}, {1, 2, 3, 4},
                                       {200, 100, 50, 254}, {255, 255, 255, 1}, {90, 0, 90, 90}, {255, 0, 0, 0}};
  std::vector<uint8_t> out;
  for (UINT32 i = 0; i < kByteDrawW * kByteDrawH; ++i) out.insert(out.end(), kPixels[i % 8], kPixels[i % 8] + 4);
  return out;
}

std::vector<uint8_t> ByteDrawTarget() {
  std::vector<uint8_t> out;
  for (UINT32 i = 0; i < kByteDrawW * kByteDrawH; ++i) {
    uint8_t a = static_cast<uint8_t>(i * 37 % 256);
    out.insert(out.end(), {static_cast<uint8_t>(a * 3 / 4), static_cast<uint8_t>(a / 2), static_cast<uint8_t>(a / 5), a});
  }
  return out;
}

std::vector<uint8_t> ByteDrawSwapRedBlue(std::vector<uint8_t> px) {
  for (size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
  return px;
}

}  // namespace

class ByteDrawingTest : public D2DTest {
 protected:
  CComPtr<ID2D1Bitmap1> Made(const std::vector<uint8_t>& px, DXGI_FORMAT format, D2D1_ALPHA_MODE alpha,
                             D2D1_BITMAP_OPTIONS options) {
    CComPtr<ID2D1Bitmap1> b;
    D2D1_BITMAP_PROPERTIES1 props{{format, alpha}, 96, 96, options, nullptr};
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{kByteDrawW, kByteDrawH}, px.data(), kByteDrawW * 4, &props, &b));
    return b;
  }
  // The case drawn in one channel order; the result in B, G, R, A order.
  std::vector<uint8_t> Drawn(const ByteDrawCase& c, DXGI_FORMAT format) {
    bool swap = format == DXGI_FORMAT_R8G8B8A8_UNORM;
    std::vector<uint8_t> source = ByteDrawSource(), target = ByteDrawTarget();
    if (swap) source = ByteDrawSwapRedBlue(source), target = ByteDrawSwapRedBlue(target);
    CComPtr<ID2D1Bitmap1> s = Made(source, format, c.sourceAlpha, D2D1_BITMAP_OPTIONS_NONE);
    CComPtr<ID2D1Bitmap1> t = Made(target, format, c.targetAlpha, D2D1_BITMAP_OPTIONS_TARGET);
    D2D1_IMAGE_BRUSH_PROPERTIES props{{0, 0, static_cast<float>(kByteDrawW), static_cast<float>(kByteDrawH)},
                                      D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_LINEAR};
    CComPtr<ID2D1ImageBrush> brush;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateImageBrush(s, &props, nullptr, &brush));
    m_dc->BeginDraw();
    m_dc->SetTarget(t);
    c.draw(m_dc, s, brush);
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    m_dc->SetTransform(D2D1::Matrix3x2F::Identity());
    std::vector<uint8_t> out = Bytes(t);
    return swap ? ByteDrawSwapRedBlue(out) : out;
  }
};

TEST_F(ByteDrawingTest, WholePixelDrawsMatchTheFloatPath) {
  const D2D1_ALPHA_MODE pre = D2D1_ALPHA_MODE_PREMULTIPLIED, ignore = D2D1_ALPHA_MODE_IGNORE;
  const float w = static_cast<float>(kByteDrawW), h = static_cast<float>(kByteDrawH);
  const ByteDrawCase cases[] = {
      {"over", pre, pre, [](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) { dc->DrawImage(s); }},
      {"over at an offset, clipped", pre, pre,
       [](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         D2D1_POINT_2F at{2, -1};
         dc->DrawImage(s, &at);
       }},
      {"copy", pre, pre,
       [](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         dc->DrawImage(s, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_COPY);
       }},
      {"opaque source", ignore, pre, [](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) { dc->DrawImage(s); }},
      {"opaque target", pre, ignore, [](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) { dc->DrawImage(s); }},
      {"bitmap at full opacity", pre, pre,
       [](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         D2D1_RECT_F dest{1, 1, 5, 4}, src{2, 1, 6, 4};
         dc->DrawBitmap(s, &dest, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, &src, nullptr);
       }},
      {"brush fill", pre, pre,
       [w, h](ID2D1DeviceContext* dc, ID2D1Bitmap1*, ID2D1Brush* b) {
         D2D1_RECT_F all{0, 0, w, h};
         dc->FillRectangle(&all, b);
       }},
      {"brush fill mirrored top to bottom", pre, pre,
       [w, h](ID2D1DeviceContext* dc, ID2D1Bitmap1*, ID2D1Brush* b) {
         D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 0, h}}};
         dc->SetTransform(&flip);
         D2D1_RECT_F all{0, 0, w, h};
         dc->FillRectangle(&all, b);
       }},
      {"brush fill mirrored left to right, part of it", pre, pre,
       [w](ID2D1DeviceContext* dc, ID2D1Bitmap1*, ID2D1Brush* b) {
         D2D1_MATRIX_3X2_F flip{{{-1, 0, 0, 1, w, 0}}};
         dc->SetTransform(&flip);
         D2D1_RECT_F part{1, 1, 4, 3};
         dc->FillRectangle(&part, b);
       }},
      {"bitmap mirrored top to bottom by the world transform", pre, pre,
       [h](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 0, h}}};
         dc->SetTransform(&flip);
         dc->DrawBitmap(s, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
       }},
      {"bitmap mirrored top to bottom onto an opaque target", pre, ignore,
       [h](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 0, h}}};
         dc->SetTransform(&flip);
         dc->DrawBitmap(s, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
       }},
      {"image mirrored left to right at an offset, clipped", pre, pre,
       [w](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         D2D1_MATRIX_3X2_F flip{{{-1, 0, 0, 1, w, 0}}};
         dc->SetTransform(&flip);
         D2D1_POINT_2F at{3, 1};
         dc->DrawImage(s, &at);
       }},
      {"part of a bitmap mirrored both ways, copied", pre, pre,
       [w, h](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Brush*) {
         D2D1_MATRIX_3X2_F flip{{{-1, 0, 0, -1, w, h}}};
         dc->SetTransform(&flip);
         D2D1_RECT_F part{2, 1, 9, 4};
         dc->DrawImage(s, nullptr, &part, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_COPY);
       }},
      {"brush fill shifted, clipped by the target", pre, pre,
       [w, h](ID2D1DeviceContext* dc, ID2D1Bitmap1*, ID2D1Brush* b) {
         D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 2, h}}};
         dc->SetTransform(&flip);
         D2D1_RECT_F all{0, 0, w, h};
         dc->FillRectangle(&all, b);
       }},
  };
  for (const ByteDrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Drawn(c, DXGI_FORMAT_B8G8R8A8_UNORM);
    std::vector<uint8_t> floats = Drawn(c, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(bytes, floats);
    EXPECT_NE(bytes, ByteDrawTarget());  // the draw did something
  }
}

// An effect drawn over a cleared target in bands: over transparent black the target takes the
// paint as it is, over any other clear colour it gets source-over. Pictures with every kind of
// alpha, through a pass-through effect (a blur of deviation 0), drawn and filled through a brush.
TEST_F(ByteDrawingTest, EffectsOverAClearedTargetInBands) {
  const UINT32 w = 300, h = 260;  // large enough to be drawn in bands
  const std::vector<Bgra> px = Noise(static_cast<size_t>(w) * h, 23);
  CComPtr<ID2D1Bitmap1> source = Pixels(w, h, px);
  CComPtr<ID2D1Effect> pass = Effect(CLSID_D2D1GaussianBlur);
  pass->SetInput(0, source);
  pass->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 0.0f);
  CComPtr<ID2D1Image> output;
  pass->GetOutput(&output);
  CComPtr<ID2D1ImageBrush> brush;
  D2D1_IMAGE_BRUSH_PROPERTIES props{{0, 0, static_cast<float>(w), static_cast<float>(h)}, D2D1_EXTEND_MODE_CLAMP,
                                    D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_LINEAR};
  ASSERT_HRESULT_SUCCEEDED(m_dc->CreateImageBrush(output, &props, nullptr, &brush));
  const D2D1_COLOR_F clears[] = {{0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 1.0f}, {0.8f, 0.3f, 0.1f, 0.5f}};
  for (int threads : {1, 3}) {
    OrvaneD2DSetThreadCount(threads);
    for (bool fill : {false, true})
      for (const D2D1_COLOR_F& clear : clears) {
        SCOPED_TRACE(::testing::Message() << (fill ? "brush fill" : "draw") << " over alpha " << clear.a << " on "
                                          << threads << " threads");
        CComPtr<ID2D1Bitmap1> target = Target(w, h);
        m_dc->BeginDraw();
        m_dc->SetTarget(target);
        m_dc->Clear(&clear);
        if (fill) {
          D2D1_RECT_F all{0, 0, static_cast<float>(w), static_cast<float>(h)};
          m_dc->FillRectangle(&all, brush);
        } else {
          m_dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
        }
        ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
        m_dc->SetTarget(nullptr);
        const std::vector<Bgra> out = Read(target);
        // What the clear alone stores.
        CComPtr<ID2D1Bitmap1> cleared = Target(1, 1);
        m_dc->BeginDraw();
        m_dc->SetTarget(cleared);
        m_dc->Clear(&clear);
        ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
        m_dc->SetTarget(nullptr);
        const Bgra under = Read(cleared)[0];
        for (size_t i = 0; i < out.size(); ++i) {
          Bgra want;
          for (int c = 0; c < 4; ++c)
            want[c] = static_cast<uint8_t>(std::lround(px[i][c] + under[c] * (255.0 - px[i][3]) / 255.0));
          ASSERT_EQ(out[i], want) << "pixel " << i;
        }
      }
  }
  // A wide blur on several threads goes over the target in bands as its last pass makes them,
  // the cleared value written into each band's rows: the bytes of the same drawing over a target
  // holding that value in every pixel.
  OrvaneD2DSetThreadCount(3);
  CComPtr<ID2D1Effect> wide = Effect(CLSID_D2D1GaussianBlur);
  wide->SetInput(0, source);
  wide->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 6.0f);
  CComPtr<ID2D1Image> blurred;
  wide->GetOutput(&blurred);
  for (const D2D1_COLOR_F& clear : clears) {
    SCOPED_TRACE(::testing::Message() << "wide blur over alpha " << clear.a);
    std::vector<Bgra> drawn[2];
    for (int written : {0, 1}) {
      CComPtr<ID2D1Bitmap1> target = Target(w, h);
      m_dc->BeginDraw();
      m_dc->SetTarget(target);
      m_dc->Clear(&clear);
      ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
      if (written) {
        const std::vector<Bgra> held = Read(target);
        ASSERT_HRESULT_SUCCEEDED(target->CopyFromMemory(nullptr, held.data(), w * 4));
      }
      m_dc->BeginDraw();
      m_dc->SetTarget(target);
      m_dc->DrawImage(blurred, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
      m_dc->SetTarget(nullptr);
      drawn[written] = Read(target);
    }
    EXPECT_EQ(drawn[0], drawn[1]);
  }
  OrvaneD2DSetThreadCount(0);
}

// A picture drawn over the whole of a cleared target, then that target over another one, as a
// layer goes over its background: where every pixel drawn is opaque the second target takes
// the first one's pixels as they are, else they are blended; either way the bytes of a plain
// source-over, and drawing on the first target afterwards leaves the second as it was. One
// pixel short of opaque (the last one, past the rows' eight-pixel steps) and a picture covering
// part of the target must be blended.
TEST_F(ByteDrawingTest, OpaqueDrawingsOverAWholeTargetGoOverAnotherAsTheyAre) {
  const UINT32 w = 301, h = 260;  // drawn in bands; rows off the eight-pixel steps
  std::vector<Bgra> opaque = Noise(static_cast<size_t>(w) * h, 5);
  for (Bgra& p : opaque) p = Bgra{p[0], p[1], p[2], 255};
  std::vector<Bgra> almost = opaque;
  almost.back() = Bgra{10, 20, 30, 254};
  const std::vector<Bgra> background = Noise(static_cast<size_t>(w) * h, 9);
  struct Case {
    const char* what;
    const std::vector<Bgra>* px;
    float right;  // the drawing's right edge
    bool fill;
  };
  const Case cases[] = {{"opaque, filled", &opaque, static_cast<float>(w), true},
                        {"opaque, drawn", &opaque, static_cast<float>(w), false},
                        {"last pixel not opaque", &almost, static_cast<float>(w), true},
                        {"part of the target", &opaque, 150.0f, true}};
  for (int threads : {1, 3}) {
    OrvaneD2DSetThreadCount(threads);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " on " << threads << " threads");
      CComPtr<ID2D1Bitmap1> source = Pixels(w, h, *c.px);
      CComPtr<ID2D1Effect> pass = Effect(CLSID_D2D1GaussianBlur);
      pass->SetInput(0, source);
      pass->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 0.0f);
      CComPtr<ID2D1Image> output;
      pass->GetOutput(&output);
      CComPtr<ID2D1Bitmap1> layer = Target(w, h), under = Pixels(w, h, background), result = Target(w, h);
      m_dc->BeginDraw();
      m_dc->SetTarget(layer);
      m_dc->Clear(nullptr);
      D2D1_RECT_F area{0, 0, c.right, static_cast<float>(h)};
      if (c.fill) {
        CComPtr<ID2D1ImageBrush> brush;
        D2D1_IMAGE_BRUSH_PROPERTIES props{{0, 0, static_cast<float>(w), static_cast<float>(h)}, D2D1_EXTEND_MODE_CLAMP,
                                          D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_LINEAR};
        ASSERT_HRESULT_SUCCEEDED(m_dc->CreateImageBrush(output, &props, nullptr, &brush));
        m_dc->FillRectangle(&area, brush);
      } else {
        m_dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      }
      D2D1_POINT_2U at{0, 0};
      ASSERT_HRESULT_SUCCEEDED(result->CopyFromBitmap(&at, under, nullptr));
      m_dc->SetTarget(result);
      m_dc->DrawImage(layer, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      // The layer's target drawn on again, as the next frame does.
      m_dc->SetTarget(layer);
      const D2D1_COLOR_F red{1, 0, 0, 1};
      m_dc->Clear(&red);
      ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
      m_dc->SetTarget(nullptr);
      const std::vector<Bgra> out = Read(result);
      for (UINT32 y = 0; y < h; ++y)
        for (UINT32 x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          const Bgra& p = x < c.right ? (*c.px)[i] : Bgra{0, 0, 0, 0};
          Bgra want;
          for (int k = 0; k < 4; ++k)
            want[k] = static_cast<uint8_t>(std::lround(p[k] + background[i][k] * (255.0 - p[3]) / 255.0));
          ASSERT_EQ(out[i], want) << "pixel " << x << ", " << y;
        }
    }
  }
  OrvaneD2DSetThreadCount(0);
}

// Outlines and fills through coverage in one colour draw only the pixels they reach, with the
// arithmetic of any other brush: the same drawings through an image brush of that colour store
// the same bytes, over a target of varied pixels and over a cleared one, on one and on three
// threads.
TEST_F(ByteDrawingTest, SolidColourCoverageMatchesAnImageBrushOfThatColour) {
  const UINT32 w = 301, h = 260;  // drawn in bands; rows off the eight-pixel steps
  const std::vector<Bgra> background = Noise(static_cast<size_t>(w) * h, 17);
  // An opaque colour whose channels are whole bytes, so both brushes paint the same floats.
  const D2D1_COLOR_F colour{51.0f / 255.0f, 1.0f, 0.0f, 1.0f};
  const std::vector<Bgra> plain(static_cast<size_t>(w) * h, Bgra{0, 255, 51, 255});
  struct Case {
    const char* what;
    std::function<void(ID2D1DeviceContext*, ID2D1Brush*)> draw;
  };
  const Case cases[] = {
      {"rectangle outline on half pixels",
       [](ID2D1DeviceContext* dc, ID2D1Brush* b) {
         D2D1_RECT_F r{10.5f, 7.25f, 290.0f, 250.5f};
         dc->DrawRectangle(&r, b, 2.5f);
       }},
      {"outline along the target's edges",
       [w, h](ID2D1DeviceContext* dc, ID2D1Brush* b) {
         D2D1_RECT_F r{0.5f, 0.5f, w - 0.5f, h - 0.5f};
         dc->DrawRectangle(&r, b, 1.0f);
       }},
      {"outline reaching past the target",
       [](ID2D1DeviceContext* dc, ID2D1Brush* b) {
         D2D1_RECT_F r{-3.0f, 100.0f, 400.0f, 300.0f};
         dc->DrawRectangle(&r, b, 2.0f);
       }},
      {"slanted line",
       [](ID2D1DeviceContext* dc, ID2D1Brush* b) { dc->DrawLine({3.0f, 250.0f}, {297.0f, 4.5f}, b, 1.5f); }},
      {"fill between pixels",
       [](ID2D1DeviceContext* dc, ID2D1Brush* b) {
         D2D1_RECT_F r{20.3f, 30.6f, 180.2f, 70.9f};
         dc->FillRectangle(&r, b);
       }},
  };
  for (int threads : {1, 3}) {
    OrvaneD2DSetThreadCount(threads);
    for (bool cleared : {false, true})
      for (float opacity : {1.0f, 0.5f})
        for (const Case& c : cases) {
          SCOPED_TRACE(::testing::Message() << c.what << (cleared ? " over a cleared target" : "") << " at opacity "
                                            << opacity << " on " << threads << " threads");
          CComPtr<ID2D1SolidColorBrush> solid;
          ASSERT_HRESULT_SUCCEEDED(m_dc->CreateSolidColorBrush(&colour, nullptr, &solid));
          solid->SetOpacity(opacity);
          CComPtr<ID2D1ImageBrush> image;
          D2D1_IMAGE_BRUSH_PROPERTIES props{{0, 0, static_cast<float>(w), static_cast<float>(h)},
                                            D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                            D2D1_INTERPOLATION_MODE_LINEAR};
          ASSERT_HRESULT_SUCCEEDED(m_dc->CreateImageBrush(Pixels(w, h, plain), &props, nullptr, &image));
          image->SetOpacity(opacity);
          std::vector<Bgra> drawn[2];
          for (int k = 0; k < 2; ++k) {
            CComPtr<ID2D1Bitmap1> target = Target(w, h);
            ASSERT_HRESULT_SUCCEEDED(target->CopyFromMemory(nullptr, background.data(), w * 4));
            m_dc->BeginDraw();
            m_dc->SetTarget(target);
            const D2D1_COLOR_F grey{0.3f, 0.3f, 0.3f, 1.0f};
            if (cleared) m_dc->Clear(&grey);
            c.draw(m_dc, k == 0 ? static_cast<ID2D1Brush*>(solid) : static_cast<ID2D1Brush*>(image));
            ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
            m_dc->SetTarget(nullptr);
            drawn[k] = Read(target);
          }
          ASSERT_EQ(drawn[0].size(), drawn[1].size());
          for (size_t i = 0; i < drawn[0].size(); ++i)
            ASSERT_EQ(drawn[0][i], drawn[1][i]) << "pixel " << i % w << ", " << i / w;
          EXPECT_TRUE(drawn[0] != (cleared ? std::vector<Bgra>(drawn[0].size(), drawn[0][0]) : background));
        }
  }
  OrvaneD2DSetThreadCount(0);
}
