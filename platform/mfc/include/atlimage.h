// CImage: the ATL image class, a DIB section with file decoding and encoding.
// Load reads what GDI+ reads (PNG, JPEG, uncompressed BMP): a PNG with an alpha channel or a
// transparency chunk becomes 32 bits per pixel with straight (not premultiplied) alpha, a 32-bit
// BMP 32 bits without alpha, every other picture (palette BMPs too) 24 bits.
// Loaded and created images are bottom-up DIBs, so GetPitch is negative and GetBits points at
// the first byte of the top row, as in ATL. Save writes PNG.
// Differences: loading from a stream reads PNG only; Save ignores the type GUID and always writes
// PNG; palette files load as 24 bits rather than with their palette.
#pragma once

#include "ObjIdl.h"
#include "WinGdi.h"
#include "windows.h"

class CImage {
 public:
  static const DWORD createAlphaChannel = 0x01;
  enum DIBOrientation { DIBOR_DEFAULT, DIBOR_BOTTOMUP, DIBOR_TOPDOWN };

  CImage() = default;
  ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Negative nHeight makes a top-down DIB. 32 bpp with createAlphaChannel marks the alpha byte.
  BOOL Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags = 0);
  // E_FAIL when the file is missing, unreadable or not a picture; the image is then empty.
  HRESULT Load(LPCWSTR pszFileName);
  // Reads the stream from its current position to its end.
  HRESULT Load(IStream* pStream);
  // Writes a PNG of a 24- or 32-bit image (32 bits keep their alpha when it is marked). E_FAIL on failure.
  HRESULT Save(LPCWSTR pszFileName) const;
  HRESULT Save(LPCWSTR pszFileName, REFGUID guidFileType) const;

  // Takes over a DIB section (or a device bitmap, without pixel access).
  void Attach(HBITMAP hBitmap, DIBOrientation eOrientation = DIBOR_DEFAULT);
  // Hands the bitmap over; the image is empty afterwards.
  HBITMAP Detach();
  void Destroy();

  bool IsNull() const { return m_hBitmap == nullptr; }
  bool IsDIBSection() const { return m_bIsDIBSection; }
  bool IsTransparencySupported() const { return true; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetBPP() const { return m_nBPP; }
  int GetPitch() const { return m_nPitch; }
  void* GetBits() { return m_pBits; }
  const void* GetBits() const { return m_pBits; }
  void* GetPixelAddress(int x, int y);
  const void* GetPixelAddress(int x, int y) const;
  // 0 outside the image or without pixel access.
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF color);
  void SetPixelRGB(int x, int y, BYTE r, BYTE g, BYTE b) { SetPixel(x, y, RGB(r, g, b)); }
  // -1 when unknown, else 0 or 1 (set for 32-bit images with alpha).
  int GetHasAlphaChannel() const { return m_bHasAlpha ? 1 : 0; }
  void SetHasAlphaChannel(bool bHasAlpha) { m_bHasAlpha = bHasAlpha; }
  int GetMaxColorTableEntries() const { return m_nBPP <= 8 ? (1 << m_nBPP) : 0; }

  // A memory DC with the bitmap selected, shared by nested calls until the last ReleaseDC.
  HDC GetDC() const;
  void ReleaseDC() const;

  BOOL BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP = SRCCOPY) const;
  BOOL BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
              DWORD dwROP = SRCCOPY) const;
  // Alpha-blends 32-bit images with alpha, stretches the others.
  BOOL Draw(HDC hDestDC, int xDest, int yDest) const;
  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const;
  BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
            int nSrcWidth, int nSrcHeight) const;
  BOOL AlphaBlend(HDC hDestDC, int xDest, int yDest, BYTE bSrcAlpha = 0xff, BYTE bBlendOp = AC_SRC_OVER) const;
  BOOL StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                  DWORD dwROP = SRCCOPY) const;

  operator HBITMAP() const { return m_hBitmap; }

 private:
  void UpdateBitmapInfo(DIBOrientation eOrientation);

  HBITMAP m_hBitmap = nullptr;
  void* m_pBits = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nPitch = 0;
  int m_nBPP = 0;
  bool m_bIsDIBSection = false;
  bool m_bHasAlpha = false;
  mutable HDC m_hDC = nullptr;
  mutable int m_nDCRefCount = 0;
  mutable HBITMAP m_hOldBitmap = nullptr;
};
