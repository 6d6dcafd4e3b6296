/*
 * Bends an image into waves around a centre point. For each output pixel the code finds the place
 * to read from, shifted along the pixel's own radius by a sine of its angle, and shades it by the
 * same sine.
 */
#include "RadialWaves.h"

#include <cmath>

#include "FilterSupport.h"
#include "WarpFrame.h"

CRadialWaves::CRadialWaves() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32};
  AlphaMode = 2;
}

CDIBHandle& CRadialWaves::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  const int format = source.IsNull() ? 0 : source->GetFormat();
  filters::CWarpRun<CRadialWavesParams> run(*this, source, params, format == DIB_FORMAT_BGR24 || format == DIB_FORMAT_BGRA32,
                                false, false);
  if (!run.ok) return out;
  const CRadialWavesParams* p = run.p;
  const filters::WarpSource& s = run.s;
  const CDIBHandle& output = run.output;
  const int w = s.width, h = s.height;
  // The set-up in single precision, the geometry per pixel in double.
  const float cx = float(p->CenterX) * 0.001f * float(w), cy = float(p->CenterY) * 0.001f * float(h);
  const float D = std::sqrt(float(w) * float(w) + float(h) * float(h));
  // Amplitude counts ten-thousandths of the diagonal: 500 on an 800 x 600 image, whose diagonal is
  // 1000, gives 50 pixels.
  const float A = float(p->Amplitude) * 0.0001f * D;
  // A whole number of waves per turn, so the pattern closes without a seam where the angle jumps
  // from pi to -pi.
  const int n = 500 - p->WaveCountComplement;
  const float S = float(p->Shading);
  const bool moveH = p->MoveHorizontally != 0, moveV = p->MoveVertically != 0, keep = p->KeepAtEdge != 0;
  const bool ok = filters::WarpRows(w, h, *p, [&](int i) {
    BYTE* row = output->GetScanLine(i);
    for (int j = 0; j < w; ++j) {
      const double x = j - double(cx), y = i - double(cy);
      const double theta = std::atan2(y, x), d = std::sqrt(x * x + y * y);
      // Displacement and shading grow with the distance from the centre; at the centre itself both
      // are 0.
      const double sn = std::sin(n * theta), share = d / D;
      const int k = int(int(-S * sn) * share);
      const double moved = d + A * sn * share;
      double xs = double(float(std::cos(theta) * moved) + cx + 0.5f);
      double ys = double(float(std::sin(theta) * moved) + cy + 0.5f);
      const bool inside = filters::ResolveWarp(xs, ys, j, i, w, h, moveH, moveV, keep);
      filters::PutShadedWarp(s, inside, xs, ys, k, p->BackgroundColor, row + j * s.bytes);
    }
  });
  if (ok) out = output;
  return out;
}
