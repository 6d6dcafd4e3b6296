/*
 * Gives HSL settings a neutral start and decides whether two sets match. The constructor zeroes
 * curves and sliders and lays each node curve flat at 0.5. The comparison goes from single values
 * to sliders to node counts, and reaches the node arrays last.
 */
#include "AdvancedHSLGroup.h"

#include <algorithm>
#include <iterator>

#include "DevelopCompare.h"

namespace {

// Two nodes (0, 0.5) and (1, 0.5), the rest 0.
void DefaultNodes(double* x, double* y) {
  std::fill(x, x + AdvancedHSLGroup::MaxNodes, 0.0);
  std::fill(y, y + AdvancedHSLGroup::MaxNodes, 0.0);
  // x[0] keeps its 0 from the fill, so the two nodes span the whole 0 to 1 range.
  x[1] = 1.0;
  y[0] = 0.5;
  y[1] = 0.5;
}

// The first `count` pairs; a count outside the arrays compares as far as they reach.
bool SameNodes(int32_t count, const double* ax, const double* ay, const double* bx, const double* by) {
  // A negative count becomes 0 instead of a huge size_t.
  const size_t n = size_t(std::clamp<int32_t>(count, 0, AdvancedHSLGroup::MaxNodes));
  return AreDevelopArraysEqual(ax, bx, n) && AreDevelopArraysEqual(ay, by, n);
}

}  // namespace

AdvancedHSLGroup::AdvancedHSLGroup() {
  std::fill(std::begin(SaturationCurve), std::end(SaturationCurve), 0);
  std::fill(std::begin(HueCurve), std::end(HueCurve), 0);
  std::fill(std::begin(BrightnessCurve), std::end(BrightnessCurve), 0);
  std::fill(std::begin(SaturationSliders), std::end(SaturationSliders), 0);
  std::fill(std::begin(BrightnessSliders), std::end(BrightnessSliders), 0);
  std::fill(std::begin(HueSliders), std::end(HueSliders), 0);
  DefaultNodes(SaturationNodesX, SaturationNodesY);
  DefaultNodes(BrightnessNodesX, BrightnessNodesY);
  DefaultNodes(HueNodesX, HueNodesY);
}

bool AdvancedHSLGroup::IsEqual(const AdvancedHSLGroup& o) const {
  if (Active != o.Active || Version != o.Version)
    return false;
  // A Mode of -1 on either side matches any mode, so equality does not carry over: 1 matches -1
  // and -1 matches 2, but 1 does not match 2.
  if (Mode != -1 && o.Mode != -1 && Mode != o.Mode)
    return false;
  if (VerticalSaturation != o.VerticalSaturation || VerticalBrightness != o.VerticalBrightness ||
      VerticalHue != o.VerticalHue)
    return false;
  for (int band = 0; band < SliderCount; ++band) {
    if (SaturationSliders[band] != o.SaturationSliders[band] || BrightnessSliders[band] != o.BrightnessSliders[band] ||
        HueSliders[band] != o.HueSliders[band])
      return false;
  }
  // Must come before SameNodes, which receives only this object's count for both sides.
  if (NumSaturationNodes != o.NumSaturationNodes || iNumBrightnessNodes != o.iNumBrightnessNodes ||
      iNumHueNodes != o.iNumHueNodes)
    return false;
  return SameNodes(NumSaturationNodes, SaturationNodesX, SaturationNodesY, o.SaturationNodesX, o.SaturationNodesY) &&
         SameNodes(iNumBrightnessNodes, BrightnessNodesX, BrightnessNodesY, o.BrightnessNodesX, o.BrightnessNodesY) &&
         SameNodes(iNumHueNodes, HueNodesX, HueNodesY, o.HueNodesX, o.HueNodesY);
}
