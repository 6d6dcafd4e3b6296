// Every dispatched row kernel gives the same bytes in its AVX2 form as in its portable one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PixelKernels.h"

namespace {

// A kernel over raw bytes: source, destination, pixel count.
using KernelBytesFn = void (*)(const uint8_t*, uint8_t*, int);

template <class S, class D, void (*K)(const S*, D*, int)>
void KernelBytes(const uint8_t* s, uint8_t* d, int n) {
  K(reinterpret_cast<const S*>(s), reinterpret_cast<D*>(d), n);
}

struct KernelCase {
  const char* name;
  int sourceBytes, targetBytes;  // per pixel
  KernelBytesFn portable, avx2, dispatched;
};

const KernelCase kKernelCases[] = {
    {"Premultiply32", 4, 4, RowPremultiply32Portable, RowPremultiply32Avx2, RowPremultiply32},
    {"Unpremultiply32", 4, 4, RowUnpremultiply32Portable, RowUnpremultiply32Avx2, RowUnpremultiply32},
    {"BGR24To555", 3, 2, KernelBytes<uint8_t, uint16_t, RowBGR24To555Portable>,
     KernelBytes<uint8_t, uint16_t, RowBGR24To555Avx2>, KernelBytes<uint8_t, uint16_t, RowBGR24To555>},
};

// Every pair of (channel value, alpha), then pseudo-random bytes: 65536 + extra pixels.
std::vector<uint8_t> KernelInput(int bytesPerPixel, int pixels) {
  std::vector<uint8_t> v(size_t(pixels) * bytesPerPixel + 64);
  unsigned seed = 12345;
  for (size_t i = 0; i < v.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = uint8_t(seed >> 16);
  }
  if (bytesPerPixel == 4)
    for (int p = 0; p < 65536 && p < pixels; ++p) {
      v[4 * p] = uint8_t(p), v[4 * p + 1] = uint8_t(p ^ 0x5A), v[4 * p + 2] = uint8_t(255 - p);
      v[4 * p + 3] = uint8_t(p >> 8);
    }
  return v;
}

// Runs `fn` over `pixels` in rows of `width` starting `offset` bytes into the source and `offset`
// pixels into the target (whose pixels may be wider than a byte), so vector loads and stores are
// unaligned and every row has a tail.
std::vector<uint8_t> RunRows(KernelBytesFn fn, const KernelCase& c, const std::vector<uint8_t>& in, int pixels,
                             int width, int offset) {
  std::vector<uint8_t> out(size_t(pixels + offset) * c.targetBytes + 64, 0xEE);
  for (int first = 0; first < pixels; first += width) {
    int n = std::min(width, pixels - first);
    fn(in.data() + offset + size_t(first) * c.sourceBytes, out.data() + size_t(offset + first) * c.targetBytes, n);
  }
  return out;
}

TEST(PixelKernels, Avx2FormsMatchThePortableLoops) {
  const int pixels = 65536 + 301;
  for (const KernelCase& c : kKernelCases) {
    std::vector<uint8_t> in = KernelInput(c.sourceBytes, pixels);
    for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 18, 33, 257, 1920}) {
      for (int offset : {0, 1, 3}) {
        SCOPED_TRACE(::testing::Message() << c.name << " width " << width << " offset " << offset);
        std::vector<uint8_t> want = RunRows(c.portable, c, in, pixels, width, offset);
        EXPECT_EQ(RunRows(c.dispatched, c, in, pixels, width, offset), want);
        if (PixelKernelsUseAvx2()) {
          EXPECT_EQ(RunRows(c.avx2, c, in, pixels, width, offset), want);
        }
      }
    }
  }
}

// The portable loops themselves: known values, and that nothing past the row is written.
TEST(PixelKernels, PortableLoopsGiveKnownPixels) {
  const uint8_t bgra[8] = {200, 100, 50, 128, 10, 20, 30, 0};
  uint8_t out[12];
  std::memset(out, 0xEE, sizeof out);
  RowPremultiply32(bgra, out, 2);
  const uint8_t premultiplied[12] = {100, 50, 25, 128, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(0, std::memcmp(out, premultiplied, sizeof out));

  const uint8_t half[8] = {64, 32, 200, 128, 9, 9, 9, 0};
  RowUnpremultiply32(half, out, 2);
  const uint8_t unpremultiplied[8] = {127, 63, 255, 128, 0, 0, 0, 0};  // clipped at 255, transparent to black
  EXPECT_EQ(0, std::memcmp(out, unpremultiplied, sizeof unpremultiplied));

  const uint8_t bgr[6] = {0xFF, 0x08, 0x80, 0x07, 0xF8, 0x00};
  uint16_t words[3] = {0xEEEE, 0xEEEE, 0xEEEE};
  RowBGR24To555(bgr, words, 2);
  EXPECT_EQ(words[0], uint16_t((0x10 << 10) | (0x01 << 5) | 0x1F));
  EXPECT_EQ(words[1], uint16_t(0x1F << 5));
  EXPECT_EQ(words[2], 0xEEEE);
}

}  // namespace
