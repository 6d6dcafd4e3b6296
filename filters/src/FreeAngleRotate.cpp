/*
 * Rotates an image by a free angle, whole or one tile at a time, and tells callers the size of the
 * rotated picture and where points land in it. Run settles the geometry in a RotateJob, then
 * Rotate walks the output pixels, maps each back to a source position and samples there. The
 * sampler follows from bit depth and interpolation, with a separate banded path for 24-bit
 * bicubic. The output reaches the caller's handle only if the run was not cancelled.
 */
#include "FreeAngleRotate.h"

#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "BicubicRows.h"
#include "DibFactory.h"
#include "FilterSupport.h"
#include "SamplingKernels.h"

namespace {

const double kRadiansPerDegree = 0.017453292519943295;

// Truncates toward zero, taking values within 1e-9 of an integer as that integer: sin(180 degrees)
// is 1.2e-16, which would otherwise cost a whole row and column.
int SnappedTrunc(double v) {
  const double nearest = std::nearbyint(v);
  return std::fabs(v - nearest) < 1e-9 ? int(nearest) : int(v);
}

using filters::Background;
using filters::MakeBackground;

// `full` and `rot` are the sizes of the whole picture before and after rotation; `tile` is the
// part of `full` that `source` holds, and `area` the part of `rot` that `output` covers.
struct RotateJob {
  const CFreeAngleRotateParams* p;
  CDIBHandle source, output;
  SIZE full, rot;
  RECT tile, area;
};

bool Rotate(const RotateJob& job) {
  const CFreeAngleRotateParams& p = *job.p;
  const CDIB& src = *job.source.Get();
  const int bits = src.GetBitCount(), bytes = bits / 8, w = src.GetWidth(), h = src.GetHeight();
  const int outW = job.output->GetWidth(), outH = job.output->GetHeight();
  const Background bg = MakeBackground(p.BackgroundColor, p.TransparentBackground != 0);
  // Values other than 0 and 1 all sample bicubically, but only exactly 2 lets edge blending reach
  // pixels outside the picture.
  const bool bicubic = p.Interpolation != 0 && p.Interpolation != 1;
  const bool edges = p.BlendEdges != 0 && p.Interpolation == 2;
  const BOOL edgeMode = p.BlendEdges != 0 ? TRUE : FALSE;
  const float theta = -float(p.Angle * 0.0174532925);
  const float c = std::cos(theta), s = std::sin(theta);
  const float hw = float(job.full.cx) * 0.5f, hh = float(job.full.cy) * 0.5f;
  const float rw = float(job.rot.cx) * 0.5f, rh = float(job.rot.cy) * 0.5f;
  std::vector<const BYTE*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = src.GetScanLine(y);
  const BYTE* first = rows[0];
  // Measured between row pointers, so it carries the sign of the memory order; a single row has no
  // neighbour to measure from.
  const int stride = h > 1 ? int(rows[1] - rows[0]) : src.GetStride();
  const DWORD bg32 = bg.Pixel32(), bg24 = bg.Colour24();
  const UINT64 bg64 = bg.Pixel64();
  auto clampRow = [&](int y) { return y < 0 ? 0 : y >= h ? h - 1 : y; };

  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
  const float left = float(job.tile.left), bottom = float(job.full.cy - job.tile.bottom);
  if (bits == 24 && bicubic) {
    // Bands of rows, a strip of columns at a time: the source rows that a strip's footprints read
    // stay in the caches from one row of the band to the next, where the whole slanted line of a
    // row would not. A strip starts at the running column offset of its first pixel, which is
    // exact while the offsets are whole steps of single precision.
    // Bands go to whichever thread is free, except that thread 0, which asks the progress
    // callback, takes the first band itself however late it starts.
    const float dx = float(job.area.left) - rw;
    constexpr int kBand = 16;
    const int strip = std::fabs(dx) + float(outW) < float(1 << 22) ? 256 : outW;
    // Rounded up: 100 rows make 7 bands, the last of 4 rows.
    const int bands = (outH + kBand - 1) / kBand;
    // Band 0 is reserved for thread 0, so the shared counter starts at 1; a lone thread is thread
    // 0 and runs the bands in order.
    std::atomic<int> next{1};
#pragma omp parallel if (filters::WorthATeam(int64_t(outW) * outH))
    for (int band = omp_get_thread_num() == 0 ? 0 : next.fetch_add(1); band < bands; band = next.fetch_add(1)) {
      if (!loop.Running()) break;
      const int top = band * kBand, end = std::min(outH, top + kBand);
      for (int x0 = 0; x0 < outW; x0 += strip)
        for (int i = top; i < end; ++i) {
          const float dy = float(job.rot.cy - job.area.bottom + i) - rh;
          const filters::RotateRow24 row{first, stride, w, h, c, s, dx + float(x0), dy, hw, hh, left, bottom,
                                         edges, edgeMode, bg24, bg.bgr};
          filters::RotateRowBicubic24(row, std::min(strip, outW - x0), job.output->GetScanLine(i) + size_t(x0) * 3);
        }
      // A row is finished only when its last strip is, so the band's rows are counted after the
      // strip loop.
      for (int i = top; i < end; ++i) {
        const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (loop.HasCallback()) loop.Report(finished, outH);
      }
    }
    return loop.Running();
  }
#pragma omp parallel for schedule(dynamic, 8) if (filters::WorthATeam(int64_t(outW) * outH))
  for (int i = 0; i < outH; ++i) {
    // An OpenMP loop cannot be left early, so a cancelled run skips its remaining rows.
    if (!loop.Running()) continue;
    BYTE* out = job.output->GetScanLine(i);
    const float dy = float(job.rot.cy - job.area.bottom + i) - rh;
    float dx = float(job.area.left) - rw;
    for (int j = 0; j < outW; ++j, dx += 1.0f) {
      // Turns the offset from the rotated centre back into the source, then moves it from the
      // picture's centre to the tile's origin. At angle 0 without tiles c = 1 and s = 0, so xs = j
      // - rw + hw = j.
      const float xs = c * dx + s * dy + hw - left;
      const float ys = c * dy - s * dx + hh - bottom;
      const long px = std::lrint(xs), py = std::lrint(ys);
      // Judged by the nearest pixel: xs = -0.4 rounds to column 0 and still counts as inside.
      const bool outside = px < 0 || px >= w || py < 0 || py >= h;
      BYTE* o = out + size_t(j) * bytes;
      auto writeBackground = [&] { bg.Put(bits, o); };
      auto copySource = [&] { std::memcpy(o, rows[size_t(py)] + size_t(px) * bytes, size_t(bytes)); };
      // Past this test only the bicubic branches can meet an outside position, because `edges`
      // requires Interpolation 2; the nearest copy and the bilinear row lookups rely on that.
      if (outside && !edges) {
        writeBackground();
        continue;
      }
      if (p.Interpolation == 0) {
        copySource();
      } else if (!bicubic) {
        const int y0 = int(ys), y1 = y0 + 1 < h ? y0 + 1 : y0;
        if (bits == 8)
          SampleBilinearQuarter8(first, stride, w, h, xs, ys, o);
        else if (bits == 24)
          SampleBilinearQuarter24(first, stride, w, h, xs, ys, o);
        else if (bits == 32)
          SampleBilinear32(rows[size_t(y0)], rows[size_t(y1)], w, xs, ys, y0, o);
        else
          SampleBilinear64(reinterpret_cast<const WORD*>(rows[size_t(y0)]),
                           reinterpret_cast<const WORD*>(rows[size_t(y1)]), w, xs, ys, y0,
                           reinterpret_cast<WORD*>(o));
      } else if (bits == 8) {
        SampleBicubic8(first, stride, w, h, xs, ys, edgeMode, bg.grey, o);
      } else if (bits == 24) {
        SampleBicubic24(first, stride, w, h, xs, ys, edgeMode, bg24, o);
      } else {
        const int y0 = int(ys);
        const BYTE* four[4];
        // The footprint's rows y0 - 1 to y0 + 2, with rows beyond the picture replaced by its
        // first or last: y0 = 9 of 10 rows gives 8, 9, 9, 9.
        for (int k = 0; k < 4; ++k) four[k] = rows[size_t(clampRow(y0 - 1 + k))];
        int took;
        if (bits == 32) {
          took = SampleBicubic32(four, w, h, xs, ys, y0, edgeMode, bg32, p.SkipTransparent ? TRUE : FALSE, o);
        } else {
          const WORD* four16[4];
          for (int k = 0; k < 4; ++k) four16[k] = reinterpret_cast<const WORD*>(four[k]);
          took = SampleBicubic64(four16, w, h, xs, ys, y0, edgeMode, bg64, p.SkipTransparent ? TRUE : FALSE,
                                 reinterpret_cast<WORD*>(o));
        }
        // A declined footprint takes the nearest pixel, or the background beyond the picture.
        if (!took) outside ? writeBackground() : copySource();
      }
    }
    const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
    if (loop.HasCallback()) loop.Report(finished, outH);
  }
  return loop.Running();
}

}  // namespace

// Folds the angle into the first quadrant where sine and cosine would differ in sign, since the
// extents must add up; between 180 and 270 both are negative and the absolute value suffices. 100
// x 50 at 120 degrees uses 60 and gives 93 x 111. One turn is added at most, so the angle is
// expected within a turn either way.
SIZE GetRotatedBoundingSize(SIZE size, double angle) {
  double a = angle;
  if (a < 0) a += 360;
  if (a > 90 && a < 180)
    a = 180 - a;
  else if (a >= 270)
    a = 360 - a;
  const double s = std::sin(a * kRadiansPerDegree), c = std::cos(a * kRadiansPerDegree);
  return SIZE{std::abs(SnappedTrunc(size.cx * c + size.cy * s)), std::abs(SnappedTrunc(size.cy * c + size.cx * s))};
}

// Rotates the points in place about the picture's centre, in coordinates that count from the top.
// For 100 x 50 at 90 degrees the rotated size is 50 x 100, and (0, 0) moves to (50, 0).
void MapPointsToRotatedImage(SIZE size, double angle, POINT* points, int count) {
  double b = -angle;
  if (b < 0) b = 360 - angle;
  const double s = std::sin(b * kRadiansPerDegree), c = std::cos(b * kRadiansPerDegree);
  const SIZE rotated = GetRotatedBoundingSize(size, b);
  const int cxs = (size.cx + 1) / 2, cys = (size.cy + 1) / 2, cxd = (rotated.cx + 1) / 2, cyd = (rotated.cy + 1) / 2;
  for (int k = 0; k < count; ++k) {
    const double x = points[k].x - cxs, y = points[k].y - cys;
    // The added 0.5 makes the truncation round to nearest for results that are not negative.
    points[k].x = SnappedTrunc(y * s + x * c + cxd + 0.5);
    points[k].y = SnappedTrunc(y * c - x * s + cyd + 0.5);
  }
}

CFreeAngleRotate::CFreeAngleRotate() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 2;
}

SIZE CFreeAngleRotate::GetOutputSize(const CDIBHandle& source, const CFilterParams* params) {
  const auto* p = dynamic_cast<const CFreeAngleRotateParams*>(params);
  if (source.IsNull()) return SIZE{0, 0};
  const SIZE size{source->GetWidth(), source->GetHeight()};
  return p ? GetRotatedBoundingSize(size, p->Angle) : size;
}

CDIBHandle& CFreeAngleRotate::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CFreeAngleRotateParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  RotateJob job;
  job.p = p;
  // The 8- and 24-bit samplers step from row 0 by the stride.
  job.source = MakeContiguousDIB(source);
  if (job.source.IsNull()) return out;
  job.full = p->SourceTile ? SIZE{p->FullSize.first, p->FullSize.second}
                           : SIZE{source->GetWidth(), source->GetHeight()};
  job.rot = GetRotatedBoundingSize(job.full, p->Angle);
  job.tile = p->SourceTile ? p->SourceTileRect : RECT{0, 0, job.full.cx, job.full.cy};
  job.area = p->OutputTile ? p->OutputTileRect : RECT{0, 0, job.rot.cx, job.rot.cy};
  const int outW = job.area.right - job.area.left, outH = job.area.bottom - job.area.top;
  const int bits = source->GetBitCount();
  if (bits != 8 && bits != 24 && bits != 32 && bits != 64) return out;
  // A Target given by the caller is written directly, and Rotate takes its loop bounds from that
  // image's own size; a cancelled run leaves the rows done so far in it.
  job.output = p->Target.IsNull() ? filters::NewDIB(outW, outH, bits, source->GetColorCount(),
                                                    source->GetColorTable(), source->GetFormat() == DIB_FORMAT_GREY16)
                                  : p->Target;
  if (job.output.IsNull() || job.output->GetBitCount() != bits) return out;
  if (Rotate(job)) out = job.output;
  return out;
}
