/*
 * Draws images to a device context and builds resized, rotated and flipped copies. Resizing takes
 * one of three routes: a resampling filter, nearest-pixel row copies in the source's own layout,
 * or averaging, which computes target rows in parallel into an 8-bit grey or a 24-bit image. Turns
 * and flips only allocate a matching output here and leave the pixel work to RotateDIBInto and
 * FlipDIBInto. Refused input comes back as a null handle, and so does a stop from the callback on
 * the nearest, averaging, turn and flip routes, so callers must test the result before using it.
 */
#include "DibResize.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "DibRotate.h"
#include "FilterParams.h"
#include "FilterTypes.h"
#include "ImageFilter.h"
#include "RowScaler.h"

namespace {

// The background matters only for BGRA32, which is blended over it. Formats not listed come back
// as the same handle, so the result may be the caller's own image and must not be written to.
CDIBHandle ToDrawable(const CDIBHandle& image, COLORREF background) {
  switch (image->GetFormat()) {
    case DIB_FORMAT_RGBA64: return ConvertRGBA64ToBGR24(image);
    case DIB_FORMAT_GREY16: return ConvertGrey16ToBGR24(image);
    case DIB_FORMAT_BGRA32: return FlattenBGRAOverColour(image, background);
    default: return image;
  }
}

// The last argument is needed because a bit count of 16 alone does not tell 16-bit grey from 5-5-5
// colour. Without a factory the handle stays null, which the callers check.
CDIBHandle SameLayout(const CDIBHandle& image, int width, int height) {
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory)
    factory->GetDIB(out, width, height, image->GetBitCount(), image->GetColorCount(), image->GetColorTable(), nullptr,
                    image->GetFormat() == DIB_FORMAT_GREY16);
  return out;
}

CDIBHandle RunResample(const CDIBHandle& image, CResampleParams& params) {
  std::unique_ptr<CImageFilter> filter(CreateFilterByType(7));
  CDIBHandle out;
  if (filter) filter->Apply(out, image, &params);
  return out;
}

}  // namespace

bool DrawDIB(const CDIBHandle& image, HDC dc, const RECT& rc, int stretchMode, COLORREF background) {
  if (image.IsNull() || !image->GetHeader()) return false;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const bool sameSize = w == image->GetWidth() && h == image->GetHeight();
  // Mode 0 leaves the device context's stretch mode as it is. Any other value stays set on dc
  // after the call.
  if (!sameSize && stretchMode != 0) SetStretchBltMode(dc, stretchMode);
  CDIBHandle drawable = ToDrawable(image, background);
  if (drawable.IsNull()) return false;
  // The GDI calls below take a single pointer to the pixels, so the rows must lie in one block.
  // The local handle also keeps a converted image alive until the drawing is done.
  drawable = MakeContiguousDIB(drawable);
  if (drawable.IsNull()) return false;
  if (sameSize)
    return SetDIBitsToDevice(dc, rc.left, rc.top, DWORD(w), DWORD(h), 0, 0, 0, UINT(drawable->GetHeight()),
                             drawable->GetBits(), drawable->GetHeader(), DIB_RGB_COLORS) != 0;
  return StretchDIBits(dc, rc.left, rc.top, w, h, 0, 0, drawable->GetWidth(), drawable->GetHeight(),
                       drawable->GetBits(), drawable->GetHeader(), DIB_RGB_COLORS, SRCCOPY) != 0;
}

// Sets only the size and the method; the other parameters keep what a fresh CResampleParams holds,
// so there is no enlargement check as in ResizeDIB.
CDIBHandle ResampleDIB(const CDIBHandle& image, SIZE size, int method) {
  if (image.IsNull()) return CDIBHandle();
  CResampleParams params;
  params.Width = size.cx;
  params.Height = size.cy;
  params.Method = method;
  return RunResample(image, params);
}

namespace {

// Every averaging target row can be computed on its own, so the rows run in parallel; chunk by
// chunk when there is a progress callback, which then gets the same (rows fed, source height)
// calls on this thread as row-by-row feeding gives. Sharpened rows 1 .. h - 2 also need their
// unsharpened neighbours, which each task computes for itself.
bool ScaleAveragingRows(const AveragingRowScaler& scaler, bool sharpen, const CDIBHandle& source,
                        const CDIBHandle& target, DIBProgressCallback progress, void* data) {
  const int sh = source->GetHeight(), tw = target->GetWidth(), th = target->GetHeight();
  if (th <= 0) return true;
  const int bits = target->GetBitCount();
  sharpen = sharpen && tw > 2 && th > 2;  // the sharpener passes smaller images through
  // The row pointers are gathered before the parallel part, so the tasks share plain arrays that
  // none of them changes.
  std::vector<const BYTE*> sourceRows(static_cast<size_t>(sh));
  for (int y = 0; y < sh; ++y) sourceRows[size_t(y)] = source->GetScanLine(y);
  std::vector<BYTE*> targetRows(static_cast<size_t>(th));
  for (int y = 0; y < th; ++y) targetRows[size_t(y)] = target->GetScanLine(y);
  // Feeding stops once row k is out: the sharpener hands row k out one feed after the scaler
  // made row k + 1, and the last row on the flush after the last feed.
  auto feedsUntil = [&](int k) {
    if (!sharpen) return scaler.GetFeedsUntilRow(k);
    // With th = 10, row 3 waits for the feeds of row 4, while row 9 has no successor and counts
    // one step beyond its own feeds.
    return k + 1 < th ? scaler.GetFeedsUntilRow(k + 1) : scaler.GetFeedsUntilRow(k) + 1;
  };
  auto runTask = [&](int from, int to) {
    if (!sharpen) {
      scaler.ScaleRows(sourceRows.data(), targetRows.data(), from, to);
      return;
    }
    // One extra row on each side supplies the neighbours, cut off at the image edges. For rows 32
    // to 63 of 100, first is 31 and last is 65, so 34 rows are scaled. Neighbouring tasks repeat a
    // few rows but never write each other's output.
    const int first = std::max(0, from - 1), last = std::min(th, to + 1);
    const size_t rowBytes = size_t(tw) * size_t(bits / 8);
    std::vector<BYTE> plain(size_t(last - first) * rowBytes);
    // Indexed by the absolute target row, like targetRows, so the same numbers work for both.
    // Entries outside first .. last - 1 stay null and must not be touched.
    std::vector<BYTE*> plainRows(size_t(th), nullptr);
    for (int k = first; k < last; ++k) plainRows[size_t(k)] = plain.data() + size_t(k - first) * rowBytes;
    scaler.ScaleRows(sourceRows.data(), plainRows.data(), first, last);
    for (int k = from; k < to; ++k) {
      // The top and bottom rows lack a neighbour on one side, so they are copied unsharpened.
      if (k == 0 || k == th - 1)
        std::memcpy(targetRows[size_t(k)], plainRows[size_t(k)], rowBytes);
      else
        CRowSharpener::SharpenRow(plainRows[size_t(k) - 1], plainRows[size_t(k)], plainRows[size_t(k) + 1],
                                  targetRows[size_t(k)], tw, bits);
    }
  };
  // Small images are not worth waking a team for.
  const bool parallel = int64_t(source->GetWidth()) * sh >= (int64_t(1) << 18);
  // Without a callback the outer loop runs once over all rows. With one, 64 rows are finished at a
  // time, which bounds the work done between two chances to cancel.
  const int chunk = progress ? 64 : th;
  int fed = 0;
  for (int first = 0; first < th; first += chunk) {
    const int end = std::min(th, first + chunk);
    // Small tasks, so that a thread the machine takes away for a while holds up no one; larger
    // ones with sharpening, where each task makes two rows more.
    const int rowsPerTask = sharpen ? 32 : 8;
    // Rounds up so that a remainder gets its own task: 10 rows at 8 per task give (10 + 7) / 8 = 2
    // tasks, and the min below trims the second to 2 rows.
    const int tasks = (end - first + rowsPerTask - 1) / rowsPerTask;
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int task = 0; task < tasks; ++task) {
      const int from = first + task * rowsPerTask;
      runTask(from, std::min(end, from + rowsPerTask));
    }
    // The parallel loop has joined by now, so callbacks never overlap. fed carries over between
    // chunks, which keeps the count rising by one per call; a zero from the callback leaves the
    // remaining rows unwritten.
    if (progress) {
      for (const int until = feedsUntil(end - 1); fed < until;)
        if (progress(data, ++fed, sh) == 0) return false;
    }
  }
  return true;
}

}  // namespace

CDIBHandle ResizeDIB(const CDIBHandle& image, SIZE size, int method, DIBProgressCallback progress, void* data,
                     int resampleMethod, int resampleOption) {
  if (image.IsNull() || size.cx <= 0 || size.cy < 0) return CDIBHandle();
  const int sw = image->GetWidth(), sh = image->GetHeight();
  // Growth in either direction forces the filter, even when nearest was asked for: 100 x 100 to
  // 120 x 50 ends up here. The two routes further down therefore only see targets no larger than
  // the source.
  if (size.cx > sw || size.cy > sh) method = 2;

  if (method == 2) {
    CResampleParams params;
    params.Width = size.cx;
    params.Height = size.cy;
    params.Method = resampleMethod;
    params.FloatAccumulation = resampleOption;
    // DIB progress goes through the filter callback of the same shape.
    params.Progress = reinterpret_cast<FilterProgressCallback>(progress);
    params.ProgressData = data;
    return RunResample(image, params);
  }

  if (method == 3) {
    // Pixels are copied and not blended here, so the source's depth and palette stay valid for the
    // output.
    CDIBHandle out = SameLayout(image, size.cx, size.cy);
    if (out.IsNull()) return out;
    const int bits = image->GetBitCount();
    for (int i = 0; i < size.cy; ++i) {
      int row = DibMulDiv(i, sh, size.cy);
      // Keeps the index inside the source for GetScanLine, whatever the scaling rounds to.
      if (row >= sh) row = sh - 1;
      const BYTE* s = image->GetScanLine(row);
      BYTE* d = out->GetScanLine(i);
      switch (bits) {
        case 1: ScaleRowNearest1(s, sw, d, size.cx); break;
        case 4:
          // Clears the whole stride, so the padding and the spare half byte of an odd width do not
          // start out with leftover memory.
          std::memset(d, 0, size_t(out->GetStride()));
          ScaleRowNearest4(s, sw, d, size.cx);
          break;
        case 8: ScaleRowNearest8(s, sw, d, size.cx); break;
        case 16: ScaleRowNearest16(s, sw, d, size.cx); break;
        case 24: ScaleRowNearest24(s, sw, d, size.cx); break;
        case 32: ScaleRowNearest32(s, sw, d, size.cx); break;
        case 64: ScaleRowNearest64(s, sw, d, size.cx); break;
        default: return CDIBHandle();
      }
      // Counts target rows from 0, so the last call reports size.cy - 1. The averaging route
      // counts fed source rows from 1 instead.
      if (progress && progress(data, i, size.cy) == 0) return CDIBHandle();
    }
    return out;
  }

  // Averaging. The scaler reads 1-, 4-, 8-, 16- (5-5-5) and 24-bit rows; other layouts are
  // read through their 24-bit conversion instead of coming out black.
  CDIBHandle source = image;
  const int format = image->GetFormat();
  // The bit count is tested as well as the format, so that every 32- or 64-bit image is converted,
  // whatever its format value.
  if (format == DIB_FORMAT_BGRA32 || format == DIB_FORMAT_RGBA64 || format == DIB_FORMAT_GREY16 ||
      image->GetBitCount() == 32 || image->GetBitCount() == 64) {
    source = ConvertDIBFormat(image, DIB_FORMAT_BGR24);
    if (source.IsNull()) return source;
  }
  source = MakeContiguousDIB(source);
  if (source.IsNull()) return source;
  // Taken from source and not from image, since the conversion may have changed the depth: a
  // 32-bit image arrives here with 24 bits.
  const int bits = source->GetBitCount();
  const bool grey = bits <= 8 && IsGreyPalette(&source->GetHeader()->bmiHeader);
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return out;
  if (grey) {
    RGBQUAD table[256];
    // Entry i shows level i, so an averaged level can be stored directly as its index, whatever
    // order the source palette had. A 1-bit black and white image thus gets 8-bit greys. Averages
    // of other palettes need not exist in the palette, hence 24-bit output for those.
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    factory->GetDIB(out, size.cx, size.cy, 8, 256, table);
  } else {
    factory->GetDIB(out, size.cx, size.cy, 24);
  }
  if (out.IsNull()) return out;
  AveragingRowScaler scaler;
  if (!scaler.Setup(sw, sh, size.cx, size.cy, bits, grey, source->GetColorTable(), method == 1)) return CDIBHandle();
  // The sharpening flag must match the one given to Setup above. On a stop the partly filled
  // output is dropped.
  if (!ScaleAveragingRows(scaler, method == 1, source, out, progress, data)) return CDIBHandle();
  return out;
}

CDIBHandle RotateDIB90(const CDIBHandle& image, int angle, DIBProgressCallback progress, void* data, double start,
                       double end) {
  if (image.IsNull()) return CDIBHandle();
  // Maps -90 to 270 and 450 to 90. Anything that does not land on a quarter turn gets a null
  // handle.
  const int a = (angle + 360) % 360;
  CDIBHandle out;
  if (a == 0 || a == 180)
    out = SameLayout(image, image->GetWidth(), image->GetHeight());
  else if (a == 90 || a == 270)
    out = SameLayout(image, image->GetHeight(), image->GetWidth());
  else
    return out;
  if (out.IsNull() || !RotateDIBInto(image, out, a, progress, data, start, end)) return CDIBHandle();
  return out;
}

// With both mirror and flip false the result is a plain copy.
CDIBHandle FlipDIB(const CDIBHandle& image, BOOL mirror, BOOL flip, DIBProgressCallback progress, void* data,
                   double start, double end) {
  if (image.IsNull()) return CDIBHandle();
  CDIBHandle out = SameLayout(image, image->GetWidth(), image->GetHeight());
  if (out.IsNull() || !FlipDIBInto(image, out, mirror, flip, progress, data, start, end)) return CDIBHandle();
  return out;
}
