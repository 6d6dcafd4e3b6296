// The tone and colour stage of rendered photos: its per-pixel pass on small 24-bit, 8-bit grey and
// 64-bit pictures against values worked out from the formulas, local exposure beyond its range,
// the mask overlay and painting into a target, the stage's switches and cached tables, and its
// histograms.
#include <cmath>
#include <functional>

#include "DevelopProcessor.h"
#include "PerceptualGain.h"
#include "RawToneTables.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"

namespace {

class PhotoToneTest : public DevelopTest {
 protected:
  void SetUp() override {
    DevelopTest::SetUp();
    m_processor = std::make_unique<CDevelopProcessor>();
    m_processor->SetSource(RAWDevelopSource());
  }
  void TearDown() override {
    m_processor.reset();
    DevelopTest::TearDown();
  }
  CDIBHandle Tone(const CDIBHandle& source, CDevelopParams& p, int skipHistograms = 1, RECT* area = nullptr) {
    RECT region = area ? *area : source->GetRect();
    CDIBHandle out;
    m_processor->ApplyToneAndColor(out, source, region, p, 0, skipHistograms, CDIBHandle(), CDIBHandle(), 1, 1, 0, 0,
                                   0, 0, 0, 0);
    if (area) *area = region;
    return out;
  }
  std::unique_ptr<CDevelopProcessor> m_processor;
};

// A picture of one colour: 24-bit from B, G, R bytes, 64-bit from R, G, B words.
CDIBHandle Flat24(int w, int h, BYTE r, BYTE g, BYTE b) {
  return MakeImage24(w, h, [=](int, int, BYTE* p) { p[0] = b, p[1] = g, p[2] = r; });
}
const BYTE* Pixel24(const CDIBHandle& image, int x, int y) {
  return image->GetScanLine(image->GetHeight() - 1 - y) + size_t(x) * 3;
}

// The exposure value of a level: the level scaled in the perceptual space of base 500.
int Exposed(int level, int maximum, double ev) {
  return int(ScaleInPerceptualSpace500(double(level) / maximum, std::pow(2.0, ev)) * maximum + 0.5);
}

// A level through the local-exposure table at an EV: the two columns around it interpolated, on
// the 8-bit scale times `scale`.
int LocalExposed(int level, double ev, int scale) {
  const double t = (std::clamp(ev, -5.0, 5.0) + 5.0) * 25.6;
  const int k = int(t);
  const int a = Exposed(level, 256, -5 + k * 0.0390625) * scale, b = Exposed(level, 256, -5 + (k + 1) * 0.0390625) * scale;
  return k < 255 ? int(a + (b - a) * (t - k)) : Exposed(level, 256, -5 + 255 * 0.0390625) * scale;
}

// The contrast curve: a blend towards the sine through the midpoint.
int Contrasted(int level, int maximum, double amount) {
  double o = double(level) / maximum;
  o += ((std::sin((level - maximum * 0.5) * 3.141592653589793 / maximum) + 1) * 0.5 - o) * amount;
  return int(std::clamp(o, 0.0, 1.0) * maximum + 0.5);
}

// A tuning brush whose first entry covers the left half of a w x h mask (or all of it).
void Brush(CDevelopParams& p, int w, int h, bool leftHalfOnly, const std::function<void(LocalAdjustmentEntry&)>& set) {
  LocalAdjustmentEntry& e = p.TuningBrushes.Entries[0];
  CDIBFactory::GetInstance()->CreateGrey8(e.Mask, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) e.Mask->GetScanLine(y)[x] = !leftHalfOnly || x < w / 2 ? 255 : 0;
  e.Active = e.Enabled = 1;
  set(e);
  p.TuningBrushes.Active = 1;
}

TEST_F(PhotoToneTest, ThePassOnSmallPictures) {
  struct Case {
    const char* name;
    std::function<void(CDevelopParams&)> set;
    int level;                            // of every channel of the grey input
    std::function<int(int maximum)> expected;  // of every channel
  };
  const Case cases[] = {
      {"neutral", [](CDevelopParams& p) { p.Exposure->Active = 1; }, 100, [](int m) { return m == 255 ? 100 : 100 * 257; }},
      {"+1 EV", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->Exposure = 1.0; }, 100,
       [](int m) { return Exposed(m == 255 ? 100 : 100 * 257, m, 1.0); }},
      {"-1.5 EV", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->Exposure = -1.5; }, 200,
       [](int m) { return Exposed(m == 255 ? 200 : 200 * 257, m, -1.5); }},
      {"contrast 50", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->Contrast = 50; }, 64,
       [](int m) { return Contrasted(m == 255 ? 64 : 64 * 257, m, 1.0); }},
      {"contrast -40", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->Contrast = -40; }, 230,
       [](int m) { return Contrasted(m == 255 ? 230 : 230 * 257, m, -0.4); }},
      {"levels 51 to 204", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->BlackLevel = 51, p.Exposure->WhiteLevel = 204; },
       128, [](int m) { return int(((m == 255 ? 128.0 : 128.0 * 257) / m - 0.2) / 0.6 * m + 0.5); }},
      {"levels clip below black", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->BlackLevel = 51, p.Exposure->WhiteLevel = 204; },
       20, [](int) { return 0; }},
  };
  for (const Case& c : cases) {
    CDevelopParams p(0);
    c.set(p);
    const CDIBHandle colour = Tone(Flat24(3, 2, BYTE(c.level), BYTE(c.level), BYTE(c.level)), p);
    ASSERT_FALSE(colour.IsNull()) << c.name;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Pixel24(colour, 1, 1)[k], c.expected(255), 1) << c.name;
    const WORD deepLevel = WORD(c.level * 257);
    const CDIBHandle deep = Tone(MakeFlat64(3, 2, deepLevel, deepLevel, deepLevel), p);
    ASSERT_FALSE(deep.IsNull()) << c.name;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(Pixel64(deep, 2, 0)[k], c.expected(65535), 2) << c.name;
    // A grey picture goes through as three equal channels and is written from green.
    CDIBHandle grey;
    m_factory->CreateGrey8(grey, 3, 2);
    for (int y = 0; y < 2; ++y) std::fill(grey->GetScanLine(y), grey->GetScanLine(y) + 3, BYTE(c.level));
    const CDIBHandle toned = Tone(grey, p);
    ASSERT_FALSE(toned.IsNull()) << c.name;
    EXPECT_EQ(toned->GetBitCount(), 8) << c.name;
    EXPECT_NEAR(toned->GetScanLine(0)[1], c.expected(255), 1) << c.name;
  }

  // White balance acts in the shadows and leaves white alone: the weight of a level falls as its
  // eighth power.
  CDevelopParams warm(0);
  warm.WhiteBalance->Active = 1, warm.WhiteBalance->AsShot = 0, warm.WhiteBalance->Temperature = 3000;
  double gain[3];
  GetWhiteBalanceGains(warm, gain[0], gain[1], gain[2]);
  ASSERT_NE(gain[0], gain[2]);
  const CDIBHandle dark = Tone(Flat24(2, 2, 60, 60, 60), warm);
  const CDIBHandle white = Tone(Flat24(2, 2, 255, 255, 255), warm);
  const int w60 = int(std::lround((1 - std::pow(60 / 255.0, 8)) * 16384));
  for (int k = 0; k < 3; ++k) {
    const int expected = (60 * (16384 - w60) + int(std::nearbyint(float(w60) * 60.0f * float(gain[k])))) >> 14;
    EXPECT_EQ(Pixel24(dark, 0, 0)[2 - k], expected) << k;
    EXPECT_EQ(Pixel24(white, 0, 0)[2 - k], 255) << k;
  }
}

TEST_F(PhotoToneTest, LocalExposureIsHeldToFiveStops) {
  // -8 EV of the brush would read the column of -2 EV if the sum were not held: it reads -5 EV
  // like the RAW pass. Beyond +5 EV the last column is read as it is.
  auto local = [&](const CDIBHandle& source, double ev) {
    CDevelopParams p(0);
    Brush(p, source->GetWidth(), source->GetHeight(), false, [&](LocalAdjustmentEntry& e) { e.Exposure = ev; });
    return Tone(source, p);
  };
  const CDIBHandle photo = Flat24(4, 2, 180, 180, 180);
  const int held = Pixel24(local(photo, -5.0), 0, 0)[1];
  EXPECT_EQ(Pixel24(local(photo, -8.0), 0, 0)[1], held);
  EXPECT_EQ(held, Exposed(180, 256, -5.0));
  EXPECT_NE(Pixel24(local(photo, -2.0), 0, 0)[1], held);
  EXPECT_EQ(Pixel24(local(photo, 6.0), 0, 0)[1], Pixel24(local(photo, 5.0), 0, 0)[1]);
  // Half a column between two steps interpolates; 64-bit levels index the table by their high
  // byte and scale it back.
  const double ev = (200.5 / 25.6) - 5.0;
  EXPECT_EQ(Pixel24(local(photo, ev), 0, 0)[1], std::min(255, LocalExposed(180, ev, 1)));
  const CDIBHandle deep = local(MakeFlat64(4, 2, 180 * 257, 180 * 257, 180 * 257), -8.0);
  EXPECT_EQ(Pixel64(deep, 0, 0)[1], held * 256);
  // The table is kept while the highlight recovery stays within 1e-4 and built anew beyond. A
  // mark put in the table tells which: a kept table still holds it, a new one is the table a
  // fresh processor builds (a rebuild may well reuse the memory, so its address tells nothing).
  CDevelopParams p(0);
  p.Exposure->Active = 1, p.Exposure->HighlightRecovery = 0.50000;
  Brush(p, 4, 2, false, [](LocalAdjustmentEntry& e) { e.Exposure = 1.0; });
  Tone(photo, p);
  ASSERT_NE(m_processor->GetLocalExposureTable(), nullptr);
  const size_t marked = 180 * 256 + 7;
  WORD* table = const_cast<WORD*>(m_processor->GetLocalExposureTable());
  const WORD mark = WORD(table[marked] ^ 0x5a5a);
  table[marked] = mark;
  p.Exposure->HighlightRecovery = 0.50005;
  Tone(photo, p);
  ASSERT_NE(m_processor->GetLocalExposureTable(), nullptr);
  EXPECT_EQ(m_processor->GetLocalExposureTable()[marked], mark);
  p.Exposure->HighlightRecovery = 0.5002;
  Tone(photo, p);
  CDevelopProcessor fresh;
  fresh.SetSource(RAWDevelopSource());
  RECT whole = photo->GetRect();
  CDIBHandle out;
  fresh.ApplyToneAndColor(out, photo, whole, p, 0, 1, CDIBHandle(), CDIBHandle(), 1, 1, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(m_processor->GetLocalExposureTable(), nullptr);
  ASSERT_NE(fresh.GetLocalExposureTable(), nullptr);
  EXPECT_NE(fresh.GetLocalExposureTable()[marked], mark);
  EXPECT_EQ(std::memcmp(m_processor->GetLocalExposureTable(), fresh.GetLocalExposureTable(), 256 * 256 * sizeof(WORD)),
            0);
}

TEST_F(PhotoToneTest, OverlayAndPaintingIntoTheTarget) {
  RAWDevelopSource shown;
  shown.ShowMaskOverlay = 1;
  m_processor->SetSource(shown);
  CDevelopParams p(0);
  Brush(p, 4, 2, true, [](LocalAdjustmentEntry& e) { e.Exposure = 0.5, e.ShowMask = 1; });
  BYTE colour8[3];
  WORD colour16[4];
  CDIBHandle mask;
  p.GetTuningMask(mask, true, true, true, colour8, colour16);
  // Under a full mask the overlay colour covers 150/255 of the 8-bit pixel and 38550/65535 of
  // the 16-bit one; beside it the pixel is the tone result alone.
  const CDIBHandle photo = Tone(Flat24(4, 2, 100, 100, 100), p);
  const int under = LocalExposed(100, 0.5, 1), beside = 100;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(Pixel24(photo, 0, 0)[k], under + (colour8[k] - under) * 150 / 255.0, 1) << k;
    EXPECT_EQ(Pixel24(photo, 3, 0)[k], beside) << k;
  }
  const CDIBHandle deep = Tone(MakeFlat64(4, 2, 25700, 25700, 25700), p);
  const int underDeep = LocalExposed(100, 0.5, 256);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(Pixel64(deep, 0, 0)[k], underDeep + (colour16[k] - underDeep) * 38550 / 65535.0, 2) << k;

  // Painting into the target: pixels outside the painted entry's mask keep the target's values.
  m_processor->SetSource(RAWDevelopSource());
  for (int bits : {24, 8, 64}) {
    CDevelopParams q(0);
    Brush(q, 4, 2, true, [](LocalAdjustmentEntry& e) { e.Exposure = 1.0; });
    q.TuningBrushes.MaskIndex = 0;
    CDIBHandle source, target;
    if (bits == 24) {
      source = Flat24(4, 2, 100, 100, 100);
      target = Flat24(4, 2, 7, 7, 7);
    } else if (bits == 64) {
      source = MakeFlat64(4, 2, 25700, 25700, 25700);
      target = MakeFlat64(4, 2, 7, 7, 7);
    } else {
      m_factory->CreateGrey8(source, 4, 2);
      m_factory->CreateGrey8(target, 4, 2);
      for (int y = 0; y < 2; ++y) {
        std::fill(source->GetScanLine(y), source->GetScanLine(y) + 4, BYTE(100));
        std::fill(target->GetScanLine(y), target->GetScanLine(y) + 4, BYTE(7));
      }
    }
    q.Target = target;
    const CDIBHandle out = Tone(source, q);
    ASSERT_TRUE(out == target) << bits;
    const int bytes = bits / 8;
    auto first = [&](int x) {
      const BYTE* p8 = target->GetScanLine(0) + size_t(x) * bytes;
      return bits == 64 ? int(reinterpret_cast<const WORD*>(p8)[0]) : int(p8[0]);
    };
    EXPECT_EQ(first(3), 7) << bits;
    EXPECT_GT(first(0), bits == 64 ? 25700 : 100) << bits;
  }
}

TEST_F(PhotoToneTest, TheStagesSwitches) {
  const CDIBHandle photo = MakeImage24(6, 4, [](int x, int y, BYTE* p) {
    p[0] = BYTE(30 * x + 20), p[1] = BYTE(40 * y + 30), p[2] = BYTE(200 - 20 * x);
  });
  auto same = [](const CDIBHandle& a, const CDIBHandle& b) {
    if (a.IsNull() || b.IsNull() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    for (int y = 0; y < a->GetHeight(); ++y)
      if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), size_t(a->GetWidth()) * 3) != 0) return false;
    return true;
  };
  struct Case {
    const char* name;
    std::function<void(CDevelopParams&)> set;
    bool unchanged;
  };
  const Case cases[] = {
      {"4990 K without tint is no white balance",
       [](CDevelopParams& p) { p.WhiteBalance->Active = 1, p.WhiteBalance->AsShot = 0, p.WhiteBalance->Temperature = 4990; },
       true},
      {"as shot", [](CDevelopParams& p) { p.WhiteBalance->Active = 1, p.WhiteBalance->Temperature = 3000; }, true},
      {"identity curves with other end points",
       [](CDevelopParams& p) {
         p.ToneCurves->Active = 1;
         p.ToneCurves->Channels[0].BlackPoint = 20;
       },
       true},
      {"a bent curve",
       [](CDevelopParams& p) {
         p.ToneCurves->Active = 1;
         CurveChannel& c = p.ToneCurves->Channels[0];
         c.NodeCount = 3, c.NodesX[1] = 1.0, c.NodesY[1] = 1.0, c.NodesX[2] = 1.0, c.NodesY[2] = 1.0;
         c.NodesX[1] = 0.5, c.NodesY[1] = 0.7;
       },
       false},
      {"saturation", [](CDevelopParams& p) { p.Exposure->Active = 1, p.Exposure->Saturation = 40; }, false},
  };
  for (const Case& c : cases) {
    CDevelopParams p(0);
    c.set(p);
    EXPECT_EQ(same(Tone(photo, p), photo), c.unchanged) << c.name;
  }
  CDevelopParams identity(0);
  identity.ToneCurves->Active = 1;
  identity.ToneCurves->Channels[0].BlackPoint = 20;
  m_processor = std::make_unique<CDevelopProcessor>();
  m_processor->SetSource(RAWDevelopSource());
  Tone(photo, identity);
  EXPECT_EQ(m_processor->GetToneCurveTable(), nullptr);

  // The black-and-white treatment turns the colour processor to mode 2 and takes no local
  // saturation, with its own group inactive.
  CDevelopParams bw(0);
  bw.Exposure->Active = 1, bw.Exposure->Treatment = 1;
  const CDIBHandle grey = Tone(photo, bw);
  ASSERT_FALSE(grey.IsNull());
  for (int x = 0; x < 6; ++x) {
    const BYTE* q = Pixel24(grey, x, 2);
    EXPECT_NEAR(q[0], q[1], 1);
    EXPECT_NEAR(q[1], q[2], 1);
  }
  CDevelopParams bwLocal(bw);
  Brush(bwLocal, 6, 4, false, [](LocalAdjustmentEntry& e) { e.Saturation = 80; });
  EXPECT_TRUE(same(Tone(photo, bwLocal), grey));

  // Failures give nothing: a rectangle beyond the picture, light curves without their bases, a
  // cancel from the progress callback.
  CDevelopParams p(0);
  RECT beyond{0, 0, 7, 4};
  EXPECT_TRUE(Tone(photo, p, 1, &beyond).IsNull());
  CDevelopParams automatic(0);
  automatic.Lighting->Active = 1, automatic.Lighting->Mode = 2;
  EXPECT_TRUE(Tone(photo, automatic).IsNull());
  CDevelopParams cancelled(0);
  cancelled.Exposure->Active = 1;
  cancelled.Progress = [](void*, int32_t, int32_t) -> int32_t { return 0; };
  EXPECT_TRUE(Tone(photo, cancelled).IsNull());

  // The brush list's update rectangle replaces the caller's.
  CDevelopParams update(0);
  Brush(update, 6, 4, false, [](LocalAdjustmentEntry& e) { e.Exposure = 0.5; });
  update.TuningBrushes.MaskTargetRect = RECT{1, 1, 4, 3};
  RECT area = photo->GetRect();
  const CDIBHandle part = Tone(photo, update, 1, &area);
  ASSERT_FALSE(part.IsNull());
  EXPECT_EQ(area.left, 1);
  EXPECT_EQ(area.right, 4);
  EXPECT_EQ(part->GetWidth(), 3);
  EXPECT_EQ(part->GetHeight(), 2);

  // A RAW source is the RAW stage's work.
  m_processor->SetSource(MakeRawSource());
  const CDIBHandle raw = MakeFlat64(4, 2, 20000, 20000, 20000);
  CDevelopParams none(0);
  RECT whole = raw->GetRect();
  CDIBHandle viaPhoto, viaRaw;
  m_processor->ApplyToneAndColor(viaPhoto, raw, whole, none, 0, 1, CDIBHandle(), CDIBHandle(), 1, 1, 0, 0, 0, 0, 0, 0);
  m_processor->ApplyRawToneAndColor(viaRaw, raw, whole, none, 0, 1, 1, 1, 0, 0, 0, CDIBHandle(), CDIBHandle(),
                                    CDIBHandle(), CDIBHandle(), 0, 0, 0);
  ASSERT_FALSE(viaPhoto.IsNull());
  EXPECT_EQ(Pixel64(viaPhoto, 1, 1)[1], Pixel64(viaRaw, 1, 1)[1]);
}

TEST_F(PhotoToneTest, RowsWithoutSamplesMatchSampledRows) {
  // Without histograms a picture toned by tables alone goes row by row through level maps; with
  // them every row of a small picture takes the per-pixel road. Every level of every channel,
  // with a tone curve of its own per channel, must come out the same on both.
  const CDIBHandle photo = MakeImage24(256, 3, [](int x, int y, BYTE* p) {
    p[0] = BYTE(x), p[1] = BYTE(255 - x), p[2] = BYTE((x * 7 + y * 40) & 255);
  });
  CDevelopParams p(0);
  p.Exposure->Active = 1, p.Exposure->Exposure = 0.7, p.Exposure->Contrast = 35, p.Exposure->BlackLevel = 10;
  p.ToneCurves->Active = 1;
  p.ToneCurves->Channels[1].Gamma = 1.8;
  p.ToneCurves->Channels[3].Gamma = 0.6;
  const CDIBHandle mapped = Tone(photo, p, 1), sampled = Tone(photo, p, 0);
  ASSERT_FALSE(mapped.IsNull());
  ASSERT_FALSE(sampled.IsNull());
  bool changed = false;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 256; ++x)
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(Pixel24(mapped, x, y)[k], Pixel24(sampled, x, y)[k]) << x << "," << y << " channel " << k;
        changed |= Pixel24(mapped, x, y)[k] != Pixel24(photo, x, y)[k];
      }
  EXPECT_TRUE(changed);
  // A region of the picture: the same pixels as the whole one's.
  RECT area{40, 1, 200, 3};
  const CDIBHandle part = Tone(photo, p, 1, &area);
  ASSERT_FALSE(part.IsNull());
  ASSERT_EQ(part->GetWidth(), 160);
  for (int x = 0; x < 160; ++x)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Pixel24(part, x, 0)[k], Pixel24(sampled, x + 40, 1)[k]) << x;
}

TEST_F(PhotoToneTest, HistogramsBeforeAndAfterTheCurves) {
  // A 400 x 300 picture samples every row and column; half of it at level 40, half at 200.
  const CDIBHandle photo = MakeImage24(400, 300, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = x < 200 ? 40 : 200; });
  CDevelopParams p(0);
  p.ToneCurves->Active = 1;
  CurveChannel& c = p.ToneCurves->Channels[0];
  c.Gamma = 2.0;
  ASSERT_FALSE(Tone(photo, p, 0).IsNull());
  const ChannelHistogram& before = m_processor->InputHistograms().GetSet(0);
  EXPECT_EQ(before.GetBins(1)[40], 200 * 300);
  EXPECT_EQ(before.GetBins(1)[200], 200 * 300);
  const ChannelHistogram& after = m_processor->OutputHistograms().GetSet(0);
  EXPECT_EQ(after.GetBins(1)[40], 0);
  const WORD* table = m_processor->GetToneCurveTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(after.GetBins(1)[table[65536 + 40]], 200 * 300);
}

}  // namespace
