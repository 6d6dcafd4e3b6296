// What the warp filters share: where an output pixel's mapped source position lands (an axis
// outside the picture falls back to the unwarped coordinate or takes the background) and the
// sampling of 24-bit sources.
#pragma once

#include <cstring>

#include <algorithm>

#include "Dib.h"
#include "FilterParams.h"
#include "FilterSupport.h"
#include "SamplingKernels.h"

namespace filters {

struct WarpSource {
  const BYTE* first;  // row 0
  int stride;         // from one stored row to the next
  int width, height, bytes;
};

inline WarpSource MakeWarpSource(const CDIB& source) {
  const int h = source.GetHeight();
  const BYTE* first = source.GetScanLine(0);
  const int stride = h > 1 ? int(source.GetScanLine(1) - first) : source.GetStride();
  return {first, stride, source.GetWidth(), h, source.GetBitCount() / 8};
}

// Resolves the mapped position of output pixel (j, i) in place; false when it takes the
// background. A not-a-number coordinate is outside.
inline bool ResolveWarp(double& xs, double& ys, int j, int i, int width, int height, bool moveH, bool moveV,
                        bool keepAtEdge) {
  if (!moveH) xs = j;
  if (!moveV) ys = i;
  if (!(xs >= 0.0 && xs < width)) {
    if (!keepAtEdge) return false;
    xs = j;
  }
  if (!(ys >= 0.0 && ys < height)) {
    if (!keepAtEdge) return false;
    ys = i;
  }
  return true;
}

inline const BYTE* NearestPixel(const WarpSource& s, double xs, double ys) {
  return s.first + ptrdiff_t(int(ys)) * s.stride + ptrdiff_t(int(xs)) * s.bytes;
}

// 24-bit sampling: 0 nearest, 1 bilinear, any other bicubic (no background).
inline void SampleWarp24(const WarpSource& s, double xs, double ys, int interpolation, BYTE* out) {
  if (interpolation == 0)
    std::memcpy(out, NearestPixel(s, xs, ys), 3);
  else if (interpolation == 1)
    SampleBilinear24(s.first, s.stride, s.width, s.height, xs, ys, out);
  else
    SampleBicubic24(s.first, s.stride, s.width, s.height, xs, ys, FALSE, 0, out);
}

// B, G, R of the COLORREF; alpha 255 with four bytes.
inline void PutWarpBackground(COLORREF colour, int bytes, BYTE* out) {
  out[0] = BYTE(colour >> 16), out[1] = BYTE(colour >> 8), out[2] = BYTE(colour);
  if (bytes == 4) out[3] = 255;
}

// The output of a warp: the caller's target (of the source's size and bit count, or the run
// fails), else a new image like the source (`withTable`: with its colour table). With a target,
// `bandRows` limits the rows to the record's range; otherwise every row is computed.
inline bool WarpOutput(const CDIBHandle& source, const CFilterParams& p, bool withTable, bool bandRows,
                       CDIBHandle& output, int& first, int& end) {
  const int h = source->GetHeight();
  const bool target = !p.Target.IsNull();
  output = target ? p.Target : NewDIBLike(source, withTable);
  if (output.IsNull() || output->GetWidth() != source->GetWidth() || output->GetHeight() != h ||
      output->GetBitCount() != source->GetBitCount())
    return false;
  first = target && bandRows ? std::clamp(p.FirstRow, 0, h) : 0;
  end = target && bandRows ? std::clamp(p.EndRow, first, h) : h;
  return true;
}

// The common start of a warp's run: the record as P, the source held, the layout accepted
// (`accepted`) and the output with its rows; `ok` says whether the run can go on.
template <class P>
struct CWarpRun {
  CWarpRun(CImageFilter& filter, const CDIBHandle& source, CFilterParams* params, bool accepted, bool withTable,
           bool bandRows)
      : p(ParamsAs<P>(params)), held(filter, source) {
    ok = p && accepted && WarpOutput(source, *p, withTable, bandRows, output, first, end);
    if (ok) s = MakeWarpSource(*source.Get());
  }
  P* p;
  CHeldSource held;
  CDIBHandle output;
  int first = 0, end = 0;
  WarpSource s{};
  bool ok = false;
};

// The ripple and radial waves' pixel: the nearest source pixel brightened by `k` (alpha as it
// is), or the background without offset.
inline void PutShadedWarp(const WarpSource& s, bool inside, double xs, double ys, int k, COLORREF background,
                          BYTE* out) {
  if (!inside) {
    PutWarpBackground(background, s.bytes, out);
    return;
  }
  const BYTE* px = NearestPixel(s, xs, ys);
  for (int c = 0; c < 3; ++c) out[c] = ClampByte(px[c] + k);
  if (s.bytes == 4) out[3] = px[3];
}

// Every row of a warp not run in bands, on OpenMP threads with the cancel rule; `row(i)` does
// one row. False when cancelled.
template <class F>
bool WarpRows(int width, int height, const CFilterParams& p, F&& row) {
  CLoopProgress loop(p.Progress, p.ProgressData);
#pragma omp parallel for schedule(static) if (WorthATeam(int64_t(width) * height))
  for (int i = 0; i < height; ++i) {
    if (!loop.Running()) continue;
    row(i);
    if (loop.HasCallback()) loop.Report(i, height);
  }
  return loop.Running();
}

}  // namespace filters
