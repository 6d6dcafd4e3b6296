/*
 * Warps an image by the projective map that four corners define, and maps single points through
 * the same map in either direction. Corners are first turned into fractions of a reference size
 * with y flipped; SquareToQuad then builds the map from the unit square, and Adjugate reverses it.
 * Run works backwards: for each output pixel it finds the source position, then samples there or
 * applies the rule for positions outside the source. It keeps the normalised corners in m_u and
 * m_v.
 */
#include "PerspectiveCorrection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "DibFactory.h"
#include "FilterSupport.h"
#include "SamplingKernels.h"

namespace {

// The unit square onto the quadrilateral (u_k, v_k): rows (a b c), (d e f), (g h 1).
struct Projective {
  double m[3][3];
  // w is zero on the line that the map sends to infinity, so results there can be infinite or NaN;
  // Run has to cope with both.
  void Map(double s, double t, double& x, double& y) const {
    const double w = m[2][0] * s + m[2][1] * t + m[2][2];
    x = (m[0][0] * s + m[0][1] * t + m[0][2]) / w;
    y = (m[1][0] * s + m[1][1] * t + m[1][2]) / w;
  }
};

// (0,0), (1,0), (1,1) and (0,1) go to corners 0, 1, 2 and 3 in that order. For a parallelogram su
// and sv are 0, so g and h vanish and the map is affine. D is the cross product of the two sides
// meeting at corner 2, and is zero when corners 1, 2 and 3 lie on one line.
Projective SquareToQuad(const double u[4], const double v[4]) {
  const double su = u[0] - u[1] + u[2] - u[3], sv = v[0] - v[1] + v[2] - v[3];
  const double du1 = u[1] - u[2], du2 = u[3] - u[2], dv1 = v[1] - v[2], dv2 = v[3] - v[2];
  const double D = du1 * dv2 - dv1 * du2;
  const double g = (su * dv2 - sv * du2) / D, h = (du1 * sv - dv1 * su) / D;
  return {{{u[1] - u[0] + g * u[1], u[3] - u[0] + h * u[3], u[0]},
           {v[1] - v[0] + g * v[1], v[3] - v[0] + h * v[3], v[0]},
           {g, h, 1.0}}};
}

// The inverse up to scale, which the projective division cancels.
Projective Adjugate(const Projective& p) {
  const auto& a = p.m;
  Projective r;
  r.m[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  r.m[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  r.m[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  r.m[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  r.m[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  r.m[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  r.m[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  r.m[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  r.m[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  return r;
}

// With a height of 100, y = 25 gives v = 0.75. Neither side of the size may be zero, as both
// divide here and in the callers.
void Normalise(SIZE size, const double x[4], const double y[4], double u[4], double v[4]) {
  for (int k = 0; k < 4; ++k) u[k] = x[k] / size.cx, v[k] = 1 - y[k] / size.cy;
}

void NormalisePoints(SIZE size, const POINT corners[4], double u[4], double v[4]) {
  double x[4], y[4];
  for (int k = 0; k < 4; ++k) x[k] = corners[k].x, y[k] = corners[k].y;
  Normalise(size, x, y, u, v);
}

// Checks the turn from each side to the next, using the tangent difference formula on their
// slopes; a vertical side counts as slope 1000.
bool IsValidQuad(const double u[4], const double v[4]) {
  double slope[4];
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    slope[k] = u[n] == u[k] ? 1000.0 : (v[n] - v[k]) / (u[n] - u[k]);
  }
  // A slope does not tell which way a side runs, so pi is added according to how sides 1-2 and 3-0
  // lean. After a level side, a side 1-2 of slope -10 leaning right gives -1.471 + pi = 1.670 and
  // passes; slope +10 gives 4.613 and is refused.
  const bool turned[4] = {u[1] < u[2], u[2] < u[1], u[3] > u[0], u[3] < u[0]};
  for (int k = 0; k < 4; ++k) {
    const double m1 = slope[k], m2 = slope[(k + 1) % 4];
    double theta = std::atan2(m2 - m1, m2 * m1 + 1);
    if (turned[k]) theta += M_PI;
    // The limit lies just above M_PI, so two sides in one straight line, which give exactly M_PI,
    // still pass.
    if (theta >= 3.1415927410125732) return false;
  }
  return true;
}

LONG RoundHalfUp(double v) { return LONG(v + 0.5); }

}  // namespace

// The point's y is used unflipped as t while the result is flipped back, so (0,0) lands on corner
// 0 and (cx,cy) on corner 2. Points are replaced in place.
void TransformPointsPerspective(SIZE size, const POINT corners[4], POINT* points, int count) {
  double u[4], v[4];
  NormalisePoints(size, corners, u, v);
  const Projective S = SquareToQuad(u, v);
  for (int n = 0; n < count; ++n) {
    double X, Y;
    S.Map(double(points[n].x) / size.cx, double(points[n].y) / size.cy, X, Y);
    points[n].x = RoundHalfUp(X * size.cx), points[n].y = RoundHalfUp(size.cy - Y * size.cy);
  }
}

// Here the flip is on the input instead, which makes this the inverse of
// TransformPointsPerspective up to rounding: corner 0 returns to (0,0).
void UntransformPointsPerspective(SIZE size, const POINT corners[4], POINT* points, int count) {
  double u[4], v[4];
  NormalisePoints(size, corners, u, v);
  const Projective T = Adjugate(SquareToQuad(u, v));
  for (int n = 0; n < count; ++n) {
    double X, Y;
    T.Map(double(points[n].x) / size.cx, double(size.cy - points[n].y) / size.cy, X, Y);
    points[n].x = RoundHalfUp(X * size.cx), points[n].y = RoundHalfUp(Y * size.cy);
  }
}

// The same map as TransformPointsPerspective, without rounding the corners or the results.
void TransformCoordsPerspective(SIZE size, const double cornerX[4], const double cornerY[4], double* xs, double* ys,
                                int count) {
  double u[4], v[4];
  Normalise(size, cornerX, cornerY, u, v);
  const Projective S = SquareToQuad(u, v);
  for (int n = 0; n < count; ++n) {
    double X, Y;
    S.Map(xs[n] / size.cx, ys[n] / size.cy, X, Y);
    xs[n] = X * size.cx, ys[n] = size.cy - Y * size.cy;
  }
}

CPerspectiveCorrection::CPerspectiveCorrection() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 2;
}

// An output rectangle takes precedence over an explicit size, which counts only if both its sides
// are non-zero.
SIZE CPerspectiveCorrection::GetOutputSize(const CDIBHandle& source, const CFilterParams* params) {
  const auto* p = dynamic_cast<const CPerspectiveCorrectionParams*>(params);
  if (p && p->useOutputRect) return {p->outputRect.right - p->outputRect.left, p->outputRect.bottom - p->outputRect.top};
  if (p && p->outputWidth != 0 && p->outputHeight != 0) return {p->outputWidth, p->outputHeight};
  return CImageFilter::GetOutputSize(source, params);
}

CDIBHandle& CPerspectiveCorrection::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* pp = filters::ParamsAs<CPerspectiveCorrectionParams>(params);
  // Fewer than four corners say nothing about the warp.
  if (source.IsNull() || !pp || pp->corners.size() < 4) return out;
  const CPerspectiveCorrectionParams& p = *pp;
  filters::CHeldSource held(*this, source);
  const double W = p.referenceRect.right - p.referenceRect.left, H = p.referenceRect.bottom - p.referenceRect.top;
  // Corners are measured against referenceRect, not the source, so the source may be just a part
  // of the picture. The rectangle must not be empty.
  for (int k = 0; k < 4; ++k) m_u[k] = p.corners[size_t(k)].first / W, m_v[k] = 1 - p.corners[size_t(k)].second / H;
  // A refused quadrilateral yields a plain copy at the source's own size, whatever GetOutputSize
  // would give.
  if (!p.alwaysApply && !IsValidQuad(m_u, m_v)) {
    CDIBFactory::GetInstance()->CopyDIB(out, source);
    return out;
  }
  const CDIB& src = *source.Get();
  const int bits = src.GetBitCount(), bytes = bits / 8, w = src.GetWidth(), h = src.GetHeight();
  const SIZE size = GetOutputSize(source, params);
  CDIBHandle output = filters::NewDIB(size.cx, size.cy, bits, src.GetColorCount(), src.GetColorTable(),
                                      src.GetFormat() == DIB_FORMAT_GREY16);
  if (output.IsNull()) return out;
  if (bits != 8 && bits != 24 && bits != 32 && bits != 64) return out;
  const int outW = size.cx, outH = size.cy;

  const Projective T = Adjugate(SquareToQuad(m_u, m_v));
  // ox and oy place an output pixel in the reference frame; sx and sy bring the mapped position
  // into the source. With corners (0,0), (W,0), (W,H), (0,H) and equal sizes of 100, row 30 gives
  // v = 0.3, t = 0.7 and y = 100 - 70 = 30, the same row.
  double RW = w, RH = h, ox = 0, oy = h - outH, sx = 0, sy = h;
  if (p.useOutputRect) {
    RW = W, RH = H, ox = p.outputRect.left, oy = RH - p.outputRect.bottom;
    sx = -p.sourceRect.left, sy = p.sourceRect.bottom;
  }
  const filters::Background bg = filters::MakeBackground(p.backgroundColor, p.transparentBackground != 0);
  const DWORD bg32 = bg.Pixel32(), bg24 = bg.Colour24();
  const UINT64 bg64 = bg.Pixel64();
  const bool bicubic = p.interpolation >= 2;
  // Keeping the original outside wins over edge blending.
  const bool edge = p.blendEdgesWithBackground && !p.keepOriginalOutside;
  const BOOL edgeMode = edge ? TRUE : FALSE, skip = p.skipTransparentNeighbours ? TRUE : FALSE;
  std::vector<const BYTE*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = src.GetScanLine(y);
  const BYTE* first = rows[0];
  // Taken from the row pointers so that it carries the sign of the row order, which the samplers
  // given only the first row need.
  const int stride = h > 1 ? int(rows[1] - rows[0]) : src.GetStride();
  auto clampRow = [&](int y) { return y < 0 ? 0 : y >= h ? h - 1 : y; };
  auto clampColumn = [&](int x) { return x < 0 ? 0 : x >= w ? w - 1 : x; };

  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
  const double lo = p.ProgressStart, hi = p.ProgressEnd;
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(outW) * outH))
  for (int r = 0; r < outH; ++r) {
    if (!loop.Running()) continue;
    BYTE* outRow = output->GetScanLine(r);
    for (int c = 0; c < outW; ++c) {
      double X, Y;
      T.Map((c + ox) / RW, (r + oy) / RH, X, Y);
      double x = X * RW + sx, y = sy - Y * RH;
      // NaN fails these comparisons and so counts as outside.
      bool inside = x >= 0 && x < w && y >= 0 && y < h;
      if (!inside && p.keepOriginalOutside) {
        // Each coordinate is replaced on its own: with x = -3 and y = 20.5 in column 7, the sample
        // is taken at (7, 20.5). The negated test also catches NaN.
        if (!(x >= 0 && x < w)) x = std::min(c, w - 1);
        if (!(y >= 0 && y < h)) y = std::min(r, h - 1);
        inside = true;
      }
      BYTE* o = outRow + size_t(c) * bytes;
      // Only bicubic sampling with blended edges goes on with an outside position, so the nearest
      // and bilinear branches below see inside ones.
      if (!inside && !(bicubic && edge)) {
        bg.Put(bits, o);
        continue;
      }
      if (!inside) {
        // Blended edges: an undefined position is background, a far one is held near the picture
        // (its footprint is background either way).
        if (std::isnan(x) || std::isnan(y)) {
          bg.Put(bits, o);
          continue;
        }
        // The limits also keep int(x) and int(y) defined, as a tiny denominator in Map can give
        // values no int holds.
        x = std::clamp(x, -4.0, double(w) + 4.0), y = std::clamp(y, -4.0, double(h) + 4.0);
      }
      auto nearest = [&] {
        std::memcpy(o, rows[size_t(clampRow(int(y)))] + size_t(clampColumn(int(x))) * bytes, size_t(bytes));
      };
      if (p.interpolation == 0) {
        nearest();
      } else if (!bicubic) {
        // The last row serves as its own lower neighbour.
        const int Y0 = int(y), Y1 = Y0 + 1 < h ? Y0 + 1 : Y0;
        if (bits == 8)
          SampleBilinearQuarter8(first, stride, w, h, x, y, o);
        else if (bits == 24)
          SampleBilinearQuarter24(first, stride, w, h, x, y, o);
        else if (bits == 32)
          SampleBilinear32(rows[size_t(Y0)], rows[size_t(Y1)], w, x, y, Y0, o);
        else
          SampleBilinear64(reinterpret_cast<const WORD*>(rows[size_t(Y0)]),
                           reinterpret_cast<const WORD*>(rows[size_t(Y1)]), w, x, y, Y0, reinterpret_cast<WORD*>(o));
      } else if (bits == 8) {
        SampleBicubic8(first, stride, w, h, x, y, edgeMode, bg.grey, o);
      } else if (bits == 24) {
        SampleBicubic24(first, stride, w, h, x, y, edgeMode, bg24, o);
      } else {
        const int Y0 = int(y);
        const BYTE* four[4];
        // Rows past the border repeat the edge row: Y0 = 0 takes rows 0, 0, 1 and 2 in a source of
        // three or more.
        for (int k = 0; k < 4; ++k) four[k] = rows[size_t(clampRow(Y0 - 1 + k))];
        const int took = bits == 32 ? SampleBicubic32(four, w, h, x, y, Y0, edgeMode, bg32, skip, o)
                                    : SampleBicubic64(reinterpret_cast<const WORD* const*>(four), w, h, x, y, Y0,
                                                      edgeMode, bg64, skip, reinterpret_cast<WORD*>(o));
        // The bicubic samplers for 32 and 64 bits may return 0, and the pixel is then filled from
        // the nearest sample.
        if (!took) nearest();
      }
    }
    // Rows finish out of order across threads, so progress follows the count of finished rows, not
    // r.
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (loop.HasCallback()) loop.Report(int(std::lround((double(finished) / outH * (hi - lo) + lo) * 100)), 100);
  }
  if (loop.Running()) out = output;
  return out;
}
