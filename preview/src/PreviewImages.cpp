#include "PreviewImages.h"

#include <algorithm>
#include <cstdint>

#include "DibFactory.h"
#include "windows.h"

CDIBHandle NewPreviewDIB32(int width, int height) {
  CDIBHandle out;
  if (width <= 0 || height <= 0) return out;
  CDIBFactory::CreateInstance();
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory.IsNull()) return out;
  factory->GetDIB(out, width, height, 32);
  return out;
}

BOOL VideoSampleToDIB(QELVE::QELVEMediaSample* sample, CDIBHandle& dib) {
  dib.Release();
  if (!sample || sample->GetBitsPerPixel() != 32) return FALSE;
  const int width = sample->GetWidth(), height = sample->GetHeight(), stride = sample->GetStride();
  int length = 0;
  const uint8_t* bits = sample->GetData(&length);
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

POINT ComputeWatermarkPosition(int cell, SIZE watermark, SIZE frame) {
  if (watermark.cx <= 0 || watermark.cy <= 0 || frame.cx <= 0 || frame.cy <= 0 || cell < 0 || cell > 8)
    return POINT{0, 0};
  auto place = [](int slot, LONG size, LONG space) -> LONG {
    if (slot == 0) return 4;
    return std::max<LONG>(slot == 1 ? (space - size) / 2 : space - size - 4, 4);
  };
  return POINT{place(cell % 3, watermark.cx, frame.cx), place(cell / 3, watermark.cy, frame.cy)};
}
