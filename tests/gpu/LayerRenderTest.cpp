/*
 * Renders small layers over a background with RenderLayerImage and compares the pixels read back
 * with values worked out by hand. A test makes its bitmaps, lets Record() fill in a record that
 * covers the whole background, changes the fields it is about and passes it to Render(), which
 * draws between BeginDraw and EndDraw and reads the result through a DIB. Bitmaps, effects and
 * renders in a test share the fixture's one context. Pixels are premultiplied throughout, and
 * masks use only the alpha byte.
 */
#include <d2d1helper.h>

#include "GpuTestBase.h"
#include "LayerImageRendering.h"

namespace {

typedef std::array<uint8_t, 4> LayerPx;  // premultiplied B, G, R, A

}  // namespace

class LayerRenderTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    // Needs the manager, so the base SetUp runs first. The ASSERT leaves SetUp before the null
    // wrapper would be used.
    m_wrapper = Context();
    ASSERT_TRUE(m_wrapper);
    // Attach takes over the reference that GetDeviceContext hands out without adding one, so the
    // Release in TearDown balances it.
    m_dc.Attach(m_wrapper->GetDeviceContext());
  }
  void TearDown() override {
    // Both go before the base TearDown destroys the manager they came from.
    m_dc.Release();
    m_wrapper.reset();
    GpuTest::TearDown();
  }
  // px holds w * h pixels in row order, top row first. For an A8 bitmap just the alpha of each
  // pixel is stored, so masks can be written as LayerPx too. At 96 DPI one unit is one pixel.
  CComPtr<ID2D1Bitmap1> Bitmap(UINT32 w, UINT32 h, const std::vector<LayerPx>& px,
                               DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM) {
    CComPtr<ID2D1Bitmap1> b;
    D2D1_BITMAP_PROPERTIES1 props{{format, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_NONE, nullptr};
    UINT32 bpp = format == DXGI_FORMAT_A8_UNORM ? 1 : 4;
    std::vector<uint8_t> bytes;
    for (const LayerPx& p : px)
      if (bpp == 1) bytes.push_back(p[3]);
      else bytes.insert(bytes.end(), p.begin(), p.end());
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, bytes.data(), w * bpp, &props, &b));
    return b;
  }
  // Gives one LayerPx per pixel, so (x, y) is at y * width + x. Pixels of an 8-bit DIB come back
  // as alpha with zero colour, the same form Bitmap() takes for masks. The result is empty if no
  // DIB could be made, which is why some tests assert the size before they index.
  std::vector<LayerPx> Read(ID2D1Bitmap1* b) {
    CDIBHandle dib;
    m_wrapper->GetDIBFromD2DBitmap(dib, b, false);
    std::vector<LayerPx> out;
    if (dib.IsNull()) return out;
    D2D1_SIZE_U s = b->GetPixelSize();
    for (UINT32 y = 0; y < s.height; ++y)
      for (UINT32 x = 0; x < s.width; ++x) {
        if (dib->GetBitCount() == 8) {
          out.push_back(LayerPx{0, 0, 0, dib->GetBits()[y * dib->GetStride() + x]});
        } else {
          LayerPx p;
          memcpy(p.data(), dib->GetBits() + y * dib->GetStride() + x * 4, 4);
          out.push_back(p);
        }
      }
    return out;
  }
  // Fields not set here keep the record's defaults; the tests change them afterwards.
  LayerRenderRecord Record(ID2D1Bitmap1* background, ID2D1Bitmap1* source) {
    LayerRenderRecord r;
    r.context = m_wrapper;
    r.background = background;
    r.source = source;
    D2D1_SIZE_U s = background->GetPixelSize();
    r.rect = RECT{0, 0, static_cast<LONG>(s.width), static_cast<LONG>(s.height)};
    return r;
  }
  std::vector<LayerPx> Render(const LayerRenderRecord& r) {
    m_wrapper->BeginDraw();
    CComPtr<ID2D1Bitmap1> out = RenderLayerImage(r);
    // Direct2D collects drawing errors and reports them at EndDraw, so a failed draw call shows up
    // here.
    EXPECT_HRESULT_SUCCEEDED(m_wrapper->EndDraw());
    EXPECT_TRUE(out);
    if (!out) return {};
    return Read(out);
  }
  CComPtr<ID2D1Effect> Effect(REFCLSID id) {
    CComPtr<ID2D1Effect> e;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateEffect(id, &e));
    return e;
  }
  // Each inner list becomes one chain, and each pair one node of effect and input index. The pairs
  // hold plain pointers, so the caller's CComPtr must keep the effects alive during the call. An
  // empty inner list still adds a chain, one without nodes.
  std::shared_ptr<CAdjustmentLayerEffectChainList> Chains(std::initializer_list<std::vector<std::pair<ID2D1Effect*, int>>> chains) {
    auto list = std::make_shared<CAdjustmentLayerEffectChainList>();
    for (const auto& nodes : chains) {
      auto chain = CAdjustmentLayerEffectChain::Make();
      for (const auto& n : nodes) {
        auto node = CAdjustmentLayerEffect::Make();
        node->effect = n.first;
        node->inputIndex = n.second;
        chain->nodes.push_back(node);
      }
      list->push_back(chain);
    }
    return list;
  }

  std::shared_ptr<CDirect2DContextWrapper> m_wrapper;
  CComPtr<ID2D1DeviceContext> m_dc;
};

TEST_F(LayerRenderTest, IdentityLayerIsCompositedAndHalfOpacityAverages) {
  std::vector<LayerPx> bg(4 * 2, LayerPx{0, 0, 200, 255}), src(4 * 2, LayerPx{100, 0, 0, 255});
  src[0] = LayerPx{0, 0, 0, 0};  // a transparent source pixel shows the background
  CComPtr<ID2D1Bitmap1> background = Bitmap(4, 2, bg), source = Bitmap(4, 2, src);
  LayerRenderRecord r = Record(background, source);
  std::vector<LayerPx> out = Render(r);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], (LayerPx{0, 0, 200, 255}));
  EXPECT_EQ(out[1], (LayerPx{100, 0, 0, 255}));
  r.opacity = 0.5f;
  out = Render(r);
  // Half of each: blue 0.5 x 100 = 50, red 0.5 x 200 = 100, and alpha stays 255 over an opaque
  // background.
  EXPECT_EQ(out[1], (LayerPx{50, 0, 100, 255}));
  // The context's target and transform are as they were.
  CComPtr<ID2D1Image> target;
  // The fixture never sets a target, so a pointer here would be one that the render left behind.
  m_dc->GetTarget(&target);
  EXPECT_FALSE(target);
}

TEST_F(LayerRenderTest, TransformMovesTheLayer) {
  std::vector<LayerPx> bg(4 * 3, LayerPx{0, 0, 0, 255});
  CComPtr<ID2D1Bitmap1> background = Bitmap(4, 3, bg), source = Bitmap(1, 1, {LayerPx{255, 255, 255, 255}});
  LayerRenderRecord r = Record(background, source);
  r.transform = D2D1::Matrix3x2F::Translation(2, 1);
  std::vector<LayerPx> out = Render(r);
  // Moved 2 right and 1 down, the single pixel lands at column 2 of row 1; index 0 keeps the
  // background.
  EXPECT_EQ(out[1 * 4 + 2], (LayerPx{255, 255, 255, 255}));
  EXPECT_EQ(out[0], (LayerPx{0, 0, 0, 255}));
  // The left matrix applies first: the pixel grows to 2 x 2 and then moves right by 1, covering
  // columns 1 and 2 of rows 0 and 1. In the other order the move would be doubled as well, to
  // column 2.
  r.transform = D2D1::Matrix3x2F::Scale(2, 2) * D2D1::Matrix3x2F::Translation(1, 0);
  out = Render(r);
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < 3; ++x) EXPECT_EQ(out[y * 4 + x], (LayerPx{255, 255, 255, 255})) << x << "," << y;
  EXPECT_EQ(out[2 * 4 + 1], (LayerPx{0, 0, 0, 255}));
}

TEST_F(LayerRenderTest, EveryBlendCodeThroughTheLayer) {
  // Backdrop RGB (0.8, 0.4, 0.2) and layer RGB (0.5, 0.6, 0.1), both opaque; the expected values
  // are the blend formulas of the mapped mode.
  auto px = [](double r, double g, double b) {
    // Adding 0.5 rounds to the nearest byte, so 0.5 becomes 128 and 0.8 becomes 204. The arguments
    // are in R, G, B order, the stored bytes in B, G, R, A.
    return LayerPx{static_cast<uint8_t>(b * 255 + 0.5), static_cast<uint8_t>(g * 255 + 0.5),
                   static_cast<uint8_t>(r * 255 + 0.5), 255};
  };
  CComPtr<ID2D1Bitmap1> background = Bitmap(1, 1, {px(0.8, 0.4, 0.2)}), source = Bitmap(1, 1, {px(0.5, 0.6, 0.1)});
  struct {
    int code;
    double r, g, b;
  } cases[] = {
      {0, 0.5, 0.6, 0.1},        {1, 0.9, 0.76, 0.28},      {2, 0.4, 0.24, 0.02},       {3, 1.0, 1.0, 0.3},
      {4, 0.3, 0.0, 0.0},        {5, 0.8, 0.48, 0.04},      {6, 0.3, 0.2, 0.1},         {7, 0.5, 0.4, 0.1},
      {8, 0.8, 0.6, 0.2},        {9, 0.8, 0.52, 0.04},      {16, 0.5, 0.52, 0.26},      {17, 0.8, 0.5, 0.0},
      {18, 0.8, 0.4, 0.2},       {19, 0.8, 0.6, 0.0},       {21, 0.3, 0.0, 0.1},        {22, 1.0, 0.4 / 0.6, 1.0},
      {23, 0.8, 0.4, 0.2},       {24, 0.5, 0.6, 0.1},       {25, 0.5, 0.4, 0.1},        {26, 0.5, 0.4, 0.1},
      {28, 0.9, 0.76, 0.28},     {99, 0.5, 0.4, 0.1},
  };
  for (const auto& c : cases) {
    LayerRenderRecord r = Record(background, source);
    r.blendMode = c.code;
    std::vector<LayerPx> out = Render(r);
    ASSERT_EQ(out.size(), 1u);
    LayerPx want = px(c.r, c.g, c.b);
    // Both inputs and the result are rounded to bytes, so a difference of 2 is allowed.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[0][k], want[k], 2) << "code " << c.code << " channel " << k;
  }
  // Soft light, hue, saturation, colour and luminosity on colours with easy results: a grey layer
  // takes the backdrop's colour out (saturation 0) and keeps its luminosity under hue.
  CComPtr<ID2D1Bitmap1> grey = Bitmap(1, 1, {px(0.5, 0.5, 0.5)});
  LayerRenderRecord r = Record(background, grey);
  r.blendMode = 12;  // Saturation: the backdrop with no saturation at its own luminosity 0.498
  std::vector<LayerPx> out = Render(r);
  // The luminosity is 0.3 x 0.8 + 0.59 x 0.4 + 0.11 x 0.2 = 0.498, and 0.498 x 255 is 127. Red and
  // blue must meet there, from 204 and 51 in the backdrop.
  EXPECT_NEAR(out[0][2], 127, 2);
  EXPECT_NEAR(out[0][0], 127, 2);
  r.blendMode = 10;  // SoftLight with a 0.5 layer leaves the backdrop
  out = Render(r);
  EXPECT_NEAR(out[0][2], 204, 2);
  EXPECT_NEAR(out[0][1], 102, 2);
  r.blendMode = 14;  // Luminosity of grey 0.5 onto the backdrop: shift by 0.002
  out = Render(r);
  EXPECT_NEAR(out[0][2], 204, 2);
  r.blendMode = 11;  // Hue of a grey layer: no hue, so grey at the backdrop's luminosity
  out = Render(r);
  // Equal blue and red show that the backdrop's colour is gone, whatever the exact brightness.
  EXPECT_NEAR(out[0][0], out[0][2], 1);
  r.blendMode = 13;  // Colour of a grey layer: grey at the backdrop's luminosity as well
  out = Render(r);
  EXPECT_NEAR(out[0][1], 127, 2);
  r.blendMode = 20;  // HardMix
  out = Render(r);
  // Backdrop red 0.8 and layer red 0.5 add up to more than 1, where hard mix goes to full.
  EXPECT_EQ(out[0][2], 255);
  r.blendMode = 15;  // Dissolve of an opaque layer: the layer everywhere
  out = Render(r);
  EXPECT_NEAR(out[0][2], 128, 1);
}

TEST_F(LayerRenderTest, MaskIsUsedAsItIsOrFeathered) {
  const UINT32 w = 40, h = 8;
  std::vector<LayerPx> bg(w * h, LayerPx{0, 0, 0, 255}), src(w * h, LayerPx{255, 255, 255, 255});
  std::vector<LayerPx> maskPx(w * h, LayerPx{0, 0, 0, 0});
  // The mask is opaque in columns 0 to 19 and clear from 20 on.
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w / 2; ++x) maskPx[y * w + x] = LayerPx{0, 0, 0, 255};
  CComPtr<ID2D1Bitmap1> background = Bitmap(w, h, bg), source = Bitmap(w, h, src),
                        mask = Bitmap(w, h, maskPx, DXGI_FORMAT_A8_UNORM);
  LayerRenderRecord r = Record(background, source);
  r.mask = mask;
  std::vector<LayerPx> sharp = Render(r);
  // The mask is stretched over the destination, which is half a pixel larger than the layer.
  EXPECT_EQ(sharp[4 * w + 18][0], 255);
  // Columns 18 and 22 keep clear of the edge at 20, which the stretch from 40 to 40.5 moves only
  // to about 20.25.
  EXPECT_EQ(sharp[4 * w + 22][0], 0);
  // Radius times scale is the deviation of the blur, here 10 x 1.
  r.featherRadius = 10;
  r.featherScale = 1.0f;
  std::vector<LayerPx> soft = Render(r);
  // A step blurred with deviation 10: about half at the edge, falling off over about two deviations.
  EXPECT_GT(soft[4 * w + 19][0], soft[4 * w + 20][0]);
  // Column 19 has its centre at 19.5, 0.075 deviations inside the edge at 20.25: Phi(0.075) is
  // 0.53, times 255 about 135. Column 20 lies 0.025 outside, which gives 0.49 and about 125.
  EXPECT_NEAR(soft[4 * w + 19][0], 135, 20);
  EXPECT_NEAR(soft[4 * w + 20][0], 125, 20);
  // This also shows that the mask does not fade at its own border. If the outside counted as
  // clear, the left border 10.5 pixels away would take off another 0.15, about 37, more than the
  // tolerance allows.
  EXPECT_NEAR(soft[4 * w + 10][0], 212, 20);  // about Phi(0.95) of the way
  EXPECT_GT(soft[4 * w + 30][0], 0);
  EXPECT_LT(soft[4 * w + 10][0], 255);
}

TEST_F(LayerRenderTest, CreateFeatheredMaskFlipsAndBlurs) {
  std::vector<LayerPx> px(3 * 2, LayerPx{0, 0, 0, 0});
  // The one covered pixel is at the left of the top row, so a vertical flip moves it to index 3,
  // the left of the second row.
  px[0] = LayerPx{0, 0, 0, 200};
  CComPtr<ID2D1Bitmap1> mask = Bitmap(3, 2, px, DXGI_FORMAT_A8_UNORM);
  m_wrapper->BeginDraw();
  CComPtr<ID2D1Bitmap1> same = CreateFeatheredMask(mask, m_wrapper, 0, false);
  CComPtr<ID2D1Bitmap1> flipped = CreateFeatheredMask(mask, m_wrapper, 0, true);
  m_wrapper->EndDraw();
  // With no radius and no flip there is nothing to draw, and the caller gets the same bitmap back,
  // not a copy.
  EXPECT_EQ(same.p, mask.p);
  ASSERT_TRUE(flipped);
  EXPECT_EQ(flipped->GetPixelFormat().format, DXGI_FORMAT_A8_UNORM);
  std::vector<LayerPx> out = Read(flipped);
  EXPECT_EQ(out[3][3], 200);
  EXPECT_EQ(out[0][3], 0);
  // Without a mask the result is null even when a radius is given.
  EXPECT_FALSE(CreateFeatheredMask(nullptr, m_wrapper, 3, false));
}

TEST_F(LayerRenderTest, ChainsWireBehindTheSourceAndSkipNegativeInputs) {
  std::vector<LayerPx> bg(2 * 1, LayerPx{0, 0, 0, 255});
  CComPtr<ID2D1Bitmap1> background = Bitmap(2, 1, bg), source = Bitmap(2, 1, {LayerPx{0, 0, 100, 255}, LayerPx{0, 0, 100, 255}});
  // Arithmetic composites that each double their input 0: two chains double twice.
  auto doubler = [&] {
    CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1ArithmeticComposite);
    // The second coefficient is the factor of input 0 and the other three are 0, so the output is
    // 2 x input 0.
    fx->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0, 2, 0, 0});
    return fx;
  };
  CComPtr<ID2D1Effect> a = doubler(), b = doubler(), skipped = doubler();
  LayerRenderRecord r = Record(background, source);
  // One node in each of two chains: red goes 100, 200, 400. A result of 200 would mean that the
  // second chain was fed from the source instead of from the first.
  r.chains = Chains({{{a, 0}}, {{b, 0}}});
  std::vector<LayerPx> out = Render(r);
  EXPECT_EQ(out[0][2], 255);  // 400 clamped
  CComPtr<ID2D1Image> fed;
  b->GetInput(0, &fed);
  EXPECT_TRUE(fed);  // the first chain's output

  CComPtr<ID2D1Effect> c = doubler();
  // Both nodes sit in one chain. If the one with index -1 were wired in, red would reach 400 and
  // clamp to 255, so 200 shows that it was passed over.
  r.chains = Chains({{{c, 0}, {skipped, -1}}});
  out = Render(r);
  EXPECT_EQ(out[0][2], 200);
  CComPtr<ID2D1Image> none;
  // The effect itself is left untouched as well: its input 0 is still unset after the render.
  skipped->GetInput(0, &none);
  EXPECT_FALSE(none);

  // Chains with no nodes, or made only of skipped nodes, draw the source unchanged.
  r.chains = Chains({{}, {{skipped, -1}}});
  out = Render(r);
  EXPECT_EQ(out[0][2], 100);
}

TEST_F(LayerRenderTest, ChainsWithATransformTakeTheMaskIntoOutputSpace) {
  std::vector<LayerPx> bg(8, LayerPx{0, 0, 0, 255});
  std::vector<LayerPx> maskPx(8, LayerPx{0, 0, 0, 0});
  // The mask covers columns 0 to 3 of 8, while the source is white everywhere, so the mask alone
  // decides where white shows.
  for (int x = 0; x < 4; ++x) maskPx[x] = LayerPx{0, 0, 0, 255};
  CComPtr<ID2D1Bitmap1> background = Bitmap(8, 1, bg), source = Bitmap(8, 1, std::vector<LayerPx>(8, LayerPx{255, 255, 255, 255}));
  CComPtr<ID2D1Bitmap1> mask = Bitmap(8, 1, maskPx, DXGI_FORMAT_A8_UNORM);
  LayerRenderRecord r = Record(background, source);
  r.mask = mask;
  r.transform = D2D1::Matrix3x2F::Translation(2, 0);
  // A list with one empty chain changes no pixels, but it is not null, and that is enough to take
  // the path for chains.
  r.chains = Chains({{}});
  // The mask moves by the transform (to pixels 2..5); the content is drawn without it.
  std::vector<LayerPx> out = Render(r);
  EXPECT_EQ(out[1][0], 0);
  EXPECT_EQ(out[4][0], 255);
  EXPECT_EQ(out[7][0], 0);
  r.chains = nullptr;  // without chains the whole layer moves, mask and content
  // The content now covers columns 2 to 7 and the mask still limits it to 2 to 5. Pixel 7 is
  // therefore black because of the mask, and pixel 1 lies outside both.
  out = Render(r);
  EXPECT_EQ(out[1][0], 0);
  EXPECT_EQ(out[4][0], 255);
  EXPECT_EQ(out[7][0], 0);
}

TEST_F(LayerRenderTest, NarrowerRectScalesTheBackgroundAndFailuresGiveNull) {
  std::vector<LayerPx> bg(16 * 8, LayerPx{0, 200, 0, 255});
  // The source is fully transparent, so the output is the background alone and shows how that was
  // scaled.
  CComPtr<ID2D1Bitmap1> background = Bitmap(16, 8, bg), source = Bitmap(1, 1, {LayerPx{0, 0, 0, 0}});
  LayerRenderRecord r = Record(background, source);
  // With useRect set, the rect gives the output size: 8 x 4 from a background of 16 x 8.
  r.useRect = 1;
  r.rect = RECT{0, 0, 8, 4};
  m_wrapper->BeginDraw();
  CComPtr<ID2D1Bitmap1> out = RenderLayerImage(r);
  m_wrapper->EndDraw();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetPixelSize().width, 8u);
  std::vector<LayerPx> px = Read(out);
  // Row 2, column 4 is in the middle of the output, away from blending at its borders.
  EXPECT_NEAR(px[2 * 8 + 4][1], 200, 10);  // the background at half size

  LayerRenderRecord missing = Record(background, source);
  missing.source.Release();
  missing.chains = Chains({{}});
  EXPECT_FALSE(RenderLayerImage(missing));
  // The source is put back first, so the missing background is the only reason left for a null
  // result.
  missing.source = source;
  missing.background.Release();
  EXPECT_FALSE(RenderLayerImage(missing));
}

TEST_F(LayerRenderTest, PooledLayerTargetsSettleAtOnePerLayer) {
  std::vector<LayerPx> bg(4 * 4, LayerPx{0, 0, 0, 255});
  CComPtr<ID2D1Bitmap1> background = Bitmap(4, 4, bg), source = Bitmap(4, 4, bg);
  LayerRenderRecord r = Record(background, source);
  r.pooledFirstTarget = 1;
  for (int frame = 0; frame < 3; ++frame) {
    m_wrapper->BeginDraw();
    // a is still held while b is rendered, so the second call cannot use the same target and the
    // pool grows to 2. Both are let go at the end of the loop body and the next frame takes them
    // again; without reuse three frames would leave 6.
    CComPtr<ID2D1Bitmap1> a = RenderLayerImage(r), b = RenderLayerImage(r);
    m_wrapper->EndDraw();
  }
  EXPECT_EQ(m_wrapper->GetPoolSize(), 2u);
}

TEST_F(LayerRenderTest, LargeLayersComposeTheSameOnOneAndSeveralWorkers) {
  const UINT32 w = 320, h = 240;
  std::vector<LayerPx> bg(w * h), src(w * h);
  // None of the periods 251, 127, 200 and 97 divides the width of 320, so neighbouring rows differ
  // and a row put in the wrong place changes the result. The source's colours stay at 199 or less,
  // within its alpha of 200, as premultiplied pixels require.
  for (UINT32 i = 0; i < w * h; ++i) {
    bg[i] = LayerPx{static_cast<uint8_t>(i % 251), static_cast<uint8_t>(i % 127), 90, 255};
    src[i] = LayerPx{40, static_cast<uint8_t>(i % 200), static_cast<uint8_t>(i % 97), 200};
  }
  CComPtr<ID2D1Bitmap1> background = Bitmap(w, h, bg), source = Bitmap(w, h, src);
  LayerRenderRecord r = Record(background, source);
  r.opacity = 0.6f;
  r.blendMode = 2;  // Multiply
  OrvaneD2DSetThreadCount(1);
  std::vector<LayerPx> one = Render(r);
  OrvaneD2DSetThreadCount(4);
  std::vector<LayerPx> four = Render(r);
  // Compared exactly and over all pixels: how the work is divided must not change even the
  // rounding.
  EXPECT_EQ(one, four);
  // Multiply of the layer (alpha 200 x 0.6) over the opaque background, blue channel of pixel 0:
  // as = 0.4706, b 0, s 40/255 premultiplied at 200 -> straight 0.2, times 0.6.
  double as = 200 / 255.0 * 0.6, sb = 40 / 255.0 * 0.6, cb = 0.0;
  // The first term is zero because the background is opaque, the other two because its blue at
  // pixel 0 is 0. The expected value is therefore 0.
  double blue = sb * (1 - 1) + cb * (1 - as) + as * 1 * (cb * (sb / as));
  EXPECT_NEAR(one[0][0], blue * 255, 1);
  EXPECT_EQ(one[0][3], 255);
}

// The mapping needs no device, so this test runs without the fixture. Codes 25 to 27 and the
// unknown -1 give darken, and 28 is a second code for screen.
TEST(BlendModeTableTest, CodesMapAsTheProgramNamesThem) {
  struct {
    int code;
    D2D1_BLEND_MODE mode;
  } cases[] = {{1, D2D1_BLEND_MODE_SCREEN},        {2, D2D1_BLEND_MODE_MULTIPLY},     {3, D2D1_BLEND_MODE_LINEAR_DODGE},
               {4, D2D1_BLEND_MODE_LINEAR_BURN},   {5, D2D1_BLEND_MODE_OVERLAY},      {6, D2D1_BLEND_MODE_DIFFERENCE},
               {7, D2D1_BLEND_MODE_DARKEN},        {8, D2D1_BLEND_MODE_LIGHTEN},      {9, D2D1_BLEND_MODE_HARD_LIGHT},
               {10, D2D1_BLEND_MODE_SOFT_LIGHT},   {11, D2D1_BLEND_MODE_HUE},         {12, D2D1_BLEND_MODE_SATURATION},
               {13, D2D1_BLEND_MODE_COLOR},        {14, D2D1_BLEND_MODE_LUMINOSITY},  {15, D2D1_BLEND_MODE_DISSOLVE},
               {16, D2D1_BLEND_MODE_EXCLUSION},    {17, D2D1_BLEND_MODE_VIVID_LIGHT}, {18, D2D1_BLEND_MODE_PIN_LIGHT},
               {19, D2D1_BLEND_MODE_LINEAR_LIGHT}, {20, D2D1_BLEND_MODE_HARD_MIX},    {21, D2D1_BLEND_MODE_SUBTRACT},
               {22, D2D1_BLEND_MODE_DIVISION},     {23, D2D1_BLEND_MODE_DARKER_COLOR}, {24, D2D1_BLEND_MODE_LIGHTER_COLOR},
               {25, D2D1_BLEND_MODE_DARKEN},       {26, D2D1_BLEND_MODE_DARKEN},      {27, D2D1_BLEND_MODE_DARKEN},
               {28, D2D1_BLEND_MODE_SCREEN},       {-1, D2D1_BLEND_MODE_DARKEN}};
  for (const auto& c : cases) EXPECT_EQ(BlendModeToD2DBlendMode(c.code), c.mode) << c.code;
}

TEST_F(LayerRenderTest, PlainLayerOverItsBackgroundMatchesTheCompositeEffect) {
  // An opaque background premultiplies to itself, so marking it straight sends it through the
  // premultiply and composite effects; marked premultiplied it takes the plain copy and draw.
  std::vector<LayerPx> bg, src;
  for (int i = 0; i < 6 * 4; ++i) {
    // Steps of 41 modulo 256 spread the alphas from clear to nearly opaque. The colours are a / 2,
    // a / 3 and a, none above the alpha, so the pixels are valid premultiplied ones.
    uint8_t a = static_cast<uint8_t>(i * 41 % 256);
    bg.push_back(LayerPx{static_cast<uint8_t>(i * 9), static_cast<uint8_t>(255 - i * 5), static_cast<uint8_t>(i * 3), 255});
    src.push_back(LayerPx{static_cast<uint8_t>(a / 2), static_cast<uint8_t>(a / 3), a, a});
  }
  CComPtr<ID2D1Bitmap1> background = Bitmap(6, 4, bg), source = Bitmap(6, 4, src);
  // The second matrix maps y to 4 - y, a vertical flip within the height of 4. The third moves the
  // layer partly off the target, so clipping is compared too.
  const D2D1_MATRIX_3X2_F transforms[] = {D2D1::Matrix3x2F::Identity(), D2D1_MATRIX_3X2_F{{{1, 0, 0, -1, 0, 4}}},
                                          D2D1::Matrix3x2F::Translation(-2, 1)};
  for (float opacity : {1.0f, 0.6f})
    for (const D2D1_MATRIX_3X2_F& t : transforms) {
      LayerRenderRecord r = Record(background, source);
      r.transform = t;
      r.opacity = opacity;
      r.backgroundPremultiplied = 1;
      std::vector<LayerPx> plain = Render(r);
      r.backgroundPremultiplied = 0;
      std::vector<LayerPx> composite = Render(r);
      ASSERT_EQ(plain.size(), 24u);
      EXPECT_EQ(plain, composite) << opacity << ": " << t.dx << "," << t.dy << "," << t.m22;
      // Guards against a match in which neither path drew the layer.
      EXPECT_NE(plain, bg);
    }
}
