// The region demosaic: the RAW mosaic (or a rectangle of it, copied out first) through the
// processor's CDemosaik; the result carries the demosaiced mark.
#include <atomic>
#include <cmath>
#include <cstring>

#include <omp.h>

#include "Demosaik.h"
#include "DevelopProcessor.h"
#include "DibFactory.h"

// The rectangle path copies rows into a new image of the same bit depth, while the whole-image
// path works on the source handle itself. Both then share one set-up of the demosaic parameters.
// As out is released first and assigned only on success, a null result stands for bad input,
// cancellation or a failed stage.
CDIBHandle& CDevelopProcessor::DemosaicRegion(CDIBHandle& out, CDIBHandle source, const RECT& rect,
                                              const CDevelopParams& params, int32_t value, int32_t wholeImage) {
  out.Release();
  if (source.IsNull()) return out;
  CDIBHandle work;
  if (wholeImage) {
    work = source;
    // An image that already carries the mark goes back as it is, so a repeated call does not
    // demosaic twice.
    if (work->GetAttributes() & DevelopMarkDemosaiced) {
      out = work;
      return out;
    }
  } else {
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const int sourceHeight = source->GetHeight();
    // A rectangle must lie inside the mosaic: the copy reads whole rows of it.
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 || rect.right > source->GetWidth() ||
        rect.bottom > sourceHeight)
      return out;
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (!factory) return out;
    factory->GetDIB(work, width, height, source->GetBitCount(), 0, nullptr, nullptr, FALSE, 0,
                    source->GetAttributes());
    if (work.IsNull()) return out;
    const size_t bytes = size_t(width) * size_t(source->GetBitCount() / 8);
    const size_t offset = size_t(rect.left) * size_t(source->GetBitCount() / 8);
    std::atomic<int32_t> cancelled{0};
    const int32_t percent = int32_t(std::lround(params.ProgressStart * 100.0));
#pragma omp parallel for schedule(static)
    for (int i = 0; i < height; ++i) {
      if (cancelled.load(std::memory_order_relaxed)) continue;
      // An OpenMP loop cannot be left early, so a callback result of 0 sets the flag and the
      // remaining rows are skipped. Only thread 0 calls the callback.
      if (omp_get_thread_num() == 0 && i % 100 == 0 && params.Progress &&
          params.Progress(params.ProgressData, percent, 100) == 0)
        cancelled = 1;
      std::memcpy(work->GetScanLine(i), source->GetScanLine(sourceHeight - rect.bottom + i) + offset, bytes);
    }
    if (cancelled) return out;
  }
  const RAWRenderInput& in = m_source.RAWInput;
  CDemosaikParams demosaic;
  demosaic.AllowConversion = 0;
  demosaic.FirstRow = 0;
  // Rows are counted in units of RowFactor: a height of 3000 with a factor of 2 gives 1500. A
  // factor of zero or less counts as 1.
  demosaic.EndRow = work->GetHeight() / (in.RowFactor > 0 ? in.RowFactor : 1);
  demosaic.Progress = params.Progress;
  demosaic.ProgressData = params.ProgressData;
  demosaic.ProgressStart = params.ProgressStart;
  demosaic.ProgressEnd = params.ProgressEnd;
  const int32_t settings[6] = {in.MosaicPattern, m_source.DemosaicMode, value, in.RowFactor, in.ColumnFactor,
                               in.MosaicColors};
  std::memcpy(demosaic.Settings, settings, sizeof settings);
  for (int k = 0; k < 4; ++k) demosaic.Gains[k] = in.DemosaicGains[k];
  demosaic.Flags = 1;
  CDIBHandle result;
  m_demosaic->Apply(result, work, &demosaic);
  if (result.IsNull()) return out;
  result->AddAttributes(DevelopMarkDemosaiced);
  out = result;
  return out;
}
