// The vibrance and vignette rows have an eight-lane AVX2 form beside the four-lane one: both must
// give the same bits on every pixel, at every row width and offset.
#include <gtest/gtest.h>

#include <D2DShaderKernel.h>

#include <cstring>
#include <random>
#include <vector>

#include "KernelVectorPow.h"

namespace {

struct WideRowsCase {
  const char* what;
  bool vignette;
  std::vector<float> constants;
};

// Premultiplied pixels with the odd ones among them: transparent, out of range, grey.
std::vector<float> WideRowsPixels(std::mt19937& random, int count) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> px(static_cast<size_t>(4 * count));
  for (int i = 0; i < count; ++i) {
    float* p = px.data() + 4 * i;
    const int kind = static_cast<int>(random() % 8);
    const float a = kind == 0 ? 0.0f : (kind == 1 ? 1.0f : unit(random));
    for (int c = 0; c < 3; ++c) p[c] = unit(random) * a;
    if (kind == 2) p[1] = p[2] = p[0];
    if (kind == 3) p[0] = 1.5f * a + 0.1f;
    p[3] = kind == 4 ? 1.25f : a;
  }
  return px;
}

}  // namespace

TEST(WideKernelRowsTest, EightLanesGiveTheBitsOfFour) {
  if (!KernelHasAvx2()) GTEST_SKIP() << "no AVX2 on this CPU";
  const WideRowsCase cases[] = {
      {"vibrance", false, {0.3f, 0.2f, -0.1f, 0.5f}},
      {"vibrance lowered", false, {-0.7f, -0.4f, 0.6f, -0.8f}},
      {"vibrance without power", false, {0.9f, 1.0f, 0.0f, 0.0f}},
      {"vignette darkens", true, {0.7f, 0.2f, 0.4f}},
      {"vignette lightens", true, {-0.6f, 0.1f, 1.0f}},
      {"vignette from the centre", true, {1.0f, -0.5f, 2.0f}},
  };
  std::mt19937 random(2718);
  for (const WideRowsCase& c : cases) {
    std::vector<uint8_t> constants(4 * c.constants.size());
    memcpy(constants.data(), c.constants.data(), constants.size());
    for (int count : {1, 3, 7, 9, 13, 21, 37, 61}) {
      // Rows that start inside the picture and cross its centre, and whole rows.
      const int left = static_cast<int>(random() % 5), width = count + static_cast<int>(random() % 2) * 11;
      const int x = left + static_cast<int>(random() % static_cast<unsigned>(width - count + 1));
      const D2D1_RECT_L bounds = {left, 0, left + width, 17};
      const std::vector<float> in = WideRowsPixels(random, count);
      std::vector<float> narrow(in.size(), -7.0f), wide(in.size(), -9.0f);
      for (int y : {0, 8, 16}) {
        OrvaneShaderRow row{constants.data(), bounds, x, y, count, in.data(), narrow.data(), nullptr};
        if (c.vignette)
          KernelShadeVignetteRow(row, false);
        else
          KernelShadeVibranceRow(row, false);
        row.out = wide.data();
        if (c.vignette)
          KernelShadeVignetteRow(row, true);
        else
          KernelShadeVibranceRow(row, true);
        EXPECT_EQ(0, memcmp(narrow.data(), wide.data(), sizeof(float) * narrow.size()))
            << c.what << ", " << count << " pixels from " << x << " of row " << y;
      }
    }
  }
}
