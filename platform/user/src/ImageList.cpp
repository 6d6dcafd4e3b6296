// Image lists: images kept as 32-bit straight-alpha pixels, drawn by alpha blending.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "UserPrivate.h"
#include "WinGdi.h"
#include "WinImageList.h"
#include "WinMenu.h"

namespace {

// Keeps image lists in a map by handle, under one lock, each image an array of straight-alpha
// pixels. Bitmaps pass through ReadBitmap and then Cut or FromIcon, which fold any mask into the
// pixels as zero, so no separate mask is stored. Drawing and icon export copy one image out under
// the lock and do their GDI work on the copy. The lock is not recursive, so functions here that
// call other entry points must not hold it.
struct CImageList {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF bk = CLR_NONE;
  // Drawing and export index these arrays by cx and cy without a size check, so each must hold
  // exactly cx * cy pixels.
  std::vector<std::vector<DWORD>> images;  // cx * cy pixels each, 0xAARRGGBB top-down
};

std::mutex g_imageListLock;
std::map<HIMAGELIST, std::unique_ptr<CImageList>> g_lists;
// Handles are counter values, not pointers, and are not reused after a destroy, so a stale one is
// simply not found.
uintptr_t g_next = 0x5E0010;

// Call with g_imageListLock held, and use the result only while it stays held: ImageList_Destroy
// frees the list under the same lock.
CImageList* ListLocked(HIMAGELIST h) {
  auto it = g_lists.find(h);
  if (it == g_lists.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// The bitmap's pixels as top-down 32-bit values; `alpha` tells whether a 32-bit bitmap had any.
bool ReadBitmap(HBITMAP bmp, std::vector<DWORD>* px, int* w, int* h, bool* alpha) {
  BITMAP bm{};
  if (!bmp || !GetObjectW(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
  *w = bm.bmWidth;
  *h = std::abs(bm.bmHeight);
  // Caps the buffer at 65536 * 16384 = 2^30 pixels.
  if (*w > 65536 || *h > 16384) return false;
  BITMAPINFO bmi{};
  // The negative height asks for top-down rows, so row 0 is the top whichever way the bitmap is
  // stored.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), *w, -*h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  px->assign(static_cast<size_t>(*w) * *h, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bmp, 0, static_cast<UINT>(*h), px->data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines <= 0) return false;
  *alpha = false;
  // One nonzero top byte is enough. A 32-bit bitmap whose top bytes are all zero counts as having
  // no alpha, and the callers then treat it as opaque rather than invisible.
  if (bm.bmBitsPixel == 32)
    for (DWORD p : *px)
      if (p >> 24) {
        *alpha = true;
        break;
      }
  return true;
}

// Cuts a bitmap (and mask or mask colour) into images of the list's size.
std::vector<std::vector<DWORD>> Cut(const CImageList& l, HBITMAP image, HBITMAP mask, COLORREF maskColor,
                                    bool useColor) {
  std::vector<std::vector<DWORD>> out;
  std::vector<DWORD> px, mpx;
  int w, h, mw = 0, mh = 0;
  bool alpha, malpha;
  if (!ReadBitmap(image, &px, &w, &h, &alpha)) return out;
  bool haveMask = (l.flags & ILC_MASK) && mask && ReadBitmap(mask, &mpx, &mw, &mh, &malpha);
  // Only whole images count: a strip 70 wide with cx 16 gives 4, and the last 6 columns are
  // ignored. A bitmap narrower than cx gives none, which the callers report as failure.
  int count = w / l.cx;
  for (int n = 0; n < count; ++n) {
    std::vector<DWORD> img(static_cast<size_t>(l.cx) * l.cy, 0);
    // Rows the bitmap does not reach stay zero, that is clear; rows beyond cy are ignored.
    for (int y = 0; y < l.cy && y < h; ++y)
      for (int x = 0; x < l.cx; ++x) {
        int sx = n * l.cx + x;
        DWORD p = px[static_cast<size_t>(y) * w + sx];
        if (!alpha) p |= 0xFF000000u;
        if (l.flags & ILC_MASK) {
          bool clear = false;
          // A COLORREF has red in the low byte and the pixels have blue there, so the channels are
          // swapped first: 0x0080FF matches pixel 0xFF8000.
          if (useColor)
            clear = (p & 0xFFFFFFu) == ((static_cast<DWORD>(GetRValue(maskColor)) << 16) |
                                        (static_cast<DWORD>(GetGValue(maskColor)) << 8) | GetBValue(maskColor));
          // Any mask pixel that is not black clears the image pixel. Image pixels outside a
          // smaller mask are kept.
          if (haveMask && sx < mw && y < mh) clear = (mpx[static_cast<size_t>(y) * mw + sx] & 0xFFFFFF) != 0;
          if (clear) p = 0;
        }
        img[static_cast<size_t>(y) * l.cx + x] = p;
      }
    out.push_back(std::move(img));
  }
  return out;
}

// Converts an icon to one image of the list's size, scaling if needed. On failure the result is
// empty and *ok is false.
std::vector<DWORD> FromIcon(const CImageList& l, HICON icon, bool* ok) {
  *ok = false;
  ICONINFO ii{};
  if (!GetIconInfo(icon, &ii)) return {};
  std::vector<DWORD> color, mask;
  int w = 0, h = 0, mw = 0, mh = 0;
  bool alpha = false, malpha;
  bool haveColor = ii.hbmColor && ReadBitmap(ii.hbmColor, &color, &w, &h, &alpha);
  bool haveMask = ReadBitmap(ii.hbmMask, &mask, &mw, &mh, &malpha);
  // GetIconInfo creates these bitmaps for the caller, who must delete them; their pixels are
  // already read.
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (!haveMask) return {};
  if (!haveColor) {
    // A monochrome icon: the AND mask over the XOR image in one bitmap.
    w = mw;
    h = mh / 2;
    // A 32 x 64 bitmap gives h = 32: the lower 32 rows become the colour, then the mask is cut to
    // the upper 32. The copy must come before the cut.
    color.assign(mask.begin() + static_cast<std::ptrdiff_t>(w) * h, mask.end());
    mask.resize(static_cast<size_t>(w) * h);
  }
  std::vector<DWORD> img(static_cast<size_t>(l.cx) * l.cy, 0);
  for (int y = 0; y < l.cy; ++y)
    for (int x = 0; x < l.cx; ++x) {
      // Nearest-pixel scaling: from 32 wide to 16, x = 5 reads column 10; from 16 wide to 32 it
      // reads column 2.
      int sx = x * w / l.cx, sy = y * h / l.cy;
      size_t s = static_cast<size_t>(sy) * w + sx;
      DWORD p = color[s];
      // An icon with its own alpha ignores the mask; otherwise the mask alone decides between
      // clear and opaque.
      if (!alpha) p = (mask[s] & 0xFFFFFF) ? 0 : (p | 0xFF000000u);
      img[static_cast<size_t>(y) * l.cx + x] = p;
    }
  *ok = true;
  return img;
}

// weightB is out of 256: Mix(200, 100, 64) is (200 * 192 + 100 * 64) >> 8 = 175.
BYTE Mix(BYTE a, BYTE b, int weightB) { return static_cast<BYTE>((a * (256 - weightB) + b * weightB) >> 8); }

}  // namespace

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_unique<CImageList>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  // cInitial only reserves room; the list starts empty. The clamp keeps a negative count from
  // turning into a huge size.
  l->images.reserve(static_cast<size_t>(std::clamp(cInitial, 0, 1024)));
  std::lock_guard<std::mutex> g(g_imageListLock);
  HIMAGELIST h = reinterpret_cast<HIMAGELIST>(g_next);
  g_next += 4;
  g_lists[h] = std::move(l);
  return h;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  return g_lists.erase(h) ? TRUE : FALSE;
}

// Returns the index of the first image added. A 64-wide strip added to a 16-wide list that holds 3
// images fills indices 3 to 6 and returns 3.
int WINAPI ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l) return -1;
  auto imgs = Cut(*l, image, mask, 0, false);
  if (imgs.empty()) return -1;
  int first = static_cast<int>(l->images.size());
  for (auto& i : imgs) l->images.push_back(std::move(i));
  return first;
}

// The colour has an effect only in a list created with ILC_MASK; Cut ignores it otherwise.
int WINAPI ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF crMask) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l) return -1;
  auto imgs = Cut(*l, image, nullptr, crMask, true);
  if (imgs.empty()) return -1;
  int first = static_cast<int>(l->images.size());
  for (auto& i : imgs) l->images.push_back(std::move(i));
  return first;
}

// Index -1 appends. The image is built before the list is touched, so a failed conversion changes
// nothing.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l || i < -1 || i >= static_cast<int>(l->images.size())) return -1;
  bool ok;
  std::vector<DWORD> img = FromIcon(*l, icon, &ok);
  if (!ok) return -1;
  if (i == -1) {
    l->images.push_back(std::move(img));
    return static_cast<int>(l->images.size()) - 1;
  }
  l->images[static_cast<size_t>(i)] = std::move(img);
  return i;
}

BOOL WINAPI ImageList_Replace(HIMAGELIST h, int i, HBITMAP image, HBITMAP mask) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  auto imgs = Cut(*l, image, mask, 0, false);
  if (imgs.empty()) return FALSE;
  // Only the first image of a wider bitmap is used.
  l->images[static_cast<size_t>(i)] = std::move(imgs[0]);
  return TRUE;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST h, int i) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l) return FALSE;
  if (i == -1) {
    l->images.clear();
    return TRUE;
  }
  if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // Later images move down by one, so indices kept by callers change.
  l->images.erase(l->images.begin() + i);
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l || count > 65536) return FALSE;
  // Growing adds fully clear images of the right size; shrinking drops images from the end.
  l->images.resize(count, std::vector<DWORD>(static_cast<size_t>(l->cx) * l->cy, 0));
  return TRUE;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

BOOL WINAPI ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  if (!l || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return FALSE;
  l->cx = cx;
  l->cy = cy;
  // The stored arrays have the old dimensions and would be misread with the new ones, so the list
  // is emptied.
  l->images.clear();
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST h, COLORREF bk) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  // CLR_NONE is also a new list's colour, so only the last error tells a bad handle apart.
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = bk;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(g_imageListLock);
  CImageList* l = ListLocked(h);
  return l ? l->bk : CLR_NONE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST h, int i, HDC dc, int x, int y, UINT style) {
  // Zero extents mean full size, and CLR_DEFAULT picks the list's background and the system
  // highlight colour.
  return ImageList_DrawEx(h, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST h, int i, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
                             UINT style) {
  std::vector<DWORD> img;
  int cx, cy;
  COLORREF listBk;
  {
    std::lock_guard<std::mutex> g(g_imageListLock);
    CImageList* l = ListLocked(h);
    if (!l || i < 0 || i >= static_cast<int>(l->images.size()) || !dc) return FALSE;
    // Copied so that another thread may change or destroy the list while this one draws.
    img = l->images[static_cast<size_t>(i)];
    cx = l->cx;
    cy = l->cy;
    listBk = l->bk;
  }
  // The extents can only crop, from the top left: for cx = 16, dx = 10 gives 10, while 0 or 40
  // gives 16.
  int w = dx > 0 ? std::min(dx, cx) : cx, hh = dy > 0 ? std::min(dy, cy) : cy;
  COLORREF bk = rgbBk == CLR_DEFAULT ? listBk : rgbBk;
  // Comes after the default is resolved, so it overrides both the list's and the caller's
  // background.
  if (style & ILD_TRANSPARENT) bk = CLR_NONE;
  // Weights for Mix, out of 256: a half or a quarter of fg. ILD_BLEND50 wins if both bits are set.
  int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
  COLORREF fg = rgbFg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
  if (fg == CLR_NONE) blend = 0;
  void* bits = nullptr;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -hh, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP tmp = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!tmp) return FALSE;
  auto* out = static_cast<DWORD*>(bits);
  for (int yy = 0; yy < hh; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      // The source row is cx long even when the draw is cropped, while the output row is w long.
      DWORD p = img[static_cast<size_t>(yy) * cx + xx];
      BYTE a = static_cast<BYTE>(p >> 24), r = static_cast<BYTE>(p >> 16), gg = static_cast<BYTE>(p >> 8),
           b = static_cast<BYTE>(p);
      if (style & ILD_MASK) {
        // The mask itself: black where the image is, white where it is clear.
        BYTE v = a ? 0 : 255;
        out[static_cast<size_t>(yy) * w + xx] = 0xFF000000u | (v << 16) | (v << 8) | v;
        continue;
      }
      if (blend && a) {
        r = Mix(r, GetRValue(fg), blend);
        gg = Mix(gg, GetGValue(fg), blend);
        b = Mix(b, GetBValue(fg), blend);
      }
      // Adding 127 rounds the division: red 200 at alpha 128 over black gives (25600 + 127) / 255
      // = 100. With alpha then set to 255, the premultiplying below leaves the colour unchanged.
      if (bk != CLR_NONE) {
        // Over the background colour: opaque.
        r = static_cast<BYTE>((r * a + GetRValue(bk) * (255 - a) + 127) / 255);
        gg = static_cast<BYTE>((gg * a + GetGValue(bk) * (255 - a) + 127) / 255);
        b = static_cast<BYTE>((b * a + GetBValue(bk) * (255 - a) + 127) / 255);
        a = 255;
      }
      // Premultiplied for AlphaBlend.
      out[static_cast<size_t>(yy) * w + xx] = (static_cast<DWORD>(a) << 24) | (((r * a + 127) / 255) << 16) |
                                             (((gg * a + 127) / 255) << 8) | ((b * a + 127) / 255);
    }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, tmp);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  BOOL ok = AlphaBlend(dc, x, y, w, hh, mem, 0, 0, w, hh, bf);
  // The bitmap must be out of the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(tmp);
  return ok;
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST h, int i, UINT) {
  std::vector<DWORD> img;
  int cx, cy;
  {
    std::lock_guard<std::mutex> g(g_imageListLock);
    CImageList* l = ListLocked(h);
    if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return nullptr;
    img = l->images[static_cast<size_t>(i)];
    cx = l->cx;
    cy = l->cy;
  }
  void* bits = nullptr;
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP color = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color) return nullptr;
  std::memcpy(bits, img.data(), img.size() * 4);
  // CreateBitmap expects rows padded to 16 bits: cx = 20 needs 4 bytes.
  int stride = ((cx + 15) / 16) * 2;
  std::vector<BYTE> maskBits(static_cast<size_t>(stride) * cy, 0);
  // A set mask bit marks a clear pixel, leftmost pixel in the high bit: x = 10 sets 0x20 in byte 1
  // of its row.
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      if (!(img[static_cast<size_t>(y) * cx + x] >> 24))
        maskBits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  HBITMAP mask = CreateBitmap(cx, cy, 1, 1, maskBits.data());
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  // CreateIconIndirect copies both bitmaps, so these are still ours to delete.
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR name, int cx, int cGrow, COLORREF crMask, UINT type,
                                       UINT flags) {
  if (type != IMAGE_BITMAP) {
    // LR_SHARED is removed because the icon is destroyed below, which a shared one must not be. An
    // icon or cursor makes a list of one square cx by cx image.
    HICON icon = static_cast<HICON>(LoadImageW(hi, name, type, cx, cx, flags & ~LR_SHARED));
    if (!icon) return nullptr;
    HIMAGELIST l = ImageList_Create(cx, cx, ILC_COLOR32 | ILC_MASK, 1, cGrow);
    ImageList_ReplaceIcon(l, -1, icon);
    DestroyIcon(icon);
    return l;
  }
  HBITMAP bmp = static_cast<HBITMAP>(LoadImageW(hi, name, IMAGE_BITMAP, 0, 0, flags & ~LR_SHARED));
  if (!bmp) return nullptr;
  BITMAP bm{};
  GetObjectW(bmp, sizeof bm, &bm);
  // The bitmap's height sets the image height; cx only says how wide each slice is.
  int cy = std::abs(bm.bmHeight);
  // ILC_MASK is needed for Cut to honour crMask, so it is set just when a colour is given.
  HIMAGELIST l = ImageList_Create(cx, cy, ILC_COLOR32 | (crMask != CLR_NONE ? ILC_MASK : 0), 4, cGrow);
  if (l) {
    if (crMask != CLR_NONE)
      ImageList_AddMasked(l, bmp, crMask);
    else
      ImageList_Add(l, bmp, nullptr);
  }
  DeleteObject(bmp);
  return l;
}
