// The kernels' four-wide power against the library's powf, over the bases and exponents the
// vignette and vibrance use and a few far ones; zero, negative and NaN bases give 0.
#include <gtest/gtest.h>

#include <cmath>

#include "KernelVectorPow.h"

TEST(KernelVectorPow, FollowsPowfWithinATinyRelativeError) {
  const float bases[] = {1e-30f, 1e-6f, 0.0005f, 1.0f / 255.0f, 0.1f, 0.3333f, 0.5f, 0.7071f, 0.7072f,
                         0.99999f, 1.0f, 1.000001f, 1.4142f, 1.5f, 2.0f, 3.0f, 1000.0f};
  const float exponents[] = {0.5f, 0.6f, 1.0f / 1.7f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f, -1.0f};
  for (float x : bases)
    for (float e : exponents) {
      const double want = std::pow(static_cast<double>(x), static_cast<double>(e));
      if (want < 1e-37 || want > 1e37) continue;
      const float got = KernelPow1(x, e);
      EXPECT_NEAR(got / want, 1.0, 4e-6) << x << " ^ " << e;
      // Each lane alone gives the same bits as among others.
      alignas(16) float lanes[4];
      _mm_store_ps(lanes, KernelPow4(_mm_setr_ps(0.25f, x, 2.0f, 0.0f), _mm_setr_ps(1.5f, e, 0.5f, 2.0f)));
      EXPECT_EQ(lanes[1], got);
      EXPECT_EQ(lanes[0], KernelPow1(0.25f, 1.5f));
      EXPECT_EQ(lanes[3], 0.0f);
    }
  EXPECT_EQ(KernelPow1(0.0f, 0.5f), 0.0f);
  EXPECT_EQ(KernelPow1(-0.5f, 2.0f), 0.0f);
  EXPECT_EQ(KernelPow1(std::nanf(""), 2.0f), 0.0f);
  EXPECT_EQ(KernelPow1(1e-30f, 3.0f), 0.0f);  // below the smallest normal float
}
