// The develop stages one by one: the RAW tone and colour stage on small 64-bit pictures with
// pixels worked out by hand, the lighting analysis on flat bases, the detail stage's choice of
// filters and the finishing effects.
#include <cmath>

#include "AddColor.h"
#include "BlendModes.h"
#include "D2DEffectRunner.h"
#include "DevelopProcessor.h"
#include "Direct2DManager.h"
#include "DibOps.h"
#include "PhotoEffect.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"
#include "support/TestAppContext.h"

namespace {

// The working encoding (x^(1/1.8)) and decoding (x^1.8) and the sRGB encoding on 65536 entries.
int32_t Encode18(int v) { return int32_t(65536.0 * std::pow(v / 65536.0, 1.0 / 1.8)); }
int32_t Decode18(int v) { return int32_t(65536.0 * std::pow(v / 65536.0, 1.8)); }
int32_t EncodeSrgb(int v) {
  const double x = v / 65536.0;
  return int32_t(65536.0 * (x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055));
}

class DevelopStagesTest : public DevelopTest {
 protected:
  void SetUp() override {
    DevelopTest::SetUp();
    m_processor = std::make_unique<CDevelopProcessor>();
    m_processor->SetSource(MakeRawSource());
  }
  void TearDown() override {
    m_processor.reset();
    DevelopTest::TearDown();
  }
  CDIBHandle Tone(const CDIBHandle& source, CDevelopParams& p, int pass1, int pass2, RECT* area = nullptr) {
    RECT region = area ? *area : source->GetRect();
    CDIBHandle out;
    m_processor->ApplyRawToneAndColor(out, source, region, p, pass1 ? 0 : 1, 1, pass1, pass2, 0, 0, 0, CDIBHandle(),
                                     CDIBHandle(), CDIBHandle(), CDIBHandle(), 0, 0, 0);
    return out;
  }
  std::unique_ptr<CDevelopProcessor> m_processor;
};

TEST_F(DevelopStagesTest, TheRawPassOfNeutralSettings) {
  const WORD values[3][3] = {{0, 0, 0}, {1000, 20000, 65535}, {30000, 30000, 30000}};
  const CDIBHandle source = MakeImage64(3, 2, [&](int x, int, WORD* p) {
    for (int k = 0; k < 3; ++k) p[k] = values[x][k];
    p[3] = 65535;
  });
  CDevelopParams p(0);
  // Pass 1: the camera sees in the working primaries, so each level is only encoded.
  const CDIBHandle one = Tone(source, p, 1, 0);
  ASSERT_FALSE(one.IsNull());
  for (int x = 0; x < 3; ++x) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Pixel64(one, x, 1)[k], Encode18(values[x][k])) << x << " " << k;
    EXPECT_EQ(Pixel64(one, x, 1)[3], 0);
  }
  // Pass 2 of a grey: decoded, through the working-to-sRGB matrix (grey stays grey), sRGB-encoded.
  const CDIBHandle grey = MakeFlat64(2, 2, 25000, 25000, 25000);
  const CDIBHandle two = Tone(grey, p, 0, 1);
  ASSERT_FALSE(two.IsNull());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Pixel64(two, 1, 1)[k], EncodeSrgb(Decode18(25000)), 2) << k;
}

TEST_F(DevelopStagesTest, LocalExposureIsHeldToFiveStops) {
  const CDIBHandle source = MakeImage64(2, 1, [](int x, int, WORD* p) {
    p[0] = p[1] = p[2] = x == 0 ? 65535 : 1000;
    p[3] = 0;
  });
  struct Case {
    double exposure;
    int32_t top, low;  // the encoded results of 65535 and of 1000
  };
  // -10 EV is held to -5: row 0 of the local tables, 2^-5 of each level; level 65535 reads the
  // last column as it is, level 1000 interpolates between columns 3 (24) and 4 (32). +5 EV and
  // more read row 699, 2^(699 / 70 - 5).
  const double top = std::pow(2.0, 699 / 70.0 - 5.0);
  const int lo = int(top * 768 + 0.5), hi = int(top * 1024 + 0.5);
  const int plus5 = int(lo + (hi - lo) * (1000 / 256.0 - 3));
  const Case cases[] = {{-10.0, Encode18(2040), Encode18(31)}, {5.0, Encode18(65535), Encode18(plus5)},
                        {12.0, Encode18(65535), Encode18(plus5)}};
  for (const Case& c : cases) {
    CDevelopParams p(0);
    p.TuningBrushes.Active = 1;
    LocalAdjustmentEntry& e = p.TuningBrushes.Entries[0];
    e.Active = e.Enabled = 1;
    e.Exposure = c.exposure;
    e.Mask = Mask(2, 1);
    std::memset(e.Mask->GetScanLine(0), 255, 2);
    const CDIBHandle out = Tone(source, p, 1, 0);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(Pixel64(out, 0, 0)[1], c.top) << c.exposure;
    EXPECT_NEAR(Pixel64(out, 1, 0)[1], c.low, 1) << c.exposure;
  }
}

TEST_F(DevelopStagesTest, TheStageAcceptsOnlyDeepSourcesAndRegionsInside) {
  CDevelopParams p(0);
  const CDIBHandle source = MakeFlat64(8, 4, 100, 100, 100);
  RECT edge{4, 0, 8, 4}, beyond{4, 0, 9, 4};
  const CDIBHandle part = Tone(source, p, 1, 0, &edge);
  ASSERT_FALSE(part.IsNull());
  EXPECT_EQ(part->GetWidth(), 4);
  EXPECT_TRUE(Tone(source, p, 1, 0, &beyond).IsNull());
  CDevelopProcessor fresh;
  fresh.SetSource(MakeRawSource());
  RECT whole{0, 0, 4, 4};
  CDIBHandle out;
  fresh.ApplyRawToneAndColor(out, MakeImage24(4, 4, [](int, int, BYTE*) {}), whole, p, 0, 1, 1, 0, 0, 0, 0,
                             CDIBHandle(), CDIBHandle(), CDIBHandle(), CDIBHandle(), 0, 0, 0);
  EXPECT_TRUE(out.IsNull());
  EXPECT_EQ(fresh.RawTables().Ready, 0);  // nothing was prepared for it
}

TEST_F(DevelopStagesTest, TheToneCurveTableIsKeptWhileTheCurvesStay) {
  CDevelopParams p(0);
  p.ToneCurves->Active = 1;
  CurveChannel& rgb = p.ToneCurves->Channels[0];
  rgb.NodeCount = 3;
  rgb.NodesX[1] = 0.5, rgb.NodesY[1] = 0.6, rgb.NodesX[2] = 1.0, rgb.NodesY[2] = 1.0;
  CDevelopProcessor processor;
  RAWDevelopSource s = MakeRawSource();
  s.DemosaicEnabled = 0;
  processor.SetSource(s);
  CDIBHandle out;
  processor.Apply(out, MakeFlat64(4, 4, 20000, 20000, 20000), &p);
  ASSERT_NE(processor.GetToneCurveTable(), nullptr);
  WORD* table = const_cast<WORD*>(processor.GetToneCurveTable());
  table[12345] = 1;  // a mark a rebuild would undo
  processor.Apply(out, MakeFlat64(4, 4, 20000, 20000, 20000), &p);
  EXPECT_EQ(processor.GetToneCurveTable()[12345], 1);
  rgb.NodesY[1] = 0.65;
  processor.Apply(out, MakeFlat64(4, 4, 20000, 20000, 20000), &p);
  EXPECT_NE(processor.GetToneCurveTable()[12345], 1);
}

TEST_F(DevelopStagesTest, LightingAnalysisCountsAgainstTheBases) {
  CDevelopProcessor processor;
  CDevelopParams p(0);
  auto grey = [](BYTE level) { return MakeImage24(4, 4, [level](int, int, BYTE* q) { q[0] = q[1] = q[2] = level; }); };
  // Without base images of the picture's size, mode 2 builds nothing and the curves stay.
  p.Lighting->Active = 1;
  p.Lighting->Mode = 2;
  p.Lighting->HasCurves = 0;
  double before[256], after[256];
  processor.LightCurve().GetBrighteningCurve(before);
  EXPECT_EQ(processor.SetupLightCurve(grey(90), p), 0);
  processor.LightCurve().GetBrighteningCurve(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);

  // Flat bases of level 90: every pixel counts at its bases' level.
  ASSERT_TRUE(processor.LocalContrast().PrepareLocalLevels(grey(90), 2, 2, 1, 2, 0, nullptr, nullptr, 0.0f, 1.0f, nullptr));
  ASSERT_EQ(processor.AnalyzeLightingImage(MakeImage24(4, 4, [](int x, int, BYTE* q) {
                                             q[0] = 10;             // blue
                                             q[1] = BYTE(50 + x);  // green
                                             q[2] = 200;            // red, the largest
                                           }),
                                           p),
            1);
  const int32_t* dark = processor.GetDarkeningCounts();
  const int32_t* bright = processor.GetBrighteningCounts();
  EXPECT_EQ(dark[90 * 256 + 200], 16 * 3);  // three per pixel of a rendered image
  EXPECT_EQ(bright[90 * 256 + 200], 16);
  EXPECT_EQ(bright[90 * 256 + 10], 16);
  EXPECT_EQ(bright[90 * 256 + 51], 4);
  EXPECT_EQ(processor.IsLightAnalysisValid(), 1);
  // An 8-bit palette picture counts the green of its palette entries.
  CDIBHandle palette;
  RGBQUAD colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{0, BYTE(255 - i), 0, 0};
  m_factory->GetDIB(palette, 4, 4, 8, 256, colours);
  for (int y = 0; y < 4; ++y) std::memset(palette->GetScanLine(y), 10, 4);
  ASSERT_EQ(processor.AnalyzeLightingImage(palette, p), 1);
  EXPECT_EQ(dark[90 * 256 + 245], 16 * 3);
  // Stored curves win over every mode.
  p.Lighting->HasCurves = 1;
  for (int i = 0; i < 256; ++i) p.Lighting->BrighteningCurve[i] = 1.0 + i / 512.0;
  EXPECT_EQ(processor.SetupLightCurve(grey(90), p), 1);
  processor.LightCurve().GetBrighteningCurve(after);
  EXPECT_DOUBLE_EQ(after[128], 1.25);
}

// The local-contrast bases may cover the picture from its top down to the region or beyond it, or
// the region alone. Either way a pixel takes the bases at its own place in the picture, so the
// stage gives what bases of the whole picture give: the photo stage and the RAW stage alike.
TEST_F(DevelopStagesTest, BasesOfPartOfThePictureAreReadAtEachPixelsPlace) {
  constexpr int W = 12, H = 16;
  auto levelA = [](int x, int y) { return BYTE(16 + 11 * y + 3 * x); };   // y counted from the top
  auto levelB = [](int x, int y) { return BYTE(230 - 9 * y - 4 * x); };
  RGBQUAD greys[256];
  for (int i = 0; i < 256; ++i) greys[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  // An 8-bit base holding the picture's columns and rows of `covered`.
  auto base = [&](const RECT& covered, BYTE (*level)(int, int)) {
    CDIBHandle image;
    const int w = covered.right - covered.left, h = covered.bottom - covered.top;
    m_factory->GetDIB(image, w, h, 8, 256, greys);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image->GetScanLine(h - 1 - y)[x] = level(covered.left + x, covered.top + y);
    return image;
  };
  const CDIBHandle photo = MakeImage24(W, H, [](int x, int y, BYTE* q) {
    q[0] = BYTE(40 + 15 * x), q[1] = BYTE(30 + 12 * y), q[2] = BYTE(200 - 7 * x - 5 * y);
  });
  const CDIBHandle raw = MakeImage64(W, H, [](int x, int y, WORD* q) {
    q[0] = WORD(9000 + 3000 * x), q[1] = WORD(7000 + 2500 * y), q[2] = WORD(50000 - 1500 * x - 1200 * y);
    q[3] = 65535;
  });
  CDevelopProcessor photoStage, counting;
  photoStage.SetSource(RAWDevelopSource());
  RAWDevelopSource counted = MakeRawSource();
  counted.ComputeHistograms = 1;
  counting.SetSource(counted);
  CDevelopParams p(0);
  p.Lighting->Active = 1;
  p.Lighting->Mode = 2;
  p.Lighting->HasCurves = 1;  // the stored curves, so that the bases feed only the pass
  for (int i = 0; i < 256; ++i) {
    p.Lighting->BrighteningCurve[i] = 1.0 + i / 300.0;
    p.Lighting->DarkeningCurve[i] = i / 255.0;
  }
  // The stages, each also with the histograms of the whole picture, whose rows and columns
  // beyond the region take the bases too.
  enum Stage { Photo, PhotoCounting, Raw, RawCounting };
  const char* names[] = {"photo stage", "photo stage counting the picture", "RAW stage",
                         "RAW stage counting the picture"};
  auto tone = [&](Stage stage, RECT region, const CDIBHandle& a, const CDIBHandle& b) {
    CDIBHandle out;
    if (stage == Raw || stage == RawCounting)
      (stage == Raw ? *m_processor : counting)
          .ApplyRawToneAndColor(out, raw, region, p, 1, stage == Raw ? 1 : 0, 0, 1, 0, 0, 0, a, b, CDIBHandle(),
                                CDIBHandle(), 0, 0, 0);
    else
      photoStage.ApplyToneAndColor(out, photo, region, p, 0, stage == Photo ? 1 : 0, a, b, 1, 1, 0, 0, 0, 0, 0, 0);
    return out;
  };
  auto same = [](const CDIBHandle& one, const CDIBHandle& two) {
    if (one.IsNull() || two.IsNull() || one->GetWidth() != two->GetWidth() || one->GetHeight() != two->GetHeight())
      return false;
    const size_t bytes = size_t(one->GetWidth()) * size_t(one->GetBitCount() / 8);
    for (int y = 0; y < one->GetHeight(); ++y)
      if (std::memcmp(one->GetScanLine(y), two->GetScanLine(y), bytes) != 0) return false;
    return true;
  };
  const RECT picture{0, 0, W, H}, region{2, 3, 10, 9};
  struct Case {
    RECT covered;
    const char* what;
  };
  const Case cases[] = {{{0, 0, W, 9}, "from the top down to the region's bottom"},
                        {{0, 0, W, 13}, "from the top beyond the region"},
                        {region, "the region alone"}};
  for (const Stage stage : {Photo, PhotoCounting, Raw, RawCounting}) {
    const CDIBHandle whole = tone(stage, region, base(picture, levelA), base(picture, levelB));
    ASSERT_FALSE(whole.IsNull()) << names[stage];
    // The bases' levels count: flat bases give another picture.
    EXPECT_FALSE(same(whole, tone(stage, region, base(picture, [](int, int) { return BYTE(128); }),
                                  base(picture, [](int, int) { return BYTE(128); }))))
        << names[stage];
    for (const Case& c : cases)
      EXPECT_TRUE(same(whole, tone(stage, region, base(c.covered, levelA), base(c.covered, levelB))))
          << names[stage] << ", bases " << c.what;
  }
}

// Light and dark halves with noise of +-2000 on the light one.
CDIBHandle EdgeImage() {
  return MakeImage64(32, 16, [](int x, int y, WORD* p) {
    const int v = x < 16 ? 12000 : 40000 + ((x * 7 + y * 13) % 5 - 2) * 1000;
    p[0] = p[1] = p[2] = WORD(v);
    p[3] = 65535;
  });
}

double Roughness(const CDIBHandle& image) {
  double sum = 0.0;
  for (int y = 2; y < 14; ++y)
    for (int x = 20; x < 30; ++x) sum += std::abs(Pixel64(image, x + 1, y)[1] - Pixel64(image, x, y)[1]);
  return sum;
}

TEST_F(DevelopStagesTest, TheDetailStageRunsTheFiltersItsSettingsAskFor) {
  const CDIBHandle source = EdgeImage();
  auto detail = [&](CDevelopParams& p) {
    CDIBHandle out;
    m_processor->ApplyDetail(out, source, source->GetRect(), p, 0, 0, 1, 0, SIZE{0, 0}, 0);
    return out;
  };
  CDevelopParams none(0);
  EXPECT_TRUE(detail(none) == source);  // nothing to do: the source itself
  // Noise reduction from a detail entry, with the group's Luma though the group is off.
  CDevelopParams listed(0);
  listed.NoiseReduction->Luma = 0.8;
  listed.DetailBrushes.Active = 1;
  LocalAdjustmentEntry& e = listed.DetailBrushes.Entries[0];
  e.Active = e.Enabled = 1;
  e.NoiseReduction = 50;
  e.Mask = Mask(32, 16);
  const CDIBHandle denoised = detail(listed);
  ASSERT_FALSE(denoised.IsNull());
  EXPECT_LT(Roughness(denoised), Roughness(source) * 0.7);
  // Sharpening raises the edge's contrast.
  CDevelopParams sharp(0);
  sharp.Sharpening->Active = 1;
  sharp.Sharpening->Amount = 150;
  const CDIBHandle sharpened = detail(sharp);
  ASSERT_FALSE(sharpened.IsNull());
  EXPECT_GT(Pixel64(sharpened, 16, 8)[1], Pixel64(source, 16, 8)[1]);
  EXPECT_LT(Pixel64(sharpened, 15, 8)[1], Pixel64(source, 15, 8)[1]);
}

TEST_F(DevelopStagesTest, FinishingEffects) {
  // The style effects run on the software Direct2D renderer.
  CTestAppContext context;
  CDirect2DManager::CreateInstance();
  RegisterImageFilterD2DRunner(context);
  struct Renderer {
    ~Renderer() { CDirect2DManager::DestroyInstance(); }
  } renderer;
  CDevelopParams p(0);
  CDIBHandle image = MakeImage64(8, 8, [](int x, int y, WORD* q) {
    q[0] = WORD(5000 * x), q[1] = WORD(6000 * y), q[2] = 30000, q[3] = 0;
  });
  CDIBHandle out;
  // No effect: the image itself, made opaque.
  m_processor->ApplyFinishingEffects(out, image, &p, image->GetSize());
  EXPECT_TRUE(out == image);
  EXPECT_EQ(Pixel64(out, 3, 3)[3], 65535);
  EXPECT_TRUE(m_processor->ApplyFinishingEffects(out, image, nullptr, image->GetSize()).IsNull());

  // A photo effect at full opacity and Normal replaces the picture by the effect's output.
  p.Style->Active = 1;
  p.Style->EnablePhotoEffect = 1;
  p.Style->PhotoEffect = 2;
  m_processor->ApplyFinishingEffects(out, image, &p, image->GetSize());
  CPhotoEffect effect;
  CPhotoEffectParams effectParams;
  effectParams.Effect = 2;
  CDIBHandle alone;
  effect.Apply(alone, image, &effectParams);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(std::memcmp(Pixel64(out, 5, 5), Pixel64(alone, 5, 5), 6), 0);

  // Add colour at half opacity with the style's blend mode 3 is the engine's linear dodge.
  p.Style->EnablePhotoEffect = 0;
  p.Style->EnableAddColor = 1;
  p.Style->AddColorColor = 0x204080;
  p.Style->AddColorOpacity = 50;
  p.Style->AddColorBlendMode = 3;
  m_processor->ApplyFinishingEffects(out, image, &p, image->GetSize());
  CAddColor add;
  CAddSolidColorParams addParams;
  addParams.Color = 0x204080;
  CDIBHandle colour;
  add.Apply(colour, image, &addParams);
  ASSERT_FALSE(colour.IsNull());
  BlendSettings settings;
  settings.blendMode = LinearDodge;
  settings.opacity = 50;
  const CDIBHandle blended = BlendDIBsWithMask(image, CDIBHandle(), colour, CDIBHandle(), &settings);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(std::memcmp(Pixel64(out, 6, 2), Pixel64(blended, 6, 2), 6), 0);
}

}  // namespace
