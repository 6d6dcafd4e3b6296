// Rectilinear lens warp parameters: per plane four radial and two tangential terms, and the
// optical centre in normalised image coordinates.
#pragma once

#include <cmath>
#include <cstdint>

struct dng_point_real64 {
  double v = 0.0;
  double h = 0.0;
};

class dng_warp_params_rectilinear {
 public:
  static constexpr uint32_t kMaxColorPlanes = 4;
  dng_warp_params_rectilinear() {
    for (uint32_t p = 0; p < kMaxColorPlanes; ++p) fRadParams[p][0] = 1.0;
    fCenter.v = 0.5;
    fCenter.h = 0.5;
  }
  bool IsEqual(const dng_warp_params_rectilinear& o) const {
    if (fPlanes != o.fPlanes || fCenter.v != o.fCenter.v || fCenter.h != o.fCenter.h) return false;
    for (uint32_t p = 0; p < kMaxColorPlanes; ++p) {
      for (int i = 0; i < 4; ++i)
        if (fRadParams[p][i] != o.fRadParams[p][i]) return false;
      for (int i = 0; i < 2; ++i)
        if (fTanParams[p][i] != o.fTanParams[p][i]) return false;
    }
    return true;
  }

  // The radial scale of plane p at the squared normalised radius r2: kr0 + kr1 r2 + kr2 r2^2 +
  // kr3 r2^3.
  double EvaluateRatio(uint32_t p, double r2) const {
    const double* k = fRadParams[p];
    return k[0] + r2 * (k[1] + r2 * (k[2] + r2 * k[3]));
  }
  // The tangential offset of plane p for the normalised offset diff from the centre and its
  // element-wise square diff2: h = kt0 2 dh dv + kt1 (r2 + 2 dh^2), v = kt1 2 dh dv + kt0 (r2 +
  // 2 dv^2).
  dng_point_real64 EvaluateTangential(uint32_t p, double r2, const dng_point_real64& diff,
                                      const dng_point_real64& diff2) const {
    const double kt0 = fTanParams[p][0], kt1 = fTanParams[p][1], cross = 2.0 * diff.h * diff.v;
    dng_point_real64 out;
    out.h = kt0 * cross + kt1 * (r2 + 2.0 * diff2.h);
    out.v = kt1 * cross + kt0 * (r2 + 2.0 * diff2.v);
    return out;
  }
  bool IsRadNOP(uint32_t p) const {
    return fRadParams[p][0] == 1.0 && fRadParams[p][1] == 0.0 && fRadParams[p][2] == 0.0 && fRadParams[p][3] == 0.0;
  }
  bool IsTanNOP(uint32_t p) const { return fTanParams[p][0] == 0.0 && fTanParams[p][1] == 0.0; }
  bool IsRadNOPAll() const {
    for (uint32_t p = 0; p < fPlanes && p < kMaxColorPlanes; ++p)
      if (!IsRadNOP(p)) return false;
    return true;
  }
  bool IsTanNOPAll() const {
    for (uint32_t p = 0; p < fPlanes && p < kMaxColorPlanes; ++p)
      if (!IsTanNOP(p)) return false;
    return true;
  }
  bool IsNOPAll() const { return IsRadNOPAll() && IsTanNOPAll(); }
  // One to four planes, a finite centre and finite terms in every plane used.
  bool IsValid() const {
    if (fPlanes < 1 || fPlanes > kMaxColorPlanes || !std::isfinite(fCenter.v) || !std::isfinite(fCenter.h))
      return false;
    for (uint32_t p = 0; p < fPlanes; ++p) {
      for (int i = 0; i < 4; ++i)
        if (!std::isfinite(fRadParams[p][i])) return false;
      for (int i = 0; i < 2; ++i)
        if (!std::isfinite(fTanParams[p][i])) return false;
    }
    return true;
  }

  uint32_t fPlanes = 1;
  double fRadParams[kMaxColorPlanes][4] = {};
  double fTanParams[kMaxColorPlanes][2] = {};
  dng_point_real64 fCenter;
};
