/*
 * Converts device-independent bitmaps between eleven numeric pixel formats, reduces colours and
 * tests alpha. ConvertDIBFormat is the dispatcher: it tries a table of direct converters, which
 * run a row kernel through RunDedicated, and otherwise goes through ConvertDIBBits, which works on
 * a bare header and pixel block. Deep formats meet the palettised and 16-bit colour ones by way of
 * a 24-bit intermediate, so some conversions take two steps. QuantizeDIB stands apart and drives
 * the two quantiser classes itself. Failure or a cancelling progress callback yields a null handle
 * or false, not a partial image.
 */
#include "DibConvert.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "ColorCubeQuantizer.h"
#include "ColorQuantizer.h"
#include "DibFactory.h"
#include "PixelKernels.h"
#include "PixelRows.h"

namespace {

// The position of a code here is both its row (source) and its column (target) in kCost, so the
// order must match that table. A new code needs a new row, a new column and a larger bound in
// CodeIndex.
constexpr int kCodes[11] = {37, 40, 48, 65, 68, 72, 80, 129, 132, 136, 296};
// Costs; a negative entry marks a lossy conversion of cost -entry (0 stays 0).
constexpr int kCost[11][11] = {
    {0, 1, 3, -10, -8, -6, -7, -9, -5, -4, 2},      // 37
    {-3, 0, 2, -10, -8, -6, -7, -9, -5, -4, 1},     // 40
    {-3, -2, 0, -10, -8, -7, -6, -9, -5, -4, -1},   // 48
    {7, 8, 10, 0, 2, 4, 6, 1, 3, 5, 9},             // 65
    {5, 6, 8, -10, 0, 2, 4, -9, 1, 3, 7},           // 68
    {-6, 3, 5, -10, -8, 0, 2, -9, -7, 1, 4},        // 72
    {-6, -4, 1, -10, -8, -2, 0, -9, -7, -3, -5},    // 80
    {-5, 3, 4, -9, -8, -6, -7, 0, 1, 2, 10},        // 129
    {-5, 2, 3, -10, -8, -6, -7, -9, 0, 1, 4},       // 132
    {-4, 1, 3, -10, -8, -5, -6, -9, -7, 0, 2},      // 136
    {-3, -2, 1, -10, -8, -6, -7, -9, -5, -4, 0},    // 296
};

// Returns -1 for an unknown code, which callers must test before indexing kCost.
int CodeIndex(int code) {
  for (int i = 0; i < 11; ++i)
    if (kCodes[i] == code) return i;
  return -1;
}

bool IsPalettised(int f) { return f == 65 || f == 68 || f == 72 || f == 129 || f == 132 || f == 136; }

// 37 and 80 both give 16 bits, so depth alone cannot tell them apart; RunDedicated passes a
// separate flag for 80. Unknown codes give 0.
int FormatBits(int f) {
  switch (f) {
    case 37: case 80: return 16;
    case 40: return 24;
    case 48: return 64;
    case 65: case 129: return 1;
    case 68: case 132: return 4;
    case 72: case 136: return 8;
    case 296: return 32;
    default: return 0;
  }
}

// Converts one row of n pixels from s to d; n counts pixels, not bytes.
typedef void (*RowFn)(const BYTE* s, BYTE* d, int n);

// One pass over the stored rows into a new image of format `to`.
CDIBHandle RunDedicated(const CDIBHandle& source, int from, int to, RowFn fn, bool parallel,
                        DIBProgressCallback progress, void* data) {
  CDIB* s = source.Get();
  // A format mismatch is refused here because the kernels do no checking of their own and would
  // read the row with the wrong pixel size.
  if (!s || s->GetFormat() != from) return CDIBHandle();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return CDIBHandle();
  int w = s->GetWidth(), h = s->GetHeight();
  CDIBHandle out;
  // 72 is created by its own factory call, while other targets are created by bit depth, with the
  // last argument separating 80 from 37.
  if (to == 72)
    factory->CreateGrey8(out, w, h);
  else
    factory->GetDIB(out, w, h, FormatBits(to), 0, nullptr, nullptr, to == 80);
  CDIB* d = out.Get();
  if (!d) return CDIBHandle();
  if (!parallel) {
    for (int y = 0; y < h; ++y) {
      fn(s->GetScanLine(y), d->GetScanLine(y), w);
      if (progress && !progress(data, y, h)) return CDIBHandle();
    }
    return out;
  }
  // An OpenMP loop cannot be left with return or break, so cancelling sets this flag and the
  // remaining iterations skip their work. The null handle is returned only after the loop has
  // ended.
  std::atomic<bool> stop{false};
#pragma omp parallel for schedule(static)
  for (int y = 0; y < h; ++y) {
    if (stop.load(std::memory_order_relaxed)) continue;
    fn(s->GetScanLine(y), d->GetScanLine(y), w);
    // Only thread 0 reports, so the callback is not entered by several threads of this loop at
    // once. With the static schedule that thread owns the first block of rows: with 4 threads and
    // 400 rows it reports rows 0 to 99 of 400.
    if (progress && omp_get_thread_num() == 0 && !progress(data, y, h)) stop = true;
  }
  if (stop) return CDIBHandle();
  return out;
}

// Gives a typed kernel the RowFn signature. The kernel is a template argument, so each one yields
// a separate plain function whose address can be passed to RunDedicated.
template <class S, class D, void (*K)(const S*, D*, int)>
void Adapt(const BYTE* s, BYTE* d, int n) {
  K(reinterpret_cast<const S*>(s), reinterpret_cast<D*>(d), n);
}

void Row32To24(const BYTE* s, BYTE* d, int n) { Unpack32To24(s, d, n); }

}  // namespace

// Splits a table entry into a magnitude and a sign. From 40 to 37 the entry is -3, giving cost 3
// and lossy 1; from 37 to 40 it is 1, giving cost 1 and lossy 0. An unknown code gives -1 with
// lossy 0.
int GetDIBConversionCost(int sourceFormat, int targetFormat, int* lossy) {
  int i = CodeIndex(sourceFormat), j = CodeIndex(targetFormat);
  if (lossy) *lossy = 0;
  if (i < 0 || j < 0) return -1;
  int c = kCost[i][j];
  if (lossy) *lossy = c < 0;
  return c < 0 ? -c : c;
}

// Ranks candidates by cost alone and skips unknown codes; the result is -1 if none is usable or
// the list is empty. For source 72 and candidates 40, 48 and 296 the costs are 3, 5 and 4, so 40
// wins. Costs within a table row are distinct, so the order of the list does not affect the
// result.
int FindNearestDIBFormat(int sourceFormat, const int* formats, int count) {
  int best = -1, bestCost = 0;
  for (int k = count - 1; k >= 0; --k) {
    int c = GetDIBConversionCost(sourceFormat, formats[k]);
    if (c >= 0 && (best < 0 || c < bestCost)) {
      best = formats[k];
      bestCost = c;
    }
  }
  return best;
}

// ---- dedicated converters ----

CDIBHandle ConvertBGR24ToBGRA32(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  // The converters below differ only in their format pair, their kernel and the flag before the
  // callback. That flag selects the parallel path, which is used for 296 to 72 and for 48 to 40;
  // the others run row by row on the calling thread.
  return RunDedicated(s, 40, 296, Adapt<uint8_t, uint8_t, RowBGR24ToBGRA32>, false, p, d);
}
CDIBHandle ConvertBGRA32ToBGR24(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 296, 40, Row32To24, false, p, d);
}
CDIBHandle ConvertBGRA32ToGrey8(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 296, 72, Adapt<uint8_t, uint8_t, RowBGRA32ToGrey8>, true, p, d);
}
CDIBHandle ConvertGrey8ToBGRA32(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 72, 296, Adapt<uint8_t, uint8_t, RowGrey8ToBGRA32>, false, p, d);
}
CDIBHandle ConvertGrey16ToBGRA32(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 80, 296, Adapt<uint16_t, uint8_t, RowGrey16ToBGRA32>, false, p, d);
}
CDIBHandle ConvertGrey16ToBGR24(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 80, 40, Adapt<uint16_t, uint8_t, RowGrey16ToBGR24>, false, p, d);
}
CDIBHandle ConvertGrey16ToRGBA64(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 80, 48, Adapt<uint16_t, uint16_t, RowGrey16ToRGBA64>, false, p, d);
}
CDIBHandle ConvertGrey16ToGrey8(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 80, 72, Adapt<uint16_t, uint8_t, RowGrey16ToGrey8>, false, p, d);
}
CDIBHandle ConvertGrey8ToGrey16(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 72, 80, Adapt<uint8_t, uint16_t, RowGrey8ToGrey16>, false, p, d);
}
CDIBHandle ConvertRGBA64ToBGRA32(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 48, 296, Adapt<uint16_t, uint8_t, RowRGBA64ToBGRA32>, false, p, d);
}
CDIBHandle ConvertRGBA64ToBGR24(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 48, 40, Adapt<uint16_t, uint8_t, RowRGBA64ToBGR24>, true, p, d);
}
CDIBHandle ConvertBGRA32ToRGBA64(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 296, 48, Adapt<uint8_t, uint16_t, RowBGRA32ToRGBA64>, false, p, d);
}
CDIBHandle ConvertBGR24ToRGBA64(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 40, 48, Adapt<uint8_t, uint16_t, RowBGR24ToRGBA64>, false, p, d);
}
CDIBHandle ConvertRGBA64ToGrey16(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 48, 80, Adapt<uint16_t, uint16_t, RowRGBA64ToGrey16>, false, p, d);
}
CDIBHandle ConvertBGR24ToGrey16(const CDIBHandle& s, DIBProgressCallback p, void* d) {
  return RunDedicated(s, 40, 80, Adapt<uint8_t, uint16_t, RowBGR24ToGrey16>, false, p, d);
}

// ---- raw converters ----

namespace {

// Owns a header and pixel block while they are being filled, so every early exit from
// ConvertDIBBits frees them. Make must succeed before SetTable or Row is used.
class RawTarget {
 public:
  ~RawTarget() {
    FreeDIBHeader(header);
    FreeDIBMemory(bits);
  }
  bool Make(int width, int height, int bitCount) {
    stride = GetDIBStride(width, bitCount);
    int64_t bytes = stride * height;
    // The product is computed in 64 bits, so an oversized image is rejected here instead of
    // wrapping. The limit is the largest signed 32-bit value.
    if (bytes <= 0 || bytes > 0x7FFFFFFF) return false;
    header = AllocDIBHeader(256);
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = WORD(bitCount);
    header->biCompression = BI_RGB;
    bits = AllocDIBMemory(size_t(bytes));
    // Row writers may fill less than the stride, for example just w bytes in the 8-bit paths, so
    // zeroing gives the padding a defined value.
    if (bits) std::memset(bits, 0, size_t(bytes));
    return bits != nullptr;
  }
  // The table starts straight after the 40-byte header that Make writes, and both colour counts
  // are set to match it.
  void SetTable(const RGBQUAD* table, int count) {
    std::memcpy(reinterpret_cast<BYTE*>(header) + 40, table, size_t(count) * 4);
    header->biClrUsed = header->biClrImportant = DWORD(count);
  }
  BYTE* Row(int y) { return bits + size_t(y) * size_t(stride); }
  BITMAPINFOHEADER* header = nullptr;
  BYTE* bits = nullptr;
  int64_t stride = 0;
};

// Yields a row as 24-bit pixels. A 40 row is returned in place and the buffer stays untouched, so
// callers must use the returned pointer, not the buffer. Formats it cannot expand, such as 48 and
// 80, give null, so callers check the source format first.
const BYTE* ExpandRow(int format, const BYTE* row, BYTE* buffer, int width, const RGBQUAD* palette) {
  switch (format) {
    case 37: Unpack555To24(reinterpret_cast<const WORD*>(row), buffer, width); return buffer;
    case 40: return row;
    case 65: case 129: Unpack1To24(row, buffer, width, palette); return buffer;
    case 68: case 132: Unpack4To24(row, buffer, width, palette); return buffer;
    case 72: case 136: Unpack8To24(row, buffer, width, palette); return buffer;
    case 296: Unpack32To24(row, buffer, width); return buffer;
    default: return nullptr;
  }
}

// Yields one palette index per byte. Rows that are already 8-bit come back in place, and so does
// any other format, so this must be called for palettised sources only.
const BYTE* IndexRow(int format, const BYTE* row, BYTE* buffer, int width) {
  switch (format) {
    case 65: case 129: Unpack1To8(row, buffer, width, 0, 1); return buffer;
    case 68: case 132: Unpack4To8(row, buffer, width); return buffer;
    default: return row;
  }
}

// No callback means carry on; a callback returning zero means cancel.
bool Report(DIBProgressCallback progress, void* data, int done, int total) {
  return !progress || progress(data, done, total) != 0;
}

}  // namespace

// Both outputs are cleared before anything is checked, so they are null after any failure. On
// success the caller owns the header and the bits. The source must be a packed block whose rows
// follow its own bit depth.
bool ConvertDIBBits(int sf, const BITMAPINFOHEADER* sh, const BYTE* sourceBits, int tf, BITMAPINFOHEADER** outHeader,
                    BYTE** outBits, DIBProgressCallback progress, void* data, const RGBQUAD* targetTable, int colorCount) {
  if (outHeader) *outHeader = nullptr;
  if (outBits) *outBits = nullptr;
  if (!sh || !sourceBits || !outHeader || !outBits) return false;
  const int w = sh->biWidth < 0 ? -sh->biWidth : sh->biWidth;
  const int h = sh->biHeight < 0 ? -sh->biHeight : sh->biHeight;
  if (w <= 0 || h <= 0) return false;
  const int64_t sstride = sh->biBitCount == 32 ? GetStride32(w) : GetDIBStride(w, sh->biBitCount);
  auto srow = [&](int y) { return sourceBits + size_t(y) * size_t(sstride); };
  // Indices past a short table read black, never past the header.
  RGBQUAD spal[256] = {};
  int scount = GetHeaderColorCount(sh);
  // The colour table follows the header, whose real length is biSize when that is at least 40, so
  // longer header variants are stepped over correctly.
  if (scount) std::memcpy(spal, reinterpret_cast<const BYTE*>(sh) + (sh->biSize >= 40 ? sh->biSize : 40), size_t(scount) * 4);
  // These are the sources most targets below accept. 296 is accepted for target 40 only, and 48
  // and 80 not at all, which is why the dispatcher takes those three down to 24 bits first.
  const bool fromColour = sf == 37 || sf == 40 || IsPalettised(sf);
  std::vector<BYTE> rgb(size_t(w) * 4 + 16), idx(size_t(w) + 16);
  RawTarget t;
  // Same-layout copy that also carries the source palette over. It makes no progress calls, so it
  // cannot be cancelled.
  auto copyBlock = [&](int bits) {
    if (!t.Make(w, h, bits)) return false;
    if (scount) t.SetTable(spal, scount);
    for (int y = 0; y < h; ++y) std::memcpy(t.Row(y), srow(y), size_t(std::min<int64_t>(t.stride, sstride)));
    return true;
  };
  // Two-pass or imposed-palette quantisation to 4 or 8 bits.
  auto quantise = [&](int bits, int colours, const RGBQUAD* imposed, bool twoPass, bool reportPass2) {
    // With an imposed palette the gathering pass is skipped. Otherwise each row is read twice:
    // once to collect colours, then, after BuildPalette, to map pixels to indices. BuildPalette
    // must come between the two passes because MapRow needs the finished palette.
    if (!t.Make(w, h, bits)) return false;
    CColorQuantizer q;
    q.Init(colours, true, w);
    if (imposed) {
      q.SetPalette(imposed);
    } else {
      if (twoPass)
        for (int y = 0; y < h; ++y) {
          q.AddPixels(ExpandRow(sf, srow(y), rgb.data(), w, spal));
          if (!Report(progress, data, y, 2 * h)) return false;
        }
      q.BuildPalette();
    }
    for (int y = 0; y < h; ++y) {
      q.MapRow(ExpandRow(sf, srow(y), rgb.data(), w, spal), idx.data());
      if (bits == 1)
        Pack8To1(idx.data(), t.Row(y), w);
      else if (bits == 4)
        Pack8To4(idx.data(), t.Row(y), w);
      else
        std::memcpy(t.Row(y), idx.data(), size_t(w));
      // When pass 2 is reported, rows count on from h out of 2h. For h = 100, pass 1 reports 0 to
      // 99 and pass 2 reports 100 to 199 of 200; with an imposed palette, reports start at 100.
      // One-bit output reports only each tenth row.
      bool ok = reportPass2 ? Report(progress, data, h + y, 2 * h)
                            : (bits == 1 ? (y % 10 != 0 || Report(progress, data, y, h)) : Report(progress, data, y, h));
      if (!ok) return false;
    }
    RGBQUAD table[256];
    int n = q.GetPalette(table);
    t.SetTable(table, n);
    return true;
  };
  // Raises the index depth without touching colours: the indices keep their values, so the source
  // table stays valid and is copied as it is.
  auto widen = [&](int bits) {
    if (!t.Make(w, h, bits)) return false;
    t.SetTable(spal, scount);
    for (int y = 0; y < h; ++y) {
      const BYTE* ix = IndexRow(sf, srow(y), idx.data(), w);
      if (bits == 4)
        Pack8To4(ix, t.Row(y), w);
      else
        std::memcpy(t.Row(y), ix, size_t(w));
      if (!Report(progress, data, y, h)) return false;
    }
    return true;
  };
  bool ok = false;
  switch (tf) {
    case 37:
      if (sf == 37) {
        ok = copyBlock(16);
      } else if (fromColour) {
        if (!t.Make(w, h, 16)) break;
        CColorCubeQuantizer cube;
        cube.Init(32768, CUBE_DITHER_ORDERED_555, w, 24);
        ok = true;
        for (int y = 0; y < h && ok; ++y) {
          cube.MapRow(ExpandRow(sf, srow(y), rgb.data(), w, spal), t.Row(y), y);
          ok = Report(progress, data, y, h);
        }
      }
      break;
    case 40:
      // The one target that takes 296 directly, which the two-step conversions rely on.
      if (fromColour || sf == 296) {
        if (!t.Make(w, h, 24)) break;
        ok = true;
        for (int y = 0; y < h && ok; ++y) {
          // ExpandRow would hand back a 40 row without writing to the target, so this source needs
          // its own copy. The other formats expand straight into the target row, which is why the
          // return value can be ignored.
          if (sf == 40)
            std::memcpy(t.Row(y), srow(y), size_t(w) * 3);
          else
            ExpandRow(sf, srow(y), t.Row(y), w, spal);
          if (y % 10 == 0) ok = Report(progress, data, y, h);
        }
      }
      break;
    case 65:
    case 129:
      // Apart from 129 to 129, every accepted source is matched against black and white, with
      // index 0 as black and 1 as white. A caller's table is not used for these targets.
      if (tf == 129 && sf == 129) {
        ok = copyBlock(1);
      } else if (fromColour) {
        static const RGBQUAD kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        ok = quantise(1, 2, kBlackWhite, false, false);
      }
      break;
    case 68:
      if (sf == 68) {
        ok = copyBlock(4);
      } else if (sf == 65) {
        ok = widen(4);
      } else if (fromColour) {
        RGBQUAD grey[16];
        // Sixteen even grey steps: 17 times 15 is 255, so the ramp runs exactly from black to
        // white.
        for (int i = 0; i < 16; ++i) grey[i] = RGBQUAD{BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
        ok = quantise(4, 16, grey, false, false);
      }
      break;
    // The tests are ordered so that a caller's table wins even when the source is already 4-bit.
    // Without one, shallower sources are widened and 4-bit ones copied, both keeping their
    // colours; the rest need a palette built from the pixels.
    case 132: {
      int n = colorCount > 0 ? std::min(colorCount, 16) : 16;
      if (targetTable && fromColour)
        ok = quantise(4, n, targetTable, false, true);
      else if (sf == 65 || sf == 129)
        ok = widen(4);
      else if (sf == 68 || sf == 132)
        ok = copyBlock(4);
      else if (sf == 37 || sf == 40)
        ok = quantise(4, 16, nullptr, true, true);
      else if (sf == 72 || sf == 136)
        ok = quantise(4, n, nullptr, true, true);
      break;
    }
    case 136: {
      // A count of zero or less means the full 256 colours, and larger counts are clamped to what
      // an 8-bit index can address.
      int n = colorCount > 0 ? std::min(colorCount, 256) : 256;
      if (targetTable && fromColour)
        ok = quantise(8, n, targetTable, false, true);
      else if (sf == 65 || sf == 68 || sf == 129 || sf == 132)
        ok = widen(8);
      else if (sf == 72 || sf == 136)
        ok = copyBlock(8);
      else if (sf == 37 || sf == 40)
        ok = quantise(8, n, nullptr, true, true);
      break;
    }
    case 72: {
      if (!fromColour) break;
      if (!t.Make(w, h, 8)) break;
      RGBQUAD grey[256];
      for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
      t.SetTable(grey, 256);
      BYTE lut[256];
      // The weights add up to 1024, so the shift by 10 divides them out and greys keep their
      // value: white gives 255 * 1024 >> 10 = 255, and pure red gives 78030 >> 10 = 76. Doing this
      // once per palette entry leaves one lookup per pixel for palettised sources.
      for (int i = 0; i < 256; ++i) lut[i] = BYTE((601 * spal[i].rgbGreen + 306 * spal[i].rgbRed + 117 * spal[i].rgbBlue) >> 10);
      ok = true;
      for (int y = 0; y < h && ok; ++y) {
        BYTE* d = t.Row(y);
        if (sf == 37 || sf == 40) {
          const BYTE* p = ExpandRow(sf, srow(y), rgb.data(), w, spal);
          // Pixels are stored blue, green, red, so offset 0 takes the weight 117 and offset 2
          // takes 306, matching the table above.
          for (int x = 0; x < w; ++x) d[x] = BYTE((601 * p[3 * x + 1] + 117 * p[3 * x] + 306 * p[3 * x + 2]) >> 10);
        } else {
          const BYTE* ix = IndexRow(sf, srow(y), idx.data(), w);
          for (int x = 0; x < w; ++x) d[x] = lut[ix[x]];
        }
        ok = Report(progress, data, y, h);
      }
      break;
    }
    default:
      break;
  }
  if (!ok) return false;
  *outHeader = t.header;
  *outBits = t.bits;
  // Ownership has passed to the caller; without clearing these, the destructor of t would free the
  // blocks just handed out.
  t.header = nullptr;
  t.bits = nullptr;
  return true;
}

// ---- dispatcher ----

namespace {

// Bridges handles to ConvertDIBBits. It reads through GetHeader without a check, so the caller
// must have made sure that the header exists.
CDIBHandle RawConvert(CDIBFactory* factory, const CDIBHandle& source, int target, DIBProgressCallback progress,
                      void* data, const RGBQUAD* table, int colorCount) {
  CDIB* s = source.Get();
  if (!s || !s->GetBits()) return CDIBHandle();
  BITMAPINFOHEADER* header = nullptr;
  BYTE* bits = nullptr;
  if (!ConvertDIBBits(s->GetFormat(), &s->GetHeader()->bmiHeader, s->GetBits(), target, &header, &bits, progress, data,
                      table, colorCount))
    return CDIBHandle();
  CDIBHandle out;
  factory->CreateFromHeader(out, header, bits);
  return out;
}

}  // namespace

CDIBHandle ConvertDIBFormat(const CDIBHandle& source, int target, DIBProgressCallback progress, void* data,
                            const RGBQUAD* table, int colorCount) {
  CDIB* s = source.Get();
  if (!s || !s->GetHeader()) return CDIBHandle();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return CDIBHandle();
  int from = s->GetFormat();
  // An image already in the target format is returned as the same handle, not converted. The
  // exception is an image of 8 bits or less with a table given, which goes on to be remapped to
  // that table.
  if (from == target && (s->GetBitCount() > 8 || !table)) return source;
  struct Pair {
    int from, to;
    CDIBHandle (*fn)(const CDIBHandle&, DIBProgressCallback, void*);
  };
  static const Pair kPairs[] = {
      {40, 296, ConvertBGR24ToBGRA32}, {296, 72, ConvertBGRA32ToGrey8},  {72, 296, ConvertGrey8ToBGRA32},
      {80, 296, ConvertGrey16ToBGRA32}, {296, 40, ConvertBGRA32ToBGR24}, {48, 296, ConvertRGBA64ToBGRA32},
      {296, 48, ConvertBGRA32ToRGBA64}, {48, 80, ConvertRGBA64ToGrey16}, {80, 48, ConvertGrey16ToRGBA64}};
  // Direct pairs are tried first, since the general route would pass through 24 bits and lose
  // depth or alpha, for example from 80 to 48. The colour table and count are not used here.
  for (const Pair& p : kPairs)
    if (p.from == from && p.to == target) return p.fn(source, progress, data);
  auto from40 = [&](const CDIBHandle& bgr) -> CDIBHandle {
    switch (target) {
      case 48: return ConvertBGR24ToRGBA64(bgr, progress, data);
      case 80: return ConvertBGR24ToGrey16(bgr, progress, data);
      default: return ConvertBGR24ToBGRA32(bgr, progress, data);
    }
  };
  // What is left for these targets goes through 24 bits: 72 to 80, for instance, becomes 72 to 40
  // and then 40 to 80. The callback then sees two runs, each counting from row 0.
  if (target == 48 || target == 80 || target == 296) {
    if (from == 40) return from40(source);
    CDIBHandle bgr = RawConvert(factory.Get(), source, 40, progress, data, nullptr, 0);
    if (bgr.IsNull()) return CDIBHandle();
    return from40(bgr);
  }
  if (CodeIndex(target) < 0) return CDIBHandle();
  // ConvertDIBBits cannot read 48 or 80, and reads 296 only for target 40, so these sources are
  // reduced to 24 bits before the real target is made. Alpha does not survive this step.
  if (from == 48 || from == 80 || from == 296) {
    CDIBHandle bgr = from == 48   ? ConvertRGBA64ToBGR24(source, progress, data)
                     : from == 80 ? ConvertGrey16ToBGR24(source, progress, data)
                                  : ConvertBGRA32ToBGR24(source, progress, data);
    if (bgr.IsNull() || target == 40) return bgr;
    return RawConvert(factory.Get(), bgr, target, progress, data, table, colorCount);
  }
  return RawConvert(factory.Get(), source, target, progress, data, table, colorCount);
}

CDIBHandle ConvertDIBToRGBA(const CDIBHandle& source) {
  CDIB* s = source.Get();
  if (!s) return CDIBHandle();
  int from = s->GetFormat();
  if (from == 296 || from == 48) return source;
  // Picks the cheaper of the two formats that carry alpha. Source 40 costs 1 against 2 and becomes
  // 296, while source 80 costs 5 against 1 and becomes 48, which keeps its 16-bit depth. An
  // unknown source falls to 48, and the conversion then returns a null handle.
  int c296 = GetDIBConversionCost(from, 296), c48 = GetDIBConversionCost(from, 48);
  int target = (c296 >= 0 && (c48 < 0 || c296 < c48)) ? 296 : 48;
  return ConvertDIBFormat(source, target);
}

// Images other than 48 and 80 count as already reduced and return true unchanged. 48 becomes 40,
// losing its alpha, and 80 becomes 72.
bool ReduceDIBTo8BitsPerChannel(CDIBHandle& handle, DIBProgressCallback progress, void* data) {
  CDIB* s = handle.Get();
  if (!s) return false;
  int f = s->GetFormat();
  if (f != 48 && f != 80) return true;
  DWORD attributes = s->GetAttributes();
  CDIBHandle reduced = f == 48 ? ConvertRGBA64ToBGR24(handle, progress, data) : ConvertGrey16ToGrey8(handle, progress, data);
  if (reduced.IsNull()) return false;
  reduced->AddAttributes(attributes);
  // The handle is replaced only after success, so a failed or cancelled reduction leaves the
  // caller's image in place.
  handle = reduced;
  return true;
}

CDIBHandle QuantizeDIB(const CDIBHandle& source, int ditherKind, int targetBits, int colorCount,
                       const RGBQUAD* fixedPalette) {
  CDIB* s = source.Get();
  if (!s || !s->GetHeader()) return CDIBHandle();
  // A fixed palette is accepted only with kind 2. Kind 3 builds a palette from the pixels, and the
  // remaining cases, including kind 2 without a palette, use the colour cube.
  if (fixedPalette && ditherKind != 2) return CDIBHandle();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return CDIBHandle();
  const int w = s->GetWidth(), h = s->GetHeight(), sbits = s->GetBitCount();
  RGBQUAD spal[256] = {};
  if (RGBQUAD* table = s->GetColorTable()) std::memcpy(spal, table, size_t(s->GetColorCount()) * 4);
  std::vector<BYTE> rgb(size_t(w) * 4 + 16);
  // 24-bit rows for the median-cut quantiser and for sources the cube cannot read.
  auto row24 = [&](int y) -> const BYTE* {
    const BYTE* r = s->GetScanLine(y);
    switch (sbits) {
      // A 24-bit row is returned in place; other depths share the single rgb buffer, so a returned
      // row is valid only until the next call and this lambda must not be used from several
      // threads.
      case 24: return r;
      case 32: Unpack32To24(r, rgb.data(), w); return rgb.data();
      case 16: Unpack555To24(reinterpret_cast<const WORD*>(r), rgb.data(), w); return rgb.data();
      case 8: Unpack8To24(r, rgb.data(), w, spal); return rgb.data();
      case 4: Unpack4To24(r, rgb.data(), w, spal); return rgb.data();
      case 1: Unpack1To24(r, rgb.data(), w, spal); return rgb.data();
      default: return nullptr;
    }
  };
  if (sbits != 1 && sbits != 4 && sbits != 8 && sbits != 16 && sbits != 24 && sbits != 32) return CDIBHandle();
  CDIBHandle out;
  if (targetBits == 8) {
    if (colorCount < 2 || colorCount > 256) return CDIBHandle();
    factory->GetDIB(out, w, h, 8);
    CDIB* d = out.Get();
    if (!d) return CDIBHandle();
    RGBQUAD palette[256];
    int built = 0;
    if (ditherKind == 3 || (ditherKind == 2 && fixedPalette)) {
      // Never more palette entries than the table that biClrUsed announces.
      int n = std::min(236, colorCount);
      // The count is capped at 236: a request for 256 colours gives 236, and one for 100 gives
      // 100.
      CColorQuantizer q;
      q.Init(n, true, w);
      if (fixedPalette) {
        q.SetPalette(fixedPalette);
      } else {
        for (int y = 0; y < h; ++y) q.AddPixels(row24(y));
        q.BuildPalette();
      }
      for (int y = 0; y < h; ++y) q.MapRow(row24(y), d->GetScanLine(y));
      built = q.GetPalette(palette);
    } else {
      // Any other kind falls back to 0 before it reaches the cube.
      int kind = (ditherKind >= 0 && ditherKind <= 2) ? ditherKind : 0;
      CColorCubeQuantizer cube;
      bool direct = sbits != 32;
      cube.Init(colorCount, kind, w, direct ? sbits : 24, spal);
      for (int y = 0; y < h; ++y) cube.MapRow(direct ? s->GetScanLine(y) : row24(y), d->GetScanLine(y), y);
      built = cube.GetPalette(palette);
    }
    BITMAPINFOHEADER* header = &d->GetHeader()->bmiHeader;
    // The header announces the requested count even if fewer entries were built; the copy below is
    // limited by both numbers, so it stays inside the announced table.
    header->biClrUsed = header->biClrImportant = DWORD(colorCount);
    std::memcpy(d->GetColorTable(), palette, size_t(std::min(built, colorCount)) * 4);
    return out;
  }
  if (targetBits == 16) {
    if (colorCount != 0) return CDIBHandle();
    factory->GetDIB(out, w, h, 16);
    CDIB* d = out.Get();
    if (!d) return CDIBHandle();
    CColorCubeQuantizer cube;
    // No palette is passed to this cube, so palettised rows must be expanded first, as must 32-bit
    // ones. Only 16 and 24-bit rows are read directly.
    bool direct = sbits == 16 || sbits == 24;
    cube.Init(65536, ditherKind == 1 ? CUBE_DITHER_ORDERED_555 : CUBE_DITHER_NONE, w, direct ? sbits : 24);
    for (int y = 0; y < h; ++y) cube.MapRow(direct ? s->GetScanLine(y) : row24(y), d->GetScanLine(y), y);
    return out;
  }
  return CDIBHandle();
}

namespace {
// Alpha is the top byte (16 bits) of each pixel word: AND-ing whole words keeps the loop free of
// branches so it vectorises; a run of pixels is checked at a time so a non-opaque row stops early.
bool DibAlphaRowOpaque32(const BYTE* row, int w) {
  constexpr int kRun = 256;
  for (int x0 = 0; x0 < w; x0 += kRun) {
    const int x1 = std::min(w, x0 + kRun);
    // All ones is the neutral start for AND. One pixel with alpha 0xFE leaves 0xFE in the top byte
    // of the result, so a single non-opaque pixel is enough to fail the run. A width of 600 is
    // checked as 256, 256 and 88 pixels.
    uint32_t all = 0xFFFFFFFFu;
    for (int x = x0; x < x1; ++x) {
      uint32_t v;
      // Copying through memcpy reads the pixel as a word without assuming that the row is aligned
      // for it.
      std::memcpy(&v, row + 4 * size_t(x), 4);
      all &= v;
    }
    if ((all >> 24) != 0xFFu) return false;
  }
  return true;
}

bool DibAlphaRowOpaque64(const BYTE* row, int w) {
  constexpr int kRun = 256;
  for (int x0 = 0; x0 < w; x0 += kRun) {
    const int x1 = std::min(w, x0 + kRun);
    uint64_t all = ~uint64_t(0);
    for (int x = x0; x < x1; ++x) {
      uint64_t v;
      std::memcpy(&v, row + 8 * size_t(x), 8);
      all &= v;
    }
    // Here alpha is 16 bits wide and must be exactly 0xFFFF; 0xFFFE already counts as not opaque.
    if ((all >> 48) != 0xFFFFu) return false;
  }
  return true;
}
}  // namespace

// Returns true only for a 296 or 48 image whose pixels all have full alpha. Formats without alpha
// give false, as does a null handle, so false does not by itself mean that transparency was found.
bool IsDIBAlphaOpaque(const CDIBHandle& image) {
  CDIB* s = image.Get();
  if (!s) return false;
  int f = s->GetFormat();
  if (f != 296 && f != 48) return false;
  const int w = s->GetWidth(), h = s->GetHeight();
  std::atomic<bool> opaque{true};
#pragma omp parallel for schedule(static)
  for (int y = 0; y < h; ++y) {
    // The flag only ever goes from true to false, so relaxed reads are enough: a thread that sees
    // an old value merely checks one row too many. The loop's closing barrier comes before the
    // final read.
    if (!opaque.load(std::memory_order_relaxed)) continue;
    const BYTE* r = s->GetScanLine(y);
    if (!(f == 296 ? DibAlphaRowOpaque32(r, w) : DibAlphaRowOpaque64(r, w))) opaque = false;
  }
  return opaque;
}
