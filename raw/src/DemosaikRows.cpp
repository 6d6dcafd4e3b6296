/*
 * Rebuilds three colours a pixel from a mosaic with one measured sample each, a row at a time and
 * in place. Two planes carry the colour as differences, green minus channel 0 and green minus
 * channel 2. The green step fills them at the measured sites, the red/blue steps spread them to
 * the other sites, and the medians smooth them before they become samples again. Steps read their
 * neighbours' results, so one step must be done for the surrounding rows before the next begins.
 * Where AVX2 is present, eight-lane forms can take the main part of a row and leave the rest to
 * the scalar loops.
 */
#include "DemosaikRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FilterSupport.h"

namespace raw {

// Ties to even whatever rounding mode the calling thread has set.
int RoundClamp16(float v) {
  // The negated test also catches NaN, for which every ordered comparison is false, and gives 0 as
  // for zero and negative values. The next line takes large values and infinity before the
  // conversion to int, which would be undefined for them.
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  const float f = std::floor(v);
  const float rest = v - f;
  int n = int(f);
  // Just an exact half looks at parity: 2.5 has the even floor 2 and stays 2, while 3.5 has the
  // odd floor 3 and becomes 4.
  if (rest > 0.5f || (rest == 0.5f && (n & 1))) ++n;
  return n;
}

namespace {

// For 5, 1, 3 this is max(1, min(5, 3)) = 3, the middle value without a sort.
inline int Med3(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The sum of the two middle values of four.
inline int MiddleSum(int a, int b, int c, int d) {
  // For 1, 9, 4, 6 the total 20 less the smallest 1 and the largest 9 leaves 10. Equal values need
  // no special case, since exactly one smallest and one largest are taken off.
  const int lo = std::min(std::min(a, b), std::min(c, d)), hi = std::max(std::max(a, b), std::max(c, d));
  return a + b + c + d - lo - hi;
}

}  // namespace

// Entry c of a row lies at index c * stride, so two planes can share one buffer as pairs by
// passing base and base + 1 with a stride of 2. The table just points into the buffer, which must
// outlive it. A negative height gives an empty table.
std::vector<int32_t*> PlaneRowTable(int32_t* base, int width, int height, int stride) {
  std::vector<int32_t*> rows(size_t(std::max(height, 0)));
  for (size_t r = 0; r < rows.size(); ++r) rows[r] = base + r * size_t(width) * size_t(stride);
  return rows;
}

void CDemosaikRows::SetMultipliers(const double multipliers[4]) {
  float m[4];
  for (int k = 0; k < 4; ++k) m[k] = float(multipliers[k]);
  // The largest of the first three multipliers gets the factor 1, so forward scaling cannot push
  // those channels past 16 bits. Multipliers 2, 1, 1.5, 1 give h = 0.5, Forward 1, 0.5, 0.75, 0.5
  // and Inverse 1, 2, 1.33, 2. The fourth is left out of the maximum, so its factor may exceed 1
  // and relies on the clamp.
  const float h = 1.0f / std::max(std::max(m[0], m[1]), m[2]);
  for (int k = 0; k < 4; ++k) {
    Forward[k] = h * m[k];
    Inverse[k] = 1.0f / Forward[k];
  }
}

namespace {

// Whether the balance rows run in AVX2 (the same products, roundings and clamps).
bool BalanceLanes() { return filters::UseAvx2(); }

// RoundClamp16 of the products of four pixels' samples with `factors` (a factor per channel).
__attribute__((target("avx2"))) inline __m256i ScaledPixels(__m256i words, __m256 factors) {
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(65535.0f);
  __m256i out[2];
  for (int half = 0; half < 2; ++half) {
    const __m256i x = _mm256_cvtepu16_epi32(half ? _mm256_extracti128_si256(words, 1) : _mm256_castsi256_si128(words));
    // NaN and anything not above 0 give 0 (max takes the second operand for NaN).
    const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(x), factors), zero), top);
    // The rounding mode is part of the instruction, so ties go to even as in RoundClamp16 whatever
    // the thread has set. The values are within 0 .. 65535 by now, which keeps the conversion and
    // the pack exact.
    out[half] = _mm256_cvttps_epi32(_mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  }
  // The pack works within each 128-bit half and leaves the four pixels in the order 0, 2, 1, 3;
  // 0xD8 swaps the middle two back.
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(out[0], out[1]), 0xD8);
}

// Forward: channels 0 .. 2 (and 3 when it is a green) scaled, channel 3 else 0. Inverse: channels
// 0 .. 2 scaled back, channel 3 the incoming green.
__attribute__((target("avx2"))) void BalanceRowAvx2(WORD* p, int width, const float* f, bool inverse, bool keepThree) {
  // A factor of 0 clears channel 3 without a step of its own. The inverse pass gets 0 there as
  // well, because its channel 3 is blended in afterwards.
  const __m256 factors = _mm256_setr_ps(f[0], f[1], f[2], keepThree ? f[3] : 0.0f, f[0], f[1], f[2], keepThree ? f[3] : 0.0f);
  int c = 0;
  // Takes whole groups of four pixels; up to three are left over, which the callers pick up at
  // Width & ~3. Both bounds must stay in step, or pixels would be scaled twice or not at all.
  for (; c + 4 <= width; c += 4, p += 16) {
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i scaled = ScaledPixels(words, factors);
    // The shuffles copy word 1 of each pixel, the green before scaling, into its word 3, and mask
    // 0x88 takes words 3 and 7 of each half from that copy.
    if (inverse) scaled = _mm256_blend_epi16(scaled, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0x50), 0x50), 0x88);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), scaled);
  }
}

}  // namespace

void CDemosaikRows::BalanceRow(int r) const {
  WORD* p = Rows[r];
  int c = 0;
  if (BalanceLanes()) {
    BalanceRowAvx2(p, Width, Forward, false, CodeThreeIsGreen);
    c = Width & ~3;
  }
  const int scaled = CodeThreeIsGreen ? 4 : 3;
  for (p += size_t(c) * 4; c < Width; ++c, p += 4) {
    for (int j = 0; j < scaled; ++j) p[j] = WORD(RoundClamp16(float(p[j]) * Forward[j]));
    if (!CodeThreeIsGreen) p[3] = 0;
  }
}

void CDemosaikRows::InverseBalanceRow(int r) const {
  WORD* p = Rows[r];
  int c = 0;
  if (BalanceLanes()) {
    BalanceRowAvx2(p, Width, Inverse, true, false);
    c = Width & ~3;
  }
  for (p += size_t(c) * 4; c < Width; ++c, p += 4) {
    // Green is read before the loop rescales p[1], so channel 3 keeps it in the balanced scale.
    const WORD g = p[1];
    for (int j = 0; j < 3; ++j) p[j] = WORD(RoundClamp16(float(p[j]) * Inverse[j]));
    p[3] = g;
  }
}

namespace {

// Eight sites of one colour in a row, every other column from c. The lanes hold the columns
// c, c + 4, c + 8, c + 12, c + 2, c + 6, c + 10, c + 14: the order in which the loads below
// gather them at the least cost. Every step works lane by lane, so the order only matters where
// values are loaded and stored.
struct SiteLanes {
  __m256i take[4];  // per 4-pixel load: its first pixel's word into dword j of each half
  __m256i word;     // the bytes of the channel in each half's first pixel (words 0 .. 3)

  // A control byte of -128 makes the byte shuffle write 0. Each loaded sample is thus widened to
  // 32 bits and the results of the four loads can be ORed together. For channel 2 and j = 1, bytes
  // 4 and 5 of each half come from bytes 4 and 5 of the load, and the rest are 0.
  __attribute__((target("avx2"))) explicit SiteLanes(int channel) {
    for (int j = 0; j < 4; ++j) {
      alignas(32) int8_t bytes[32];
      for (int b = 0; b < 32; ++b) {
        const int i = b & 15;
        bytes[b] = i == 4 * j ? int8_t(2 * channel) : (i == 4 * j + 1 ? int8_t(2 * channel + 1) : int8_t(-128));
      }
      take[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    }
    alignas(32) int8_t mask[32];
    // Marks the two bytes of the channel's word. Words 4 .. 7, the half's second pixel, stay
    // unmarked, which protects the pixels between the sites when StoreSites blends.
    for (int b = 0; b < 32; ++b) mask[b] = (b & 15) >> 1 == channel ? int8_t(-1) : 0;
    word = _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
  }
};

// Channel `lanes` of the pixels c, c + 2, ..., c + 14 of a row (16 pixels read).
__attribute__((target("avx2"))) inline __m256i LoadSites(const WORD* row, int c, const SiteLanes& lanes) {
  // Load j covers the pixels c + 4j .. c + 4j + 3, and its halves begin at c + 4j and c + 4j + 2.
  // Those two go to lanes j and j + 4, which gives the order described at SiteLanes.
  const __m256i* p = reinterpret_cast<const __m256i*>(row + size_t(c) * 4);
  __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(p), lanes.take[0]);
  v = _mm256_or_si256(v, _mm256_shuffle_epi8(_mm256_loadu_si256(p + 1), lanes.take[1]));
  v = _mm256_or_si256(v, _mm256_shuffle_epi8(_mm256_loadu_si256(p + 2), lanes.take[2]));
  return _mm256_or_si256(v, _mm256_shuffle_epi8(_mm256_loadu_si256(p + 3), lanes.take[3]));
}

// The inverse of the loads' shuffles: dword j of each half back to the first pixel's words.
__attribute__((target("avx2"))) inline __m256i PutBack(__m256i v, int j) {
  // Adding 4j turns the indices 0, 1 into the low word of dword j, while -128 plus at most 12
  // stays negative and still gives zero. The word is repeated over all four channels of the pixel,
  // and the mask in StoreSites picks the one to keep.
  const __m256i back = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, -128, -128, -128, -128, -128, -128, -128, -128, 0, 1, 0,
                                        1, 0, 1, 0, 1, -128, -128, -128, -128, -128, -128, -128, -128);
  return _mm256_shuffle_epi8(v, _mm256_add_epi8(back, _mm256_set1_epi8(int8_t(4 * j))));
}

// Writes values of 0 .. 65535 into channel `a` (and `b`, when given) of the sites, leaving every
// other word of the 16 pixels as it is.
__attribute__((target("avx2"))) inline void StoreSites(WORD* row, int c, const SiteLanes& a, __m256i va,
                                                       const SiteLanes* b = nullptr, __m256i vb = __m256i()) {
  __m256i* p = reinterpret_cast<__m256i*>(row + size_t(c) * 4);
  for (int j = 0; j < 4; ++j) {
    __m256i y = _mm256_loadu_si256(p + j);
    y = _mm256_blendv_epi8(y, PutBack(va, j), a.word);
    if (b) y = _mm256_blendv_epi8(y, PutBack(vb, j), b->word);
    _mm256_storeu_si256(p + j, y);
  }
}

// Entries c, c + 2, ..., c + 14 of a plane row in the sites' lane order.
__attribute__((target("avx2"))) inline __m256i LoadPlaneSites(const int32_t* plane, int c) {
  // The first load supplies c, c + 4 for lanes 0, 1 and c + 2, c + 6 for lanes 4, 5; the second
  // supplies the entries eight further on for lanes 2, 3, 6 and 7, chosen by 0xCC. The entries
  // must be adjacent, so this works for a plane stride of 1.
  const __m256i pick = _mm256_setr_epi32(0, 4, 0, 4, 2, 6, 2, 6);
  const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane + c)), pick);
  const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane + c + 8)), pick);
  return _mm256_blend_epi32(a, b, 0xCC);
}

// Writes the sites' entries of a plane row, the entries between them rewritten as they were.
__attribute__((target("avx2"))) inline void StorePlaneSites(int32_t* plane, int c, __m256i v) {
  __m256i* p = reinterpret_cast<__m256i*>(plane + c);
  // Lanes 0, 4, 1, 5 belong to c, c + 2, c + 4, c + 6 and land on the even places; 0x55 keeps the
  // odd places from the load. The next line does the same for the upper eight entries.
  const __m256i low = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 0, 4, 4, 1, 1, 5, 5));
  const __m256i high = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(2, 2, 6, 6, 3, 3, 7, 7));
  _mm256_storeu_si256(p, _mm256_blend_epi32(_mm256_loadu_si256(p), low, 0x55));
  _mm256_storeu_si256(p + 1, _mm256_blend_epi32(_mm256_loadu_si256(p + 1), high, 0x55));
}

__attribute__((target("avx2"))) inline __m256i Clamp16Lanes(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(65535));
}

// The difference estimate of the two red/blue steps from four plane values: in the stripe case
// (a and b above the mean, c and d below, or the other way round) the half sum of the pair
// (a, b) or (c, d) whose own difference is smaller (the first pair on ties lost to `<`), else the
// half sum of the two middle values.
__attribute__((target("avx2"))) inline __m256i StripeEstimate(__m256i a, __m256i b, __m256i c, __m256i d) {
  // Differences lie within plus or minus 65535, so a sum of four is far from overflowing. The
  // arithmetic shift rounds the mean down, for negative sums too, as the scalar steps do with >>
  // 2.
  const __m256i t = _mm256_add_epi32(_mm256_add_epi32(a, b), _mm256_add_epi32(c, d));
  const __m256i m = _mm256_srai_epi32(t, 2);
  const __m256i aHigh = _mm256_cmpgt_epi32(a, m), bHigh = _mm256_cmpgt_epi32(b, m);
  const __m256i cLow = _mm256_cmpgt_epi32(m, c), dLow = _mm256_cmpgt_epi32(m, d);
  const __m256i aLow = _mm256_cmpgt_epi32(m, a), bLow = _mm256_cmpgt_epi32(m, b);
  const __m256i cHigh = _mm256_cmpgt_epi32(c, m), dHigh = _mm256_cmpgt_epi32(d, m);
  const __m256i stripe =
      _mm256_or_si256(_mm256_and_si256(_mm256_and_si256(aHigh, bHigh), _mm256_and_si256(cLow, dLow)),
                      _mm256_and_si256(_mm256_and_si256(aLow, bLow), _mm256_and_si256(cHigh, dHigh)));
  // With a, b = 10, 12 and c, d = 2, 4 the mean is 7 and the stripe test holds. Both inner
  // differences are 2, so the strict comparison fails and (c, d) wins: 6 >> 1 = 3.
  const __m256i firstPair = _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(c, d)),
                                               _mm256_abs_epi32(_mm256_sub_epi32(a, b)));
  const __m256i pairs = _mm256_blendv_epi8(_mm256_add_epi32(c, d), _mm256_add_epi32(a, b), firstPair);
  const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(a, b), _mm256_min_epi32(c, d));
  const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(a, b), _mm256_max_epi32(c, d));
  // The same four values as 10, 2, 12, 4 are no stripe, and the middle ones count: (28 - 2 - 12)
  // >> 1 = 7.
  const __m256i middle = _mm256_sub_epi32(_mm256_sub_epi32(t, lo), hi);
  return _mm256_srai_epi32(_mm256_blendv_epi8(middle, pairs, stripe), 1);
}


// InterpolateGreen at the sites of code k from column c while 16 pixels and their neighbours fit;
// the first column left.
__attribute__((target("avx2"))) int GreenSitesAvx2(WORD* const* rows, int32_t* plane, int r, int c, int width, int k,
                                                   int kn, int ks, int kw) {
  // A green neighbour's sample sits in the channel of its own code, which may differ between the
  // rows and the columns around the site, hence separate lane sets for north, south and west. East
  // has the same parity as west and shares its set.
  const SiteLanes own(k), west(kw), north(kn), south(ks), green(1);
  const WORD *up2 = rows[r - 2], *up = rows[r - 1], *down = rows[r + 1], *down2 = rows[r + 2];
  WORD* row = rows[r];
  // The load at c + 2 reads up to pixel c + 17, which sets this bound, and the load at c - 2 is
  // why c must start at 2 or more. For a width of 100 the blocks begin at 2, 18, .. 82, and 98 is
  // returned, where the scalar loop has nothing left.
  for (; c + 18 <= width; c += 16) {
    const __m256i T = LoadSites(row, c, own), W2 = LoadSites(row, c - 2, own), E2 = LoadSites(row, c + 2, own);
    const __m256i W = LoadSites(row, c - 1, west), E = LoadSites(row, c + 1, west);
    const __m256i N = LoadSites(up, c, north), S = LoadSites(down, c, south);
    const __m256i N2 = LoadSites(up2, c, own), S2 = LoadSites(down2, c, own);
    const __m256i T2 = _mm256_add_epi32(T, T);
    const __m256i hd = _mm256_sub_epi32(_mm256_sub_epi32(T2, W2), E2), vd = _mm256_sub_epi32(_mm256_sub_epi32(T2, N2), S2);
    const __m256i dh = _mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(W, E)), _mm256_abs_epi32(hd));
    const __m256i dv = _mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(N, S)), _mm256_abs_epi32(vd));
    const __m256i gh = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(W, E), 1), _mm256_srai_epi32(hd, 1));
    const __m256i gv = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(N, S), 1), _mm256_srai_epi32(vd, 1));
    const __m256i four = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_sub_epi32(_mm256_slli_epi32(T, 2), N2), S2), W2), E2);
    const __m256i ge = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(N, S), _mm256_add_epi32(W, E)), 2),
                                        _mm256_srai_epi32(four, 3));
    // The blends start from the four-way estimate and replace it with the vertical or horizontal
    // one where that direction changes less. Lanes with equal activity match neither comparison
    // and keep ge.
    __m256i g = _mm256_blendv_epi8(ge, gv, _mm256_cmpgt_epi32(dh, dv));
    g = Clamp16Lanes(_mm256_blendv_epi8(g, gh, _mm256_cmpgt_epi32(dv, dh)));
    // The difference is taken after the clamp, so green minus the plane entry gives back the
    // measured sample exactly.
    StorePlaneSites(plane, c, _mm256_sub_epi32(g, T));
    StoreSites(row, c, green, g);
  }
  return c;
}

__attribute__((target("avx2"))) inline __m256i DistanceLanes(__m256i a, __m256i b) {
  return _mm256_abs_epi32(_mm256_sub_epi32(a, b));
}
__attribute__((target("avx2"))) inline __m256i EstimateLanes(__m256i x, __m256i t, __m256i x2) {
  return _mm256_add_epi32(x, _mm256_srai_epi32(_mm256_sub_epi32(t, x2), 1));
}
__attribute__((target("avx2"))) inline __m256i WeightBaseLanes(__m256i one, __m256i x2, __m256i t, __m256i line,
                                                               __m256i xk) {
  return _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(one, DistanceLanes(x2, t)), line), DistanceLanes(xk, t));
}
__attribute__((target("avx2"))) inline __m256d HalfToDoubles(__m256i x, int h) {
  return _mm256_cvtepi32_pd(h ? _mm256_extracti128_si256(x, 1) : _mm256_castsi256_si128(x));
}

// EnhanceGreen at the sites of code k, as GreenSitesAvx2; the weights and the weighted mean in
// double precision four lanes at a time, with the scalar form's operations in its order.
__attribute__((target("avx2"))) int EnhanceSitesAvx2(WORD* const* rows, int32_t* plane, int r, int c, int width, int k,
                                                     int kn, int ks, int kw) {
  const SiteLanes own(k), west(kw), north(kn), south(ks), green(1);
  const WORD *up2 = rows[r - 2], *up = rows[r - 1], *down = rows[r + 1], *down2 = rows[r + 2];
  WORD* row = rows[r];
  const __m256i one = _mm256_set1_epi32(1);
  const __m256d unit = _mm256_set1_pd(1.0);
  for (; c + 18 <= width; c += 16) {
    const __m256i T = LoadSites(row, c, own);
    const __m256i N = LoadSites(up, c, north), S = LoadSites(down, c, south);
    const __m256i W = LoadSites(row, c - 1, west), E = LoadSites(row, c + 1, west);
    const __m256i N2 = LoadSites(up2, c, own), S2 = LoadSites(down2, c, own);
    const __m256i W2 = LoadSites(row, c - 2, own), E2 = LoadSites(row, c + 2, own);
    const __m256i Nk = LoadSites(up, c, own), Sk = LoadSites(down, c, own);
    const __m256i Wk = LoadSites(row, c - 1, own), Ek = LoadSites(row, c + 1, own);
    // gX = X + ((T - X2) >> 1); nX = 1 + |X2 - T| + |line difference| + |X.k - T|.
    const __m256i g4[4] = {EstimateLanes(N, T, N2), EstimateLanes(S, T, S2), EstimateLanes(W, T, W2), EstimateLanes(E, T, E2)};
    // Each of these two distances serves a pair of weights: north and south share one, west and
    // east the other.
    const __m256i ns = DistanceLanes(N, S), we = DistanceLanes(W, E);
    const __m256i n4[4] = {WeightBaseLanes(one, N2, T, ns, Nk), WeightBaseLanes(one, S2, T, ns, Sk),
                           WeightBaseLanes(one, W2, T, we, Wk), WeightBaseLanes(one, E2, T, we, Ek)};
    __m128i G[2];
    for (int h = 0; h < 2; ++h) {
      __m256d w[4];
      for (int i = 0; i < 4; ++i) w[i] = _mm256_div_pd(unit, HalfToDoubles(n4[i], h));
      __m256d num = _mm256_mul_pd(HalfToDoubles(g4[0], h), w[0]);
      num = _mm256_add_pd(num, _mm256_mul_pd(HalfToDoubles(g4[1], h), w[1]));
      num = _mm256_add_pd(num, _mm256_mul_pd(HalfToDoubles(g4[2], h), w[2]));
      num = _mm256_add_pd(num, _mm256_mul_pd(HalfToDoubles(g4[3], h), w[3]));
      const __m256d den = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(w[0], w[1]), w[2]), w[3]);
      // The conversion truncates toward zero like int32_t(g) in the scalar form, and both forms
      // clamp afterwards.
      G[h] = _mm256_cvttpd_epi32(_mm256_div_pd(num, den));
    }
    const __m256i g = Clamp16Lanes(_mm256_set_m128i(G[1], G[0]));
    StorePlaneSites(plane, c, _mm256_sub_epi32(g, T));
    StoreSites(row, c, green, g);
  }
  return c;
}

// InterpolateInterpolateRedAtBlueBlueAtRed at the sites of code k (0 or 2), which estimate
// `channel` (2 or 0) from the plane of that channel.
__attribute__((target("avx2"))) int RedBlueSitesAvx2(WORD* row, const int32_t* up, int32_t* here, const int32_t* down,
                                                     int c, int width, int channel) {
  const SiteLanes green(1), out(channel);
  for (; c + 18 <= width; c += 16) {
    const __m256i a = LoadPlaneSites(up, c - 1), b = LoadPlaneSites(up, c + 1);
    const __m256i d = LoadPlaneSites(down, c - 1), e = LoadPlaneSites(down, c + 1);
    // The pairs are the two diagonals, (a, e) from upper left to lower right and (b, d) from upper
    // right to lower left. The scalar step compares them in the same order, so a tie picks (b, d)
    // in both.
    const __m256i diff = StripeEstimate(a, e, b, d);
    StorePlaneSites(here, c, diff);
    StoreSites(row, c, out, Clamp16Lanes(_mm256_sub_epi32(LoadSites(row, c, green), diff)));
  }
  return c;
}

// InterpolateRedAndBlueAtGreen at the green sites: plane 2 then plane 0 from the four direct
// neighbours.
__attribute__((target("avx2"))) int AtGreenSitesAvx2(WORD* row, int32_t* const P2[3], int32_t* const P0[3], int c,
                                                     int width) {
  const SiteLanes green(1), red(0), blue(2);
  for (; c + 18 <= width; c += 16) {
    // Both colours wait here for one StoreSites call. The green they are subtracted from is loaded
    // once, as neither result changes it.
    __m256i out[2];
    const __m256i g = LoadSites(row, c, green);
    for (int i = 0; i < 2; ++i) {
      int32_t* const* P = i == 0 ? P2 : P0;
      const __m256i n = LoadPlaneSites(P[0], c), s = LoadPlaneSites(P[2], c);
      const __m256i w = LoadPlaneSites(P[1], c - 1), e = LoadPlaneSites(P[1], c + 1);
      const __m256i diff = StripeEstimate(n, s, w, e);
      StorePlaneSites(P[1], c, diff);
      out[i] = Clamp16Lanes(_mm256_sub_epi32(g, diff));
    }
    StoreSites(row, c, blue, out[0], &red, out[1]);
  }
  return c;
}

}  // namespace

// The site loads and stores take neighbouring ints of a plane, so interleaved planes with a stride
// of 2 must use the scalar loops.
bool CDemosaikRows::SiteLanesFit() const { return PlaneStride == 1 && filters::UseAvx2(); }

// The steps below visit the sites of one colour code at a time: in a row the code depends only on
// the column's parity, and no step reads what it writes at other sites of its row.

void CDemosaikRows::InterpolateGreenRow(int r) const {
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k == 1) continue;
    // A second green measured under code 3 is copied into channel 1, where the later steps look
    // for green. If code 3 is not a green, these sites are left alone.
    if (k == 3) {
      if (CodeThreeIsGreen)
        for (int c = 2 + q; c < Width - 2; c += 2) Px(r, c)[1] = Px(r, c)[3];
      continue;
    }
    // The columns c - 1 and c + 1 have the same parity, so one code serves west and east. North
    // and south are looked up separately.
    const int kn = Code(r - 1, q), ks = Code(r + 1, q), kw = Code(r, q + 1);
    int c = 2 + q;
    if (SiteLanesFit()) c = GreenSitesAvx2(Rows, &D(k, r, 0), r, c, Width, k, kn, ks, kw);
    for (; c < Width - 2; c += 2) {
      WORD* p = Px(r, c);
      const int T = p[k];
      const int N = Px(r - 1, c)[kn], S = Px(r + 1, c)[ks], W = Px(r, c - 1)[kw], E = Px(r, c + 1)[kw];
      const int N2 = Px(r - 2, c)[k], S2 = Px(r + 2, c)[k], W2 = Px(r, c - 2)[k], E2 = Px(r, c + 2)[k];
      // Compares how much the image changes along the row and along the column. With T = 100, W, E
      // = 90, 94, W2, E2 = 96, 100, N, S = 60, 120 and N2, S2 = 80, 110, dh is 4 + 4 = 8 and dv is
      // 60 + 10 = 70. The row is smoother, so g = 92 + 2 = 94 and the difference stored is -6.
      const int dh = std::abs(W - E) + std::abs(2 * T - W2 - E2);
      const int dv = std::abs(N - S) + std::abs(2 * T - N2 - S2);
      int g;
      if (dh < dv)
        g = ((W + E) >> 1) + ((2 * T - W2 - E2) >> 1);
      else if (dh > dv)
        g = ((N + S) >> 1) + ((2 * T - N2 - S2) >> 1);
      else
        g = ((N + S + W + E) >> 2) + ((4 * T - N2 - S2 - W2 - E2) >> 3);
      g = Clamp16(g);
      p[1] = WORD(g);
      D(k, r, c) = g - T;
    }
  }
}

// A site that measured one of red and blue gets the other from the differences of its four
// diagonal neighbours, which measured it. InterpolateGreenRow must have filled the rows r - 1 and
// r + 1 first. The estimate is also stored in the plane, because the step at the green sites reads
// it from there.
void CDemosaikRows::RedAtBlueBlueAtRedRow(int r) const {
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k != 0 && k != 2) continue;
    const int plane = k == 2 ? 0 : 2;
    int32_t* const* const P = plane == 0 ? PlaneRows0 : PlaneRows2;
    int32_t *const up = P[r - 1], *const here = P[r], *const down = P[r + 1];
    const size_t step = size_t(PlaneStride);
    int c = 2 + q;
    if (SiteLanesFit()) c = RedBlueSitesAvx2(Rows[r], up, here, down, c, Width, plane);
    for (; c < Width - 2; c += 2) {
      const int a = up[(c - 1) * step], b = up[(c + 1) * step];
      const int d = down[(c - 1) * step], e = down[(c + 1) * step];
      // With a, e = 40, 44 and b, d = 10, 12 the mean is 106 >> 2 = 26 and each diagonal lies on
      // its own side of it, so an edge or line passes through. The closer pair, b and d, gives 22
      // >> 1 = 11, and a green of 200 makes the sample 189. Without such a split, the two middle
      // values are averaged.
      const int m = (a + b + d + e) >> 2;
      int sum;
      if ((a > m && e > m && b < m && d < m) || (a < m && e < m && b > m && d > m))
        sum = std::abs(a - e) < std::abs(b - d) ? a + e : b + d;
      else
        sum = MiddleSum(a, b, d, e);
      const int diff = sum >> 1;
      here[size_t(c) * step] = diff;
      WORD* p = Px(r, c);
      p[plane] = WORD(Clamp16(int(p[1]) - diff));
    }
  }
}

// At a green site one colour was measured to the left and right and the other above and below. All
// four direct neighbours hold a difference in both planes once InterpolateGreenRow and
// RedAtBlueBlueAtRedRow have run over the surrounding rows, so this step must come third.
void CDemosaikRows::RedAndBlueAtGreenRow(int r) const {
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k != 1 && !(k == 3 && CodeThreeIsGreen)) continue;
    int c = 2 + q;
    if (SiteLanesFit()) {
      int32_t* const P2[3] = {&D2(r - 1, 0), &D2(r, 0), &D2(r + 1, 0)};
      int32_t* const P0[3] = {&D0(r - 1, 0), &D0(r, 0), &D0(r + 1, 0)};
      c = AtGreenSitesAvx2(Rows[r], P2, P0, c, Width);
    }
    for (; c < Width - 2; c += 2) {
      WORD* p = Px(r, c);
      for (int plane : {2, 0}) {
        const int n = D(plane, r - 1, c), s = D(plane, r + 1, c);
        const int w = D(plane, r, c - 1), e = D(plane, r, c + 1);
        const int m = (n + s + w + e) >> 2;
        int sum;
        if ((n < m && s < m && w > m && e > m) || (n > m && s > m && w < m && e < m))
          sum = std::abs(n - s) < std::abs(e - w) ? n + s : w + e;
        else
          sum = MiddleSum(n, s, w, e);
        const int diff = sum >> 1;
        D(plane, r, c) = diff;
        p[plane] = WORD(Clamp16(int(p[1]) - diff));
      }
    }
  }
}

namespace {

// The four weights 1 / (1 + n) of EnhanceGreen in one vector division (the same quotients).
__attribute__((target("avx2"))) void Reciprocals4(const int n[4], double w[4]) {
  const __m256d q = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(n))));
  _mm256_storeu_pd(w, q);
}

// The directional median of one plane at eight columns from c: x clamped into the range of its
// four line medians.
__attribute__((target("avx2"))) inline __m256i Med3Lanes(__m256i a, __m256i b, __m256i c) {
  return _mm256_max_epi32(_mm256_min_epi32(a, b), _mm256_min_epi32(_mm256_max_epi32(a, b), c));
}

__attribute__((target("avx2"))) inline __m256i Load8(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Reads the columns c - 1 .. c + 8 of all three rows, so the caller must keep one column free on
// each side of the eight.
__attribute__((target("avx2"))) inline __m256i FilteredLanes(const int32_t* up, const int32_t* here,
                                                             const int32_t* down, int c) {
  const __m256i x = Load8(here + c);
  const __m256i v = Med3Lanes(Load8(up + c), x, Load8(down + c));
  const __m256i h = Med3Lanes(Load8(here + c - 1), x, Load8(here + c + 1));
  const __m256i d = Med3Lanes(Load8(up + c - 1), x, Load8(down + c + 1));
  const __m256i a = Med3Lanes(Load8(up + c + 1), x, Load8(down + c - 1));
  const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(v, h), _mm256_min_epi32(d, a));
  const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(v, h), _mm256_max_epi32(d, a));
  // If x is the median of at least one of the four lines, it lies within lo .. hi and passes
  // unchanged. A value that stands out in all four is pulled to the nearest line median: x = 50
  // with medians 20, 30, 25 and 40 becomes 40.
  return _mm256_min_epi32(_mm256_max_epi32(x, lo), hi);
}

// Columns c .. of a row with planes of stride 1, eight pixels at a time; the first column left.
// ApplyPixel on eight neighbouring pixels from px with their differences d0 and d2.
__attribute__((target("avx2"))) inline void ApplyLanes(WORD* px, __m256i d0, __m256i d2) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(65535), low = _mm256_set1_epi32(0xFFFF);
  // Gathers the dwords with channels 0 and 1 of four pixels in the lower half and those with
  // channels 2 and 3 in the upper half. The two half permutes below then join eight pixels into
  // first and second, in column order.
  const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  // Each pixel is two dwords: channels 0 | 1 << 16 and 2 | 3 << 16.
  const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px)), evens);
  const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 16)), evens);
  const __m256i first = _mm256_permute2x128_si256(a, b, 0x20), second = _mm256_permute2x128_si256(a, b, 0x31);
  const __m256i g = _mm256_srli_epi32(first, 16);
  const __m256i R = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(g, d0), zero), top);
  const __m256i B = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(g, d2), zero), top);
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(R, B), _mm256_add_epi32(d0, d2));
  const __m256i G = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, 1), zero), top);
  const __m256i lo = _mm256_or_si256(R, _mm256_slli_epi32(G, 16));
  // B replaces channel 2, and the andnot keeps the upper word, so channel 3 comes through
  // unchanged.
  const __m256i hi = _mm256_or_si256(B, _mm256_andnot_si256(low, second));
  // The unpacks pair lo with hi again for each pixel but work within 128-bit halves: x holds
  // pixels 0, 1, 4, 5 and y holds 2, 3, 6, 7. The last permutes put them back in column order.
  const __m256i x = _mm256_unpacklo_epi32(lo, hi), y = _mm256_unpackhi_epi32(lo, hi);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_permute2x128_si256(x, y, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 16), _mm256_permute2x128_si256(x, y, 0x31));
}

// Reads the planes and writes the pixels, so no column sees the result of another and the
// eight-wide order gives the same values as the scalar one.
__attribute__((target("avx2"))) int DirectionalMedianAvx2(WORD* row, const int32_t* const P0[3],
                                                          const int32_t* const P2[3], int c, int end) {
  for (; c + 8 <= end; c += 8)
    ApplyLanes(row + size_t(c) * 4, FilteredLanes(P0[0], P0[1], P0[2], c), FilteredLanes(P2[0], P2[1], P2[2], c));
  return c;
}

// The 5 x 5 median in two stages, both min / max networks. The columns of five rows are sorted
// once per row (`sorted`: rank i of column x at sorted[i x stride + x]); each window then sorts
// its five ranks across its five columns, which leaves thirteen candidates around the
// anti-diagonal with six values known below and six above them, and their median is the 13th
// smallest of the 25. The two stages together were checked on every 0 / 1 input.
__attribute__((target("avx2"))) inline void SortPair(__m256i& a, __m256i& b) {
  const __m256i lo = _mm256_min_epi32(a, b);
  b = _mm256_max_epi32(a, b);
  a = lo;
}

__attribute__((target("avx2"))) void SortColumnsLanes(const int32_t* const rows[5], int32_t* sorted, size_t stride,
                                                      int x) {
  __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + x));
  __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + x));
  __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + x));
  __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[3] + x));
  __m256i v4 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[4] + x));
  // Five in order: (0 1) (3 4) (2 4) (2 3) (0 3) (0 2) (1 4) (1 3) (1 2).
  SortPair(v0, v1);
  SortPair(v3, v4);
  SortPair(v2, v4);
  SortPair(v2, v3);
  SortPair(v0, v3);
  SortPair(v0, v2);
  SortPair(v1, v4);
  SortPair(v1, v3);
  SortPair(v1, v2);
  const __m256i ranks[5] = {v0, v1, v2, v3, v4};
  for (int i = 0; i < 5; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(sorted + size_t(i) * stride + x), ranks[i]);
}

// Rank i of the columns c - 2 + dx .. c + 5 + dx.
__attribute__((target("avx2"))) inline __m256i SortedAt(const int32_t* sorted, size_t stride, int c, int i, int dx) {
  // With dx from 0 to 4 these are the five columns of each window, one window a lane. The eight
  // windows together touch the columns c - 2 .. c + 9, all of which must have been sorted.
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sorted + size_t(i) * stride + c - 2 + dx));
}

// The medians of the windows around the eight columns from c, from the sorted columns (each value
// loaded where it is first needed, which keeps the live values near the register count).
__attribute__((target("avx2"))) __m256i MedianOfSortedLanes(const int32_t* sorted, size_t stride, int c) {
  // Rank 0 holds the smallest value of each column, so just its two largest can still be the
  // median: v9 and v10. A third would have at least 14 values at or above it besides itself. The
  // network therefore drops the other three without ordering them.
  const __m256i s00 = SortedAt(sorted, stride, c, 0, 0);
  const __m256i s01 = SortedAt(sorted, stride, c, 0, 1);
  const __m256i v0 = _mm256_min_epi32(s00, s01);
  const __m256i v1 = _mm256_max_epi32(s00, s01);
  const __m256i s03 = SortedAt(sorted, stride, c, 0, 3);
  const __m256i s04 = SortedAt(sorted, stride, c, 0, 4);
  const __m256i v2 = _mm256_min_epi32(s03, s04);
  const __m256i v3 = _mm256_max_epi32(s03, s04);
  const __m256i s02 = SortedAt(sorted, stride, c, 0, 2);
  const __m256i v4 = _mm256_min_epi32(s02, v3);
  const __m256i v5 = _mm256_max_epi32(s02, v3);
  const __m256i v6 = _mm256_max_epi32(v4, v2);
  const __m256i v7 = _mm256_max_epi32(v0, v6);
  const __m256i v8 = _mm256_min_epi32(v1, v5);
  const __m256i v9 = _mm256_max_epi32(v1, v5);
  const __m256i v10 = _mm256_max_epi32(v8, v7);
  // Of rank 1 the three largest stay, as v23, v25 and v26.
  const __m256i s10 = SortedAt(sorted, stride, c, 1, 0);
  const __m256i s11 = SortedAt(sorted, stride, c, 1, 1);
  const __m256i v11 = _mm256_min_epi32(s10, s11);
  const __m256i v12 = _mm256_max_epi32(s10, s11);
  const __m256i s13 = SortedAt(sorted, stride, c, 1, 3);
  const __m256i s14 = SortedAt(sorted, stride, c, 1, 4);
  const __m256i v13 = _mm256_min_epi32(s13, s14);
  const __m256i v14 = _mm256_max_epi32(s13, s14);
  const __m256i s12 = SortedAt(sorted, stride, c, 1, 2);
  const __m256i v15 = _mm256_min_epi32(s12, v14);
  const __m256i v16 = _mm256_max_epi32(s12, v14);
  const __m256i v17 = _mm256_min_epi32(v15, v13);
  const __m256i v18 = _mm256_max_epi32(v15, v13);
  const __m256i v19 = _mm256_min_epi32(v11, v18);
  const __m256i v20 = _mm256_max_epi32(v11, v18);
  const __m256i v21 = _mm256_max_epi32(v19, v17);
  const __m256i v22 = _mm256_min_epi32(v12, v16);
  const __m256i v23 = _mm256_max_epi32(v12, v16);
  const __m256i v24 = _mm256_min_epi32(v22, v20);
  const __m256i v25 = _mm256_max_epi32(v22, v20);
  const __m256i v26 = _mm256_max_epi32(v24, v21);
  // Of the column medians the largest and the smallest drop out, which leaves v40, v42 and v41 in
  // falling order.
  const __m256i s20 = SortedAt(sorted, stride, c, 2, 0);
  const __m256i s21 = SortedAt(sorted, stride, c, 2, 1);
  const __m256i v27 = _mm256_min_epi32(s20, s21);
  const __m256i v28 = _mm256_max_epi32(s20, s21);
  const __m256i s23 = SortedAt(sorted, stride, c, 2, 3);
  const __m256i s24 = SortedAt(sorted, stride, c, 2, 4);
  const __m256i v29 = _mm256_min_epi32(s23, s24);
  const __m256i v30 = _mm256_max_epi32(s23, s24);
  const __m256i s22 = SortedAt(sorted, stride, c, 2, 2);
  const __m256i v31 = _mm256_min_epi32(s22, v30);
  const __m256i v32 = _mm256_max_epi32(s22, v30);
  const __m256i v33 = _mm256_min_epi32(v31, v29);
  const __m256i v34 = _mm256_max_epi32(v31, v29);
  const __m256i v35 = _mm256_min_epi32(v27, v34);
  const __m256i v36 = _mm256_max_epi32(v27, v34);
  const __m256i v37 = _mm256_max_epi32(v35, v33);
  const __m256i v38 = _mm256_min_epi32(v28, v32);
  const __m256i v39 = _mm256_min_epi32(v38, v36);
  const __m256i v40 = _mm256_max_epi32(v38, v36);
  const __m256i v41 = _mm256_min_epi32(v39, v37);
  const __m256i v42 = _mm256_max_epi32(v39, v37);
  // Rank 3 mirrors rank 1 and keeps its three smallest, v53, v57 and v58.
  const __m256i s30 = SortedAt(sorted, stride, c, 3, 0);
  const __m256i s31 = SortedAt(sorted, stride, c, 3, 1);
  const __m256i v43 = _mm256_min_epi32(s30, s31);
  const __m256i v44 = _mm256_max_epi32(s30, s31);
  const __m256i s33 = SortedAt(sorted, stride, c, 3, 3);
  const __m256i s34 = SortedAt(sorted, stride, c, 3, 4);
  const __m256i v45 = _mm256_min_epi32(s33, s34);
  const __m256i v46 = _mm256_max_epi32(s33, s34);
  const __m256i s32 = SortedAt(sorted, stride, c, 3, 2);
  const __m256i v47 = _mm256_min_epi32(s32, v46);
  const __m256i v48 = _mm256_max_epi32(s32, v46);
  const __m256i v49 = _mm256_min_epi32(v47, v45);
  const __m256i v50 = _mm256_max_epi32(v47, v45);
  const __m256i v51 = _mm256_min_epi32(v43, v50);
  const __m256i v52 = _mm256_max_epi32(v43, v50);
  const __m256i v53 = _mm256_min_epi32(v51, v49);
  const __m256i v54 = _mm256_max_epi32(v51, v49);
  const __m256i v55 = _mm256_min_epi32(v44, v48);
  const __m256i v56 = _mm256_min_epi32(v55, v52);
  const __m256i v57 = _mm256_min_epi32(v56, v54);
  const __m256i v58 = _mm256_max_epi32(v56, v54);
  // Rank 4 mirrors rank 0 and keeps its two smallest, v69 and v73. That makes 2 + 3 + 3 + 3 + 2 =
  // 13 candidates.
  const __m256i s40 = SortedAt(sorted, stride, c, 4, 0);
  const __m256i s41 = SortedAt(sorted, stride, c, 4, 1);
  const __m256i v59 = _mm256_min_epi32(s40, s41);
  const __m256i v60 = _mm256_max_epi32(s40, s41);
  const __m256i s43 = SortedAt(sorted, stride, c, 4, 3);
  const __m256i s44 = SortedAt(sorted, stride, c, 4, 4);
  const __m256i v61 = _mm256_min_epi32(s43, s44);
  const __m256i v62 = _mm256_max_epi32(s43, s44);
  const __m256i s42 = SortedAt(sorted, stride, c, 4, 2);
  const __m256i v63 = _mm256_min_epi32(s42, v62);
  const __m256i v64 = _mm256_max_epi32(s42, v62);
  const __m256i v65 = _mm256_min_epi32(v63, v61);
  const __m256i v66 = _mm256_max_epi32(v63, v61);
  const __m256i v67 = _mm256_min_epi32(v59, v66);
  const __m256i v68 = _mm256_max_epi32(v59, v66);
  const __m256i v69 = _mm256_min_epi32(v67, v65);
  const __m256i v70 = _mm256_max_epi32(v67, v65);
  const __m256i v71 = _mm256_min_epi32(v60, v64);
  const __m256i v72 = _mm256_min_epi32(v71, v68);
  const __m256i v73 = _mm256_min_epi32(v72, v70);
  const __m256i v74 = _mm256_min_epi32(v10, v9);
  // Sorts the eight candidates of ranks 0 .. 2. The largest, max(v81, v91), is not computed: with
  // seven candidates and the six dropped low values below it, it cannot be the 13th smallest.
  const __m256i v75 = _mm256_max_epi32(v10, v9);
  const __m256i v76 = _mm256_min_epi32(v26, v25);
  const __m256i v77 = _mm256_max_epi32(v26, v25);
  const __m256i v78 = _mm256_min_epi32(v74, v76);
  const __m256i v79 = _mm256_max_epi32(v74, v76);
  const __m256i v80 = _mm256_min_epi32(v75, v77);
  const __m256i v81 = _mm256_max_epi32(v75, v77);
  const __m256i v82 = _mm256_min_epi32(v80, v79);
  const __m256i v83 = _mm256_max_epi32(v80, v79);
  const __m256i v84 = _mm256_min_epi32(v23, v41);
  const __m256i v85 = _mm256_max_epi32(v23, v41);
  const __m256i v86 = _mm256_min_epi32(v42, v40);
  const __m256i v87 = _mm256_max_epi32(v42, v40);
  const __m256i v88 = _mm256_min_epi32(v84, v86);
  const __m256i v89 = _mm256_max_epi32(v84, v86);
  const __m256i v90 = _mm256_min_epi32(v85, v87);
  const __m256i v91 = _mm256_max_epi32(v85, v87);
  const __m256i v92 = _mm256_min_epi32(v90, v89);
  const __m256i v93 = _mm256_max_epi32(v90, v89);
  const __m256i v94 = _mm256_min_epi32(v78, v88);
  const __m256i v95 = _mm256_max_epi32(v78, v88);
  const __m256i v96 = _mm256_min_epi32(v83, v93);
  const __m256i v97 = _mm256_max_epi32(v83, v93);
  const __m256i v98 = _mm256_min_epi32(v96, v95);
  const __m256i v99 = _mm256_max_epi32(v96, v95);
  const __m256i v100 = _mm256_min_epi32(v82, v92);
  const __m256i v101 = _mm256_max_epi32(v82, v92);
  const __m256i v102 = _mm256_min_epi32(v81, v91);
  const __m256i v103 = _mm256_min_epi32(v102, v101);
  const __m256i v104 = _mm256_max_epi32(v102, v101);
  const __m256i v105 = _mm256_min_epi32(v100, v98);
  const __m256i v106 = _mm256_max_epi32(v100, v98);
  const __m256i v107 = _mm256_min_epi32(v103, v99);
  const __m256i v108 = _mm256_max_epi32(v103, v99);
  const __m256i v109 = _mm256_min_epi32(v104, v97);
  const __m256i v110 = _mm256_max_epi32(v104, v97);
  // Sorts the five candidates of ranks 3 and 4 into v121, v125, v126, v127, v128.
  const __m256i v111 = _mm256_min_epi32(v53, v57);
  const __m256i v112 = _mm256_max_epi32(v53, v57);
  const __m256i v113 = _mm256_min_epi32(v58, v69);
  const __m256i v114 = _mm256_max_epi32(v58, v69);
  const __m256i v115 = _mm256_min_epi32(v111, v113);
  const __m256i v116 = _mm256_max_epi32(v111, v113);
  const __m256i v117 = _mm256_min_epi32(v112, v114);
  const __m256i v118 = _mm256_max_epi32(v112, v114);
  const __m256i v119 = _mm256_min_epi32(v117, v116);
  const __m256i v120 = _mm256_max_epi32(v117, v116);
  const __m256i v121 = _mm256_min_epi32(v115, v73);
  const __m256i v122 = _mm256_max_epi32(v115, v73);
  const __m256i v123 = _mm256_min_epi32(v120, v122);
  const __m256i v124 = _mm256_max_epi32(v120, v122);
  const __m256i v125 = _mm256_min_epi32(v119, v123);
  const __m256i v126 = _mm256_max_epi32(v119, v123);
  const __m256i v127 = _mm256_min_epi32(v118, v124);
  const __m256i v128 = _mm256_max_epi32(v118, v124);
  // Merges the two sorted runs just as far as the seventh smallest of the thirteen. With the six
  // values dropped from below, that is the 13th of the 25.
  const __m256i v129 = _mm256_max_epi32(v94, v121);
  const __m256i v130 = _mm256_min_epi32(v108, v128);
  const __m256i v131 = _mm256_max_epi32(v130, v129);
  const __m256i v132 = _mm256_max_epi32(v106, v126);
  const __m256i v133 = _mm256_min_epi32(v110, v132);
  const __m256i v134 = _mm256_min_epi32(v133, v131);
  const __m256i v135 = _mm256_max_epi32(v105, v125);
  const __m256i v136 = _mm256_min_epi32(v109, v135);
  const __m256i v137 = _mm256_min_epi32(v107, v127);
  const __m256i v138 = _mm256_max_epi32(v137, v136);
  const __m256i v139 = _mm256_max_epi32(v138, v134);
  return v139;
}

// The 5 x 5 median of both planes at columns c .. while eight fit before `end`, the columns
// sorted into `scratch` (ten rows of `width`) first.
__attribute__((target("avx2"))) int Median25Avx2(WORD* row, const int32_t* const P0[5], const int32_t* const P2[5],
                                                 int32_t* scratch, int width, int c, int end) {
  // With fewer than eight columns the caller's scalar loop takes them all. The return also keeps
  // hi - 8 below from falling short of lo.
  if (c + 8 > end) return c;
  // Columns c - 2 .. the last window's c + 9, eight at a time (the last eight again).
  const size_t stride = size_t(width);
  int32_t* const sorted[2] = {scratch, scratch + 5 * stride};
  // hi is one past the last column that a window reads. For c = 3 and end = 93, eleven blocks
  // cover 88 windows, so hi = 93 and the columns 1 .. 92 are sorted.
  const int lo = c - 2, hi = c + (end - c) / 8 * 8 + 2;
  for (int plane = 0; plane < 2; ++plane) {
    int x = lo;
    for (; x + 8 <= hi; x += 8) SortColumnsLanes(plane ? P2 : P0, sorted[plane], stride, x);
    // The last load is moved back to end at hi instead of running past it. In that example it
    // starts at column 85 and sorts 85 .. 88 a second time, with the same result.
    if (x < hi) SortColumnsLanes(plane ? P2 : P0, sorted[plane], stride, hi - 8);
  }
  for (; c + 8 <= end; c += 8)
    ApplyLanes(row + size_t(c) * 4, MedianOfSortedLanes(sorted[0], stride, c), MedianOfSortedLanes(sorted[1], stride, c));
  return c;
}

}  // namespace

// Estimates green at the red and blue sites again, now using the colour that the earlier steps
// interpolated at the green neighbours, so it must follow RedAndBlueAtGreenRow. It changes green
// and the plane of the measured colour, after which both red/blue steps have to run again.
void CDemosaikRows::EnhanceGreenRow(int r) const {
  const bool lanes = filters::UseAvx2();
  for (int q = 0; q < 2; ++q) {
    const int k = Code(r, q);
    if (k != 0 && k != 2) continue;
    const int kn = Code(r - 1, q), ks = Code(r + 1, q), kw = Code(r, q + 1);
    int c = 2 + q;
    if (SiteLanesFit()) c = EnhanceSitesAvx2(Rows, &D(k, r, 0), r, c, Width, k, kn, ks, kw);
    for (; c < Width - 2; c += 2) {
      WORD* p = Px(r, c);
      const int T = p[k];
      const WORD *pn = Px(r - 1, c), *ps = Px(r + 1, c), *pw = Px(r, c - 1), *pe = Px(r, c + 1);
      const int N = pn[kn], S = ps[ks], W = pw[kw], E = pe[kw];
      const int N2 = Px(r - 2, c)[k], S2 = Px(r + 2, c)[k], W2 = Px(r, c - 2)[k], E2 = Px(r, c + 2)[k];
      const int gN = N + ((T - N2) >> 1), gS = S + ((T - S2) >> 1);
      const int gW = W + ((T - W2) >> 1), gE = E + ((T - E2) >> 1);
      // Each n is at least 1, so no weight divides by zero, and it grows with the change seen in
      // its direction. Take T = 80, four green neighbours of 100, and 80 for this colour
      // everywhere but S2 = 60. Then gS is 110 with n = 21, the other estimates are 100 with n =
      // 1, and the weighted mean is 6410 / 64, about 100.2, cut to 100; a plain mean would be
      // 102.5.
      const int n[4] = {1 + std::abs(N2 - T) + std::abs(N - S) + std::abs(int(pn[k]) - T),
                        1 + std::abs(S2 - T) + std::abs(N - S) + std::abs(int(ps[k]) - T),
                        1 + std::abs(W2 - T) + std::abs(W - E) + std::abs(int(pw[k]) - T),
                        1 + std::abs(E2 - T) + std::abs(W - E) + std::abs(int(pe[k]) - T)};
      double w[4];
      if (lanes)
        Reciprocals4(n, w);
      else
        for (int i = 0; i < 4; ++i) w[i] = 1.0 / n[i];
      const double g = (gN * w[0] + gS * w[1] + gW * w[2] + gE * w[3]) / (w[0] + w[1] + w[2] + w[3]);
      const int G = Clamp16(int32_t(g));
      p[1] = WORD(G);
      D(k, r, c) = G - T;
    }
  }
}

// Without clamping, R + d0 and B + d2 both equal g, and green comes out unchanged. When a colour
// is clamped, green moves to fit: g = 100, d0 = 130, d2 = 20 gives R = 0, B = 80 and a green of
// 230 >> 1 = 115. All three channels are overwritten, the measured one included.
void CDemosaikRows::ApplyPixel(int r, int c, int d0, int d2) const {
  WORD* p = Px(r, c);
  const int g = p[1];
  const int R = Clamp16(g - d0), B = Clamp16(g - d2);
  p[0] = WORD(R);
  p[2] = WORD(B);
  p[1] = WORD(Clamp16((R + B + d0 + d2) >> 1));
}

// Smooths the differences along four lines through each pixel and applies them at once. The planes
// are left as they were, so the rows below still read unfiltered values.
void CDemosaikRows::DirectionalMedianRow(int r) const {
  auto filtered = [&](int plane, int c) {
    const int x = D(plane, r, c);
    const int v = Med3(D(plane, r - 1, c), x, D(plane, r + 1, c));
    const int h = Med3(D(plane, r, c - 1), x, D(plane, r, c + 1));
    const int d = Med3(D(plane, r - 1, c - 1), x, D(plane, r + 1, c + 1));
    const int a = Med3(D(plane, r - 1, c + 1), x, D(plane, r + 1, c - 1));
    const int lo = std::min(std::min(v, h), std::min(d, a)), hi = std::max(std::max(v, h), std::max(d, a));
    return std::clamp(x, lo, hi);
  };
  int c = 5;
  if (PlaneStride == 1 && filters::UseAvx2()) {
    const int32_t* P0[3] = {PlaneRows0[r - 1], PlaneRows0[r], PlaneRows0[r + 1]};
    const int32_t* P2[3] = {PlaneRows2[r - 1], PlaneRows2[r], PlaneRows2[r + 1]};
    c = DirectionalMedianAvx2(Rows[r], P0, P2, c, Width - 5);
  }
  for (; c < Width - 5; ++c) ApplyPixel(r, c, filtered(0, c), filtered(2, c));
}

// On entry below must be the number of values in the bins under level. The loops move both until
// below <= 12 < below + bins[level], which is the 13th smallest of 25. With level = 10, below = 14
// and bins[9] = 3 it steps to level 9 with 11 below, and stops as 14 exceeds 12. The histogram
// must hold 25 values, or the second loop would run off its end.
void CDemosaikRows::SeekMedian(const int32_t* bins, int& level, int& below) {
  while (below > 12) below -= bins[--level];
  while (below + bins[level] <= 12) below += bins[level++];
}

// Calls the AVX2 median without a test of its own, so the caller must have checked for AVX2. The
// planes need a stride of 1, and scratch needs ten rows of Width ints: five ranks for each of two
// planes.
void CDemosaikRows::SortedMedianRow(int r, int32_t* scratch) const {
  const int32_t* P0[5];
  const int32_t* P2[5];
  for (int i = 0; i < 5; ++i) {
    P0[i] = PlaneRows0[r - 2 + i];
    P2[i] = PlaneRows2[r - 2 + i];
  }
  int c = Median25Avx2(Rows[r], P0, P2, scratch, Width, 3, Width - 7);
  // The last few columns: the same 13th smallest of the 25.
  for (; c < Width - 7; ++c) {
    int d[2];
    for (int plane : {0, 2}) {
      int values[25], n = 0;
      for (int y = r - 2; y <= r + 2; ++y)
        for (int x = c - 2; x <= c + 2; ++x) values[n++] = D(plane, y, x);
      // Places the 13th smallest at index 12 without sorting the rest. The array is filled afresh
      // for each window, so its reordering does no harm.
      std::nth_element(values, values + 12, values + 25);
      d[plane / 2] = values[12];
    }
    ApplyPixel(r, c, d[0], d[1]);
  }
}

// Both histograms must be zero on entry, with 131071 bins each: differences of -65535 .. 65535 are
// shifted by kMid to 0 .. 131070. They are zero again on return, so one pair can serve row after
// row.
void CDemosaikRows::HistogramMedianRow(int r, int32_t* bins0, int32_t* bins2) const {
  const int kMid = 65535;
  // The search starts at the window's smallest value, below which every bin is empty.
  int l0 = 2 * kMid, l2 = 2 * kMid, q0 = 0, q2 = 0;
  for (int y = r - 2; y <= r + 2; ++y)
    for (int x = 0; x <= 4; ++x) {
      // Fills in the window around column 2, one to the left of the first pixel written, so that
      // the loop below can begin with a slide.
      ++bins0[D0(y, x) + kMid];
      ++bins2[D2(y, x) + kMid];
      l0 = std::min(l0, D0(y, x) + kMid);
      l2 = std::min(l2, D2(y, x) + kMid);
    }
  SeekMedian(bins0, l0, q0);
  SeekMedian(bins2, l2, q2);
  for (int c = 3; c < Width - 7; ++c) {
    // Moving one column takes five values out and puts five in, and the search resumes from the
    // previous median. Neighbouring windows share 20 of 25 values, so the level rarely has far to
    // go.
    for (int y = r - 2; y <= r + 2; ++y) {
      const int out0 = D0(y, c - 3) + kMid, in0 = D0(y, c + 2) + kMid;
      --bins0[out0];
      ++bins0[in0];
      // Keeps the count under the level true while values change. At a level of 70000, a 69990
      // coming in for a 70010 adds 1, and a value equal to the level does not count as below it.
      q0 += (in0 < l0) - (out0 < l0);
      const int out2 = D2(y, c - 3) + kMid, in2 = D2(y, c + 2) + kMid;
      --bins2[out2];
      ++bins2[in2];
      q2 += (in2 < l2) - (out2 < l2);
    }
    SeekMedian(bins0, l0, q0);
    SeekMedian(bins2, l2, q2);
    ApplyPixel(r, c, l0 - kMid, l2 - kMid);
  }
  // Empty the histograms again: take away the last window, columns c - 2 .. c + 2 of the last c.
  const int last = std::max(2, Width - 8);
  // Fifty decrements replace clearing every bin. This works because ApplyPixel leaves the planes
  // alone, so the values counted in are still there to be taken out. If the row was too narrow for
  // the loop to run, the window is still the first one, around column 2.
  for (int y = r - 2; y <= r + 2; ++y)
    for (int x = last - 2; x <= last + 2; ++x) {
      --bins0[D0(y, x) + kMid];
      --bins2[D2(y, x) + kMid];
    }
}

// The window side a must be odd and at most 5 to fit the 25 values. The median is then at n / 2:
// index 4 of 9 or 12 of 25.
void CDemosaikRows::TrueMedianRow(int r, int a) const {
  const int h = a / 2;
  int values[25];
  for (int c = a + 2; c < Width - a - 2; ++c)
    for (int plane : {0, 2}) {
      int n = 0;
      for (int y = r - h; y <= r + h; ++y)
        for (int x = c - h; x <= c + h; ++x) values[n++] = D(plane, y, x);
      std::nth_element(values, values + n / 2, values + n);
      // The result goes into the plane that is being read, so the next window to the right takes
      // it in. The order of the columns is therefore part of the result, unlike in the other two
      // median rows over 5 x 5. The pixels change later, in ApplyDifferencesRow.
      D(plane, r, c) = values[n / 2];
    }
}

// Starts at column 4, outside the range TrueMedianRow filters, so the columns nearest the sides
// are rebuilt from unfiltered differences.
void CDemosaikRows::ApplyDifferencesRow(int r) const {
  for (int c = 4; c < Width - 4; ++c) ApplyPixel(r, c, D0(r, c), D2(r, c));
}

// Fills the edge pixels that the other steps leave out, by averaging like samples in the 3 x 3
// block around each. Near the top of the image and the end of the band whole rows are done,
// elsewhere the three columns at each side.
void CDemosaikRows::InterpolateBorderRow(int r, int end) const {
  const bool wholeRow = r < 3 || r >= end - 3;
  for (int c = 0; c < Width; ++c) {
    // Jumps over the middle of the row: for a width of 100 the columns are 0, 1, 2, 97, 98, 99. In
    // a row of six or fewer the maximum stays at 3, and each column is visited once.
    if (!wholeRow && c == 3) c = std::max(3, Width - 3);
    int sum[4] = {0, 0, 0, 0}, count[4] = {0, 0, 0, 0};
    for (int y = std::max(r - 1, 0); y <= std::min(r + 1, Height - 1); ++y)
      for (int x = std::max(c - 1, 0); x <= std::min(c + 1, Width - 1); ++x) {
        // Each neighbour adds its own measured sample to the sum of its code. A code 3 green is
        // read from channel 3 first and only then counted as green, so the order of these lines
        // matters.
        int k = Code(y, x);
        const int v = Px(y, x)[k];
        if (k == 3 && CodeThreeIsGreen) k = 1;
        sum[k] += v;
        ++count[k];
      }
    const int own = Code(r, c);
    WORD* p = Px(r, c);
    // The pixel's measured channel is not written, so the pixels to the right and the row below
    // still find that sample. A colour absent from the block keeps its old value instead of
    // dividing by zero. The division truncates: 100 and 103 average to 101.
    for (int j = 0; j < 3; ++j)
      if (j != own && count[j]) p[j] = WORD(sum[j] / count[j]);
  }
}

}  // namespace raw
