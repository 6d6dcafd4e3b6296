/*
 * Applies a square integer kernel of odd side to each channel of a 24-bit picture, then divides,
 * adds a bias and clamps. Pixels whose footprint would leave the picture are computed from their
 * own value alone, and KeepBorder replaces them with the source pixels in a second pass. Both
 * passes share one progress object, and a cancel in either leaves out empty.
 */
#include "Convolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FilterSupport.h"

CDIBHandle& CConvolve::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CConvolveParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  // Other layouts would be read as 3-byte pixels beyond their rows.
  if (source->GetBitCount() != 24) return out;
  const int n = int(p->Kernel.size());
  // This also turns away an empty kernel, so k is at least 1 below.
  if (n % 2 == 0) return out;
  const int k = int(std::sqrt(double(n)));
  if (k % 2 == 0) return out;
  const int w = source->GetWidth(), h = source->GetHeight(), m = k / 2;
  if (w < k || h < k) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;

  int64_t total = 0;
  for (int32_t v : p->Kernel) total += v;
  const int32_t S = int32_t(total);
  // The unsigned comparison lets negative divisors through and treats 0 and 1 as unset, falling
  // back to the kernel sum, then to 1. Nine ones with Divisor 0 divide by 9; a kernel summing to 0
  // divides by 1.
  const int32_t divisor = uint32_t(p->Divisor) > 1u ? p->Divisor : uint32_t(S) > 1u ? S : 1;
  const int32_t bias = p->Bias;
  const int32_t* kernel = p->Kernel.data();
  const CDIB* s = source.Get();
  CDIB* d = output.Get();
  filters::CLoopProgress progress(p->Progress, p->ProgressData);
  auto finish = [&](int64_t sum) {
    if (divisor != 1) sum /= divisor;
    // Clamping in 64 bits first keeps a large sum from wrapping in the cast to int; -1 and 256
    // still count as out of range for ClampByte.
    return filters::ClampByte(int(std::clamp<int64_t>(sum + bias, -1, 256)));
  };
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
  for (int i = 0; i < h; ++i) {
    if (!progress.Running()) continue;
    const BYTE* in = s->GetScanLine(i);
    BYTE* o = d->GetScanLine(i);
    const bool borderRow = i < m || i >= h - m;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int64_t sum;
        if (borderRow || x < m || x >= w - m) {
          // Equals a footprint filled with this one pixel, so flat areas keep their level up to
          // the edge: nine ones over value 100 give 900 / 9 = 100.
          sum = int64_t(S) * in[x * 3 + c];
        } else {
          sum = 0;
          for (int a = 0; a < k; ++a) {
            const BYTE* row = s->GetScanLine(i - m + a) + (x - m) * 3 + c;
            const int32_t* kr = kernel + a * k;
            for (int b = 0; b < k; ++b) sum += int64_t(kr[b]) * row[b * 3];
          }
        }
        o[x * 3 + c] = finish(sum);
      }
    }
    progress.Report(i, h);
  }
  // Must follow the first pass, which has written the border too. As w is at least k = 2m + 1, the
  // left and right strips never overlap.
  if (p->KeepBorder && progress.Running()) {
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(w) * h))
    for (int i = 0; i < h; ++i) {
      if (!progress.Running()) continue;
      const BYTE* in = s->GetScanLine(i);
      BYTE* o = d->GetScanLine(i);
      if (i < m || i >= h - m) {
        std::memcpy(o, in, size_t(w) * 3);
      } else {
        std::memcpy(o, in, size_t(m) * 3);
        std::memcpy(o + size_t(w - m) * 3, in + size_t(w - m) * 3, size_t(m) * 3);
      }
      progress.Report(i, h);
    }
  }
  if (progress.Running()) out = output;
  return out;
}
