// Private classes of the GDI stand-in: pixel views, bitmaps, palettes, regions, pens, brushes, fonts
// and device contexts. Pixels are handled as 32-bit values B | G << 8 | R << 16 | A << 24 (the byte
// order of a 32-bit BGRA DIB); other depths convert on read and write.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "GdiExtras.h"
#include "WinGdi.h"
#include "windows.h"

// ---- pixels --------------------------------------------------------------------------------

inline DWORD PixelFromColorRef(COLORREF c, BYTE alpha) {
  return (DWORD)GetBValue(c) | ((DWORD)GetGValue(c) << 8) | ((DWORD)GetRValue(c) << 16) | ((DWORD)alpha << 24);
}
inline COLORREF ColorRefFromPixel(DWORD p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// A rectangle of pixels in some DIB format. Row 0 is the top row; `pitch` is negative for
// bottom-up storage.
struct CPixelView {
  BYTE* top = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  int bpp = 32;
  DWORD masks[3] = {0, 0, 0};      // 16/32-bit BI_BITFIELDS; zero masks mean the BI_RGB layout
  const RGBQUAD* colors = nullptr;  // colour table for 1/4/8 bpp
  int colorCount = 0;
  bool opaque = false;  // a window or screen surface: writes keep alpha at 255

  bool Valid() const { return top && width > 0 && height > 0; }
  BYTE* Row(int y) const { return top + y * pitch; }
  bool Is32Plain() const { return bpp == 32 && (masks[0] == 0 || (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)); }
  // Converts n pixels of row y starting at x to 32-bit values, and back.
  void ReadRow(int x, int y, int n, DWORD* out) const;
  void WriteRow(int x, int y, int n, const DWORD* in) const;
  // Raw colour-table indices of 1/4/8-bit rows (bit values for 1 bpp).
  void ReadIndices(int x, int y, int n, BYTE* out) const;
  DWORD ReadPixel(int x, int y) const {
    DWORD p;
    ReadRow(x, y, 1, &p);
    return p;
  }
  void WritePixel(int x, int y, DWORD p) const { WriteRow(x, y, 1, &p); }
  int NearestIndex(DWORD p) const;
};

// ---- bitmaps ----------------------------------------------------------------------------------

class CGdiBitmap : public CGdiHandleObject {
 public:
  CGdiBitmap() : CGdiHandleObject(OBJ_BITMAP) {}
  ~CGdiBitmap() override;
  int GetObjectRecord(int cb, void* pv) const override;

  // Allocates zeroed storage; stride is DWORD-aligned. False when the size is out of range.
  bool Allocate(int width, int height, int bpp);
  CPixelView View() const;
  BYTE* RowPtr(int y) const { return m_topDown ? m_bits + (size_t)y * m_stride : m_bits + (size_t)(m_height - 1 - y) * m_stride; }

  int m_width = 0;
  int m_height = 0;
  int m_bpp = 1;
  int m_stride = 0;
  bool m_dib = false;
  bool m_topDown = true;
  DWORD m_compression = BI_RGB;
  DWORD m_masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> m_colors;
  BYTE* m_bits = nullptr;
  size_t m_bytes = 0;  // allocated for m_bits
  SIZE m_dimension = {0, 0};
  HDC m_selectedIn = nullptr;  // a bitmap is selected into one memory DC at a time
  LONG m_xPels = 0;
  LONG m_yPels = 0;
};

// Validates a BITMAPINFO for creating or converting a DIB: returns false for unknown or private
// compression codes, bad depths and sizes. Fills the colour table and masks it describes.
struct CDibFormat {
  int width = 0;
  int height = 0;  // absolute
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> colors;
  int stride = 0;
};
bool GdiParseDibFormat(const BITMAPINFO* pbmi, UINT usage, HDC hdc, bool forCreate, CDibFormat* out);
std::shared_ptr<CGdiBitmap> GdiDefaultBitmap();
HBITMAP GdiDefaultBitmapHandle();
// Creates a bitmap compatible with a DC: 1 bpp when the DC is a memory DC holding a 1-bpp
// bitmap, 32 bpp otherwise.
int GdiCompatibleDepth(HDC hdc);

// ---- palettes ---------------------------------------------------------------------------------

class CGdiPalette : public CGdiHandleObject {
 public:
  CGdiPalette() : CGdiHandleObject(OBJ_PAL) {}
  int GetObjectRecord(int cb, void* pv) const override;
  std::vector<PALETTEENTRY> m_entries;
};
HPALETTE GdiDefaultPalette();
const std::vector<PALETTEENTRY>& GdiDefaultPaletteEntries();

// ---- regions ----------------------------------------------------------------------------------

// A set of pixels as y-x banded, non-overlapping rectangles (sorted by top, then left; rectangles
// of one band share top and bottom; touching rectangles in a band are merged).
class CRegion {
 public:
  CRegion() = default;
  explicit CRegion(const RECT& r) { SetRect(r); }
  void SetRect(const RECT& r);
  void SetEmpty() { m_rects.clear(); }
  bool Empty() const { return m_rects.empty(); }
  const std::vector<RECT>& Rects() const { return m_rects; }
  RECT Box() const;
  int Complexity() const { return m_rects.empty() ? NULLREGION : m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  void Offset(int dx, int dy);
  bool operator==(const CRegion& o) const;
  static CRegion Combine(const CRegion& a, const CRegion& b, int mode);
  // Builds a region from the rows of a coverage mask (non-zero = inside), placed at (x0, y0).
  static CRegion FromMask(const BYTE* mask, int stride, int width, int height, int x0, int y0);
  // Adds the rectangles of one band (x-sorted, disjoint) at [top, bottom).
  void AppendBand(int top, int bottom, const std::vector<std::pair<int, int>>& spans);

 private:
  std::vector<RECT> m_rects;
};

class CGdiRegion : public CGdiHandleObject {
 public:
  CGdiRegion() : CGdiHandleObject(OBJ_REGION) {}
  CRegion m_region;
};
std::shared_ptr<CGdiRegion> GdiRegionOf(HRGN h);

// ---- pens, brushes, fonts ---------------------------------------------------------------------

class CGdiPen : public CGdiHandleObject {
 public:
  CGdiPen() : CGdiHandleObject(OBJ_PEN) {}
  int GetObjectRecord(int cb, void* pv) const override;
  DWORD m_style = PS_SOLID;  // full style with type, cap and join bits
  int m_width = 1;
  COLORREF m_color = 0;
  bool m_extended = false;
  bool m_dcPen = false;  // the DC_PEN stock object: its colour is the DC's pen colour
  std::vector<DWORD> m_userStyle;
  int Kind() const { return (int)(m_style & PS_STYLE_MASK); }
  bool Geometric() const { return (m_style & PS_TYPE_MASK) == PS_GEOMETRIC || (!m_extended && m_width > 1); }
};

class CGdiBrush : public CGdiHandleObject {
 public:
  CGdiBrush() : CGdiHandleObject(OBJ_BRUSH) {}
  int GetObjectRecord(int cb, void* pv) const override;
  UINT m_style = BS_SOLID;
  COLORREF m_color = 0;
  int m_hatch = 0;
  bool m_dcBrush = false;
  // Pattern brushes: an 32-bit copy of the pattern, or a 1-bpp pattern drawn in text/bk colours.
  std::vector<DWORD> m_pattern;
  std::vector<BYTE> m_monoPattern;
  int m_patternWidth = 0;
  int m_patternHeight = 0;
  bool m_mono = false;
};

struct _PangoFontDescription;
class CGdiFont : public CGdiHandleObject {
 public:
  CGdiFont() : CGdiHandleObject(OBJ_FONT) {}
  ~CGdiFont() override;
  int GetObjectRecord(int cb, void* pv) const override;
  LOGFONTW m_log = {};
  // Resolved lazily under the text lock.
  _PangoFontDescription* m_desc = nullptr;
  double m_emPixels = 0;  // em size in device pixels
  double m_xScale = 1;    // horizontal scale that gives lfWidth
  TEXTMETRICW m_metrics = {};
  bool m_resolved = false;
};

// ---- device contexts --------------------------------------------------------------------------

struct CDCState {
  HPEN hPen = nullptr;
  HBRUSH hBrush = nullptr;
  HFONT hFont = nullptr;
  HPALETTE hPalette = nullptr;
  HBITMAP hBitmap = nullptr;
  std::shared_ptr<CGdiPen> pen;
  std::shared_ptr<CGdiBrush> brush;
  std::shared_ptr<CGdiFont> font;
  std::shared_ptr<CGdiPalette> palette;
  std::shared_ptr<CGdiBitmap> bitmap;  // memory DCs
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  int textCharExtra = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
  int mapMode = MM_TEXT;
  POINT windowOrg = {0, 0};
  POINT viewportOrg = {0, 0};
  SIZE windowExt = {1, 1};
  SIZE viewportExt = {1, 1};
  POINT curPos = {0, 0};
  POINT brushOrg = {0, 0};
  bool hasClip = false;
  CRegion clip;  // device coordinates (relative to the DC's origin)
};

class CGdiDC : public CGdiHandleObject {
 public:
  enum Kind { kMemory, kSurface };
  CGdiDC(Kind kind) : CGdiHandleObject(kind == kMemory ? OBJ_MEMDC : OBJ_DC), m_kind(kind) {}

  Kind m_kind;
  HDC m_handle = nullptr;
  std::shared_ptr<CGdiSurface> m_surface;
  bool m_screen = false;  // a screen DC: with an X screen, reads come from the server
  POINT m_origin = {0, 0};  // device (0,0) in target pixels
  bool m_hasSystemClip = false;
  CRegion m_systemClip;  // target pixels
  CDCState m_state;
  std::vector<CDCState> m_saved;

  // The pixels drawing goes to (a memory DC's bitmap, or the surface).
  CPixelView Target() const;
  // Clip of drawing in target pixels: target bounds, system clip and the DC's clip region.
  const CRegion& Clip();
  void InvalidateClip() { m_clipValid = false; }

  // Logical to device (relative to the DC origin) and back.
  void LPtoDP(double& x, double& y) const;
  void DPtoLP(double& x, double& y) const;
  POINT ToDevice(int x, int y) const;
  RECT ToDeviceRect(const RECT& r) const;  // normalised
  POINT ToLogical(int x, int y) const;
  // Device pixels per logical unit (for pen widths and font heights).
  double ScaleX() const;
  double ScaleY() const;
  bool IsIdentityMapping() const;
  void FixIsotropic();

  // Colours as drawn on this target (monochrome targets map to black or white).
  COLORREF ResolveColor(COLORREF c) const;

 private:
  CRegion m_clipCache;
  RECT m_clipBounds = {0, 0, 0, 0};
  bool m_clipValid = false;
};

std::shared_ptr<CGdiDC> GdiDC(HDC hdc);
// Traces refusals and unsupported requests to standard error when ORVANE_TRACE is set.
void GdiTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text lock: Pango and fontconfig are not thread-safe.
std::mutex& GdiTextLock();
int GdiScreenWidth();
int GdiScreenHeight();
int GdiDpi();
