/*
 * Holds a bitmap as a GDI handle and creates, loads, saves, draws and edits it. A load from a file
 * picks a decoder by the first bytes; the decoder calls Create, which makes a DIB section and
 * passes it to Attach. UpdateBitmapInfo then caches the size, pitch and pixel pointer that the
 * other methods rely on, so the handle must not change without it. Drawing goes through one memory
 * DC, counted by GetDC and ReleaseDC, and Detach drops that DC before it gives the handle away.
 */
#include "atlimage.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ImageCodec.h"
#include "Utf.h"
#include "gdiplus.h"

namespace {

// A null name becomes an empty path. Backslashes turn into slashes before the conversion to UTF-8,
// which fopen and the PNG encoder receive.
std::string NativePath(LPCWSTR name) {
  std::u16string p = name ? std::u16string(name) : std::u16string();
  for (char16_t& c : p)
    if (c == u'\\') c = u'/';
  return Utf16ToUtf8(p);
}

// Decodes the file through GDI+ into a bottom-up DIB: 24 bits, or 32 where GDI+ reads 32 bits
// (with the alpha flag only for formats with alpha).
bool DecodeWithGdiplus(LPCWSTR name, CImage& image) {
  Gdiplus::Bitmap bitmap(name);
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
  Gdiplus::PixelFormat format = bitmap.GetPixelFormat();
  int width = (int)bitmap.GetWidth(), height = (int)bitmap.GetHeight();
  int bpp = 24;
  DWORD flags = 0;
  Gdiplus::PixelFormat lockFormat = PixelFormat24bppRGB;
  if (Gdiplus::IsAlphaPixelFormat(format)) {
    bpp = 32, flags = CImage::createAlphaChannel, lockFormat = PixelFormat32bppARGB;
  } else if (format == PixelFormat32bppRGB) {
    bpp = 32, lockFormat = PixelFormat32bppRGB;
  }
  if (!image.Create(width, height, bpp, flags)) return false;
  // GDI+ writes the rows straight into the DIB; the negative pitch walks it from the top row.
  Gdiplus::BitmapData data;
  data.Width = (UINT)width;
  data.Height = (UINT)height;
  data.Stride = image.GetPitch();
  data.PixelFormat = lockFormat;
  data.Scan0 = image.GetBits();
  data.Reserved = 0;
  Gdiplus::Rect all(0, 0, width, height);
  // With ImageLockModeUserInputBuf GDI+ fills the buffer described in data, converting to
  // lockFormat, instead of allocating its own. If the lock fails the DIB already exists, and Load
  // destroys it.
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, lockFormat, &data) !=
      Gdiplus::Ok)
    return false;
  bitmap.UnlockBits(&data);
  return true;
}

}  // namespace

CImage::~CImage() { Destroy(); }

// A positive height makes a bottom-up DIB, a negative one a top-down DIB. The old bitmap is
// released even when the arguments are then refused.
BOOL CImage::Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags) {
  Destroy();
  if (nWidth <= 0 || nHeight == 0) return FALSE;
  if (nBPP != 1 && nBPP != 4 && nBPP != 8 && nBPP != 16 && nBPP != 24 && nBPP != 32) return FALSE;
  // BITMAPINFO declares one colour entry only, so this struct reserves the 256 that an 8-bit DIB
  // needs.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info;
  std::memset(&info, 0, sizeof(info));
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = nWidth;
  info.h.biHeight = nHeight;
  info.h.biPlanes = 1;
  info.h.biBitCount = (WORD)nBPP;
  info.h.biCompression = BI_RGB;
  if (nBPP <= 8) {
    // A grey ramp, as a palette-less start.
    int n = 1 << nBPP;
    for (int i = 0; i < n; ++i) {
      // Spreads the n entries evenly from black to white: with 4 bits n is 16, and entry 5 becomes
      // 5 * 255 / 15 = 85.
      BYTE v = (BYTE)(i * 255 / (n - 1));
      info.colors[i] = RGBQUAD{v, v, v, 0};
    }
    info.h.biClrUsed = (DWORD)n;
  }
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, (const BITMAPINFO*)&info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return FALSE;
  // The orientation comes from the sign of nHeight and overrides what UpdateBitmapInfo reads from
  // the DIB header.
  Attach(bmp, nHeight < 0 ? DIBOR_TOPDOWN : DIBOR_BOTTOMUP);
  // Must follow Attach, because UpdateBitmapInfo marks every 32-bit DIB as having alpha. Here the
  // flag stays only if the caller asked for it.
  m_bHasAlpha = nBPP == 32 && (dwFlags & createAlphaChannel) != 0;
  return TRUE;
}

// Whatever the image held is gone after this call, even if the load fails. A file shorter than
// eight bytes cannot match the PNG signature and goes to GDI+.
HRESULT CImage::Load(LPCWSTR pszFileName) {
  Destroy();
  if (!pszFileName) return E_FAIL;
  std::string path = NativePath(pszFileName);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return E_FAIL;
  unsigned char magic[8] = {};
  size_t n = std::fread(magic, 1, sizeof(magic), f);
  std::fclose(f);
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bool png = n == 8 && std::memcmp(magic, kPng, 8) == 0;
  // PNGs keep their own decoder for exact straight alpha; GDI+ reads JPEG and BMP.
  bool ok = png ? ImageDecodePng(path, *this) : DecodeWithGdiplus(pszFileName, *this);
  if (!ok) {
    Destroy();
    return E_FAIL;
  }
  return S_OK;
}

// Reads the stream from its current position and accepts PNG data only.
HRESULT CImage::Load(IStream* pStream) {
  Destroy();
  if (!pStream) return E_FAIL;
  std::vector<BYTE> bytes;
  BYTE chunk[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = pStream->Read(chunk, sizeof chunk, &got);
    if (FAILED(hr)) return E_FAIL;
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A read that fills less than the whole chunk is taken as the end of the stream.
    if (got < sizeof chunk) break;
  }
  if (!ImageDecodePngBytes(bytes.data(), bytes.size(), *this)) {
    Destroy();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CImage::Save(LPCWSTR pszFileName) const {
  // The encoder addresses pixels as three or four bytes, so lower depths and bitmaps without
  // direct pixel access are refused.
  if (IsNull() || !m_pBits || (m_nBPP != 24 && m_nBPP != 32)) return E_FAIL;
  return ImageEncodePng(NativePath(pszFileName), *this) ? S_OK : E_FAIL;
}

HRESULT CImage::Save(LPCWSTR pszFileName, REFGUID) const { return Save(pszFileName); }

// Takes ownership: Destroy will delete hBitmap later. It must not be the handle already held,
// since the first step deletes that one.
void CImage::Attach(HBITMAP hBitmap, DIBOrientation eOrientation) {
  Destroy();
  m_hBitmap = hBitmap;
  UpdateBitmapInfo(eOrientation);
}

void CImage::UpdateBitmapInfo(DIBOrientation eOrientation) {
  m_pBits = nullptr;
  m_nWidth = m_nHeight = m_nPitch = m_nBPP = 0;
  m_bIsDIBSection = false;
  m_bHasAlpha = false;
  if (!m_hBitmap) return;
  DIBSECTION ds;
  std::memset(&ds, 0, sizeof(ds));
  int got = GetObjectW(m_hBitmap, sizeof(ds), &ds);
  // GetObjectW fills a whole DIBSECTION only for a DIB section. For other bitmaps it returns a
  // smaller size, and the branch below leaves m_pBits null: GetPixel, SetPixel and Save then
  // refuse, while drawing through the DC still works.
  if (got == (int)sizeof(DIBSECTION)) {
    m_bIsDIBSection = true;
    m_nWidth = ds.dsBm.bmWidth;
    m_nHeight = ds.dsBm.bmHeight;
    m_nBPP = ds.dsBm.bmBitsPixel;
    // Rows are padded to four bytes. At 24 bits and width 5 this is (120 + 31) / 32 = 4 words, so
    // 16 bytes for 15 bytes of pixels.
    int stride = ((m_nWidth * m_nBPP + 31) / 32) * 4;
    bool topDown = ds.dsBmih.biHeight < 0;
    if (eOrientation == DIBOR_TOPDOWN) topDown = true;
    if (eOrientation == DIBOR_BOTTOMUP) topDown = false;
    if (topDown) {
      m_pBits = ds.dsBm.bmBits;
      m_nPitch = stride;
    } else {
      // The bottom row comes first in memory, so row 0 is the last one. With height 3 and stride
      // 16, m_pBits lies 32 bytes in and the pitch is -16; adding y * pitch reaches row 2 at
      // offset 0.
      m_pBits = (BYTE*)ds.dsBm.bmBits + (size_t)(m_nHeight - 1) * stride;
      m_nPitch = -stride;
    }
    m_bHasAlpha = m_nBPP == 32;
  } else if (got > 0) {
    BITMAP bm;
    std::memset(&bm, 0, sizeof(bm));
    GetObjectW(m_hBitmap, sizeof(bm), &bm);
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    m_nBPP = bm.bmBitsPixel;
  }
}

// Hands the bitmap to the caller, who must delete it. A DC still open is closed first whatever its
// count, since GDI does not delete a bitmap that is selected into a DC.
HBITMAP CImage::Detach() {
  if (m_hDC) {
    SelectObject(m_hDC, m_hOldBitmap);
    DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_nDCRefCount = 0;
  }
  HBITMAP bmp = m_hBitmap;
  m_hBitmap = nullptr;
  // With the handle now null this only resets the cached size, pitch, pixel pointer and flags.
  UpdateBitmapInfo(DIBOR_DEFAULT);
  return bmp;
}

void CImage::Destroy() {
  HBITMAP bmp = Detach();
  if (bmp) DeleteObject(bmp);
}

void* CImage::GetPixelAddress(int x, int y) {
  return const_cast<void*>(static_cast<const CImage*>(this)->GetPixelAddress(x, y));
}

// Relies on the signed pitch, so y counts from the top in both orientations. Below 8 bits the
// result is the byte that holds the pixel: at 4 bits, x = 3 gives 12 / 8 = 1. Coordinates are not
// checked here.
const void* CImage::GetPixelAddress(int x, int y) const {
  if (!m_pBits) return nullptr;
  return (const BYTE*)m_pBits + (ptrdiff_t)y * m_nPitch + (ptrdiff_t)x * m_nBPP / 8;
}

COLORREF CImage::GetPixel(int x, int y) const {
  if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  if (m_nBPP == 24 || m_nBPP == 32) {
    const BYTE* p = (const BYTE*)GetPixelAddress(x, y);
    // DIB pixels are stored blue, green, red, hence the reversed indexes.
    return RGB(p[2], p[1], p[0]);
  }
  HDC dc = GetDC();
  COLORREF c = ::GetPixel(dc, x, y);
  ReleaseDC();
  return c;
}

void CImage::SetPixel(int x, int y, COLORREF color) {
  if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
  if (m_nBPP == 24 || m_nBPP == 32) {
    BYTE* p = (BYTE*)GetPixelAddress(x, y);
    // Only the three colour bytes are written; at 32 bits the fourth byte keeps its value.
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
    return;
  }
  HDC dc = GetDC();
  ::SetPixel(dc, x, y, color);
  ReleaseDC();
}

// A bitmap can be selected into only one DC at a time, so nested calls share the first DC and
// raise the count. Each successful call needs its own ReleaseDC.
HDC CImage::GetDC() const {
  if (!m_hBitmap) return nullptr;
  if (m_nDCRefCount++ == 0) {
    m_hDC = CreateCompatibleDC(nullptr);
    m_hOldBitmap = (HBITMAP)SelectObject(m_hDC, m_hBitmap);
  }
  return m_hDC;
}

void CImage::ReleaseDC() const {
  if (m_nDCRefCount <= 0) return;
  if (--m_nDCRefCount == 0) {
    // The old bitmap goes back before DeleteDC, which leaves m_hBitmap free to be selected or
    // deleted elsewhere.
    SelectObject(m_hDC, m_hOldBitmap);
    DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_hOldBitmap = nullptr;
  }
}

BOOL CImage::BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP) const {
  return BitBlt(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, dwROP);
}

BOOL CImage::BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                    DWORD dwROP) const {
  HDC dc = GetDC();
  if (!dc) return FALSE;
  BOOL ok = ::BitBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, dc, xSrc, ySrc, dwROP);
  ReleaseDC();
  return ok;
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest) const {
  return Draw(hDestDC, xDest, yDest, m_nWidth, m_nHeight, 0, 0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const {
  return Draw(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, m_nWidth, m_nHeight);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight) const {
  HDC dc = GetDC();
  if (!dc) return FALSE;
  BOOL ok;
  // Images with alpha are blended over the target by their own alpha values, at full constant
  // alpha; all others overwrite the target.
  if (m_nBPP == 32 && m_bHasAlpha) {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 0xff, AC_SRC_ALPHA};
    ok = ::AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, dc, xSrc, ySrc, nSrcWidth, nSrcHeight, bf);
  } else {
    ok = ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, dc, xSrc, ySrc, nSrcWidth, nSrcHeight,
                      SRCCOPY);
  }
  ReleaseDC();
  return ok;
}

BOOL CImage::AlphaBlend(HDC hDestDC, int xDest, int yDest, BYTE bSrcAlpha, BYTE bBlendOp) const {
  HDC dc = GetDC();
  if (!dc) return FALSE;
  // bSrcAlpha fades the whole image, and per-pixel alpha applies on top of it only if the image
  // has alpha.
  BLENDFUNCTION bf = {bBlendOp, 0, bSrcAlpha, (BYTE)(m_bHasAlpha ? AC_SRC_ALPHA : 0)};
  BOOL ok = ::AlphaBlend(hDestDC, xDest, yDest, m_nWidth, m_nHeight, dc, 0, 0, m_nWidth, m_nHeight, bf);
  ReleaseDC();
  return ok;
}

BOOL CImage::StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, DWORD dwROP) const {
  HDC dc = GetDC();
  if (!dc) return FALSE;
  BOOL ok = ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, dc, 0, 0, m_nWidth, m_nHeight, dwROP);
  ReleaseDC();
  return ok;
}
