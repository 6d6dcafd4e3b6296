/*
 * Checks the resampling filter, partly by calling ResampleSeparable directly and partly through
 * CResample. A slow reference takes its kernels and contributor lists from the engine's own
 * helpers, but does the summing, rounding and copying itself, and the results must agree exactly.
 * Further tests use small rows worked out by hand, compare thread counts and vector forms with
 * each other, and follow the method numbers to their fallbacks and the GPU route. The thread
 * count, the vector setting and the GPU route outlive a single call, so a test that forces the
 * latter two also puts them back.
 */
#include "Resample.h"

#include <cmath>

#include "DibConvert.h"
#include "FilterTestBase.h"
#include "ResampleSeparable.h"

using ResampleTest = FilterTest;

namespace {

// The separable engine as its rule states it: for every destination column, every source row is
// filtered horizontally into a temporary column, which is then filtered vertically. Samples whose
// contributors are all equal are copied.
CDIBHandle ReferenceSeparable(const CDIBHandle& source, const CDIBHandle& dest, int method, bool floatSums) {
  // Capitals are the source's size, small letters the destination's.
  const int W = source->GetWidth(), H = source->GetHeight(), w = dest->GetWidth(), h = dest->GetHeight();
  const int bits = source->GetBitCount();
  const int C = bits == 8 ? 1 : bits == 24 ? 3 : 4;
  const bool wide = bits == 64;
  ResampleKernel kernel;
  double support;
  GetResampleKernel(method, &kernel, &support);
  // A destination narrower or lower than the kernel's support uses the box filter on both axes.
  // Lanczos3 has a support of 3, so the case with method 5 and a 2-pixel width comes through here.
  if (w < support || h < support) kernel = BoxFilter, support = 0.5;
  std::vector<ContributorList> columns(static_cast<size_t>(w)), rows(static_cast<size_t>(h));
  for (int c = 0; c < w; ++c) CalcContributors(columns[size_t(c)], double(w) / W, support, W, kernel, c);
  for (int i = 0; i < h; ++i) CalcContributors(rows[size_t(i)], double(h) / H, support, H, kernel, i);
  auto sample = [&](int y, int x, int ch) -> int64_t {
    return wide ? int64_t(reinterpret_cast<const WORD*>(source->GetScanLine(y))[x * 4 + ch])
                : int64_t(source->GetScanLine(y)[x * C + ch]);
  };
  // Turns a weighted sum back into a sample. Weights are fixed-point with 16 fractional bits, so
  // colours drop them by a shift, which floors; alpha is divided by 65535 and rounded to nearest.
  // Only 64-bit images with floatSums use the float sum, and there colour and alpha are treated
  // alike.
  auto store = [&](int64_t sum, float fsum, int ch, bool last) -> int64_t {
    if (wide && floatSums) return std::llround(std::nearbyint(std::min(std::max(fsum / 65535.0f, 0.0f), 65535.0f)));
    const bool alpha = C == 4 && ch == 3;
    const int64_t max = wide ? 65535 : 255;
    if (alpha) return std::clamp<int64_t>(std::llround(std::nearbyint(double(sum) / 65535.0)), 0, max);
    // A 16-bit sample times its weight can pass 32 bits, so the sum is clamped at both ends before
    // the shift: anything above 0xFFFFFFFF becomes 65535.
    if (wide) return sum < 0 ? 0 : sum > 0xFFFFFFFFll ? 65535 : sum >> 16;
    (void)last;
    return std::clamp<int64_t>(sum >> 16, 0, 255);
  };
  // One destination column at full source height, reused for each c. The horizontal loop must fill
  // it completely before the vertical one reads it. Its values are already rounded and clamped, so
  // the second pass works on samples and not on exact sums.
  std::vector<int64_t> temp(size_t(H) * C);
  for (int c = 0; c < w; ++c) {
    const ContributorList& hl = columns[size_t(c)];
    for (int y = 0; y < H; ++y) {
      // One flag covers the whole pixel: if a single channel differs among the contributors, the
      // other channels are summed too, even where they are flat.
      bool equal = true;
      for (const Contributor& e : hl)
        for (int ch = 0; ch < C; ++ch) equal = equal && sample(y, e.index, ch) == sample(y, hl[0].index, ch);
      for (int ch = 0; ch < C; ++ch) {
        int64_t sum = 0;
        float fsum = 0.0f;
        for (const Contributor& e : hl) {
          sum += int64_t(e.weight) * sample(y, e.index, ch);
          fsum += float(e.weight) * float(sample(y, e.index, ch));
        }
        temp[size_t(y) * C + ch] = equal ? sample(y, hl[0].index, ch) : store(sum, fsum, ch, false);
      }
    }
    for (int i = 0; i < h; ++i) {
      const ContributorList& vl = rows[size_t(i)];
      bool equal = true;
      for (const Contributor& e : vl)
        for (int ch = 0; ch < C; ++ch) equal = equal && temp[size_t(e.index) * C + ch] == temp[size_t(vl[0].index) * C + ch];
      for (int ch = 0; ch < C; ++ch) {
        int64_t sum = 0;
        float fsum = 0.0f;
        for (const Contributor& e : vl) {
          sum += int64_t(e.weight) * temp[size_t(e.index) * C + ch];
          fsum += float(e.weight) * float(temp[size_t(e.index) * C + ch]);
        }
        const int64_t v = equal ? temp[size_t(vl[0].index) * C + ch] : store(sum, fsum, ch, true);
        if (wide)
          reinterpret_cast<WORD*>(dest->GetScanLine(i))[c * 4 + ch] = WORD(v);
        else
          dest->GetScanLine(i)[c * C + ch] = BYTE(v);
      }
    }
  }
  return dest;
}

// A one-row grey image, with the three channels of a pixel set to the same value, so that
// FirstChannel can stand for the whole pixel.
CDIBHandle Row24(FilterTest* t, const std::vector<int>& values) {
  (void)t;
  CDIBHandle h;
  CDIBFactory::GetInstance()->GetDIB(h, int(values.size()), 1, 24);
  for (size_t i = 0; i < values.size(); ++i) std::memset(h->GetScanLine(0) + 3 * i, values[i], 3);
  return h;
}

std::vector<int> FirstChannel(const CDIBHandle& h) {
  std::vector<int> v;
  for (int x = 0; x < h->GetWidth(); ++x) v.push_back(h->GetScanLine(0)[x * 3]);
  return v;
}

// Runs the whole filter, not just the engine. If the run fails, the handle comes back null, which
// several tests check for.
CDIBHandle Resize(const CDIBHandle& source, int w, int h, int method, int floatSums = 1) {
  CResample filter;
  CResampleParams p;
  p.Width = w;
  p.Height = h;
  p.Method = method;
  p.FloatAccumulation = floatSums;
  CDIBHandle out;
  filter.Apply(out, source, &p);
  return out;
}

}  // namespace

TEST_F(ResampleTest, SeparableKernelsMatchTheColumnByColumnRule) {
  struct Case {
    int bits;
    int method;
    int sw, sh, dw, dh;
    int floatSums;
  };
  // Reductions, enlargements and mixtures of the two. One 64-bit case appears twice, with float
  // and with integer sums, as those round differently.
  const Case cases[] = {
      {24, 0, 97, 61, 40, 23, 1}, {24, 1, 23, 17, 50, 41, 1}, {24, 2, 60, 30, 31, 45, 1}, {24, 3, 41, 39, 17, 80, 1},
      {24, 4, 50, 50, 23, 23, 1}, {24, 5, 97, 61, 40, 23, 1}, {24, 5, 23, 17, 61, 40, 1}, {24, 6, 44, 33, 70, 20, 1},
      {24, 5, 40, 30, 2, 9, 1},   {8, 5, 57, 43, 25, 60, 1},  {8, 6, 30, 30, 7, 7, 1},   {32, 5, 61, 37, 29, 44, 1},
      {32, 1, 20, 20, 41, 13, 1}, {64, 5, 33, 29, 17, 40, 1}, {64, 5, 33, 29, 17, 40, 0}, {64, 6, 20, 25, 43, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, method " << c.method << ", " << c.sw << "x" << c.sh << " to "
                                    << c.dw << "x" << c.dh << ", float " << c.floatSums);
    CDIBHandle source = Make(c.sw, c.sh, c.bits);
    if (c.bits == 8) {
      // The reference filters raw 8-bit indices as grey levels, which is only right if entry i of
      // the palette is grey i.
      RGBQUAD* t = source->GetColorTable();
      for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    Pattern(source, unsigned(c.sw + c.method));
    // Flat patches, so the copy of equal contributors is reached.
    for (int y = 0; y < c.sh / 3; ++y) std::memset(source->GetScanLine(y), 0x77, size_t(source->GetStride()));
    CDIBHandle out = Make(c.dw, c.dh, c.bits);
    CResampleParams p;
    p.Method = c.method;
    p.FloatAccumulation = c.floatSums;
    ASSERT_EQ(ResampleSeparable(source, out, p, nullptr, nullptr, 0.0, 1.0), 1);
    EXPECT_TRUE(SameImage(out, ReferenceSeparable(source, Make(c.dw, c.dh, c.bits), c.method, c.floatSums != 0)));
  }
}

TEST_F(ResampleTest, SeparableCopiesOnlyPixelsFlatInEveryChannel) {
  // Each channel flat in its own staggered patches, so that a pixel's contributors are often equal
  // in one or two channels only; wide enough targets for whole vector groups and column pieces.
  struct Case {
    int bits, method, sw, sh, dw, dh;
  };
  const Case cases[] = {{24, 5, 300, 90, 70, 40}, {24, 1, 30, 20, 75, 50}, {24, 5, 400, 60, 290, 20},
                        {8, 5, 300, 90, 70, 40},  {8, 1, 30, 20, 75, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, method " << c.method << ", " << c.sw << "x" << c.sh << " to "
                                    << c.dw << "x" << c.dh);
    CDIBHandle source = Make(c.sw, c.sh, c.bits);
    if (c.bits == 8) {
      RGBQUAD* t = source->GetColorTable();
      for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    Pattern(source, 11);
    const int C = c.bits / 8;
    // Patches are 9 x 7 pixels, and in 24-bit images exactly one channel per patch keeps the
    // noise. In the patch at the origin that is channel 0, while channels 1 and 2 are flat at 0x70
    // and 0xA0. Copying a channel because it alone is flat would skip its sum and could change the
    // result.
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x)
        for (int ch = 0; ch < C; ++ch)
          if ((x / 9 + y / 7 + ch) % 3 != 0) Pixel(source, x, y)[ch] = BYTE(0x40 + 0x30 * ch);
    CResampleParams p;
    p.Method = c.method;
    auto run = [&] {
      CDIBHandle out = Make(c.dw, c.dh, c.bits);
      return ResampleSeparable(source, out, p, nullptr, nullptr, 0.0, 1.0) ? out : CDIBHandle();
    };
    const CDIBHandle expected = ReferenceSeparable(source, Make(c.dw, c.dh, c.bits), c.method, true);
    // 0 forces the portable code and 1 the AVX2 forms. The -1 after the loops lifts the forced
    // choice, which would otherwise carry over into later tests.
    for (int avx2 : {0, 1}) {
      filters::SetAvx2ForTesting(avx2);
      for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        EXPECT_TRUE(SameImage(run(), expected)) << "vector forms " << avx2 << ", threads " << threads;
      }
    }
    filters::SetAvx2ForTesting(-1);
  }
}

TEST_F(ResampleTest, SeparableEdgeCases) {
  // Box halving and 3 to 2, triangle doubling: the mirrored edges and the half-pixel offset.
  EXPECT_EQ(FirstChannel(Resize(Row24(this, {0, 100, 200, 250}), 2, 1, 0)), (std::vector<int>{50, 150}));
  // When reducing, output i is centred on source position i x source / destination. Halving puts
  // output 1 at 2, where the box takes pixels 1 and 2: (100 + 200) / 2 = 150. Here output 1 sits
  // at 1.5 and reaches 0.75 to either side, so it averages 20 and 30; output 0 sees only the 10.
  EXPECT_EQ(FirstChannel(Resize(Row24(this, {10, 20, 30}), 2, 1, 0)), (std::vector<int>{10, 25}));
  // Enlarging adds the half-pixel offset: output i sits at (i + 0.5) / 2 - 0.5. Output 0 is at
  // -0.25 and takes a quarter from beyond the left edge, mirrored to pixel 1: 255 / 4 floors to
  // 63. Output 3 is at 1.25, where the mirror gives pixel 1 again, so it stays 255.
  EXPECT_EQ(FirstChannel(Resize(Row24(this, {0, 255}), 4, 1, 1)), (std::vector<int>{63, 63, 191, 255}));
  // A one-pixel-wide image enlarged is that pixel everywhere.
  EXPECT_EQ(FirstChannel(Resize(Row24(this, {77}), 9, 3, 5)), std::vector<int>(9, 77));

  // A flat image stays exactly flat with every kernel, Lanczos3 and Mitchell included.
  CDIBHandle flat = Make(37, 29, 24);
  for (int y = 0; y < 29; ++y) std::memset(flat->GetScanLine(y), 201, size_t(flat->GetStride()));
  // This is what the copy of equal contributors is for. If rounded weights added up to 65535, a
  // plain sum would give 201 x 65535 >> 16 = 200, one level too dark.
  for (int method = 0; method <= 6; ++method)
    for (const auto& [w, h] : {std::pair{15, 11}, std::pair{80, 70}}) {
      CDIBHandle out = Resize(flat, w, h, method);
      ASSERT_FALSE(out.IsNull());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) ASSERT_EQ(out->GetScanLine(y)[x], 201) << method;
    }

  // 32-bit: the colours floor sum / 65536, the alpha rounds sum / 65535.
  CDIBHandle pair = Make(2, 1, 32);
  std::memset(Pixel(pair, 0, 0), 10, 4);
  std::memset(Pixel(pair, 1, 0), 11, 4);
  CDIBHandle half = Resize(pair, 1, 1, 0);
  // Two weights of 32768 give 688128. Over 65536 that is 10.5 and floors to 10; over 65535 it is
  // just above 10.5 and rounds to 11.
  EXPECT_EQ(Pixel(half, 0, 0)[0], 10);
  EXPECT_EQ(Pixel(half, 0, 0)[3], 11);

  // An 8-bit destination ends with a grey ramp whatever the source's palette.
  RGBQUAD reversed[256];
  for (int i = 0; i < 256; ++i) reversed[i] = RGBQUAD{BYTE(255 - i), BYTE(255 - i), BYTE(255 - i), 0};
  CDIBHandle grey = Make(10, 10, 8, false, reversed, 256);
  Pattern(grey);
  // The destination starts with the reversed palette as well, so the ramp can only be there if the
  // engine wrote it.
  CDIBHandle out = Make(5, 5, 8, false, reversed, 256);
  CResampleParams p;
  ASSERT_EQ(ResampleSeparable(grey, out, p, nullptr, nullptr, 0.0, 1.0), 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out->GetColorTable()[i].rgbRed, i);

  // Layouts that do not pair fail without a write: 24 into 32, a 1-bit destination.
  CDIBHandle colour = Make(10, 10, 24);
  EXPECT_EQ(ResampleSeparable(colour, Make(5, 5, 32), p, nullptr, nullptr, 0.0, 1.0), 0);
  EXPECT_EQ(ResampleSeparable(colour, Make(5, 5, 1), p, nullptr, nullptr, 0.0, 1.0), 0);
}

TEST_F(ResampleTest, PackedAndPaletteSourcesIntoCallerTargets) {
  RGBQUAD palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = RGBQUAD{BYTE(i * 16), BYTE(i * 8), BYTE(255 - i * 16), 0};
  CDIBHandle four = Make(21, 13, 4, false, palette, 16);
  Pattern(four);
  // The reference unpacks through the palette into a 24-bit image first.
  CDIBHandle unpacked = Make(21, 13, 24);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x) {
      // Two pixels share a byte, the left one in the high four bits.
      const BYTE b = four->GetScanLine(y)[x / 2];
      const RGBQUAD q = palette[x % 2 ? b & 15 : b >> 4];
      BYTE* d = Pixel(unpacked, x, y);
      d[0] = q.rgbBlue, d[1] = q.rgbGreen, d[2] = q.rgbRed;
    }
  // The method keeps its default, which the reference call below spells out as 5.
  CResampleParams p;
  CDIBHandle out = Make(9, 20, 24);
  ASSERT_EQ(ResampleSeparable(four, out, p, nullptr, nullptr, 0.0, 1.0), 1);
  EXPECT_TRUE(SameImage(out, ReferenceSeparable(unpacked, Make(9, 20, 24), 5, true)));
}

TEST_F(ResampleTest, SharedOutputRowsAndTargetChecks) {
  CDIBHandle source = Make(90, 70, 24);
  Pattern(source, 4);
  CDIBHandle whole = Resize(source, 40, 31, 5);
  ASSERT_FALSE(whole.IsNull());
  // A band of rows equals those rows of the whole run, both halves and any other split.
  for (const auto& [first, end] : {std::pair{0, 15}, std::pair{15, 31}, std::pair{7, 8}, std::pair{0, 0}}) {
    CDIBHandle target = Make(40, 31, 24);
    // The filler shows up any write outside the requested band.
    for (int y = 0; y < 31; ++y) std::memset(target->GetScanLine(y), 0xEE, size_t(target->GetStride()));
    CResample filter;
    CResampleParams p;
    p.Width = 40, p.Height = 31;
    p.Target = target;
    p.FirstRow = first, p.EndRow = end;
    CDIBHandle out = Apply(filter, source, p);
    ASSERT_TRUE(out == target);
    // An EndRow of 0 stands for all rows, so the pair {0, 0} must fill the whole target.
    const int a = end == 0 ? 0 : first, b = end == 0 ? 31 : end;
    for (int y = 0; y < 31; ++y) {
      const bool inside = y >= a && y < b;
      // 120 is 40 pixels of 3 bytes. The comparison works both ways: rows in the band must match
      // the full run, and rows outside must not, since they still hold the filler.
      EXPECT_EQ(std::memcmp(target->GetScanLine(y), whole->GetScanLine(y), 120) == 0, inside) << y;
      if (!inside) {
        EXPECT_EQ(target->GetScanLine(y)[5], 0xEE);
      }
    }
  }
  // A target of another size is refused.
  CResample filter;
  CResampleParams p;
  p.Width = 40, p.Height = 31;
  p.Target = Make(40, 30, 24);
  EXPECT_TRUE(Apply(filter, source, p).IsNull());
}

TEST_F(ResampleTest, SeparableThreadsVectorFormsProgressAndCancel) {
  for (int bits : {24, 32, 8}) {
    CDIBHandle source = Make(400, 300, bits);
    Pattern(source, 5);
    for (const auto& [w, h] : {std::pair{170, 120}, std::pair{610, 90}}) {
      auto run = [&] {
        CDIBHandle out = Make(w, h, bits);
        CResampleParams p;
        return ResampleSeparable(source, out, p, nullptr, nullptr, 0.0, 1.0) ? out : CDIBHandle();
      };
      if (bits == 24) ExpectSameOnAnyThreads(run);
      // The thread count is fixed so that the two runs differ only in their vector forms.
      omp_set_num_threads(1);
      filters::SetAvx2ForTesting(0);
      CDIBHandle portable = run();
      filters::SetAvx2ForTesting(1);
      EXPECT_TRUE(SameImage(portable, run())) << bits;
      filters::SetAvx2ForTesting(-1);
    }
  }
  CDIBHandle source = Make(300, 200, 24);
  Pattern(source);
  std::vector<std::pair<int, int>> calls;
  CResample filter;
  CResampleParams p;
  p.Width = 100, p.Height = 100;
  p.Progress = &Record;
  p.ProgressData = &calls;
  // Progress then covers only the upper half of the scale: no report falls below 50, and the last
  // one is still 100 of 100.
  p.ProgressStart = 0.5;
  ASSERT_FALSE(Apply(filter, source, p).IsNull());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<int, int>{100, 100}));
  for (auto c : calls) EXPECT_GE(c.first, 50);
  p.Progress = &CancelAlways;
  EXPECT_TRUE(Apply(filter, source, p).IsNull());
}

TEST_F(ResampleTest, MethodsAndTheirFormats) {
  CResample filter;
  CResampleParams p;
  p.Width = 17, p.Height = 9;
  EXPECT_EQ(filter.GetOutputSize(CDIBHandle(), &p).cx, 17);
  EXPECT_TRUE(filter.IsFormatSupported(DIB_FORMAT_GREY8, &p));
  EXPECT_TRUE(filter.PreservesAlpha(&p));
  EXPECT_EQ(filter.GetThreadCount(), 2);
  filter.ThreadLimit = 1;
  EXPECT_EQ(filter.GetThreadCount(), 1);
  // Method 7 takes neither 8-bit grey nor 32-bit images directly and does not keep alpha itself,
  // so the filter has to convert around it, as the BGRA check at the end of this test shows.
  p.Method = 7;
  EXPECT_FALSE(filter.IsFormatSupported(DIB_FORMAT_GREY8, &p));
  EXPECT_FALSE(filter.IsFormatSupported(DIB_FORMAT_BGRA32, &p));
  EXPECT_TRUE(filter.IsFormatSupported(DIB_FORMAT_RGBA64, &p));
  EXPECT_FALSE(filter.PreservesAlpha(&p));

  CDIBHandle source = Make(40, 30, 24);
  Picture(source);
  // Width 0 gives nothing; a size beyond 2^31 bytes fails before any allocation.
  EXPECT_TRUE(Resize(source, 0, 10, 5).IsNull());
  // 50000 x 50000 x 3 bytes is 7.5 billion, far above 2^31.
  EXPECT_TRUE(Resize(source, 50000, 50000, 5).IsNull());
  // Method 7 below 8 x 8, 8 on a colour source and 9 on a 24-bit one resample as method 5.
  const CDIBHandle lanczos = Resize(source, 7, 100, 5);
  EXPECT_TRUE(SameImage(Resize(source, 7, 100, 7), lanczos));
  EXPECT_TRUE(SameImage(Resize(source, 7, 100, 8), lanczos));
  EXPECT_TRUE(SameImage(Resize(source, 7, 100, 9), lanczos));
  // An unknown method number ends up at method 5 as well.
  EXPECT_TRUE(SameImage(Resize(source, 7, 100, 42), lanczos));

  // Method 8 on 8-bit grey: nearest source pixel by rint, no half-pixel offset.
  CDIBHandle grey = ConvertDIBFormat(Make(2, 2, 24), DIB_FORMAT_GREY8);
  grey->GetScanLine(0)[0] = 10, grey->GetScanLine(0)[1] = 20, grey->GetScanLine(1)[0] = 30, grey->GetScanLine(1)[1] = 40;
  CDIBHandle near = Resize(grey, 4, 4, 8);
  ASSERT_EQ(near->GetFormat(), DIB_FORMAT_GREY8);
  // Output column x reads source position x / 2, that is 0, 0.5, 1 and 1.5. rint sends halves to
  // the even number, so 0.5 becomes 0, and 1.5 becomes 2, which is held at the last column, 1.
  // Rows behave the same way.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(near->GetScanLine(y)[x], (y < 2 ? 10 : 30) + (x < 2 ? 0 : 10)) << x << y;

  // Method 7 on 32-bit BGRA runs on 24-bit BGR and gets its alpha back through the filter.
  CDIBHandle bgra = ConvertDIBFormat(source, DIB_FORMAT_BGRA32);
  CDIBHandle hq = Resize(bgra, 60, 45, 7);
  ASSERT_FALSE(hq.IsNull());
  EXPECT_EQ(hq->GetFormat(), DIB_FORMAT_BGRA32);
  EXPECT_GE(Pixel(hq, 30, 20)[3], 254);
}

TEST_F(ResampleTest, GpuRouteAgreesWithTheCpuAndFallsBackToIt) {
  CDIBHandle source = ConvertDIBFormat(Make(96, 64, 24), DIB_FORMAT_BGRA32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      BYTE* px = Pixel(source, x, y);
      // The ramps stay within a byte (at most 190, 189 and 175), so nothing wraps into a hard
      // edge. On such a smooth picture two different kernels differ little, which is what makes
      // the tolerance of 4 levels workable.
      px[0] = BYTE(x * 2), px[1] = BYTE(y * 3), px[2] = BYTE(128 + (x - y) / 2), px[3] = 255;
    }
  for (const auto& [w, h] : {std::pair{48, 32}, std::pair{150, 100}}) {
    CDIBHandle cpu = Resize(source, w, h, 5);
    CDIBHandle gpu = Resize(source, w, h, 9);
    ASSERT_FALSE(gpu.IsNull());
    EXPECT_EQ(gpu->GetFormat(), DIB_FORMAT_BGRA32);
    EXPECT_FALSE(SameImage(gpu, cpu));  // a cubic of its own
    EXPECT_LE(MaxDifference(gpu, cpu), 4);
    // Without a GPU route the CPU's Lanczos3 runs.
    DropGpuRoute();
    EXPECT_TRUE(SameImage(Resize(source, w, h, 9), cpu));
    // The next size and the 64-bit check below need the route again.
    RestoreGpuRoute();
  }
  // 64-bit images take the route too.
  CDIBHandle wide = ConvertDIBFormat(source, DIB_FORMAT_RGBA64);
  CDIBHandle out = Resize(wide, 48, 32, 9);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetFormat(), DIB_FORMAT_RGBA64);
  EXPECT_LE(MaxDifference(ConvertDIBFormat(out, DIB_FORMAT_BGRA32), Resize(source, 48, 32, 5)), 4);
}
