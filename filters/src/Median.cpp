#include "Median.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FilterSupport.h"

namespace {

using filters::Med3;
using filters::Med5;
using filters::Sort2;

// The samples of an inner row between its first and last pixel: `above`, `row` and `below` are
// the samples at the first sample of pixel 1, `S` samples per pixel, `n` samples. The square
// window sorts each column of three once (into `lo`, `mid`, `hi`, which hold kChunk + 2S
// entries: a piece of the row at a time, so that they stay in the first-level cache); its median
// is the middle of the largest low, the middle middle and the smallest high of the three columns.
constexpr int kChunk = 2048;

template <class T>
inline __attribute__((always_inline)) void InnerRowBody(int shape, const T* __restrict above, const T* __restrict row,
                                                         const T* __restrict below, int S, int n, T* __restrict out,
                                                         T* __restrict lo, T* __restrict mid, T* __restrict hi) {
  if (shape == 0) {
    for (int c0 = 0; c0 < n; c0 += kChunk) {
      const int c1 = std::min(n, c0 + kChunk);
      for (int i = c0 - S; i < c1 + S; ++i) {
        const T a = above[i], b = row[i], c = below[i];
        const T ab = std::min(a, b), AB = std::max(a, b);
        lo[i - c0 + S] = std::min(ab, c);
        hi[i - c0 + S] = std::max(AB, c);
        mid[i - c0 + S] = std::max(ab, std::min(AB, c));
      }
      for (int i = c0; i < c1; ++i) {
        const int l = i - c0, m = l + S, r = l + 2 * S;
        const T maxLo = std::max(std::max(lo[l], lo[m]), lo[r]);
        const T minHi = std::min(std::min(hi[l], hi[m]), hi[r]);
        out[i] = Med3(maxLo, Med3(mid[l], mid[m], mid[r]), minHi);
      }
    }
  } else if (shape == 1) {
    for (int i = 0; i < n; ++i) out[i] = Med5(row[i], row[i - S], row[i + S], above[i], below[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = Med5(row[i], above[i - S], above[i + S], below[i - S], below[i + S]);
  }
}

// The first or last row, between its first and last pixel: its one neighbouring row is `next`.
// The clipped windows hold 6 (square), 4 (plus) or 3 (diagonal) samples; the lower middle one.
template <class T>
inline __attribute__((always_inline)) void OuterRowBody(int shape, const T* __restrict row, const T* __restrict next,
                                                         int S, int n, T* __restrict out) {
  if (shape == 0) {
    for (int i = 0; i < n; ++i) {
      // Each half of three sorted; the third smallest of the two is the least of c, f and the
      // larger of each cross pair (a, e) and (b, d).
      T a = row[i - S], b = row[i], c = row[i + S], d = next[i - S], e = next[i], f = next[i + S];
      Sort2(a, b), Sort2(b, c), Sort2(a, b);
      Sort2(d, e), Sort2(e, f), Sort2(d, e);
      out[i] = std::min(std::min(c, f), std::min(std::max(a, e), std::max(b, d)));
    }
  } else if (shape == 1) {
    for (int i = 0; i < n; ++i) {
      T a = row[i], b = row[i - S], c = row[i + S], d = next[i];
      Sort2(a, b), Sort2(c, d), Sort2(a, c), Sort2(b, d), Sort2(b, c);
      out[i] = b;
    }
  } else {
    for (int i = 0; i < n; ++i) out[i] = Med3(row[i], next[i - S], next[i + S]);
  }
}

template <class T>
__attribute__((target("avx2"))) void InnerRowAvx2(int shape, const T* above, const T* row, const T* below, int S,
                                                  int n, T* out, T* lo, T* mid, T* hi) {
  InnerRowBody(shape, above, row, below, S, n, out, lo, mid, hi);
}
template <class T>
void InnerRowPortable(int shape, const T* above, const T* row, const T* below, int S, int n, T* out, T* lo, T* mid,
                      T* hi) {
  InnerRowBody(shape, above, row, below, S, n, out, lo, mid, hi);
}
template <class T>
__attribute__((target("avx2"))) void OuterRowAvx2(int shape, const T* row, const T* next, int S, int n, T* out) {
  OuterRowBody(shape, row, next, S, n, out);
}
template <class T>
void OuterRowPortable(int shape, const T* row, const T* next, int S, int n, T* out) {
  OuterRowBody(shape, row, next, S, n, out);
}

// Two inner rows of 8-bit samples at once (rows y and y + 1, from `r0` .. `r3`, the rows y - 1 ..
// y + 2 at the first sample of pixel 1): every column of four is sorted once in its middle pair,
// which both windows share, and their medians come straight from registers. Returns the samples
// done (a multiple of 32); the rest is left to InnerRowBody.
__attribute__((target("avx2"))) inline __m256i Min8(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
__attribute__((target("avx2"))) inline __m256i Max8(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); }
__attribute__((target("avx2"))) inline __m256i Median3x8(__m256i a, __m256i b, __m256i c) {
  return Max8(Min8(a, b), Min8(Max8(a, b), c));
}
__attribute__((target("avx2"))) inline __m256i At8(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) int SquarePairAvx2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
                                                    const uint8_t* r3, int S, int n, uint8_t* out1, uint8_t* out2,
                                                    const uint8_t* next1, const uint8_t* next2) {
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    if ((i & 63) == 0 && next1) {
      _mm_prefetch(reinterpret_cast<const char*>(next1 + i), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(next2 + i), _MM_HINT_T0);
    }
    // Per window: the largest low and smallest high so far, and the three middles.
    __m256i maxLo1, minHi1, maxLo2, minHi2, mid1[3], mid2[3];
    for (int k = 0; k < 3; ++k) {
      const int o = i + (k - 1) * S;
      const __m256i b = At8(r1 + o), c = At8(r2 + o);
      const __m256i p = Min8(b, c), q = Max8(b, c);
      const __m256i a = At8(r0 + o);
      const __m256i lo1 = Min8(a, p), hi1 = Max8(a, q);
      mid1[k] = Max8(p, Min8(a, q));
      maxLo1 = k == 0 ? lo1 : Max8(maxLo1, lo1);
      minHi1 = k == 0 ? hi1 : Min8(minHi1, hi1);
      const __m256i d = At8(r3 + o);
      const __m256i lo2 = Min8(d, p), hi2 = Max8(d, q);
      mid2[k] = Max8(p, Min8(d, q));
      maxLo2 = k == 0 ? lo2 : Max8(maxLo2, lo2);
      minHi2 = k == 0 ? hi2 : Min8(minHi2, hi2);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out1 + i),
                        Median3x8(maxLo1, Median3x8(mid1[0], mid1[1], mid1[2]), minHi1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out2 + i),
                        Median3x8(maxLo2, Median3x8(mid2[0], mid2[1], mid2[2]), minHi2));
  }
  return i;
}

// One pixel by its clipped window: the value of rank (n - 1) / 2 of the n samples gathered.
template <class T>
void EdgePixel(const T* const rows[3], int x, int y, int w, int h, int shape, int samples, int channels, T* o) {
  static const int kSquare[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  static const int kPlus[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  static const int kDiagonal[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const int(*window)[2] = shape == 0 ? kSquare : shape == 1 ? kPlus : kDiagonal;
  const int taps = shape == 0 ? 9 : 5;
  const T* s = rows[1] + size_t(x) * samples;
  // The diagonal cross has no window at a corner: the pixel stays as it was.
  const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
  if (shape == 2 && corner && (w > 1 || h > 1)) {
    std::memcpy(o, s, sizeof(T) * size_t(samples));
    return;
  }
  if (shape == 0 && rows[0] && rows[2] && w > 1) {
    // An edge column of an inner row: two columns of three, the third smallest of the six.
    const int inner = x == 0 ? 1 : w - 2;
    for (int c = 0; c < channels; ++c) {
      T a = rows[0][size_t(x) * samples + c], b = rows[1][size_t(x) * samples + c], e = rows[2][size_t(x) * samples + c];
      T d = rows[0][size_t(inner) * samples + c], f = rows[1][size_t(inner) * samples + c],
        g = rows[2][size_t(inner) * samples + c];
      Sort2(a, b), Sort2(b, e), Sort2(a, b);
      Sort2(d, f), Sort2(f, g), Sort2(d, f);
      o[c] = std::min(std::min(e, g), std::min(std::max(a, f), std::max(b, d)));
    }
    if (samples == 4) o[3] = s[3];
    return;
  }
  for (int c = 0; c < channels; ++c) {
    T values[9];
    int n = 0;
    for (int k = 0; k < taps; ++k) {
      const int xx = x + window[k][0], dy = window[k][1];
      if (xx < 0 || xx >= w || !rows[dy + 1]) continue;
      values[n++] = rows[dy + 1][size_t(xx) * samples + c];
    }
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && values[j] < values[j - 1]; --j) std::swap(values[j], values[j - 1]);
    o[c] = values[(n - 1) / 2];
  }
  if (samples == 4) o[3] = s[3];
}

template <class T>
bool MedianRows(const CDIBHandle& source, const CDIBHandle& output, int shape, int first, int end,
                const CFilterParams& p) {
  const int w = source->GetWidth(), h = source->GetHeight();
  const int bits = source->GetBitCount(), samples = bits / (8 * int(sizeof(T)));
  const int channels = samples == 4 ? 3 : samples;
  const bool avx2 = filters::UseAvx2();
  std::vector<T> sorted(size_t(kChunk + 2 * samples) * 3);
  for (int y = first; y < end; ++y) {
    const T* rows[3] = {y > 0 ? reinterpret_cast<const T*>(source->GetScanLine(y - 1)) : nullptr,
                        reinterpret_cast<const T*>(source->GetScanLine(y)),
                        y + 1 < h ? reinterpret_cast<const T*>(source->GetScanLine(y + 1)) : nullptr};
    T* out = reinterpret_cast<T*>(output->GetScanLine(y));
    const int S = samples, n = (w - 2) * S;
    // Two inner rows of the square window at once where the vector form has them.
    if constexpr (sizeof(T) == 1) {
      if (avx2 && shape == 0 && w > 2 && y > 0 && y + 2 < h && y + 1 < end) {
        const T* fourth = reinterpret_cast<const T*>(source->GetScanLine(y + 2));
        T* out2 = reinterpret_cast<T*>(output->GetScanLine(y + 1));
        const T* n1 = y + 3 < h ? reinterpret_cast<const T*>(source->GetScanLine(y + 3)) + S : nullptr;
        const T* n2 = y + 4 < h ? reinterpret_cast<const T*>(source->GetScanLine(y + 4)) + S : nullptr;
        const int done = SquarePairAvx2(rows[0] + S, rows[1] + S, rows[2] + S, fourth + S, S, n, out + S, out2 + S,
                                        n1 && n2 ? n1 : nullptr, n2);
        const T* next[3] = {rows[1], rows[2], fourth};
        for (int k = 0; k < 2; ++k) {
          const T* const* r = k == 0 ? rows : next;
          T* o = k == 0 ? out : out2;
          T* lo = sorted.data();
          T* mid = lo + kChunk + 2 * S;
          T* hi = mid + kChunk + 2 * S;
          InnerRowAvx2<T>(shape, r[0] + S + done, r[1] + S + done, r[2] + S + done, S, n - done, o + S + done, lo,
                          mid, hi);
          if (samples == 4)
            for (int x = 1; x < w - 1; ++x) o[size_t(x) * 4 + 3] = r[1][size_t(x) * 4 + 3];
          EdgePixel(r, 0, y + k, w, h, shape, samples, channels, o);
          EdgePixel(r, w - 1, y + k, w, h, shape, samples, channels, o + size_t(w - 1) * samples);
        }
        if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return false;
        ++y;
        if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return false;
        continue;
      }
    }
    if (w > 2 && (rows[0] || rows[2])) {
      // Pixels 1 .. w - 2 in whole rows; a fourth sample is filtered too, then put back.
      if (rows[0] && rows[2]) {
        T* lo = sorted.data();
        T* mid = lo + kChunk + 2 * S;
        T* hi = mid + kChunk + 2 * S;
        (avx2 ? InnerRowAvx2<T> : InnerRowPortable<T>)(shape, rows[0] + S, rows[1] + S, rows[2] + S, S, n, out + S,
                                                       lo, mid, hi);
      } else {
        (avx2 ? OuterRowAvx2<T> : OuterRowPortable<T>)(shape, rows[1] + S, (rows[0] ? rows[0] : rows[2]) + S, S, n,
                                                       out + S);
      }
      if (samples == 4)
        for (int x = 1; x < w - 1; ++x) out[size_t(x) * 4 + 3] = rows[1][size_t(x) * 4 + 3];
      EdgePixel(rows, 0, y, w, h, shape, samples, channels, out);
      EdgePixel(rows, w - 1, y, w, h, shape, samples, channels, out + size_t(w - 1) * samples);
    } else {
      for (int x = 0; x < w; ++x) EdgePixel(rows, x, y, w, h, shape, samples, channels, out + size_t(x) * samples);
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
