// The photo kernels' row conversions (premultiplied pixels to straight planes and luminance, and
// planes back to premultiplied pixels) against their one-pixel definitions, bit for bit, in every
// copy (AVX-512, AVX2, baseline), at every row length up to a few vectors: opaque runs (which skip
// the division), transparent and out-of-range pixels, NaN, -0 and infinities among them.
#include <gtest/gtest.h>

#include <D2DSoftware.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "../../../gpu/src/PhotoEffectRows.h"
#include "PhotoEffectKernels.h"

namespace {

float Clamp(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Straight(float c, float a) { return a <= 0.0f ? 0.0f : Clamp(c * (a >= 1.0f ? 1.0f : 1.0f / a)); }
float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }
// The same bits (so -0 is not 0), or NaN both: which NaN a sum of two gives depends on the order
// the compiler puts their operands in, and nothing reads it.
bool SameBits(float a, float b) { return (std::isnan(a) && std::isnan(b)) || memcmp(&a, &b, sizeof a) == 0; }

const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();

// Premultiplied pixels: `kind` 0 opaque and within range (a whole row of them runs the opaque
// path), 1 opaque with odd channels, 2 anything.
std::vector<float> RowsPixels(std::mt19937& random, int count, int kind) {
  static const float odd[] = {-0.5f, -0.0f, 0.0f, 1.0f, 1.5f, kNaN, kInf, -kInf, 1e-30f};
  static const float alphas[] = {0.0f, -0.25f, 1e-40f, 0.25f, 0.99999994f, 1.0f, 1.0f, 1.0f, 1.5f, kNaN};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> px(4 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    float* p = px.data() + 4 * i;
    p[3] = kind == 2 ? alphas[random() % 10] : 1.0f;
    for (int c = 0; c < 3; ++c) {
      p[c] = unit(random) * (p[3] > 0.0f && p[3] <= 1.0f ? p[3] : 1.0f);
      if (kind > 0 && random() % 3 == 0) p[c] = odd[random() % 9];
    }
  }
  return px;
}

// Each copy the rows run in, the widest first.
void ForEveryCopy(const std::function<void(const char*)>& check) {
  if (PhotoKernelsHaveAvx512()) check("AVX-512");
  PhotoKernelsHoldToAvx2(true);
  check("AVX2");
  OrvaneD2DSetBaselineVectors(TRUE);
  check("baseline");
  OrvaneD2DSetBaselineVectors(FALSE);
  PhotoKernelsHoldToAvx2(false);
}

}  // namespace

TEST(PhotoRowsTest, StraightPlanesAndLumaAreTheOnePixelForms) {
  std::mt19937 random(5);
  ForEveryCopy([&](const char* copy) {
    for (int kind = 0; kind < 3; ++kind)
      for (int n = 1; n <= 40; ++n) {
        const std::vector<float> px = RowsPixels(random, n, kind);
        const size_t size = PhotoPlaneSize(n);
        std::vector<float> r(size), g(size), b(size), a(size), luma(size);
        PhotoStraightPlanes(px.data(), n, r.data(), g.data(), b.data(), a.data());
        PhotoStraightLuma(px.data(), n, luma.data());
        for (int i = 0; i < n; ++i) {
          const float* p = px.data() + 4 * i;
          const float er = Straight(p[2], p[3]), eg = Straight(p[1], p[3]), eb = Straight(p[0], p[3]);
          ASSERT_TRUE(SameBits(r[i], er) && SameBits(g[i], eg) && SameBits(b[i], eb) && SameBits(a[i], p[3]))
              << copy << ", kind " << kind << ", n " << n << ", pixel " << i << ": " << p[0] << " " << p[1] << " " << p[2]
              << " " << p[3];
          ASSERT_TRUE(SameBits(luma[i], Luma(er, eg, eb))) << copy << ", kind " << kind << ", n " << n << ", pixel " << i;
        }
      }
  });
}

TEST(PhotoRowsTest, StoresAreTheOnePixelForms) {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  static const float odd[] = {-0.5f, 1.5f, kNaN, kInf, -kInf};  // clamped only by PhotoStorePlanes
  static const float within[] = {-0.0f, 0.0f, 1.0f, kNaN};     // what a clamped plane may hold
  ForEveryCopy([&](const char* copy) {
    for (int clamped = 0; clamped < 2; ++clamped)
      for (int n = 1; n <= 40; ++n) {
        const size_t size = PhotoPlaneSize(n);
        std::vector<float> planes[3], a(size);
        for (std::vector<float>& plane : planes) {
          plane.resize(size);
          for (float& v : plane) {
            v = unit(random);
            if (random() % 3 == 0) v = clamped ? within[random() % 4] : odd[random() % 5];
          }
        }
        for (float& v : a) v = random() % 2 ? 1.0f : unit(random);
        std::vector<float> out(4 * static_cast<size_t>(n));
        (clamped ? PhotoStoreClampedPlanes : PhotoStorePlanes)(planes[0].data(), planes[1].data(), planes[2].data(),
                                                              a.data(), n, out.data());
        for (int i = 0; i < n; ++i) {
          const float* o = out.data() + 4 * i;
          const float expected[4] = {Clamp(planes[2][i]) * a[i], Clamp(planes[1][i]) * a[i], Clamp(planes[0][i]) * a[i],
                                     a[i]};
          for (int c = 0; c < 4; ++c)
            ASSERT_TRUE(SameBits(o[c], expected[c]))
                << copy << (clamped ? ", clamped" : "") << ", n " << n << ", pixel " << i << ", channel " << c;
        }
      }
  });
}

// Grey pixels given as luminance and alpha pairs, four floats apart, as a luminance blur hands them
// over (the second strip of a packed row ends right after its last pair). The pairs are laid
// against a page the process may not read, so a read past the last pair fails the test.
TEST(PhotoRowsTest, GreyLumaIsTheLumaOfTheGreyPixelsAndStaysWithinItsPairs) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* map = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(map + page, page, PROT_NONE), 0);
  float* const end = reinterpret_cast<float*>(map + page);
  std::mt19937 random(13);
  ForEveryCopy([&](const char* copy) {
    for (int kind = 0; kind < 3; ++kind)
      for (int n = 1; n <= 40; ++n) {
        const std::vector<float> px = RowsPixels(random, n, kind);
        float* pairs = end - (4 * (n - 1) + 2);
        std::vector<float> grey(4 * static_cast<size_t>(n)), expected(PhotoPlaneSize(n)), luma(PhotoPlaneSize(n));
        for (int i = 0; i < n; ++i) {
          pairs[4 * i] = px[4 * i + 1], pairs[4 * i + 1] = px[4 * i + 3];
          if (i + 1 < n) pairs[4 * i + 2] = pairs[4 * i + 3] = -7.0f;  // the other strip's
          grey[4 * i] = grey[4 * i + 1] = grey[4 * i + 2] = px[4 * i + 1], grey[4 * i + 3] = px[4 * i + 3];
        }
        PhotoStraightLuma(grey.data(), n, expected.data());
        PhotoGreyLuma(pairs, n, luma.data());
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(SameBits(luma[i], expected[i])) << copy << ", kind " << kind << ", n " << n << ", pixel " << i;
      }
  });
  munmap(map, 2 * page);
}
