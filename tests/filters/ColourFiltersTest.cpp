#include <cmath>

#include "BlendModes.h"
#include "ChannelMixer.h"
#include "Colorize.h"
#include "DibConvert.h"
#include "FilterTestBase.h"
#include "HSL.h"
#include "RGB.h"
#include "Saturation.h"
#include "Solarize.h"
#include "SplitTone.h"
#include "Threshold.h"

using ColourFiltersTest = FilterTest;

namespace {

CDIBHandle Bgr(FilterTest& t, const std::vector<std::array<int, 3>>& pixels) {
  (void)t;
  CDIBHandle h;
  CDIBFactory::GetInstance()->GetDIB(h, int(pixels.size()), 1, 24);
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int c = 0; c < 3; ++c) h->GetScanLine(0)[i * 3 + c] = BYTE(pixels[i][size_t(c)]);
  return h;
}

std::array<int, 3> At(const CDIBHandle& h, int x) {
  const BYTE* p = h->GetScanLine(0) + x * 3;
  return {p[0], p[1], p[2]};
}

}  // namespace

TEST_F(ColourFiltersTest, HslShiftsAndItsCache) {
  CDIBHandle source = Make(64, 48, 24);
  Picture(source);
  std::memset(Pixel(source, 3, 3), 90, 3);  // a grey pixel
  struct Case {
    int hue, saturation, lightness;
    int tolerance;  // against the source; -1: not compared
  };
  for (const Case& c : {Case{0, 0, 0, 1}, Case{100, 0, 0, 1}, Case{-100, 0, 0, 1}, Case{30, -20, 10, -1}}) {
    CHSL filter;
    CHSLParams p;
    p.HueShift = c.hue, p.SaturationShift = c.saturation, p.LightnessShift = c.lightness;
    CDIBHandle out = Apply(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    if (c.tolerance >= 0) {
      EXPECT_LE(MaxDifference(out, source), c.tolerance) << c.hue;
    }
    // Grey stays grey whatever the hue and saturation shifts.
    const BYTE* g = Pixel(out, 3, 3);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
  }
  // Lightness 100 gives white, -100 black; a 64-bit image keeps its alpha.
  CHSL filter;
  CHSLParams p;
  p.LightnessShift = 100;
  CDIBHandle white = Apply(filter, source, p);
  EXPECT_EQ(Pixel(white, 10, 10)[1], 255);
  p.LightnessShift = -100;
  EXPECT_EQ(Pixel(Apply(filter, source, p), 10, 10)[1], 0);
  CDIBHandle wide = ConvertDIBFormat(source, DIB_FORMAT_RGBA64);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) Pixel16(wide, x, y)[3] = WORD(x * 1000 + y);
  p.LightnessShift = 20;
  CDIBHandle shifted = Apply(filter, wide, p);
  ASSERT_EQ(shifted->GetFormat(), DIB_FORMAT_RGBA64);
  EXPECT_EQ(Pixel16(shifted, 7, 9)[3], 7009);
  // Bands and one run agree.
  CHSLParams whole = p;
  whole.AllowBands = 0;
  CDIBHandle big = Make(300, 260, 24);
  Picture(big);
  omp_set_num_threads(8);
  EXPECT_TRUE(SameImage(Apply(filter, big, p), Apply(filter, big, whole)));
  // A filter that keeps its caches makes new values for a new image.
  filter.SetKeepCaches(1);
  CDIBHandle first = Apply(filter, source, whole);
  CDIBHandle other = Make(64, 48, 24);
  Pattern(other);
  CDIBHandle second = Apply(filter, other, whole);
  CHSL fresh;
  EXPECT_TRUE(SameImage(second, Apply(fresh, other, whole)));
  EXPECT_TRUE(SameImage(Apply(filter, source, whole), first));
  filter.SetKeepCaches(0);
}

TEST_F(ColourFiltersTest, SolarizeThresholdAndColorize) {
  const CDIBHandle row = Bgr(*this, {{0, 0, 0}, {100, 100, 100}, {200, 210, 220}, {255, 255, 255}});
  struct SolarizeCase {
    int threshold, above;
    std::vector<std::array<int, 3>> expect;
  };
  for (const SolarizeCase& c :
       {SolarizeCase{128, 1, {{0, 0, 0}, {100, 100, 100}, {55, 45, 35}, {0, 0, 0}}},
        SolarizeCase{128, 0, {{255, 255, 255}, {155, 155, 155}, {200, 210, 220}, {255, 255, 255}}},
        SolarizeCase{300, 1, {{0, 0, 0}, {100, 100, 100}, {200, 210, 220}, {255, 255, 255}}},
        SolarizeCase{-5, 1, {{0, 0, 0}, {155, 155, 155}, {55, 45, 35}, {0, 0, 0}}},
        SolarizeCase{100, 0, {{255, 255, 255}, {100, 100, 100}, {200, 210, 220}, {255, 255, 255}}}}) {
    CSolarize filter;
    CSolarizeParams p;
    p.Threshold = c.threshold, p.InvertAbove = c.above;
    CDIBHandle out = Apply(filter, row, p);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(out, x), c.expect[size_t(x)]) << c.threshold << " " << x;
  }

  struct ThresholdCase {
    int threshold, keep;
    std::vector<std::array<int, 3>> expect;
  };
  for (const ThresholdCase& c :
       {ThresholdCase{-1, 0, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
        ThresholdCase{-1, 1, {{0, 0, 0}, {100, 100, 100}, {200, 210, 220}, {255, 255, 255}}},
        ThresholdCase{100, 0, {{0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}}},
        ThresholdCase{255, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}}) {
    CThreshold filter;
    CThresholdParams p;
    p.Threshold = c.threshold, p.KeepColour = c.keep;
    CDIBHandle out = Apply(filter, row, p);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(out, x), c.expect[size_t(x)]) << c.threshold << " " << x;
  }
  // A grey image stays grey with its ramp; a short image with a progress callback on many
  // threads reports without dividing by zero; another layout on a direct run fails.
  CDIBHandle grey = ConvertDIBFormat(row, DIB_FORMAT_GREY8);
  CThreshold threshold;
  CThresholdParams tp;
  tp.Threshold = 150;
  CDIBHandle g = Apply(threshold, grey, tp);
  ASSERT_EQ(g->GetFormat(), DIB_FORMAT_GREY8);
  EXPECT_EQ(g->GetScanLine(0)[1], 0);
  EXPECT_EQ(g->GetScanLine(0)[2], 255);
  omp_set_num_threads(8);
  std::vector<std::pair<int, int>> calls;
  tp.Progress = &Record;
  tp.ProgressData = &calls;
  EXPECT_FALSE(Apply(threshold, Make(30, 3, 24), tp).IsNull());
  EXPECT_EQ(calls.size(), 1u);
  tp.Progress = nullptr;
  EXPECT_TRUE(Run(threshold, Make(5, 5, 32), tp).IsNull());

  // Colorize: white takes entry 255 (lightness 255/256); saturation 0 or hue -100 gives grey; an
  // 8-bit palette image is indexed by its raw bytes.
  CColorize colorize;
  CColorizeParams cp;
  cp.Saturation = 0;
  CDIBHandle c = Apply(colorize, row, cp);
  EXPECT_EQ(At(c, 3), (std::array<int, 3>{254, 254, 254}));
  cp.Saturation = 80;
  cp.Hue = -100;
  c = Apply(colorize, row, cp);
  EXPECT_EQ(At(c, 2)[0], At(c, 2)[2]);
  cp.Hue = 8;
  c = Apply(colorize, row, cp);
  EXPECT_GT(At(c, 2)[2], At(c, 2)[0]);  // an orange hue: red over blue
  RGBQUAD palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(255 - i), 0, BYTE(i), 0};
  CDIBHandle indexed = Make(2, 1, 8, false, palette, 256);
  indexed->GetScanLine(0)[0] = 30, indexed->GetScanLine(0)[1] = 220;
  CDIBHandle ci = Run(colorize, indexed, cp);
  ASSERT_FALSE(ci.IsNull());
  BYTE r, gg, b;
  HSLToRGB8(0.08f, 0.8f, 30 * 0.00390625f, &r, &gg, &b);
  EXPECT_EQ(At(ci, 0), (std::array<int, 3>{b, gg, r}));
}

TEST_F(ColourFiltersTest, ChannelMixerSaturationRgbAndSplitTone) {
  const CDIBHandle row = Bgr(*this, {{10, 20, 200}, {255, 255, 255}, {0, 0, 0}, {90, 180, 45}});
  // Channel mixer: the weighted sum plus the offset in every channel, held to the range.
  CChannelMixer mixer;
  CChannelMixerParams mp;
  mp.RedPercent = 50, mp.BluePercent = 30, mp.GreenPercent = 40, mp.Offset = -10;
  CDIBHandle m = Apply(mixer, row, mp);
  EXPECT_EQ(At(m, 0), (std::array<int, 3>{101, 101, 101}));  // 0.5 x 200 + 0.3 x 10 + 0.4 x 20 + 0.5 - 10
  EXPECT_EQ(At(m, 1), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(At(m, 2), (std::array<int, 3>{0, 0, 0}));
  for (int format : {DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64}) {
    CDIBHandle a = ConvertDIBFormat(row, format);
    if (format == DIB_FORMAT_BGRA32)
      Pixel(a, 0, 0)[3] = 77;
    else
      Pixel16(a, 0, 0)[3] = 7777;
    CDIBHandle out = Apply(mixer, a, mp);
    ASSERT_EQ(out->GetFormat(), format);
    EXPECT_EQ(format == DIB_FORMAT_BGRA32 ? Pixel(out, 0, 0)[3] : Pixel16(out, 0, 0)[3],
              format == DIB_FORMAT_BGRA32 ? 77 : 7777);
  }

  // Saturation: 0 keeps the image; -100 gives equal samples weighted 79/156/21 by storage place.
  CSaturation saturation;
  CSaturationParams sp;
  EXPECT_TRUE(SameImage(Apply(saturation, row, sp), row));
  sp.Amount = -100;
  CDIBHandle s = Apply(saturation, row, sp);
  EXPECT_EQ(At(s, 0), (std::array<int, 3>{(10 * 79 + 20 * 156 + 200 * 21) >> 8, (10 * 79 + 20 * 156 + 200 * 21) >> 8,
                                          (10 * 79 + 20 * 156 + 200 * 21) >> 8}));
  sp.Amount = 100;
  s = Apply(saturation, row, sp);
  EXPECT_GT(At(s, 0)[2], 200);
  EXPECT_EQ(At(s, 0)[0], 0);

  // RGB: 0 per cent keeps the image; factors held to the range.
  CRGB rgb;
  CRGBParams rp;
  EXPECT_TRUE(SameImage(Apply(rgb, row, rp), row));
  rp.RedPercent = 50, rp.GreenPercent = -50, rp.BluePercent = -100;
  EXPECT_EQ(At(Apply(rgb, row, rp), 3), (std::array<int, 3>{0, 90, 68}));
  CDIBHandle wide = ConvertDIBFormat(row, DIB_FORMAT_RGBA64);
  CDIBHandle rw = Run(rgb, wide, rp);
  ASSERT_FALSE(rw.IsNull());
  EXPECT_EQ(Pixel16(rw, 3, 0)[0], int(std::clamp(float(Pixel16(wide, 3, 0)[0]) * 1.5f, 0.0f, 65535.0f) + 0.5f));
  EXPECT_EQ(Pixel16(rw, 3, 0)[3], 65535);
  EXPECT_TRUE(Run(rgb, Make(4, 1, 32), rp).IsNull());  // not read as 64-bit pixels

  // Split tone: both amounts 0 give the source itself; -50 and +50 tint with one hue only.
  CSplitTone split;
  CSplitToneParams tp;
  CDIBHandle same = Run(split, row, tp);
  EXPECT_TRUE(same == row);
  CDIBHandle grey = Bgr(*this, {{40, 40, 40}, {128, 128, 128}, {220, 220, 220}});
  tp.ShadowHue = 240, tp.ShadowAmount = 100, tp.HighlightHue = 60, tp.HighlightAmount = 100;
  tp.Balance = -50;
  CDIBHandle shadows = Apply(split, grey, tp);
  tp.Balance = 50;
  CDIBHandle highlights = Apply(split, grey, tp);
  for (int x = 0; x < 3; ++x) {
    EXPECT_GT(At(shadows, x)[0], At(shadows, x)[2]) << x;        // blue over red everywhere
    EXPECT_GT(At(highlights, x)[2], At(highlights, x)[0]) << x;  // yellow: red over blue
  }
  tp.Balance = 0;
  CDIBHandle both = Apply(split, grey, tp);
  EXPECT_GT(At(both, 0)[0], At(both, 0)[2]);
  EXPECT_GT(At(both, 2)[2], At(both, 2)[0]);
  CDIBHandle wideGrey = ConvertDIBFormat(grey, DIB_FORMAT_RGBA64);
  Pixel16(wideGrey, 1, 0)[3] = 1234;
  CDIBHandle wideTone = Apply(split, wideGrey, tp);
  EXPECT_EQ(Pixel16(wideTone, 1, 0)[3], 1234);

  // A callback that answers 0 on the first row gives nothing, for every one of them.
  auto cancelled = [&](CImageFilter& filter, CFilterParams& params) {
    params.Progress = &CancelAlways;
    return Apply(filter, row, params).IsNull();
  };
  EXPECT_TRUE(cancelled(mixer, mp));
  EXPECT_TRUE(cancelled(saturation, sp));
  EXPECT_TRUE(cancelled(rgb, rp));
  EXPECT_TRUE(cancelled(split, tp));
}
