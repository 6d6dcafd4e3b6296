/*
 * Twists a 24-bit picture around a centre, strongest in the middle and fading to nothing at the
 * edge of a circle. For each output pixel inside the circle, Run rotates its position about the
 * centre and copies the nearest source pixel from there, or background if ResolveWarp rejects the
 * position. Pixels outside are copied straight across. CWarpRun supplies the images and the row
 * range, and out is set only once that range is complete.
 */
#include "Swirl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FilterSupport.h"
#include "WarpFrame.h"

bool CSwirlParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CSwirlParams*>(&other);
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Radius == o->Radius && Amount == o->Amount &&
         Falloff == o->Falloff && MoveHorizontally == o->MoveHorizontally && MoveVertically == o->MoveVertically &&
         KeepAtEdge == o->KeepAtEdge && BackgroundColor == o->BackgroundColor;
}

CSwirl::CSwirl() {
  SupportedFormats = {DIB_FORMAT_BGR24};
  AlphaMode = 2;
}

CDIBHandle& CSwirl::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  filters::CWarpRun<CSwirlParams> run(*this, source, params, !source.IsNull() && source->GetBitCount() == 24, true, true);
  if (!run.ok) return out;
  const CSwirlParams* p = run.p;
  const filters::WarpSource& s = run.s;
  const CDIBHandle& output = run.output;
  const int first = run.first, end = run.end;
  const int w = s.width, h = s.height;
  const int cx = int(float(std::clamp(p->CenterX, 0, 1000)) * 0.001f * float(w));
  const int cy = int(float(std::clamp(p->CenterY, 0, 1000)) * 0.001f * float(h));
  const double R = std::sqrt(double(w) * w + double(h) * h) * std::clamp(p->Radius, 0, 1000) * 0.001;
  const int T = int(R);
  const int amount = std::clamp(p->Amount, -200, 200);
  // The factor is about pi / 200, so Amount 100 turns the centre by a quarter turn and the limit
  // of 200 by a half turn.
  const double a = std::abs(amount) * 0.015707963705062868;
  const int power = std::clamp(p->Falloff, 1, 100);
  const bool moveH = p->MoveHorizontally != 0, moveV = p->MoveVertically != 0, keep = p->KeepAtEdge != 0;
  for (int i = first; i < end; ++i) {
    BYTE* row = output->GetScanLine(i);
    const BYTE* srcRow = source->GetScanLine(i);
    for (int j = 0; j < w; ++j) {
      BYTE* o = row + j * 3;
      const int x = j - cx, y = i - cy;
      const double d = std::sqrt(double(x) * x + double(y) * y);
      // Copying directly avoids trigonometry where nothing moves. The d >= R test also catches
      // Radius 0, where R is 0, so the division d / R below never has a zero divisor.
      if ((std::abs(x) >= T && std::abs(y) >= T) || d >= R || amount == 0) {
        std::memcpy(o, srcRow + j * 3, 3);
        continue;
      }
      const double theta = std::atan2(double(y), double(x));
      // The cosine falls from 1 at the centre to almost 0 at R, so the twist meets the untouched
      // surroundings without a visible step. A higher power concentrates it near the centre. At d
      // = R / 2 with Falloff 2, g is 0.707 squared, or 0.5, so Amount 100 turns by an eighth of a
      // circle.
      const double g = std::pow(std::cos(d / R * 1.5707963249999999), power);
      // The sign of Amount selects only the direction; its size is already in a.
      const double turned = amount > 0 ? theta + g * a : theta - g * a;
      double xs = std::cos(turned) * d + cx + 0.5, ys = std::sin(turned) * d + cy + 0.5;
      if (filters::ResolveWarp(xs, ys, j, i, w, h, moveH, moveV, keep))
        std::memcpy(o, filters::NearestPixel(s, xs, ys), 3);
      else
        filters::PutWarpBackground(p->BackgroundColor, 3, o);
    }
    if (p->Progress && p->Progress(p->ProgressData, i, h) == 0) return out;
  }
  out = output;
  return out;
}
