/*
 * Checks the fraction found for a floating-point value when the denominator may not exceed a
 * bound, including negative, huge and non-number input. The outputs start at negative values, so
 * one left unset would show.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ApproximateRational.h"

TEST(ApproximateRational, ConvergentsWithinTheBound) {
  struct Case {
    double x;
    int bound;
    int numerator;
    int denominator;
  };
  // For 1.41421356 the convergent after 239/169 is 577/408, which breaks the bound of 200. The
  // sign goes to the numerator, as in -355/113.
  const Case cases[] = {
      {3.14159265358979, 200, 355, 113}, {1.5, 200, 3, 2},        {1.7777777777, 200, 16, 9},
      {1.41421356, 200, 239, 169},       {0.0, 200, 0, 1},        {7.0, 200, 7, 1},
      {1.333333333, 3, 4, 3},            {3.14159265358979, 1, 3, 1}, {0.75, 200, 3, 4},
      {-1.5, 200, -3, 2},                {-3.14159265358979, 200, -355, 113},
  };
  for (const Case& c : cases) {
    int n = -99, d = -99;
    ApproximateRational(c.x, c.bound, n, d);
    EXPECT_EQ(n, c.numerator) << c.x << " bound " << c.bound;
    EXPECT_EQ(d, c.denominator) << c.x << " bound " << c.bound;
  }
}

TEST(ApproximateRational, OddInputsEndWithAFraction) {
  int n = -1, d = -1;
  ApproximateRational(NAN, 200, n, d);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(d, 1);
  ApproximateRational(1e300, 200, n, d);
  EXPECT_EQ(d, 1);
  // Only the sign and the denominator are fixed for a value far beyond the int range.
  EXPECT_GT(n, 0);
  ApproximateRational(123456789.123, 200, n, d);  // numerator would overflow at larger denominators
  EXPECT_GE(d, 1);
  EXPECT_NEAR(static_cast<double>(n) / d, 123456789.123, 1.0);
  ApproximateRational(0.5, 0, n, d);  // a bound below 1 is taken as 1
  EXPECT_EQ(d, 1);
}
