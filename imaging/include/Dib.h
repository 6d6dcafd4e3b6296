// The one in-memory image type: a device-independent bitmap (header, optional colour table,
// bottom-up rows) plus the private layouts 16-bit grey, 64-bit RGBA and 16-byte aligned 32-bit
// BGRA, and a striped storage for very large high-bit-depth images. Created by CDIBFactory and
// held through CDIBHandle.
#pragma once

#include <cstddef>
#include <vector>

#include "DibHandle.h"
#include "DibTypes.h"

struct DIBStrip {
  int32_t rows;
  int32_t stride;
  int32_t bytes;
  BYTE* pixels;  // 16-byte aligned
};

// Free functions on bare headers.
int GetDIBFormatCode(const BITMAPINFOHEADER* header);
bool IsGreyPalette(const BITMAPINFOHEADER* header);
int GetHeaderColorCount(const BITMAPINFOHEADER* header);
int GetStride32(int width);
// ((width x bits + 31) / 32) x 4, in 64 bits.
int64_t GetDIBStride(int width, int bitCount);

// Pixel memory of images: one 64-byte aligned allocator for every depth, so memory adopted by an
// image is always freed with the allocator that made it. Returns null on failure.
BYTE* AllocDIBMemory(size_t bytes);
void FreeDIBMemory(void* memory);
// Returns the large freed blocks kept for reuse to the system.
void ReleaseCachedDIBMemory();
// A header with room for `colorCount` table entries, allocated as a byte array (zeroed).
BITMAPINFOHEADER* AllocDIBHeader(int colorCount);
void FreeDIBHeader(BITMAPINFOHEADER* header);

class CDIB {
 public:
  // View on the pixels of `parent` at `byteOffset`; throws when it does not fit.
  CDIB(int width, int height, int bitCount, int colorCount, const RGBQUAD* colorTable, BOOL grey16,
       const CDIBHandle& parent, size_t byteOffset);
  // Allocating; `pixels` (from AllocDIBMemory) is adopted when given. Throws on failure.
  CDIB(int width, int height, int bitCount, int colorCount, const RGBQUAD* colorTable, BYTE* pixels,
       BOOL grey16, BOOL allowStrips, DWORD attributes);
  // Reads a DIB section: 32-bit sections are copied, others wrapped.
  CDIB(HBITMAP bitmap, BOOL takeOwnership);
  // Adopts `header` (from AllocDIBHeader) and views the parent's pixels.
  CDIB(BITMAPINFOHEADER* header, const CDIBHandle& parent);
  // Adopts header and bits.
  CDIB(BITMAPINFOHEADER* header, BYTE* bits);
  // Copies or attaches a packed DIB in global memory; throws when the block is malformed, having
  // freed a block it was to take over without a copy.
  CDIB(HGLOBAL block, BOOL takeOwnership, BOOL copy);
  ~CDIB();
  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  int GetWidth() const;
  int GetHeight() const;
  SIZE GetSize() const { return SIZE{GetWidth(), GetHeight()}; }
  RECT GetRect() const { return RECT{0, 0, GetWidth(), GetHeight()}; }
  int GetBitCount() const { return m_header ? m_header->biBitCount : 0; }
  BITMAPINFO* GetHeader() const { return reinterpret_cast<BITMAPINFO*>(m_header); }
  RGBQUAD* GetColorTable() const;
  int GetColorCount() const { return m_header ? GetHeaderColorCount(m_header) : 0; }
  BYTE* GetBits() const { return m_bits; }
  int GetStride() const;
  int GetImageSize() const;
  BYTE* GetScanLine(int row) const;
  int GetFormat() const { return m_header ? GetDIBFormatCode(m_header) : 0; }
  bool HasAlpha() const;
  bool IsHighBitDepth() const;
  bool IsGrey() const;
  int GetChannelCount() const;
  double GetDiagonal() const;
  bool IsSameSize(const CDIBHandle& other) const;
  DWORD GetAttributes() const { return m_attributes; }
  void AddAttributes(DWORD flags) { m_attributes |= flags; }
  void DisownMemory() { m_ownsMemory = 0; }
  bool IsStriped() const { return !m_strips.empty(); }
  const std::vector<DIBStrip*>& GetStrips() const { return m_strips; }
  bool AreRowsPadded() const { return m_rowsPadded != 0; }
  const CDIBHandle& GetParent() const { return m_parent; }
  // The registry key: the bits, or the first strip's memory.
  const BYTE* GetMemoryKey() const;

  // Colour {blue, green, red} at (x, y from the top); black outside.
  RGBQUAD GetPixelColor(int x, int y, UINT64* raw64 = nullptr, DWORD* raw32 = nullptr) const;

  // GDI interop.
  HBITMAP CreateHBITMAP() const;
  HPALETTE CreateHPALETTE(double gamma = 1.0) const;

  bool AllocateStrips();
  void FreeStrips();

  // Live CDIB objects in the process, for leak checks.
  static long GetLiveCount();
  // Pixel allocations larger than this fail (0: no limit beyond 2^31 - 1 bytes per image).
  static void SetAllocationLimit(size_t bytes);
  static size_t GetAllocationLimit();
  // Frees the large pixel blocks kept for reuse (images freed since, of sizes a later image may
  // never ask for again); returns their bytes.
  static size_t ReleaseKeptMemory();

 private:
  void BuildHeader(int width, int height, int bitCount, int colorCount, BOOL grey16, bool writeAligned);
  void FillColorTable(int colorCount, const RGBQUAD* colorTable);
  void InitFromHBITMAP(HBITMAP bitmap, BOOL takeOwnership);
  void InitFromHGLOBAL(HGLOBAL block, BOOL takeOwnership, BOOL copy);

  HGLOBAL m_global = nullptr;
  BITMAPINFOHEADER* m_header = nullptr;
  HBITMAP m_section = nullptr;
  BYTE* m_bits = nullptr;
  CDIBHandle m_parent;
  int32_t m_ownsMemory = 1;
  DWORD m_attributes = 0;
  std::vector<DIBStrip*> m_strips;
  int32_t m_rowsPadded = 0;
};

// The pixel address of a DIB section, or null when `bitmap` is none (or GDI is not available).
const BYTE* GetDIBSectionBits(HBITMAP bitmap);
// True when this build reaches GDI for the DIB section, palette and HBITMAP operations.
bool IsDIBGdiInteropAvailable();
