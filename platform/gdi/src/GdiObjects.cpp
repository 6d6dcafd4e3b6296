// Pens, brushes and the stock objects.
#include <algorithm>
#include <cstring>

#include "GdiPrivate.h"

// ---- records ----------------------------------------------------------------------------------

int CGdiPen::GetObjectRecord(int cb, void* pv) const {
  if (m_extended) {
    // The record of an extended pen varies in length: one DWORD per user dash but at least one,
    // since EXTLOGPEN itself declares one elpStyleEntry. Three dashes take three DWORDs, no dashes
    // take one.
    size_t size = offsetof(EXTLOGPEN, elpStyleEntry) + sizeof(DWORD) * (m_userStyle.empty() ? 1 : m_userStyle.size());
    if (!pv) return (int)size;
    if ((size_t)cb < size) return 0;
    EXTLOGPEN* e = static_cast<EXTLOGPEN*>(pv);
    e->elpPenStyle = m_style;
    e->elpWidth = (DWORD)m_width;
    e->elpBrushStyle = BS_SOLID;
    e->elpColor = m_color;
    e->elpHatch = 0;
    e->elpNumEntries = (DWORD)m_userStyle.size();
    // Needed for a pen without user dashes: the loop then writes nothing and the entry counted in
    // the size would be left unset.
    e->elpStyleEntry[0] = 0;
    for (size_t i = 0; i < m_userStyle.size(); ++i) e->elpStyleEntry[i] = m_userStyle[i];
    return (int)size;
  }
  if (!pv) return sizeof(LOGPEN);
  if (cb < (int)sizeof(LOGPEN)) return 0;
  LOGPEN lp = {m_style, {m_width, 0}, m_color};
  std::memcpy(pv, &lp, sizeof lp);
  return sizeof(LOGPEN);
}

int CGdiBrush::GetObjectRecord(int cb, void* pv) const {
  if (!pv) return sizeof(LOGBRUSH);
  if (cb < (int)sizeof(LOGBRUSH)) return 0;
  // A pattern brush reports 0 in lbHatch, as it keeps pixels and not the handle of its source
  // bitmap.
  LOGBRUSH lb = {m_style, m_color, (ULONG_PTR)m_hatch};
  std::memcpy(pv, &lb, sizeof lb);
  return sizeof(LOGBRUSH);
}

// ---- pens -------------------------------------------------------------------------------------

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  // The range ends before PS_USERSTYLE and PS_ALTERNATE, which only ExtCreatePen takes.
  if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<CGdiPen>();
  p->m_style = (DWORD)iStyle;
  p->m_width = cWidth < 0 ? 0 : cWidth;
  // Styled pens wider than one pixel draw solid, as GDI does.
  if (p->m_width > 1 && iStyle >= PS_DASH && iStyle <= PS_DASHDOTDOT) p->m_style = PS_SOLID;
  p->m_color = color;
  return static_cast<HPEN>(GdiRegisterObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
  if (!plpen) return nullptr;
  return CreatePen((int)plpen->lopnStyle, plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD type = iPenStyle & PS_TYPE_MASK;
  DWORD kind = iPenStyle & PS_STYLE_MASK;
  // A cosmetic pen must have width 1. PS_USERSTYLE and a dash array must come together: the style
  // with a count of 0, or a count with another style, is refused. The array holds at most 16
  // entries.
  if ((type == PS_COSMETIC && cWidth != 1) || kind > PS_ALTERNATE || (kind == PS_USERSTYLE) != (cStyle > 0) ||
      (cStyle > 0 && (!pstyle || cStyle > 16))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<CGdiPen>();
  p->m_extended = true;
  p->m_style = iPenStyle;
  p->m_width = (int)cWidth;
  p->m_color = plbrush->lbStyle == BS_NULL ? 0 : plbrush->lbColor;
  // A null brush makes this a null pen. Only the style field is replaced, so the type, cap and
  // join bits stay as the caller passed them.
  if (plbrush->lbStyle == BS_NULL) p->m_style = (p->m_style & ~PS_STYLE_MASK) | PS_NULL;
  if (cStyle) p->m_userStyle.assign(pstyle, pstyle + cStyle);
  return static_cast<HPEN>(GdiRegisterObject(p));
}

// ---- brushes ----------------------------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<CGdiBrush>();
  b->m_style = BS_SOLID;
  b->m_color = color;
  return static_cast<HBRUSH>(GdiRegisterObject(b));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<CGdiBrush>();
  b->m_style = BS_HATCHED;
  b->m_color = color;
  b->m_hatch = iHatch;
  return static_cast<HBRUSH>(GdiRegisterObject(b));
}

// Copies the bitmap's pixels into the brush from the top row down, so later changes to the bitmap
// do not reach the brush. Pixel (x, y) lands at y * m_patternWidth + x: in a pattern 8 wide, (3,
// 2) is entry 19. Monochrome patterns store one byte, 0 or 1, per pixel.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  auto bmp = GdiLookup<CGdiBitmap>(hbm);
  if (!bmp) return nullptr;
  auto b = std::make_shared<CGdiBrush>();
  b->m_style = BS_PATTERN;
  b->m_patternWidth = bmp->m_width;
  b->m_patternHeight = bmp->m_height;
  CPixelView v = bmp->View();
  // A monochrome DDB pattern draws in the DC's text and background colours.
  b->m_mono = bmp->m_bpp == 1 && !bmp->m_dib;
  for (int y = 0; y < v.height; ++y) {
    if (b->m_mono) {
      std::vector<BYTE> idx(v.width);
      v.ReadIndices(0, y, v.width, idx.data());
      b->m_monoPattern.insert(b->m_monoPattern.end(), idx.begin(), idx.end());
    } else {
      std::vector<DWORD> row(v.width);
      v.ReadRow(0, y, v.width, row.data());
      b->m_pattern.insert(b->m_pattern.end(), row.begin(), row.end());
    }
  }
  return static_cast<HBRUSH>(GdiRegisterObject(b));
}

HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  const BITMAPINFO* bmi = static_cast<const BITMAPINFO*>(lpPackedDIB);
  CDibFormat f;
  if (!GdiParseDibFormat(bmi, iUsage, nullptr, false, &f)) return nullptr;
  // In a packed DIB the pixels follow the header, the three DWORD masks of BI_BITFIELDS and the
  // colour table. A biClrUsed of 0 means a full table: a 40-byte header at 4 bpp with RGB colours
  // gives 40 + min(256, 16) * 4 = 104. With DIB_PAL_COLORS the entries are 2-byte palette indices,
  // giving 40 + 32 = 72.
  size_t header = bmi->bmiHeader.biSize + (f.compression == BI_BITFIELDS ? 12 : 0) +
                  (f.bpp <= 8 ? std::min<size_t>(bmi->bmiHeader.biClrUsed ? bmi->bmiHeader.biClrUsed : 256, 1u << f.bpp) *
                                    (iUsage == DIB_PAL_COLORS ? 2 : 4)
                              : 0);
  void* bits = nullptr;
  HBITMAP tmp = CreateDIBSection(nullptr, bmi, iUsage, &bits, nullptr, 0);
  if (!tmp) return nullptr;
  std::memcpy(bits, static_cast<const BYTE*>(lpPackedDIB) + header, (size_t)f.stride * f.height);
  HBRUSH b = CreatePatternBrush(tmp);
  // CreatePatternBrush has stored BS_PATTERN, so the style is replaced here for GetObjectW to
  // report the kind that was asked for.
  if (auto brush = GdiLookup<CGdiBrush>(b)) brush->m_style = BS_DIBPATTERNPT;
  // The section served only as a source for the copy; the brush does not refer to it.
  DeleteObject(tmp);
  return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
  if (!plbrush) return nullptr;
  // The meaning of lbHatch depends on the style: a hatch index, a bitmap handle or a pointer to a
  // packed DIB. In the last case lbColor carries the colour table usage instead of a colour.
  // BS_NULL creates nothing and returns the shared stock handle.
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush((int)plbrush->lbHatch, plbrush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor);
    default: return nullptr;
  }
}

// ---- stock objects ----------------------------------------------------------------------------

namespace {

HGDIOBJ StockBrush(COLORREF c, UINT style, bool dc = false) {
  auto b = std::make_shared<CGdiBrush>();
  b->m_style = style;
  b->m_color = c;
  b->m_dcBrush = dc;
  // Marked before registration, so the object is never reachable through a handle while
  // DeleteObject could still remove it.
  b->MarkStock();
  return GdiRegisterObject(b);
}

HGDIOBJ StockPen(COLORREF c, int style, bool dc = false) {
  auto p = std::make_shared<CGdiPen>();
  p->m_style = (DWORD)style;
  p->m_color = c;
  p->m_dcPen = dc;
  p->MarkStock();
  return GdiRegisterObject(p);
}

HGDIOBJ StockFont(LONG height, const char16_t* face, LONG weight, BYTE pitch) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  // Stops one short of LF_FACESIZE; the zeroed structure supplies the terminator.
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  HFONT h = CreateFontIndirectW(&lf);
  // CreateFontIndirectW does the registering, so the mark can only be set afterwards, through a
  // lookup.
  if (auto f = GdiLookup<CGdiFont>(h)) f->MarkStock();
  return h;
}

}  // namespace

HGDIOBJ GetStockObject(int i) {
  // The table is filled on the first call, once even with several threads, since C++ guards the
  // initialisation of a function-local static. Each later call returns the same handles.
  static HGDIOBJ* table = [] {
    static HGDIOBJ t[20] = {};
    t[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID);
    t[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192), BS_SOLID);
    t[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128), BS_SOLID);
    t[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64), BS_SOLID);
    t[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0), BS_SOLID);
    t[NULL_BRUSH] = StockBrush(0, BS_NULL);
    t[WHITE_PEN] = StockPen(RGB(255, 255, 255), PS_SOLID);
    t[BLACK_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID);
    t[NULL_PEN] = StockPen(0, PS_NULL);
    // System fonts at 96 dpi sizes; the GUI font is 8-point Tahoma ("MS Shell Dlg").
    t[OEM_FIXED_FONT] = StockFont(12, u"Courier New", FW_NORMAL, FIXED_PITCH | FF_MODERN);
    t[ANSI_FIXED_FONT] = StockFont(12, u"Courier New", FW_NORMAL, FIXED_PITCH | FF_MODERN);
    t[ANSI_VAR_FONT] = StockFont(12, u"MS Sans Serif", FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    t[SYSTEM_FONT] = StockFont(16, u"System", FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    t[DEVICE_DEFAULT_FONT] = t[SYSTEM_FONT];
    t[DEFAULT_PALETTE] = GdiDefaultPalette();
    t[SYSTEM_FIXED_FONT] = StockFont(16, u"Courier New", FW_NORMAL, FIXED_PITCH | FF_MODERN);
    // A negative height asks for the em size, a positive one for the cell height. 8 points at 96
    // dpi are 8 * 96 / 72 = 10.67, rounded to 11 pixels.
    t[DEFAULT_GUI_FONT] = StockFont(-11, u"Tahoma", FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    t[DC_BRUSH] = StockBrush(RGB(255, 255, 255), BS_SOLID, true);
    t[DC_PEN] = StockPen(RGB(0, 0, 0), PS_SOLID, true);
    return t;
  }();
  // No stock object is assigned to index 9, and the array ends at 19.
  if (i < 0 || i >= 20 || i == 9) return nullptr;
  return table[i];
}
