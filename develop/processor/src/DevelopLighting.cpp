// The lighting curves: stored, simple, band or automatic; the automatic analysis counts, per level
// of the two base images, how the developed pixel levels fall.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <omp.h>

#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "PerceptualGain.h"

// Returns 1 once both curves are set, and 0 for an unknown mode or a failed analysis. Stored
// curves take precedence over the mode, so no analysis runs for them.
int32_t CDevelopProcessor::SetupLightCurve(CDIBHandle image, const CDevelopParams& params) {
  const LightingGroup& l = *params.Lighting;
  if (l.HasCurves) {
    m_lightCurve.SetBrighteningCurve(l.BrighteningCurve);
    m_lightCurve.SetDarkeningCurve(l.DarkeningCurve);
    return 1;
  }
  switch (l.Mode) {
    case 0:
      m_lightCurve.BuildSimpleCurves(l.Simple.Shadows, l.Simple.Midtones, l.Simple.Highlights);
      return 1;
    case 1: {
      double brightening[LightingGroup::MaxEQPoints], darkening[LightingGroup::MaxEQPoints];
      std::memcpy(brightening, l.TonalLift.BrighteningEQPoints, sizeof brightening);
      std::memcpy(darkening, l.TonalLift.DarkeningEQPoints, sizeof darkening);
      // Keeps a stored count within the two arrays of MaxEQPoints values.
      const int n = std::clamp(l.TonalLift.NumEQPoints, 0, int(LightingGroup::MaxEQPoints));
      m_lightCurve.ResetBrighteningCurve();
      m_lightCurve.ResetDarkeningCurve();
      // The spacing shrinks as points are added, 30 for five of them; with none it is zero instead
      // of a division by zero.
      m_lightCurve.BuildEQCurves(n, brightening, darkening, 0, n > 0 ? 150.0 / n : 0.0, 3.5, 1.5);
      return 1;
    }
    case 2:
      // The automatic curves are built from histograms that the analysis hands to m_lightCurve, so
      // it has to succeed first.
      if (!AnalyzeLighting(image, params)) return 0;
      m_lightCurve.BuildAutoBrighteningCurve(l.Advanced.BrighteningComp, 0.001, l.Advanced.BrighteningAmp);
      m_lightCurve.BuildAutoDarkeningCurve(l.Advanced.DarkeningComp, 0.01, l.Advanced.DarkeningAmp);
      return 1;
    default:
      return 0;
  }
}

int32_t CDevelopProcessor::AnalyzeLighting(CDIBHandle image, const CDevelopParams& params) {
  // A finished analysis is reused as long as the flag is set. Nothing here compares the image or
  // params with the ones it was made from.
  if (m_lightAnalysisValid) return 1;
  return m_source.IsRAW ? AnalyzeLightingRaw(image, params, 1) : AnalyzeLightingImage(image, params);
}

namespace {

// Counts every pixel into per-thread 256 x 256 tables, then into the processor's two tables:
// the darkening table at [first-base level][largest channel], the brightening table at
// [second-base level][each channel].
template <class Channels>
bool CountLighting(const CDIBHandle& image, const CDIBHandle& baseA, const CDIBHandle& baseB, int darkenWeight,
                   int32_t* darkening, int32_t* brightening, Channels&& channels) {
  const int width = image->GetWidth(), height = image->GetHeight();
  // Taken before the loop, so the tables have room for the thread numbers used inside it. Each
  // thread counts into its own part, which spares the increments any locking.
  const int threads = std::max(1, omp_get_max_threads());
  std::vector<int32_t> dark(size_t(threads) * 65536, 0), bright(size_t(threads) * 65536, 0);
#pragma omp parallel for schedule(static)
  for (int y = 0; y < height; ++y) {
    const int t = omp_get_thread_num();
    int32_t* d = dark.data() + size_t(t) * 65536;
    int32_t* b = bright.data() + size_t(t) * 65536;
    // The bases are read at one byte per pixel, at the same x and y as the image, so they must
    // match it in size.
    const BYTE* row = image->GetScanLine(y);
    const BYTE* a = baseA->GetScanLine(y);
    const BYTE* s = baseB->GetScanLine(y);
    for (int x = 0; x < width; ++x) {
      int r, g, bl;
      channels(row, x, r, g, bl);
      const int m = std::max(r, std::max(g, bl));
      // Each base level owns 256 counters: base 10 with a largest channel of 200 lands at 10 * 256
      // + 200 = 2760.
      d[a[x] * 256 + m] += darkenWeight;
      // A pixel adds three counts here but only darkenWeight to the other table.
      b[s[x] * 256 + r] += 1;
      b[s[x] * 256 + g] += 1;
      b[s[x] * 256 + bl] += 1;
    }
  }
  // The processor's tables are cleared before the sums are added, so counts from an earlier
  // analysis do not build up.
  std::memset(darkening, 0, 65536 * sizeof(int32_t));
  std::memset(brightening, 0, 65536 * sizeof(int32_t));
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < 65536; ++i) {
      darkening[i] += dark[size_t(t) * 65536 + size_t(i)];
      brightening[i] += bright[size_t(t) * 65536 + size_t(i)];
    }
  return true;
}

// Fetches the two base maps and checks that both exist and have the image's size. The black map
// feeds the darkening counts and the white map the brightening counts.
bool BasesFit(const CLocalContrastEnhancement& lce, const CDIBHandle& image, CDIBHandle& a, CDIBHandle& b) {
  a = lce.GetBlackMap();
  b = lce.GetWhiteMap();
  return !image.IsNull() && !a.IsNull() && !b.IsNull() && a->GetWidth() == image->GetWidth() &&
         a->GetHeight() == image->GetHeight() && b->GetWidth() == image->GetWidth() &&
         b->GetHeight() == image->GetHeight();
}

}  // namespace

// Takes each pixel through exposure, clipping, matrix, encoding and camera curve, so the counts
// describe developed levels and not sensor values. It needs four 16-bit words per pixel and bases
// of the same size, and returns 0 otherwise. With convert at 0, the pixels are counted as they
// stand.
int32_t CDevelopProcessor::AnalyzeLightingRaw(const CDIBHandle& image, const CDevelopParams& params,
                                              int32_t convert) {
  CDIBHandle baseA, baseB;
  if (!BasesFit(m_localContrast, image, baseA, baseB) || image->GetBitCount() != 64) return 0;
  const bool three = m_source.RAWInput.ColorPlanes == 3;
  const double e = params.Exposure->Active ? std::pow(2.0, params.Exposure->Exposure) : 1.0;
  const CRAWRenderParams& render = m_source.RAWInput.RenderParams;
  // The white level after exposure, used to clip the channels before the matrix mixes them. A
  // white level of 16000 at one stop up, with a factor of 1, gives 32000.
  const int64_t ceiling =
      int64_t(double(int64_t(GetRawWhiteLevel(render, params, m_source))) * e * GetRawExposureFactor(render, params));
  // The tables are brought up to date first, because the matrix reference and the raw pointers
  // below are taken from them.
  m_rawTables.UpdateExposureTables(params, m_source, 65535);
  m_rawTables.UpdateCameraCurve(params, m_source, 65535, 65536);
  const dng_matrix& matrix = m_rawTables.CameraToWorkingMatrix;
  // Starts at zero, so a matrix with fewer rows or columns leaves the rest without effect. With
  // three colour planes, the fourth column is ignored.
  double rows[3][4] = {};
  for (uint32_t r = 0; r < 3 && r < matrix.Rows(); ++r)
    for (uint32_t c = 0; c < 4 && c < matrix.Cols(); ++c) rows[r][c] = three && c == 3 ? 0.0 : matrix[r][c];
  const std::vector<WORD>* exposure = m_rawTables.ExposureLUT;
  const bool encode = !m_rawTables.WorkingEncodeTable.empty() && !params.BrightnessContrastCurves->UseLegacyCameraCurve;
  const int32_t* encodeTable = m_rawTables.WorkingEncodeTable.data();
  const WORD* curve = m_rawTables.CameraCurveLUT.data();
  const bool onePlane = m_source.RAWInput.ColorPlanes == 1;
  return CountLighting(image, baseA, baseB, 1, m_darkeningCounts.get(), m_brighteningCounts.get(),
                       [&](const BYTE* row, int x, int& r, int& g, int& bl) {
                         const WORD* p = reinterpret_cast<const WORD*>(row) + size_t(x) * 4;
                         // A single plane has no colours to mix, so its high byte stands for all
                         // three channels.
                         if (onePlane) {
                           r = g = bl = p[0] >> 8;
                           return;
                         }
                         if (!convert) {
                           r = p[0] >> 8;
                           g = p[1] >> 8;
                           bl = p[2] >> 8;
                           return;
                         }
                         double c[4];
                         for (int k = 0; k < 4; ++k) {
                           // An empty exposure table means that the plane keeps its value.
                           const int64_t v = exposure[k].empty() ? p[k] : exposure[k][p[k]];
                           c[k] = double(std::min(v, ceiling));
                         }
                         int out[3];
                         for (int j = 0; j < 3; ++j) {
                           const double v = rows[j][0] * c[0] + rows[j][1] * c[1] + rows[j][2] * c[2] + rows[j][3] * c[3];
                           // Clamped because the matrix can give negative or too large results,
                           // and the value indexes the tables that follow.
                           int o = std::clamp(int(v), 0, 65535);
                           if (encode) o = std::clamp(encodeTable[o], 0, 65535);
                           // The curve table holds three runs of 65536 entries, one per channel.
                           // The shift reduces the 16-bit result to the 256 levels being counted.
                           out[j] = curve[size_t(j) * 65536 + size_t(o)] >> 8;
                         }
                         r = out[0];
                         g = out[1];
                         bl = out[2];
                       }) &&
                 FinishLightingAnalysis(params)
             ? 1
             : 0;
}

// Applies exposure and white balance through one lookup table per channel, so the costly
// arithmetic runs once per level and not once per pixel. Unsupported bit depths and missing or
// ill-fitting bases return 0.
int32_t CDevelopProcessor::AnalyzeLightingImage(const CDIBHandle& image, const CDevelopParams& params) {
  CDIBHandle baseA, baseB;
  if (!BasesFit(m_localContrast, image, baseA, baseB)) return 0;
  const int bits = image->GetBitCount();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) return 0;
  const bool deep = bits == 64 || bits == 16;
  const int N = deep ? 65536 : 256, maximum = N - 1;
  double gains[3];
  GetWhiteBalanceGains(params, gains[0], gains[1], gains[2]);
  const double e = params.Exposure->Active ? std::pow(2.0, params.Exposure->Exposure) : 1.0;
  std::vector<int32_t> tables[3];
  const RGBQUAD* palette = bits == 8 ? image->GetColorTable() : nullptr;
  const int colours = bits == 8 ? image->GetColorCount() : 0;
  for (int k = 0; k < 3; ++k) tables[k].resize(size_t(N));
  for (int u = 0; u < N; ++u) {
    // With a palette the index is not a brightness, so the entry's green value is used; indexes
    // past the palette's end stand for themselves.
    const int level = palette && u < colours ? palette[u].rgbGreen : u;
    double v = double(level) / maximum;
    // Exposure comes before the channel gains. Without it, level 128 of 255 at a gain of 1.2
    // becomes 153.6, which rounds to 154.
    if (e != 1.0) v = ScaleInPerceptualSpace500(v, e);
    for (int k = 0; k < 3; ++k)
      tables[k][size_t(u)] = std::clamp(int(maximum * v * gains[k] + 0.5), 0, maximum);
  }
  const int32_t* R = tables[0].data();
  const int32_t* G = tables[1].data();
  const int32_t* B = tables[2].data();
  const int step = bits / 8;
  // The weight of 3 gives the darkening table as many counts per pixel as the brightening table
  // gets from its three channels.
  return CountLighting(image, baseA, baseB, 3, m_darkeningCounts.get(), m_brighteningCounts.get(),
                       [&](const BYTE* row, int x, int& r, int& g, int& bl) {
                         switch (bits) {
                           case 8:
                             r = g = bl = B[row[x]];
                             break;
                           case 16:
                             r = g = bl = B[reinterpret_cast<const WORD*>(row)[x]] >> 8;
                             break;
                           case 64: {
                             const WORD* p = reinterpret_cast<const WORD*>(row) + size_t(x) * 4;
                             r = R[p[0]] >> 8;
                             g = G[p[1]] >> 8;
                             bl = B[p[2]] >> 8;
                             break;
                           }
                           default:
                             // Pixels are stored blue, green, red; the step of 3 or 4 bytes skips
                             // the fourth byte at 32 bits.
                             r = R[row[x * step + 2]];
                             g = G[row[x * step + 1]];
                             bl = B[row[x * step]];
                         }
                       }) &&
                 FinishLightingAnalysis(params)
             ? 1
             : 0;
}

// Hands the counts to the curve object and keeps a copy of the settings they came from. The flag
// is set last and only here among the analysis steps, so an attempt that stops early does not mark
// itself as valid.
bool CDevelopProcessor::FinishLightingAnalysis(const CDevelopParams& params) {
  m_lightCurve.SetHistograms(m_brighteningCounts.get(), m_darkeningCounts.get());
  *m_lightAnalysisParams = params;
  m_lightAnalysisValid = 1;
  return true;
}
