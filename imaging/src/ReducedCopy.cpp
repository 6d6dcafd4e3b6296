/*
 * Shrinks a picture into 24-bit BGR by averaging a small square of source pixels for a destination
 * pixel. ReduceDIBToSize picks the path: 32-bit BGRA goes to a filter, 64-bit sources go to
 * ShrinkRGBA64IntoBGR24, and the rest, converted first where the pixel readers lack the layout, go
 * to ShrinkIntoBGR24. Both shrinkers take their box widths and heights from ComputeBoxSizes,
 * choose a square of 8, 4, 2 or 1 pixels a side, and divide its sum by a shift. The destination
 * rows depend on shared read-only tables but not on each other, so they are computed in parallel.
 */
#include "ReducedCopy.h"

#include <memory>

#include "DibConvert.h"
#include "DibFactory.h"
#include "FilterParams.h"
#include "FilterTypes.h"
#include "ImageFilter.h"
#include "SamplingKernels.h"

// Spreads S source pixels over D boxes by error accumulation. S = 5, D = 2 runs acc through 2, 4,
// 6 -> 1, 3, 5 and gives sizes {2, 3}. The comparison is strict so that the final acc == S opens
// no further box; with D <= S the extra last entry therefore stays 0.
std::vector<int32_t> ComputeBoxSizes(int S, int D) {
  std::vector<int32_t> boxes(size_t(std::max(D, 0)) + 1, 0);
  int acc = 0, completed = 0, cur = 0;
  for (int s = 0; s < S && completed < D; ++s) {
    acc += D;
    if (acc > S) {
      acc -= S;
      ++completed;
      ++cur;
    }
    ++boxes[size_t(cur)];
  }
  return boxes;
}

// Packed depths keep the leftmost pixel in the highest bits of the byte. The 5-bit channels are
// multiplied by 8, so full intensity comes out as 248, not 255. A depth without a case of its own
// is read as three bytes per pixel.
void GetPixelBGR(const BYTE* row, const RGBQUAD* table, int bits, int x, BYTE* b, BYTE* g, BYTE* r) {
  switch (bits) {
    case 1:
    case 4:
    case 8: {
      int index = bits == 8 ? row[x] : bits == 4 ? ((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                                 : (row[x >> 3] >> (7 - (x & 7))) & 1;
      *b = table[index].rgbBlue;
      *g = table[index].rgbGreen;
      *r = table[index].rgbRed;
      break;
    }
    case 15:
    case 16: {
      int v = row[2 * x] | (row[2 * x + 1] << 8);
      *b = BYTE((v & 31) * 8);
      *g = BYTE(((v >> 5) & 31) * 8);
      *r = BYTE(((v >> 10) & 31) * 8);
      break;
    }
    default:
      *b = row[3 * x];
      *g = row[3 * x + 1];
      *r = row[3 * x + 2];
      break;
  }
}

// Adds to the three sums without clearing them, so a caller can collect several rows of one square
// by calling it once per row.
void AddPixelRun(const BYTE* row, const RGBQUAD* table, int bits, int stride, int first, int count, int32_t* sb,
                 int32_t* sg, int32_t* sr) {
  if (bits == 24) {
    const BYTE* p = row + first * 3;
    for (int i = 0; i < count; ++i) {
      *sb += p[3 * i];
      *sg += p[3 * i + 1];
      *sr += p[3 * i + 2];
    }
    return;
  }
  for (int x = first; x < first + count; ++x) {
    BYTE b, g, r;
    if (bits == 1) {
      // ShrinkIntoBGR24 averages 2 x 2 pixels of a 1-bit picture even where the box is one pixel
      // wide, so the run can pass the last column; the clamp keeps the read inside the row.
      int byte = std::min(x >> 3, stride - 1);
      int index = (row[byte] >> (7 - (x & 7))) & 1;
      b = table[index].rgbBlue, g = table[index].rgbGreen, r = table[index].rgbRed;
    } else {
      GetPixelBGR(row, table, bits, x, &b, &g, &r);
    }
    *sb += b;
    *sg += g;
    *sr += r;
  }
}

namespace {

// The positive sizes protect the divisions by dw and dh in the callers, and a destination no
// larger than the source gives each box at least one pixel.
bool CheckShrink(const CDIBHandle& source, const CDIBHandle& destination) {
  return !source.IsNull() && !destination.IsNull() && destination->GetBitCount() == 24 &&
         destination->GetWidth() <= source->GetWidth() && destination->GetHeight() <= source->GetHeight() &&
         destination->GetWidth() > 0 && destination->GetHeight() > 0;
}

}  // namespace

bool ShrinkIntoBGR24(const CDIBHandle& source, const CDIBHandle& destination) {
  if (!CheckShrink(source, destination)) return false;
  const int sw = source->GetWidth(), sh = source->GetHeight();
  const int dw = destination->GetWidth(), dh = destination->GetHeight();
  const int bits = source->GetBitCount();
  const int stride = source->GetStride();
  const RGBQUAD* table = source->GetColorTable();
  const BYTE* first = source->GetScanLine(0);
  const std::vector<int32_t> cols = ComputeBoxSizes(sw, dw), rows = ComputeBoxSizes(sh, dh);
  const double xscale = double(sw) / dw, yscale = double(sh) / dh;
  std::vector<int32_t> colStart(size_t(dw) + 1, 0);
  // Running sum of the widths: boxes {2, 3} start at columns 0 and 2.
  for (int j = 0; j < dw; ++j) colStart[size_t(j) + 1] = colStart[size_t(j)] + cols[size_t(j)];

#pragma omp parallel for schedule(static)
  for (int i = 0; i < dh; ++i) {
    BYTE* out = destination->GetScanLine(i);
    const int r = int(i * yscale);
    const double y = i * yscale;
    double x = 0.0;
    for (int j = 0; j < dw; ++j, out += 3) {
      const int c = colStart[size_t(j)];
      const int k = std::min(cols[size_t(j)], rows[size_t(i)]);
      int side = 0;
      // The square has to fit the box and the rows that are left. A box of 10 x 12 averages the 8
      // x 8 pixels at its top left corner, but with r = sh - 5 it falls back to 4 x 4. On the last
      // source row a single pixel is all that fits.
      if (k >= 8 && r < sh - 7)
        side = 8;
      else if (k >= 4 && r < sh - 3)
        side = 4;
      else if ((k < 2 && bits != 1) || r >= sh - 1)
        side = 1;
      else
        side = 2;
      if (side == 1) {
        if (bits == 24) {
          const int Y = int(y);
          // The callee divides the vertical fraction by 4 again: y = 2.6 gives Y = 2 and int(2.4)
          // * 4 = 8, which is two quarters there.
          SampleBilinearQuarter24Row(first + ptrdiff_t(Y) * stride, stride, sw, sh, x, y, int((y - Y) * 4) * 4, out);
        } else {
          GetPixelBGR(first + ptrdiff_t(r) * stride, table, bits, c, &out[0], &out[1], &out[2]);
        }
      } else {
        int32_t sb = 0, sg = 0, sr = 0;
        for (int q = 0; q < side; ++q)
          AddPixelRun(first + ptrdiff_t(r + q) * stride, table, bits, stride, c, side, &sb, &sg, &sr);
        // Log2 of the pixel count: 64, 16 or 4 pixels.
        const int shift = side == 8 ? 6 : side == 4 ? 4 : 2;
        out[0] = BYTE(sb >> shift);
        out[1] = BYTE(sg >> shift);
        out[2] = BYTE(sr >> shift);
      }
      x += xscale;
    }
  }
  return true;
}

bool ShrinkRGBA64IntoBGR24(const CDIBHandle& source, const CDIBHandle& destination) {
  if (!CheckShrink(source, destination) || source->GetBitCount() != 64) return false;
  const int sw = source->GetWidth(), sh = source->GetHeight();
  const int dw = destination->GetWidth(), dh = destination->GetHeight();
  const std::vector<int32_t> cols = ComputeBoxSizes(sw, dw), rows = ComputeBoxSizes(sh, dh);
  const double yscale = double(sh) / dh;
  std::vector<int32_t> colStart(size_t(dw) + 1, 0);
  for (int j = 0; j < dw; ++j) colStart[size_t(j) + 1] = colStart[size_t(j)] + cols[size_t(j)];

#pragma omp parallel for schedule(static)
  for (int i = 0; i < dh; ++i) {
    BYTE* out = destination->GetScanLine(i);
    const int r = int(i * yscale);
    for (int j = 0; j < dw; ++j, out += 3) {
      const int c = colStart[size_t(j)];
      const int k = std::min(cols[size_t(j)], rows[size_t(i)]);
      // Same choice as in ShrinkIntoBGR24, except that a side of 1 copies the pixel without
      // interpolation.
      int side = (k > 7 && r < sh - 7) ? 8 : (k > 3 && r < sh - 3) ? 4 : (k > 1 && r < sh - 1) ? 2 : 1;
      int32_t s[3] = {0, 0, 0};
      for (int q = 0; q < side; ++q) {
        const WORD* p = reinterpret_cast<const WORD*>(source->GetScanLine(r + q)) + size_t(c) * 4;
        for (int t = 0; t < side; ++t, p += 4) {
          // Source words run red, green, blue, alpha while the output is blue first, hence the
          // crossed indices. The high byte of each word is kept and alpha is dropped.
          s[0] += p[2] >> 8;
          s[1] += p[1] >> 8;
          s[2] += p[0] >> 8;
        }
      }
      const int shift = side == 8 ? 6 : side == 4 ? 4 : side == 2 ? 2 : 0;
      for (int ch = 0; ch < 3; ++ch) out[ch] = BYTE(s[ch] >> shift);
    }
  }
  return true;
}

bool ReduceDIBToSize(const CDIBHandle& source, CDIBHandle& out, SIZE size) {
  if (source.IsNull()) return false;
  const int format = source->GetFormat();
  if (format == DIB_FORMAT_BGRA32) {
    CResampleParams params;
    params.Width = size.cx;
    params.Height = size.cy;
    params.Method = 9;
    std::unique_ptr<CImageFilter> filter(CreateFilterByType(7));
    out.Release();
    if (filter) filter->Apply(out, source, &params);
    // Success is judged by the handle, which was released beforehand so that an old picture can't
    // pass for a result.
    return !out.IsNull();
  }
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return false;
  // From here on out holds a picture even when a later step returns false, so callers must go by
  // the return value.
  factory->GetDIB(out, size.cx, size.cy, 24);
  if (out.IsNull()) return false;
  if (format == DIB_FORMAT_RGBA64) return ShrinkRGBA64IntoBGR24(source, out);
  // The box readers know 1-, 4-, 8-, 5-5-5- and 24-bit rows; 16-bit grey and other layouts
  // are read through their 24-bit conversion rather than misread as 5-5-5.
  CDIBHandle readable = source;
  const int bits = source->GetBitCount();
  if (format == DIB_FORMAT_GREY16 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24)) {
    readable = ConvertDIBFormat(source, DIB_FORMAT_BGR24);
    if (readable.IsNull()) return false;
  }
  readable = MakeContiguousDIB(readable);
  return !readable.IsNull() && ShrinkIntoBGR24(readable, out);
}
