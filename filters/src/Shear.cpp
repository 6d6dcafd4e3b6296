/*
 * Slants a 24-bit picture by reading each output pixel from a source position shifted in
 * proportion to its distance from a pivot line. CWarpRun supplies the images and the row range,
 * ResolveWarp decides whether the position is usable, and the pixel is then either sampled with
 * the chosen interpolation or filled with background. A cancelled run leaves out empty.
 */
#include "Shear.h"

#include "FilterSupport.h"
#include "WarpFrame.h"

bool CShearParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CShearParams*>(&other);
  return o && Amount == o->Amount && PivotScale == o->PivotScale && Direction == o->Direction &&
         Interpolation == o->Interpolation && BackgroundColor == o->BackgroundColor;
}

CShear::CShear() {
  SupportedFormats = {DIB_FORMAT_BGR24};
  AlphaMode = 2;
}

CDIBHandle& CShear::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  filters::CWarpRun<CShearParams> run(*this, source, params, !source.IsNull() && source->GetBitCount() == 24, true, true);
  if (!run.ok) return out;
  const CShearParams* p = run.p;
  const filters::WarpSource& s = run.s;
  const CDIBHandle& output = run.output;
  const int first = run.first, end = run.end;
  const int w = s.width, h = s.height, outH = output->GetHeight();
  const double f = p->Amount * 0.003, scale = p->PivotScale * 0.002 + 1.0;
  // The pivot is the row or column that does not move. PivotScale 0 puts it in the middle; for h =
  // 600, PivotScale 250 gives scale 1.5 and gy = 450.
  const int gy = int(h * 0.5 * scale), gx = int(w * 0.5 * scale);
  for (int i = first; i < end; ++i) {
    BYTE* row = output->GetScanLine(i);
    for (int j = 0; j < w; ++j) {
      BYTE* o = row + j * 3;
      double xs = j, ys = i;
      // Direction 0 shifts whole rows sideways; other values shift columns vertically. With Amount
      // 100, f is 0.3, so a row 10 below gy in index order reads 3 pixels further along.
      if (p->Direction == 0)
        xs = j + (i - gy) * f;
      else
        ys = (j - gx) * f + i;
      // No keep-at-edge here: whatever leaves the picture is background.
      if (filters::ResolveWarp(xs, ys, j, i, w, h, true, true, false))
        filters::SampleWarp24(s, xs, ys, p->Interpolation, o);
      else
        filters::PutWarpBackground(p->BackgroundColor, 3, o);
    }
    if (p->Progress && p->Progress(p->ProgressData, i, outH) == 0) return out;
  }
  out = output;
  return out;
}
