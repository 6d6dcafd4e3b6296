/*
 * Draws concentric waves around a chosen centre by working backwards: for each output pixel it
 * computes the source position to read, displaced along the line from the centre. CWarpRun
 * supplies the parameters, source and output, and WarpRows drives the per-row lambda. The caller
 * receives the output only when WarpRows reports success; otherwise out stays empty.
 */
#include "Ripple.h"

#include <algorithm>
#include <cmath>

#include "FilterSupport.h"
#include "WarpFrame.h"

CRipple::CRipple() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32};
  AlphaMode = 2;
}

CDIBHandle& CRipple::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  const int format = source.IsNull() ? 0 : source->GetFormat();
  filters::CWarpRun<CRippleParams> run(*this, source, params, format == DIB_FORMAT_BGR24 || format == DIB_FORMAT_BGRA32,
                                false, false);
  if (!run.ok) return out;
  const CRippleParams* p = run.p;
  const filters::WarpSource& s = run.s;
  const CDIBHandle& output = run.output;
  const int w = s.width, h = s.height;
  const double cx = std::clamp(p->CenterX, 0, 1000) * 0.001 * w, cy = std::clamp(p->CenterY, 0, 1000) * 0.001 * h;
  const double D = std::sqrt(double(w) * w + double(h) * h);
  const double A = std::clamp(p->Amplitude, 1, 100) * D * 0.002;
  // Sizes scale with the diagonal D: at 800 by 600, D is 1000 and a Wavelength of 10 gives L = 4,
  // one full wave about every 25 pixels (2 * pi * L). The lower clamp keeps L above zero for d /
  // L.
  const double L = std::clamp(p->Wavelength, 1, 100) * D * 0.0004;
  const double S = std::clamp(p->Shading, 0, 100);
  const bool moveH = p->MoveHorizontally != 0, moveV = p->MoveVertically != 0, keep = p->KeepAtEdge != 0;
  const bool ok = filters::WarpRows(w, h, *p, [&](int i) {
    BYTE* row = output->GetScanLine(i);
    for (int j = 0; j < w; ++j) {
      const double x = j - cx, y = i - cy;
      const double theta = std::atan2(y, x), d = std::sqrt(x * x + y * y);
      const double sn = std::sin(d / L), moved = d + sn * A;
      // The shade comes from the same sine as the displacement, so the two stay in step; Shading
      // 50 gives values from -50 to 50.
      const int k = int(-S * sn);
      double xs = std::cos(theta) * moved + cx + 0.5, ys = std::sin(theta) * moved + cy + 0.5;
      const bool inside = filters::ResolveWarp(xs, ys, j, i, w, h, moveH, moveV, keep);
      filters::PutShadedWarp(s, inside, xs, ys, k, p->BackgroundColor, row + j * s.bytes);
    }
  });
  if (ok) out = output;
  return out;
}
