// The temperature/tint white-balance filter's gain computation: per-channel gains from a
// temperature offset and a tint offset (both 0: no change). The white-balance effect makes a
// temporary object for each computation.
//
// The filter belongs with the CPU image filters; only the gain computation, which the GPU effect
// uses, is here until they are built.
#pragma once

class CWhiteBalanceTintTemp {
 public:
  CWhiteBalanceTintTemp();
  ~CWhiteBalanceTintTemp();

  // The colour of a blackbody at 4990 + 45010 t² K (t > 0) or 4990 − 3070 |t| K, times the tint
  // colour of u × 100, each divided by its own luma. Uses no state of the object.
  void ComputeGains(float temperatureOffset, float tintOffset, float& red, float& green, float& blue) const;
};
