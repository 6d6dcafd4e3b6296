/*
 * Renders small layer stacks through CMXLayerRenderer and checks the resulting pixels, along with
 * the layer record's bitmap cache and the renderer's static helpers. A typical test puts clips on
 * the fixture's stack with AddClip, calls Render for a Direct2D bitmap, copies it to a DIB with
 * ReadBack and probes single pixels with PixelAt and Near. Probe points sit just inside and just
 * outside an expected edge, so an offset of a pixel or two shows up. The watermark tests extend
 * the fixture with a temporary folder and an options object, which have to be set up and torn down
 * in a fixed order.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "AppServices.h"
#include "CaptionOptions.h"
#include "FilterPropertyBlackWhite.h"
#include "FilterPropertyBlur.h"
#include "FilterPropertyExposure.h"
#include "FilterPropertyLCE.h"
#include "LayerRendererTestBase.h"
#include "LockedOptions.h"
#include "Options.h"
#include "PropertyLayer.h"
#include "WatermarkOptions.h"
#include "atlimage.h"
#include "support/TestPlugInHost.h"
#include "support/TestTempFolder.h"

namespace {

const COLORREF kRendererRed = RGB(255, 0, 0);
// The fixture's canvas background has this colour, so a blue pixel in these tests means that
// nothing was drawn there.
const COLORREF kRendererBlue = RGB(0, 0, 255);

// The translation is applied after the zoom, so x and y are the canvas position of the picture's
// corner whatever the zoom is. Opacity is a percentage: 100 is opaque and 50 mixes half of the
// background in.
CImageProperty RendererPlacedAt(float x, float y, float zoom, int opacity, int blend) {
  CImageProperty property;
  property.SetMatrix(CImageMatrix{zoom, 0, 0, zoom, x, y}, 0, 0);
  property.SetOpacity(opacity);
  property.SetBlendMode(blend);
  return property;
}

// Counts of a COM object seen through AddRef/Release.
ULONG RendererRefCount(IUnknown* object) {
  // Release returns the count left after it, which equals the count before the AddRef. Other
  // holders are included, so callers compare two readings instead of expecting an absolute number.
  object->AddRef();
  return object->Release();
}

}  // namespace

TEST_F(LayerRendererTest, NewLayerRecordAndCachedBitmapReferences) {
  CMXLayer layer;
  EXPECT_EQ(layer.GetAlignId(), -1);
  EXPECT_TRUE(layer.GetName().IsEmpty());
  // The starting values differ from the expected 1/1 and 0,0, so a getter that leaves its outputs
  // unwritten fails the checks.
  int32_t num = 0, den = 0, x = 1, y = 1;
  layer.GetZoom(num, den);
  layer.GetOffset(x, y);
  EXPECT_EQ(num, 1);
  EXPECT_EQ(den, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(layer.IsShown());
  EXPECT_TRUE(layer.IsImageReady());
  EXPECT_FALSE(layer.GetCachedBitmap());
  EXPECT_EQ(layer.GetCachedBitmapValid(), 0);
  EXPECT_TRUE(layer.GetMatrix().IsIdentity());
  // The id stored here is the one GetAlignId reads; -1 above is its value while none has been set.
  layer.SetElementId(7);
  EXPECT_EQ(layer.GetAlignId(), 7);

  CComPtr<ID2D1Bitmap1> bitmap =
      CMXLayerRenderer::CreateFilledBitmap(m_context, SIZE{4, 4}, D2D1_COLOR_F{1, 0, 0, 1}, DXGI_FORMAT_B8G8R8A8_UNORM);
  ASSERT_TRUE(bitmap);
  // The baseline covers the references held outside the layer. The checks that follow expect it
  // plus one while the layer holds the bitmap, and the bare baseline once the layer has let go.
  ULONG alone = RendererRefCount(bitmap);
  layer.SetCachedBitmap(bitmap);
  EXPECT_EQ(RendererRefCount(bitmap), alone + 1);
  layer.SetCachedBitmap(bitmap);
  EXPECT_EQ(RendererRefCount(bitmap), alone + 1) << "the same bitmap again keeps one reference of the layer";
  layer.InvalidateCachedBitmap();
  EXPECT_EQ(layer.GetCachedBitmapValid(), 0);
  EXPECT_EQ(layer.GetCachedBitmap().p, bitmap.p) << "invalidating keeps the bitmap";
  // Setting null drops the layer's reference yet marks the cache valid. The valid flag therefore
  // doesn't promise a bitmap, and code that reads the cache has to test both.
  layer.SetCachedBitmap(nullptr);
  EXPECT_EQ(RendererRefCount(bitmap), alone);
  EXPECT_EQ(layer.GetCachedBitmapValid(), 1);
  EXPECT_FALSE(layer.GetCachedBitmap());

  // A point is stored first so that the empty list has something to replace; on a fresh layer the
  // check would pass even if an empty list were ignored.
  layer.SetAlignPoints({MXLayerPoint{1, 2}});
  layer.SetAlignPoints({});
  EXPECT_TRUE(layer.GetAlignPoints().empty());
  CImageProperty property;
  layer.SetImageProperty(&property);
  // An angle beyond the range is clamped, not wrapped: 200 degrees reads back as 180, where
  // wrapping would give -160.
  layer.SetRotation(200.0f);
  EXPECT_FLOAT_EQ(layer.GetRotation(), 180.0f);
}

// A renderer without a stack and a call without a context both return no bitmap. An empty stack is
// a valid input and gives a full frame of background.
TEST_F(LayerRendererTest, NoStackOrContextGivesNoFrameAndAnEmptyStackTheBackground) {
  CMXLayerRenderer lonely;
  m_context->BeginDraw();
  EXPECT_FALSE(lonely.RenderFrame(m_context, SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(), 0));
  EXPECT_FALSE(m_renderer.RenderFrame(nullptr, SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(), 0));
  m_context->EndDraw();

  CDIBHandle frame = ReadBack(Render());
  ASSERT_FALSE(frame.IsNull());
  EXPECT_EQ(frame->GetWidth(), 64);
  EXPECT_EQ(frame->GetHeight(), 48);
  EXPECT_TRUE(Near(PixelAt(frame, 0, 0), Opaque(kRendererBlue)));
  EXPECT_TRUE(Near(PixelAt(frame, 63, 47), Opaque(kRendererBlue)));

  // The background colour comes from this service. Without it the frame falls back to opaque
  // black, so the alpha of 255 matters here as much as the zeros.
  m_app.Clear(AppCanvasSettingsSource);
  frame = ReadBack(Render());
  ASSERT_FALSE(frame.IsNull()) << "no open document still gives a frame";
  EXPECT_TRUE(Near(PixelAt(frame, 10, 10), RendererPx{0, 0, 0, 255}));
}

TEST_F(LayerRendererTest, LayerPlacementScaleAndOpacity) {
  // One placement of a 16 x 8 red picture: the point inside has to show the expected mix and the
  // point outside the plain background.
  struct Case {
    float x, y, zoom;
    int opacity;
    POINT offset;
    float scale;
    POINT inside, outside;
    RendererPx expected;
  };
  // Row two probes the last covered pixel, 10 + 16 - 1 = 25 and 20 + 8 - 1 = 27, then the first
  // one past it at x = 26. At 50 percent, red over blue gives 255 / 2, about 128, in both
  // channels. In the last row the canvas scale acts before the offset: the corner lands at 10 *
  // 0.5 + 4 = 9 and 20 * 0.5 + 2 = 12, so (10, 13) is covered and (4, 13) is not.
  const Case cases[] = {
      {10, 20, 1.0f, 100, {0, 0}, 1.0f, {11, 21}, {9, 21}, Opaque(kRendererRed)},
      {10, 20, 1.0f, 100, {0, 0}, 1.0f, {25, 27}, {26, 21}, Opaque(kRendererRed)},
      {10, 20, 1.0f, 50, {0, 0}, 1.0f, {15, 24}, {15, 19}, RendererPx{128, 0, 128, 255}},
      {0, 0, 2.0f, 100, {0, 0}, 1.0f, {31, 15}, {33, 10}, Opaque(kRendererRed)},
      {10, 20, 1.0f, 100, {4, 2}, 0.5f, {10, 13}, {4, 13}, Opaque(kRendererRed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " zoom " << c.zoom << " opacity " << c.opacity
                                    << " scale " << c.scale);
    m_stack->Clear();
    CImageProperty property = RendererPlacedAt(c.x, c.y, c.zoom, c.opacity, 0);
    AddClip(0, Picture(16, 8, kRendererRed), &property);
    CDIBHandle frame = ReadBack(Render(SIZE{64, 48}, c.offset, c.scale));
    ASSERT_FALSE(frame.IsNull());
    EXPECT_TRUE(Near(PixelAt(frame, c.inside.x, c.inside.y), c.expected, 3))
        << PixelAt(frame, c.inside.x, c.inside.y);
    EXPECT_TRUE(Near(PixelAt(frame, c.outside.x, c.outside.y), Opaque(kRendererBlue)))
        << PixelAt(frame, c.outside.x, c.outside.y);
  }
}

TEST_F(LayerRendererTest, LaterGroupsLieOnTopAndWaitingOrDisabledLayersAreSkipped) {
  CImageProperty below = RendererPlacedAt(0, 0, 1.0f, 100, 0);
  // The upper picture starts at x = 8 and the lower one ends at x = 15. A probe at x = 4 sees
  // group 0 alone, while x = 12 lies in the overlap and shows which group is on top.
  CImageProperty above = RendererPlacedAt(8, 0, 1.0f, 100, 0);
  AddClip(0, Picture(16, 8, kRendererRed), &below);
  AddClip(1, Picture(16, 8, RGB(0, 255, 0)), &above);
  CDIBHandle frame = ReadBack(Render());
  EXPECT_TRUE(Near(PixelAt(frame, 4, 4), Opaque(kRendererRed)));
  EXPECT_TRUE(Near(PixelAt(frame, 12, 4), Opaque(RGB(0, 255, 0)))) << "group 1 covers group 0";

  // Disabling the group uncovers the red picture in the overlap, which tells a skipped group from
  // one drawn as background.
  m_stack->GetGroup(1)->enabled = 0;
  frame = ReadBack(Render());
  EXPECT_TRUE(Near(PixelAt(frame, 12, 4), Opaque(kRendererRed))) << "a disabled group is not drawn";

  m_stack->Clear();
  AddClip(0, Picture(16, 8, kRendererRed), &below, 1);
  frame = ReadBack(Render());
  EXPECT_TRUE(Near(PixelAt(frame, 4, 4), Opaque(kRendererBlue))) << "a video layer waiting for its first frame";

  frame = ReadBack(Render(SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(12, 0, 30)));
  EXPECT_TRUE(Near(PixelAt(frame, 4, 4), Opaque(kRendererBlue))) << "outside the clip's time";
}

TEST_F(LayerRendererTest, StillImagesAreUploadedOnceAndVideoUploadsGoBackToThePool) {
  CImageProperty property = RendererPlacedAt(0, 0, 1.0f, 100, 0);
  LayerId still = AddClip(0, Picture(16, 8, kRendererRed), &property);
  m_stack->GetLayer(still)->SetStill(1);
  // The video picture covers x 0 to 7 of the still one's 0 to 15, so the later probe at x = 12 can
  // see the still layer alone.
  LayerId video = AddClip(1, Picture(8, 8, RGB(0, 255, 0)), &property);
  ASSERT_TRUE(Render());
  CComPtr<ID2D1Bitmap1> cached = m_stack->GetLayer(still)->GetCachedBitmap();
  ASSERT_TRUE(cached);
  EXPECT_FALSE(m_stack->GetLayer(video)->GetCachedBitmap());
  // Taken after the first render, when the video's upload bitmap has gone back to the pool. If a
  // render allocated a new bitmap instead of taking that one, the size would grow with the next
  // frame.
  size_t pool = m_context->GetPoolSize();
  // The still layer is drawn from its cache even after its picture went away.
  m_stack->GetLayer(still)->SetFrame(CDIBHandle(), 0, 0);
  CDIBHandle frame = ReadBack(Render());
  EXPECT_TRUE(Near(PixelAt(frame, 12, 4), Opaque(kRendererRed)));
  EXPECT_EQ(m_stack->GetLayer(still)->GetCachedBitmap().p, cached.p);
  EXPECT_EQ(m_context->GetPoolSize(), pool) << "the video upload reuses its pooled bitmap";
}

TEST_F(LayerRendererTest, AFailedUploadLeavesOnlyThatLayerOut) {
  CImageProperty property = RendererPlacedAt(0, 0, 1.0f, 100, 0);
  AddClip(0, Picture(16, 8, kRendererRed), &property);
  CImageProperty large = RendererPlacedAt(0, 0, 1.0f, 100, 0);
  // At four bytes a pixel this picture needs 16,000,000 bytes, far above the 2 MiB of headroom set
  // below, while a 64 x 48 frame needs 12,288.
  AddClip(1, Picture(2000, 2000, RGB(0, 255, 0)), &large);
  // Room for the frames of a 64 x 48 canvas, not for the 2000 x 2000 picture.
  OrvaneD2DSetBitmapMemoryLimit(OrvaneD2DGetBitmapMemoryInUse() + 2 * 1024 * 1024);
  CDIBHandle frame = ReadBack(Render());
  // The limit is set through a free function, not through the fixture, so it is reset before the
  // ASSERT below can leave the test early. A limit left in place could make later tests fail to
  // allocate.
  OrvaneD2DSetBitmapMemoryLimit(0);
  ASSERT_FALSE(frame.IsNull()) << "the frame survives one layer it cannot upload";
  EXPECT_TRUE(Near(PixelAt(frame, 4, 4), Opaque(kRendererRed)));
}

TEST_F(LayerRendererTest, AdjustmentLayersApplyLastOneFirst) {
  // Brightening and greying do not commute on a saturated colour (the brightened red clips at
  // 255 before the grey mix): which runs first shows in the pixels.
  CImageProperty property = RendererPlacedAt(0, 0, 1.0f, 100, 0);
  auto exposure = CRefHandle<CLayerProperty>(new CFilterPropertyExposure);
  exposure->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(10, 0, 30));
  auto settings = std::make_shared<CAdjustmentLayerExposureSettings>();
  settings->m_nBrightness = 60;
  static_cast<CFilterProperty*>(exposure.Get())->SetSettings(settings);
  CRefHandle<CPropertyLayer> brighten(new CPropertyLayer(nullptr, FilterIdExposure));
  brighten->AddProperty(exposure);
  auto grey = CRefHandle<CLayerProperty>(new CFilterPropertyBlackWhite);
  grey->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(10, 0, 30));
  CRefHandle<CPropertyLayer> greyed(new CPropertyLayer(nullptr, FilterIdBlackWhite));
  greyed->AddProperty(grey);

  // One clip of a plain colour with the given layers, read at the middle.
  auto renderWith = [&](COLORREF colour, const std::vector<CRefHandle<CPropertyLayer>>& layers) {
    m_stack->Clear();
    LayerId id = AddClip(0, Picture(64, 48, colour), &property);
    m_stack->GetLayer(id)->SetLayerProperties(layers);
    CDIBHandle frame = ReadBack(Render());
    EXPECT_FALSE(frame.IsNull());
    return frame.IsNull() ? RendererPx{0, 0, 0, 0} : PixelAt(frame, 32, 24);
  };
  // Pixels are stored as blue, green, red, alpha, while RGB takes red first, hence the reversed
  // indices.
  auto colourOf = [](const RendererPx& px) { return RGB(px[2], px[1], px[0]); };
  const COLORREF red = RGB(230, 40, 40);
  // The reference for each order is built from two renders with a single adjustment each: the
  // first result becomes the plain colour of the second clip. The order within a list plays no
  // part in these values.
  const RendererPx greyThenBright = renderWith(colourOf(renderWith(red, {greyed})), {brighten});
  const RendererPx brightThenGrey = renderWith(colourOf(renderWith(red, {brighten})), {greyed});
  // Guards the test itself: if both orders gave nearly the same colour, the checks below would
  // pass whichever adjustment ran first. The gap of 8 is wider than their tolerance of 3.
  ASSERT_FALSE(Near(greyThenBright, brightThenGrey, 8)) << greyThenBright << " " << brightThenGrey;

  // The clip's last layer (grey) runs first.
  const RendererPx both = renderWith(red, {brighten, greyed});
  EXPECT_TRUE(Near(both, greyThenBright, 3)) << both << ", wanted " << greyThenBright;
  EXPECT_EQ(both[3], 255);
  EXPECT_TRUE(Near(renderWith(red, {greyed, brighten}), brightThenGrey, 3));
  EXPECT_TRUE(Near(renderWith(red, {}), Opaque(red)));
}

// The plan is worked out from numbers alone by a static function, so this test needs neither a
// device nor the fixture.
TEST(LayerRendererShrinkTest, AdjustmentsShrinkOnlyWhereTheCanvasShowsTheLayerSmaller) {
  struct Case {
    const char* what;
    float displayScale;
    D2D1_MATRIX_3X2_F transform;
    MXLayerSize image;
    float scale;
    UINT32 width, height;
    D2D1_MATRIX_3X2_F drawn;
  };
  // The shrunk size is the picture size times the length of the transform's axes, rounded to whole
  // pixels, and the drawn matrix holds what is left to do. For the mirrored row, 64 * 0.25 = 16
  // and 48 * 0.25 = 12, and the remainder is -1 and 1 with the translation unchanged. At a display
  // scale of 1 nothing shrinks, even for a layer drawn at half size. The odd size keeps a
  // remainder of 0.5 * 65 / 33, about 0.985, but one within a fraction of a pixel of 1 over the
  // whole picture is snapped to 1.
  const Case cases[] = {
      {"produce", 1.0f, {{{1, 0, 0, 1, 0, 0}}}, {64, 48}, 1.0f, 0, 0, {}},
      {"produce of a shrunk layer", 1.0f, {{{0.5f, 0, 0, 0.5f, 0, 0}}}, {64, 48}, 1.0f, 0, 0, {}},
      {"half-size canvas", 0.5f, {{{0.5f, 0, 0, 0.5f, 3, 2}}}, {64, 48}, 0.5f, 32, 24, {{{1, 0, 0, 1, 3, 2}}}},
      {"a layer zoomed in on a half-size canvas", 0.5f, {{{1, 0, 0, 1, 0, 0}}}, {64, 48}, 1.0f, 0, 0, {}},
      {"mirrored", 0.5f, {{{-0.25f, 0, 0, 0.25f, 40, 0}}}, {64, 48}, 0.25f, 16, 12, {{{-1, 0, 0, 1, 40, 0}}}},
      // Turned a quarter: the picture's x axis runs down the canvas.
      {"turned", 0.5f, {{{0, 0.5f, -0.5f, 0, 24, 0}}}, {64, 48}, 0.5f, 32, 24, {{{0, 1, -1, 0, 24, 0}}}},
      // Each axis to whole pixels (33 x 25), so the shrunk picture covers the same area.
      {"odd size", 0.5f, {{{0.5f, 0, 0, 0.5f, 0, 0}}}, {65, 49}, 33.0f / 65.0f, 33, 25,
       {{{0.5f * 65 / 33, 0, 0, 0.5f * 49 / 25, 0, 0}}}},
      // 1119.94 x 629.96 pixels: the shrunk picture's 1120 x 630 go on the canvas as they are.
      {"a canvas zoom a hair off whole pixels", 0.5833f, {{{0.5833f, 0, 0, 0.5833f, 172, 10}}}, {1920, 1080},
       1120.0f / 1920.0f, 1120, 630, {{{1, 0, 0, 1, 172, 10}}}},
      {"the same, mirrored", 0.5833f, {{{-0.5833f, 0, 0, 0.5833f, 1292, 10}}}, {1920, 1080}, 1120.0f / 1920.0f, 1120,
       630, {{{-1, 0, 0, 1, 1292, 10}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CMXLayerRenderer::AdjustmentShrink plan =
        CMXLayerRenderer::PlanAdjustmentShrink(c.displayScale, c.transform, c.image);
    EXPECT_FLOAT_EQ(plan.scale, c.scale);
    // A plan that isn't shrunk has no size or matrix to compare; the zeros and empty matrices in
    // those rows are fillers.
    if (!plan.IsShrunk()) continue;
    EXPECT_EQ(plan.size.width, c.width);
    EXPECT_EQ(plan.size.height, c.height);
    // The matrix is six consecutive floats, m11, m12, m21, m22, dx and dy, so it can be walked as
    // an array from its first entry.
    const float* got = &plan.transform.m11;
    const float* want = &c.drawn.m11;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "matrix entry " << i;
  }
}

// A canvas at half size runs a layer's adjustments on the picture at the size it shows. What it
// shows stays the adjustments run on the whole picture and then drawn at half size, with the
// pixel-sized values (a blur's radius, LCE's smoothing) made for the shrunk picture: within a
// level nearly everywhere, further only at a few pixels on hard edges, where the adjustment of
// four pixels' mean is not the mean of their adjustments.
TEST_F(LayerRendererTest, AHalfSizeCanvasShowsTheAdjustedPictureAtHalfSize) {
  // Gradients, noise, a sharp bright bar and a dark block: smooth areas and hard edges. 70 pixels
  // wide (the canvas shows 64): halved rows end in pixels a step of four does not reach.
  CDIBHandle picture;
  CDIBFactory::GetInstance()->GetDIB(picture, 70, 48, 32);
  unsigned seed = 7;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 70; ++x) {
      // A fixed seed and unsigned arithmetic, which wraps by definition, give the same noise on
      // every run, so the tolerances below are tested against one known picture.
      seed = seed * 1103515245u + 12345u;
      // The remainder is 0 to 20, which makes the noise -10 to 10.
      const int noise = static_cast<int>((seed >> 16) % 21) - 10;
      int c[3] = {40 + 2 * x + noise, 60 + 3 * y + noise, 200 - 2 * x + noise};
      // The edges of the bar and the block lie on even coordinates. The 2 x 2 pixels behind one
      // halved pixel are thus all inside or all outside, and the hard edges stay hard in the
      // shrunk picture.
      if (x >= 20 && x < 26) c[0] = c[1] = c[2] = 250;
      if (x >= 40 && y >= 10 && y < 30) c[0] = c[1] = c[2] = 12;
      BYTE* p = picture->GetBits() + y * picture->GetStride() + x * 4;
      for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>(std::clamp(c[k], 0, 255));
      p[3] = 255;
    }
  auto lce = CRefHandle<CLayerProperty>(new CFilterPropertyLCE);
  lce->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(10, 0, 30));
  static_cast<CFilterProperty*>(lce.Get())->SetSettings(std::make_shared<CAdjustmentLayerLCESettings>());
  CRefHandle<CPropertyLayer> lceLayer(new CPropertyLayer(nullptr, FilterIdLCE));
  lceLayer->AddProperty(lce);
  auto blur = CRefHandle<CLayerProperty>(new CFilterPropertyBlur);
  blur->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(10, 0, 30));
  auto blurSettings = std::make_shared<CAdjustmentLayerBlurSettings>();
  // A radius of 4 picture pixels spans 2 canvas pixels at half size. If it were applied unchanged
  // to the shrunk picture, the blur would look twice as wide and exceed the limits below.
  blurSettings->m_nRadius = 4;
  static_cast<CFilterProperty*>(blur.Get())->SetSettings(blurSettings);
  CRefHandle<CPropertyLayer> blurLayer(new CPropertyLayer(nullptr, FilterIdBlur));
  blurLayer->AddProperty(blur);

  const struct {
    const char* what;
    CRefHandle<CPropertyLayer> layer;
  } cases[] = {{"LCE", lceLayer}, {"blur", blurLayer}};
  CImageProperty property = RendererPlacedAt(0, 0, 1.0f, 100, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_stack->Clear();
    // Each case needs a new clip, because the end of the loop turns its layer into a still one.
    LayerId id = AddClip(0, picture, &property);
    m_stack->GetLayer(id)->SetLayerProperties({c.layer});
    CDIBHandle whole = ReadBack(Render());
    CDIBHandle half = ReadBack(Render(SIZE{32, 24}, POINT{0, 0}, 0.5f));
    ASSERT_FALSE(whole.IsNull());
    ASSERT_FALSE(half.IsNull());
    // Each shown pixel against the mean of the four whole-picture pixels it covers, in quarter
    // levels.
    int within = 0, worst = 0;
    double total = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        for (int k = 0; k < 4; ++k) {
          const int sum = PixelAt(whole, 2 * x, 2 * y)[k] + PixelAt(whole, 2 * x + 1, 2 * y)[k] +
                          PixelAt(whole, 2 * x, 2 * y + 1)[k] + PixelAt(whole, 2 * x + 1, 2 * y + 1)[k];
          // Multiplying the shown value by 4 keeps the comparison in integers. Four pixels of 100,
          // 101, 101 and 103 sum to 405; a shown 101 gives 404, a distance of 1, or a quarter of a
          // level.
          const int d = std::abs(PixelAt(half, x, y)[k] * 4 - sum);
          if (d <= 6) ++within;
          worst = std::max(worst, d);
          total += d;
        }
    // In quarter levels, 6 is one and a half levels. Of the 32 * 24 * 4 = 3072 values at least
    // 2764 have to be that close, the mean may reach 2 (half a level) and a single value 32 (eight
    // levels).
    EXPECT_GE(within, 32 * 24 * 4 * 9 / 10) << "values within a level and a half";
    EXPECT_LE(total / (32 * 24 * 4), 4 * 0.5) << "mean difference in quarter levels";
    EXPECT_LE(worst, 4 * 8);

    // A video picture is halved before its upload, a still one drawn at half size from its
    // uploaded bitmap: the same pixels.
    m_stack->GetLayer(id)->SetStill(1);
    CDIBHandle still = ReadBack(Render(SIZE{32, 24}, POINT{0, 0}, 0.5f));
    ASSERT_FALSE(still.IsNull());
    // Differing bytes are counted and checked once, so a mismatch gives one failure with its
    // extent instead of thousands of messages.
    int differing = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        for (int k = 0; k < 4; ++k) differing += PixelAt(still, x, y)[k] != PixelAt(half, x, y)[k];
    EXPECT_EQ(differing, 0);
  }
}

// A video picture the canvas shows at exactly half size, at full opacity on whole pixels, is
// halved before its upload; a still one (its bitmap kept whole) is drawn at half size on the
// device. Both show the same bytes, placed anywhere on whole pixels, mirrored or not, and so do
// the pictures drawn another way (half opacity).
TEST_F(LayerRendererTest, APlainVideoLayerAtHalfSizeShowsTheWholePictureDrawnAtHalfSize) {
  CDIBHandle picture;
  CDIBFactory::GetInstance()->GetDIB(picture, 64, 48, 32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      BYTE* p = picture->GetBits() + y * picture->GetStride() + x * 4;
      // Each channel follows a different rule, so a shifted, mirrored or channel-swapped picture
      // cannot match by chance. The wrap at 256 in the middle channel adds hard edges to the
      // smooth ramps.
      p[0] = static_cast<BYTE>(x * 4), p[1] = static_cast<BYTE>((x * 7 + y * 13) % 256), p[2] = static_cast<BYTE>(y * 5);
      p[3] = 255;
    }
  // The moved case lands on whole pixels because its translation is even: 8 * 0.5 + 3 = 7 and 6 *
  // 0.5 + 1 = 4. The mirrored one needs the translation of 64 to bring the flipped picture back to
  // x 0 to 31.
  const struct {
    const char* what;
    CImageMatrix matrix;
    int opacity;
    POINT offset;
  } cases[] = {
      {"in place", CImageMatrix{1, 0, 0, 1, 0, 0}, 100, {0, 0}},
      {"moved", CImageMatrix{1, 0, 0, 1, 8, 6}, 100, {3, 1}},
      {"mirrored", CImageMatrix{-1, 0, 0, 1, 64, 0}, 100, {0, 0}},
      {"half opacity", CImageMatrix{1, 0, 0, 1, 0, 0}, 50, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CImageProperty property;
    property.SetMatrix(c.matrix, 0, 0);
    property.SetOpacity(c.opacity);
    m_stack->Clear();
    LayerId id = AddClip(0, picture, &property);
    // The 40 x 30 canvas is larger than the 32 x 24 picture shown on it, so the picture's borders
    // and the background around them are compared too.
    CDIBHandle video = ReadBack(Render(SIZE{40, 30}, c.offset, 0.5f));
    m_stack->GetLayer(id)->SetStill(1);
    CDIBHandle still = ReadBack(Render(SIZE{40, 30}, c.offset, 0.5f));
    ASSERT_FALSE(video.IsNull());
    ASSERT_FALSE(still.IsNull());
    int differing = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        for (int k = 0; k < 4; ++k) differing += PixelAt(video, x, y)[k] != PixelAt(still, x, y)[k];
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(LayerRendererTest, BitmapHelpersFillCropAndDraw) {
  m_context->BeginDraw();
  // An empty size gives a null bitmap, which callers have to check for.
  EXPECT_FALSE(CMXLayerRenderer::CreateFilledBitmap(m_context, SIZE{0, 4}, D2D1_COLOR_F{}, DXGI_FORMAT_B8G8R8A8_UNORM));
  CComPtr<ID2D1Bitmap1> red =
      CMXLayerRenderer::CreateFilledBitmap(m_context, SIZE{8, 8}, D2D1_COLOR_F{1, 0, 0, 1}, DXGI_FORMAT_B8G8R8A8_UNORM);
  CComPtr<ID2D1Bitmap1> frame =
      CMXLayerRenderer::CreateFilledBitmap(m_context, SIZE{16, 16}, D2D1_COLOR_F{0, 0, 1, 1}, DXGI_FORMAT_B8G8R8A8_UNORM);
  CMXLayerRenderer::DrawBitmapToTarget(m_context, frame, red, D2D1::Matrix3x2F::Translation(4, 4), SIZE{16, 16}, 0);
  // The rectangle may reach outside the source and the result still has its full 8 x 4 size. Crop
  // pixel (x, y) is source pixel (x - 2, y + 2): (3, 1) reads the blue at (1, 3), (7, 3) the red
  // at (5, 5), and columns 0 and 1 have no source.
  CComPtr<ID2D1Bitmap1> crop = CMXLayerRenderer::CropBitmap(m_context, frame, RECT{-2, 2, 6, 6});
  // A crop of the whole bitmap keeps the picture it was made of while the source is drawn on.
  CComPtr<ID2D1Bitmap1> whole = CMXLayerRenderer::CropBitmap(m_context, frame, RECT{0, 0, 16, 16});
  // Both pointers share one bitmap here. The red expected in later, after frame has been cleared
  // to green, means that DrawBitmapToTarget gives its argument a bitmap of its own and does not
  // draw into the shared one.
  CComPtr<ID2D1Bitmap1> later = frame;
  CMXLayerRenderer::DrawBitmapToTarget(m_context, later, red, D2D1::Matrix3x2F::Translation(0, 0), SIZE{16, 16}, 0);
  CComPtr<ID2D1DeviceContext> dc;
  // Attach takes over the returned reference without adding another, so the smart pointer's
  // release balances it.
  dc.Attach(m_context->GetDeviceContext());
  dc->SetTarget(frame);
  dc->Clear(D2D1_COLOR_F{0, 1, 0, 1});
  // The context keeps a reference to its target, and Direct2D cannot draw from a bitmap while it
  // is the target, so it is detached before the readbacks.
  dc->SetTarget(nullptr);
  m_context->EndDraw();
  EXPECT_TRUE(Near(PixelAt(ReadBack(later), 1, 1), Opaque(kRendererRed)));
  ASSERT_TRUE(whole);
  CDIBHandle drawn = ReadBack(whole);
  EXPECT_TRUE(Near(PixelAt(drawn, 15, 15), Opaque(kRendererBlue)));
  EXPECT_TRUE(Near(PixelAt(drawn, 5, 5), Opaque(kRendererRed)));
  // The second red square would cover (3, 5) and the green clear the whole bitmap. Blue here shows
  // that the full-size crop took neither.
  EXPECT_TRUE(Near(PixelAt(drawn, 3, 5), Opaque(kRendererBlue)));
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->GetPixelSize().width, 8u);
  CDIBHandle cropped = ReadBack(crop);
  EXPECT_EQ(PixelAt(cropped, 0, 0)[3], 0) << "the part left of the bitmap stays transparent";
  EXPECT_TRUE(Near(PixelAt(cropped, 3, 1), Opaque(kRendererBlue)));
  EXPECT_TRUE(Near(PixelAt(cropped, 7, 3), Opaque(kRendererRed)));
}

// Adds a private options object and a folder for the watermark picture, and registers both the
// options and a plug-in host with the application services.
class LayerRendererWatermarkTest : public LayerRendererTest {
 protected:
  void SetUp() override {
    LayerRendererTest::SetUp();
    m_temp = std::make_unique<CTestTempFolder>("preview-watermark");
    // The registry has to be redirected into the temporary folder before the options are created
    // on their key below, or they would work on the real one.
    m_temp->UseForRegistry();
    m_app.Use(AppPlugInManager, MakeTestPlugInHost());  // the pictures decode through it
    m_folder = m_temp->Path();
    m_options = std::make_unique<COptions>(CString(u"Software\\OrvaneTest\\Watermark"));
    // The service only borrows the pointer; the fixture keeps ownership and has to outlast the
    // registration.
    m_app.SetBorrowed(AppOptions, m_options.get());
  }
  void TearDown() override {
    // Undoes SetUp in reverse. The service lets go of the options before they are destroyed, and
    // the folder behind the registry goes after them.
    m_app.Clear(AppOptions);
    m_options.reset();
    m_app.Clear(AppPlugInManager);
    m_temp.reset();
    LayerRendererTest::TearDown();
  }
  void UseWatermark(const CString& path, int position, int opacity) {
    // The lock works on this reference, so it is declared second and released first. It is held
    // until all three values are set.
    CLockedOptionsRef ref = m_options->GetWatermarkOptions();
    COptionsLock lock(ref);
    auto* watermark = static_cast<CWatermarkOptions*>(lock.Get());
    watermark->SetWatermarkPath(path);
    watermark->SetWatermarkPosition(position);
    watermark->SetWatermarkOpacity(opacity);
  }
  CString WriteMark(int w, int h, COLORREF colour) {
    // The bitmap has 24 bits and so no alpha of its own: the opacity seen in a frame comes from
    // the watermark option alone. Save picks the PNG format from the file extension. The name is
    // fixed, so a second call in one test overwrites the first picture.
    CImage image;
    EXPECT_TRUE(image.Create(w, h, 24));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.SetPixel(x, y, colour);
    std::string path = m_folder + "/mark.png";
    CString wide(path.c_str());
    EXPECT_TRUE(SUCCEEDED(image.Save(wide.GetString())));
    return wide;
  }
  std::string m_folder;
  std::unique_ptr<CTestTempFolder> m_temp;
  std::unique_ptr<COptions> m_options;
};

TEST_F(LayerRendererWatermarkTest, DrawnFromTheTopLeftAndOnlyWhenAsked) {
  UseWatermark(WriteMark(10, 6, RGB(0, 255, 0)), 0, 100);
  // The last argument asks for the watermark; setting the options alone doesn't draw it.
  CDIBHandle frame = ReadBack(Render(SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(1, 0, 30), 1));
  ASSERT_FALSE(frame.IsNull());
  // 4 pixels from the left and the top edge: rows 48 - 4 - 6 = 38 to 43 of the bottom-up frame.
  EXPECT_TRUE(Near(PixelAt(frame, 4, 43), Opaque(RGB(0, 255, 0)))) << PixelAt(frame, 4, 43);
  // The corner opposite the first probe: 4 + 10 - 1 = 13 across and the mark's lowest row. The
  // three blue probes lie just outside its left, top and bottom edges.
  EXPECT_TRUE(Near(PixelAt(frame, 13, 38), Opaque(RGB(0, 255, 0))));
  EXPECT_TRUE(Near(PixelAt(frame, 3, 41), Opaque(kRendererBlue)));
  EXPECT_TRUE(Near(PixelAt(frame, 4, 44), Opaque(kRendererBlue)));
  EXPECT_TRUE(Near(PixelAt(frame, 4, 37), Opaque(kRendererBlue)));

  // The bitmap is kept for this context: a removed file still draws.
  std::filesystem::remove(m_folder + "/mark.png");
  frame = ReadBack(Render(SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(1, 0, 30), 1));
  EXPECT_TRUE(Near(PixelAt(frame, 4, 41), Opaque(RGB(0, 255, 0))));

  // The options still name a watermark and its bitmap is still kept, so the missing flag is the
  // one reason it is absent.
  frame = ReadBack(Render());
  EXPECT_TRUE(Near(PixelAt(frame, 4, 41), Opaque(kRendererBlue))) << "no watermark unless asked";
}

TEST_F(LayerRendererWatermarkTest, OpacityAndBottomRightCell) {
  UseWatermark(WriteMark(10, 6, RGB(255, 0, 0)), 8, 50);
  CDIBHandle frame = ReadBack(Render(SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(1, 0, 30), 1));
  ASSERT_FALSE(frame.IsNull());
  // Bottom-right cell: x 50 to 59, rows 4 to 9.
  EXPECT_TRUE(Near(PixelAt(frame, 55, 6), RendererPx{128, 0, 128, 255}, 3)) << PixelAt(frame, 55, 6);
  EXPECT_TRUE(Near(PixelAt(frame, 61, 6), Opaque(kRendererBlue)));
  EXPECT_TRUE(Near(PixelAt(frame, 55, 11), Opaque(kRendererBlue)));
}

TEST_F(LayerRendererWatermarkTest, AMissingFileDrawsNoWatermark) {
  UseWatermark(CString(u"/nonexistent/mark.png"), 0, 100);
  CDIBHandle frame = ReadBack(Render(SIZE{64, 48}, POINT{0, 0}, 1.0f, SIZE{64, 48}, CTimeStamp(1, 0, 30), 1));
  ASSERT_FALSE(frame.IsNull());
  // This point would lie inside a 10 x 6 mark at position 0, which covers x 4 to 13 and rows 38 to
  // 43. A file that cannot be loaded costs the frame its watermark and nothing else.
  EXPECT_TRUE(Near(PixelAt(frame, 5, 40), Opaque(kRendererBlue)));
}
