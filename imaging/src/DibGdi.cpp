// The GDI side of CDIB: DIB sections, HBITMAP and palettes on the GDI stand-in.
#include <cmath>
#include <cstring>
#include <vector>

#include "Dib.h"

#include "WinGdi.h"

bool IsDIBGdiInteropAvailable() { return true; }

// GetObjectW fills a whole DIBSECTION only for section bitmaps, so the size check turns other
// bitmaps into null. CreateFromHBITMAP looks this address up in the registry.
const BYTE* GetDIBSectionBits(HBITMAP bitmap) {
  DIBSECTION section;
  if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != int(sizeof section)) return nullptr;
  return static_cast<const BYTE*>(section.dsBm.bmBits);
}

// Copies 32-bit pixels into aligned rows of its own; other depths use the section's bits in place
// and keep the bitmap in m_section. For anything but a section with bits it returns with m_header
// still null, which CreateFromHBITMAP checks.
void CDIB::InitFromHBITMAP(HBITMAP bitmap, BOOL takeOwnership) {
  DIBSECTION section;
  if (!bitmap || GetObjectW(bitmap, sizeof section, &section) != int(sizeof section) || !section.dsBm.bmBits) return;
  const BITMAPINFOHEADER& info = section.dsBmih;
  int bits = info.biBitCount;
  int entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  m_header = AllocDIBHeader(entries);
  std::memcpy(m_header, &info, sizeof info);
  m_header->biSize = 40;
  if (entries) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // GetDIBColorTable reads from the bitmap selected into a DC. The old object is selected again
    // before the DC is deleted, so the bitmap is free for later use.
    HGDIOBJ old = SelectObject(memory, bitmap);
    UINT got = GetDIBColorTable(memory, 0, UINT(entries), reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_header) + 40));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteDC(screen);
    // A zero biClrUsed stands for the full table, so the number of entries actually read is
    // recorded.
    if (m_header->biClrUsed == 0 && got) m_header->biClrUsed = got;
  }
  int width = GetWidth(), height = GetHeight();
  if (bits == 32) {
    int stride = GetStride32(width);
    m_bits = AllocDIBMemory(size_t(stride) * size_t(height));
    if (!m_bits) {
      FreeDIBHeader(m_header);
      m_header = nullptr;
      throw -1;
    }
    const BYTE* source = static_cast<const BYTE*>(section.dsBm.bmBits);
    int sourceStride = section.dsBm.bmWidthBytes ? section.dsBm.bmWidthBytes : 4 * width;
    for (int y = 0; y < height; ++y) {
      std::memcpy(m_bits + size_t(y) * size_t(stride), source + size_t(y) * size_t(sourceStride), size_t(4 * width));
      // Clears the padding: with width 3 and a 16-byte stride, bytes 12 to 15 of each row become
      // zero.
      std::memset(m_bits + size_t(y) * size_t(stride) + size_t(4 * width), 0, size_t(stride - 4 * width));
    }
    m_rowsPadded = stride != 4 * width;
    m_header->biCompression = BI_DIB_ALIGNED32;
    // Only after the last row is copied, since deleting the section frees the bits being read.
    if (takeOwnership) DeleteObject(bitmap);
  } else {
    m_bits = static_cast<BYTE*>(section.dsBm.bmBits);
    m_section = bitmap;
  }
}

// Builds a separate section bitmap that the caller must delete. Striped images give null because
// this copies from one block.
HBITMAP CDIB::CreateHBITMAP() const {
  if (!m_header || IsStriped()) return nullptr;
  void* bits = nullptr;
  // GDI knows nothing of the aligned-row mark; the rows are copied to GDI's own stride below,
  // so the section is a plain BI_RGB one.
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + size_t(GetColorCount()) * sizeof(RGBQUAD));
  std::memcpy(header.data(), GetHeader(), header.size());
  BITMAPINFOHEADER* gdiHeader = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
  if (gdiHeader->biCompression == BI_DIB_ALIGNED32) gdiHeader->biCompression = BI_RGB;
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(gdiHeader), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  DeleteDC(screen);
  if (!bitmap || !bits) return nullptr;
  int64_t gdiStride = GetDIBStride(GetWidth(), GetBitCount());
  // Equal strides allow one copy. Otherwise each row gives only GDI's stride, which drops the
  // extra alignment bytes: a 32-bit row of width 3 copies 12 bytes.
  if (gdiStride == GetStride()) {
    std::memcpy(bits, m_bits, size_t(GetImageSize()));
  } else {
    for (int y = 0; y < GetHeight(); ++y)
      std::memcpy(static_cast<BYTE*>(bits) + size_t(y) * size_t(gdiStride), GetScanLine(y), size_t(gdiStride));
  }
  return bitmap;
}

HPALETTE CDIB::CreateHPALETTE(double gamma) const {
  if (!m_header || GetBitCount() > 8) return nullptr;
  int count = GetColorCount();
  RGBQUAD table[256];
  if (count) std::memcpy(table, GetColorTable(), size_t(count) * 4);
  if (gamma != 1.0) {
    // The 8-bit gamma table: trunc(pow(i * (1/255), 1/gamma) * 255).
    BYTE lut[256];
    // With gamma 2, level 64 becomes sqrt(64/255) * 255 = 127.7, stored as 127.
    for (int i = 0; i < 256; ++i) lut[i] = BYTE(std::pow(i * (1.0 / 255.0), 1.0 / gamma) * 255.0);
    for (int i = 0; i < count; ++i) {
      table[i].rgbBlue = lut[table[i].rgbBlue];
      table[i].rgbGreen = lut[table[i].rgbGreen];
      table[i].rgbRed = lut[table[i].rgbRed];
    }
  }
  // LOGPALETTE already contains one entry, so the block has room for one more than `count` and is
  // valid for zero colours.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + size_t(count) * sizeof(PALETTEENTRY));
  LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = WORD(count);
  for (int i = 0; i < count; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  return CreatePalette(palette);
}

