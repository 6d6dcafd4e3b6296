// Bitmaps and DIB sections: one pixel-owning object behind HBITMAP, so drawing through a DC on a
// DIB section changes the bits the program holds.
#include <cstdlib>
#include <cstring>

#include "GdiPrivate.h"

namespace {

// Held in 64 bits, since 2^31 doesn't fit a 32-bit int. Allocate and GdiParseDibFormat both
// compare with "greater than", so an image of exactly 2^31 bytes still passes.
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 31;

// Rounds a row up to whole 32-bit units, the row layout of a DIB. Three pixels at 24 bpp are 72
// bits: (72 + 31) / 32 = 3 units, so 12 bytes.
int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }
// Rounds up to 16-bit units instead, the layout GetBitmapBits and SetBitmapBits exchange with
// callers. The same 72 bits give (72 + 15) / 16 = 4 units after the whole-unit division is 5, so
// 10 bytes, two less than the stored DIB row.
int DdbStride(int width, int bpp) { return ((width * bpp + 15) / 16) * 2; }

// RGBQUAD lists blue first, so {0, 0, 128, 0} is dark red. The order is significant because 4-bpp
// pixels are indices into this array.
const RGBQUAD kVga16[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};

// The colour table a DDB of a palette depth uses.
std::vector<RGBQUAD> DdbColors(int bpp) {
  // Stays empty above 8 bpp, where pixels carry their own colour; callers can assign the result
  // without testing the depth.
  std::vector<RGBQUAD> c;
  if (bpp == 1) {
    c = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (bpp == 4) {
    c.assign(kVga16, kVga16 + 16);
  } else if (bpp == 8) {
    // The halftone palette exists just long enough to be copied. PALETTEENTRY starts with red and
    // RGBQUAD with blue, so the entries are rebuilt field by field below; a raw memory copy would
    // swap the two channels.
    HPALETTE h = CreateHalftonePalette(nullptr);
    PALETTEENTRY pe[256];
    GetPaletteEntries(h, 0, 256, pe);
    DeleteObject(h);
    for (auto& e : pe) c.push_back({e.peBlue, e.peGreen, e.peRed, 0});
  }
  return c;
}

HBITMAP Register(std::shared_ptr<CGdiBitmap> bmp) { return static_cast<HBITMAP>(GdiRegisterObject(std::move(bmp))); }

// A view over caller memory in a parsed DIB format.
CPixelView ExternalView(const CDibFormat& f, void* bits) {
  // The view borrows both the bits and f.colors, so f must outlive it. A bottom-up image starts at
  // its last row in memory and steps backwards: with height 3 and stride 8, top is bits + 16 and
  // the pitch is -8, which puts row 2 at bits + 0. Code using the view can then count rows from
  // the top in either orientation.
  CPixelView v;
  v.width = f.width;
  v.height = f.height;
  v.bpp = f.bpp;
  v.pitch = f.topDown ? f.stride : -(ptrdiff_t)f.stride;
  v.top = f.topDown ? static_cast<BYTE*>(bits) : static_cast<BYTE*>(bits) + (size_t)(f.height - 1) * f.stride;
  if (f.compression == BI_BITFIELDS) std::memcpy(v.masks, f.masks, sizeof v.masks);
  v.colors = f.colors.data();
  v.colorCount = (int)f.colors.size();
  return v;
}

// Blocks of large bitmaps: a program that makes and deletes a frame-sized bitmap for every frame
// (a screen capture) gets the last one's memory back instead of fresh pages to fault in.
struct CBlockPool {
  // Blocks under 1 MiB bypass the pool and go straight to the C allocator. TakeBlock and GiveBlock
  // must test the same limit.
  static constexpr size_t kSmallest = size_t(1) << 20;
  static constexpr size_t kKept = 4;
  std::mutex lock;
  // Pairs of size and pointer, oldest first. The pool owns these blocks until TakeBlock hands one
  // out; access needs the lock.
  std::vector<std::pair<size_t, BYTE*>> blocks;
};
CBlockPool& BlockPool() {
  // Allocated once and never deleted, so a bitmap destroyed while the program's static objects are
  // being torn down can still return its block here.
  static CBlockPool* pool = new CBlockPool;
  return *pool;
}

BYTE* TakeBlock(size_t bytes) {
  // Reuse needs an exact size match, which suits repeated bitmaps of one size. A reused block
  // still holds its former pixels, so the caller has to clear it.
  if (bytes >= CBlockPool::kSmallest) {
    CBlockPool& pool = BlockPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    for (auto it = pool.blocks.begin(); it != pool.blocks.end(); ++it)
      if (it->first == bytes) {
        BYTE* p = it->second;
        pool.blocks.erase(it);
        return p;
      }
  }
  // aligned_alloc expects a size that is a multiple of the alignment; Allocate rounds to 64 for
  // this reason. It returns null when memory runs out, and Allocate checks for that.
  return static_cast<BYTE*>(std::aligned_alloc(64, bytes));
}

// The size must be the one given to TakeBlock, because the pool files the block under it and later
// hands it out as that large. Null is accepted and ignored.
void GiveBlock(BYTE* p, size_t bytes) {
  if (!p) return;
  if (bytes >= CBlockPool::kSmallest) {
    CBlockPool& pool = BlockPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    // With four blocks already kept, the oldest is freed first, so the block just returned is the
    // one most likely to be reused.
    if (pool.blocks.size() == CBlockPool::kKept) {
      std::free(pool.blocks.front().second);
      pool.blocks.erase(pool.blocks.begin());
    }
    pool.blocks.emplace_back(bytes, p);
    return;
  }
  std::free(p);
}

}  // namespace

// ---- CGdiBitmap -------------------------------------------------------------------------------

CGdiBitmap::~CGdiBitmap() { GiveBlock(m_bits, m_bytes); }

// Replaces the pixel memory and the geometry together. On failure the bitmap keeps its earlier
// block and fields, since nothing is assigned until the new block exists. Orientation, compression
// and colour table are left for the caller to set.
bool CGdiBitmap::Allocate(int width, int height, int bpp) {
  if (width <= 0 || height <= 0) return false;
  // The cast makes the multiplication 64-bit: 100,000,000 pixels at 32 bpp are 3.2 billion bits,
  // more than an int holds.
  int64_t stride = ((int64_t)width * bpp + 31) / 32 * 4;
  int64_t bytes = stride * height;
  if (stride > INT32_MAX || bytes > kMaxBitmapBytes) return false;
  // Rounds up to a multiple of 64 for TakeBlock, so 100 bytes become 128. The rounded size is also
  // what m_bytes must remember for GiveBlock.
  size_t alloc = ((size_t)bytes + 63) / 64 * 64;
  BYTE* p = TakeBlock(alloc);
  if (!p) return false;
  // Required even though the block may be new to this bitmap: pooled memory carries old pixels.
  // Every bitmap therefore starts as zeros.
  std::memset(p, 0, alloc);
  // The old block goes back under its old size, so this has to come before m_bytes is overwritten.
  GiveBlock(m_bits, m_bytes);
  m_bits = p;
  m_bytes = alloc;
  m_width = width;
  m_height = height;
  m_bpp = bpp;
  m_stride = (int)stride;
  return true;
}

// Returns pointers into this object, not copies: the pixels and the colour table must stay in
// place while the view is in use. As in ExternalView, a bottom-up bitmap gets a negative pitch.
CPixelView CGdiBitmap::View() const {
  CPixelView v;
  v.width = m_width;
  v.height = m_height;
  v.bpp = m_bpp;
  v.pitch = m_topDown ? m_stride : -(ptrdiff_t)m_stride;
  v.top = m_topDown ? m_bits : m_bits + (size_t)(m_height - 1) * m_stride;
  if (m_compression == BI_BITFIELDS) std::memcpy(v.masks, m_masks, sizeof v.masks);
  v.colors = m_colors.data();
  v.colorCount = (int)m_colors.size();
  return v;
}

// A null buffer asks for the size needed. A DIB section fills a DIBSECTION when cb has room for
// one and falls back to a plain BITMAP when it doesn't; a buffer too small even for that gets 0
// and is left untouched.
int CGdiBitmap::GetObjectRecord(int cb, void* pv) const {
  if (!pv) return m_dib ? (int)sizeof(DIBSECTION) : (int)sizeof(BITMAP);
  BITMAP bm = {};
  bm.bmType = 0;
  bm.bmWidth = m_width;
  bm.bmHeight = m_height;
  // A DDB reports the 16-bit row size, matching GetBitmapBits, although its rows are stored at the
  // 32-bit stride.
  bm.bmWidthBytes = m_dib ? m_stride : DdbStride(m_width, m_bpp);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = (WORD)m_bpp;
  // Just DIB sections expose their pixel address; for a DDB the caller has to copy bits through
  // the functions below.
  bm.bmBits = m_dib ? m_bits : nullptr;
  if (m_dib && cb >= (int)sizeof(DIBSECTION)) {
    DIBSECTION ds = {};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = m_width;
    // The sign carries the orientation: a negative height means the first row in memory is the top
    // one.
    ds.dsBmih.biHeight = m_topDown ? -m_height : m_height;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = (WORD)m_bpp;
    ds.dsBmih.biCompression = m_compression;
    ds.dsBmih.biSizeImage = (DWORD)m_stride * m_height;
    ds.dsBmih.biXPelsPerMeter = m_xPels;
    ds.dsBmih.biYPelsPerMeter = m_yPels;
    ds.dsBmih.biClrUsed = m_bpp <= 8 ? (DWORD)m_colors.size() : 0;
    ds.dsBmih.biClrImportant = ds.dsBmih.biClrUsed;
    if (m_compression == BI_BITFIELDS) std::memcpy(ds.dsBitfields, m_masks, sizeof ds.dsBitfields);
    std::memcpy(pv, &ds, sizeof ds);
    return sizeof(DIBSECTION);
  }
  if (cb < (int)sizeof(BITMAP)) return 0;
  std::memcpy(pv, &bm, sizeof bm);
  return sizeof(BITMAP);
}

// ---- formats ----------------------------------------------------------------------------------

bool GdiParseDibFormat(const BITMAPINFO* pbmi, UINT usage, HDC hdc, bool forCreate, CDibFormat* out) {
  // Works on a local CDibFormat and moves it to *out at the very end, so a rejected header leaves
  // the caller's structure unchanged.
  if (!pbmi || !out) return false;
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return false;
  // INT32_MIN is refused because it has no positive counterpart, and the negation that yields the
  // height below would overflow.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  if (h.biPlanes != 1) return false;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  CDibFormat f;
  f.width = h.biWidth;
  f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  f.topDown = h.biHeight < 0;
  f.bpp = bpp;
  f.compression = h.biCompression;
  if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    // A V4 or longer header contains the masks as fields. With a shorter one they follow directly
    // after biSize bytes, where a palette image would have its colour table.
    if (h.biSize >= sizeof(BITMAPV4HEADER)) {
      const BITMAPV4HEADER* v4 = reinterpret_cast<const BITMAPV4HEADER*>(pbmi);
      f.masks[0] = v4->bV4RedMask;
      f.masks[1] = v4->bV4GreenMask;
      f.masks[2] = v4->bV4BlueMask;
    } else {
      std::memcpy(f.masks, reinterpret_cast<const BYTE*>(pbmi) + h.biSize, sizeof f.masks);
    }
    if (!f.masks[0] || !f.masks[1] || !f.masks[2]) return false;
  } else if (h.biCompression != BI_RGB) {
    // RLE, JPEG, PNG and private codes have no drawable layout here.
    (void)forCreate;
    return false;
  }
  int64_t stride = ((int64_t)f.width * bpp + 31) / 32 * 4;
  // The stride test comes first, so the product in the second test involves two 32-bit quantities
  // and cannot overflow 64 bits.
  if (stride > INT32_MAX || stride * f.height > kMaxBitmapBytes) return false;
  f.stride = (int)stride;
  if (bpp <= 8) {
    int max = 1 << bpp;
    // Compared unsigned: a count of 2^31 or more must not turn negative.
    int n = h.biClrUsed && h.biClrUsed < (DWORD)max ? (int)h.biClrUsed : max;
    const BYTE* table = reinterpret_cast<const BYTE*>(pbmi) + h.biSize;
    // Sized for every possible index, not just the n supplied, so a pixel beyond the caller's
    // entries finds black instead of running off the table.
    f.colors.assign(max, RGBQUAD{0, 0, 0, 0});
    // In this mode the table holds 16-bit indices into the palette selected in the DC, or into the
    // default palette when there is no DC or no palette. An index past the palette's end leaves
    // its entry black.
    if (usage == DIB_PAL_COLORS) {
      std::vector<PALETTEENTRY> pal = GdiDefaultPaletteEntries();
      if (auto dc = GdiDC(hdc); dc && dc->m_state.palette) pal = dc->m_state.palette->m_entries;
      const WORD* idx = reinterpret_cast<const WORD*>(table);
      for (int i = 0; i < n; ++i) {
        if (idx[i] < pal.size()) {
          const PALETTEENTRY& e = pal[idx[i]];
          f.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
      }
    } else if (usage == DIB_RGB_COLORS) {
      std::memcpy(f.colors.data(), table, (size_t)n * sizeof(RGBQUAD));
      for (auto& c : f.colors) c.rgbReserved = 0;
    } else {
      return false;
    }
  } else if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) {
    // There is no colour table above 8 bpp, but an unknown usage value is still refused, as it is
    // for palette images.
    return false;
  }
  *out = std::move(f);
  return true;
}

// ---- creation ---------------------------------------------------------------------------------

std::shared_ptr<CGdiBitmap> GdiDefaultBitmap() {
  // Built on first use, by one thread, as C++ guarantees for local statics. It is a single black
  // monochrome pixel, and the stock mark makes SetBitmapBits refuse it.
  static std::shared_ptr<CGdiBitmap> stock = [] {
    auto b = std::make_shared<CGdiBitmap>();
    b->Allocate(1, 1, 1);
    b->m_colors = DdbColors(1);
    b->MarkStock();
    return b;
  }();
  return stock;
}

HBITMAP GdiDefaultBitmapHandle() {
  // Registered once, so the handle is the same on every call; CreateBitmap and CreateDIBitmap rely
  // on this when they compare against it.
  static HBITMAP handle = Register(GdiDefaultBitmap());
  return handle;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset) {
  // Cleared before any check, so each failing return leaves the caller with null and not a stale
  // pointer.
  if (ppvBits) *ppvBits = nullptr;
  CDibFormat f;
  // File-mapping sections are not supported: refuse rather than hand out private memory.
  if (hSection || offset || !GdiParseDibFormat(pbmi, usage, hdc, true, &f)) {
    if (pbmi)
      GdiTrace("CreateDIBSection refused: %ldx%ld, %u bpp, compression %u, section %p", (long)pbmi->bmiHeader.biWidth,
               (long)pbmi->bmiHeader.biHeight, pbmi->bmiHeader.biBitCount, pbmi->bmiHeader.biCompression, hSection);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bmp = std::make_shared<CGdiBitmap>();
  if (!bmp->Allocate(f.width, f.height, f.bpp)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Allocate set just the size, depth and stride. These fields complete the description and must
  // be in place before the handle is registered and others can find the bitmap.
  bmp->m_dib = true;
  bmp->m_topDown = f.topDown;
  bmp->m_compression = f.compression;
  std::memcpy(bmp->m_masks, f.masks, sizeof f.masks);
  bmp->m_colors = std::move(f.colors);
  bmp->m_xPels = pbmi->bmiHeader.biXPelsPerMeter;
  bmp->m_yPels = pbmi->bmiHeader.biYPelsPerMeter;
  // This is the lowest address of the block in either orientation, so for a bottom-up section it
  // points at the bottom row. The memory belongs to the bitmap and goes back with it.
  if (ppvBits) *ppvBits = bmp->m_bits;
  return Register(std::move(bmp));
}

// A zero width or height yields the shared 1x1 stock bitmap instead of an error, so callers must
// check for that handle before writing pixels. Negative sizes fail.
static HBITMAP CreateDdb(int width, int height, int bpp) {
  if (width == 0 || height == 0) return GdiDefaultBitmapHandle();
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bmp = std::make_shared<CGdiBitmap>();
  if (!bmp->Allocate(width, height, bpp)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bmp->m_colors = DdbColors(bpp);
  return Register(std::move(bmp));
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  UINT bpp = nPlanes * nBitCount;
  if (nPlanes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = CreateDdb(nWidth, nHeight, (int)bpp);
  // The stock bitmap is shared and must not receive the caller's bits. The byte count assumes rows
  // packed to 16 bits: a 3x2 bitmap at 24 bpp reads 2 * 10 = 20 bytes.
  if (h && lpBits && h != GdiDefaultBitmapHandle())
    SetBitmapBits(h, (DWORD)DdbStride(nWidth, (int)bpp) * nHeight, lpBits);
  return h;
}

// bmWidthBytes is not consulted; the rows behind bmBits are read at the 16-bit packed stride
// computed from width and depth.
HBITMAP CreateBitmapIndirect(const BITMAP* pbm) {
  if (!pbm) return nullptr;
  return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  // A null DC is allowed and left to GdiCompatibleDepth; a non-null handle that isn't a DC is the
  // error.
  if (hdc && !GdiDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return CreateDdb(cx, cy, GdiCompatibleDepth(hdc));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits, const BITMAPINFO* pbmi,
                       UINT iUsage) {
  if (!pbmih) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int w = pbmih->biWidth;
  int h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  HBITMAP bmp = CreateDdb(w, h, GdiCompatibleDepth(hdc));
  // pbmih supplies the size of the new bitmap, pbmi the layout of the bits. Without CBM_INIT, or
  // with either pointer null, the bitmap stays zeroed.
  if (bmp && (flInit & CBM_INIT) && pjBits && pbmi && bmp != GdiDefaultBitmapHandle()) {
    // When no scan could be copied the new bitmap is deleted here, since the caller gets null and
    // could not free it.
    if (SetDIBits(hdc, bmp, 0, (UINT)h, pjBits, pbmi, iUsage) == 0) {
      DeleteObject(bmp);
      return nullptr;
    }
  }
  return bmp;
}

// ---- bits -------------------------------------------------------------------------------------

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  auto bmp = GdiLookup<CGdiBitmap>(hbm);
  if (!bmp || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  // Query form: no buffer and a zero bit count ask for the bitmap's own format. The height is
  // reported as positive whatever the stored orientation.
  if (!lpvBits && h.biBitCount == 0) {
    h.biWidth = bmp->m_width;
    h.biHeight = bmp->m_height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bmp->m_bpp;
    h.biCompression = bmp->m_compression;
    h.biSizeImage = (DWORD)DibStride(bmp->m_width, bmp->m_bpp) * bmp->m_height;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    // The masks go right behind the header, so the caller's structure needs space for them even in
    // this query.
    if (bmp->m_compression == BI_BITFIELDS)
      std::memcpy(reinterpret_cast<BYTE*>(lpbmi) + h.biSize, bmp->m_masks, sizeof bmp->m_masks);
    return bmp->m_height;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The colour table the caller receives: the bitmap's own at its depth, else the default one.
  std::vector<RGBQUAD> table;
  if (bpp <= 8) {
    if (bmp->m_bpp == bpp && !bmp->m_colors.empty())
      table = bmp->m_colors;
    else
      table = DdbColors(bpp);
    // The caller's table is written in full, so it needs room for 2, 16 or 256 entries. Entries
    // the bitmap lacks are padded with zeros.
    table.resize((size_t)1 << bpp);
    if (usage == DIB_RGB_COLORS) {
      std::memcpy(lpbmi->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    } else {
      // For palette usage the table is a plain identity list of 16-bit indices: 0, 1, 2 and so on.
      WORD* idx = reinterpret_cast<WORD*>(lpbmi->bmiColors);
      for (size_t i = 0; i < table.size(); ++i) idx[i] = (WORD)i;
    }
  } else if (bpp == 16 && h.biCompression == BI_BITFIELDS) {
    const DWORD* m = reinterpret_cast<const DWORD*>(lpbmi->bmiColors);
    // Masks supplied by the caller are kept; a zero first mask selects the 5-6-5 layout.
    if (!m[0]) {
      DWORD def[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(lpbmi->bmiColors, def, sizeof def);
    }
  } else if (bpp == 32 && h.biCompression == BI_BITFIELDS) {
    DWORD def[3] = {0xFF0000, 0xFF00, 0xFF};
    std::memcpy(lpbmi->bmiColors, def, sizeof def);
  }
  int width = h.biWidth;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  h.biSizeImage = (DWORD)DibStride(width, bpp) * height;
  // With a bit count set but no buffer, the caller wants the colour table and image size just
  // filled in, and no pixels are touched.
  if (!lpvBits) return bmp->m_height;
  if (h.biPlanes != 1) h.biPlanes = 1;

  CDibFormat f;
  f.width = width;
  f.height = height;
  f.topDown = h.biHeight < 0;
  f.bpp = bpp;
  f.compression = h.biCompression;
  if (f.compression == BI_BITFIELDS) std::memcpy(f.masks, lpbmi->bmiColors, sizeof f.masks);
  // The destination view points into f.colors, so f has to stay in scope until the copy loop is
  // done.
  f.colors = table;
  f.stride = DibStride(width, bpp);
  CPixelView dst = ExternalView(f, lpvBits);
  CPixelView src = bmp->View();
  (void)hdc;
  // Scan lines count from the bottom row of the bitmap.
  int copied = 0;
  // The narrower width wins; extra columns in a wider destination are left as they were.
  int w = width < src.width ? width : src.width;
  std::vector<DWORD> line(w > 0 ? w : 1);
  for (UINT i = 0; i < cLines; ++i) {
    int scan = (int)(start + i);  // from the bottom
    if (scan >= src.height || scan >= height) break;
    // In a bottom-up buffer scan 0 is the last row on both sides: reading a 10-row bitmap through
    // a 4-row header pairs source row 9 with destination row 3.
    int srcRow = src.height - 1 - scan;
    int dstRow = height - 1 - scan;
    if (f.topDown) {
      srcRow = scan;
      dstRow = scan;
    }
    src.ReadRow(0, srcRow, w, line.data());
    dst.WriteRow(0, dstRow, w, line.data());
    ++copied;
  }
  return copied;
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  auto bmp = GdiLookup<CGdiBitmap>(hbm);
  CDibFormat f;
  if (!bmp || !lpBits || !GdiParseDibFormat(lpbmi, ColorUse, hdc, false, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The view type holds a non-const pointer, hence the cast; this view is just read from.
  CPixelView src = ExternalView(f, const_cast<void*>(lpBits));
  CPixelView dst = bmp->View();
  int w = f.width < dst.width ? f.width : dst.width;
  std::vector<DWORD> line(w > 0 ? w : 1);
  int copied = 0;
  for (UINT i = 0; i < cLines; ++i) {
    int scan = (int)(start + i);
    // Stops at the shorter of the two images, so the return value counts the scans really copied
    // and may be below cLines.
    if (scan >= f.height || scan >= dst.height) break;
    int srcRow = f.topDown ? scan : f.height - 1 - scan;
    int dstRow = f.topDown ? scan : dst.height - 1 - scan;
    src.ReadRow(0, srcRow, w, line.data());
    // A DIB without alpha arrives opaque in 32-bit destinations' unused byte as zero, as GDI does.
    if (f.bpp != 32)
      for (auto& p : line) p &= 0x00FFFFFF;
    dst.WriteRow(0, dstRow, w, line.data());
    ++copied;
  }
  return copied;
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
  auto bmp = GdiLookup<CGdiBitmap>(hbit);
  if (!bmp) return 0;
  // Rows are handed out at the 16-bit stride, without the extra padding of the stored rows. A null
  // buffer returns the total size.
  int rowBytes = DdbStride(bmp->m_width, bmp->m_bpp);
  LONG total = (LONG)rowBytes * bmp->m_height;
  if (!lpvBits) return total;
  if (cb < 0) return 0;
  LONG done = 0;
  BYTE* out = static_cast<BYTE*>(lpvBits);
  for (int y = 0; y < bmp->m_height && done < cb; ++y) {
    LONG n = rowBytes;
    // The last row may be cut short: with 10-byte rows and cb = 15, the loop copies 10 bytes and
    // then 5.
    if (n > cb - done) n = cb - done;
    std::memcpy(out + done, bmp->RowPtr(y), (size_t)n);
    done += n;
  }
  return done;
}

LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
  auto bmp = GdiLookup<CGdiBitmap>(hbm);
  if (!bmp || !pvBits || bmp->IsStock()) return 0;
  int rowBytes = DdbStride(bmp->m_width, bmp->m_bpp);
  LONG done = 0;
  const BYTE* in = static_cast<const BYTE*>(pvBits);
  for (int y = 0; y < bmp->m_height && (DWORD)done < cb; ++y) {
    LONG n = rowBytes;
    // The comparison is unsigned because cb is a DWORD. The loop condition keeps done below cb, so
    // the subtraction cannot wrap.
    if ((DWORD)n > cb - (DWORD)done) n = (LONG)(cb - (DWORD)done);
    std::memcpy(bmp->RowPtr(y), in + done, (size_t)n);
    done += n;
  }
  return done;
}

BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize) {
  auto bmp = GdiLookup<CGdiBitmap>(hbit);
  if (!bmp || !lpsize) return FALSE;
  *lpsize = bmp->m_dimension;
  return TRUE;
}

BOOL SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz) {
  auto bmp = GdiLookup<CGdiBitmap>(hbm);
  if (!bmp) return FALSE;
  // The old value is handed out before it is overwritten. The dimension is a stored note for the
  // program; setting it doesn't resize the pixels.
  if (lpsz) *lpsz = bmp->m_dimension;
  bmp->m_dimension = {w, h};
  return TRUE;
}

BOOL GdiFlush() { return TRUE; }

// ---- colour tables ----------------------------------------------------------------------------

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
  auto dc = GdiDC(hdc);
  if (!dc || !prgbq || !dc->m_state.bitmap) return 0;
  const CGdiBitmap& bmp = *dc->m_state.bitmap;
  if (!bmp.m_dib || bmp.m_bpp > 8 || iStart >= bmp.m_colors.size()) return 0;
  // The check above guarantees iStart is inside the table, so this cannot wrap. From a 256-entry
  // table, iStart 250 with cEntries 10 returns 6 entries.
  UINT n = (UINT)bmp.m_colors.size() - iStart;
  if (n > cEntries) n = cEntries;
  std::memcpy(prgbq, bmp.m_colors.data() + iStart, n * sizeof(RGBQUAD));
  return n;
}

UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
  auto dc = GdiDC(hdc);
  if (!dc || !prgbq || !dc->m_state.bitmap) return 0;
  CGdiBitmap& bmp = *dc->m_state.bitmap;
  if (!bmp.m_dib || bmp.m_bpp > 8 || iStart >= bmp.m_colors.size()) return 0;
  UINT n = (UINT)bmp.m_colors.size() - iStart;
  if (n > cEntries) n = cEntries;
  // Written in place without resizing, so colour pointers in existing views stay valid. The pixel
  // indices don't change; they just resolve to the new colours from now on.
  std::memcpy(bmp.m_colors.data() + iStart, prgbq, n * sizeof(RGBQUAD));
  return n;
}
