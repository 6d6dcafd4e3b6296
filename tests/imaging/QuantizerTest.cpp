/*
 * Checks two ways of reducing rows of blue, green, red pixels to few colours. CColorQuantizer
 * learns its palette from the pixels: Init, AddPixels, BuildPalette, then GetPalette and MapRow,
 * with SetPalette able to replace the two middle steps. CColorCubeQuantizer counts nothing, as its
 * levels follow from Init alone. Mapped indices are mostly checked by looking them up in the
 * palette read back, so entry order is left open where it does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ColorCubeQuantizer.h"
#include "ColorQuantizer.h"

TEST(ColorQuantizer, FewColoursGetTheirCellCentres) {
  // Three colours, each at a cell centre: the palette is exactly those colours.
  std::vector<BYTE> row = {4, 2, 4, 4, 2, 4, 132, 66, 12, 252, 254, 252};
  CColorQuantizer q;
  q.Init(16, false, 4);
  q.AddPixels(row.data());
  q.BuildPalette();
  RGBQUAD pal[256];
  int n = q.GetPalette(pal);
  // Pixels 0 and 1 share a colour, so four pixels yield three entries although Init allowed 16.
  ASSERT_EQ(n, 3);
  std::set<std::tuple<int, int, int>> got;
  for (int i = 0; i < n; ++i) got.insert({pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed});
  EXPECT_TRUE(got.count({4, 2, 4}));
  EXPECT_TRUE(got.count({132, 66, 12}));
  EXPECT_TRUE(got.count({252, 254, 252}));
  BYTE idx[4];
  q.MapRow(row.data(), idx);
  EXPECT_EQ(idx[0], idx[1]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pal[idx[i]].rgbBlue, row[3 * i]);
    EXPECT_EQ(pal[idx[i]].rgbRed, row[3 * i + 2]);
  }
}

TEST(ColorQuantizer, HistogramSaturates) {
  std::vector<BYTE> row(3 * 70000, 100);
  CColorQuantizer q;
  q.Init(2, false, 70000);
  q.AddPixels(row.data());
  // A 16-bit count that wrapped would read 70000 - 65536 = 4464 here.
  EXPECT_EQ(q.GetHistogramCell(100, 100, 100), 65535);
}

TEST(ColorQuantizer, DitherDirectionAlternatesPerCall) {
  std::vector<BYTE> row(3 * 8);
  for (int i = 0; i < 8; ++i) row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = BYTE(30 * i + 10);
  RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  CColorQuantizer q;
  q.Init(2, true, 8);
  q.SetPalette(bw);
  BYTE a[8], b[8];
  q.MapRow(row.data(), a);
  // Same input and same object: only state kept from the previous MapRow can change the result, so
  // dithered output depends on the rows mapped before.
  q.MapRow(row.data(), b);
  EXPECT_NE(std::vector<BYTE>(a, a + 8), std::vector<BYTE>(b, b + 8));
  // Plain mapping of a ramp onto black and white thresholds at the middle.
  CColorQuantizer plain;
  plain.Init(2, false, 8);
  plain.SetPalette(bw);
  plain.MapRow(row.data(), a);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[7], 1);
}

TEST(ColorQuantizer, NothingCountedGivesOneEntry) {
  CColorQuantizer q;
  q.Init(8, false, 1);
  q.BuildPalette();
  RGBQUAD pal[256];
  EXPECT_EQ(q.GetPalette(pal), 1);
}

TEST(ColorCubeQuantizer, LevelCounts) {
  // In each case the product of the levels stays within the colour count but may fall short of it:
  // 256 gives 6 * 7 * 6 = 252.
  struct Case {
    int colors, blue, green, red;
  } cases[] = {{240, 5, 8, 6}, {256, 6, 7, 6}, {8, 2, 2, 2}, {27, 3, 3, 3}, {12, 2, 3, 2}};
  for (const Case& c : cases) {
    CColorCubeQuantizer q;
    q.Init(c.colors, 0, 4, 24);
    EXPECT_EQ(q.GetLevels(0), c.blue) << c.colors;
    EXPECT_EQ(q.GetLevels(1), c.green) << c.colors;
    EXPECT_EQ(q.GetLevels(2), c.red) << c.colors;
  }
  CColorCubeQuantizer six;
  six.Init(216, 0, 1, 24);
  RGBQUAD pal[256];
  ASSERT_EQ(six.GetPalette(pal), 216);
  int expected[6] = {0, 51, 102, 153, 204, 255};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(pal[j].rgbRed, expected[j]);
  // Red varies fastest, so blue reaches its second level only after 6 * 6 entries; one level step
  // is 255 / 5 = 51.
  EXPECT_EQ(pal[36].rgbBlue, 51);
}

TEST(ColorCubeQuantizer, MappingModes) {
  BYTE px[6] = {255, 128, 0, 10, 20, 30};
  WORD words[2];
  CColorCubeQuantizer plain;
  plain.Init(65536, CUBE_DITHER_NONE, 2, 24);
  plain.MapRow(px, reinterpret_cast<BYTE*>(words), 0);
  // Blue 255 >> 3 = 31 fills the low five bits and green 128 >> 3 = 16 the next five: 16 * 32 + 31
  // = 0x021F.
  EXPECT_EQ(words[0], 0x021F);
  EXPECT_EQ(words[1], WORD((3 << 10) | (2 << 5) | 1));

  CColorCubeQuantizer cube;
  cube.Init(216, CUBE_DITHER_NONE, 2, 24);
  BYTE idx[2];
  cube.MapRow(px, idx, 0);
  RGBQUAD pal[256];
  cube.GetPalette(pal);
  EXPECT_EQ(pal[idx[0]].rgbBlue, 255);
  // This is not the nearest level: 153 is 25 away, 102 is 26.
  EXPECT_EQ(pal[idx[0]].rgbGreen, 102);  // 128 lies at the bound of level 2
  EXPECT_EQ(pal[idx[0]].rgbRed, 0);

  // Ordered dithering keeps a uniform area within one level step.
  std::vector<BYTE> flat(3 * 16, 100);
  std::vector<BYTE> out(16);
  CColorCubeQuantizer ordered;
  ordered.Init(216, CUBE_DITHER_ORDERED, 16, 24);
  std::set<int> used;
  for (int r = 0; r < 8; ++r) {
    ordered.MapRow(flat.data(), out.data(), r);
    // The palette came from `cube`; it fits these indices because both objects were set up for 216
    // colours.
    for (BYTE b : out) used.insert(pal[b].rgbGreen);
  }
  EXPECT_EQ(used, (std::set<int>{51, 102}));

  // Kind 3 rounds 5-bit values up or down; 248 and above never overflow.
  std::vector<BYTE> hi(3 * 8, 252);
  std::vector<WORD> w555(8);
  CColorCubeQuantizer k3;
  k3.Init(32768, CUBE_DITHER_ORDERED_555, 8, 24);
  k3.MapRow(hi.data(), reinterpret_cast<BYTE*>(w555.data()), 0);
  // 252 >> 3 is already 31; rounding up to 32 would carry into the neighbouring channel's bits.
  for (WORD w : w555) EXPECT_EQ(w, 0x7FFF);
}

TEST(ColorCubeQuantizer, PalettisedSources) {
  RGBQUAD spal[256] = {};
  spal[1] = RGBQUAD{255, 255, 255, 0};
  BYTE bits[1] = {0x80};
  BYTE idx[8];
  CColorCubeQuantizer q;
  q.Init(8, CUBE_DITHER_NONE, 8, 1, spal);
  q.MapRow(bits, idx, 0);
  // The top bit is the leftmost pixel. It selects white, which is the last of the 2 * 2 * 2
  // entries.
  EXPECT_EQ(idx[0], 7);
  EXPECT_EQ(idx[1], 0);
}
