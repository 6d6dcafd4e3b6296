/*
 * Reduces 24-bit images to a few tones per channel through one lookup table, handing over the
 * result only after the last row, so cancelling leaves it empty.
 */
#include "Posterize.h"

#include <algorithm>

#include "FilterSupport.h"

bool CPosterizeParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CPosterizeParams*>(&other);
  return o && Levels == o->Levels;
}

// Walks the inputs and steps to a new tone once run exceeds the band width a. With 4 levels, a is
// 64 and b is 85.33: the tone is 0 up to input 64, then 86 from 65, 174 from 131, and 255 from
// 197, where the clamp cuts 262.
void CPosterize::BuildTable(int32_t levels, BYTE table[256]) {
  const float x = float(std::clamp(levels, 2, 255));
  const float a = 256.0f / x, b = 256.0f / (x - 1.0f);
  int run = 0;
  for (int j = 0; j < 256; ++j) {
    int d;
    if (float(run) > a) {
      d = int((float(j) / a) * b);
      run = 0;
    } else {
      d = j == 0 ? 0 : table[j - 1];
      ++run;
    }
    table[j] = BYTE(std::clamp(d, 0, 255));
  }
}

CDIBHandle& CPosterize::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CPosterizeParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetBitCount() != 24) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  BYTE table[256];
  BuildTable(p->Levels, table);
  const int w = source->GetWidth(), h = source->GetHeight();
  for (int y = 0; y < h; ++y) {
    const BYTE* s = source->GetScanLine(y);
    BYTE* d = output->GetScanLine(y);
    for (int i = 0; i < w * 3; ++i) d[i] = table[s[i]];
    if (p->Progress && p->Progress(p->ProgressData, y, h) == 0) return out;
  }
  out = output;
  return out;
}
