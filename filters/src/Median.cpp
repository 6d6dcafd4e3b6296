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

// Inner rows of 8-bit samples in blocks of kBlockRows, a column of 32 samples at a time from the
// top of the block to its bottom: each row's horizontal triple is sorted once (into its low,
// middle and high) and kept in registers for the windows of the row above, the row itself and
// the row below, and each two windows of neighbouring rows share what their two common rows give.
// That sorts each triple once rather than once per window holding it, and the block's rows stay
// in the first-level cache from one column to the next. The lines a few columns ahead
// are fetched meanwhile (their rows are too many for the hardware's streams), the output's for
// writing, and near the end of the rows the first lines of the next block's.
constexpr int kBlockRows = 16;
constexpr int kFetchAhead = 384;

__attribute__((target("avx2"))) inline __m256i Min8(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
__attribute__((target("avx2"))) inline __m256i Max8(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); }
__attribute__((target("avx2"))) inline __m256i Median3x8(__m256i a, __m256i b, __m256i c) {
  return Max8(Min8(a, b), Min8(Max8(a, b), c));
}
__attribute__((target("avx2"))) inline __m256i At8(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The sorted samples at p - S, p and p + S.
struct Sorted3x8 {
  __m256i lo, mid, hi;
};
__attribute__((target("avx2"), always_inline)) inline Sorted3x8 Across8(const uint8_t* p, int S) {
  const __m256i a = At8(p - S), b = At8(p), c = At8(p + S);
  const __m256i ab = Min8(a, b), AB = Max8(a, b);
  return {Min8(ab, c), Max8(ab, Min8(AB, c)), Max8(AB, c)};
}

// The rows of a block, as SquareBlockAvx2 takes them.
struct BlockRows8 {
  const uint8_t* in[kBlockRows + 2];
  uint8_t* out[kBlockRows];
};

// Block rows y and y + 1 at sample i, from the sorted rows above them (t0, t1); t0 and t1 become
// the sorted rows y + 1 and y + 2 (the next pair's). With Fetch, the same rows of `fetch` at
// sample `f` are fetched.
template <bool Fetch>
__attribute__((target("avx2"), always_inline)) inline void SquarePairAvx2(const BlockRows8& b, int y, int i, int S,
                                                                          Sorted3x8& t0, Sorted3x8& t1,
                                                                          const BlockRows8* fetch, int f) {
  const uint8_t* const* in = b.in;
  uint8_t* const* out = b.out;
  if constexpr (Fetch) {
    _mm_prefetch(reinterpret_cast<const char*>(fetch->in[y + 2] + f), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(fetch->in[y + 3] + f), _MM_HINT_T0);
    __builtin_prefetch(fetch->out[y] + f, 1, 3);
    __builtin_prefetch(fetch->out[y + 1] + f, 1, 3);
  }
  const Sorted3x8 t2 = Across8(in[y + 2] + i, S);
  const __m256i lo12 = Max8(t1.lo, t2.lo), hi12 = Min8(t1.hi, t2.hi);
  const __m256i m = Min8(t1.mid, t2.mid), M = Max8(t1.mid, t2.mid);
  {
    const __m256i mid = Max8(m, Min8(M, t0.mid));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[y] + i),
                        Median3x8(Max8(lo12, t0.lo), mid, Min8(hi12, t0.hi)));
  }
  const Sorted3x8 t3 = Across8(in[y + 3] + i, S);
  {
    const __m256i mid = Max8(m, Min8(M, t3.mid));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[y + 1] + i),
                        Median3x8(Max8(lo12, t3.lo), mid, Min8(hi12, t3.hi)));
  }
  t0 = t2, t1 = t3;
}

// `rows` inner rows (1 .. kBlockRows) into `b.out`, from `b.in`, the rows + 2 rows around them;
// both at the first sample of pixel 1, `n` samples (at least 32) with S a pixel (1 or 3, fixed
// so that the neighbours' loads take constant offsets). The last column of 32 overlaps the one
// before it. `next` is the next block's rows (as many entries filled), or null.
template <int S>
__attribute__((target("avx2"))) void SquareBlockAvx2(const BlockRows8& b, int rows, int n, const BlockRows8* next) {
  const uint8_t* const* in = b.in;
  uint8_t* const* out = b.out;
  for (int i = 0;; i += 32) {
    if (i + 32 > n) i = n - 32;
    Sorted3x8 t0 = Across8(in[0] + i, S), t1 = Across8(in[1] + i, S);
    int y = 0;
    // A line holds two columns: one fetch for both.
    const bool ahead = i + kFetchAhead < n;
    if ((i & 32) == 0 && (ahead || next)) {
      const BlockRows8* fetch = ahead ? &b : next;
      const int f = ahead ? i + kFetchAhead : i + kFetchAhead - n;
      for (; y + 2 <= rows; y += 2) SquarePairAvx2<true>(b, y, i, S, t0, t1, fetch, f);
    } else {
      for (; y + 2 <= rows; y += 2) SquarePairAvx2<false>(b, y, i, S, t0, t1, nullptr, 0);
    }
    if (y < rows) {
      const Sorted3x8 t2 = Across8(in[y + 2] + i, S);
      const __m256i lo = Max8(Max8(t0.lo, t1.lo), t2.lo), hi = Min8(Min8(t0.hi, t1.hi), t2.hi);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[y] + i), Median3x8(lo, Median3x8(t0.mid, t1.mid, t2.mid), hi));
    }
    if (i + 32 >= n) break;
  }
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
  BlockRows8 blocks[2];
  for (int y = first; y < end; ++y) {
    const T* rows[3] = {y > 0 ? reinterpret_cast<const T*>(source->GetScanLine(y - 1)) : nullptr,
                        reinterpret_cast<const T*>(source->GetScanLine(y)),
                        y + 1 < h ? reinterpret_cast<const T*>(source->GetScanLine(y + 1)) : nullptr};
    T* out = reinterpret_cast<T*>(output->GetScanLine(y));
    const int S = samples, n = (w - 2) * S;
    // A block of inner rows of the square window where the vector form has them.
    if constexpr (sizeof(T) == 1) {
      if (avx2 && shape == 0 && n >= 32 && y > 0 && y + 1 < h) {
        // Rows y0 .. y0 + count - 1 of `b`, or (as many entries as `b` may be asked for) the
        // last of them again.
        const int last = std::min(end, h - 1);
        auto fill = [&](BlockRows8& b, int y0, int count) {
          for (int k = 0; k < kBlockRows + 2; ++k)
            b.in[k] = reinterpret_cast<const BYTE*>(source->GetScanLine(y0 - 1 + std::min(k, count + 1))) + S;
          for (int k = 0; k < kBlockRows; ++k)
            b.out[k] = reinterpret_cast<BYTE*>(output->GetScanLine(y0 + std::min(k, count - 1))) + S;
        };
        const int count = std::min(kBlockRows, last - y);
        const int nextCount = std::min(kBlockRows, last - y - count);
        fill(blocks[0], y, count);
        if (nextCount > 0) fill(blocks[1], y + count, nextCount);
        (S == 3 ? SquareBlockAvx2<3> : SquareBlockAvx2<1>)(blocks[0], count, n, nextCount > 0 ? &blocks[1] : nullptr);
        const T* const* blockIn = blocks[0].in;
        T* const* blockOut = blocks[0].out;
        for (int k = 0; k < count; ++k, ++y) {
          const T* r[3] = {blockIn[k] - S, blockIn[k + 1] - S, blockIn[k + 2] - S};
          T* o = blockOut[k] - S;
          EdgePixel(r, 0, y, w, h, shape, samples, channels, o);
          EdgePixel(r, w - 1, y, w, h, shape, samples, channels, o + size_t(w - 1) * samples);
          if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return false;
        }
        --y;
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
