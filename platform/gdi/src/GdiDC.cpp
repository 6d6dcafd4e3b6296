// Device contexts: memory DCs, DCs on window and screen surfaces, object selection, saved states,
// attributes, mapping modes and device capabilities.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GdiPrivate.h"

namespace {

// The screen's size and the one surface that stands for it, guarded by a single lock. The size
// holds even before any surface exists; GdiScreenSurface creates the surface from it on first use.
struct ScreenState {
  std::mutex lock;
  int width = 1920;
  int height = 1080;
  std::shared_ptr<CGdiSurface> surface;
};
// Allocated once and not deleted, so the lock and surface stay usable by code that runs during
// static destruction at exit.
ScreenState& Screen() {
  static ScreenState* s = new ScreenState;
  return *s;
}

HPEN StockPen(int i) { return static_cast<HPEN>(GetStockObject(i)); }
HBRUSH StockBrush(int i) { return static_cast<HBRUSH>(GetStockObject(i)); }

// Each drawing object is kept twice: the handle, which SelectObject hands back later, and the
// looked-up object, which drawing can use without another lookup. The pairs must change together.
// The bitmap pair is left alone here, because only memory DCs have one; CreateCompatibleDC fills
// it in.
void InitState(CDCState& s) {
  s.hPen = StockPen(BLACK_PEN);
  s.pen = GdiLookup<CGdiPen>(s.hPen);
  s.hBrush = StockBrush(WHITE_BRUSH);
  s.brush = GdiLookup<CGdiBrush>(s.hBrush);
  s.hFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  s.font = GdiLookup<CGdiFont>(s.hFont);
  s.hPalette = GdiDefaultPalette();
  s.palette = GdiLookup<CGdiPalette>(s.hPalette);
}

HDC RegisterDC(std::shared_ptr<CGdiDC> dc) {
  // Taken before the move, since dc is empty afterwards. Writing the handle through raw relies on
  // the object table now holding the object.
  CGdiDC* raw = dc.get();
  HDC h = static_cast<HDC>(GdiRegisterObject(std::move(dc)));
  raw->m_handle = h;
  return h;
}

// Gives up the owner's claim on the bitmap but leaves it in the state. The owner test keeps a DC
// from clearing a claim that has since passed to another DC.
void ReleaseBitmap(CDCState& s, HDC owner) {
  if (s.bitmap && s.bitmap->m_selectedIn == owner) s.bitmap->m_selectedIn = nullptr;
}

// Metric mapping modes: logical units per inch, with y pointing up.
bool MetricUnits(int mode, double* perInch) {
  switch (mode) {
    case MM_LOMETRIC: *perInch = 254; return true;
    case MM_HIMETRIC: *perInch = 2540; return true;
    case MM_LOENGLISH: *perInch = 100; return true;
    case MM_HIENGLISH: *perInch = 1000; return true;
    case MM_TWIPS: *perInch = 1440; return true;
    default: return false;
  }
}

}  // namespace

void GdiTrace(const char* fmt, ...) {
  // Decided once, on the first call, so changing the variable later has no effect. Any non-empty
  // value turns tracing on, even "0".
  static const bool on = [] {
    const char* v = std::getenv("ORVANE_TRACE");
    return v && *v;
  }();
  if (!on) return;
  va_list ap;
  va_start(ap, fmt);
  std::fprintf(stderr, "gdi: ");
  std::vfprintf(stderr, fmt, ap);
  std::fputc('\n', stderr);
  va_end(ap);
}

int GdiDpi() {
  static int dpi = [] {
    const char* v = std::getenv("ORVANE_DPI");
    int d = v ? std::atoi(v) : 0;
    // atoi gives 0 for text that is not a number, which falls outside 48 to 960 and so ends up as
    // 96, just like an unset variable. The result is fixed for the life of the process.
    return d >= 48 && d <= 960 ? d : 96;
  }();
  return dpi;
}

int GdiScreenWidth() {
  std::lock_guard<std::mutex> g(Screen().lock);
  return Screen().width;
}
int GdiScreenHeight() {
  std::lock_guard<std::mutex> g(Screen().lock);
  return Screen().height;
}

void GdiSetScreenSize(int width, int height) {
  // A size that is not positive is ignored, and the previous one stays in force.
  if (width <= 0 || height <= 0) return;
  ScreenState& s = Screen();
  std::lock_guard<std::mutex> g(s.lock);
  s.width = width;
  s.height = height;
  // The surface is resized in place rather than replaced, so screen DCs that already share it see
  // the new size. Their cached clip notices on the next Clip call, which compares bounds.
  if (s.surface) s.surface->Resize(width, height);
}

std::shared_ptr<CGdiSurface> GdiScreenSurface() {
  ScreenState& s = Screen();
  std::lock_guard<std::mutex> g(s.lock);
  // Created at most once, under the lock, so every caller gets the same surface and screen DCs
  // draw over each other's output.
  if (!s.surface) s.surface = std::make_shared<CGdiSurface>(s.width, s.height);
  return s.surface;
}

// The returned shared pointer keeps the DC object alive while the caller works with it, even if
// its handle is unregistered in the meantime.
std::shared_ptr<CGdiDC> GdiDC(HDC hdc) { return hdc ? GdiLookup<CGdiDC>(hdc) : nullptr; }

int GdiCompatibleDepth(HDC hdc) {
  auto dc = GdiDC(hdc);
  // Only a memory DC that currently holds a 1-bpp bitmap yields 1. Surface DCs, other bitmaps and
  // a null or unknown handle all yield 32.
  if (dc && dc->m_kind == CGdiDC::kMemory && dc->m_state.bitmap && dc->m_state.bitmap->m_bpp == 1) return 1;
  return 32;
}

// ---- CGdiDC -----------------------------------------------------------------------------------

CPixelView CGdiDC::Target() const {
  // The view is built afresh on each call, because selecting another bitmap or resizing the
  // surface changes the pixels it must describe. A memory DC with no bitmap, or a DC with no
  // surface, gets a default view.
  if (m_kind == kMemory) {
    if (m_state.bitmap) return m_state.bitmap->View();
    return CPixelView();
  }
  CPixelView v;
  if (!m_surface) return v;
  v.top = m_surface->Bits();
  v.pitch = m_surface->Stride();
  v.width = m_surface->Width();
  v.height = m_surface->Height();
  v.bpp = 32;
  v.opaque = true;
  return v;
}

// The area that may be drawn, in target pixels: the target's bounds, cut by the system clip and
// then by the application's clip. The result is cached, and the returned reference points into
// that cache, so a later rebuild changes what it shows. Code that alters the clip or the selected
// bitmap must call InvalidateClip.
const CRegion& CGdiDC::Clip() {
  CPixelView t = Target();
  // A window surface may be resized behind the DC's back; re-check its bounds each time.
  RECT bounds = {0, 0, t.width, t.height};
  // Left and top are always 0, so comparing right and bottom is enough to detect a resize.
  if (m_clipValid && m_clipBounds.right == bounds.right && m_clipBounds.bottom == bounds.bottom) return m_clipCache;
  CRegion r(bounds);
  if (m_hasSystemClip) r = CRegion::Combine(r, m_systemClip, RGN_AND);
  if (m_state.hasClip) {
    // The application's clip is stored relative to the DC's origin, while the other regions are in
    // surface coordinates. The shift is done on a copy; shifting the stored region would move it
    // again at every rebuild.
    CRegion c = m_state.clip;
    c.Offset(m_origin.x, m_origin.y);
    r = CRegion::Combine(r, c, RGN_AND);
  }
  m_clipCache = std::move(r);
  m_clipBounds = bounds;
  m_clipValid = true;
  return m_clipCache;
}

// Takes off the window origin, scales, then adds the viewport origin. With window origin 10,
// viewport origin 5, window extent 2 and viewport extent 1, x = 30 becomes (30 - 10) * 1 / 2 + 5 =
// 15. The DC's own origin on the surface is not added, so results are relative to the DC. Working
// in doubles leaves rounding to the caller.
void CGdiDC::LPtoDP(double& x, double& y) const {
  const CDCState& s = m_state;
  if (s.mapMode == MM_TEXT) {
    x = x - s.windowOrg.x + s.viewportOrg.x;
    y = y - s.windowOrg.y + s.viewportOrg.y;
    return;
  }
  x = (x - s.windowOrg.x) * s.viewportExt.cx / (double)s.windowExt.cx + s.viewportOrg.x;
  y = (y - s.windowOrg.y) * s.viewportExt.cy / (double)s.windowExt.cy + s.viewportOrg.y;
}

// The exact reverse of LPtoDP, with the roles of window and viewport swapped; a change to one must
// be mirrored in the other.
void CGdiDC::DPtoLP(double& x, double& y) const {
  const CDCState& s = m_state;
  if (s.mapMode == MM_TEXT) {
    x = x - s.viewportOrg.x + s.windowOrg.x;
    y = y - s.viewportOrg.y + s.windowOrg.y;
    return;
  }
  x = (x - s.viewportOrg.x) * s.windowExt.cx / (double)s.viewportExt.cx + s.windowOrg.x;
  y = (y - s.viewportOrg.y) * s.windowExt.cy / (double)s.viewportExt.cy + s.windowOrg.y;
}

POINT CGdiDC::ToDevice(int x, int y) const {
  double dx = x, dy = y;
  LPtoDP(dx, dy);
  // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
  return POINT{(LONG)std::lround(dx), (LONG)std::lround(dy)};
}

RECT CGdiDC::ToDeviceRect(const RECT& r) const {
  POINT a = ToDevice(r.left, r.top);
  POINT b = ToDevice(r.right, r.bottom);
  // A negative scale swaps the corners, so they are put back in order. In MM_LOENGLISH at 96 dpi
  // with zero origins, {0, 0, 100, 100} maps to the corners (0, 0) and (96, -96), which gives {0,
  // -96, 96, 0}.
  RECT d = {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
  return d;
}

POINT CGdiDC::ToLogical(int x, int y) const {
  double lx = x, ly = y;
  DPtoLP(lx, ly);
  return POINT{(LONG)std::lround(lx), (LONG)std::lround(ly)};
}

// Device units per logical unit as a magnitude, suited to lengths; the direction of the axis is
// lost. MM_LOENGLISH at 96 dpi gives 9600 / 10000 = 0.96.
double CGdiDC::ScaleX() const {
  if (m_state.mapMode == MM_TEXT) return 1.0;
  return std::fabs(m_state.viewportExt.cx / (double)m_state.windowExt.cx);
}
double CGdiDC::ScaleY() const {
  if (m_state.mapMode == MM_TEXT) return 1.0;
  return std::fabs(m_state.viewportExt.cy / (double)m_state.windowExt.cy);
}
bool CGdiDC::IsIdentityMapping() const {
  // Equal origins cancel out, so they need not be zero. A scalable mode with 1:1 extents still
  // counts as not identity, because only MM_TEXT is tested.
  return m_state.mapMode == MM_TEXT && m_state.windowOrg.x == m_state.viewportOrg.x &&
         m_state.windowOrg.y == m_state.viewportOrg.y;
}

// Must run after each change of mode or extent. Only the viewport is adjusted, and the extent
// originally asked for is not kept, so the order of calls matters: with a 200x100 window set
// first, a 200x100 viewport stays whole, but set against a 1x1 window it is cut to 100x100 at
// once.
void CGdiDC::FixIsotropic() {
  CDCState& s = m_state;
  if (s.mapMode != MM_ISOTROPIC || !s.windowExt.cx || !s.windowExt.cy) return;
  // Shrink the larger viewport extent so both axes use the same scale, keeping signs.
  double sx = std::fabs((double)s.viewportExt.cx / s.windowExt.cx);
  double sy = std::fabs((double)s.viewportExt.cy / s.windowExt.cy);
  // Window 100x100 with viewport 200x-50 gives sx = 2 and sy = 0.5, so the width becomes 100 * 0.5
  // = 50 and the viewport ends as 50x-50.
  if (sx > sy) {
    LONG v = (LONG)std::lround(std::fabs((double)s.windowExt.cx) * sy);
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    LONG v = (LONG)std::lround(std::fabs((double)s.windowExt.cy) * sx);
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -v : v;
  }
}

COLORREF CGdiDC::ResolveColor(COLORREF c) const {
  // The low 16 bits are the index, so 0x01000003 means entry 3. An index past the end takes entry
  // 0, and an empty palette gives black.
  if (c & 0x01000000) {  // PALETTEINDEX
    const auto& pal = m_state.palette ? m_state.palette->m_entries : GdiDefaultPaletteEntries();
    WORD i = (WORD)(c & 0xFFFF);
    if (i < pal.size()) c = RGB(pal[i].peRed, pal[i].peGreen, pal[i].peBlue);
    else c = pal.empty() ? 0 : RGB(pal[0].peRed, pal[0].peGreen, pal[0].peBlue);
  }
  // Drops the flag byte, so a PALETTERGB value is treated as the plain colour it carries.
  return c & 0x00FFFFFF;
}

// ---- creation ---------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc) {
  // Null is accepted and means the screen. The handle is only checked; nothing is copied from the
  // DC it names, so the new one starts with default attributes.
  if (hdc && !GdiDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto dc = std::make_shared<CGdiDC>(CGdiDC::kMemory);
  InitState(dc->m_state);
  // A new memory DC starts with the shared default bitmap, so the first SelectObject has an old
  // handle to return. That bitmap is not marked as selected here, since many DCs hold it at once.
  dc->m_state.hBitmap = GdiDefaultBitmapHandle();
  dc->m_state.bitmap = GdiDefaultBitmap();
  return RegisterDC(std::move(dc));
}

HDC GdiCreateSurfaceDC(std::shared_ptr<CGdiSurface> surface, POINT origin, HRGN clip) {
  if (!surface) return nullptr;
  auto dc = std::make_shared<CGdiDC>(CGdiDC::kSurface);
  InitState(dc->m_state);
  dc->m_surface = std::move(surface);
  // Where the DC's (0, 0) lies on the surface. It belongs to the DC and not to its state, so
  // SaveDC and RestoreDC do not touch it.
  dc->m_origin = origin;
  if (clip) {
    auto rgn = GdiRegionOf(clip);
    if (rgn) {
      dc->m_hasSystemClip = true;
      // The region itself is stored, not the handle, and Clip applies it without adding the
      // origin, so it must be given in surface coordinates.
      dc->m_systemClip = rgn->m_region;
    }
  }
  return RegisterDC(std::move(dc));
}

HDC GdiCreateScreenDC() {
  HDC hdc = GdiCreateSurfaceDC(GdiScreenSurface(), POINT{0, 0}, nullptr);
  if (auto dc = GdiDC(hdc)) dc->m_screen = true;
  return hdc;
}

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm) {
  (void)pszPort;
  (void)pdm;
  // Compares with "DISPLAY" ignoring ASCII case, and takes null as a match. The loop leaves at the
  // first difference, including the end of a shorter string, so it does not read past the
  // terminator; the final test rejects longer names such as "DISPLAY2".
  auto isDisplay = [](LPCWSTR s) {
    if (!s) return true;
    const char16_t* want = u"DISPLAY";
    for (; *want; ++s, ++want) {
      char16_t c = *s >= u'a' && *s <= u'z' ? (char16_t)(*s - 32) : *s;
      if (c != *want) return false;
    }
    return *s == 0;
  };
  // A device name that starts with a backslash, such as \\.\DISPLAY1, is accepted too, but every
  // accepted name leads to the same screen surface.
  if (!isDisplay(pwszDriver) || (pwszDevice && !isDisplay(pwszDevice) && pwszDevice[0] != u'\\')) {
    GdiTrace("CreateDCW: only the display is available");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return GdiCreateScreenDC();
}

BOOL DeleteDC(HDC hdc) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  // Claims are dropped for the current and the saved states before the handle goes, so that the
  // bitmaps can be selected into another DC. The local dc keeps the object alive until the
  // function returns.
  ReleaseBitmap(dc->m_state, hdc);
  for (auto& s : dc->m_saved) ReleaseBitmap(s, hdc);
  return GdiUnregisterObject(hdc) ? TRUE : FALSE;
}

BOOL GdiDeleteSurfaceDC(HDC hdc) {
  auto dc = GdiDC(hdc);
  // Accepts only DCs made on a surface; a memory DC is refused and stays intact.
  if (!dc || dc->m_kind != CGdiDC::kSurface) return FALSE;
  return DeleteDC(hdc);
}

BOOL ResetDCW(HDC hdc, const void* lpdm) {
  (void)lpdm;
  // The new settings are ignored and the DC keeps its state; the result only tells whether the
  // handle is a DC.
  return GdiDC(hdc) ? TRUE : FALSE;
}

// ---- objects ----------------------------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = GdiDC(hdc);
  auto obj = GdiLookupObject(h);
  if (!dc || !obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  CDCState& s = dc->m_state;
  // The object's own type picks the slot. Each case replaces handle and object together and
  // returns the old handle, which callers select again to restore it. Holding the shared pointer
  // keeps a selected object alive even after its handle is gone.
  switch (obj->Type()) {
    case OBJ_PEN:
    case OBJ_EXTPEN: {
      HGDIOBJ old = s.hPen;
      s.hPen = static_cast<HPEN>(h);
      s.pen = std::static_pointer_cast<CGdiPen>(obj);
      return old;
    }
    case OBJ_BRUSH: {
      HGDIOBJ old = s.hBrush;
      s.hBrush = static_cast<HBRUSH>(h);
      s.brush = std::static_pointer_cast<CGdiBrush>(obj);
      return old;
    }
    case OBJ_FONT: {
      HGDIOBJ old = s.hFont;
      s.hFont = static_cast<HFONT>(h);
      s.font = std::static_pointer_cast<CGdiFont>(obj);
      return old;
    }
    case OBJ_BITMAP: {
      // A surface DC draws on its surface, so it has no bitmap to exchange.
      if (dc->m_kind != CGdiDC::kMemory) return nullptr;
      auto bmp = std::static_pointer_cast<CGdiBitmap>(obj);
      // Selecting the bitmap that is already current changes nothing and returns its own handle.
      if (bmp == s.bitmap) return s.hBitmap;
      // One DC at a time; a 1-bpp or colour bitmap fits any memory DC here.
      if (!bmp->IsStock() && bmp->m_selectedIn && bmp->m_selectedIn != hdc && GdiDC(bmp->m_selectedIn)) return nullptr;
      HGDIOBJ old = s.hBitmap;
      // The old bitmap gives up its claim before the state is overwritten; afterwards there would
      // be no pointer left to reach it, and other DCs would keep refusing it while this DC exists.
      ReleaseBitmap(s, hdc);
      s.hBitmap = static_cast<HBITMAP>(h);
      s.bitmap = bmp;
      // Stock bitmaps are never claimed, so any number of memory DCs can hold one.
      if (!bmp->IsStock()) bmp->m_selectedIn = hdc;
      // The bitmap's size sets the clip bounds, so the cached clip no longer applies.
      dc->InvalidateClip();
      return old;
    }
    case OBJ_REGION: {
      // Selecting a region sets the clip region; the result is the region's complexity.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
      // This is a small number in the shape of a handle, not the old region, and must not be
      // selected back.
      return reinterpret_cast<HGDIOBJ>((intptr_t)r);
    }
    case OBJ_PAL:
      return nullptr;  // SelectPalette does this
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = GdiDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->m_state.hPen;
    case OBJ_BRUSH: return dc->m_state.hBrush;
    case OBJ_FONT: return dc->m_state.hFont;
    case OBJ_PAL: return dc->m_state.hPalette;
    // For a surface DC the answer is null, in line with SelectObject refusing bitmaps there.
    case OBJ_BITMAP: return dc->m_kind == CGdiDC::kMemory ? dc->m_state.hBitmap : nullptr;
    default: return nullptr;
  }
}

int SaveDC(HDC hdc) {
  auto dc = GdiDC(hdc);
  if (!dc) return 0;
  // Copies the whole state, shared pointers included, so saved objects stay alive. The returned
  // level counts from 1: the first save gives 1, and 0 is left to mean failure.
  dc->m_saved.push_back(dc->m_state);
  return (int)dc->m_saved.size();
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  int n = (int)dc->m_saved.size();
  // With three states saved, -1 and 3 both give index 2, while 1 and -3 both give index 0. Zero
  // gives index -1 and is refused.
  int index = nSavedDC < 0 ? n + nSavedDC : nSavedDC - 1;  // -1 is the latest
  if (index < 0 || index >= n) return FALSE;
  // Copied out first, because the resize destroys the chosen state along with all later ones.
  // After restoring level 1 of three, nothing is left to restore.
  CDCState restored = dc->m_saved[index];
  dc->m_saved.resize(index);
  // The claim has to follow the bitmap: the one in use gives it up, and the restored one takes it
  // back unless it is a stock bitmap.
  if (dc->m_state.bitmap != restored.bitmap) {
    ReleaseBitmap(dc->m_state, hdc);
    if (restored.bitmap && !restored.bitmap->IsStock()) restored.bitmap->m_selectedIn = hdc;
  }
  dc->m_state = std::move(restored);
  // Both the clip and the bitmap may have changed with the state, and the cached clip depends on
  // both.
  dc->InvalidateClip();
  return TRUE;
}

// ---- attributes -------------------------------------------------------------------------------

#define GDI_ATTRIBUTE(Type, Set, Get, field, invalid)   \
  Type Set(HDC hdc, Type value) {                       \
    auto dc = GdiDC(hdc);                               \
    if (!dc) return invalid;                            \
    Type old = dc->m_state.field;                       \
    dc->m_state.field = value;                          \
    return old;                                         \
  }                                                     \
  Type Get(HDC hdc) {                                   \
    auto dc = GdiDC(hdc);                               \
    return dc ? dc->m_state.field : invalid;            \
  }

// Each use defines a setter that returns the previous value and a getter; the last argument is
// what both return for a bad handle. Values are stored without a range check, and colours keep any
// palette flag, so they must pass through ResolveColor before they are used as RGB.
GDI_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID)
GDI_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID)
GDI_ATTRIBUTE(COLORREF, SetDCBrushColor, GetDCBrushColor, dcBrushColor, CLR_INVALID)
GDI_ATTRIBUTE(COLORREF, SetDCPenColor, GetDCPenColor, dcPenColor, CLR_INVALID)
GDI_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, textAlign, GDI_ERROR)
GDI_ATTRIBUTE(int, SetTextCharacterExtra, GetTextCharacterExtra, textCharExtra, (int)0x80000000)
#undef GDI_ATTRIBUTE

// Modes outside their range are refused with 0, as GDI does.
#define GDI_MODE(Set, Get, field, lo, hi)            \
  int Set(HDC hdc, int value) {                      \
    auto dc = GdiDC(hdc);                            \
    if (!dc || value < (lo) || value > (hi)) return 0; \
    int old = dc->m_state.field;                     \
    dc->m_state.field = value;                       \
    return old;                                      \
  }                                                  \
  int Get(HDC hdc) {                                 \
    auto dc = GdiDC(hdc);                            \
    return dc ? dc->m_state.field : 0;               \
  }

GDI_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
GDI_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
GDI_MODE(SetPolyFillMode, GetPolyFillMode, polyFillMode, ALTERNATE, WINDING)
GDI_MODE(SetGraphicsMode, GetGraphicsMode, graphicsMode, GM_COMPATIBLE, GM_ADVANCED)
#undef GDI_MODE

int SetStretchBltMode(HDC hdc, int mode) {
  auto dc = GdiDC(hdc);
  // A mode out of range returns 0 and leaves the current one in place.
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->m_state.stretchMode;
  dc->m_state.stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC hdc) {
  auto dc = GdiDC(hdc);
  return dc ? dc->m_state.stretchMode : 0;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  // The old origin is handed out before it is overwritten; lppt may be null if the caller does not
  // want it.
  if (lppt) *lppt = dc->m_state.brushOrg;
  dc->m_state.brushOrg = {x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
  auto dc = GdiDC(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->m_state.brushOrg;
  return TRUE;
}
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  auto dc = GdiDC(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->m_state.curPos;
  return TRUE;
}
DWORD SetLayout(HDC hdc, DWORD l) {
  // Right-to-left layout is not drawn; only the default layout is accepted.
  if (!GdiDC(hdc)) return GDI_ERROR;
  // A refused layout is traced and returns GDI_ERROR. An accepted one is not stored, which is why
  // GetLayout can report 0 for every valid DC.
  if (l != 0 && l != LAYOUT_BITMAPORIENTATIONPRESERVED) GdiTrace("SetLayout(%#x): right-to-left layout is not drawn", l);
  return l == 0 || l == LAYOUT_BITMAPORIENTATIONPRESERVED ? 0 : GDI_ERROR;
}
DWORD GetLayout(HDC hdc) { return GdiDC(hdc) ? 0 : GDI_ERROR; }

BOOL GetDCOrgEx(HDC hdc, LPPOINT lppt) {
  auto dc = GdiDC(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->m_origin;
  return TRUE;
}

// ---- mapping ----------------------------------------------------------------------------------

int SetMapMode(HDC hdc, int iMode) {
  auto dc = GdiDC(hdc);
  if (!dc || iMode < MM_TEXT || iMode > MM_ANISOTROPIC) return 0;
  CDCState& s = dc->m_state;
  // The previous mode is kept both for the return value and to decide which extents a scalable
  // mode inherits. The window and viewport origins survive a change of mode.
  int old = s.mapMode;
  s.mapMode = iMode;
  double perInch;
  int dpi = GdiDpi();
  if (iMode == MM_TEXT) {
    s.windowExt = {1, 1};
    s.viewportExt = {1, 1};
  } else if (MetricUnits(iMode, &perInch)) {
    // Fixed scales: y grows upwards.
    s.windowExt = {(LONG)std::lround(perInch * 100), (LONG)std::lround(perInch * 100)};
    // Only the ratio of the extents matters; the factor of 100 appears in both. MM_TWIPS at 96 dpi
    // gets window 144000 and viewport 9600, so 1440 units span 96 pixels, and the negative height
    // turns the y axis upwards.
    s.viewportExt = {dpi * 100, -dpi * 100};
  } else if (old == MM_TEXT || MetricUnits(old, &perInch)) {
    // Isotropic and anisotropic start from the previous scale (identity after MM_TEXT).
    if (old == MM_TEXT) {
      // Coming from a metric mode instead, the extents are left as they are, so y still points up
      // until the caller sets new ones.
      s.windowExt = {1, 1};
      s.viewportExt = {1, 1};
    }
  }
  // Matters when going from anisotropic to isotropic, where the inherited scales may differ; in
  // other modes it returns at once.
  dc->FixIsotropic();
  return old;
}
int GetMapMode(HDC hdc) {
  auto dc = GdiDC(hdc);
  return dc ? dc->m_state.mapMode : 0;
}

// Shared by the setters and offsetters of both origins; the member pointer chooses which one. The
// old value is written out before the change. The cached clip stays valid, because Clip does not
// use the mapping.
static BOOL SetPoint(HDC hdc, POINT CDCState::*field, int x, int y, LPPOINT old, bool offset) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->m_state.*field;
  if (old) *old = p;
  if (offset) {
    p.x += x;
    p.y += y;
  } else {
    p = {x, y};
  }
  return TRUE;
}
static BOOL GetPoint(HDC hdc, POINT CDCState::*field, LPPOINT out) {
  auto dc = GdiDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->m_state.*field;
  return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &CDCState::windowOrg, x, y, lppt, false); }
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &CDCState::windowOrg, lppoint); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &CDCState::viewportOrg, x, y, lppt, false); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint) { return GetPoint(hdc, &CDCState::viewportOrg, lppoint); }
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) { return SetPoint(hdc, &CDCState::windowOrg, x, y, lppt, true); }
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  return SetPoint(hdc, &CDCState::viewportOrg, x, y, lppt, true);
}

// Serves both extents. The old value is written out even when the mode ignores the new one or a
// zero is refused.
static BOOL SetExtent(HDC hdc, bool window, int x, int y, LPSIZE old) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  CDCState& s = dc->m_state;
  SIZE& e = window ? s.windowExt : s.viewportExt;
  if (old) *old = e;
  // Only the two scalable modes take extents; others keep theirs and still succeed.
  if (s.mapMode != MM_ISOTROPIC && s.mapMode != MM_ANISOTROPIC) return TRUE;
  // LPtoDP and DPtoLP divide by these extents, so a zero must not be stored.
  if (x == 0 || y == 0) return FALSE;
  e = {x, y};
  // In isotropic mode the viewport may be shrunk here, even when the window extent was the one
  // set, so reading it back can give less than was asked for.
  dc->FixIsotropic();
  return TRUE;
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) { return SetExtent(hdc, true, x, y, lpsz); }
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) { return SetExtent(hdc, false, x, y, lpsz); }
BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize) {
  auto dc = GdiDC(hdc);
  if (!dc || !lpsize) return FALSE;
  *lpsize = dc->m_state.windowExt;
  return TRUE;
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize) {
  auto dc = GdiDC(hdc);
  if (!dc || !lpsize) return FALSE;
  *lpsize = dc->m_state.viewportExt;
  return TRUE;
}
BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  auto dc = GdiDC(hdc);
  if (!dc || !xd || !yd) return FALSE;
  SIZE e = dc->m_state.viewportExt;
  // Multiplying before dividing keeps precision, and the division truncates: 100 * 1 / 3 gives 33.
  // A result of 0, as from 1 * 1 / 2, is refused by SetExtent in the scalable modes.
  return SetExtent(hdc, false, e.cx * xn / xd, e.cy * yn / yd, lpsz);
}
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz) {
  auto dc = GdiDC(hdc);
  if (!dc || !xd || !yd) return FALSE;
  SIZE e = dc->m_state.windowExt;
  return SetExtent(hdc, true, e.cx * xn / xd, e.cy * yn / yd, lpsz);
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  auto dc = GdiDC(hdc);
  // A null array is fine when there is nothing to convert. Points are replaced in place, and a
  // count of zero or less still succeeds.
  if (!dc || (!lppt && c > 0)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->ToDevice(lppt[i].x, lppt[i].y);
  return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c) {
  auto dc = GdiDC(hdc);
  if (!dc || (!lppt && c > 0)) return FALSE;
  for (int i = 0; i < c; ++i) lppt[i] = dc->ToLogical(lppt[i].x, lppt[i].y);
  return TRUE;
}

// ---- capabilities -----------------------------------------------------------------------------

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = GdiDC(hdc);
  if (!dc) return 0;
  int dpi = GdiDpi();
  int w = GdiScreenWidth(), h = GdiScreenHeight();
  // Memory DCs report the display they are compatible with, whatever bitmap they hold.
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres from pixels: 1920 * 25.4 / 96 is 508, and a height of 1080 gives 285.75, rounded
    // to 286.
    case HORZSIZE: return (int)std::lround(w * 25.4 / dpi);
    case VERTSIZE: return (int)std::lround(h * 25.4 / dpi);
    case HORZRES:
    case DESKTOPHORZRES: return w;
    case VERTRES:
    case DESKTOPVERTRES: return h;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return -1;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return CC_CIRCLES | CC_PIE | CC_CHORD | CC_ELLIPSES | CC_ROUNDRECT;
    case LINECAPS: return LC_POLYLINE | LC_WIDE | LC_STYLED;
    case POLYGONALCAPS: return PC_POLYGON | PC_RECTANGLE | PC_WINDPOLYGON;
    case TEXTCAPS: return 0;
    case CLIPCAPS: return CP_RECTANGLE | CP_REGION;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel: 36 times the square root of 2 is about 50.9. It has to
    // change together with the two values above.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case VREFRESH: return 60;
    case BLTALIGNMENT: return 0;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    case COLORMGMTCAPS: return 0;
    default: return 0;
  }
}

// ---- access for other engines -----------------------------------------------------------------

BOOL GdiGetDCTarget(HDC hdc, GDI_DC_TARGET* target) {
  // Describes the DC's pixels for code that draws directly. The target holds a bare pointer and
  // does not keep the pixels alive, so it should be fetched anew after a bitmap selection or a
  // resize.
  auto dc = GdiDC(hdc);
  if (!dc || !target) return FALSE;
  CPixelView v = dc->Target();
  if (!v.Valid()) return FALSE;
  target->top = v.top;
  target->pitch = v.pitch;
  target->width = v.width;
  target->height = v.height;
  // A 32-bpp view that is not plain is reported as 0, so a caller must check for 32 before writing
  // pixels in the usual layout.
  target->bpp = v.Is32Plain() ? 32 : (v.bpp == 32 ? 0 : v.bpp);
  target->opaque = v.opaque ? TRUE : FALSE;
  // Needed by the caller, because ToDevice gives points relative to the DC and not to the surface.
  target->origin = dc->m_origin;
  return TRUE;
}

int GdiGetDCClipRects(HDC hdc, RECT* rects, int max) {
  auto dc = GdiDC(hdc);
  if (!dc) return 0;
  const auto& r = dc->Clip().Rects();
  for (int i = 0; i < max && i < (int)r.size(); ++i) rects[i] = r[i];
  // The full count is returned even if fewer were copied, so a call with max 0 tells how much room
  // is needed. The rectangles are in target pixels with the DC's origin already applied.
  return (int)r.size();
}
