/*
 * Exercises stroke healing from end to end: the text form of a repair stroke, the pairing of
 * target and source rectangles, the healing of pixels, and the fill, texture and repair filters
 * run on their own. The pictures are synthetic, so expected values follow from a known background
 * and the shapes drawn on it. The fixture draws in coordinates counted from the top row, which Top
 * turns into stored rows, and strokes and masks use the same coordinates. Results are judged by
 * mean error, by single pixels or by whole images.
 */
#include <cmath>

#include "EffectsTestBase.h"
#include "ExtractTexture.h"
#include "OutsideIn.h"
#include "Repair.h"
#include "RepairBrush.h"
#include "RepairToolInstructions.h"

namespace {

// In order: the point count, that many x,y pairs, size, feather, mode (11 is what HealMode
// writes), source anchor, target anchor and level. The spacing matters, because the test compares
// Serialize's output with this text exactly: a space follows each field but not the comma inside a
// pair.
const char16_t* kExample =
    u"2, 0.250000,0.500000, 0.300000,0.500000, 0.020000, 0.500000, 11, 0.100000,0.200000, 0.250000,0.500000, 100";

}  // namespace

class RepairTest : public EffectsTest {
 protected:
  // A noise texture around 100 (seeded), 24-bit.
  CDIBHandle Noise(int w, int h) {
    CDIBHandle img = Make(w, h, 24);
    unsigned v = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          // Unsigned arithmetic wraps, so the sequence repeats on every run. The remainder is 0 to
          // 20, which gives samples from 90 to 110, drawn separately for each channel.
          v = v * 1103515245u + 12345u;
          Pixel(img, x, y)[c] = BYTE(100 + int((v >> 16) % 21) - 10);
        }
    return img;
  }
  // Pixels from the top: (x, y) of the picture as displayed.
  static BYTE* Top(const CDIBHandle& h, int x, int y) { return Pixel(h, x, h->GetHeight() - 1 - y); }
  // A disc of `value` around (cx, cy) from the top, in every channel.
  static void Disc(const CDIBHandle& h, int cx, int cy, int r, int value) {
    // The channel count comes from the bit count, so the same helper draws on 24-bit pictures
    // (three bytes) and 8-bit masks (one byte).
    for (int y = 0; y < h->GetHeight(); ++y)
      for (int x = 0; x < h->GetWidth(); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
          for (int c = 0; c < h->GetBitCount() / 8; ++c) Top(h, x, y)[c] = BYTE(value);
  }
  // The mean distance from 100 inside a disc.
  static double Error(const CDIBHandle& h, int cx, int cy, int r) {
    double sum = 0;
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if (x >= 0 && y >= 0 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
          for (int c = 0; c < 3; ++c) sum += std::abs(Top(h, x, y)[c] - 100);
          n += 3;
        }
    return sum / n;
  }
  CRepairBrushParams Stroke(const CDIBHandle& mask, int cx, int cy, int diameter, IntPair offset) {
    CRepairBrushParams p;
    p.strokeMask = mask;
    p.diameterPixels = diameter;
    p.featherPixels = 2;
    // The square reaches a full diameter to each side of the centre, twice the brush's width. It
    // may run past the picture: centre (4, 3) with diameter 20 gives left -16 and top -17, which
    // ComputeRegions has to clip.
    p.targetRect = RECT{cx - diameter, cy - diameter, cx + diameter, cy + diameter};
    p.sourceOffset = offset;
    p.strokePixels = {{cx, cy}};
    return p;
  }
};

TEST_F(RepairTest, StrokeTextsAreWrittenByteForByteAndReadBack) {
  CRepairToolInstructions stroke;
  stroke.Points = {{0.25f, 0.5f}, {0.3f, 0.5f}};
  stroke.Size = 0.02f;
  stroke.Feather = 0.5f;
  stroke.BrushValue3 = CRepairToolInstructions::HealMode;
  stroke.sourceAnchor = {0.1f, 0.2f};
  stroke.targetAnchor = {0.25f, 0.5f};
  const CString text = stroke.Serialize();
  EXPECT_EQ(text, CString(kExample));
  CRepairToolInstructions read;
  ASSERT_TRUE(read.Deserialize(text));
  EXPECT_EQ(read.Serialize(), text);
  EXPECT_EQ(read.Name, CString(u"Repair"));
  EXPECT_EQ(read.BrushValue5, 2);  // not in the text: the default stays
  auto copy = std::static_pointer_cast<CRepairToolInstructions>(read.Clone());
  EXPECT_EQ(copy->Serialize(), text);
  EXPECT_EQ(copy->targetAnchor.x, 0.25f);

  struct Case {
    const char16_t* text;
    bool ok;
    size_t points;
    int level;
    float firstX;
  } cases[] = {
      {u"0, 1.000000, 0.000000, 9, 0.1, 0.2, 0.3, 0.4", true, 0, 100, 0.0f},  // no level
      {u"0, 1.000000, 0.000000, 9, 0.1, 0.2", false, 0, 100, 0.0f},        // target anchor missing
      {u"1,,, 0.75,0.5, 0.02, 0, 11, 0,0, 0,0, 7", true, 1, 7, 0.75f},       // commas collapse
      {u"3, 0.1,0.2, 0.3,0.4", false, 2, 100, 0.1f},                         // fewer pairs than counted
      {u"x, y, z, 1, 2, 3, 4, 5, 6", true, 0, 6, 0.0f},                      // not numbers read 0
  };
  for (const Case& c : cases) {
    CRepairToolInstructions s;
    EXPECT_EQ(s.Deserialize(CString(c.text)), c.ok) << CStringA(CString(c.text)).GetString();
    // Checked for failed reads too: pairs read before the text runs out stay in the list, so a
    // count of 3 followed by two pairs leaves 2 points. The level is compared just for successful
    // reads.
    EXPECT_EQ(s.Points.size(), c.points);
    if (c.ok) {
      EXPECT_EQ(s.BrushValue7, c.level);
    }
    if (!s.Points.empty()) {
      EXPECT_FLOAT_EQ(s.Points[0].x, c.firstX);
    }
  }
  // Points already held stay in front.
  CRepairToolInstructions twice;
  ASSERT_TRUE(twice.Deserialize(CString(kExample)));
  ASSERT_TRUE(twice.Deserialize(CString(kExample)));
  EXPECT_EQ(twice.Points.size(), 4u);
}

TEST_F(RepairTest, RegionsAreClippedAndStayAligned) {
  CDIBHandle image = Make(100, 80, 24);
  struct Case {
    RECT target;
    IntPair offset;
    RECT expectTarget, expectSource;
    int valid;
  } cases[] = {
      {{10, 10, 30, 30}, {40, 20}, {10, 10, 30, 30}, {50, 30, 70, 50}, 1},
      {{10, 10, 30, 30}, {-15, -12}, {15, 12, 30, 30}, {0, 0, 15, 18}, 1},   // source past left and top
      {{60, 50, 80, 70}, {30, 15}, {60, 50, 70, 65}, {90, 65, 100, 80}, 1},  // source past right and bottom
      {{-8, -6, 12, 14}, {40, 40}, {0, 0, 12, 14}, {40, 40, 52, 54}, 1},     // target past left and top
      {{10, 10, 30, 30}, {100, 0}, {10, 10, 10, 30}, {110, 10, 100, 30}, 0},
  };
  for (const Case& c : cases) {
    CRepairBrushParams p;
    p.targetRect = c.target;
    p.sourceOffset = c.offset;
    RECT t, s;
    // Starts at a value that is neither result, so the check also proves that ComputeRegions sets
    // the flag.
    int32_t valid = -1;
    CRepairBrush::ComputeRegions(t, s, image, p, valid);
    EXPECT_EQ(valid, c.valid);
    // The rectangles of an invalid case are not compared; the last row's expected values have no
    // effect.
    if (!c.valid) continue;
    EXPECT_EQ(std::vector<LONG>({t.left, t.top, t.right, t.bottom}),
              std::vector<LONG>({c.expectTarget.left, c.expectTarget.top, c.expectTarget.right, c.expectTarget.bottom}));
    EXPECT_EQ(std::vector<LONG>({s.left, s.top, s.right, s.bottom}),
              std::vector<LONG>({c.expectSource.left, c.expectSource.top, c.expectSource.right, c.expectSource.bottom}));
    // Clipping one rectangle must trim the other by the same amount. With offset (-15, -12) the
    // source would start at (-5, -2), so both rectangles lose 5 columns and 2 rows: the target
    // starts at (15, 12) and the source at (0, 0).
    EXPECT_EQ(s.left - t.left, c.offset.first);
    EXPECT_EQ(s.top - t.top, c.offset.second);
  }
}

TEST_F(RepairTest, HealingASpotOnNoiseRemovesIt) {
  CDIBHandle image = Noise(120, 100);
  Disc(image, 60, 50, 6, 250);
  CDIBHandle mask = Make(120, 100, 8);
  Fill(mask, {0});
  // The mask's radius of 8 covers the spot's 6 with a margin, and the error is measured within 5,
  // away from the feathered rim.
  Disc(mask, 60, 50, 8, 255);
  const double before = Error(image, 60, 50, 5);
  CRepairBrush brush;
  // The target square is 40..80 by 30..70, so the source at offset (40, 30) is 80..120 by 60..100,
  // which just fits the picture and needs no clipping.
  CRepairBrushParams p = Stroke(mask, 60, 50, 20, {40, 30});
  CDIBHandle healed = Apply(brush, image, p);
  ASSERT_FALSE(healed.IsNull());
  EXPECT_GT(before, 100.0);
  // The spot is 150 away from 100, so the limit is about 19. Clean noise differs from 100 by about
  // 5 on average, which leaves room for an imperfect blend.
  EXPECT_LT(Error(healed, 60, 50, 5), before / 8);
  // Outside the stroke nothing changes; the source is not written without the in-place flag.
  EXPECT_EQ(0, std::memcmp(Top(healed, 100, 90), Top(image, 100, 90), 3));
  EXPECT_EQ(Top(image, 60, 50)[0], 250);
  ExpectSameOnAnyThreads([&] {
    CRepairBrush b;
    return Apply(b, image, p);
  });
  // In place the source itself is healed.
  p.InPlace = 1;
  // This run overwrites the picture, so it has to follow every check that needs the damaged
  // original.
  CDIBHandle same = Apply(brush, image, p);
  EXPECT_EQ(same.Get(), image.Get());
  EXPECT_LT(Error(image, 60, 50, 5), before / 8);
}

TEST_F(RepairTest, StrokesPastTheLeftAndTopEdgesStayAligned) {
  // A marker in the source area shows up in the healed area at the same place.
  CDIBHandle image = Make(100, 80, 24);
  Fill(image, {100, 100, 100});
  for (int y = 35; y < 38; ++y)
    for (int x = 45; x < 48; ++x) std::memset(Top(image, x, y), 220, 3);
  CDIBHandle mask = Make(100, 80, 8);
  Fill(mask, {0});
  Disc(mask, 4, 3, 8, 255);
  CRepairBrush brush;
  CRepairBrushParams p = Stroke(mask, 4, 3, 20, {40, 30});
  p.featherPixels = 0;
  CDIBHandle healed = Apply(brush, image, p);
  ASSERT_FALSE(healed.IsNull());
  // The marker at 45..47 by 35..37 less the offset (40, 30) lands on 5..7 by 5..7, with (6, 6) in
  // its middle. If clipping moved one rectangle without the other, the marker would land
  // elsewhere. Pixel (2, 2) takes its source from (42, 32), which is plain background.
  EXPECT_GT(Top(healed, 6, 6)[1], 160);
  EXPECT_LT(std::abs(Top(healed, 2, 2)[1] - 100), 20);
}

TEST_F(RepairTest, StrokesWithoutADiameterAreIgnored) {
  CDIBHandle image = Noise(40, 30);
  CDIBHandle mask = Make(40, 30, 8);
  Fill(mask, {255});
  for (int diameter : {0, -12}) {
    CRepairBrush brush;
    // Stroke gets a valid diameter so that the rectangle stays usable; the next line then changes
    // the diameter alone. With the mask full and the source shifted over noise, any healing would
    // show.
    CRepairBrushParams p = Stroke(mask, 20, 15, 10, {5, 0});
    p.diameterPixels = diameter;
    CDIBHandle out = Apply(brush, image, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_TRUE(SameImage(out, image));
    COutsideIn fill;
    COutsideInParams op;
    op.diameter = diameter;
    op.points = {{20, 15}};
    EXPECT_TRUE(SameImage(Run(fill, image, op), image));
  }
}

TEST_F(RepairTest, StageFilters) {
  // A single point fills a disc of radius d / 2 from the ring just outside it.
  CDIBHandle rings = Make(40, 40, 24);
  Fill(rings, {30, 60, 90});
  Disc(rings, 20, 20, 5, 200);
  COutsideIn fill;
  COutsideInParams op;
  // Radius 6 encloses the disc of radius 5, so the ring that supplies the colour is pure
  // background.
  op.diameter = 12;
  op.points = {{20, 20}};
  CDIBHandle filled = Run(fill, rings, op);
  ASSERT_FALSE(filled.IsNull());
  for (auto [x, y] : {std::pair{20, 20}, std::pair{16, 20}, std::pair{20, 24}})
    EXPECT_EQ(std::vector<int>(Top(filled, x, y), Top(filled, x, y) + 3), (std::vector<int>{30, 60, 90})) << x << y;
  // A straight stroke fills its band (one-degree fans).
  CDIBHandle line = Make(60, 30, 24);
  Fill(line, {10, 20, 30});
  for (int x = 10; x <= 50; ++x) Top(line, x, 15)[0] = 250;
  op.points.clear();
  for (int x = 10; x <= 50; ++x) op.points.push_back({x, 15});
  op.diameter = 6;
  CDIBHandle band = Run(fill, line, op);
  for (int x : {10, 25, 30, 50}) EXPECT_EQ(Top(band, x, 15)[0], 10) << x;
  // The circle fill: the mean of the pixels outside the circle inside it.
  op.strokeMode = 0;
  // The parameters are not reset: the points and the diameter of 6 set for the line are passed on
  // with the changed mode.
  CDIBHandle circle = Run(fill, rings, op);
  EXPECT_EQ(Top(circle, 20, 20)[2], 90);

  // A uniform area gives a flat mid-grey texture, and a flat texture gives back the base.
  CDIBHandle flat = Make(16, 16, 24);
  Fill(flat, {70, 70, 70});
  CExtractTexture extract;
  CExtractTextureParams ep;
  // The reference equals the fill value, so there is no difference to record and the texture sits
  // at its neutral 128.
  ep.referenceGrey = 70;
  CDIBHandle texture = Run(extract, flat, ep);
  ASSERT_FALSE(texture.IsNull());
  EXPECT_EQ(*Pixel(texture, 5, 5), 128);
  CDIBHandle base = Make(16, 16, 24);
  Picture(base);
  CRepair repair;
  CRepairParams rp;
  rp.textureImage = texture;
  rp.baseImage = base;
  // The base is a varied picture unlike the flat source, so a match shows that the result comes
  // from the base.
  EXPECT_TRUE(SameImage(Run(repair, flat, rp), base));
  rp.textureImage = CDIBHandle();
  EXPECT_TRUE(Run(repair, flat, rp).IsNull());
}
