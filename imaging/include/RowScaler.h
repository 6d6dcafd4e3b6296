// Row-by-row reduction without a filter object: area averaging in 12-bit fixed point with an
// optional 3x3 sharpening of the output, and nearest-neighbour row samplers.
#pragma once

#include <vector>

#include "DibTypes.h"

class CRowSharpener {
 public:
  void Setup(int width, int height, int bitCount);
  // Hands in the next row (null: the flush after the last one); returns 1 when `out` got a row.
  int Feed(const BYTE* row, BYTE* out);
  // The sharpened form of `row` from its neighbours; the first and last pixels are copied.
  static void SharpenRow(const BYTE* above, const BYTE* row, const BYTE* below, BYTE* out, int width, int bitCount);

 private:
  int m_width = 0;
  int m_height = 0;
  int m_bitCount = 24;
  int m_stride = 0;
  std::vector<BYTE> m_rows[3];  // before, the row, after
  int m_received = 0;
};

class AveragingRowScaler {
 public:
  // Sources of 1, 4, 8 (palettised), 16 (5-5-5) or 24 bits; the destination never larger.
  bool Setup(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, int sourceBitCount,
             bool greyOutput, const RGBQUAD* palette, bool sharpen);
  // Consumes one source row; 1 when it wrote `destination`. Feed the last source row again
  // until every destination row has come out.
  int FeedRow(const BYTE* source, BYTE* destination);
  void ScaleRowHorizontally(const BYTE* source, BYTE* destination);
  // Destination rows [first, end) straight from the whole source (stored order; the last row
  // stands in for the repeats callers feed): the bytes FeedRow gives without sharpening. Keeps no
  // state, so disjoint ranges may run on several threads at once.
  void ScaleRows(const BYTE* const* sourceRows, BYTE* const* destinationRows, int first, int end) const;
  // How many rows FeedRow consumes, repeats of the last one included, until destination row
  // `row` comes out.
  int GetFeedsUntilRow(int row) const { return m_emitFeed[size_t(row)]; }
  int GetRowsEmitted() const { return m_rowsEmitted; }
  int GetDestinationStride() const { return m_destinationStride; }

 private:
  void UnpackRow(const BYTE* source, BYTE* out) const;
  void ScaleUnpacked(const BYTE* row, BYTE* destination) const;

  int m_sourceWidth = 0, m_sourceHeight = 0;
  int m_destinationWidth = 0, m_destinationHeight = 0;
  int m_sourceBitCount = 24;
  int m_destinationBitCount = 24;
  bool m_grey = false;
  int m_channels = 3;
  RGBQUAD m_palette[256] = {};
  std::vector<BYTE> m_unpacked, m_vertical, m_horizontal;
  int m_xStep = 0, m_yStep = 0;
  std::vector<int32_t> m_accumulators;
  int m_need = 2048;
  int m_rowWeight = 0;
  int m_rowsEmitted = 0;
  int m_rowsFed = 0;
  int m_sourceStride = 0, m_destinationStride = 0;
  bool m_sharpen = false;
  CRowSharpener m_sharpener;
  // The horizontal pass worked out once: destination pixel o sums m_taps source pixels from
  // m_tapOffset[o] with the weights m_tapWeights[o * m_taps, (o + 1) * m_taps).
  int m_taps = 1;
  std::vector<int32_t> m_tapOffset;
  std::vector<int32_t> m_tapWeights;
  std::vector<int32_t> m_tapPairs;  // the weights as 16-bit pairs, the last pair padded with 0
  // Bytes the horizontal pass may read past the end of a row it was given in its own buffers.
  static constexpr size_t kPadding = 16;
  // The vertical pass worked out the same way: destination row k sums the weighted source rows
  // m_rowTerms[m_firstTerm[k], m_firstTerm[k + 1]) on top of 0 (row 0) or 2048.
  struct RowTerm {
    int32_t sourceRow, weight;
  };
  std::vector<RowTerm> m_rowTerms;
  std::vector<int32_t> m_firstTerm;
  std::vector<int32_t> m_emitFeed;
};

void ScaleRowNearest1(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
void ScaleRowNearest4(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
void ScaleRowNearest8(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
void ScaleRowNearest16(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
void ScaleRowNearest24(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
void ScaleRowNearest32(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
void ScaleRowNearest64(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth);
// 1, 4, 8, 16, 24 and 32 bits; false for any other bit count.
bool ScaleRowNearest(const BYTE* source, int sourceWidth, BYTE* destination, int destinationWidth, int bitCount);
