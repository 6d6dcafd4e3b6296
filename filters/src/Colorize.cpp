/*
 * Tints a grey or 24-bit picture with one hue and saturation, keeping only its lightness. The
 * colours for all 256 lightness levels are computed once, so each pixel costs just a table lookup.
 * The output is 24-bit for either input.
 */
#include "Colorize.h"

#include "BlendModes.h"
#include "FilterSupport.h"

CColorize::CColorize() { SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_BGR24}; }

CDIBHandle& CColorize::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CColorizeParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  if (bits != 8 && bits != 24) return out;
  const int w = source->GetWidth(), h = source->GetHeight();
  CDIBHandle output = filters::NewDIB(w, h, 24);
  if (output.IsNull()) return out;
  BYTE table[256][3];
  const float hue = float(p->Hue) * 0.01f, saturation = float(p->Saturation) * 0.01f;
  for (int i = 0; i < 256; ++i) {
    BYTE r, g, b;
    // Lightness is i / 256, so the top entry is 255 / 256, just short of 1.
    HSLToRGB8(hue, saturation, float(i) * 0.00390625f, &r, &g, &b);
    table[i][0] = b, table[i][1] = g, table[i][2] = r;
  }
  for (int y = 0; y < h; ++y) {
    const BYTE* s = source->GetScanLine(y);
    BYTE* d = output->GetScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The weights add up to 1000 and 500 rounds, so white gives 255 and the index stays inside
      // the table. Red 200, green 100, blue 50 give 124700 / 1000 = 124.
      const int index = bits == 24 ? (587 * s[x * 3 + 1] + 299 * s[x * 3 + 2] + 114 * s[x * 3] + 500) / 1000 : s[x];
      d[x * 3] = table[index][0], d[x * 3 + 1] = table[index][1], d[x * 3 + 2] = table[index][2];
    }
    if (p->Progress && p->Progress(p->ProgressData, y, h) == 0) return out;
  }
  out = output;
  return out;
}
