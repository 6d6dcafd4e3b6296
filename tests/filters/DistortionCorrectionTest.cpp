#include <cmath>
#include <memory>
#include <vector>

#include "BlendModes.h"
#include "DistortionCorrection.h"
#include "FilterTestBase.h"
#include "LensFunWrapper.h"

using DistortionCorrectionTest = FilterTest;

namespace {

// A modifier that moves every position right by `shift` (red one more, blue one less while
// per-channel), recording what it is asked.
class CShiftModifier : public CLensFunModWrapper {
 public:
  explicit CShiftModifier(float shift, bool accept = true) : m_shift(shift), m_accept(accept) {}
  bool Initialize(int32_t height, int32_t width) override {
    prepared = {height, width};
    return m_accept;
  }
  void MapPositions(float x, float y, int32_t columns, int32_t rows, float* out) override {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const float px = x + c + m_shift, py = y + r;
        if (perChannel) {
          const float pos[6] = {px + 1, py, px, py, px - 1, py};
          std::memcpy(out, pos, sizeof(pos));
          out += 6;
        } else {
          *out++ = px, *out++ = py;
        }
      }
  }
  bool IsSameSetup(const LensFunWrapper::AutoLensCorrectionParams&, int32_t, int32_t) override { return true; }
  bool IsChannelCorrectionOn() override { return perChannel; }
  void SetChannelCorrection(bool on) override { perChannel = on; }
  void SetGeometryCorrection(bool) override {}

  bool perChannel = false;
  std::pair<int, int> prepared{0, 0};

 private:
  float m_shift;
  bool m_accept;
};

// r with r + k r^3 = d by Newton's method from d.
double NewtonRoot(double k, double d) {
  double r = d;
  for (int n = 0; n < 60; ++n) r -= (r + k * r * r * r - d) / (1 + 3 * k * r * r);
  return r;
}

// Whether the output pixel is the source pixel at the reference position give or take `slack`.
bool NearReference(const CDIBHandle& source, const BYTE* got, double x, double y, double slack) {
  const int w = source->GetWidth(), h = source->GetHeight(), n = source->GetBitCount() / 8;
  for (double ox : {-slack, 0.0, slack})
    for (double oy : {-slack, 0.0, slack}) {
      const int sx = int(std::floor(x + ox)), sy = int(std::floor(y + oy));
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      if (std::memcmp(source->GetScanLine(sy) + sx * n, got, size_t(n)) == 0) return true;
    }
  return false;
}

}  // namespace

TEST_F(DistortionCorrectionTest, InvertCubicDistortionUndoesTheModel) {
  EXPECT_EQ(InvertCubicDistortion(0.2, 0.0), 0.0);
  EXPECT_NEAR(InvertCubicDistortion(0.2, 1.2), 1.0, 1e-9);
  // Both signs; for k below 0 the smaller positive root, the one nearest d.
  for (double k : {0.2, 0.05, 1.0, 3.0, -0.05, -0.2})
    for (double d : {0.01, 0.1, 0.3, 0.5, 0.7, 0.8}) {
      const double r = InvertCubicDistortion(k, d);
      EXPECT_NEAR(r + k * r * r * r, d, 1e-6) << k << " " << d;
      EXPECT_NEAR(r, NewtonRoot(k, d), 1e-6) << k << " " << d;
    }
}

TEST_F(DistortionCorrectionTest, CubicAndFisheyeModelsSampleWhereTheyShould) {
  CDistortionCorrection filter;
  EXPECT_EQ(filter.GetFilterType(), 22);
  CDIBHandle source = Make(80, 60, 24);
  Pattern(source, 3);
  const int w = 80, h = 60;
  const double D = std::hypot(w, h), cx = 40, cy = 30;

  // Nothing to correct: an exact copy, whatever the scale.
  CDistortionCorrectionParams none;
  none.Scale = 150;
  EXPECT_TRUE(SameImage(Run(filter, source, none), source));

  struct Case {
    int model, amount;
  };
  for (const Case& c : {Case{0, 20}, Case{1, 20}, Case{2, 30}}) {
    CDistortionCorrectionParams p;
    p.Model = c.model;
    p.Amount = c.amount;
    p.Interpolation = 0;
    p.KeepAtEdge = 1;
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    int bad = 0, nearer = 0, farther = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = x - cx, dy = y - cy, rho = std::hypot(dx, dy);
        double scale = 1;
        if (c.model == 2) {
          const double t = rho * (c.amount * 0.0314159265 / w);
          scale = t > 0 ? std::atan(t) / t : 1;
        } else if (rho > 0) {
          const double k = c.model == 0 ? c.amount * 0.01 : -c.amount * 0.01;
          scale = NewtonRoot(k, rho / D) * D / rho;
        }
        double sx = cx + dx * scale, sy = cy + dy * scale;
        if (!(sx >= 0 && sx < w)) sx = x;
        if (!(sy >= 0 && sy < h)) sy = y;
        if (!NearReference(source, Pixel(out, x, y), sx, sy, 0.2)) ++bad;
        nearer += scale < 1, farther += scale > 1;
      }
    EXPECT_EQ(bad, 0) << "model " << c.model;
    EXPECT_TRUE(c.model == 1 ? farther > nearer : nearer > farther);
    EXPECT_EQ(std::memcmp(Pixel(out, 40, 30), Pixel(source, 40, 30), 3), 0);
  }

  // Positions outside: the background (alpha 0 when transparent), or the unmoved pixel when kept.
  CDIBHandle bgra = Make(80, 60, 32);
  Pattern(bgra, 5);
  CDistortionCorrectionParams outward;
  outward.Model = 1;
  outward.Amount = 40;
  outward.Interpolation = 1;
  outward.BackgroundColor = 0x00FF00;
  outward.TransparentBackground = 1;
  CDIBHandle out = Run(filter, bgra, outward);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(std::vector<int>(Pixel(out, 0, 0), Pixel(out, 0, 0) + 4), std::vector<int>({0, 255, 0, 0}));
  outward.KeepAtEdge = 1;
  outward.Interpolation = 0;
  out = Run(filter, bgra, outward);
  EXPECT_EQ(std::memcmp(Pixel(out, 0, 0), Pixel(bgra, 0, 0), 4), 0);

  CDIBHandle wide = Make(300, 240, 64);
  Pattern(wide, 6);
  ExpectSameOnAnyThreads([&] {
    CDistortionCorrectionParams p;
    p.Amount = 25;
    p.RedValue = 300;
    return Run(filter, wide, p);
  });
  CDistortionCorrectionParams cancelled;
  cancelled.Amount = 10;
  cancelled.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, source, cancelled).IsNull());
}

TEST_F(DistortionCorrectionTest, ChannelValuesMoveRedAndBlueAgainstGreen) {
  CDistortionCorrection filter;
  CDIBHandle source = Make(80, 60, 24);
  Pattern(source, 8);
  CDistortionCorrectionParams p;
  p.RedValue = 1000;  // red offsets x 0.92
  p.BlueValue = 1000;  // blue x 1.08
  p.Interpolation = 0;
  p.KeepAtEdge = 1;
  const CDIBHandle out = Run(filter, source, p);
  ASSERT_FALSE(out.IsNull());
  int greenMoved = 0, redMoved = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // Green stays (give or take a rounding-down step); red comes from nearer the centre.
      // Where blue leaves the picture on an axis, every channel keeps that axis unmoved.
      const bool keepX = !(40 + (x - 40) * 1.08 >= 0 && 40 + (x - 40) * 1.08 < 80);
      const bool keepY = !(30 + (y - 30) * 1.08 >= 0 && 30 + (y - 30) * 1.08 < 60);
      const double rx = keepX ? x : 40 + (x - 40) * 0.92, ry = keepY ? y : 30 + (y - 30) * 0.92;
      BYTE got[3];
      std::memcpy(got, Pixel(out, x, y), 3);
      greenMoved += got[1] != Pixel(source, x, y)[1] && got[1] != Pixel(source, std::max(0, x - 1), y)[1] &&
                    got[1] != Pixel(source, x, std::max(0, y - 1))[1];
      const int sx = int(std::floor(rx)), sy = int(std::floor(ry));
      bool redNear = false;
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox)
          redNear |= got[2] == Pixel(source, std::clamp(sx + ox, 0, 79), std::clamp(sy + oy, 0, 59))[2];
      redMoved += !redNear;
    }
  EXPECT_EQ(greenMoved, 0);
  EXPECT_EQ(redMoved, 0);
  EXPECT_FALSE(SameImage(out, source));
}

TEST_F(DistortionCorrectionTest, LensModifierGeometryAndItsChannelModeOnGreySources) {
  CDistortionCorrection filter;
  CDIBHandle source = Make(64, 40, 24);
  Pattern(source, 4);
  auto modifier = std::make_shared<CShiftModifier>(3.0f);
  CDistortionCorrectionParams p;
  p.LensGeometry = 1;
  p.Interpolation = 0;
  p.Modifier = modifier;
  CDIBHandle out = Run(filter, source, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(modifier->prepared, std::make_pair(40, 64));
  for (int x : {0, 10, 40, 59})
    EXPECT_TRUE(NearReference(source, Pixel(out, x, 20), x + 3, 20, 0.01)) << x;
  // Per-channel output: red from one column further, blue one nearer.
  modifier->perChannel = true;
  p.LensPerChannel = 1;
  out = Run(filter, source, p);
  EXPECT_EQ(Pixel(out, 10, 20)[2], Pixel(source, 14, 20)[2]);
  EXPECT_EQ(Pixel(out, 10, 20)[1], Pixel(source, 13, 20)[1]);
  EXPECT_EQ(Pixel(out, 10, 20)[0], Pixel(source, 12, 20)[0]);

  // A grey source maps one position for all channels; the shared modifier keeps its mode.
  CDIBHandle grey = Make(64, 40, 8);
  Pattern(grey, 2);
  out = Run(filter, grey, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetScanLine(20)[10], grey->GetScanLine(20)[13]);
  EXPECT_TRUE(modifier->perChannel);

  // A modifier that cannot prepare is left out of the geometry.
  CDistortionCorrectionParams refused = p;
  refused.Modifier = std::make_shared<CShiftModifier>(3.0f, false);
  refused.Amount = 5;
  CDistortionCorrectionParams without = refused;
  without.LensGeometry = 0;
  EXPECT_TRUE(SameImage(Run(filter, source, refused), Run(filter, source, without)));
}

TEST_F(DistortionCorrectionTest, DefringeDesaturatesFringeHuesNearEdges) {
  CDistortionCorrection filter;
  // Left half black, right half white; a column of purple (hue 0.8), one of green (hue 0.33)
  // and one of grey beside the edge, and a purple patch whose middle is far from any edge.
  CDIBHandle source = Make(64, 32, 24);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      BYTE* px = Pixel(source, x, y);
      const BYTE v = x < 32 ? 0 : 255;
      px[0] = px[1] = px[2] = v;
    }
  const BYTE purple[3] = {230, 40, 180}, green[3] = {40, 200, 40}, greyish[3] = {128, 128, 128};  // B, G, R
  for (int y = 0; y < 32; ++y) {
    std::memcpy(Pixel(source, 31, y), purple, 3);
    std::memcpy(Pixel(source, 33, y), y < 16 ? green : greyish, 3);
    for (int x = 2; x < 17; ++x) std::memcpy(Pixel(source, x, y), purple, 3);
  }
  CDistortionCorrectionParams p;
  p.DefringeAmount = 100;
  p.Interpolation = 0;
  const CDIBHandle out = Run(filter, source, p);
  ASSERT_FALSE(out.IsNull());
  auto saturation = [](const BYTE* px) {
    float h, s, l;
    RGBToHSL8(px[2], px[1], px[0], &h, &s, &l);
    return s;
  };
  EXPECT_LT(saturation(Pixel(out, 31, 5)), saturation(purple) * 0.9f);
  EXPECT_EQ(std::memcmp(Pixel(out, 33, 5), green, 3), 0);     // hue far from the fringe hue
  EXPECT_EQ(std::memcmp(Pixel(out, 33, 25), greyish, 3), 0);  // grey
  EXPECT_EQ(std::memcmp(Pixel(out, 9, 5), purple, 3), 0);     // no edge there
  // The edge map is kept: the same key gives the same pixels again.
  EXPECT_TRUE(SameImage(Run(filter, source, p), out));
  // A fringe hue far from the purple leaves it alone.
  p.FringeHue = 100;
  EXPECT_EQ(std::memcmp(Pixel(Run(filter, source, p), 31, 5), purple, 3), 0);
}

TEST_F(DistortionCorrectionTest, PointMappersGoThereAndBack) {
  const SIZE size{400, 300};
  // The fisheye's source mapping takes the inverse scale twice, as the filter does: its round
  // trip holds at scale 100 only.
  for (int model : {0, 1, 2}) {
    for (int scale : model == 2 ? std::vector<int>{100} : std::vector<int>{100, 120}) {
      std::vector<POINT> points = {{200, 150}, {10, 10}, {390, 20}, {300, 250}, {150, 40}};
      const std::vector<POINT> original = points;
      MapPointsToCorrectedImage(size, 20, model, scale, points.data(), int(points.size()), nullptr);
      EXPECT_NE(points[1].x, original[1].x);
      MapPointsToSourceImage(size, 20, model, scale, points.data(), int(points.size()), nullptr);
      for (size_t n = 0; n < points.size(); ++n) {
        EXPECT_NEAR(points[n].x, original[n].x, 2) << model << " " << scale << " " << n;
        EXPECT_NEAR(points[n].y, original[n].y, 2) << model << " " << scale << " " << n;
      }
    }
  }
  // With a modifier: its mapping, rounded one way and truncated the other; the reference goes.
  auto modifier = std::make_shared<CShiftModifier>(2.6f);
  std::vector<POINT> points = {{100, 100}};
  MapPointsToSourceImage(size, 0, 0, 100, points.data(), 1, modifier);
  EXPECT_EQ(points[0].x, 103);
  MapPointsToCorrectedImage(size, 0, 0, 100, points.data(), 1, modifier);
  EXPECT_EQ(points[0].x, 105);
  EXPECT_EQ(modifier.use_count(), 1);
}

TEST_F(DistortionCorrectionTest, VectorRowsGiveThePixelsOfThePortableForm) {
  // The vector rows share the factors of columns and rows mirrored about the centre where the
  // centre allows it; every case must give the portable form's bytes.
  struct Case {
    int w, h, amount, centreX, centreY, scale, keep;
  };
  const Case cases[] = {
      {120, 90, 20, 500, 500, 100, 1},  {101, 77, 20, 500, 500, 100, 1}, {101, 77, -35, 500, 500, 100, 0},
      {120, 90, 25, 437, 612, 100, 1},  {120, 90, 20, 500, 500, 90, 1},  {96, 64, 0, 500, 500, 100, 1},
      {120, 90, -20, 500, 250, 100, 0},
      // Rows longer than the vector form's pieces, mirrored partners in earlier pieces.
      {1301, 7, 20, 500, 500, 100, 1},  {1300, 7, -25, 437, 500, 100, 0},
      // One and two rows: the vector form reads a row below its positions.
      {64, 1, 20, 500, 500, 100, 1},    {64, 2, -30, 500, 500, 100, 0},  {23, 5, 30, 500, 500, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " amount " << c.amount << " centre " << c.centreX << ","
                                    << c.centreY << " scale " << c.scale << " keep " << c.keep);
    CDIBHandle source = Make(c.w, c.h, 24);
    Pattern(source, unsigned(c.w + c.amount));
    CDistortionCorrectionParams p;
    p.Amount = c.amount;
    p.CenterX = c.centreX;
    p.CenterY = c.centreY;
    p.Scale = c.scale;
    p.KeepAtEdge = c.keep;
    p.Interpolation = 1;
    p.RedValue = c.amount == 0 ? 10 : 0;  // something to correct
    p.BackgroundColor = 0x00336699;
    CDistortionCorrection filter;
    filters::SetAvx2ForTesting(0);
    const CDIBHandle portable = Run(filter, source, p);
    filters::SetAvx2ForTesting(1);
    ExpectSameOnAnyThreads([&] { return Run(filter, source, p); });
    EXPECT_TRUE(SameImage(Run(filter, source, p), portable));
    filters::SetAvx2ForTesting(-1);
  }
}
