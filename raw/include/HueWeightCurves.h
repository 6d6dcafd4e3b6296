// CHueWeightCurves: six cached weighting curves over the hue circle. Curves 2 and 5 are weights
// that dip around hue 0.054 and around hue 0 (where the circle wraps), at full and at one third of
// the strength; curves 0, 1, 3 and 4 are their bumps. Rebuilt only when the values or the count
// change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct HueWeightParams {
  int32_t lowHueWidth = 50;   // x 0.2: standard deviation of the bump at hue 0.054, in entries
  int32_t wrapWidth = 50;     // x 0.2: standard deviation of the bump at hue 0
  int32_t lowHueHeight = 85;  // percent
  int32_t wrapHeight = 85;    // percent

  bool operator==(const HueWeightParams& o) const {
    return lowHueWidth == o.lowHueWidth && wrapWidth == o.wrapWidth && lowHueHeight == o.lowHueHeight &&
           wrapHeight == o.wrapHeight;
  }
};

class CHueWeightCurves {
 public:
  CHueWeightCurves() = default;
  bool Build(const HueWeightParams& params, int32_t count);
  // Entry 0 at hue 0; valid after a successful Build, until the next rebuild.
  const float* GetCurve(int index) const { return m_curves[index].data(); }

 private:
  std::unique_ptr<HueWeightParams> m_params;
  std::vector<float> m_curves[6];
};
