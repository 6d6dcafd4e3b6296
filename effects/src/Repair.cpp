/*
 * Adds a texture's deviation from mid-grey to a base image, row by row. The source sets the size
 * and bit depth that both must match, but its own pixels are not read. The result reaches the
 * caller only if the row loop was not stopped, so a cancelled run leaves out null.
 */
#include "Repair.h"

#include <algorithm>

#include "FilterSupport.h"
#include "RepairRows.h"

CRepair::CRepair() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CDIBHandle& CRepair::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CRepairParams>(params);
  if (source.IsNull() || !p || p->textureImage.IsNull() || p->baseImage.IsNull()) return out;
  const int bits = source->GetBitCount(), w = source->GetWidth(), h = source->GetHeight();
  const CDIB* texture = p->textureImage.Get();
  const CDIB* base = p->baseImage.Get();
  if ((bits != 24 && bits != 64) || texture->GetBitCount() != bits || base->GetBitCount() != bits ||
      texture->GetWidth() != w || texture->GetHeight() != h || base->GetWidth() != w || base->GetHeight() != h)
    return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const bool ok = effects::RepairRows(h, w, p->Progress, p->ProgressData, [&](int y) {
    if (bits == 64) {
      const WORD* t = reinterpret_cast<const WORD*>(texture->GetScanLine(y));
      const WORD* b = reinterpret_cast<const WORD*>(base->GetScanLine(y));
      WORD* d = reinterpret_cast<WORD*>(output->GetScanLine(y));
      for (int x = 0; x < w; ++x, t += 4, b += 4, d += 4) {
        // Only the first texture sample is read, and its offset from 32768 moves all three colours
        // alike; alpha comes from the base.
        const int delta = int(t[0]) - 32768;
        for (int c = 0; c < 3; ++c) d[c] = WORD(delta <= 0 ? std::max(0, b[c] + delta) : std::min(65535, b[c] + delta));
        d[3] = b[3];
      }
    } else {
      const BYTE* t = texture->GetScanLine(y);
      const BYTE* b = base->GetScanLine(y);
      BYTE* d = output->GetScanLine(y);
      for (int x = 0; x < w; ++x, t += 3, b += 3, d += 3) {
        // A texture sample of 148 gives +20, so a base value of 250 stops at 255 instead of
        // wrapping to 14.
        const int delta = int(t[0]) - 128;
        for (int c = 0; c < 3; ++c) d[c] = BYTE(delta <= 0 ? std::max(0, b[c] + delta) : std::min(255, b[c] + delta));
      }
    }
  });
  if (ok) out = output;
  return out;
}
