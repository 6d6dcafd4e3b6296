/*
 * Applies gamma correction through lookup tables, so pow runs 288 times per gamma value instead of
 * once per sample. CGamma::Run checks the input, picks or allocates the result and fills a
 * CGammaTable with SetGamma before using it. Up to 8 bits the colour table is corrected; 16 and 24
 * bit images are corrected sample by sample.
 */
#include "GammaTable.h"

#include <cmath>
#include <cstring>

#include "DibFactory.h"

void CGammaTable::SetGamma(double gamma) {
  if (gamma == m_gamma) return;
  if (!(gamma > 0.0)) return;  // 1/gamma would be infinite or negative
  m_gamma = gamma;
  const double k8 = 1.0 / 255.0, k5 = 1.0 / 31.0, e = 1.0 / gamma;
  // The cast truncates. With gamma 2, entry 64 becomes sqrt(64 / 255) * 255 = 127.75 and is stored
  // as 127.
  for (int i = 0; i < 256; ++i) m_table8[i] = BYTE(int(std::pow(i * k8, e) * 255.0));
  for (int i = 0; i < 32; ++i) m_table5[i] = int16_t(int(std::pow(i * k5, e) * 31.0));
}

void CGammaTable::ApplyToColorTable(RGBQUAD* entries, int count) const {
  for (int i = 0; i < count; ++i) {
    entries[i].rgbBlue = m_table8[entries[i].rgbBlue];
    entries[i].rgbGreen = m_table8[entries[i].rgbGreen];
    entries[i].rgbRed = m_table8[entries[i].rgbRed];
  }
}

void CGammaTable::Apply555(const WORD* source, WORD* destination, int count) const {
  for (int i = 0; i < count; ++i) {
    WORD v = source[i];
    // Bit 15 belongs to no colour field and comes out as 0.
    destination[i] = WORD((m_table5[(v >> 10) & 31] << 10) | (m_table5[(v >> 5) & 31] << 5) | m_table5[v & 31]);
  }
}

void CGammaTable::Apply24(const BYTE* source, BYTE* destination, int count) const {
  const int n = count * 3;
  // One table serves the three channels, so their order does not matter, and source and
  // destination may be the same buffer.
  for (int i = 0; i < n; ++i) destination[i] = m_table8[source[i]];
}

CGamma::CGamma() {
  SupportedFormats = {DIB_FORMAT_GREY1, DIB_FORMAT_PAL1, DIB_FORMAT_GREY4, DIB_FORMAT_PAL4,
                      DIB_FORMAT_GREY8, DIB_FORMAT_PAL8, DIB_FORMAT_RGB555, DIB_FORMAT_BGR24};
}

CGamma::~CGamma() = default;

CDIBHandle& CGamma::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = dynamic_cast<CGammaParams*>(params);
  // The negated comparison also rejects a NaN gamma, which p->Gamma <= 0 would let through.
  if (source.IsNull() || !p || !(p->Gamma > 0.0f)) return out;
  // Held for the run, so each exit below has to release it.
  Source = source;
  const int bits = source->GetBitCount();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24) {
    ReleaseSource();
    return out;
  }
  CDIBHandle result;
  if (p->InPlace) {
    result = source;
  } else {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory)
      factory->GetDIB(result, source->GetWidth(), source->GetHeight(), bits, source->GetColorCount(),
                      source->GetColorTable());
    if (result.IsNull()) {
      ReleaseSource();
      return out;
    }
  }
  CGammaTable table;
  table.SetGamma(p->Gamma);
  const int w = source->GetWidth(), h = source->GetHeight();
  if (bits <= 8) {
    // The corrected table goes with the image: the parameters' table (the caller's copy of
    // the image's) or, when it is empty, the image's own; the indices are kept.
    if (p->ColorTable.empty()) {
      const RGBQUAD* own = source->GetColorTable();
      p->ColorTable.assign(own, own + source->GetColorCount());
    }
    table.ApplyToColorTable(p->ColorTable.data(), int(p->ColorTable.size()));
    // In place both handles name the same rows, and memcpy must not be given overlapping ranges.
    if (result != source)
      for (int y = 0; y < h; ++y) std::memcpy(result->GetScanLine(y), source->GetScanLine(y), size_t(source->GetStride()));
    // The two tables may differ in length: 256 corrected entries for a 16-colour result write just
    // 16.
    int n = std::min(int(p->ColorTable.size()), result->GetColorCount());
    if (n > 0) std::memcpy(result->GetColorTable(), p->ColorTable.data(), size_t(n) * sizeof(RGBQUAD));
  } else {
    for (int y = 0; y < h; ++y) {
      if (bits == 16)
        table.Apply555(reinterpret_cast<const WORD*>(source->GetScanLine(y)), reinterpret_cast<WORD*>(result->GetScanLine(y)), w);
      else
        table.Apply24(source->GetScanLine(y), result->GetScanLine(y), w);
    }
  }
  ReleaseSource();
  out = result;
  return out;
}
