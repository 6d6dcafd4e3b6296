/*
 * Fills, copies, blends and measures image pixels row by row. Functions that change an image in
 * place return false when it does not fit, while those that make a new one get it from the
 * CDIBFactory and return an empty handle on failure. Code that goes through GetScanLine can work
 * with striped images; code that uses GetBits needs a single block and checks for it. Alpha is the
 * fourth sample of a pixel: byte 3 at 32 bits, word 3 at 64 bits.
 */
#include "DibOps.h"

#include <algorithm>
#include <cstring>

#include "DibFactory.h"
#include "PixelKernels.h"

namespace {

// Makes a new image of the same size in the given depth, with memory allocated by the factory. The
// result is empty when there is no factory or the allocation fails, so callers test it. `s` must
// not be null.
CDIBHandle NewLike(CDIB* s, int bitCount, BOOL grey16 = FALSE) {
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory) factory->GetDIB(out, s->GetWidth(), s->GetHeight(), bitCount, 0, nullptr, nullptr, grey16);
  return out;
}

// The index counts 16-bit samples and not bytes, so pixel x of a 64-bit row starts at 4 * x.
const uint16_t* Words(const BYTE* p) { return reinterpret_cast<const uint16_t*>(p); }
uint16_t* Words(BYTE* p) { return reinterpret_cast<uint16_t*>(p); }

}  // namespace

// `color` has red in its low byte. `alpha` is a 16-bit value: 64-bit images take all of it, 32-bit
// images take the high byte and other depths ignore it. Only the 64-bit branch accepts striped
// images.
bool FillDIB(const CDIBHandle& image, DWORD color, WORD alpha) {
  CDIB* d = image.Get();
  if (!d || !d->GetHeader()) return false;
  const int w = d->GetWidth(), h = d->GetHeight();
  const BYTE red = BYTE(color), green = BYTE(color >> 8), blue = BYTE(color >> 16);
  if (d->GetBitCount() == 64) {
    auto scale = [](BYTE c) { return uint64_t(int((c * 0.00392156862745098) * 65535)); };
    // Red sits in the lowest word and alpha in the highest, the same order the 64-bit rows use.
    uint64_t pixel = scale(red) | scale(green) << 16 | scale(blue) << 32 | uint64_t(alpha) << 48;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) RowFill64(reinterpret_cast<uint64_t*>(d->GetScanLine(y)), w, pixel);
    return true;
  }
  if (!d->GetBits() || d->IsStriped()) return false;
  BYTE* first = d->GetBits();
  const size_t stride = size_t(d->GetStride());
  switch (d->GetBitCount()) {
    case 8:
      // Only the red byte is used at 8 bits, and it also fills the row padding.
      std::memset(first, red, stride);
      break;
    case 16: {
      // Multiplying by 257 repeats the byte: 0x80 becomes 0x8080, and 255 becomes 65535.
      uint16_t v = uint16_t(red * 257);
      for (int x = 0; x < w; ++x) std::memcpy(first + 2 * x, &v, 2);
      break;
    }
    case 24:
      for (int x = 0; x < w; ++x) {
        first[3 * x] = blue;
        first[3 * x + 1] = green;
        first[3 * x + 2] = red;
      }
      break;
    case 32:
      RowFill32(reinterpret_cast<uint32_t*>(first), w,
                uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | uint32_t(alpha >> 8) << 24);
      break;
    default:
      return false;
  }
  // The finished first row serves as the pattern for the others. The whole stride is copied,
  // padding included, and an image of height 1 needs no copy.
  for (int y = 1; y < h; ++y) std::memcpy(first + size_t(y) * stride, first, stride);
  return true;
}

bool SetDIBAlpha(const CDIBHandle& image, float alpha) {
  CDIB* d = image.Get();
  if (!d || !d->HasAlpha()) return false;
  const int w = d->GetWidth(), h = d->GetHeight();
  if (d->GetBitCount() == 32) {
    // The product is truncated before clamping: 0.5 gives 127, and 1.5 gives 382, which is limited
    // to 255.
    BYTE a = BYTE(std::clamp(int(alpha * 255), 0, 255));
    for (int y = 0; y < h; ++y) {
      BYTE* r = d->GetScanLine(y);
      for (int x = 0; x < w; ++x) r[4 * x + 3] = a;
    }
  } else {
    uint16_t a = uint16_t(std::clamp(int(alpha * 65535), 0, 65535));
    for (int y = 0; y < h; ++y) {
      uint16_t* r = Words(d->GetScanLine(y));
      for (int x = 0; x < w; ++x) r[4 * x + 3] = a;
    }
  }
  return true;
}

bool CopyDIBAlpha(const CDIBHandle& source, const CDIBHandle& destination) {
  CDIB* s = source.Get();
  CDIB* d = destination.Get();
  // Equal formats mean that the source's bit count settles the row layout for both images.
  if (!s || !d || !s->IsSameSize(destination) || !s->HasAlpha() || s->GetFormat() != d->GetFormat()) return false;
  const int w = s->GetWidth(), h = s->GetHeight();
  for (int y = 0; y < h; ++y) {
    if (s->GetBitCount() == 32) {
      const BYTE* a = s->GetScanLine(y);
      BYTE* b = d->GetScanLine(y);
      for (int x = 0; x < w; ++x) b[4 * x + 3] = a[4 * x + 3];
    } else {
      const uint16_t* a = Words(s->GetScanLine(y));
      uint16_t* b = Words(d->GetScanLine(y));
      for (int x = 0; x < w; ++x) b[4 * x + 3] = a[4 * x + 3];
    }
  }
  return true;
}

// A 64-bit source gives a 16-bit grey plane and a 32-bit source an 8-bit one, so alpha values are
// kept without scaling. PutAlphaPlane writes such a plane back.
CDIBHandle ExtractAlphaPlane(const CDIBHandle& source) {
  CDIB* s = source.Get();
  if (!s || !s->HasAlpha()) return CDIBHandle();
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return out;
  const int w = s->GetWidth(), h = s->GetHeight();
  bool wide = s->GetBitCount() == 64;
  if (wide)
    factory->GetDIB(out, w, h, 16, 0, nullptr, nullptr, TRUE);
  else
    factory->CreateGrey8(out, w, h);
  CDIB* d = out.Get();
  if (!d) return out;
  for (int y = 0; y < h; ++y) {
    if (wide) {
      const uint16_t* a = Words(s->GetScanLine(y));
      uint16_t* b = Words(d->GetScanLine(y));
      for (int x = 0; x < w; ++x) b[x] = a[4 * x + 3];
    } else {
      const BYTE* a = s->GetScanLine(y);
      BYTE* b = d->GetScanLine(y);
      for (int x = 0; x < w; ++x) b[x] = a[4 * x + 3];
    }
  }
  return out;
}

bool PutAlphaPlane(const CDIBHandle& plane, const CDIBHandle& destination) {
  CDIB* p = plane.Get();
  CDIB* d = destination.Get();
  if (!p || !d || !p->IsSameSize(destination) || !d->HasAlpha()) return false;
  int pf = p->GetFormat();
  // Planes of format 72 are read as one byte per pixel and those of format 80 as one 16-bit word;
  // other formats are refused.
  if (pf != 72 && pf != 80) return false;
  const int w = d->GetWidth(), h = d->GetHeight();
  bool wide = d->GetBitCount() == 64;
  for (int y = 0; y < h; ++y) {
    const BYTE* a = p->GetScanLine(y);
    BYTE* b = d->GetScanLine(y);
    // Plane and destination may differ in depth. Going down, 32768 * 255 / 65535 gives 127; going
    // up, 255 * 257 gives 65535.
    for (int x = 0; x < w; ++x) {
      if (!wide)
        b[4 * x + 3] = pf == 72 ? a[x] : BYTE(Words(a)[x] * 255 / 65535);
      else
        Words(b)[4 * x + 3] = pf == 80 ? Words(a)[x] : uint16_t(int(a[x] * 257.0));
    }
  }
  return true;
}

namespace {

// Runs one of two row kernels, chosen by the source's depth, into a new image of the same depth,
// leaving the source unchanged. Rows are handled in parallel, so a kernel must not depend on the
// result of another row.
CDIBHandle AlphaPass(const CDIBHandle& source, void (*row32)(const uint8_t*, uint8_t*, int),
                     void (*row64)(const uint16_t*, uint16_t*, int)) {
  CDIB* s = source.Get();
  if (!s || !s->HasAlpha()) return CDIBHandle();
  CDIBHandle out = NewLike(s, s->GetBitCount());
  CDIB* d = out.Get();
  if (!d) return out;
  const int w = s->GetWidth(), h = s->GetHeight();
  bool wide = s->GetBitCount() == 64;
#pragma omp parallel for schedule(static)
  for (int y = 0; y < h; ++y) {
    if (wide)
      row64(Words(s->GetScanLine(y)), Words(d->GetScanLine(y)), w);
    else
      row32(s->GetScanLine(y), d->GetScanLine(y), w);
  }
  return out;
}

}  // namespace

CDIBHandle PremultiplyDIB(const CDIBHandle& source) { return AlphaPass(source, RowPremultiply32, RowPremultiply64); }

CDIBHandle UnpremultiplyDIB(const CDIBHandle& source) {
  return AlphaPass(source, RowUnpremultiply32, RowUnpremultiply64);
}

// Only format 296 is accepted, and the result is a 24-bit image without alpha.
CDIBHandle FlattenBGRAOverColour(const CDIBHandle& source, DWORD background) {
  CDIB* s = source.Get();
  if (!s || s->GetFormat() != 296) return CDIBHandle();
  CDIBHandle out = NewLike(s, 24);
  CDIB* d = out.Get();
  if (!d) return out;
  // The background has red in its low byte, so 0x0000FF is pure red. The kernel takes the channels
  // in the order blue, green, red.
  float red = float(background & 0xFF), green = float((background >> 8) & 0xFF), blue = float((background >> 16) & 0xFF);
  for (int y = 0; y < s->GetHeight(); ++y) RowFlattenBGRA(s->GetScanLine(y), d->GetScanLine(y), s->GetWidth(), blue, green, red);
  return out;
}

// Copies raw rows up to but not including endRow, without comparing formats. With rows 10 to 20
// and firstSourceRow 5, source rows 5 to 14 are read, so the source needs a height of at least 15.
bool CopyDIBRows(const CDIBHandle& source, const CDIBHandle& destination, int firstRow, int endRow, int firstSourceRow) {
  CDIB* s = source.Get();
  CDIB* d = destination.Get();
  if (!s || !d || firstRow < 0 || endRow > d->GetHeight() || firstSourceRow < 0 ||
      s->GetHeight() < firstSourceRow + (endRow - firstRow))
    return false;
  // An empty range succeeds before the single-block check, so it also succeeds for striped images.
  if (endRow <= firstRow) return true;
  // Both must be single blocks; rows are copied with the shorter stride so neither overruns.
  if (!s->GetBits() || !d->GetBits()) return false;
  size_t bytes = size_t(std::min(s->GetStride(), d->GetStride()));
  for (int row = firstRow; row < endRow; ++row)
    std::memcpy(d->GetBits() + size_t(row) * size_t(d->GetStride()),
                s->GetBits() + size_t(firstSourceRow + row - firstRow) * size_t(s->GetStride()), bytes);
  return true;
}

// Averages (first + second + third sample) / 3 over the pixels and ignores alpha. A nonzero mask
// sample selects a pixel; a mask that is neither 8 nor 16 bits deep leaves every pixel counted.
int GetMeanLuminance64(const CDIBHandle& source, const CDIBHandle& mask) {
  CDIB* s = source.Get();
  if (!s || s->GetBitCount() != 64) return -1;
  CDIB* m = mask.Get();
  int maskBits = m ? m->GetBitCount() : 0;
  // A larger mask is allowed and is read from the same row and column as the image.
  if (m && (m->GetWidth() < s->GetWidth() || m->GetHeight() < s->GetHeight())) maskBits = -1;
  if (maskBits == -1) return -1;  // a mask smaller than the image would be read past its end
  const int w = s->GetWidth(), h = s->GetHeight();
  uint64_t sum = 0;
  int64_t count = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum, count)
  for (int y = 0; y < h; ++y) {
    const uint16_t* p = Words(s->GetScanLine(y));
    const BYTE* mr = m ? m->GetScanLine(y) : nullptr;
    for (int x = 0; x < w; ++x) {
      bool counted = maskBits == 8 ? mr[x] != 0 : maskBits == 16 ? Words(mr)[x] != 0 : true;
      if (counted) {
        // The division truncates per pixel: samples 1, 1 and 3 add 1 to the sum.
        sum += (uint32_t(p[4 * x]) + p[4 * x + 1] + p[4 * x + 2]) / 3;
        ++count;
      }
    }
  }
  // A mask that selects nothing gives 0, while -1 is kept for unsuitable input.
  return count ? int(sum / uint64_t(count)) : 0;
}

int GetMeanLuminance24(const CDIBHandle& source, const CDIBHandle& mask) {
  CDIB* s = source.Get();
  if (!s || s->GetBitCount() != 24 || !s->GetBits()) return -1;
  CDIB* m = mask.Get();
  // Unlike the 64-bit version, this accepts only 8-bit masks held in a single block.
  if (m && (m->GetBitCount() != 8 || !m->GetBits() || m->GetWidth() < s->GetWidth() || m->GetHeight() < s->GetHeight()))
    return -1;
  const int w = s->GetWidth(), h = s->GetHeight();
  // Rounds the row up to 4 bytes: width 5 gives (120 + 31) / 8 = 18, masked down to 16, which
  // holds the 15 pixel bytes.
  const size_t stride = size_t(((24 * int64_t(w) + 31) / 8) & ~int64_t(3));
  // A 64-bit sum: the 32-bit one overflows past 8,421,504 pixels.
  int64_t sum = 0, count = 0;
  for (int y = 0; y < h; ++y) {
    const BYTE* p = s->GetBits() + size_t(y) * stride;
    const BYTE* mr = m ? m->GetBits() + size_t(y) * size_t(m->GetStride()) : nullptr;
    for (int x = 0; x < w; ++x)
      if (!mr || mr[x]) {
        sum += (p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3;
        ++count;
      }
  }
  return count ? int(sum / count) : 0;
}

DWORD GetMeanColour24(const CDIBHandle& source) {
  CDIB* s = source.Get();
  if (!s || s->GetFormat() != 40 || !s->GetBits()) return 0;
  const int w = s->GetWidth(), h = s->GetHeight();
  uint64_t means[3] = {0, 0, 0};
  for (int y = 0; y < h; ++y) {
    uint64_t sums[3] = {0, 0, 0};
    RowSum24(s->GetBits() + size_t(y) * size_t(s->GetStride()), w, sums);
    // Each row's mean is truncated before the rows are averaged, so a row with values 10 and 11
    // contributes 10. The result can therefore lie slightly below the exact mean.
    for (int c = 0; c < 3; ++c) means[c] += sums[c] / uint64_t(w);
  }
  // The sums are ordered blue, green, red, and the result is packed with red in the low byte. An
  // unsuitable image returns 0, the same value as black.
  DWORD blue = DWORD(means[0] / uint64_t(h)), green = DWORD(means[1] / uint64_t(h)), red = DWORD(means[2] / uint64_t(h));
  return red | green << 8 | blue << 16;
}
