/*
 * Finds edges by handing the source to CConvolve with nine weights that sum to zero (8 x 1 - 8),
 * passing on the caller's progress callback and range.
 */
#include "EdgeDetect.h"

#include "Convolve.h"

CDIBHandle& CEdgeDetect::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  if (source.IsNull() || !params) return out;
  CConvolve convolve;
  CConvolveParams p;
  p.Kernel = {1, 1, 1, 1, -8, 1, 1, 1, 1};
  p.Divisor = 1;
  p.Bias = 0;
  p.KeepBorder = 0;
  p.Progress = params->Progress;
  p.ProgressData = params->ProgressData;
  p.ProgressStart = params->ProgressStart;
  p.ProgressEnd = params->ProgressEnd;
  return convolve.Apply(out, source, &p);
}
