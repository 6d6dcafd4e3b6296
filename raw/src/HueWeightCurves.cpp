/*
 * Builds six hue weight curves in two sets of three: a bump at low hues, a bump around the wrap of
 * the hue circle, and the weight the two leave over. The result is kept until the parameters or
 * the entry count change.
 */
#include "HueWeightCurves.h"

#include <algorithm>
#include <new>

#include "ImageMath.h"

bool CHueWeightCurves::Build(const HueWeightParams& params, int32_t count) {
  if (count < 1) return false;
  if (!m_params) {
    m_params.reset(new (std::nothrow) HueWeightParams());
    if (!m_params) return false;
  }
  bool sized = true;
  for (const auto& c : m_curves) sized = sized && int32_t(c.size()) == count;
  // Freshly made parameters can't pass for a finished build, because the curves are still empty
  // then and fail the size test.
  if (*m_params == params && sized) return true;
  for (auto& c : m_curves) c.assign(size_t(count), 0.0f);
  const float n = float(count);
  const float s0 = float(params.lowHueWidth) * 0.2f, s1 = float(params.wrapWidth) * 0.2f;
  const float a0 = float(params.lowHueHeight) * 0.01f, a1 = float(params.wrapHeight) * 0.01f;
  const float c0 = 0.054f * n, cL = 0.001f * n, cH = 0.999f * n;
  std::vector<float> high(static_cast<size_t>(count));
  // Full strength into curves 0..2, a third into 3..5.
  for (int set = 0; set < 2; ++set) {
    const float scale = set == 0 ? 1.0f : 0.33333334f;
    std::vector<float>& low = m_curves[set * 3];
    std::vector<float>& wrap = m_curves[set * 3 + 1];
    std::vector<float>& weight = m_curves[set * 3 + 2];
    FillGaussianCurve(c0, 0.0f, a0 * scale, s0, low.data(), count);
    // Hue 0 and hue 1 meet: one bump drawn at both ends.
    FillGaussianCurve(cL, 0.0f, a1 * scale, s1, wrap.data(), count);
    FillGaussianCurve(cH, 0.0f, a1 * scale, s1, high.data(), count);
    for (int i = 0; i < count; ++i) {
      // The larger bump counts, not the sum, so overlaps don't pile up: low 0.3 and wrap 0.5 leave
      // a weight of 0.5.
      wrap[size_t(i)] = std::max(wrap[size_t(i)], high[size_t(i)]);
      weight[size_t(i)] = 1.0f - std::max(low[size_t(i)], wrap[size_t(i)]);
    }
  }
  *m_params = params;
  return true;
}
