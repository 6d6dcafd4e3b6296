/*
 * Builds the 32-bit DIBs that the preview shows, from image files or from decoded video samples,
 * and works out where a watermark goes on a frame. The loaders release the caller's handle first
 * and assign it only once the whole picture is copied, so a failed load leaves it null. Both get
 * their target from NewPreviewDIB32, and the fitted variant loads the full picture before
 * shrinking it.
 */
#include "PreviewImages.h"

#include <algorithm>
#include <cstdint>

#include "DibFactory.h"
#include "DibResize.h"
#include "atlimage.h"
#include "windows.h"

// Returns a null handle for a non-positive size or when there is no factory, so callers test the
// handle rather than a status.
CDIBHandle NewPreviewDIB32(int width, int height) {
  CDIBHandle out;
  if (width <= 0 || height <= 0) return out;
  CDIBFactory::CreateInstance();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory.IsNull()) return out;
  factory->GetDIB(out, width, height, 32);
  return out;
}

BOOL LoadImageFileToDIB(const CString& path, CDIBHandle& dib) {
  dib.Release();
  CImage image;
  if (path.IsEmpty() || FAILED(image.Load(path.GetString()))) return FALSE;
  const int width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBPP();
  const bool alpha = image.GetHasAlphaChannel() != FALSE;
  CDIBHandle out = NewPreviewDIB32(width, height);
  if (out.IsNull()) return FALSE;
  for (int y = 0; y < height; ++y) {
    BYTE* target = out->GetScanLine(height - 1 - y);  // the image's rows run top-down
    const BYTE* source = static_cast<const BYTE*>(image.GetPixelAddress(0, y));
    if (target == nullptr) return FALSE;
    for (int x = 0; x < width; ++x) {
      BYTE* p = target + x * 4;
      if (bpp == 32) {
        std::copy_n(source + x * 4, 4, p);
        // Without an alpha channel the fourth byte carries no opacity, so the pixel is made
        // opaque.
        if (!alpha) p[3] = 255;
      } else if (bpp == 24) {
        std::copy_n(source + x * 3, 3, p);
        p[3] = 255;
      } else {
        // Other depths, such as palette images, go through GetPixel, which yields a colour
        // whatever the storage; it is then stored as blue, green, red, alpha.
        COLORREF c = image.GetPixel(x, y);
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c), p[3] = 255;
      }
    }
  }
  dib = out;
  return TRUE;
}

BOOL VideoSampleToDIB(QELVE::QELVEMediaSample* sample, CDIBHandle& dib) {
  dib.Release();
  if (!sample || sample->GetBitsPerPixel() != 32) return FALSE;
  const int width = sample->GetWidth(), height = sample->GetHeight(), stride = sample->GetStride();
  int length = 0;
  const uint8_t* bits = sample->GetData(&length);
  // The stride must hold a full row, and the product is taken in 64 bits so that a large picture
  // cannot overflow the length test.
  if (!bits || width <= 0 || height <= 0 || stride < width * 4 ||
      static_cast<int64_t>(stride) * height > static_cast<int64_t>(length))
    return FALSE;
  CDIBHandle out = NewPreviewDIB32(width, height);
  if (out.IsNull()) return FALSE;
  for (int row = 0; row < height; ++row) {
    BYTE* target = out->GetScanLine(row);
    if (!target) return FALSE;
    std::copy_n(bits + static_cast<size_t>(row) * stride, static_cast<size_t>(width) * 4, target);
  }
  dib = out;
  return TRUE;
}

// Cells 0 to 8 number a 3 x 3 grid row by row. Cell 5 is column 2, row 1: a 100 x 40 watermark in
// a 640 x 360 frame lands at x = 640 - 100 - 4 = 536, y = (360 - 40) / 2 = 160.
POINT ComputeWatermarkPosition(int cell, SIZE watermark, SIZE frame) {
  if (watermark.cx <= 0 || watermark.cy <= 0 || frame.cx <= 0 || frame.cy <= 0 || cell < 0 || cell > 8)
    return POINT{0, 0};
  auto place = [](int slot, LONG size, LONG space) -> LONG {
    if (slot == 0) return 4;
    // The floor of 4 keeps the start inside the frame when the watermark is larger than it.
    return std::max<LONG>(slot == 1 ? (space - size) / 2 : space - size - 4, 4);
  };
  return POINT{place(cell % 3, watermark.cx, frame.cx), place(cell / 3, watermark.cy, frame.cy)};
}

BOOL LoadImageFileToDIBFitted(const CString& path, const MXLayerSize& box, CDIBHandle& dib) {
  dib.Release();
  CDIBHandle full;
  if (!LoadImageFileToDIB(path, full)) return FALSE;
  const int width = full->GetWidth(), height = full->GetHeight();
  dib = full;
  const double sx = box.width > 0 ? static_cast<double>(box.width) / width : 1.0;
  const double sy = box.height > 0 ? static_cast<double>(box.height) / height : 1.0;
  // The smaller ratio keeps both sides in the box: 4000 x 2000 in 1000 x 1000 gives 0.25 and 0.5,
  // hence 1000 x 500. A side of zero or less sets no limit, and pictures are not enlarged.
  const double scale = std::min(sx, sy);
  if (scale < 1.0) {
    SIZE fitted{std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
    dib = ResizeDIB(full, fitted, 0);
  }
  return !dib.IsNull();
}
