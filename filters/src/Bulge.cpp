/*
 * Magnifies or shrinks a disc of a 24-bit picture about a chosen centre. Each output pixel inside
 * the disc is traced back to a source position at the same angle but a different distance, which
 * ResolveWarp accepts or rejects before it is sampled. Pixels outside are copied. The result
 * reaches out only after the last row, so a cancelled run leaves it empty.
 */
#include "Bulge.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FilterSupport.h"
#include "WarpFrame.h"

bool CBulgeParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CBulgeParams*>(&other);
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Radius == o->Radius && Strength == o->Strength &&
         MoveHorizontally == o->MoveHorizontally && MoveVertically == o->MoveVertically &&
         KeepAtEdge == o->KeepAtEdge && BackgroundColor == o->BackgroundColor && Interpolation == o->Interpolation;
}

CBulge::CBulge() {
  SupportedFormats = {DIB_FORMAT_BGR24};
  AlphaMode = 2;
}

CDIBHandle& CBulge::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  filters::CWarpRun<CBulgeParams> run(*this, source, params, !source.IsNull() && source->GetBitCount() == 24, true, true);
  if (!run.ok) return out;
  const CBulgeParams* p = run.p;
  const filters::WarpSource& s = run.s;
  const CDIBHandle& output = run.output;
  const int first = run.first, end = run.end;
  const int w = s.width, h = s.height;
  // Centre and radius are in thousandths, of the width and height and of the diagonal: CenterX 500
  // on a 200-pixel width gives 100.
  const double cx = p->CenterX * 0.001 * w, cy = p->CenterY * 0.001 * h;
  const double R = std::sqrt(double(w) * w + double(h) * h) * p->Radius * 0.001;
  const double f = std::fabs(p->Strength * 0.0003);
  // Scales both curves below so that distance R maps to R and the disc joins its surroundings
  // without a step. With Strength 0 this divides by zero, but every pixel is then copied and t
  // goes unused.
  const double t = R / std::log(f * R + 1.0);
  const int icx = int(cx), icy = int(cy), iR = int(R);
  const bool moveH = p->MoveHorizontally != 0, moveV = p->MoveVertically != 0, keep = p->KeepAtEdge != 0;
  for (int i = first; i < end; ++i) {
    BYTE* row = output->GetScanLine(i);
    const BYTE* srcRow = source->GetScanLine(i);
    for (int j = 0; j < w; ++j) {
      BYTE* o = row + j * 3;
      const double x = j - cx, y = i - cy, d = std::sqrt(x * x + y * y);
      if ((std::abs(j - icx) >= iR && std::abs(i - icy) >= iR) || d >= R || p->Strength == 0) {
        std::memcpy(o, srcRow + j * 3, 3);
        continue;
      }
      const double theta = std::atan2(y, x);
      // Strength above 0 pulls the sample towards the centre and so magnifies; below 0 pushes it
      // outwards. For Strength 100 and R 1000, f is 0.03 and t about 291, so a pixel at distance
      // 500 reads from about 152.
      const double P = p->Strength < 0 ? std::log(d * f + 1.0) * t : (std::pow(2.7182818, d / t) - 1.0) / f;
      double xs = std::cos(theta) * P + cx, ys = std::sin(theta) * P + cy;
      if (filters::ResolveWarp(xs, ys, j, i, w, h, moveH, moveV, keep))
        filters::SampleWarp24(s, xs, ys, p->Interpolation, o);
      else
        filters::PutWarpBackground(p->BackgroundColor, 3, o);
    }
    if (p->Progress && p->Progress(p->ProgressData, i, h) == 0) return out;
  }
  out = output;
  return out;
}
