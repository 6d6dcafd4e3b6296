/*
 * Paints over parts of a picture with colour taken from around them. Run makes a copy or crop of
 * the source, then either follows a stroke with rays that carry source pixels from the stroke's
 * edge inwards, or fills a central circle with the mean colour outside it. A failed or cancelled
 * fill leaves `out` empty, since it is released first and set only on success.
 */
#include "OutsideIn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Crop.h"
#include "DibFactory.h"
#include "FilterSupport.h"

namespace {

struct StrokeFill {
  const CDIB* source;
  CDIB* output;
  int bytes;         // per pixel
  int rowOffset;     // source stored row of output row 0
  int columnOffset;  // source column of output column 0
  double R;
  int steps;
  double angularStep;

  // Step i paints i pixels from the stroke point and reads on the same ray at R + i / 8, at most R
  // + 1: with R = 10, step 4 reads at 10.5 and steps from 8 on at 11. Colour comes from the
  // source, so painted pixels are not picked up again. The ray ends once either position leaves
  // its image.
  void Ray(int x, int Y, double theta) const {
    const double c = std::cos(theta), s = std::sin(theta);
    const int sw = source->GetWidth(), sh = source->GetHeight(), ow = output->GetWidth(), oh = output->GetHeight();
    for (int i = 0; i < steps; ++i) {
      const int ox = x + int(i * c) - columnOffset, oy = Y + int(i * s) - rowOffset;
      const double d = R + std::min(i * 0.125, 1.0);
      const int sx = x + int(d * c), sy = Y + int(d * s);
      if (ox < 0 || oy < 0 || ox >= ow || oy >= oh || sx < 0 || sy < 0 || sx >= sw || sy >= sh) return;
      std::memcpy(output->GetScanLine(oy) + size_t(ox) * bytes, source->GetScanLine(sy) + size_t(sx) * bytes,
                  size_t(bytes));
    }
  }
  void Fan(int x, int Y, double phi, double half, bool bothWays) const {
    for (double a = -half; a < half; a += angularStep) {
      Ray(x, Y, phi + a);
      if (bothWays) Ray(x, Y, phi + a + 3.14159265358979323846);
    }
  }
};

bool FillStroke(const CDIB* source, CDIB* output, const COutsideInParams& p) {
  const int bits = source->GetBitCount();
  if (bits != 24 && bits != 64) return false;
  if (p.diameter <= 0 || p.points.empty()) return true;  // nothing to grow (a radius of 0 never ends)
  const bool whole = p.area.left == p.area.right || p.area.top == p.area.bottom;
  const int H = source->GetHeight();
  // The area counts rows from the top, stored rows run from the bottom: height 100 and bottom 80
  // put output row 0 at stored row 20.
  StrokeFill f{source, output, bits / 8, whole ? 0 : H - p.area.bottom, whole ? 0 : p.area.left,
               p.diameter * 0.5, 0, 0.0};
  f.steps = int(std::ceil(f.R));
  // Works out at about 1 / R radians, so neighbouring rays are about a pixel apart at the stroke's
  // edge: R = 10 gives 0.1, or 63 rays for a circle.
  f.angularStep = (0.31830987732601135 / (2.0 * f.R)) * 6.2831852999999995;
  // Column and stored row of a stroke point (y counted from the top).
  auto at = [&](size_t k) { return std::pair<int, int>{p.points[k].first, H - 1 - p.points[k].second}; };
  const size_t n = p.points.size();
  if (n < 3) {
    const auto [x, Y] = at(0);
    for (double theta = -3.1415926499999998; theta < 3.1415926499999998; theta += f.angularStep) f.Ray(x, Y, theta);
    return true;
  }
  auto direction = [&](size_t from, size_t to) {
    const auto [x0, y0] = at(from);
    const auto [x1, y1] = at(to);
    return std::atan2(double(y1 - y0), double(x1 - x0));
  };
  // Each end gets a fan of 100 degrees to either side of the direction pointing out of the stroke.
  f.Fan(at(0).first, at(0).second, direction(2, 0), 1.74532925, false);
  f.Fan(at(n - 1).first, at(n - 1).second, direction(n - 2, n - 1), 1.74532925, false);
  // Interior points one after another, so that overlapping rays end the same on any machine.
  for (size_t k = 2; k + 2 < n; ++k) {
    bool sameX = true, sameY = true;
    for (size_t j = k - 2; j <= k + 2; ++j) {
      sameX = sameX && p.points[j].first == p.points[k].first;
      sameY = sameY && p.points[j].second == p.points[k].second;
    }
    // A quarter turn from the line through the points two before and two after, so the rays run
    // across the stroke to both sides. Five points in one row or column need only 1 degree either
    // way, as neighbouring rays are parallel; otherwise it is 15.
    const double phi = direction(k + 2, k - 2) - 1.5707963249999999;
    f.Fan(at(k).first, at(k).second, phi, sameX || sameY ? 0.0174532925 : 0.2617993875, true);
  }
  return true;
}

bool FillCircle(CDIB* output, const COutsideInParams& p) {
  if (output->GetBitCount() != 24) return false;
  const int w = output->GetWidth(), h = output->GetHeight(), cx = w / 2, cy = h / 2;
  // For 300 x 400 the diagonal is 500 and r is 200. Distances are cut to whole numbers, and pixels
  // at exactly 200 are neither averaged nor painted.
  const int r = int(0.4 * std::sqrt(double(w) * w + double(h) * h));
  auto distance = [&](int x, int y) { return int(std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy))); };
  int64_t sum[3] = {0, 0, 0}, count = 0;
  for (int y = 0; y < h; ++y) {
    const BYTE* row = output->GetScanLine(y);
    for (int x = 0; x < w; ++x)
      if (distance(x, y) > r) {
        for (int c = 0; c < 3; ++c) sum[c] += row[3 * x + c];
        ++count;
      }
    if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return false;
  }
  if (count == 0) return true;  // no pixel outside: the copy stays
  BYTE mean[3];
  for (int c = 0; c < 3; ++c) mean[c] = BYTE(sum[c] / count);
  for (int y = 0; y < h; ++y) {
    BYTE* row = output->GetScanLine(y);
    for (int x = 0; x < w; ++x)
      if (distance(x, y) < r) std::memcpy(row + 3 * x, mean, 3);
    if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return false;
  }
  return true;
}

}  // namespace

COutsideIn::COutsideIn() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CDIBHandle& COutsideIn::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<COutsideInParams>(params);
  if (source.IsNull() || !p) return out;
  CDIBHandle output;
  if (p->area.left == p->area.right || p->area.top == p->area.bottom) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory) factory->CopyDIB(output, source);
  } else {
    CCrop crop;
    CCropParams cp;
    cp.Crop = p->area;
    crop.Run(output, source, &cp);
  }
  if (output.IsNull()) return out;
  const bool ok = p->strokeMode != 0 ? FillStroke(source.Get(), output.Get(), *p) : FillCircle(output.Get(), *p);
  if (ok) out = output;
  return out;
}
