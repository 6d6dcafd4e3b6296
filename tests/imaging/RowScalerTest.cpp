// Averaging and nearest-neighbour scalers, flips, rotations, point mapping and the DIB resize.
#include <vector>

#include "DibResize.h"
#include "DibRotate.h"
#include "DibTestBase.h"
#include "RowScaler.h"

namespace {

TEST(RowScalerTest, NearestSamplers) {
  const BYTE src8[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  BYTE d[8];
  ASSERT_TRUE(ScaleRowNearest(src8, 8, d, 4, 8));
  EXPECT_EQ(std::vector<BYTE>(d, d + 4), (std::vector<BYTE>{0, 2, 4, 6}));
  ASSERT_TRUE(ScaleRowNearest(src8, 4, d, 8, 8));
  EXPECT_EQ(std::vector<BYTE>(d, d + 8), (std::vector<BYTE>{0, 0, 1, 1, 2, 2, 3, 3}));
  ScaleRowNearest24(reinterpret_cast<const BYTE*>("abcdefghi"), 3, d, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 6), "abcdef");
  EXPECT_FALSE(ScaleRowNearest(src8, 8, d, 4, 64));

  // 1-bit, source driven: 8 to 4 takes bits 1, 3, 5, 7.
  BYTE bits = 0x55, out = 0xFF;  // 0 1 0 1 0 1 0 1
  ScaleRowNearest1(&bits, 8, &out, 4);
  EXPECT_EQ(out, 0xF0);
  // 4-bit ORs nibbles into a zeroed row.
  const BYTE nib[2] = {0x12, 0x34};
  BYTE n4[2] = {0, 0};
  ScaleRowNearest4(nib, 4, n4, 2);
  EXPECT_EQ(n4[0], 0x13);
}

// Feeds every row (the last again as needed) and collects the destination rows.
std::vector<std::vector<BYTE>> RunScaler(AveragingRowScaler& s, const std::vector<std::vector<BYTE>>& rows, int dh,
                                         int stride, int* calls = nullptr) {
  std::vector<std::vector<BYTE>> out;
  std::vector<BYTE> buf(size_t(stride) + 8);
  size_t r = 0;
  int n = 0;
  while (int(out.size()) < dh && n < 20000) {
    ++n;
    if (s.FeedRow(rows[r].data(), buf.data())) out.emplace_back(buf.begin(), buf.begin() + stride);
    if (r + 1 < rows.size()) ++r;
  }
  if (calls) *calls = n;
  return out;
}

TEST(RowScalerTest, AveragingHalvesWithRounding) {
  // Height 4 to 2, grey 8-bit with identity palette, width kept.
  RGBQUAD pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  AveragingRowScaler s;
  ASSERT_TRUE(s.Setup(2, 4, 2, 2, 8, true, pal, false));
  std::vector<std::vector<BYTE>> rows = {{10, 20, 0, 0}, {11, 21, 0, 0}, {12, 24, 0, 0}, {200, 200, 0, 0}};
  auto out = RunScaler(s, rows, 2, 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (std::vector<BYTE>{10, 20}));
  EXPECT_EQ(out[1], (std::vector<BYTE>{12, 23}));  // (11 + 12 + 1) / 2, (21 + 24 + 1) / 2; row 3 unused

  // A constant 24-bit image stays constant at any ratio, even when the steps are rounded.
  for (int dw : {1, 3, 7, 10}) {
    AveragingRowScaler c;
    ASSERT_TRUE(c.Setup(30, 9, dw, 2, 24, false, nullptr, false));
    std::vector<std::vector<BYTE>> solid(9, std::vector<BYTE>(90, 77));
    auto o = RunScaler(c, solid, 2, dw * 3);
    ASSERT_EQ(o.size(), 2u);
    for (auto& row : o)
      for (BYTE v : row) EXPECT_EQ(v, 77) << "width " << dw;
  }
}

TEST(RowScalerTest, HugeRatiosFinish) {
  // 9000 to 1 rounds a step to 0; the passes must still finish from the source's pixels.
  AveragingRowScaler wide;
  ASSERT_TRUE(wide.Setup(9000, 3, 1, 1, 24, false, nullptr, false));
  std::vector<std::vector<BYTE>> rows(3, std::vector<BYTE>(27000, 50));
  auto out = RunScaler(wide, rows, 1, 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0][0], 50);

  AveragingRowScaler tall;
  ASSERT_TRUE(tall.Setup(2, 9000, 1, 2, 24, false, nullptr, false));
  std::vector<std::vector<BYTE>> column(9000, std::vector<BYTE>(6, 60));
  int calls = 0;
  out = RunScaler(tall, column, 2, 3, &calls);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1][2], 60);
  EXPECT_LE(calls, 9002);  // the repeated last row completes the rest at once
}

TEST(RowScalerTest, GreyOneBitPartialByteAndSharpenerTiming) {
  RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  AveragingRowScaler s;
  ASSERT_TRUE(s.Setup(10, 1, 5, 1, 1, true, pal, false));
  std::vector<std::vector<BYTE>> rows = {{0xFF, 0xC0, 0, 0}};  // ten white pixels
  auto out = RunScaler(s, rows, 1, 5);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (std::vector<BYTE>{255, 255, 255, 255, 255}));

  CRowSharpener sh;
  sh.Setup(4, 3, 8);
  BYTE a[4] = {10, 10, 10, 10}, b[4] = {10, 100, 10, 10}, o[4];
  EXPECT_EQ(sh.Feed(a, o), 0);
  EXPECT_EQ(sh.Feed(b, o), 1);
  EXPECT_EQ(o[1], 10);  // first row unchanged
  EXPECT_EQ(sh.Feed(a, o), 1);
  EXPECT_EQ(o[0], 10);
  EXPECT_EQ(o[1], 167);  // the peak is sharpened: (28 * 100 - 2 * 40 - 40 + 7) >> 4
  EXPECT_EQ(o[2], 0);
  EXPECT_EQ(sh.Feed(nullptr, o), 1);  // flush: the last row
  EXPECT_EQ(o[1], 10);
  EXPECT_EQ(sh.Feed(nullptr, o), 0);
}

class RotateTest : public DibTest {};

TEST_F(RotateTest, PointsAndSizes) {
  POINT p[3] = {{0, 0}, {0, 0}, {0, 0}};
  RotatePoints(SIZE{10, 20}, 90, &p[0], 1);
  RotatePoints(SIZE{10, 20}, 180, &p[1], 1);
  RotatePoints(SIZE{10, 20}, -90, &p[2], 1);
  EXPECT_EQ(p[0].x, 19);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[1].x, 9);
  EXPECT_EQ(p[1].y, 19);
  EXPECT_EQ(p[2].x, 0);
  EXPECT_EQ(p[2].y, 9);
  EXPECT_EQ(GetRotatedSize(SIZE{3, 5}, 270).cx, 5);
  EXPECT_EQ(GetRotatedSize(SIZE{3, 5}, 180).cx, 3);
}

// Every layout: four quarter turns and two flips give the image back; 90 then 270 too.
TEST_F(RotateTest, RoundTripsInEveryLayout) {
  for (int bits : {1, 4, 8, 16, 24, 32, 64}) {
    CDIBHandle src = Make(13, 7, bits);
    Pattern(src, unsigned(bits));
    CDIBHandle r = src;
    for (int k = 0; k < 4; ++k) r = RotateDIB90(r, 90);
    ASSERT_FALSE(r.IsNull());
    CDIBHandle back = RotateDIB90(RotateDIB90(src, 90), 270);
    CDIBHandle f = FlipDIB(FlipDIB(src, TRUE, TRUE), TRUE, TRUE);
    CDIBHandle half = RotateDIB90(RotateDIB90(src, 180), 180);
    int bytes = (13 * bits + 7) / 8;
    int lastBits = (13 * bits) % 8;
    for (int y = 0; y < 7; ++y)
      for (const CDIBHandle* img : {&r, &back, &f, &half}) {
        const BYTE* a = src->GetScanLine(y);
        const BYTE* b = (*img)->GetScanLine(y);
        for (int i = 0; i < bytes; ++i) {
          BYTE m = (i == bytes - 1 && lastBits) ? BYTE(0xFF << (8 - lastBits)) : 0xFF;
          ASSERT_EQ(a[i] & m, b[i] & m) << bits << " bits, row " << y;
        }
      }
  }
}

TEST_F(RotateTest, QuarterTurnPlacesPixels) {
  // 3 x 2 grey image; picture rows top-down: [1 2 3] / [4 5 6]. Clockwise: [4 1] [5 2] [6 3].
  CDIBHandle src = Make(3, 2, 8);
  BYTE* top = src->GetScanLine(1);
  BYTE* bottom = src->GetScanLine(0);
  top[0] = 1, top[1] = 2, top[2] = 3, bottom[0] = 4, bottom[1] = 5, bottom[2] = 6;
  CDIBHandle cw = RotateDIB90(src, 450);
  ASSERT_FALSE(cw.IsNull());
  ASSERT_EQ(cw->GetWidth(), 2);
  EXPECT_EQ(cw->GetScanLine(2)[0], 4);  // picture row 0
  EXPECT_EQ(cw->GetScanLine(2)[1], 1);
  EXPECT_EQ(cw->GetScanLine(0)[0], 6);
  CDIBHandle ccw = RotateDIB90(src, -90);
  EXPECT_EQ(ccw->GetScanLine(2)[0], 3);  // picture row 0: [3 6]
  EXPECT_EQ(ccw->GetScanLine(2)[1], 6);
  EXPECT_TRUE(RotateDIB90(src, 45).IsNull());

  // 3-pixel-wide 4-bit turned by 270: nibbles follow the destination column.
  CDIBHandle n = Make(3, 2, 4);
  n->GetScanLine(0)[0] = 0x12, n->GetScanLine(0)[1] = 0x30;
  n->GetScanLine(1)[0] = 0x45, n->GetScanLine(1)[1] = 0x60;
  CDIBHandle r = RotateDIB90(n, 270);
  ASSERT_FALSE(r.IsNull());
  // Destination stored row j, column (1 - i) gets source row i pixel j.
  EXPECT_EQ(r->GetScanLine(0)[0], 0x41);
  EXPECT_EQ(r->GetScanLine(2)[0], 0x63);
}

struct ProgressLog {
  std::vector<int> values;
  int stopAt = 1000;
};
int LogProgress(void* data, int done, int) {
  auto* log = static_cast<ProgressLog*>(data);
  log->values.push_back(done);
  return done < log->stopAt;
}

TEST_F(RotateTest, ProgressRangeAndCancel) {
  CDIBHandle src = Make(4, 100, 24);
  ProgressLog log;
  CDIBHandle out = FlipDIB(src, FALSE, TRUE, &LogProgress, &log, 0.5, 1.0);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(log.values.front(), 51);
  EXPECT_EQ(log.values.back(), 100);
  ProgressLog stop;
  stop.stopAt = 1;  // thread 0 may own only the first rows
  EXPECT_TRUE(RotateDIB90(src, 90, &LogProgress, &stop).IsNull());
  EXPECT_TRUE(FlipDIB(src, TRUE, FALSE, &LogProgress, &stop).IsNull());
}

TEST_F(RotateTest, ResizeNearestAndAveraging) {
  CDIBHandle src = Make(3, 10, 8);
  for (int y = 0; y < 10; ++y) std::memset(src->GetScanLine(y), y, 3);
  ProgressLog log;
  CDIBHandle n = ResizeDIB(src, SIZE{3, 4}, 3, &LogProgress, &log);
  ASSERT_FALSE(n.IsNull());
  const int want[4] = {0, 3, 5, 8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(n->GetScanLine(i)[0], want[i]);
  EXPECT_EQ(log.values, (std::vector<int>{0, 1, 2, 3}));

  // A colour table that is not grey gives a 24-bit result.
  RGBQUAD pal[256] = {};
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), 0, BYTE(255 - i), 0};
  CDIBHandle colour = Make(8, 8, 8, pal, 256);
  CDIBHandle a = ResizeDIB(colour, SIZE{4, 4}, 1);
  ASSERT_FALSE(a.IsNull());
  EXPECT_EQ(a->GetBitCount(), 24);
  RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  CDIBHandle g = Make(8, 8, 8, grey, 256);
  EXPECT_EQ(ResizeDIB(g, SIZE{4, 4}, 0)->GetBitCount(), 8);

  // A 32-bit source averages its colours instead of coming out black.
  CDIBHandle bgra = Make(8, 8, 32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      BYTE* p = bgra->GetScanLine(y) + x * 4;
      p[0] = 40, p[1] = 80, p[2] = 120, p[3] = 255;
    }
  CDIBHandle b = ResizeDIB(bgra, SIZE{3, 3}, 0);
  ASSERT_FALSE(b.IsNull());
  EXPECT_EQ(b->GetScanLine(1)[3 + 2], 120);

  // Growing goes to the resample filter, which is not registered here.
  EXPECT_TRUE(ResizeDIB(src, SIZE{6, 5}, 3).IsNull());
}

}  // namespace

namespace {

// The horizontal pass written source pixel by source pixel, as the weights are defined.
std::vector<BYTE> ReferenceHorizontal(const std::vector<BYTE>& row, int dw) {
  const int sw = int(row.size());
  const int step = DibMulDiv(dw, 4096, sw);
  std::vector<BYTE> out;
  int acc = 0, w = step, n = 2048, shift = 11;
  for (int x = 0; x < sw && int(out.size()) < dw; ++x) {
    if (w >= n) {
      out.push_back(BYTE(std::min(255, (acc + n * row[size_t(x)]) >> shift)));
      acc = 2048;
      shift = 12;
      w -= n;
      n += 4096;
    }
    acc += w * row[size_t(x)];
    n -= step;
    w = step;
  }
  while (int(out.size()) < dw) {
    out.push_back(BYTE(std::min(255, (acc + std::max(n, 0) * row.back()) >> shift)));
    acc = 2048;
    shift = 12;
    n = 4096;
  }
  return out;
}

TEST(RowScalerTest, HorizontalPassMatchesTheWeights) {
  RGBQUAD pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  unsigned v = 3;
  for (int sw : {7, 64, 1000, 6000})
    for (int dw : {1, 2, 5, 63, 640}) {
      if (dw >= sw) continue;
      std::vector<BYTE> row(size_t(sw) + 4);
      for (auto& b : row) b = BYTE((v = v * 1103515245u + 12345u) >> 16);
      row.resize(size_t(sw));
      AveragingRowScaler s;
      ASSERT_TRUE(s.Setup(sw, 1, dw, 1, 8, true, pal, false));
      std::vector<BYTE> out(size_t(dw) + 4);
      ASSERT_EQ(s.FeedRow(row.data(), out.data()), 1);
      out.resize(size_t(dw));
      EXPECT_EQ(out, ReferenceHorizontal(row, dw)) << sw << " to " << dw;
    }
}

}  // namespace

namespace {

class ResizeRowsTest : public DibTest {};

// ResizeDIB computes the averaging rows all at once, in parallel; with and without sharpening it
// must give the bytes of feeding the rows one by one, the last one repeated.
TEST_F(ResizeRowsTest, WholeImageMatchesRowByRowFeeding) {
  struct Case {
    int sw, sh, dw, dh, bits;
    bool grey;
  };
  const Case cases[] = {
      {1203, 611, 385, 199, 24, false}, {1203, 611, 1203, 200, 24, false}, {640, 480, 200, 480, 24, false},
      {517, 300, 120, 33, 1, true},     {517, 300, 120, 33, 1, false},     {503, 301, 100, 99, 4, false},
      {501, 333, 77, 55, 8, true},      {501, 333, 77, 55, 8, false},      {600, 450, 123, 45, 16, false},
      {40, 9000, 7, 2, 24, false},      {9000, 40, 1, 3, 8, true},         {800, 600, 799, 599, 24, false},
      {700, 500, 2, 90, 24, false},     {700, 500, 90, 3, 8, true}};
  for (const Case& c : cases)
    for (bool sharpen : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << ", " << c.bits
                                      << " bits" << (c.grey ? " grey" : "") << (sharpen ? " sharpened" : ""));
      RGBQUAD pal[256];
      for (int i = 0; i < 256; ++i)
        pal[i] = c.grey ? RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0} : RGBQUAD{BYTE(i * 7), BYTE(i * 3), BYTE(255 - i), 0};
      const int colours = c.bits <= 8 ? 1 << c.bits : 0;
      CDIBHandle src = Make(c.sw, c.sh, c.bits, colours ? pal : nullptr, colours);
      Pattern(src, unsigned(c.sw + c.bits));
      CDIBHandle out = ResizeDIB(src, SIZE{c.dw, c.dh}, sharpen ? 1 : 0);
      ASSERT_FALSE(out.IsNull());
      ASSERT_EQ(out->GetBitCount(), c.grey ? 8 : 24);

      AveragingRowScaler s;
      ASSERT_TRUE(s.Setup(c.sw, c.sh, c.dw, c.dh, c.bits, c.grey, src->GetColorTable(), sharpen));
      std::vector<std::vector<BYTE>> rows;
      for (int y = 0; y < c.sh; ++y)
        rows.emplace_back(src->GetScanLine(y), src->GetScanLine(y) + src->GetStride());
      const int bytes = c.dw * (c.grey ? 1 : 3);
      auto expected = RunScaler(s, rows, c.dh, bytes);
      ASSERT_EQ(int(expected.size()), c.dh);
      int differing = 0;
      for (int y = 0; y < c.dh; ++y)
        if (std::memcmp(out->GetScanLine(y), expected[size_t(y)].data(), size_t(bytes)) != 0) ++differing;
      EXPECT_EQ(differing, 0);
    }
}

// With a callback the rows go chunk by chunk, and the callback sees exactly the calls of
// row-by-row feeding: (1, h), (2, h), ... up to the feed that brings the last row out; a 0
// answer ends there with an empty image.
TEST_F(ResizeRowsTest, ProgressAndCancelAsWithRowFeeding) {
  CDIBHandle src = Make(700, 900, 24);
  Pattern(src);
  std::vector<std::vector<BYTE>> rows;
  for (int y = 0; y < 900; ++y) rows.emplace_back(src->GetScanLine(y), src->GetScanLine(y) + src->GetStride());
  for (bool sharpen : {false, true}) {
    SCOPED_TRACE(sharpen ? "sharpened" : "plain");
    AveragingRowScaler s;
    ASSERT_TRUE(s.Setup(700, 900, 300, 301, 24, false, nullptr, sharpen));
    int feeds = 0;
    RunScaler(s, rows, 301, 900, &feeds);

    ProgressLog log;
    ASSERT_FALSE(ResizeDIB(src, SIZE{300, 301}, sharpen ? 1 : 0, &LogProgress, &log).IsNull());
    ASSERT_EQ(int(log.values.size()), feeds);
    for (int i = 0; i < feeds; ++i) ASSERT_EQ(log.values[size_t(i)], i + 1);

    ProgressLog stop;
    stop.stopAt = 500;
    EXPECT_TRUE(ResizeDIB(src, SIZE{300, 301}, sharpen ? 1 : 0, &LogProgress, &stop).IsNull());
    ASSERT_EQ(int(stop.values.size()), 500);
    EXPECT_EQ(stop.values.back(), 500);
  }
}

}  // namespace
