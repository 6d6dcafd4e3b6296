/*
 * Takes the red out of pupils: pixels inside an eye's circle lose saturation and lightness
 * according to how red they are and how near the centre they lie. SetContext must come before Run,
 * since it supplies the region and sizes that place the eyes. Run prepares the output image and
 * the channel maximum; Process then builds lookup tables, turns each eye into a rectangle in
 * working coordinates and corrects the pixels row by row.
 */
#include "DevelopRedEye.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "BlendModes.h"
#include "DevelopGeometry.h"
#include "DevelopStageContext.h"
#include "DibFactory.h"
#include "FilterSupport.h"

CDevelopRedEye::CDevelopRedEye() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGR24}; }

CDevelopRedEye::~CDevelopRedEye() = default;

// context and developParams are kept as plain pointers, so both must outlive the Run that reads
// them.
void CDevelopRedEye::SetContext(const RECT& region, SIZE positionSize, SIZE workingSize,
                                const DevelopStageContext* context, const CDevelopParams* developParams) {
  m_region = region;
  m_positionSize = positionSize;
  m_workingSize = workingSize;
  m_context = context;
  m_developParams = developParams;
  m_hasDevelopParams = developParams ? 1 : 0;
}

CDIBHandle& CDevelopRedEye::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  m_params = filters::ParamsAs<CRedEyeParams>(params);
  m_geometry.reset();
  if (source.IsNull() || !m_params) return out;
  if (m_hasDevelopParams) {
    m_geometry = std::make_unique<CDevelopGeometry>(m_developParams, m_positionSize,
                                                    m_context ? m_context->extraRotation : 0,
                                                    m_context ? m_context->geometryMode : 0, 0, nullptr);
    m_geometry->Compute();
    if (m_workingSize.cx == 0 && m_workingSize.cy == 0) m_workingSize = m_geometry->finalSize;
  }
  CDIBHandle output;
  // Sharing the image with the source works because each pixel is worked out from its own old
  // value alone.
  if (m_params->InPlace) {
    output = source;
  } else {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory) factory->CopyDIB(output, source);
  }
  if (source->GetBitCount() == 24) m_n = 255;
  else if (source->GetBitCount() == 64) m_n = 65535;
  if (output.IsNull()) return out;
  if (Process(output, source)) out = output;
  return out;
}

bool CDevelopRedEye::Process(const CDIBHandle& output, const CDIBHandle& source) {
  const int N = m_n;
  // The tables are sized and scaled by the channel maximum, so a change of bit depth makes them
  // useless and forces a rebuild.
  if (N != m_builtN) {
    m_hueWeights.clear();
    m_saturationRamp.clear();
    m_lightnessWeights.clear();
  }
  if (m_hueWeights.empty() || m_saturationRamp.empty() || m_lightnessWeights.empty()) {
    m_hueWeights.resize(size_t(N) + 1);
    m_saturationRamp.resize(size_t(N) + 1);
    m_lightnessWeights.resize(size_t(N) + 1);
    for (int i = 0; i <= N; ++i) {
      const double d = double(i) / N;
      // Red hues lie at both ends of the hue range.
      m_hueWeights[i] = std::max(std::exp(-12.499999999999998 * (d - 1) * (d - 1)), std::exp(-199.99999999999997 * d * d));
      m_saturationRamp[i] = d;
      m_lightnessWeights[i] = 1.0 - d * d;
    }
    m_builtN = N;
  }
  m_eyes.clear();
  const CRedEyeParams& p = *m_params;
  // Each eye needs a size, or the run gives no output. A wrong number of amounts instead leaves
  // the picture unchanged, through use below.
  if (p.Sizes.size() != p.Eyes.size()) return false;
  for (size_t k = 0; k < p.Eyes.size(); ++k) {
    RECT r{0, 0, 0, 0};
    if (m_geometry) {
      double fractions[4];
      m_geometry->MapCircleToRect(p.Eyes[k].x, p.Eyes[k].y, p.Sizes[k], m_workingSize, fractions, r);
    } else {
      const double w1 = m_positionSize.cx, h1 = m_positionSize.cy;
      // Sizes are fractions of the diagonal: 0.0125 on 3000 by 4000 gives 62.5, cut to 62.
      const int radius = int(std::sqrt(w1 * w1 + h1 * h1) * p.Sizes[k]);
      r = RECT{LONG(w1 * p.Eyes[k].x - radius), LONG(h1 * p.Eyes[k].y - radius), LONG(w1 * p.Eyes[k].x + radius),
               LONG(h1 * p.Eyes[k].y + radius)};
      if ((m_positionSize.cx != m_workingSize.cx || m_positionSize.cy != m_workingSize.cy) && w1 > 0 && h1 > 0) {
        const double w2 = m_workingSize.cx, h2 = m_workingSize.cy;
        r = RECT{LONG(w2 * r.left / w1), LONG(h2 * r.top / h1), LONG(w2 * r.right / w1), LONG(h2 * r.bottom / h1)};
      }
    }
    m_eyes.push_back(r);
  }
  const int width = source->GetWidth(), height = source->GetHeight();
  // Pixel positions are worked out from m_region, so the source must be exactly that large.
  if (width != m_region.right - m_region.left || height != m_region.bottom - m_region.top) return false;
  const bool use = !m_eyes.empty() && m_eyes.size() == p.Amounts.size();
  const bool wide = source->GetBitCount() == 64;
  if (!wide && source->GetBitCount() != 24) return false;
  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(width) * height))
  for (int k = 0; k < height; ++k) {
    if (!loop.Running()) continue;
    const BYTE* src = source->GetScanLine(k);
    BYTE* dst = output->GetScanLine(k);
    const int y = m_region.bottom - k;
    for (int j = 0; use && j < width; ++j) {
      const int x = m_region.left + j;
      double strength = 0.0, darkening = 0.0;
      bool inside = false;
      for (size_t e = 0; e < m_eyes.size(); ++e) {
        const RECT& r = m_eyes[e];
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const double R = (r.right - r.left) * 0.5, dx = x - cx, dy = y - cy;
        // A rectangle without width has R 0 and stops here, ahead of the divisions by R.
        if (!(std::sqrt(dx * dx + dy * dy) < R)) continue;
        inside = true;
        const double rho = std::sqrt((dy / R) * (dy / R) + (dx / R) * (dx / R));
        // Strength is full up to half the radius and fades to 0 at the rim: rho 0.75 gives 0.5.
        // Darkening is full up to about 0.35 and gone at 0.7. Overlapping eyes add up, held at 1.
        strength = std::clamp(strength + std::clamp(2.0 * (1.0 - rho), 0.0, 1.0), 0.0, 1.0);
        darkening = std::clamp(darkening + std::clamp((0.7 - rho) * 2.857, 0.0, 1.0) * p.Amounts[e], 0.0, 1.0);
      }
      if (!inside) continue;
      int red, green, blue;
      if (wide) {
        const WORD* s = reinterpret_cast<const WORD*>(src) + 4 * j;
        red = s[0], green = s[1], blue = s[2];
      } else {
        const BYTE* s = src + 3 * j;
        blue = s[0], green = s[1], red = s[2];
      }
      float H, S, L;
      if (wide) RGBToHSL16(red, green, blue, &H, &S, &L);
      else RGBToHSL8(red, green, blue, &H, &S, &L);
      const int iH = std::clamp(int(float(N) * H), 0, N), iS = std::clamp(int(float(N) * S), 0, N);
      const int iL = std::clamp(int(float(N) * L), 0, N);
      const double redness = std::clamp(m_saturationRamp[iS] * m_hueWeights[iH] * 3.5, 0.0, 1.0);
      const float S2 = float(S * (1.0 - redness * strength));
      const float m = float(redness * m_lightnessWeights[iL] * strength);
      // Comes to L * (1 - darkening * m): L 0.5, darkening 0.5 and m 0.8 give 0.3. A pixel without
      // redness has m 0 and keeps its lightness.
      const float L2 = float(double(float((1.0 - darkening) * L * m)) + double(float((1.0f - m) * L)));
      if (wide) {
        WORD* d = reinterpret_cast<WORD*>(dst) + 4 * j;
        HSLToRGB16(H, S2, L2, &d[0], &d[1], &d[2]);
      } else {
        BYTE* d = dst + 3 * j;
        HSLToRGB8(H, S2, L2, &d[2], &d[1], &d[0]);
      }
    }
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (loop.HasCallback()) loop.Report(finished, height);
  }
  return loop.Running();
}
