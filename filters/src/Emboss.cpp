/*
 * Renders a picture as a lit grey relief: brightness is taken as height, and each inner pixel is
 * shaded by the angle between its surface normal and a light direction set by azimuth and
 * elevation. Run gets an 8-bit grey version of the source, Relief shades it into a fresh image,
 * and the result goes back to the source format on request. The caller's handle is filled only at
 * the very end, so a cancelled or failed run leaves it empty.
 */
#include "Emboss.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DibConvert.h"
#include "FilterSupport.h"

namespace {

bool Relief(const CDIB* grey, CDIB* out, const CEmbossParams& p) {
  if (RGBQUAD* table = out->GetColorTable()) {
    const int count = std::min(256, out->GetColorCount());
    for (int i = 0; i < count; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  const double az = p.Azimuth * 0.017453292519943295, el = p.Elevation * 0.017453292519943295;
  const int Lx = int(std::cos(az) * std::cos(el) * 255.9), Ly = int(std::sin(az) * std::cos(el) * 255.9);
  const int Lz = int(std::sin(el) * 255.9);
  // The shade of level ground: with Nx and Ny zero the formula below reduces to Nz x Lz / Nz = Lz,
  // for example 127 at an elevation of 30 degrees (0.5 x 255.9, truncated).
  const BYTE background = BYTE(Lz & 0xFF);
  const int Nz = 1530 / std::max(1, p.Depth);
  const int64_t Nz2 = int64_t(Nz) * Nz, NzLz = int64_t(Nz) * Lz;
  const int w = grey->GetWidth(), h = grey->GetHeight();
  const size_t stride = size_t(out->GetStride());
  std::memset(out->GetScanLine(0), background, stride);
  std::memset(out->GetScanLine(h - 1), background, stride);
  for (int i = 1; i < h - 1; ++i) {
    const BYTE* a = grey->GetScanLine(i - 1);
    const BYTE* m = grey->GetScanLine(i);
    const BYTE* b = grey->GetScanLine(i + 1);
    BYTE* d = out->GetScanLine(i);
    d[0] = d[w - 1] = background;
    for (int j = 1; j < w - 1; ++j) {
      const int Nx = a[j - 1] + m[j - 1] + b[j - 1] - a[j + 1] - m[j + 1] - b[j + 1];
      const int Ny = b[j - 1] + b[j] + b[j + 1] - a[j - 1] - a[j] - a[j + 1];
      // Besides saving the square root, this keeps the division defined when a Depth above 1530
      // makes Nz zero.
      if (Nx == 0 && Ny == 0) {
        d[j] = background;
        continue;
      }
      const int64_t dot = int64_t(Nx) * Lx + int64_t(Ny) * Ly + NzLz;
      d[j] = dot < 0 ? 0 : BYTE(std::min(255.0, double(dot) / std::sqrt(double(Nx * Nx + Ny * Ny) + double(Nz2))));
    }
    if (p.Progress && p.Progress(p.ProgressData, i + 1, h) == 0) return false;
  }
  return true;
}

}  // namespace

CDIBHandle& CEmboss::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CEmbossParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int format = source->GetFormat();
  CDIBHandle grey = format == DIB_FORMAT_GREY8 ? source : ConvertDIBFormat(source, DIB_FORMAT_GREY8);
  if (grey.IsNull() || grey->GetBitCount() != 8) return out;
  CDIBHandle output = filters::NewDIBLike(grey);
  if (output.IsNull()) return out;
  if (!Relief(grey.Get(), output.Get(), *p)) return out;
  if (format != DIB_FORMAT_GREY8 && p->ConvertBack == 1) {
    output = ConvertDIBFormat(output, format);
    if (output.IsNull()) return out;
  }
  out = output;
  return out;
}
