/*
 * Turns pixels at or below a brightness threshold black, and makes the others white or leaves them
 * as they were. Run handles 24-bit colour by the mean of the three channels and 8-bit grey by the
 * value itself. Rows are independent and run in parallel, sharing one progress object; if it has
 * stopped by the end, out stays empty.
 */
#include "Threshold.h"

#include <omp.h>

#include <algorithm>
#include <cmath>

#include "FilterSupport.h"

bool CThresholdParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CThresholdParams*>(&other);
  return o && Threshold == o->Threshold && KeepColour == o->KeepColour;
}

CThreshold::CThreshold() { SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_GREY8}; }

CDIBHandle& CThreshold::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CThresholdParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int format = source->GetFormat();
  // Another layout would come back unwritten.
  if (format != DIB_FORMAT_BGR24 && format != DIB_FORMAT_GREY8) return out;
  CDIBHandle output = filters::NewDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount());
  if (output.IsNull()) return out;
  // The threshold is not clamped: a negative one blackens nothing, and 255 or more blackens
  // everything.
  const int w = source->GetWidth(), h = source->GetHeight(), t = p->Threshold;
  const bool keep = p->KeepColour != 0;
  const int rowsPerThread = std::max(1, h / std::max(1, omp_get_max_threads()));
  // ProgressStart and ProgressEnd are fractions of a larger job, converted here to percent: 0.25
  // and 0.75 give start 25 and range 50.
  const int start = int(p->ProgressStart * 100.0), range = int(p->ProgressEnd * 100.0) - start;
  filters::CLoopProgress progress(p->Progress, p->ProgressData);
  const CDIB* s = source.Get();
  CDIB* d = output.Get();
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int i = 0; i < h; ++i) {
    // After a cancellation the remaining rows are passed over, since a parallel loop cannot break.
    // They stay unwritten, which is why output is handed over only while progress is running.
    if (!progress.Running()) continue;
    const BYTE* in = s->GetScanLine(i);
    BYTE* o = d->GetScanLine(i);
    if (format == DIB_FORMAT_BGR24) {
      for (int x = 0; x < w * 3; x += 3) {
        // The integer division rounds down, which can tip a pixel to black: 120, 130, 136 sums to
        // 386, giving 128, and is black at a threshold of 128.
        const int m = (in[x] + in[x + 1] + in[x + 2]) / 3;
        for (int c = 0; c < 3; ++c) o[x + c] = BYTE(m <= t ? 0 : keep ? in[x + c] : 255);
      }
    } else {
      for (int x = 0; x < w; ++x) o[x] = BYTE(in[x] <= t ? 0 : keep ? in[x] : 255);
    }
    if (i % 10 == 0 && progress.HasCallback())
      progress.Report(start + int(std::nearbyint(float(double(i) / rowsPerThread * range))), 100);
  }
  if (progress.Running()) out = output;
  return out;
}
