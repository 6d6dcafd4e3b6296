// The apply stage of CLocalContrastEnhancement: Run and ApplyLocalLevels.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "FilterSupport.h"
#include "LocalContrastEnhancement.h"
#include "LocalLevelTuning.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Lookup tables filled once per call and then only read, so the threads can share them. T0 to T2
// are indexed by black-map level and hold offsets in channel units; U, S and C are indexed by
// channel value, 0 to max. An empty vector or null GT means that step is off.
struct ToneTables {
  int max = 255;
  double T0[256], T1[256], T2[256];
  bool anyAbove1 = false;
  std::vector<int32_t> U, S, C;
  std::unique_ptr<float[]> GT;
};

// white and black must hold 256 entries, which ApplyLocalLevels checks first. T0 is what a black
// gain must subtract to keep full white in place, and the colour mix splits it into T1 and T2:
// gain 1.2 at max 255 gives about 51, and a mix of 60 splits that into 30.6 and 20.4.
void BuildToneTables(ToneTables& t, int max, const std::vector<double>& white, const std::vector<double>& black,
                     int32_t colorMix, int32_t logCurve, int32_t sineCurve, int32_t useGainTable, int32_t brighten,
                     int32_t sCurve) {
  t.max = max;
  const double D = colorMix / 100.0;
  for (int k = 0; k < 256; ++k) {
    t.T0[k] = (black[k] - 1.0) * max;
    t.T1[k] = D * t.T0[k];
    t.T2[k] = t.T0[k] - t.T1[k];
    if (black[k] > 1.0) t.anyAbove1 = true;
  }
  const int p = std::clamp(brighten, 0, 100);
  if (p != 0) {
    // A log curve that lifts shadows and keeps both ends. Brighten 50 gives K 6, so 51 of 255
    // becomes ln 2 / ln 6 * 255, cut to 98. Brighten 0 has to be skipped, since K 1 would make lnK
    // 0 and the division meaningless.
    const double K = 1.0 + 20.0 * (p / 100.0) * (p / 100.0), lnK = std::log(K);
    t.U.resize(size_t(max) + 1);
    for (int i = 0; i <= max; ++i) t.U[i] = int32_t(std::log(1.0 + (K - 1.0) * i / max) / lnK * max);
  }
  if (sCurve != 0) {
    t.S.resize(size_t(max) + 1);
    for (int i = 0; i <= max; ++i) {
      // Mixes the value with a half sine wave that meets it at 0, the middle and max. At sCurve
      // 100 and max 255, 64 drops to 38; a negative sCurve bends the other way.
      const double v = i + sCurve / 100.0 * ((std::sin((i - max / 2.0) * kPi / max) + 1.0) * max / 2.0 - i) + 0.5;
      t.S[i] = std::clamp(int32_t(v), 0, max);
    }
  }
  // The gain table takes the place of the log and sine curves, so C stays empty beside it. With
  // both curves on, the sine step works on the log result, at half weight.
  if (useGainTable) {
    t.GT.reset(CLocalContrastEnhancement::BuildLocalGainTable(white.data(), max == 65535));
  } else if (logCurve || sineCurve) {
    t.C.resize(size_t(max) + 1);
    for (int i = 0; i <= max; ++i) {
      double x = double(i) / max;
      if (logCurve) x = std::log(1.0 + 7.0 * x) / std::log(8.0);
      if (sineCurve) x = x + ((std::sin((x - 0.5) * kPi) + 1.0) * 0.5 - x) * 0.5;
      t.C[i] = int32_t(x * max + 0.5);
    }
  }
}

// r(v): rounded and held to 0 .. max, counting the low and high ends.
inline int32_t Round(double v, int max, bool& low, bool& high) {
  if (!(v > -0.5)) {  // NaN is low too
    low = true;
    return 0;
  }
  // Less than half a level beyond the range is rounded back without raising a flag: at max 255,
  // 255.4 gives 255 and leaves high unset, while 255.5 sets it.
  if (v >= max + 0.5) {
    high = true;
    return max;
  }
  return int32_t(v + 0.5);
}

// The curve blend, then the brighten and S-curve tables. A gain below 1 blends against the curve
// and can leave the range: held to it.
inline int32_t Finish(const ToneTables& t, int32_t c, double gW) {
  // The white gain decides how much of the curve applies: gain 1 leaves c alone, 1.5 mixes half
  // and half, 2 or more takes the curve fully. c must come in within 0 to max, as it indexes the
  // tables.
  if (!t.C.empty()) {
    const double w = std::min(gW - 1.0, 1.0);
    c = std::clamp(int32_t(t.C[c] * w + c * (1.0 - w) + 0.5), 0, t.max);
  }
  if (!t.U.empty()) c = t.U[c];
  if (!t.S.empty()) c = t.S[c];
  return c;
}

// Cuts toward zero, so callers add 0.5 to get rounding. NaN fails the first test and gives 0.
inline int32_t ClampTrunc(double v, int max) {
  if (!(v > 0.0)) return 0;
  return v >= max ? max : std::min(int32_t(v), max);
}

}  // namespace

// For each pixel the black and white maps give a level, the level picks a gain, and the gains,
// offsets and tone tables turn source values into output. region is in source coordinates, which
// the maps share, while out is filled from its own first row and column. Returns 0 if the
// arguments don't fit or progress stops the loop, otherwise 1.
int32_t CLocalContrastEnhancement::ApplyLocalLevels(CDIBHandle& out, const CDIBHandle& source,
                                                    const std::vector<double>& whiteGains,
                                                    const std::vector<double>& blackGains, int32_t colorMix,
                                                    int32_t logCurve, int32_t sineCurve, int32_t offsetFollowsWhiteGain,
                                                    int32_t useGainTable, int32_t brighten, int32_t sCurve,
                                                    int32_t showClipping, const RECT& region,
                                                    FilterProgressCallback progress, void* data, float progressStart,
                                                    float progressEnd) {
  if (out.IsNull() || source.IsNull() || m_blackMap.IsNull() || m_whiteMap.IsNull()) return 0;
  const int bits = source->GetBitCount();
  if ((bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) || out->GetBitCount() != bits) return 0;
  if (whiteGains.size() < 256 || blackGains.size() < 256) return 0;
  const int width = region.right - region.left, height = region.bottom - region.top;
  if (width < 0 || height < 0 || region.left < 0 || region.top < 0 || region.right > m_blackMap->GetWidth() ||
      region.bottom > m_blackMap->GetHeight() || region.right > m_whiteMap->GetWidth() ||
      region.bottom > m_whiteMap->GetHeight() || region.right > source->GetWidth() ||
      region.bottom > source->GetHeight() || out->GetWidth() < width || out->GetHeight() < height)
    return 0;
  // Cleared only after the checks above, so a refused call leaves the previous histogram in place.
  std::memset(m_outputHistogram, 0, sizeof(m_outputHistogram));
  if (bits == 8)
    if (RGBQUAD* table = out->GetColorTable())
      for (int i = 0; i < std::min(256, out->GetColorCount()); ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  const int max = bits == 16 || bits == 64 ? 65535 : 255;
  ToneTables t;
  BuildToneTables(t, max, whiteGains, blackGains, colorMix, logCurve, sineCurve, useGainTable, brighten, sCurve);
  const double D = colorMix / 100.0;
  const bool follow = offsetFollowsWhiteGain != 0, collect = m_collectOutput != 0;
  const float* GT = t.GT.get();

  filters::CLoopProgress loop(progress, data);
  std::atomic<int> done{0};
  DWORD lastReport = 0;
  bool firstReport = true;
#pragma omp parallel if (filters::WorthATeam(int64_t(width) * height))
  {
    int32_t histogram[256] = {};
#pragma omp for schedule(dynamic, 100)
    for (int y = 0; y < height; ++y) {
      if (!loop.Running()) continue;
      const BYTE* src = source->GetScanLine(region.top + y);
      const BYTE* kbRow = m_blackMap->GetScanLine(region.top + y) + region.left;
      const BYTE* kwRow = m_whiteMap->GetScanLine(region.top + y) + region.left;
      BYTE* dst = out->GetScanLine(y);
      for (int x = 0; x < width; ++x) {
        const int kb = kbRow[x], kw = kwRow[x];
        const double gW = whiteGains[kw], gB = blackGains[kb], K = gW * gB;
        auto off = [&](double v) { return follow ? v * gW : v; };
        if (bits == 8 || bits == 16) {
          int32_t p = bits == 8 ? src[region.left + x] : reinterpret_cast<const WORD*>(src)[region.left + x];
          int32_t F;
          if (GT) {
            // The gain table has 256 entries per white level. For 8 bits an entry is the output
            // value itself; for 16 bits it is a factor, looked up by the high byte and multiplied
            // by the value.
            const double g = bits == 8 ? GT[kw * 256 + p] : double(GT[kw * 256 + (p >> 8)]) * p;
            F = ClampTrunc(g * gB + (1.0 - gB) * max + 0.5, max);
          } else {
            // Gains scale about white rather than black: with gW 1 and gB 1.2, 255 gives 306 - 51
            // = 255, while 100 gives 120 - 51 = 69.
            F = ClampTrunc(p * gW * gB - off(t.T0[kb]) + 0.5, max);
          }
          F = Finish(t, F, gW);  // no curve table beside a gain table
          if (bits == 8) {
            dst[x] = BYTE(F);
            if (collect) ++histogram[F];
          } else {
            reinterpret_cast<WORD*>(dst)[x] = WORD(F);
            // Rounding the top 16-bit values yields 256, one past the last bin, hence the limit.
            if (collect) ++histogram[std::min(255, (F + 128) >> 8)];
          }
          continue;
        }
        bool low[3] = {false, false, false}, high[3] = {false, false, false};
        int32_t o[3];
        if (bits == 64) {
          const WORD* s = reinterpret_cast<const WORD*>(src) + 4 * (region.left + x);
          WORD* d = reinterpret_cast<WORD*>(dst) + 4 * x;
          double Yp = 0.0;
          if (GT) {
            for (int c = 0; c < 3; ++c) {
              const double v = GT[kw * 256 + (s[c] >> 8)] * (s[c] * gB) + (1.0 - gB) * 65535.0;
              o[c] = Finish(t, Round(v, max, low[c], high[c]), gW);
            }
          } else {
            // The weights add up to 1024, so the shift by 10 divides them out and 512 rounds.
            const int Y = (306 * s[0] + 601 * s[1] + 117 * s[2] + 512) >> 10;
            Yp = Y * K;
            double cp[3];
            for (int c = 0; c < 3; ++c) cp[c] = s[c] * K;
            if (colorMix == 100) {
              for (double& v : cp) v -= t.T0[kb];
            } else {
              const double L = (Yp - Y) * (1.0 - D);
              // D blends scaling each channel by K, which strengthens colour, with moving all
              // channels by the same luma change. With s 100, Y 80, K 1.5 and D 0.5, L is 20 and
              // the result 25 + 100 + 20 = 145.
              for (int c = 0; c < 3; ++c) cp[c] = (cp[c] - s[c]) * D + s[c] + L;
              if (t.T0[kb] > 0.0) {
                // The T2 share of the offset is taken from the luma and passed on as a common
                // ratio, which keeps the channels' proportions; the T1 share is then subtracted
                // from each channel. Luma 0 gives ratio 0 instead of a division by zero.
                const double ratio = Yp != 0.0 ? std::max(Yp - off(t.T2[kb]), 0.0) / Yp : 0.0;
                for (double& v : cp) v = ratio * v - off(t.T1[kb]);
                Yp -= t.T0[kb];
              }
            }
            for (int c = 0; c < 3; ++c) o[c] = Finish(t, Round(cp[c], max, low[c], high[c]), gW);
          }
          if (showClipping) {
            // Green marks a pixel only when all three channels fell below the range; red needs
            // just one above it.
            if (low[0] && low[1] && low[2]) o[0] = 0, o[1] = 65535, o[2] = 0;
            if (high[0] || high[1] || high[2]) o[0] = 65535, o[1] = 0, o[2] = 0;
          }
          for (int c = 0; c < 3; ++c) d[c] = WORD(o[c]);
          d[3] = s[3];
          if (collect) ++histogram[std::clamp(int32_t(Yp + 0.5), 0, 65535) >> 8];
          continue;
        }
        const int step = bits / 8;
        const BYTE* s = src + step * (region.left + x);
        BYTE* d = dst + step * x;
        if (GT) {
          for (int c = 0; c < 3; ++c) o[c] = Finish(t, Round(GT[kw * 256 + s[c]] * gB + (1.0 - gB) * 255.0, max, low[c], high[c]), 1.0);
        } else {
          const int Y = (117 * s[0] + 601 * s[1] + 306 * s[2] + 512) >> 10;
          double Yp = Y * K, cp[3];
          for (int c = 0; c < 3; ++c) cp[c] = s[c] * K;
          if (colorMix < 100) {
            const double L = (Yp - Y) * (1.0 - D);
            for (int c = 0; c < 3; ++c) cp[c] = (cp[c] - s[c]) * D + s[c] + L;
          }
          // Negative gains: held at 0 and the row goes on.
          for (double& v : cp) v = std::max(v, 0.0);
          Yp = std::max(Yp, 0.0);
          if (t.anyAbove1) {
            // With no luma there is no ratio to form, so such a pixel has the whole offset
            // subtracted, as at colour mix 100.
            if (colorMix != 100 && Yp != 0.0) {
              for (double& v : cp) v = (Yp - off(t.T2[kb])) / Yp * v - off(t.T1[kb]);
            } else {
              for (double& v : cp) v -= off(t.T0[kb]);
            }
          }
          for (int c = 0; c < 3; ++c) o[c] = Finish(t, Round(cp[c], max, low[c], high[c]), gW);
        }
        if (showClipping) {
          if (low[0] && low[1] && low[2]) o[0] = 0, o[1] = 255, o[2] = 0;
          if (high[0] || high[1] || high[2]) o[0] = 0, o[1] = 0, o[2] = 255;
        }
        for (int c = 0; c < 3; ++c) d[c] = BYTE(o[c]);
        if (step == 4) d[3] = s[3];
      }
      const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
      // Only thread 0 touches firstReport and lastReport, so they need no lock, and reports come
      // at least 30 ms apart. The unsigned subtraction still holds when the tick count wraps. Half
      // the rows done in a span of 0.9 to 1.0 reports 95.
      if (loop.HasCallback() && omp_get_thread_num() == 0) {
        const DWORD now = GetTickCount();
        if (firstReport || now - lastReport >= 30) {
          firstReport = false;
          lastReport = now;
          const double f = double(finished) / height * (progressEnd - progressStart) + progressStart;
          loop.Report(int32_t(std::roundf(float(f * 100.0))), 100);
        }
      }
    }
    // Each thread counts into its own histogram and adds it once at the end, under the lock, so
    // pixels are counted without waiting.
    if (collect) {
#pragma omp critical(lce_output_histogram)
      for (int i = 0; i < 256; ++i) m_outputHistogram[i] += histogram[i];
    }
  }
  return loop.Running() ? 1 : 0;
}

// Gets the level maps, computed for the whole picture or reused, then applies the gains to the
// region alone, so the output has the region's size. A region without width or height stands for
// the whole picture; one reaching outside it returns null.
CDIBHandle& CLocalContrastEnhancement::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<LocalContrastParams>(params);
  if (source.IsNull() || !p) return out;
  const int W = source->GetWidth(), H = source->GetHeight();
  RECT region = p->Region;
  if (region.left == region.right || region.top == region.bottom) region = RECT{0, 0, W, H};
  if (region.left < 0 || region.top < 0 || region.right > W || region.bottom > H || region.left > region.right ||
      region.top > region.bottom)
    return out;
  const float start = float(p->ProgressStart), end = float(p->ProgressEnd);
  const LocalLevelTuning tuning = LocalLevelTuning::Read();
  // Debug 1 returns the black map and 2 the white one; other nonzero values leave out null. No
  // apply stage follows, so the levels take the full progress span.
  if (tuning.Debug != 0) {
    if (!ComputeLocalLevels(source, p->WhiteRadius, p->BlackRadius, p->LevelSourceMode, p->FilterType, p->Stretch,
                            p->Progress, p->ProgressData, start, end, nullptr))
      return out;
    if (tuning.Debug == 1) out = m_blackMap;
    else if (tuning.Debug == 2) out = m_whiteMap;
    ClearCaches();
    return out;
  }
  float applyStart = start;
  // Gains, curves and region are not among the keys, so changing just those goes straight to the
  // apply stage.
  const bool reuse = m_keepCaches && !m_blackMap.IsNull() && !m_whiteMap.IsNull() &&
                     m_blackMap->GetWidth() == W && m_blackMap->GetHeight() == H && m_whiteMap->GetWidth() == W &&
                     m_whiteMap->GetHeight() == H && m_keyWhiteRadius == p->WhiteRadius &&
                     m_keyBlackRadius == p->BlackRadius && m_keyMode == p->LevelSourceMode &&
                     m_keyFilterType == p->FilterType;
  if (!reuse) {
    // Levels take nine tenths of the progress span and the apply stage the rest; with reused maps
    // the apply stage has it all.
    const float mid = start + 0.9f * (end - start);
    if (!ComputeLocalLevels(source, p->WhiteRadius, p->BlackRadius, p->LevelSourceMode, p->FilterType, p->Stretch,
                            p->Progress, p->ProgressData, start, mid, nullptr))
      return out;
    applyStart = mid;
  }
  CDIBHandle result = filters::NewDIB(region.right - region.left, region.bottom - region.top, source->GetBitCount(),
                                      source->GetColorCount(), source->GetColorTable(),
                                      source->GetFormat() == DIB_FORMAT_GREY16);
  if (result.IsNull()) return out;
  // An empty gain list throws, whereas one with 1 to 255 entries makes ApplyLocalLevels return 0
  // and leaves out null.
  if (p->WhiteGains.empty() || p->BlackGains.empty()) throw std::out_of_range("local contrast gains");
  if (!ApplyLocalLevels(result, source, p->WhiteGains, p->BlackGains, p->ColorMix, p->LogCurve, p->SineCurve,
                        p->OffsetFollowsWhiteGain, p->UseGainTable, p->Brighten, p->SCurve, p->ShowClipping, region,
                        p->Progress, p->ProgressData, applyStart, end))
    return out;
  out = result;
  return out;
}
