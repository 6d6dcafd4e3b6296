/*
 * Checks a cubic spline through curve points and the integer table sampled from it. The helper
 * loads the points, computes the coefficients and returns the spline by value; the tests then
 * evaluate it at single positions or sample a whole table. Some tests also read the coefficient
 * arrays directly, so they depend on how the segments are stored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ToneCurveSpline.h"

namespace {

CToneCurveSpline Spline(const std::vector<CToneCurveSpline::Point>& points) {
  CToneCurveSpline spline;
  spline.LoadPoints(points.data(), static_cast<int>(points.size()));
  spline.Compute();
  return spline;
}

}  // namespace

TEST(ToneCurveSpline, TwoPointsGiveTheStraightLine) {
  CToneCurveSpline spline = Spline({{0, 0}, {1000, 1000}});
  EXPECT_DOUBLE_EQ(spline.Evaluate(250), 250.0);
  EXPECT_DOUBLE_EQ(spline.Evaluate(1000), 1000.0);
  EXPECT_EQ(spline.m_mode, 2);
}

TEST(ToneCurveSpline, PassesThroughPointsAndIsNaturalAtTheEnds) {
  CToneCurveSpline spline = Spline({{0, 0}, {250, 400}, {600, 500}, {1000, 1000}});
  EXPECT_NEAR(spline.Evaluate(0), 0.0, 1e-9);
  EXPECT_NEAR(spline.Evaluate(250), 400.0, 1e-9);
  EXPECT_NEAR(spline.Evaluate(600), 500.0, 1e-9);
  EXPECT_NEAR(spline.Evaluate(1000), 1000.0, 1e-9);
  // Continuous at the inner knots, second derivative 0 at both ends.
  EXPECT_NEAR(spline.Evaluate(249.999), spline.Evaluate(250.001), 0.01);
  EXPECT_NEAR(spline.m_c[0], 0.0, 1e-12);
  // Four points make three segments, so the last one has index 4 - 2 = 2. Its second derivative at
  // distance h from its start is 2c + 6dh, which a natural spline brings to 0.
  const int last = spline.m_count - 2;
  const double h = spline.m_h[last];
  EXPECT_NEAR(2 * spline.m_c[last] + 6 * spline.m_d[last] * h, 0.0, 1e-9);
}

TEST(ToneCurveSpline, OutsideTheRangeAndTooFewPointsGiveZero) {
  CToneCurveSpline spline = Spline({{100, 300}, {900, 700}});
  // Evaluate does not extend the end values: just below 100 the result is 0, not 300.
  EXPECT_EQ(spline.Evaluate(99.5), 0.0);
  EXPECT_EQ(spline.Evaluate(900.5), 0.0);
  EXPECT_EQ(spline.Evaluate(NAN), 0.0);

  CToneCurveSpline one = Spline({{500, 500}});
  EXPECT_EQ(one.Evaluate(500), 0.0);
  CToneCurveSpline none;
  none.Compute();
  EXPECT_EQ(none.Evaluate(0), 0.0);
}

TEST(ToneCurveSpline, MoreThanTheMaximumIsCutOff) {
  std::vector<CToneCurveSpline::Point> points;
  for (int i = 0; i < 300; ++i)
    points.push_back({i * 10, i});
  CToneCurveSpline spline = Spline(points);
  EXPECT_EQ(spline.GetCount(), 256);
  // Points 0 to 255 are kept, so x = 2550 is the last knot and still inside the range.
  EXPECT_NEAR(spline.Evaluate(2550), 255.0, 1e-9);
}

TEST(ToneCurveSpline, SampleCurveIsInvertedAndClampsIntoTheRange) {
  // The develop pipeline's identity curve: y is stored flipped, the table inverts it back.
  CToneCurveSpline spline = Spline({{0, 1000}, {1000, 0}});
  std::vector<int32_t> table(256);
  spline.SampleCurve(table.data(), 1000, 0, 1000, 0, 256);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(table[i], i) << i;

  // Control points inside the sampled range: the ends repeat the end values.
  CToneCurveSpline inner = Spline({{200, 1000}, {800, 0}});
  std::vector<int32_t> ends(10);
  inner.SampleCurve(ends.data(), 1000, 0, 1000, 0, 10);
  EXPECT_EQ(ends[0], 0);
  EXPECT_EQ(ends[1], 0);
  // Past the last point y stays 0, which inverts to the full scale of 10, the entry count and not
  // the last index.
  EXPECT_EQ(ends[9], 10);
}

TEST(ToneCurveSpline, RepeatedPositionsDoNotMakeUndefinedTableEntries) {
  CToneCurveSpline spline = Spline({{0, 0}, {500, 10}, {500, 900}, {1000, 1000}});
  // The two points at 500 make a segment of zero width. The fill value 12345 shows whether an
  // entry was left unwritten; the sampled values themselves are not checked.
  std::vector<int32_t> table(64, 12345);
  spline.SampleCurve(table.data(), 1000, 0, 1000, 0, 64);
  for (int32_t v : table)
    EXPECT_NE(v, 12345);
}
