// The blend's loops made per mode and format, and their AVX2 forms, give the same pixels as the
// generic loop that reads the mode at every pixel.
#include <omp.h>

#include <algorithm>
#include <vector>

#include "BlendModes.h"
#include "BlendRows.h"
#include "DibTestBase.h"
#include "PixelKernels.h"

namespace {

// Every comparison starts from identical pixels and runs once with each kind of loop. The choice
// is a global switch, not an argument, so a test that leaves it off would change what later tests
// measure.
class BlendRowsTest : public DibTest {
 protected:
  // An ASSERT returns from the test body at once, but TearDown still runs, so the specialised
  // loops are switched back on however the test ended.
  void TearDown() override {
    SetBlendRowsSpecialised(true);
    DibTest::TearDown();
  }
  // Blends a copy of `base` with the generic or the specialised loops.
  CDIBHandle BlendCopy(const CDIBHandle& base, const CDIBHandle& baseMask, const CDIBHandle& over,
                       const CDIBHandle& overMask, const BlendSettings& s, bool specialised) {
    // The blend writes into its base, so it works on a copy and the caller's base stays fit for
    // the second run. A failed blend comes back as a null handle, which SamePixels tells apart
    // from a real image.
    CDIBHandle copy;
    m_factory->CopyDIB(copy, base);
    SetBlendRowsSpecialised(specialised);
    bool ok = BlendWithMasks(copy, baseMask, over, overMask, &s, nullptr, nullptr);
    SetBlendRowsSpecialised(true);
    if (!ok) copy.Release();
    return copy;
  }
  static bool SamePixels(const CDIBHandle& a, const CDIBHandle& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
    // Only the bytes that hold pixels are compared, so row padding cannot cause a false
    // difference. The sum rounds up to whole bytes: 37 pixels of 24 bits give 111. The size and
    // depth come from `a` alone, so both images must have the same geometry.
    const int bytes = (a->GetWidth() * a->GetBitCount() + 7) / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
      if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes)) return false;
    return true;
  }
};

TEST_F(BlendRowsTest, SpecialisedLoopsMatchTheGenericLoop) {
  omp_set_num_threads(1);  // Dissolve's random sequence is the same only on one thread
  // The overlay is 29 by 19 and placed at (3, 2), so it would end at column 32 and row 21; this
  // clip, ending at 30 and 20, cuts its right and bottom edges.
  const RECT clip{2, 1, 30, 20};
  for (int bits : {8, 16, 24, 32, 64}) {
    // Depths 16 and 64 hold 16-bit channels and get 16-bit grey masks; the other depths get 8-bit
    // masks.
    const bool wide = bits == 16 || bits == 64;
    CDIBHandle base = Make(37, 23, bits, nullptr, 0, bits == 16), over = Make(29, 19, bits, nullptr, 0, bits == 16);
    CDIBHandle baseMask = Make(37, 23, wide ? 16 : 8, nullptr, 0, wide),
               overMask = Make(29, 19, wide ? 16 : 8, nullptr, 0, wide);
    Pattern(base, 3);
    Pattern(over, 5);
    Pattern(baseMask, 7);
    Pattern(overMask, 9);
    const int32_t weight = 100;
    for (int mode = 0; mode <= 29; ++mode) {
      for (int alphaMode : {int(ColorOnly), int(Composite), int(AllChannels), int(AlphaOnly)}) {
        // The modes that involve alpha are run only for the four-channel depths.
        if (alphaMode != ColorOnly && bits != 32 && bits != 64) continue;
        // Bit 0 turns on the base mask and bit 1 the overlay mask; 3 means both, and that case
        // also carries the clip.
        for (int masks = 0; masks < 4; ++masks) {
          for (int opacity : {60, 100}) {
            SCOPED_TRACE(::testing::Message() << "bits " << bits << " mode " << mode << " alpha mode " << alphaMode
                                              << " masks " << masks << " opacity " << opacity);
            BlendSettings s;
            s.blendMode = mode;
            s.alphaMode = alphaMode;
            s.opacity = opacity;
            s.x = 3;
            s.y = 2;
            s.clip = masks == 3 ? &clip : nullptr;
            s.overlayWeight = mode == BlendScreenOverlay ? &weight : nullptr;
            // The conditional yields a temporary handle, and binding it to a const reference keeps
            // it alive to the end of the loop body. An empty handle stands for no mask.
            const CDIBHandle& bm = (masks & 1) ? baseMask : CDIBHandle();
            const CDIBHandle& om = (masks & 2) ? overMask : CDIBHandle();
            CDIBHandle want = BlendCopy(base, bm, over, om, s, false);
            // SamePixels calls two null handles equal, so without this check a combination that
            // both kinds of loop refuse would pass unnoticed.
            ASSERT_FALSE(want.IsNull());
            EXPECT_TRUE(SamePixels(BlendCopy(base, bm, over, om, s, true), want));
          }
        }
      }
    }
  }
  // The thread count outlives the test, so it is raised again for the tests that follow.
  omp_set_num_threads(omp_get_num_procs());
}

// Dissolve rows longer than the block of random draws made at once keep the per-pixel pattern.
TEST_F(BlendRowsTest, DissolveLongRowsMatchTheGenericLoop) {
  omp_set_num_threads(1);
  for (int bits : {24, 64}) {
    for (int opacity : {1, 37, 100}) {
      SCOPED_TRACE(::testing::Message() << "bits " << bits << " opacity " << opacity);
      CDIBHandle base = Make(1100, 3, bits), over = Make(1100, 3, bits);
      Pattern(base, 3);
      Pattern(over, 5);
      BlendSettings s;
      s.blendMode = BlendDissolve;
      s.opacity = opacity;
      CDIBHandle want = BlendCopy(base, CDIBHandle(), over, CDIBHandle(), s, false);
      ASSERT_FALSE(want.IsNull());
      EXPECT_TRUE(SamePixels(BlendCopy(base, CDIBHandle(), over, CDIBHandle(), s, true), want));
    }
  }
  omp_set_num_threads(omp_get_num_procs());
}

// An image blended onto itself, shifted: pixels already blended feed later ones, as one by one.
TEST_F(BlendRowsTest, SelfBlendKeepsPixelOrder) {
  for (int bits : {24, 64}) {
    for (int mode : {int(BlendNormal), int(BlendScreen), int(BlendHue), int(BlendDivide)}) {
      SCOPED_TRACE(::testing::Message() << "bits " << bits << " mode " << mode);
      // BlendCopy cannot serve here: it would copy the base and so part it from the overlay.
      // Instead two images get the same pattern and each is blended onto itself, the first with
      // the generic loops and the second with the specialised ones.
      CDIBHandle image[2];
      for (int k = 0; k < 2; ++k) {
        image[k] = Make(40, 12, bits);
        Pattern(image[k], 11);
        BlendSettings s;
        s.blendMode = mode;
        s.opacity = 60;
        s.x = 1;
        SetBlendRowsSpecialised(k == 1);
        EXPECT_TRUE(BlendWithMasks(image[k], CDIBHandle(), image[k], CDIBHandle(), &s, nullptr, nullptr));
        SetBlendRowsSpecialised(true);
      }
      EXPECT_TRUE(SamePixels(image[0], image[1]));
    }
  }
}

// Whole-row loops of 24-bit blends without masks: per channel (every byte pair) and per pixel.
TEST_F(BlendRowsTest, RowLoopsMatchThePixelBlendAndAcrossTargets) {
  // The size is 196621 bytes, which leaves 13 over after the last full 32-byte block, so the loops
  // must handle a tail. As pixels it is 65540 with one byte to spare.
  std::vector<BYTE> base(65536 * 3 + 13), over(base.size());
  for (size_t i = 0; i < base.size(); ++i) {
    // The base value holds for 256 bytes while the overlay advances by 7. Since 7 is odd, the
    // overlay takes all 256 values in that run, so the first 65536 bytes already contain every
    // pair.
    base[i] = BYTE(i >> 8);
    over[i] = BYTE(i * 7 + (i >> 8) + (i >> 16));
  }
  struct Family {
    const char* name;
    BlendChannelRowFn (*get)(int mode, bool avx2);
    int bytesPerItem;  // the row's n counts bytes or pixels
  } families[] = {{"channel", GetBlendChannelRow, 1}, {"pixel", GetBlendPixelRow, 3}};
  for (const Family& f : families) {
    for (int mode = 0; mode <= 29; ++mode) {
      BlendChannelRowFn portable = f.get(mode, false);
      // A null result means the family has no row loop for this mode, so there is nothing to
      // compare.
      if (!portable) continue;
      const int n = int(base.size()) / f.bytesPerItem;
      // 1 and 255 are the ends of the range, 128 is about the middle, and 153 is 60 percent of
      // 255.
      for (int a : {1, 128, 153, 254, 255}) {
        SCOPED_TRACE(::testing::Message() << f.name << " mode " << mode << " strength " << a);
        std::vector<BYTE> want = base;
        portable(want.data(), over.data(), n, a);
        // The step of 15 bytes lands on pixel starts, and the bound keeps the three-byte read
        // inside the buffer.
        for (size_t i = 0; i + 3 <= base.size(); i += 3 * 5) {  // every fifth pixel against the reference
          BYTE pixel[3] = {base[i], base[i + 1], base[i + 2]};
          BlendPixel24(pixel, &over[i], a, mode);
          ASSERT_EQ(0, std::memcmp(pixel, &want[i], 3)) << i;
        }
        if (PixelKernelsUseAvx2()) {
          std::vector<BYTE> got = base;
          // The result is called without a null check, so a mode that has a portable loop must
          // also yield one when AVX2 is asked for. The vectors are compared whole, which covers
          // the tail and the spare byte.
          f.get(mode, true)(got.data(), over.data(), n, a);
          EXPECT_EQ(got, want);
        }
      }
    }
  }
}

// 64-bit rows, colour only: every dispatched loop against the public 64-bit pixel blend.
TEST_F(BlendRowsTest, WordRowsMatchThePixelBlendAndAcrossTargets) {
  // 4099 is 4096 plus 3, so a loop that takes a power of two of pixels at a time is left with a
  // remainder.
  const int pixels = 4099;
  std::vector<WORD> base(size_t(pixels) * 4), over(base.size());
  unsigned v = 77;
  for (size_t i = 0; i < base.size(); ++i) {
    // The seed is fixed and unsigned arithmetic wraps, so each run sees the same data and a
    // failure can be repeated.
    v = v * 1103515245u + 12345u;
    base[i] = WORD(v >> 8);
    over[i] = WORD(i % 7 == 0 ? 0 : i % 11 == 0 ? 65535 : (v >> 15) * 3);
  }
  const WORD edges[] = {0, 1, 32767, 32768, 65534, 65535};  // where the modes' branches turn
  // 13 leaves 1 when divided by 4, so each step moves on to the next channel and the edge values
  // reach all four.
  for (size_t i = 0; i < base.size(); i += 13) base[i] = edges[(i / 13) % 6];
  // This has to follow the edge values, which would otherwise break the equality of the three
  // channels. Base and overlay are both grey at every fifteenth pixel.
  for (int x = 0; x < pixels; x += 5) base[4 * x + 1] = base[4 * x + 2] = base[4 * x];  // grey pixels
  for (int x = 0; x < pixels; x += 3) over[4 * x + 1] = over[4 * x + 2] = over[4 * x];
  for (int mode = 0; mode <= 29; ++mode) {
    BlendChannelRowFn portable = GetBlendWordRow(mode, false);
    if (!portable) continue;
    // 39321 is 60 percent of 65535, the counterpart of 153 in the 8-bit test.
    for (int a : {1, 32768, 39321, 65534, 65535}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " strength " << a);
      std::vector<WORD> want = base;
      // The row function type is shared with the 8-bit loops, hence the casts to bytes; n still
      // counts pixels here.
      portable(reinterpret_cast<BYTE*>(want.data()), reinterpret_cast<const BYTE*>(over.data()), pixels, a);
      for (int x = 0; x < pixels; ++x) {
        WORD pixel[4] = {base[4 * x], base[4 * x + 1], base[4 * x + 2], base[4 * x + 3]};
        BlendPixel64(pixel, &over[4 * size_t(x)], a, mode, ColorOnly);
        // Eight bytes take in the fourth channel too, so a row loop that treats alpha differently
        // from the ColorOnly pixel blend fails.
        ASSERT_EQ(0, std::memcmp(pixel, &want[4 * size_t(x)], 8)) << x;
      }
      if (PixelKernelsUseAvx2()) {
        std::vector<WORD> got = base;
        GetBlendWordRow(mode, true)(reinterpret_cast<BYTE*>(got.data()), reinterpret_cast<const BYTE*>(over.data()),
                                    pixels, a);
        EXPECT_EQ(got, want);
      }
    }
  }
}

// Every 16-bit value in every channel, as base and as overlay: the AVX2 loops against the portable
// ones (their float steps must round as the portable ones do for each value).
TEST_F(BlendRowsTest, WordRowsAgreeOnEveryValue) {
  if (!PixelKernelsUseAvx2()) GTEST_SKIP() << "no AVX2 here";
  const int pixels = 65536;
  std::vector<WORD> base(size_t(pixels) * 4), over(base.size());
  for (int x = 0; x < pixels; ++x) {
    // 40503 is odd, so multiplying by it modulo 65536 only reorders the values and each still
    // occurs once. For x = 1 the base colours are 1, 40503, 65534 and the overlay colours 40503,
    // 65534, 1.
    const WORD v = WORD(x), w = WORD(x * 40503u);  // another order of the same values
    const WORD b[4] = {v, w, WORD(65535 - x), 65535}, o[4] = {w, WORD(65535 - x), v, 32768};
    std::copy(b, b + 4, &base[4 * size_t(x)]);
    std::copy(o, o + 4, &over[4 * size_t(x)]);
  }
  for (int mode = 0; mode <= 29; ++mode) {
    if (!GetBlendWordRow(mode, false)) continue;
    for (int a : {39321, 65535}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " strength " << a);
      std::vector<WORD> want = base, got = base;
      GetBlendWordRow(mode, false)(reinterpret_cast<BYTE*>(want.data()), reinterpret_cast<const BYTE*>(over.data()),
                                   pixels, a);
      GetBlendWordRow(mode, true)(reinterpret_cast<BYTE*>(got.data()), reinterpret_cast<const BYTE*>(over.data()),
                                  pixels, a);
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
