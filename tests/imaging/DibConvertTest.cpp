/*
 * Checks the conversion of images between pixel formats, from the cost table that ranks targets to
 * exact channel values, cancelling, palette reduction and the scan for opaque alpha. MakeFormat
 * builds a patterned image for a format code; the tests convert it and read the result through its
 * scan lines. For the grey and palette codes the depth is added to 64 or 128: 68 is 4-bit grey and
 * 132 is 4 bits with a colour table. The progress counters are globals shared by the callback and
 * the tests, so ResetProgress must run before each conversion that uses them.
 */
#include <vector>

#include "DibConvert.h"
#include "DibTestBase.h"

namespace {

int g_lastDone, g_lastTotal, g_calls, g_stopAfter;
int Progress(void*, int done, int total) {
  g_lastDone = done;
  g_lastTotal = total;
  // Returning zero asks the converter to stop. With a limit of 1 the first call already compares 1
  // < 1 and stops; the default limit of 1 << 30 is far above what these small images reach.
  return ++g_calls < g_stopAfter;
}
void ResetProgress(int stopAfter = 1 << 30) {
  g_lastDone = g_lastTotal = g_calls = 0;
  g_stopAfter = stopAfter;
}

// The format codes that MakeFormat can build; the tests that try all pairs rely on each having a
// case there.
const int kAll[11] = {37, 40, 48, 65, 68, 72, 80, 129, 132, 136, 296};

}  // namespace

class ConvertTest : public DibTest {
 protected:
  // A small image of `format` with varied pixels.
  CDIBHandle MakeFormat(int format, int width = 7, int height = 5) {
    // Blue is i and green 255 - i, which can never be equal, so no entry is grey. That matters
    // because a grey-looking table can be reported as a grey format, and the format check below
    // would then fail.
    RGBQUAD colour[256];
    for (int i = 0; i < 256; ++i) colour[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    CDIBHandle h;
    switch (format) {
      case 37: h = Make(width, height, 16); break;
      case 40: h = Make(width, height, 24); break;
      case 48: h = Make(width, height, 64); break;
      case 65: h = Make(width, height, 1); break;
      case 68: h = Make(width, height, 4); break;
      case 72: h = Make(width, height, 8); break;
      // Depth 16 serves two formats: without the last argument it gives 37, with TRUE it gives 80.
      case 80: h = Make(width, height, 16, nullptr, 0, TRUE); break;
      case 129: h = Make(width, height, 1, colour, 2); break;
      case 132: h = Make(width, height, 4, colour, 16); break;
      case 136: h = Make(width, height, 8, colour, 256); break;
      case 296: h = Make(width, height, 32); break;
    }
    Pattern(h, unsigned(format));
    EXPECT_EQ(h->GetFormat(), format);
    return h;
  }
};

TEST(ConversionCost, TableAndNearest) {
  // Starts at a value the function does not report, so the next checks prove that it is written.
  int lossy = -1;
  EXPECT_EQ(GetDIBConversionCost(40, 296, &lossy), 1);
  EXPECT_EQ(lossy, 0);
  EXPECT_EQ(GetDIBConversionCost(48, 296, &lossy), 1);
  EXPECT_EQ(lossy, 1);
  EXPECT_EQ(GetDIBConversionCost(65, 296, &lossy), 9);
  EXPECT_EQ(lossy, 0);
  // An unknown source costs -1, and the lossy flag is still set, to 0.
  EXPECT_EQ(GetDIBConversionCost(0, 40, &lossy), -1);
  EXPECT_EQ(lossy, 0);
  for (int f : kAll) EXPECT_EQ(GetDIBConversionCost(f, f), 0);
  // The choice goes by cost, not list order: 16-bit grey (80) takes 48 although 296 and 72 come
  // first. A list that is empty or holds only unknown codes gives -1.
  struct Case {
    int from;
    std::vector<int> list;
    int expected;
  } cases[] = {
      {72, {296, 72, 48}, 72}, {80, {296, 72, 48}, 48}, {40, {72, 80}, 72},
      {136, {40, 296, 48, 72, 80}, 40}, {65, {40, 296, 48, 72, 80}, 72}, {37, {72, 40, 296, 48}, 40},
      {40, {0, 1}, -1}, {40, {}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindNearestDIBFormat(c.from, c.list.data(), int(c.list.size())), c.expected) << c.from;
}

TEST_F(ConvertTest, EveryPairGivesItsTarget) {
  for (int from : kAll)
    for (int to : kAll) {
      // A new source for each of the 121 pairs, so no conversion can affect the next one.
      CDIBHandle s = MakeFormat(from);
      CDIBHandle d = ConvertDIBFormat(s, to);
      ASSERT_TRUE(d.Get()) << from << " to " << to;
      EXPECT_EQ(d->GetWidth(), 7);
      EXPECT_EQ(d->GetHeight(), 5);
      int got = d->GetFormat();
      // A palette built from a grey-looking colour set may come out grey, and conversions to
      // 129 yield a black-and-white table, which reads as 65.
      bool equivalent = got == to || (to == 129 && got == 65) || (to == 132 && got == 68) || (to == 136 && got == 72);
      EXPECT_TRUE(equivalent) << from << " to " << to << " gave " << got;
    }
}

TEST_F(ConvertTest, SameFormatReturnsSameImage) {
  CDIBHandle s = MakeFormat(40);
  EXPECT_TRUE(ConvertDIBFormat(s, 40) == s);
  CDIBHandle p = MakeFormat(136);
  EXPECT_TRUE(ConvertDIBFormat(p, 136) == p);
  RGBQUAD table[4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
  // Passing a colour table forces a real conversion even though the format stays 136; the result
  // has the table's four entries, so every index must be below 4.
  CDIBHandle remapped = ConvertDIBFormat(p, 136, nullptr, nullptr, table, 4);
  ASSERT_TRUE(remapped.Get());
  EXPECT_FALSE(remapped == p);
  EXPECT_EQ(remapped->GetColorCount(), 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_LT(remapped->GetScanLine(y)[x], 4);
}

TEST_F(ConvertTest, LosslessRoundTrips) {
  // Each `via` format has room for all that `from` holds, so going there and back must restore the
  // bytes exactly.
  struct Case {
    int from, via;
  } cases[] = {{40, 296}, {296, 48}, {72, 80}, {40, 48}, {72, 296}};
  for (const Case& c : cases) {
    CDIBHandle s = MakeFormat(c.from);
    if (c.from == 296)
      for (int y = 0; y < 5; ++y) s->GetScanLine(y)[3] = 255;
    CDIBHandle there = ConvertDIBFormat(s, c.via);
    CDIBHandle back = ConvertDIBFormat(there, c.from);
    ASSERT_TRUE(back.Get()) << c.from << " via " << c.via;
    // All the source formats here use whole bytes per pixel, for example 7 * 24 / 8 = 21, and row
    // padding is left out.
    int bytes = 7 * s->GetBitCount() / 8;
    for (int y = 0; y < 5; ++y)
      EXPECT_EQ(std::memcmp(back->GetScanLine(y), s->GetScanLine(y), size_t(bytes)), 0) << c.from << " via " << c.via;
  }
}

TEST_F(ConvertTest, DedicatedChannelValues) {
  CDIBHandle bgra = Make(1, 1, 32);
  BYTE px[4] = {10, 200, 30, 255};
  std::memcpy(bgra->GetScanLine(0), px, 4);
  // From 32 bits to grey the first byte is taken as it is. The weighted sum used for 24-bit
  // sources would give 127 for this pixel.
  EXPECT_EQ(ConvertDIBFormat(bgra, 72)->GetScanLine(0)[0], 10);
  CDIBHandle wide = ConvertDIBFormat(bgra, 48);
  const uint16_t* w = reinterpret_cast<const uint16_t*>(wide->GetScanLine(0));
  // The 64-bit layout puts red first, and 8-bit values are multiplied by 256, not 257. Full alpha
  // therefore becomes 65280, not 65535, and the opacity check below rejects the widened image
  // while it accepts its source.
  EXPECT_EQ(w[0], 30 * 256);
  EXPECT_EQ(w[2], 10 * 256);
  EXPECT_EQ(w[3], 65280);
  EXPECT_FALSE(IsDIBAlphaOpaque(wide));
  EXPECT_TRUE(IsDIBAlphaOpaque(bgra));

  CDIBHandle white = Make(2, 1, 24);
  std::memset(white->GetScanLine(0), 255, 3);
  std::memset(white->GetScanLine(0) + 3, 0, 3);
  CDIBHandle greyWhite = ConvertDIBFormat(white, 80);
  const uint16_t* g = reinterpret_cast<const uint16_t*>(greyWhite->GetScanLine(0));
  // On this path white does reach the full 65535, unlike the widening to 48 above.
  EXPECT_EQ(g[0], 65535);
  EXPECT_EQ(g[1], 0);

  CDIBHandle grey16 = Make(1, 1, 16, nullptr, 0, TRUE);
  uint16_t sample = 0x12FF;
  std::memcpy(grey16->GetScanLine(0), &sample, 2);
  CDIBHandle bgr = ConvertDIBFormat(grey16, 40);
  // Narrowing keeps the high byte and does not round: 0x12FF gives 0x12, although 0x13 would be
  // nearer.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(bgr->GetScanLine(0)[c], 0x12);
  CDIBHandle wide16 = ConvertDIBFormat(grey16, 48);
  const uint16_t* rgba = reinterpret_cast<const uint16_t*>(wide16->GetScanLine(0));
  EXPECT_EQ(rgba[0], 0x12FF);
  EXPECT_EQ(rgba[3], 65535);
}

TEST_F(ConvertTest, RawConvertersToGreyAndBlackWhite) {
  CDIBHandle s = MakeFormat(40, 9, 4);
  CDIBHandle grey = ConvertDIBFormat(s, 72);
  const BYTE* p = s->GetScanLine(2);
  // This is the second pixel, with blue at 3, green at 4 and red at 5. The weights add up to 1024,
  // so the shift by 10 divides them out and white stays 255.
  EXPECT_EQ(grey->GetScanLine(2)[1], (601 * p[4] + 117 * p[3] + 306 * p[5]) >> 10);
  for (int to : {65, 129}) {
    CDIBHandle bw = ConvertDIBFormat(s, to);
    ASSERT_TRUE(bw.Get());
    EXPECT_EQ(bw->GetColorCount(), 2);
    const RGBQUAD* t = bw->GetColorTable();
    EXPECT_EQ(t[0].rgbRed, 0);
    EXPECT_EQ(t[1].rgbRed, 255);
    EXPECT_EQ(t[1].rgbBlue, 255);
  }
  CDIBHandle pal = MakeFormat(129);
  EXPECT_EQ(ConvertDIBFormat(pal, 129), pal);
}

TEST_F(ConvertTest, ToRGBAPicksCheaperTarget) {
  EXPECT_EQ(ConvertDIBToRGBA(MakeFormat(129))->GetFormat(), 48);
  EXPECT_EQ(ConvertDIBToRGBA(MakeFormat(136))->GetFormat(), 296);
  CDIBHandle rgba = MakeFormat(296);
  EXPECT_TRUE(ConvertDIBToRGBA(rgba) == rgba);
}

TEST_F(ConvertTest, ProgressAndCancel) {
  CDIBHandle s = MakeFormat(37, 6, 12);
  ResetProgress();
  ASSERT_TRUE(ConvertDIBFormat(s, 136, Progress, nullptr).Get());
  // Each pass reports its 12 rows, 24 in all. The done count starts at 0, so the last report says
  // 23.
  EXPECT_EQ(g_lastTotal, 24);  // two passes
  EXPECT_EQ(g_lastDone, 23);
  EXPECT_EQ(g_calls, 24);
  for (int to : {296, 72, 136, 65, 48}) {
    ResetProgress(1);  // stop at the first report
    // A cancelled conversion gives a null handle, never a half-filled image.
    EXPECT_TRUE(ConvertDIBFormat(MakeFormat(40, 6, 12), to, Progress, nullptr).IsNull()) << to;
  }
  ResetProgress(1);
  EXPECT_TRUE(ConvertDIBFormat(MakeFormat(296, 6, 12), 72, Progress, nullptr).IsNull());
}

TEST_F(ConvertTest, ReduceKeepsAttributes) {
  CDIBHandle h;
  m_factory->GetDIB(h, 3, 3, 64, 0, nullptr, nullptr, FALSE, 0, 4);
  EXPECT_TRUE(ReduceDIBTo8BitsPerChannel(h));
  EXPECT_EQ(h->GetFormat(), 40);
  // The attribute value 4 given to GetDIB must be carried over to the new 24-bit image that
  // replaces the handle's old one.
  EXPECT_EQ(h->GetAttributes(), 4u);
  CDIBHandle g = MakeFormat(80);
  EXPECT_TRUE(ReduceDIBTo8BitsPerChannel(g));
  EXPECT_EQ(g->GetFormat(), 72);
  CDIBHandle same = MakeFormat(40), before = same;
  EXPECT_TRUE(ReduceDIBTo8BitsPerChannel(same));
  // An image that already has 8 bits per channel counts as success and keeps its handle; only an
  // empty handle returns false.
  EXPECT_TRUE(same == before);
  CDIBHandle empty;
  EXPECT_FALSE(ReduceDIBTo8BitsPerChannel(empty));
}

TEST_F(ConvertTest, QuantizeDIB) {
  CDIBHandle s = MakeFormat(40, 16, 8);
  // For 8-bit output the colour count may go up to 256, and 1 is refused; 16-bit output takes only
  // 0 because it has no table. The other depth tried, 4, is refused.
  struct Case {
    int dither, bits, colors;
    bool ok;
  } cases[] = {{0, 8, 256, true}, {1, 8, 240, true}, {2, 8, 8, true}, {3, 8, 256, true}, {3, 8, 16, true},
               {0, 8, 1, false}, {0, 8, 257, false}, {0, 16, 0, true},  {1, 16, 0, true},  {0, 16, 5, false},
               {0, 4, 16, false}};
  for (const Case& c : cases) {
    CDIBHandle q = QuantizeDIB(s, c.dither, c.bits, c.colors);
    EXPECT_EQ(!q.IsNull(), c.ok) << c.dither << "/" << c.bits << "/" << c.colors;
    if (q.IsNull() || c.bits != 8) continue;
    EXPECT_EQ(q->GetColorCount(), c.colors);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_LT(q->GetScanLine(y)[x], c.colors) << "index past the table";
  }
  RGBQUAD fixed[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // The same fixed table is refused with dither 1 and accepted with dither 2.
  EXPECT_TRUE(QuantizeDIB(s, 1, 8, 2, fixed).IsNull());
  CDIBHandle f = QuantizeDIB(s, 2, 8, 2, fixed);
  ASSERT_TRUE(f.Get());
  EXPECT_EQ(f->GetColorTable()[1].rgbRed, 255);
}

TEST_F(ConvertTest, AlphaOpaqueFindsOneTranslucentPixelAnywhere) {
  // Wide rows are checked a run of pixels at a time: the odd pixel sits at row and run edges.
  const int w = 600, h = 3;
  // 255 and 256 lie on the two sides of a 256-pixel boundary; the first and last spots are the
  // corners of the image.
  struct {
    int x, y;
  } spots[] = {{0, 0}, {255, 1}, {256, 1}, {599, 2}, {300, 0}};
  for (int bits : {32, 64}) {
    CDIBHandle image = Make(w, h, bits);
    ASSERT_TRUE(image.Get()) << bits;
    const int bpp = bits / 8;
    auto setAlpha = [&](int x, int y, bool opaque) {
      BYTE* px = image->GetScanLine(y) + size_t(x) * bpp;
      if (bits == 32) px[3] = opaque ? 255 : 254;
      else {
        // 65280 has a full high byte, so a scan that looked only at the top 8 bits would wrongly
        // call this pixel opaque.
        uint16_t a = opaque ? 65535 : 65280;
        std::memcpy(px + 6, &a, 2);
      }
    };
    for (int y = 0; y < h; ++y) {
      std::memset(image->GetScanLine(y), 0, size_t(w) * bpp);  // black colour must not matter
      for (int x = 0; x < w; ++x) setAlpha(x, y, true);
    }
    EXPECT_TRUE(IsDIBAlphaOpaque(image)) << bits;
    for (const auto& s : spots) {
      setAlpha(s.x, s.y, false);
      EXPECT_FALSE(IsDIBAlphaOpaque(image)) << bits << " at " << s.x << "," << s.y;
      // Made opaque again so that each spot is tested as the only translucent pixel.
      setAlpha(s.x, s.y, true);
    }
  }
}
