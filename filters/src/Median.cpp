#include "Median.h"

#include <algorithm>
#include <cstring>

#include "FilterSupport.h"

namespace {

template <class T>
bool MedianRows(const CDIBHandle& source, const CDIBHandle& output, int shape, int first, int end,
                const CFilterParams& p) {
  const int w = source->GetWidth(), h = source->GetHeight();
  const int bits = source->GetBitCount(), samples = bits / (8 * int(sizeof(T)));
  const int channels = samples == 4 ? 3 : samples;
  static const int kSquare[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  static const int kPlus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  static const int kDiagonal[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const int(*window)[2] = shape == 0 ? kSquare : shape == 1 ? kPlus : kDiagonal;
  const int taps = shape == 0 ? 9 : 5;
  for (int y = first; y < end; ++y) {
    const T* rows[3] = {y > 0 ? reinterpret_cast<const T*>(source->GetScanLine(y - 1)) : nullptr,
                        reinterpret_cast<const T*>(source->GetScanLine(y)),
                        y + 1 < h ? reinterpret_cast<const T*>(source->GetScanLine(y + 1)) : nullptr};
    T* out = reinterpret_cast<T*>(output->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      T* o = out + size_t(x) * samples;
      const T* s = rows[1] + size_t(x) * samples;
      // The diagonal cross has no window at a corner: the pixel stays as it was.
      if (shape == 2 && corner && (w > 1 || h > 1)) {
        std::memcpy(o, s, sizeof(T) * size_t(samples));
        continue;
      }
      for (int c = 0; c < channels; ++c) {
        T values[9];
        int n = 0;
        for (int k = 0; k < taps; ++k) {
          const int xx = x + window[k][0], dy = window[k][1];
          if (xx < 0 || xx >= w || !rows[dy + 1]) continue;
          values[n++] = rows[dy + 1][size_t(xx) * samples + c];
        }
        std::nth_element(values, values + (n - 1) / 2, values + n);
        o[c] = values[(n - 1) / 2];
      }
      if (samples == 4) o[3] = s[3];
    }
    if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return false;
  }
  return true;
}

}  // namespace

bool CMedianParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CMedianParams*>(&other);
  return o && Shape == o->Shape;
}

CMedian::CMedian() { SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_GREY16, DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64}; }

CDIBHandle& CMedian::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CMedianParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  const int bits = source->GetBitCount();
  if ((bits != 8 && bits != 16 && bits != 24 && bits != 64) || p->Shape < 0 || p->Shape > 2) return out;
  const bool banded = !p->Target.IsNull();
  CDIBHandle output = banded ? p->Target : filters::NewDIBLike(source);
  if (output.IsNull() || output->GetBitCount() != bits || output->GetWidth() != source->GetWidth() ||
      output->GetHeight() != source->GetHeight())
    return out;
  const int h = source->GetHeight();
  const int first = banded ? std::clamp(p->FirstRow, 0, h) : 0;
  const int end = banded ? std::clamp(p->EndRow, first, h) : h;
  const bool ok = bits == 8 || bits == 24 ? MedianRows<BYTE>(source, output, p->Shape, first, end, *p)
                                          : MedianRows<WORD>(source, output, p->Shape, first, end, *p);
  if (ok) out = output;
  return out;
}
