/*
 * Turns a picture into a grey texture: each pixel becomes the mean of its three colour channels,
 * shifted so that the reference grey lands on mid-grey, 128 or 32768 by bit depth.
 */
#include "ExtractTexture.h"

#include <algorithm>

#include "FilterSupport.h"
#include "RepairRows.h"

CExtractTexture::CExtractTexture() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CDIBHandle& CExtractTexture::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CExtractTextureParams>(params);
  if (source.IsNull() || !p) return out;
  const int bits = source->GetBitCount();
  if (bits != 24 && bits != 64) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const int w = source->GetWidth(), reference = p->referenceGrey;
  const bool ok = effects::RepairRows(source->GetHeight(), w, p->Progress, p->ProgressData, [&](int y) {
    if (bits == 64) {
      const WORD* s = reinterpret_cast<const WORD*>(source->GetScanLine(y));
      WORD* d = reinterpret_cast<WORD*>(output->GetScanLine(y));
      for (int x = 0; x < w; ++x, s += 4, d += 4) {
        const WORD v = WORD(std::clamp((s[0] + s[1] + s[2]) / 3 + 32768 - reference, 0, 65535));
        d[0] = d[1] = d[2] = v;
        d[3] = s[3];
      }
    } else {
      const BYTE* s = source->GetScanLine(y);
      BYTE* d = output->GetScanLine(y);
      // With reference 100, a pixel of 90, 120 and 150 has mean 120 and becomes 148. Results
      // beyond the range are held: a mean of 240 would reach 268 and gives 255.
      for (int x = 0; x < w; ++x, s += 3, d += 3) d[0] = d[1] = d[2] = BYTE(std::clamp((s[0] + s[1] + s[2]) / 3 + 128 - reference, 0, 255));
    }
  });
  if (ok) out = output;
  return out;
}
