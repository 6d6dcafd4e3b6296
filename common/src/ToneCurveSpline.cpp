/*
 * Fits a natural cubic spline through a few points and samples it into an integer table. The order
 * is LoadPoints, Compute, then Evaluate or SampleCurve, since loading alone does not update the
 * coefficients. The x values must rise strictly, because their differences are used as divisors.
 */
#include "ToneCurveSpline.h"

#include <cmath>
#include <cstring>
#include <limits>

CToneCurveSpline::CToneCurveSpline() : m_count(0), m_mode(2) {
  std::memset(m_x, 0, sizeof m_x);
  std::memset(m_y, 0, sizeof m_y);
  std::memset(m_d, 0, sizeof m_d);
  std::memset(m_l, 0, sizeof m_l);
  std::memset(m_mu, 0, sizeof m_mu);
  std::memset(m_z, 0, sizeof m_z);
  std::memset(m_alpha, 0, sizeof m_alpha);
  std::memset(m_b, 0, sizeof m_b);
  std::memset(m_h, 0, sizeof m_h);
  std::memset(m_c, 0, sizeof m_c);
}

void CToneCurveSpline::LoadPoints(const Point* points, int n) {
  if (points == nullptr || n < 0)
    n = 0;
  if (n > MaxPoints)
    n = MaxPoints;  // the arrays hold no more
  for (int i = 0; i < n; ++i) {
    m_x[i] = points[i].x;
    m_y[i] = points[i].y;
  }
  m_count = n;
}

void CToneCurveSpline::Compute() {
  const int n = m_count;
  if (n < 2)
    return;  // nothing to fit; Evaluate gives 0
  for (int i = 0; i < n - 1; ++i)
    m_h[i] = m_x[i + 1] - m_x[i];
  m_l[0] = 1.0;
  m_mu[0] = 0.0;
  m_z[0] = 0.0;
  m_l[n - 1] = 1.0;
  m_z[n - 1] = 0.0;
  m_c[n - 1] = 0.0;
  // Forward pass over the inner points. For (0,0), (1,1), (2,0) it gives alpha -6, l 4, mu 0.25
  // and z -1.5 at index 1.
  for (int i = 1; i < n - 1; ++i) {
    m_alpha[i] = 3.0 * (m_y[i + 1] - m_y[i]) / m_h[i] - 3.0 * (m_y[i] - m_y[i - 1]) / m_h[i - 1];
    m_l[i] = 2.0 * (m_x[i + 1] - m_x[i - 1]) - m_h[i - 1] * m_mu[i - 1];
    m_mu[i] = m_h[i] / m_l[i];
    m_z[i] = (m_alpha[i] - m_h[i - 1] * m_z[i - 1]) / m_l[i];
  }
  // Runs backward because each c needs the one after it. In the same example c[1] is -1.5, b[0]
  // 1.5 and d[0] -0.5, so the curve at 0.5 is 0.6875.
  for (int j = n - 2; j >= 0; --j) {
    m_c[j] = m_z[j] - m_mu[j] * m_c[j + 1];
    m_b[j] = (m_y[j + 1] - m_y[j]) / m_h[j] - m_h[j] * (m_c[j + 1] + 2.0 * m_c[j]) / 3.0;
    m_d[j] = (m_c[j + 1] - m_c[j]) / (3.0 * m_h[j]);
  }
}

double CToneCurveSpline::Evaluate(double t) const {
  const int n = m_count;
  if (n < 2)
    return 0.0;
  int segment = -1;
  if (t == m_x[0]) {
    // The last point needs its own case, as the segments searched below exclude their right end.
    // Anything outside the points gives 0.
    segment = 0;
  } else if (t == m_x[n - 1]) {
    segment = n - 2;
  } else {
    for (int i = 0; i < n - 1; ++i) {
      if (m_x[i] <= t && t < m_x[i + 1]) {
        segment = i;
        break;
      }
    }
  }
  if (segment < 0)
    return 0.0;
  const double dt = t - m_x[segment];
  return m_y[segment] + dt * (m_b[segment] + dt * (m_c[segment] + dt * m_d[segment]));
}

// A curve from bad points (equal x) gives NaN or huge values; converting those to
// int is undefined, so they are pinned to the int range (NaN to 0).
static int32_t ToTableEntry(double value) {
  if (std::isnan(value))
    return 0;
  if (value >= 2147483647.0)
    return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);  // truncates toward zero
}

void CToneCurveSpline::SampleCurve(int32_t* table, double scale, double lo, double hi, double offset,
                                   int n) const {
  if (table == nullptr || n <= 0)
    return;
  // Dividing by n means hi itself is not sampled: from 0 to 1 with 256 entries, the last is at
  // 255/256.
  const double step = (hi - lo) / n;
  const double first = m_count > 0 ? m_x[0] : 0.0;
  const double last = m_count > 0 ? m_x[m_count - 1] : 0.0;
  for (int i = 0; i < n; ++i) {
    double t = lo + i * step;
    // Evaluate gives 0 outside the points, so positions are held at the end points and the table
    // continues flat.
    if (t < first)
      t = first;
    if (t > last)
      t = last;
    // The table is flipped, so higher curve values give smaller entries. With n 256, scale 1 and
    // offset 0, a value of 0.25 gives 192.5, stored as 192; the added half turns truncation into
    // rounding.
    table[i] = ToTableEntry(n - (Evaluate(t) - offset) / scale * n + 0.5);
  }
}
