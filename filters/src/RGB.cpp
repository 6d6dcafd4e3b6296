/*
 * Scales red, green and blue by separate percentages, where 0 leaves a channel alone, 100 doubles
 * it and -100 makes it black. In 24-bit images each channel goes through its own table; 64-bit
 * pixels are computed directly. The result is handed over after the last row, so a cancelled run
 * returns an empty handle.
 */
#include "RGB.h"

#include <algorithm>

#include "FilterSupport.h"

bool CRGBParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CRGBParams*>(&other);
  return o && RedPercent == o->RedPercent && GreenPercent == o->GreenPercent && BluePercent == o->BluePercent;
}

CDIBHandle& CRGB::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CRGBParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  // Other layouts would be read as 64-bit pixels beyond their rows.
  if (bits != 24 && bits != 64) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const float fR = 1.0f + float(p->RedPercent) * 0.01f, fG = 1.0f + float(p->GreenPercent) * 0.01f,
              fB = 1.0f + float(p->BluePercent) * 0.01f;
  // Clamping comes before the conversion to int, so no value out of range is cast. With factor
  // 1.5, 200 becomes 255 and 101 becomes 152, as 151.5 rounds up.
  auto scaled = [](int v, float f, float maximum) { return int(std::clamp(float(v) * f, 0.0f, maximum) + 0.5f); };
  BYTE tables[3][256];
  if (bits == 24) {
    // 24-bit DIB pixels lie in memory as blue, green, red, while the 64-bit branch has red first.
    const float factors[3] = {fB, fG, fR};
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 256; ++i) tables[c][i] = BYTE(scaled(i, factors[c], 255.0f));
  }
  const int w = source->GetWidth(), h = source->GetHeight();
  for (int y = 0; y < h; ++y) {
    if (p->Progress && p->Progress(p->ProgressData, y + 1, h) == 0) return out;
    if (bits == 24) {
      const BYTE* in = source->GetScanLine(y);
      BYTE* o = output->GetScanLine(y);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) o[x * 3 + c] = tables[c][in[x * 3 + c]];
    } else {
      const WORD* in = reinterpret_cast<const WORD*>(source->GetScanLine(y));
      WORD* o = reinterpret_cast<WORD*>(output->GetScanLine(y));
      for (int x = 0; x < w; ++x, in += 4, o += 4) {
        o[0] = WORD(scaled(in[0], fR, 65535.0f));
        o[1] = WORD(scaled(in[1], fG, 65535.0f));
        o[2] = WORD(scaled(in[2], fB, 65535.0f));
        // The fourth word is not a colour and passes through unscaled.
        o[3] = in[3];
      }
    }
  }
  out = output;
  return out;
}
