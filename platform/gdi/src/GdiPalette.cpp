// Logical palettes. The display is true colour, so selecting and realising only records the
// palette; DIB_PAL_COLORS tables resolve through it.
#include <cstring>

#include "GdiPrivate.h"

namespace {

// The order matters: CreateHalftonePalette puts entries 0 to 9 at the start of its palette and 10
// to 19 at the end.
const PALETTEENTRY kSystem20[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

}  // namespace

// The record is just the number of entries as a WORD; the colours themselves are read with
// GetPaletteEntries.
int CGdiPalette::GetObjectRecord(int cb, void* pv) const {
  if (!pv) return sizeof(WORD);
  if (cb < (int)sizeof(WORD)) return 0;
  WORD n = (WORD)m_entries.size();
  std::memcpy(pv, &n, sizeof n);
  return sizeof(WORD);
}

const std::vector<PALETTEENTRY>& GdiDefaultPaletteEntries() {
  static const std::vector<PALETTEENTRY> entries(kSystem20, kSystem20 + 20);
  return entries;
}

// Registers the palette once and keeps the handle, so GetStockObject and SelectPalette give out
// the same one.
HPALETTE GdiDefaultPalette() {
  static HPALETTE handle = [] {
    auto p = std::make_shared<CGdiPalette>();
    p->m_entries = GdiDefaultPaletteEntries();
    p->MarkStock();
    return static_cast<HPALETTE>(GdiRegisterObject(p));
  }();
  return handle;
}

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<CGdiPalette>();
  p->m_entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(GdiRegisterObject(p));
}

HPALETTE CreateHalftonePalette(HDC hdc) {
  (void)hdc;
  // The 20 static colours at both ends, a 6x6x6 colour cube and a grey ramp between them.
  auto p = std::make_shared<CGdiPalette>();
  // The parts add up to 256 entries: 10 + 216 + 20 + 10. In the cube red varies fastest, so levels
  // (r, g, b) sit at 10 + r + 6 * g + 36 * b.
  p->m_entries.reserve(256);
  for (int i = 0; i < 10; ++i) p->m_entries.push_back(kSystem20[i]);
  const BYTE levels[6] = {0, 51, 102, 153, 204, 255};
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) p->m_entries.push_back({levels[r], levels[g], levels[b], 0});
  // Starts at 226 entries and adds 20 greys, from 1 * 255 / 21 = 12 to 20 * 255 / 21 = 242. Black
  // and white are left out because the static colours already hold them.
  for (int i = 1; p->m_entries.size() < 246; ++i) {
    BYTE v = (BYTE)(i * 255 / 21);
    p->m_entries.push_back({v, v, v, 0});
  }
  for (int i = 10; i < 20; ++i) p->m_entries.push_back(kSystem20[i]);
  return static_cast<HPALETTE>(GdiRegisterObject(p));
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto p = GdiLookup<CGdiPalette>(hpal);
  if (!p) return 0;
  UINT size = (UINT)p->m_entries.size();
  // Without a buffer the call is a size query and ignores the start and the count.
  if (!pPalEntries) return size;
  if (iStart >= size) return 0;
  UINT n = size - iStart;
  // Clamped to what is left: 20 entries asked from 250 in a palette of 256 give 6.
  if (n > cEntries) n = cEntries;
  std::memcpy(pPalEntries, p->m_entries.data() + iStart, n * sizeof(PALETTEENTRY));
  return n;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
  auto p = GdiLookup<CGdiPalette>(hpal);
  // Stock palettes are read-only here, since the default one is shared by every DC without its
  // own. The palette never grows; entries past its end are dropped. A DC holding this palette
  // refers to the same object and sees the new colours.
  if (!p || !pPalEntries || p->IsStock()) return 0;
  UINT size = (UINT)p->m_entries.size();
  if (iStart >= size) return 0;
  UINT n = size - iStart;
  if (n > cEntries) n = cEntries;
  std::memcpy(p->m_entries.data() + iStart, pPalEntries, n * sizeof(PALETTEENTRY));
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  auto p = GdiLookup<CGdiPalette>(h);
  if (!p || p->m_entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first entry is
  // always taken. The strict comparison below keeps the lowest index on a tie.
  int bestDist = 1 << 30;
  for (UINT i = 0; i < p->m_entries.size(); ++i) {
    const PALETTEENTRY& e = p->m_entries[i];
    int dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color), db = e.peBlue - GetBValue(color);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
  (void)bForceBkgd;
  auto dc = GdiDC(hdc);
  auto p = GdiLookup<CGdiPalette>(hPal);
  if (!dc || !p) return nullptr;
  // A DC with no palette selected reports the default one, so the caller gets a handle it can
  // select back.
  HPALETTE old = dc->m_state.hPalette ? dc->m_state.hPalette : GdiDefaultPalette();
  dc->m_state.hPalette = hPal;
  // The shared pointer keeps the palette alive for the DC even after its handle is deleted.
  dc->m_state.palette = p;
  return old;
}

UINT RealizePalette(HDC hdc) {
  // A true-colour device maps no entries into a system palette.
  return GdiDC(hdc) ? 0 : GDI_ERROR;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  (void)hdc;
  (void)iStart;
  (void)cEntries;
  (void)pPalEntries;
  return 0;  // no system palette on a true-colour display
}
