// Rectilinear lens warp parameters: per plane four radial and two tangential terms, and the
// optical centre in normalised image coordinates.
#pragma once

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

  uint32_t fPlanes = 1;
  double fRadParams[kMaxColorPlanes][4] = {};
  double fTanParams[kMaxColorPlanes][2] = {};
  dng_point_real64 fCenter;
};
