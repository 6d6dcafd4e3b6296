/*
 * Computes box means, a directional median, channel extremes and table-weighted means, mostly one
 * image row at a time. The public functions at the end ask filters::UseAvx2 and pick a vector or a
 * portable form; the vector forms finish leftover pixels with scalar steps, so both paths have to
 * agree byte for byte. A BoxDivision is built first for a given half width and handed to the box
 * means, where its narrow flag selects 16-bit or 32-bit sums. For vertical means, CColumnSums must
 * receive the rows of the first window through Add before Step is called once per output row, from
 * top to bottom.
 */
#include "LocalLevelRows.h"

#include <immintrin.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "FilterSupport.h"
#include "PackedPixelShuffles.h"

namespace locallevels {

BoxDivision::BoxDivision(int halfWidth) : e(halfWidth), n(2 * halfWidth + 1) {
  const uint64_t top = 255u * uint64_t(n) + uint64_t(e) + 1;  // the largest dividend
  // The dividend has to fit 16 bits: half width 127 gives 65153 and passes, 128 gives 65664 and
  // stays on the 32-bit path. Half width 0 is left out as well.
  if (e <= 0 || top >= 65536) return;
  // m = ceil(2^s / n) gives floor(x m / 2^s) = floor(x / n) for every x <= top when
  // top (m n - 2^s) < 2^s.
  for (int sh = 0; sh < 16; ++sh) {
    // The loop runs on after a hit, so the largest shift whose multiplier fits 16 bits wins. For n
    // = 3, shift 0 gives 21846, shift 1 gives 43691, and shift 2 would need 87382 and ends the
    // search.
    const uint64_t s = uint64_t(1) << (16 + sh), m = (s + uint64_t(n) - 1) / uint64_t(n);
    if (m > 65535) break;
    if (top * (m * uint64_t(n) - s) < s) {
      narrow = true;
      magic = uint16_t(m);
      shift = sh;
    }
  }
}

namespace {

// Clamps c between the smaller and the larger of a and b: for 3, 9, 5 it takes min(9, 5) = 5, then
// max(3, 5) = 5.
inline BYTE Med3(BYTE a, BYTE b, BYTE c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// A sliding sum makes the cost per pixel independent of e. The leaving sample is read e + 1 pixels
// behind the write position, so in and out must not be the same row.
void BoxMeanRowPortable(const BYTE* in, BYTE* out, int width, const BoxDivision& d) {
  const int e = d.e;
  uint32_t sum = 0;  // the window of x - 1
  for (int i = 0; i < std::min(e, width); ++i) sum += in[i];
  for (int x = 0; x < width; ++x) {
    if (x + e < width) sum += in[x + e];
    if (x - e - 1 >= 0) sum -= in[x - e - 1];
    out[x] = BYTE(d.Mean(sum, WindowCount(x, e, width)));
  }
}

// Takes the median of c with each opposite pair (vertical, horizontal, two diagonals), then
// combines the four. With c = 100 and all neighbours 200 the result is 200, but if one opposite
// pair is also 100, c survives, so thin lines are kept while lone pixels go. Columns beyond the
// row are clamped to its ends.
inline BYTE MedianAt(const BYTE* v, const BYTE* mn, const BYTE* my, const BYTE* ms, int x, int width, int r) {
  const int xw = std::max(0, x - r), xe = std::min(x + r, width - 1);
  const BYTE c = v[x];
  const BYTE mNS = Med3(c, mn[x], ms[x]), mWE = Med3(c, my[xw], my[xe]);
  const BYTE mD1 = Med3(c, mn[xw], ms[xe]), mD2 = Med3(c, mn[xe], ms[xw]);
  return Med3(c, Med3(c, mNS, mWE), Med3(c, mD1, mD2));
}

void MedianOfMeansRowPortable(const BYTE* v, const BYTE* mn, const BYTE* my, const BYTE* ms, BYTE* out, int width,
                              int r) {
  for (int x = 0; x < width; ++x) out[x] = MedianAt(v, mn, my, ms, x, width, r);
}

// Either output may be null and is then skipped. Only the first three bytes count, so the fourth
// byte of a 4-byte pixel has no effect.
inline void MinMaxAt(const BYTE* p, BYTE* minimum, BYTE* maximum, int x) {
  if (minimum) minimum[x] = std::min({p[0], p[1], p[2]});
  if (maximum) maximum[x] = std::max({p[0], p[1], p[2]});
}

void ChannelMinMaxRowPortable(const BYTE* row, int width, int step, BYTE* minimum, BYTE* maximum) {
  for (int x = 0; x < width; ++x) MinMaxAt(row + size_t(x) * step, minimum, maximum, x);
}

// ---- AVX2 forms ----

// (x) / divisor for 32-bit lanes below 2^24, exact: the float quotient is within one of the
// true one, and one step each way settles it.
__attribute__((target("avx2"))) inline __m256i DivideLanes(__m256i x, __m256 reciprocal, __m256i divisor) {
  // Comparison masks are -1 where true, so adding one lowers q and subtracting one raises it. If
  // 21 / 3 came out as 6, qn would be 18, and 22 > 21 lifts q to 7.
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x), reciprocal));
  const __m256i qn = _mm256_mullo_epi32(q, divisor);
  q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(qn, x));
  q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_add_epi32(qn, divisor)));
  return q;
}

// Eight 32-bit lanes (each 0 .. 255) stored as eight bytes.
__attribute__((target("avx2"))) inline void StoreBytes8(BYTE* out, __m256i q) {
  const __m256i words = _mm256_packus_epi32(q, q);                    // q0-3 q0-3 | q4-7 q4-7
  // Packing works within each 128-bit half, so the wanted quarters land in positions 0 and 2; 0x08
  // brings them together in the low half.
  const __m256i ordered = _mm256_permute4x64_epi64(words, 0x08);      // q0-3 q4-7 ...
  const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(ordered), _mm256_castsi256_si128(ordered));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

__attribute__((target("avx2"))) inline __m256i LoadBytes8(const BYTE* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline __m256i LoadBytes16(const BYTE* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Sixteen 16-bit lanes (each 0 .. 255) stored as sixteen bytes.
__attribute__((target("avx2"))) inline void StoreBytes16(BYTE* out, __m256i q) {
  const __m256i ordered = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
}

// Runs in up to four stages that hand the same running sum along: scalar steps at the left end,
// sixteen lanes, eight lanes, scalar steps for the rest. As in the portable form, in and out must
// be different rows.
__attribute__((target("avx2"))) void BoxMeanRowAvx2(const BYTE* in, BYTE* out, int width, const BoxDivision& d) {
  const int e = d.e;
  uint32_t sum = 0;
  for (int i = 0; i < std::min(e, width); ++i) sum += in[i];
  auto step = [&](int x) {
    if (x + e < width) sum += in[x + e];
    if (x - e - 1 >= 0) sum -= in[x - e - 1];
    out[x] = BYTE(d.Mean(sum, WindowCount(x, e, width)));
  };
  int x = 0;
  // The vector loops read in[x - e - 1], so they may start only at x = e + 1, where the first
  // sample has to leave the window.
  for (; x < width && x < e + 1; ++x) step(x);
  if (d.narrow) {
    // Sixteen 16-bit lanes: the sums stay below 2^16, so the running total may wrap on the way.
    const __m256i magic = _mm256_set1_epi16(short(d.magic)), round = _mm256_set1_epi16(short(e + 1));
    const __m128i shift = _mm_cvtsi32_si128(d.shift);
    const __m256i lastWord = _mm256_set1_epi16(0x0F0E);
    __m256i carry = _mm256_set1_epi16(short(sum));
    // The bound keeps the last lane's entering sample, in[x + 15 + e], inside the row, so each
    // window here is complete.
    for (; x + 16 <= width - e; x += 16) {
      const __m256i delta = _mm256_sub_epi16(LoadBytes16(in + x + e), LoadBytes16(in + x - e - 1));
      // Shifting by one, two and four words turns the differences into running totals within each
      // half: 1, 2, 3, 4 becomes 1, 3, 5, 7 and then 1, 3, 6, 10.
      __m256i t = _mm256_add_epi16(delta, _mm256_slli_si256(delta, 2));
      t = _mm256_add_epi16(t, _mm256_slli_si256(t, 4));
      t = _mm256_add_epi16(t, _mm256_slli_si256(t, 8));
      // Byte shifts do not cross the 128-bit halves, so the low half's last total is spread over
      // the upper half; the 0x08 selector puts zeros in the low one.
      t = _mm256_add_epi16(t, _mm256_shuffle_epi8(_mm256_permute2x128_si256(t, t, 0x08), lastWord));
      const __m256i sums = _mm256_add_epi16(t, carry);
      // The last word of the upper half is the sum of the newest window, and the next group builds
      // on it in all lanes.
      carry = _mm256_shuffle_epi8(_mm256_permute2x128_si256(sums, sums, 0x11), lastWord);
      // The high multiply already shifts by 16, leaving d.shift to do. For n = 3, a sum of 300
      // gives (302 * 43691) >> 17 = 100.
      StoreBytes16(out + x, _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(sums, round), magic), shift));
    }
    // Sign extension must be masked off, because sums of 32768 and more look negative as 16-bit
    // values.
    sum = uint32_t(_mm256_extract_epi16(carry, 0)) & 0xFFFFu;
  }
  // DivideLanes needs dividends below 2^24. The largest odd n allowed, 65535, gives 255 * 65535 +
  // 32768 = 16744193, just under 16777216.
  if (d.n < (1 << 16)) {
    // Complete windows: each lane's sum is the last one plus the running total of what enters
    // minus what leaves.
    const __m256 reciprocal = _mm256_set1_ps(1.0f / float(d.n));
    const __m256i divisor = _mm256_set1_epi32(d.n), round = _mm256_set1_epi32(e + 1);
    const __m256i lastLane = _mm256_set1_epi32(7), fourthLane = _mm256_set1_epi32(3), zero = _mm256_setzero_si256();
    __m256i carry = _mm256_set1_epi32(int(sum));
    // With e = 0 the rounding term would be 1 on a divisor of 1 and would raise each value by one,
    // so the sums are stored as they are.
    const bool plain = e == 0;
    for (; x + 8 <= width - e; x += 8) {
      const __m256i delta = _mm256_sub_epi32(LoadBytes8(in + x + e), LoadBytes8(in + x - e - 1));
      __m256i t = _mm256_add_epi32(delta, _mm256_slli_si256(delta, 4));
      t = _mm256_add_epi32(t, _mm256_slli_si256(t, 8));
      // The same carry between halves as in the 16-bit loop: lane 3 is copied and the blend lets
      // it into the upper four lanes only.
      t = _mm256_add_epi32(t, _mm256_blend_epi32(zero, _mm256_permutevar8x32_epi32(t, fourthLane), 0xF0));
      const __m256i sums = _mm256_add_epi32(t, carry);
      carry = _mm256_permutevar8x32_epi32(sums, lastLane);
      StoreBytes8(out + x, plain ? sums : DivideLanes(_mm256_add_epi32(sums, round), reciprocal, divisor));
    }
    sum = uint32_t(_mm256_cvtsi256_si32(carry));
  }
  for (; x < width; ++x) step(x);
}

// One row of 16-bit sums: complete windows through the 16-bit division, the clipped ones at the
// ends through 32-bit lanes.
__attribute__((target("avx2"))) int NarrowStepAvx2(uint16_t* sums, int w, BYTE* o, int count, const BYTE* enter,
                                                    const BYTE* leave, const BoxDivision& d) {
  const __m256i magic = _mm256_set1_epi16(short(d.magic)), round = _mm256_set1_epi16(short(d.e + 1));
  const __m128i shift = _mm_cvtsi32_si128(d.shift);
  const __m256 reciprocal = _mm256_set1_ps(1.0f / float(count));
  const __m256i divisor = _mm256_set1_epi32(count);
  const bool complete = count == d.n;
  int i = 0;
  for (; i + 16 <= w; i += 16) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
    __m256i q;
    // The stored multiplier belongs to n alone, so a window cut off at the top or bottom divides
    // by its own count, and without the rounding term.
    if (complete) {
      q = _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(s, round), magic), shift);
    } else {
      const __m256i lo = DivideLanes(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(s)), reciprocal, divisor);
      const __m256i hi = DivideLanes(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(s, 1)), reciprocal, divisor);
      // Packing interleaves the halves as lo, hi, lo, hi; 0xD8 restores column order.
      q = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
    }
    StoreBytes16(o + i, q);
    if (enter) s = _mm256_add_epi16(s, LoadBytes16(enter + i));
    if (leave) s = _mm256_sub_epi16(s, LoadBytes16(leave + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), s);
  }
  return i;
}

__attribute__((target("avx2"))) int WideStepAvx2(uint32_t* sums, int w, BYTE* o, int count, const BYTE* enter,
                                                  const BYTE* leave, const BoxDivision& d) {
  // Returning 0 leaves the whole row to the scalar loop when sums could pass the 2^24 limit of
  // DivideLanes.
  if (d.n >= (1 << 16)) return 0;
  // Half width 0 counts as not complete, so that no rounding term is added to a division by 1.
  const bool complete = count == d.n && d.e > 0;
  const __m256 reciprocal = _mm256_set1_ps(1.0f / float(count));
  const __m256i divisor = _mm256_set1_epi32(count), round = _mm256_set1_epi32(complete ? d.e + 1 : 0);
  int i = 0;
  for (; i + 8 <= w; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
    StoreBytes8(o + i, DivideLanes(_mm256_add_epi32(s, round), reciprocal, divisor));
    if (enter) s = _mm256_add_epi32(s, LoadBytes8(enter + i));
    if (leave) s = _mm256_sub_epi32(s, LoadBytes8(leave + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), s);
  }
  return i;
}

__attribute__((target("avx2"))) inline __m256i Med3Bytes(__m256i a, __m256i b, __m256i c) {
  return _mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(_mm256_max_epu8(a, b), c));
}

__attribute__((target("avx2"))) inline __m256i LoadVector(const BYTE* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Columns within r of either end need clamped neighbours and take the scalar form. The rows mn, my
// and ms are read r columns behind the write position, so out must not be one of them.
__attribute__((target("avx2"))) void MedianOfMeansRowAvx2(const BYTE* v, const BYTE* mn, const BYTE* my,
                                                           const BYTE* ms, BYTE* out, int width, int r) {
  int x = 0;
  for (; x < width && x < r; ++x) out[x] = MedianAt(v, mn, my, ms, x, width, r);
  for (; x + 32 <= width - r; x += 32) {
    const __m256i c = LoadVector(v + x);
    const __m256i mNS = Med3Bytes(c, LoadVector(mn + x), LoadVector(ms + x));
    const __m256i mWE = Med3Bytes(c, LoadVector(my + x - r), LoadVector(my + x + r));
    const __m256i mD1 = Med3Bytes(c, LoadVector(mn + x - r), LoadVector(ms + x + r));
    const __m256i mD2 = Med3Bytes(c, LoadVector(mn + x + r), LoadVector(ms + x - r));
    const __m256i result = Med3Bytes(c, Med3Bytes(c, mNS, mWE), Med3Bytes(c, mD1, mD2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
  }
  for (; x < width; ++x) out[x] = MedianAt(v, mn, my, ms, x, width, r);
}

__attribute__((target("avx2"))) void ChannelMinMaxRowAvx2(const BYTE* row, int width, int step, BYTE* minimum,
                                                           BYTE* maximum) {
  int x = 0;
  if (step == 3) {
    // Sixteen 3-byte pixels span three 16-byte loads. For each channel, three shuffles move its
    // bytes to their places and clear the others, so OR joins them. The order of the channels does
    // not matter for a minimum or maximum.
    const auto& masks = PackedShuffles().toPlane;
    for (; x + 16 <= width; x += 16) {
      const BYTE* p = row + size_t(x) * 3;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
      __m128i ch[3];
      for (int k = 0; k < 3; ++k)
        ch[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, masks[k][0]), _mm_shuffle_epi8(b, masks[k][1])),
                             _mm_shuffle_epi8(c, masks[k][2]));
      if (minimum)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(minimum + x), _mm_min_epu8(ch[0], _mm_min_epu8(ch[1], ch[2])));
      if (maximum)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(maximum + x), _mm_max_epu8(ch[0], _mm_max_epu8(ch[1], ch[2])));
    }
  } else {
    // Any step other than 3 is read here as four bytes per pixel, so step has to be 3 or 4.
    const __m256i low = _mm256_set1_epi32(0xFF);
    for (; x + 8 <= width; x += 8) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + size_t(x) * 4));
      const __m256i b = _mm256_and_si256(p, low), g = _mm256_and_si256(_mm256_srli_epi32(p, 8), low);
      const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), low);
      if (minimum) StoreBytes8(minimum + x, _mm256_min_epi32(b, _mm256_min_epi32(g, r)));
      if (maximum) StoreBytes8(maximum + x, _mm256_max_epi32(b, _mm256_max_epi32(g, r)));
    }
  }
  for (; x < width; ++x) MinMaxAt(row + size_t(x) * step, minimum, maximum, x);
}

// Averages the samples of M on a grid around (x, y) together with the pixel itself, which weighs
// centre. Samples outside the image are skipped, not clamped, so they add no weight. The total
// weight must not be zero, since it is the divisor.
inline BYTE WeightedAt(const BYTE* in, const BYTE* M, size_t stride, int width, int height, int y, int x, int r,
                       int step, const uint32_t* table, uint64_t centre) {
  const int span = 2 * r + 1, v = in[x];
  uint64_t acc = uint64_t(v) * centre, wsum = centre;
  // Moves the table so that b indexes it by difference: entry 256 + b - v, from 1 to 511. With v =
  // 100, a sample of 110 uses entry 266.
  const uint32_t* weights = table + 256 - v;
  // The grid starts at -r and may stop short of +r: r = 2 with step 3 visits offsets -2 and 1.
  for (int k = 0; k * step < span; ++k) {
    const int row = y - r + k * step;
    if (row < 0 || row >= height) continue;
    const BYTE* m = M + stride * size_t(row);
    for (int col = x - r; col <= x + r; col += step) {
      if (col < 0 || col >= width) continue;
      const int b = m[col];
      const uint32_t w = weights[b];
      wsum += w;
      acc += uint64_t(b) * w;
    }
  }
  // Adding half the weight rounds to nearest. For v = 100 with centre 2 and one sample of 110 with
  // weight 1, (310 + 1) / 3 = 103.
  return BYTE((acc + wsum / 2) / wsum);
}

void WeightedRowPortable(const BYTE* in, BYTE* out, const BYTE* M, size_t stride, int width, int height, int y,
                         int r, int step, const uint32_t* table, uint64_t centre) {
  for (int x = 0; x < width; ++x) out[x] = WeightedAt(in, M, stride, width, height, y, x, r, step, table, centre);
}

// Eight pixels at a time in 32-bit lanes (the caller checks that the sums stay below 2^31): the
// samples of a group inside the row are loaded whole, those of a group at the row's ends gathered
// with the columns outside weighted 0; the rounded quotient through doubles, exact below 2^31.
__attribute__((target("avx2"))) void WeightedRowAvx2(const BYTE* in, BYTE* out, const BYTE* M, size_t stride,
                                                      int width, int height, int y, int r, int step,
                                                      const uint32_t* table, uint32_t centre) {
  const int span = 2 * r + 1;
  // The rows in reach depend on y alone, so they are picked once and shared by all groups of the
  // row.
  std::vector<const BYTE*> rows;
  for (int k = 0; k * step < span; ++k) {
    const int row = y - r + k * step;
    if (row >= 0 && row < height) rows.push_back(M + stride * size_t(row));
  }
  const int* weights = reinterpret_cast<const int*>(table);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), low = _mm256_set1_epi32(0xFF);
  const __m256i c = _mm256_set1_epi32(int(centre)), base = _mm256_set1_epi32(256), last = _mm256_set1_epi32(width - 1);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i v = LoadBytes8(in + x), index = _mm256_sub_epi32(base, v);
    __m256i acc = _mm256_mullo_epi32(v, c), wsum = c;
    // All eight pixels need their full reach within the row before samples may be loaded directly.
    const bool inside = x - r >= 0 && x + 7 + r < width;
    for (const BYTE* m : rows)
      for (int o = -r; o <= r; o += step) {
        __m256i b, w;
        if (inside) {
          b = LoadBytes8(m + x + o);
          w = _mm256_i32gather_epi32(weights, _mm256_add_epi32(index, b), 4);
        } else {
          const __m256i col = _mm256_add_epi32(_mm256_set1_epi32(x + o), lanes);
          const __m256i valid = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), col),
                                                    _mm256_xor_si256(_mm256_cmpgt_epi32(col, last), _mm256_set1_epi32(-1)));
          b = _mm256_and_si256(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(m), col,
                                                           valid, 1),
                               low);
          w = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), weights, _mm256_add_epi32(index, b), valid, 4);
        }
        wsum = _mm256_add_epi32(wsum, w);
        acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(b, w));
      }
    const __m256i numerator = _mm256_add_epi32(acc, _mm256_srli_epi32(wsum, 1));
    const __m128i q0 = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(numerator)),
                                                         _mm256_cvtepi32_pd(_mm256_castsi256_si128(wsum))));
    const __m128i q1 = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(numerator, 1)),
                                                         _mm256_cvtepi32_pd(_mm256_extracti128_si256(wsum, 1))));
    StoreBytes8(out + x, _mm256_set_m128i(q1, q0));
  }
  for (; x < width; ++x) out[x] = WeightedAt(in, M, stride, width, height, y, x, r, step, table, centre);
}

}  // namespace

void WeightedRow(const BYTE* in, BYTE* out, const BYTE* M, size_t stride, int width, int height, int y, int r,
                 int step, const uint32_t* table, uint32_t maxWeight, uint64_t centre) {
  // The largest numerator: every sample and the pixel at 255.
  uint64_t samples = 0;
  for (int k = 0; k * step < 2 * r + 1; ++k) ++samples;
  // The bound holds only if maxWeight is at least the largest table entry; otherwise the 32-bit
  // lanes could overflow. With r = 10 and step 1 there are 441 samples: weights and centre of
  // 10000 total 4420000 and fit, while 20000 gives 8840000, beyond the limit of about 8.4 million,
  // and takes the 64-bit form.
  const uint64_t wsum = centre + samples * samples * maxWeight;
  if (filters::UseAvx2() && 255 * wsum + wsum / 2 < (uint64_t(1) << 31))
    WeightedRowAvx2(in, out, M, stride, width, height, y, r, step, table, uint32_t(centre));
  else
    WeightedRowPortable(in, out, M, stride, width, height, y, r, step, table, centre);
}

void BoxMeanRow(const BYTE* in, BYTE* out, int width, const BoxDivision& d) {
  if (filters::UseAvx2())
    BoxMeanRowAvx2(in, out, width, d);
  else
    BoxMeanRowPortable(in, out, width, d);
}

// Covers columns x0 up to but not including x1, one sum each, starting at zero. Sixteen-bit sums
// are used only when BoxDivision found a multiplier for them.
CColumnSums::CColumnSums(const BoxDivision& d, int x0, int x1) : m_d(d), m_x0(x0), m_x1(x1) {
  if (d.narrow)
    m_narrow.assign(size_t(x1 - x0), 0);
  else
    m_wide.assign(size_t(x1 - x0), 0);
}

void CColumnSums::Add(const BYTE* row) {
  const BYTE* s = row + m_x0;
  const int w = m_x1 - m_x0;
  if (m_d.narrow)
    for (int i = 0; i < w; ++i) m_narrow[size_t(i)] = uint16_t(m_narrow[size_t(i)] + s[i]);
  else
    for (int i = 0; i < w; ++i) m_wide[size_t(i)] += s[i];
}

// out, enter and leave point to the start of full rows and are moved to x0 here. The mean is
// written before the sums change, so enter and leave prepare the next row; null means no row
// enters or leaves.
void CColumnSums::Step(BYTE* out, int count, const BYTE* enter, const BYTE* leave) {
  const int w = m_x1 - m_x0;
  BYTE* o = out + m_x0;
  if (enter) enter += m_x0;
  if (leave) leave += m_x0;
  const bool avx2 = filters::UseAvx2();
  // Continues at the column where the vector form stopped, or at 0 without AVX2. The cast to T
  // keeps 16-bit sums wrapping as the vector lanes do.
  auto rest = [&](auto* sums, int i) {
    using T = std::remove_reference_t<decltype(*sums)>;
    for (; i < w; ++i) {
      o[i] = BYTE(m_d.Mean(sums[i], count));
      if (enter) sums[i] = T(sums[i] + enter[i]);
      if (leave) sums[i] = T(sums[i] - leave[i]);
    }
  };
  if (m_d.narrow)
    rest(m_narrow.data(), avx2 ? NarrowStepAvx2(m_narrow.data(), w, o, count, enter, leave, m_d) : 0);
  else
    rest(m_wide.data(), avx2 ? WideStepAvx2(m_wide.data(), w, o, count, enter, leave, m_d) : 0);
}

// Writes only columns x0 to x1 - 1 and keeps its own sums. Rows of in are read again when they
// leave the window, after the same row of out was written, so the two planes must not overlap.
void BoxMeanColumns(const BYTE* in, BYTE* out, size_t stride, int height, int x0, int x1, const BoxDivision& d) {
  CColumnSums sums(d, x0, x1);
  const int e = d.e;
  // Loads the window of row 0. With e = 1 and height 4 that is rows 0 and 1; after output row 0,
  // row 2 enters and none leaves, and after row 1, row 3 enters and row 0 leaves.
  for (int y = 0; y <= std::min(e, height - 1); ++y) sums.Add(in + stride * size_t(y));
  for (int c = 0; c < height; ++c)
    sums.Step(out + stride * size_t(c), WindowCount(c, e, height),
              c + e + 1 < height ? in + stride * size_t(c + e + 1) : nullptr, c - e >= 0 ? in + stride * size_t(c - e) : nullptr);
}

void MedianOfMeansRow(const BYTE* v, const BYTE* mn, const BYTE* my, const BYTE* ms, BYTE* out, int width, int r) {
  if (filters::UseAvx2())
    MedianOfMeansRowAvx2(v, mn, my, ms, out, width, r);
  else
    MedianOfMeansRowPortable(v, mn, my, ms, out, width, r);
}

// Pass null for minimum or maximum when only the other one is wanted.
void ChannelMinMaxRow(const BYTE* row, int width, int step, BYTE* minimum, BYTE* maximum) {
  if (filters::UseAvx2())
    ChannelMinMaxRowAvx2(row, width, step, minimum, maximum);
  else
    ChannelMinMaxRowPortable(row, width, step, minimum, maximum);
}

}  // namespace locallevels
