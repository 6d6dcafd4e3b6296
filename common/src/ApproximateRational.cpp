#include "ApproximateRational.h"

#include <cmath>
#include <cstdint>

void ApproximateRational(double x, int bound, int& numerator, int& denominator) {
  numerator = 0;
  denominator = 1;
  if (std::isnan(x))
    return;
  if (bound < 1)
    bound = 1;
  // The expansion of a negative value would alternate signs and need not end;
  // the fraction of -x negated is the same approximation.
  const bool negative = x < 0.0;
  double r = negative ? -x : x;
  if (r >= 2147483647.0) {
    numerator = negative ? -2147483647 : 2147483647;
    return;
  }
  int64_t p1 = 1, p0 = 0, q1 = 0, q0 = 1;
  int64_t a = static_cast<int64_t>(r);
  // Denominators grow at least as fast as the Fibonacci numbers, so an int
  // bound ends the walk well within this many steps.
  for (int step = 0; step < 64 && q1 * a + q0 <= bound; ++step) {
    const int64_t p = p1 * a + p0;
    const int64_t q = q1 * a + q0;
    if (p > 2147483647)
      break;  // the fraction would no longer fit the result
    p0 = p1;
    p1 = p;
    q0 = q1;
    q1 = q;
    if (r == static_cast<double>(a))
      break;
    r = 1.0 / (r - static_cast<double>(a));
    if (r > 2147483647.0)
      break;
    a = static_cast<int64_t>(r);
  }
  numerator = static_cast<int>(negative ? -p1 : p1);
  denominator = static_cast<int>(q1);
}
