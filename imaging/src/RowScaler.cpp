#include "RowScaler.h"

#include <algorithm>
#include <cstring>

#include "Dib.h"
#include "PixelRows.h"

void CRowSharpener::Setup(int width, int height, int bitCount) {
  m_width = width;
  m_height = height;
  m_bitCount = bitCount;
  m_stride = width * (bitCount / 8);
  for (auto& r : m_rows) r.assign(size_t(m_stride), 0);
  m_received = 0;
}

void CRowSharpener::SharpenRow(BYTE* out) const {
  const int n = m_bitCount / 8;
  const BYTE* a = m_rows[0].data();
  const BYTE* c = m_rows[1].data();
  const BYTE* b = m_rows[2].data();
  std::memcpy(out, c, size_t(n));
  std::memcpy(out + m_stride - n, c + m_stride - n, size_t(n));
  for (int i = n; i < m_stride - n; ++i) {
    int v = 28 * c[i] - 2 * (c[i - n] + c[i + n] + a[i] + b[i]) - (a[i - n] + a[i + n] + b[i - n] + b[i + n]);
    out[i] = BYTE(v < 0 ? 0 : v <= 4080 ? (v + 7) >> 4 : 255);
  }
}

int CRowSharpener::Feed(const BYTE* row, BYTE* out) {
  if (m_width <= 2 || m_height <= 2) {
    if (!row) return 0;
    std::memcpy(out, row, size_t(m_stride));
    return 1;
  }
  if (!row) {  // flush: the last row as it is, once
    if (m_received != m_height) return 0;
    ++m_received;
    std::memcpy(out, m_rows[2].data(), size_t(m_stride));
    return 1;
  }
  if (m_received >= m_height) return 0;
  std::swap(m_rows[0], m_rows[1]);
  std::swap(m_rows[1], m_rows[2]);
  std::memcpy(m_rows[2].data(), row, size_t(m_stride));
  ++m_received;
  if (m_received == 1) return 0;
  if (m_received == 2) {
    std::memcpy(out, m_rows[1].data(), size_t(m_stride));
    return 1;
  }
  SharpenRow(out);
  return 1;
}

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
  m_unpacked.assign(size_t(sourceWidth) * 4, 0);
  m_vertical.assign(size_t(sourceWidth) * 4, 0);
  m_horizontal.assign(size_t(destinationWidth) * 3 + 3, 0);
  // Steps that round to 0 would never complete a row: at least one unit each.
  m_xStep = std::max(1, DibMulDiv(destinationWidth, 4096, sourceWidth));
  m_yStep = std::max(1, DibMulDiv(destinationHeight, 4096, sourceHeight));
  m_accumulators.assign(size_t(sourceWidth) * size_t(m_channels), 0);
  m_need = 2048;
  m_rowWeight = m_yStep;
  m_rowsEmitted = 0;
  m_rowsFed = 0;
  m_sourceStride = int(GetDIBStride(sourceWidth, sourceBitCount));
  m_destinationStride = int(GetDIBStride(destinationWidth, m_destinationBitCount));
  m_sharpen = sharpen;
  if (sharpen) m_sharpener.Setup(destinationWidth, destinationHeight, m_destinationBitCount);

  // Walk the horizontal weights once. Rounded steps can leave the last pixels short of weight:
  // those are completed with the last source pixel.
  m_outputs.clear();
  m_addWeight.assign(size_t(sourceWidth), 0);
  int w = m_xStep, n = 2048, shift = 11, base = 0, start = 0, processed = 0;
  for (int x = 0; x < sourceWidth && int(m_outputs.size()) < destinationWidth; ++x) {
    if (w >= n) {
      m_outputs.push_back(OutputPixel{base, shift, start, x, x, n});
      shift = 12;
      base = 2048;
      start = x;
      w -= n;
      n += 4096;
    }
    m_addWeight[size_t(x)] = w;
    n -= m_xStep;
    w = m_xStep;
    processed = x + 1;
  }
  while (int(m_outputs.size()) < destinationWidth) {
    m_outputs.push_back(OutputPixel{base, shift, start, processed, sourceWidth - 1, std::max(n, 0)});
    shift = 12;
    base = 2048;
    start = processed;
    n = 4096;
  }
  return true;
}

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

void AveragingRowScaler::ScaleUnpacked(const BYTE* row, BYTE* destination) {
  const int C = m_channels;
  if (m_sourceWidth == m_destinationWidth) {
    std::memcpy(destination, row, size_t(m_destinationWidth) * size_t(C));
    return;
  }
  const int32_t* add = m_addWeight.data();
  for (const OutputPixel& o : m_outputs) {
    for (int c = 0; c < C; ++c) {
      int32_t sum = o.base + o.emitWeight * row[o.emitPixel * C + c];
      for (int x = o.start; x < o.end; ++x) sum += add[x] * row[x * C + c];
      *destination++ = BYTE(std::min(255, sum >> o.shift));
    }
  }
}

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

int AveragingRowScaler::FeedRow(const BYTE* source, BYTE* destination) {
  if (m_rowsEmitted >= m_destinationHeight) {
    if (m_sharpen) return m_sharpener.Feed(nullptr, destination);
    return 0;
  }
  ++m_rowsFed;
  // A repeated last row completes the next destination row at once.
  if (m_rowsFed > m_sourceHeight) m_rowWeight = std::max(m_rowWeight, m_need);
  UnpackRow(source, m_unpacked.data());
  const BYTE* p = m_unpacked.data();
  const int count = m_sourceWidth * m_channels;
  int32_t* acc = m_accumulators.data();
  int result = 0;
  if (m_rowWeight >= m_need) {
    const int shift = m_rowsEmitted == 0 ? 11 : 12;
    const int need = m_need;
    BYTE* v = m_vertical.data();
    for (int i = 0; i < count; ++i) {
      v[i] = BYTE(std::min(255, (p[i] * need + acc[i]) >> shift));
      acc[i] = 2048;
    }
    ++m_rowsEmitted;
    if (m_sharpen) {
      ScaleUnpacked(v, m_horizontal.data());
      result = m_sharpener.Feed(m_horizontal.data(), destination);
    } else {
      ScaleUnpacked(v, destination);
      result = 1;
    }
    m_rowWeight -= m_need;
    m_need += 4096;
  }
  const int weight = m_rowWeight;
  for (int i = 0; i < count; ++i) acc[i] += p[i] * weight;
  m_need -= m_yStep;
  m_rowWeight = m_yStep;
  return result;
}

namespace {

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
