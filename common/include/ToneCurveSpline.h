// Natural cubic spline through the control points of a tone curve, sampled into
// the integer lookup tables of the develop pipeline.
#pragma once

#include <cstdint>

class CToneCurveSpline {
public:
  enum { MaxPoints = 256 };

  // One control point as the develop settings hold it.
  struct Point {
    int32_t x;
    int32_t y;
  };

  CToneCurveSpline();

  // Copies the points (x strictly increasing); more than MaxPoints are cut off.
  void LoadPoints(const Point* points, int n);
  // Coefficients of the natural spline (second derivative 0 at both ends).
  void Compute();
  // The curve at t; 0 outside [x[0], x[count-1]] or with fewer than two points.
  double Evaluate(double t) const;
  // n inverted entries: table[i] = trunc(n - (curve(t) - offset) / scale * n + 0.5)
  // with t = lo + i * (hi - lo) / n clamped into the control-point range.
  void SampleCurve(int32_t* table, double scale, double lo, double hi, double offset, int n) const;

  int GetCount() const { return m_count; }

  double m_x[MaxPoints];
  double m_y[MaxPoints];
  double m_d[MaxPoints];
  double m_l[MaxPoints];
  double m_mu[MaxPoints];
  double m_z[MaxPoints];
  double m_alpha[MaxPoints];
  double m_b[MaxPoints];
  double m_h[MaxPoints];
  double m_c[MaxPoints];
  int32_t m_count;
  int32_t m_mode;  // 2: cubic
};
