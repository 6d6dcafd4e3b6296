// Packed DIBs in global memory: header, colour table, pixels in one block.
#include <cstring>

#include "Dib.h"

namespace {

// The layout of a packed DIB, checked against the block's size.
struct PackedLayout {
  size_t headerBytes;  // biSize plus the bit-field masks of a 40-byte BI_BITFIELDS header
  size_t colors;
  size_t tableBytes;
  int64_t stride;
  int64_t pixelBytes;
};

bool ReadLayout(const BITMAPINFOHEADER* h, size_t blockSize, PackedLayout& out) {
  if (blockSize < sizeof(BITMAPINFOHEADER) || h->biSize < 40 || h->biSize > blockSize) return false;
  int bits = h->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 48 && bits != 64)
    return false;
  DWORD c = h->biCompression;
  // Each layout has its bit count: a row converter trusts the one to size the other.
  bool fits = c == BI_RGB || (c == BI_BITFIELDS && (bits == 16 || bits == 32)) || (c == BI_DIB_GREY16 && bits == 16) ||
              (c == BI_DIB_16BPC && (bits == 48 || bits == 64)) || (c == BI_DIB_ALIGNED32 && bits == 32);
  if (!fits) return false;
  if (h->biWidth == 0 || h->biHeight == 0 || h->biWidth == INT32_MIN || h->biHeight == INT32_MIN) return false;
  int width = h->biWidth < 0 ? -h->biWidth : h->biWidth;
  int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  out.headerBytes = h->biSize + (h->biSize == 40 && c == BI_BITFIELDS ? 12 : 0);
  out.colors = h->biClrUsed ? (h->biClrUsed > 256 ? 256 : h->biClrUsed) : (bits <= 8 ? size_t(1) << bits : 0);
  out.tableBytes = out.colors * (bits == 48 || bits == 64 ? 8 : 4);
  out.stride = GetDIBStride(width, bits);
  if (out.stride > 0x7FFFFFFF / height) return false;  // checked before the product can overflow
  out.pixelBytes = out.stride * height;
  return out.headerBytes + out.tableBytes + size_t(out.pixelBytes) <= blockSize;
}

}  // namespace

void CDIB::InitFromHGLOBAL(HGLOBAL block, BOOL takeOwnership, BOOL copy) {
  const BYTE* base = static_cast<const BYTE*>(GlobalLock(block));
  if (!base) return;  // an image without header
  PackedLayout layout;
  // A block handed over without a copy is this image's to free, whether it is made or not.
  const bool freeBlock = takeOwnership && !copy;
  if (!ReadLayout(reinterpret_cast<const BITMAPINFOHEADER*>(base), GlobalSize(block), layout)) {
    GlobalUnlock(block);
    if (freeBlock) GlobalFree(block);
    throw -1;
  }
  BITMAPINFOHEADER source;
  std::memcpy(&source, base, sizeof source);
  const BYTE* pixels = base + layout.headerBytes + layout.tableBytes;
  int width = source.biWidth < 0 ? -source.biWidth : source.biWidth;
  int height = source.biHeight < 0 ? -source.biHeight : source.biHeight;
  // Only a plain 40-byte header can be used in place; anything longer is copied into one.
  bool attach = !copy && source.biBitCount != 32 && layout.headerBytes == 40;
  if (attach) {
    m_global = block;
    m_header = reinterpret_cast<BITMAPINFOHEADER*>(const_cast<BYTE*>(base));
    m_bits = const_cast<BYTE*>(pixels);
    m_ownsMemory = takeOwnership ? 1 : 0;
    return;  // stays locked while attached
  }
  m_header = AllocDIBHeader(int(layout.colors));
  std::memcpy(m_header, &source, sizeof source);
  m_header->biSize = 40;
  if (m_header->biCompression == BI_BITFIELDS) m_header->biCompression = BI_RGB;
  std::memcpy(reinterpret_cast<BYTE*>(m_header) + 40, base + layout.headerBytes, layout.colors * 4);
  bool ok;
  if (source.biBitCount == 32) {
    m_header->biCompression = BI_DIB_ALIGNED32;
    int stride = GetStride32(width);
    m_bits = AllocDIBMemory(size_t(stride) * size_t(height));
    ok = m_bits != nullptr;
    if (ok) {
      for (int y = 0; y < height; ++y) {
        std::memcpy(m_bits + size_t(y) * size_t(stride), pixels + size_t(y) * size_t(4 * width), size_t(4) * size_t(width));
        std::memset(m_bits + size_t(y) * size_t(stride) + size_t(4) * size_t(width), 0, size_t(stride - 4 * width));
      }
      m_rowsPadded = stride != 4 * width;
    }
  } else {
    m_bits = AllocDIBMemory(size_t(layout.pixelBytes));
    ok = m_bits != nullptr;
    if (ok) std::memcpy(m_bits, pixels, size_t(layout.pixelBytes));
  }
  GlobalUnlock(block);
  if (!ok) {
    FreeDIBHeader(m_header);
    m_header = nullptr;
    if (freeBlock) GlobalFree(block);
    throw -1;
  }
  if (freeBlock) GlobalFree(block);
}
