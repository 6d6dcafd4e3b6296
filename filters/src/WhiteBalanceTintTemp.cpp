/*
 * Corrects the colour balance of a 32- or 64-bit picture by dividing each colour channel by its
 * own gain. Run gets the gains once from the two offsets, then fills a new bitmap row by row,
 * possibly on several threads. Each pixel's change is weighted by its brightness, so near-white
 * pixels stay almost as they are. A failed or stopped run leaves out empty.
 */
#include "WhiteBalanceTintTemp.h"

#include <cmath>

#include "ColorTemperatureModel.h"
#include "FilterSupport.h"

namespace {

template <class T, int kMax>
inline T Correct(int v, float gain, float w) {
  const float x = float(v) + (float(v) / gain - float(v)) * w;
  // Clamping comes before the conversion because a float beyond int's range has no defined result.
  // With v = 100, gain 0.8 and w = 0.5, x is 100 + 25 * 0.5 = 112.5, stored as 112. A NaN fails
  // both comparisons and gives 0.
  if (x >= float(kMax)) return T(kMax);
  return T(x > 0.0f ? int(x) : 0);
}

}  // namespace

bool CWhiteBalanceTintTempParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CWhiteBalanceTintTempParams*>(&other);
  // Another parameter class gives a null cast and so compares unequal; Progress and ProgressData
  // are not compared.
  return o && TemperatureOffset == o->TemperatureOffset && TintOffset == o->TintOffset && Strength == o->Strength;
}

CWhiteBalanceTintTemp::CWhiteBalanceTintTemp() { SupportedFormats = {DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64}; }

void CWhiteBalanceTintTemp::ComputeGains(float t, float u, float& red, float& green, float& blue) const {
  WhiteBalanceGains(t, u, red, green, blue);
}

CDIBHandle& CWhiteBalanceTintTemp::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CWhiteBalanceTintTempParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int format = source->GetFormat();
  // Another layout would come back unwritten.
  if (format != DIB_FORMAT_BGRA32 && format != DIB_FORMAT_RGBA64) return out;
  CDIBHandle output = filters::NewDIBLike(source, false);
  if (output.IsNull()) return out;
  float gR, gG, gB;
  ComputeGains(p->TemperatureOffset, p->TintOffset, gR, gG, gB);
  const float strength = p->Strength;
  const int w = source->GetWidth(), h = source->GetHeight();
  filters::CLoopProgress progress(p->Progress, p->ProgressData);
  const CDIB* s = source.Get();
  CDIB* d = output.Get();
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int y = 0; y < h; ++y) {
    // An OpenMP loop cannot be left with break, so a stopped run skips its remaining rows.
    if (!progress.Running()) continue;
    if (format == DIB_FORMAT_BGRA32) {
      const BYTE* in = s->GetScanLine(y);
      BYTE* o = d->GetScanLine(y);
      for (int x = 0; x < w; ++x, in += 4, o += 4) {
        const int Y = (117 * in[0] + 601 * in[1] + 306 * in[2] + 512) >> 10;
        // The eighth power leaves mid-tones almost fully corrected (Y = 128 gives about 0.996
        // times strength) and brings the weight to 0 at Y = 255.
        const float k = (1.0f - std::pow(float(Y) * (1.0f / 255.0f), 8.0f)) * strength;
        o[0] = Correct<BYTE, 255>(in[0], gB, k);
        o[1] = Correct<BYTE, 255>(in[1], gG, k);
        o[2] = Correct<BYTE, 255>(in[2], gR, k);
        o[3] = in[3];
      }
    } else {
      const WORD* in = reinterpret_cast<const WORD*>(s->GetScanLine(y));
      WORD* o = reinterpret_cast<WORD*>(d->GetScanLine(y));
      for (int x = 0; x < w; ++x, in += 4, o += 4) {
        // Red comes first in this layout, so the outer weights and gains swap places. The largest
        // sum, about 67 million, still fits an int.
        const int Y = (306 * in[0] + 601 * in[1] + 117 * in[2] + 512) >> 10;
        const float k = (1.0f - std::pow(float(Y) * (1.0f / 65535.0f), 8.0f)) * strength;
        o[0] = Correct<WORD, 65535>(in[0], gR, k);
        o[1] = Correct<WORD, 65535>(in[1], gG, k);
        o[2] = Correct<WORD, 65535>(in[2], gB, k);
        o[3] = in[3];
      }
    }
    progress.Report(y, h);
  }
  if (progress.Running()) out = output;
  return out;
}
