/*
 * Filters an image by running CConvolve with one fixed kernel, passing on the caller's progress
 * callback.
 */
#include "Crosshatch.h"

#include "Convolve.h"

CDIBHandle& CCrosshatch::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  if (source.IsNull() || !params) return out;
  CConvolve convolve;
  CConvolveParams p;
  // Read as five rows of five, each row sums to 1, so the total is 5.
  p.Kernel = {1, 0, -1, 0, 1, 0, 0, 1, 0, 0, -1, 1, 1, 1, -1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 1};
  p.Progress = params->Progress;
  p.ProgressData = params->ProgressData;
  return convolve.Apply(out, source, &p);
}
