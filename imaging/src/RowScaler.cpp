/*
 * Scales rows by area averaging in 12-bit fixed point, where a weight of 4096 makes one full
 * destination pixel, and by nearest neighbour for the plain cases. AveragingRowScaler::Setup must
 * run first: it works out the horizontal weights as taps and the vertical ones as row terms. After
 * that, rows are either streamed one by one through FeedRow, which keeps running sums and can pass
 * its output through CRowSharpener, or produced by range from row pointers with ScaleRows, which
 * leaves the object unchanged and doesn't sharpen. Both average vertically first and then call
 * ScaleUnpacked for the horizontal pass.
 */
#include "RowScaler.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Dib.h"
#include "PixelRows.h"

// The stride is the packed width without row padding, so rows given to Feed and taken from it are
// handled as width * bytes per pixel. Calling this again restarts the row count for a new picture.
void CRowSharpener::Setup(int width, int height, int bitCount) {
  m_width = width;
  m_height = height;
  m_bitCount = bitCount;
  m_stride = width * (bitCount / 8);
  for (auto& r : m_rows) r.assign(size_t(m_stride), 0);
  m_received = 0;
}

// 3 x 3 sharpening with weight 28 in the centre, -2 on the four sides and -1 on the corners. These
// add up to 16, so a flat area passes unchanged after the shift by 4. A pixel of 110 among
// neighbours of 100 gives 3080 - 800 - 400 = 1880 and comes out as 117. Neighbours are n bytes
// apart, which keeps each channel to itself.
void CRowSharpener::SharpenRow(const BYTE* a, const BYTE* c, const BYTE* b, BYTE* out, int width, int bitCount) {
  const int n = bitCount / 8;
  const int stride = width * n;
  // The first and last pixel lack a neighbour on one side and are copied.
  std::memcpy(out, c, size_t(n));
  std::memcpy(out + stride - n, c + stride - n, size_t(n));
  for (int i = n; i < stride - n; ++i) {
    int v = 28 * c[i] - 2 * (c[i - n] + c[i + n] + a[i] + b[i]) - (a[i - n] + a[i + n] + b[i - n] + b[i + n]);
    // 4080 is 255 * 16, the largest sum that still fits a byte; the test on v comes before the
    // shift so that negative sums end at 0.
    out[i] = BYTE(v < 0 ? 0 : v <= 4080 ? (v + 7) >> 4 : 255);
  }
}

// Takes one row and returns 1 when it has written a row to out. Output lags one row behind input
// because a row needs its lower neighbour: for height 5, the five feeds return 0, 1, 1, 1, 1 and a
// final call with a null row delivers the fifth. Pictures of two rows or columns at most have
// nothing to sharpen and pass straight through without the lag.
int CRowSharpener::Feed(const BYTE* row, BYTE* out) {
  if (m_width <= 2 || m_height <= 2) {
    if (!row) return 0;
    std::memcpy(out, row, size_t(m_stride));
    return 1;
  }
  if (!row) {  // flush: the last row as it is, once
    // Flushing works when exactly m_height rows have come in; the increment below makes a second
    // flush return 0.
    if (m_received != m_height) return 0;
    ++m_received;
    std::memcpy(out, m_rows[2].data(), size_t(m_stride));
    return 1;
  }
  if (m_received >= m_height) return 0;
  // Rotates the window so that index 0 is the oldest row and 2 the newest. Swapping vectors
  // exchanges their buffers, so just the new row is copied.
  std::swap(m_rows[0], m_rows[1]);
  std::swap(m_rows[1], m_rows[2]);
  std::memcpy(m_rows[2].data(), row, size_t(m_stride));
  ++m_received;
  if (m_received == 1) return 0;
  if (m_received == 2) {
    // The top row has no upper neighbour and goes out as it came.
    std::memcpy(out, m_rows[1].data(), size_t(m_stride));
    return 1;
  }
  SharpenRow(m_rows[0].data(), m_rows[1].data(), m_rows[2].data(), out, m_width, m_bitCount);
  return 1;
}

// Prepares weights, buffers and counters for one picture and resets the streaming state, so it has
// to be repeated before a second picture is fed. A destination height of 0 is accepted and simply
// yields no rows. For depths up to 8 the palette must hold 2^depth entries; with a null palette
// the colours already in m_palette stay in use.
bool AveragingRowScaler::Setup(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                               int sourceBitCount, bool greyOutput, const RGBQUAD* palette, bool sharpen) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight < 0) return false;
  m_sourceWidth = sourceWidth;
  m_sourceHeight = sourceHeight;
  m_destinationWidth = destinationWidth;
  m_destinationHeight = destinationHeight;
  m_sourceBitCount = sourceBitCount;
  m_grey = greyOutput;
  m_destinationBitCount = greyOutput ? 8 : 24;
  m_channels = greyOutput ? 1 : 3;
  if (sourceBitCount <= 8 && palette) std::memcpy(m_palette, palette, sizeof(RGBQUAD) << sourceBitCount);
  // The padding lets the SSE2 loop in ScaleUnpacked load four bytes at a time beyond the last
  // pixel.
  m_unpacked.assign(size_t(sourceWidth) * 4 + kPadding, 0);
  m_vertical.assign(size_t(sourceWidth) * 4 + kPadding, 0);
  m_horizontal.assign(size_t(destinationWidth) * 3 + 3, 0);
  // Steps that round to 0 would never complete a row: at least one unit each.
  m_xStep = std::max(1, DibMulDiv(destinationWidth, 4096, sourceWidth));
  m_yStep = std::max(1, DibMulDiv(destinationHeight, 4096, sourceHeight));
  m_accumulators.assign(size_t(sourceWidth) * size_t(m_channels), 0);
  // The first destination row needs half a window, 2048, and later ones 4096. This matches the
  // horizontal walk below.
  m_need = 2048;
  m_rowWeight = m_yStep;
  m_rowsEmitted = 0;
  m_rowsFed = 0;
  m_sourceStride = int(GetDIBStride(sourceWidth, sourceBitCount));
  m_destinationStride = int(GetDIBStride(destinationWidth, m_destinationBitCount));
  m_sharpen = sharpen;
  if (sharpen) m_sharpener.Setup(destinationWidth, destinationHeight, m_destinationBitCount);

  // Walk the horizontal weights once. Rounded steps can leave the last pixels short of weight:
  // those are completed with the last source pixel. Destination pixel o sums the weighted source
  // pixels [start, end) plus `emitWeight` times pixel `emitPixel`.
  struct OutputPixel {
    int32_t start, end, emitPixel, emitWeight;
  };
  std::vector<OutputPixel> outputs;
  std::vector<int32_t> addWeight(size_t(sourceWidth), 0);
  // w is the weight the current source pixel can give and n what the open destination pixel still
  // lacks. For 4 -> 2 pixels the step is 2048: pixel 0 completes output 0 at once with its full
  // 2048, pixel 1 adds 2048 to output 1, and pixel 2 completes that with another 2048. So output 0
  // is pixel 0 alone and output 1 the mean of pixels 1 and 2.
  int w = m_xStep, n = 2048, start = 0, processed = 0;
  for (int x = 0; x < sourceWidth && int(outputs.size()) < destinationWidth; ++x) {
    if (w >= n) {
      outputs.push_back(OutputPixel{start, x, x, n});
      start = x;
      w -= n;
      // Together with the subtraction of the step below, this leaves 4096 less the rest carried
      // over. With a step of 3000 and n = 2048 the rest is 952, and 2048 + 4096 - 3000 = 3144 =
      // 4096 - 952.
      n += 4096;
    }
    addWeight[size_t(x)] = w;
    n -= m_xStep;
    w = m_xStep;
    processed = x + 1;
  }
  while (int(outputs.size()) < destinationWidth) {
    outputs.push_back(OutputPixel{start, processed, sourceWidth - 1, std::max(n, 0)});
    start = processed;
    n = 4096;
  }
  // The same weights as a fixed number of taps per destination pixel, so that the pass runs
  // without data-dependent loop lengths.
  m_taps = 1;
  for (const OutputPixel& o : outputs) {
    // The completing pixel can lie on either side of [start, end), which may also be empty, so
    // both ends of the window take it into account.
    const int lo = std::min(o.start, o.emitPixel), hi = std::max(o.end - 1, o.emitPixel);
    m_taps = std::max(m_taps, hi - lo + 1);
  }
  m_tapOffset.assign(outputs.size(), 0);
  m_tapWeights.assign(outputs.size() * size_t(m_taps), 0);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const OutputPixel& o = outputs[i];
    // Near the right edge the window is moved left so that all m_taps reads stay within the row;
    // the taps it gains there keep weight 0.
    const int offset = std::min(std::min(o.start, o.emitPixel), sourceWidth - m_taps);
    int32_t* taps = m_tapWeights.data() + i * size_t(m_taps);
    for (int x = o.start; x < o.end; ++x) taps[x - offset] += addWeight[size_t(x)];
    // Added, not assigned, because a pixel short of weight may be completed by a source pixel that
    // already counts in its range.
    taps[o.emitPixel - offset] += o.emitWeight;
    m_tapOffset[i] = offset;
  }
  // The same weights as 16-bit pairs (every weight is below 2 * 4096).
  const int pairs = (m_taps + 1) / 2;
  m_tapPairs.assign(outputs.size() * size_t(pairs), 0);
  // The even tap goes into the low half and the odd one into the high half, matching the order of
  // the interleaved bytes in ScaleUnpacked. With an odd number of taps the last high half stays 0.
  for (size_t i = 0; i < outputs.size(); ++i)
    for (int j = 0; j < m_taps; ++j)
      m_tapPairs[i * size_t(pairs) + size_t(j / 2)] |= int32_t(uint32_t(m_tapWeights[i * size_t(m_taps) + size_t(j)])
                                                               << (16 * (j & 1)));

  // Walk FeedRow's vertical bookkeeping once, with the last row repeated as callers do; every
  // repeat completes a row, so this ends after at most source + destination height feeds.
  m_rowTerms.clear();
  m_firstTerm.assign(1, 0);
  m_emitFeed.clear();
  int need = 2048, rowWeight = m_yStep, emitted = 0;
  for (int feed = 0; emitted < destinationHeight; ++feed) {
    const int row = std::min(feed, sourceHeight - 1);
    if (feed >= sourceHeight) rowWeight = std::max(rowWeight, need);
    if (rowWeight >= need) {
      // The terms of destination row k are m_rowTerms[m_firstTerm[k]] up to, but not including,
      // m_firstTerm[k + 1]. For 4 -> 2 rows this stores (0, 2048), (1, 2048), (2, 2048) with first
      // terms {0, 1, 3}, and m_emitFeed becomes {1, 3}: the rows come out on the first and third
      // feed.
      m_rowTerms.push_back(RowTerm{row, need});
      m_firstTerm.push_back(int32_t(m_rowTerms.size()));
      m_emitFeed.push_back(feed + 1);
      ++emitted;
      rowWeight -= need;
      need += 4096;
    }
    // After an emission the weight left over opens the next destination row; nothing is stored
    // once the last row is complete, or its terms would belong to no row.
    if (rowWeight > 0 && emitted < destinationHeight) m_rowTerms.push_back(RowTerm{row, rowWeight});
    need -= m_yStep;
    rowWeight = m_yStep;
  }
  return true;
}

// Writes one byte per pixel for grey output, taken from the green entry of the palette, and three
// bytes otherwise. Depths it can't read give zeros. It leaves the object unchanged, which
// ScaleRows, being const, relies on.
void AveragingRowScaler::UnpackRow(const BYTE* s, BYTE* out) const {
  const int w = m_sourceWidth;
  if (m_grey) {
    for (int x = 0; x < w; ++x) {
      int index = 0;
      switch (m_sourceBitCount) {
        case 1: index = (s[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: index = (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4; break;
        case 8: index = s[x]; break;
        default: out[x] = 0; continue;  // no grey reading for other depths
      }
      out[x] = m_palette[index].rgbGreen;
    }
    return;
  }
  switch (m_sourceBitCount) {
    case 24: std::memcpy(out, s, size_t(w) * 3); break;
    case 16:
      for (int x = 0; x < w; ++x) {
        // Each 5-bit value is stretched over the full range with rounding: 31 becomes 255 and 16
        // becomes 4096 / 31 = 132.
        WORD v = WORD(s[2 * x] | (s[2 * x + 1] << 8));
        out[3 * x] = BYTE(((v & 31) * 255 + 16) / 31);
        out[3 * x + 1] = BYTE((((v >> 5) & 31) * 255 + 16) / 31);
        out[3 * x + 2] = BYTE((((v >> 10) & 31) * 255 + 16) / 31);
      }
      break;
    case 8: Unpack8To24(s, out, w, m_palette); break;
    case 4: Unpack4To24(s, out, w, m_palette); break;
    case 1: Unpack1To24(s, out, w, m_palette); break;
    default: std::memset(out, 0, size_t(w) * 3); break;
  }
}

void AveragingRowScaler::ScaleUnpacked(const BYTE* row, BYTE* destination) const {
  if (m_sourceWidth == m_destinationWidth) {
    std::memcpy(destination, row, size_t(m_destinationWidth) * size_t(m_channels));
    return;
  }
  // The first destination pixel averages half a window: no rounding term, one bit less shift.
  const int taps = m_taps;
  if (m_channels == 3) {
#if defined(__SSE2__)
    // Two taps at a time: the pixels' bytes interleaved (b0 b1 g0 g1 r0 r1, the fourth lane
    // unused) and multiplied with the weight pair in one 16-bit multiply-add. Reads up to
    // kPadding bytes past the row's pixels.
    const int pairs = (taps + 1) / 2;
    const int32_t* weights = m_tapPairs.data();
    const __m128i zero = _mm_setzero_si128();
    for (int o = 0; o < m_destinationWidth; ++o, weights += pairs) {
      const BYTE* p = row + 3 * m_tapOffset[size_t(o)];
      __m128i sum = _mm_set1_epi32(o == 0 ? 0 : 2048);
      for (int j = 0; j < pairs; ++j, p += 6) {
        int32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 3, 4);
        const __m128i ab = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), zero);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(ab, _mm_set1_epi32(weights[j])));
      }
      // Packing saturates twice, first to 16 bits and then to 0..255, which does the work of
      // std::min in the scalar version.
      sum = _mm_sra_epi32(sum, _mm_cvtsi32_si128(o == 0 ? 11 : 12));
      const int32_t bgr = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, sum), zero));
      // Exactly three bytes are written, so the last pixel doesn't touch memory behind the row.
      std::memcpy(destination + 3 * o, &bgr, 3);
    }
#else
    const int32_t* weights = m_tapWeights.data();
    for (int o = 0; o < m_destinationWidth; ++o, weights += taps) {
      const int32_t base = o == 0 ? 0 : 2048;
      const int shift = o == 0 ? 11 : 12;
      const BYTE* p = row + 3 * m_tapOffset[size_t(o)];
      int32_t b = base, g = base, r = base;
      for (int j = 0; j < taps; ++j) {
        b += weights[j] * p[3 * j];
        g += weights[j] * p[3 * j + 1];
        r += weights[j] * p[3 * j + 2];
      }
      destination[3 * o] = BYTE(std::min(255, b >> shift));
      destination[3 * o + 1] = BYTE(std::min(255, g >> shift));
      destination[3 * o + 2] = BYTE(std::min(255, r >> shift));
    }
#endif
    return;
  }
  const int32_t* weights = m_tapWeights.data();
  for (int o = 0; o < m_destinationWidth; ++o, weights += taps) {
    const BYTE* p = row + m_tapOffset[size_t(o)];
    int32_t sum = o == 0 ? 0 : 2048;
    for (int j = 0; j < taps; ++j) sum += weights[j] * p[j];
    destination[o] = BYTE(std::min(255, sum >> (o == 0 ? 11 : 12)));
  }
}

// Scales one row in width alone and leaves the vertical state untouched, though it overwrites
// m_unpacked. For grey output the raw indices are averaged and the palette isn't applied, unlike
// in FeedRow. Colour rows are unpacked even at 24 bits, since the copy has the padding that
// ScaleUnpacked may read.
void AveragingRowScaler::ScaleRowHorizontally(const BYTE* source, BYTE* destination) {
  if (m_grey && m_sourceBitCount == 8) {
    ScaleUnpacked(source, destination);  // index bytes averaged as values
    return;
  }
  if (m_grey) {
    for (int x = 0; x < m_sourceWidth; ++x) {
      int v = m_sourceBitCount == 1 ? (source[x >> 3] >> (7 - (x & 7))) & 1
                                    : ((x & 1) ? source[x >> 1] & 15 : source[x >> 1] >> 4);
      m_unpacked[size_t(x)] = BYTE(v);
    }
  } else {
    UnpackRow(source, m_unpacked.data());
  }
  ScaleUnpacked(m_unpacked.data(), destination);
}

// Adds one source row and returns 1 if a destination row was written, else 0. After the last
// source row the caller repeats it until the picture is complete. With sharpening on, the first
// completed row returns 0 and one more call after the last emission flushes the sharpener,
// ignoring its source argument.
int AveragingRowScaler::FeedRow(const BYTE* source, BYTE* destination) {
  if (m_rowsEmitted >= m_destinationHeight) {
    if (m_sharpen) return m_sharpener.Feed(nullptr, destination);
    return 0;
  }
  ++m_rowsFed;
  // A repeated last row completes the next destination row at once.
  if (m_rowsFed > m_sourceHeight) m_rowWeight = std::max(m_rowWeight, m_need);
  const BYTE* p = source;
  // 24-bit colour is read in place; the horizontal pass later works on m_vertical, so the source
  // row needs no padding.
  if (m_grey || m_sourceBitCount != 24) {
    UnpackRow(source, m_unpacked.data());
    p = m_unpacked.data();
  }
  const int count = m_sourceWidth * m_channels;
  int32_t* acc = m_accumulators.data();
  int result = 0;
  if (m_rowWeight >= m_need) {
    // Emit and start the next row's sums in one pass.
    const int shift = m_rowsEmitted == 0 ? 11 : 12;
    const int need = m_need, rest = m_rowWeight - m_need;
    BYTE* v = m_vertical.data();
    for (int i = 0; i < count; ++i) {
      // The row's weight is split: `need` finishes the current sums and `rest` starts the next
      // ones. The 2048 put in with the rest is the rounding term for the later shift by 12; the
      // first row began at 0 and shifts by 11.
      v[i] = BYTE(std::min(255, (p[i] * need + acc[i]) >> shift));
      acc[i] = 2048 + p[i] * rest;
    }
    ++m_rowsEmitted;
    if (m_sharpen) {
      // Scaling goes to a buffer first because the sharpener decides which row, if any, reaches
      // destination now.
      ScaleUnpacked(v, m_horizontal.data());
      result = m_sharpener.Feed(m_horizontal.data(), destination);
    } else {
      ScaleUnpacked(v, destination);
      result = 1;
    }
    m_need += 4096;
  } else {
    const int weight = m_rowWeight;
    for (int i = 0; i < count; ++i) acc[i] += p[i] * weight;
  }
  // Done on both branches: what this row gave is no longer needed. After an emission it completes
  // the step from the old need to the new one.
  m_need -= m_yStep;
  m_rowWeight = m_yStep;
  return result;
}

namespace {

// Sums of weighted rows: acc[i] = (start ? base : acc[i]) + the weighted sum of bytes x0 + i of
// the rows, for i in [0, count). Weights stay below 2^15 and pixels below 256, so two rows at a
// time make one 16-bit multiply-add per sample.
void AddWeightedRows(const BYTE* const* rows, const int32_t* weights, int n, int x0, int count, int32_t* acc,
                     bool start, int32_t base) {
  if (start)
    for (int i = 0; i < count; ++i) acc[i] = base;
  for (int t = 0; t < n; t += 2) {
    const BYTE* p0 = rows[t] + x0;
    // An odd last row is paired with itself at weight 0, so the loop needs no special case and
    // loads valid memory.
    const BYTE* p1 = t + 1 < n ? rows[t + 1] + x0 : p0;
    const int32_t w0 = weights[t], w1 = t + 1 < n ? weights[t + 1] : 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi32(int32_t(uint32_t(w0) | uint32_t(w1) << 16));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i));
      const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);  // a0 b0 a1 b1 ...
      __m128i* s = reinterpret_cast<__m128i*>(acc + i);
      _mm_storeu_si128(s, _mm_add_epi32(_mm_loadu_si128(s), _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w)));
      _mm_storeu_si128(s + 1, _mm_add_epi32(_mm_loadu_si128(s + 1), _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w)));
      _mm_storeu_si128(s + 2, _mm_add_epi32(_mm_loadu_si128(s + 2), _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w)));
      _mm_storeu_si128(s + 3, _mm_add_epi32(_mm_loadu_si128(s + 3), _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w)));
    }
#endif
    // Finishes the samples that don't fill a block of 16, or all of them without SSE2.
    for (; i < count; ++i) acc[i] += p0[i] * w0 + p1[i] * w1;
  }
}

// out[i] = min(255, acc[i] >> shift); the sums are never negative.
void StoreAverages(const int32_t* acc, int count, int shift, BYTE* out) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i count128 = _mm_cvtsi32_si128(shift);
  // Sixteen sums become sixteen bytes in one store, with saturation in place of std::min.
  for (; i + 16 <= count; i += 16) {
    const __m128i* s = reinterpret_cast<const __m128i*>(acc + i);
    const __m128i a = _mm_sra_epi32(_mm_loadu_si128(s), count128), b = _mm_sra_epi32(_mm_loadu_si128(s + 1), count128);
    const __m128i c = _mm_sra_epi32(_mm_loadu_si128(s + 2), count128), d = _mm_sra_epi32(_mm_loadu_si128(s + 3), count128);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
  }
#endif
  for (; i < count; ++i) out[i] = BYTE(std::min(255, acc[i] >> shift));
}

}  // namespace

// Computes destination rows [first, end), clipped to the picture, from the terms Setup stored.
// Both pointer arrays are indexed by absolute row number, not relative to first. Working buffers
// are local and members are just read, so calls for separate ranges don't disturb each other as
// long as their destination rows differ.
void AveragingRowScaler::ScaleRows(const BYTE* const* sourceRows, BYTE* const* destinationRows, int first,
                                   int end) const {
  first = std::max(first, 0);
  end = std::min(end, int(m_emitFeed.size()));
  if (first >= end) return;
  const int count = m_sourceWidth * m_channels;
  // 24-bit colour rows are read where they are, the others unpacked first. Up to kGroup rows
  // (every ratio below 6) go through the columns block by block, their sums in the first-level
  // cache; more rows are added kGroup at a time over the whole width.
  const bool direct = !m_grey && m_sourceBitCount == 24;
  constexpr int kGroup = 8, kBlock = 1024;
  const size_t unpackedSize = size_t(m_sourceWidth) * 4 + 16;
  std::unique_ptr<int32_t[]> sums(new int32_t[size_t(count)]);  // every sum starts at its base
  std::vector<BYTE> unpacked(direct ? 0 : unpackedSize * kGroup);
  std::vector<BYTE> vertical(static_cast<size_t>(count) + kPadding);
  std::vector<const BYTE*> rows;
  std::vector<int32_t> weights;
  int32_t* acc = sums.get();
  BYTE* v = vertical.data();
  for (int k = first; k < end; ++k) {
    const int32_t base = k == 0 ? 0 : 2048;
    const int shift = k == 0 ? 11 : 12;
    const int termStart = m_firstTerm[size_t(k)], termEnd = m_firstTerm[size_t(k) + 1];
    // Collects pointers and weights of terms [from, to). Rows that need unpacking take one slot
    // each, so such a range must not exceed kGroup terms.
    auto gather = [&](int from, int to) {
      rows.clear();
      weights.clear();
      for (int t = from; t < to; ++t) {
        const RowTerm& term = m_rowTerms[size_t(t)];
        const BYTE* row = sourceRows[term.sourceRow];
        if (!direct) {
          BYTE* u = unpacked.data() + size_t(t - from) * unpackedSize;
          UnpackRow(row, u);
          row = u;
        }
        rows.push_back(row);
        weights.push_back(term.weight);
      }
    };
    // Direct rows come here whatever their number, as gathering them costs no unpacking space.
    if (direct || termEnd - termStart <= kGroup) {
      gather(termStart, termEnd);
      // A block holds 1024 sums, 4 KB, and is a multiple of 16, so a scalar tail can arise in the
      // last block alone.
      for (int x0 = 0; x0 < count; x0 += kBlock) {
        const int m = std::min(kBlock, count - x0);
        AddWeightedRows(rows.data(), weights.data(), int(rows.size()), x0, m, acc + x0, true, base);
        StoreAverages(acc + x0, m, shift, v + x0);
      }
    } else {
      for (int t = termStart; t < termEnd; t += kGroup) {
        gather(t, std::min(termEnd, t + kGroup));
        // Just the first group sets the base; doing so again would discard the sums of the groups
        // before it.
        AddWeightedRows(rows.data(), weights.data(), int(rows.size()), 0, count, acc, t == termStart, base);
      }
      StoreAverages(acc, count, shift, v);
    }
    ScaleUnpacked(v, destinationRows[k]);
  }
}

namespace {

// Pixel i is taken from position floor(i * sw / dw), found without division: 5 -> 2 pixels takes 0
// and 2, and 2 -> 4 takes 0, 0, 1, 1. The last step may move pos to sw, but it isn't read after
// that.
void NearestBytes(const BYTE* s, int sw, BYTE* d, int dw, int bytes) {
  if (sw == dw) {
    std::memcpy(d, s, size_t(dw) * size_t(bytes));
    return;
  }
  int acc = 0, pos = 0;
  for (int i = 0; i < dw; ++i) {
    std::memcpy(d + size_t(i) * bytes, s + size_t(pos) * bytes, size_t(bytes));
    acc += sw;
    while (acc >= dw) {
      acc -= dw;
      ++pos;
    }
  }
}

}  // namespace

// Walks the source instead of the destination and takes the pixel that fills a step, so 5 -> 2
// takes pixels 2 and 4 where NearestBytes takes 0 and 2. A source pixel yields at most one bit.
// The row is cleared first because just the set bits are written.
void ScaleRowNearest1(const BYTE* s, int sw, BYTE* d, int dw) {
  std::memset(d, 0, size_t(dw + 7) / 8);
  int acc = 0, out = 0;
  for (int x = 0; x < sw && out < dw; ++x) {
    acc += dw;
    if (acc >= sw) {
      if ((s[x >> 3] >> (7 - (x & 7))) & 1) d[out >> 3] |= BYTE(0x80 >> (out & 7));
      ++out;
      acc -= sw;
    }
  }
}

// Selects the same positions as NearestBytes. The nibbles are ORed into d, so the row has to
// arrive zeroed.
void ScaleRowNearest4(const BYTE* s, int sw, BYTE* d, int dw) {
  int acc = 0, pos = 0;
  for (int i = 0; i < dw; ++i) {
    int v = (pos & 1) ? s[pos >> 1] & 15 : s[pos >> 1] >> 4;
    d[i >> 1] |= BYTE((i & 1) ? v : v << 4);
    acc += sw;
    while (acc >= dw) {
      acc -= dw;
      ++pos;
    }
  }
}

void ScaleRowNearest8(const BYTE* s, int sw, BYTE* d, int dw) { NearestBytes(s, sw, d, dw, 1); }
void ScaleRowNearest16(const BYTE* s, int sw, BYTE* d, int dw) { NearestBytes(s, sw, d, dw, 2); }
void ScaleRowNearest24(const BYTE* s, int sw, BYTE* d, int dw) { NearestBytes(s, sw, d, dw, 3); }
void ScaleRowNearest32(const BYTE* s, int sw, BYTE* d, int dw) { NearestBytes(s, sw, d, dw, 4); }
void ScaleRowNearest64(const BYTE* s, int sw, BYTE* d, int dw) { NearestBytes(s, sw, d, dw, 8); }

// Returns false for other depths and leaves d untouched.
bool ScaleRowNearest(const BYTE* s, int sw, BYTE* d, int dw, int bitCount) {
  switch (bitCount) {
    case 1: ScaleRowNearest1(s, sw, d, dw); return true;
    case 4: ScaleRowNearest4(s, sw, d, dw); return true;
    case 8: ScaleRowNearest8(s, sw, d, dw); return true;
    case 16: ScaleRowNearest16(s, sw, d, dw); return true;
    case 24: ScaleRowNearest24(s, sw, d, dw); return true;
    case 32: ScaleRowNearest32(s, sw, d, dw); return true;
    default: return false;
  }
}
