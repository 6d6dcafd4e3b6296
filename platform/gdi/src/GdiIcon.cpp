// Icons and cursors: a mask and a colour bitmap with a hot spot. DrawIconEx draws 32-bit colour
// bitmaps with alpha by blending (straight alpha), others with the AND mask and XOR image.
#include <cstring>

#include "GdiPrivate.h"

namespace {

// Keeps an icon as private copies of its mask and colour bitmaps, which it owns and deletes when
// the last reference goes. CreateIconIndirect makes the copies and registers the icon, CopyIcon
// goes back through it, and GetIconInfo hands out further copies. DrawIconEx either blends the
// colour bitmap or combines mask and image with raster operations, optionally through an
// off-screen buffer.
class CGdiIcon : public CGdiHandleObject {
 public:
  // Icons share the GDI table but are not GDI objects to GetObjectType.
  CGdiIcon() : CGdiHandleObject(0) {}
  ~CGdiIcon() override {
    if (mask) DeleteObject(mask);
    if (color) DeleteObject(color);
  }
  BOOL fIcon = TRUE;
  DWORD xHot = 0, yHot = 0;
  HBITMAP mask = nullptr;
  HBITMAP color = nullptr;
  int width = 0, height = 0;
};

// Copies a bitmap into a new one of the same format.
HBITMAP CopyBitmap(HBITMAP src) {
  auto b = GdiLookup<CGdiBitmap>(src);
  if (!b) return nullptr;
  auto c = std::make_shared<CGdiBitmap>();
  if (!c->Allocate(b->m_width, b->m_height, b->m_bpp)) return nullptr;
  c->m_dib = false;
  c->m_topDown = true;
  c->m_compression = b->m_compression;
  std::memcpy(c->m_masks, b->m_masks, sizeof c->m_masks);
  c->m_colors = b->m_colors;
  // A bitmap of 8 bits or fewer without a colour table gets black for 0 and white for 1.
  if (c->m_colors.empty() && c->m_bpp <= 8) c->m_colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Rows are copied whole at the source stride, which relies on the same width and depth giving
  // the copy an equal stride.
  for (int y = 0; y < b->m_height; ++y) std::memcpy(c->RowPtr(y), b->RowPtr(y), (size_t)b->m_stride);
  return static_cast<HBITMAP>(GdiRegisterObject(c));
}

std::shared_ptr<CGdiIcon> IconOf(HICON h) { return GdiLookup<CGdiIcon>(reinterpret_cast<HGDIOBJ>(h)); }

}  // namespace

HICON CreateIconIndirect(PICONINFO piconinfo) {
  if (!piconinfo || !piconinfo->hbmMask) return nullptr;
  auto maskBmp = GdiLookup<CGdiBitmap>(piconinfo->hbmMask);
  if (!maskBmp) return nullptr;
  auto icon = std::make_shared<CGdiIcon>();
  icon->fIcon = piconinfo->fIcon;
  icon->mask = CopyBitmap(piconinfo->hbmMask);
  icon->color = piconinfo->hbmColor ? CopyBitmap(piconinfo->hbmColor) : nullptr;
  icon->width = maskBmp->m_width;
  // A monochrome icon stacks the AND mask over the XOR image.
  icon->height = piconinfo->hbmColor ? maskBmp->m_height : maskBmp->m_height / 2;
  // Icons have their hot spot at the centre, such as 16 for a width of 32, and only cursors use
  // the caller's values.
  icon->xHot = piconinfo->fIcon ? (DWORD)icon->width / 2 : piconinfo->xHotspot;
  icon->yHot = piconinfo->fIcon ? (DWORD)icon->height / 2 : piconinfo->yHotspot;
  // If the mask copy failed, dropping the icon here also deletes a colour copy that was made.
  if (!icon->mask) return nullptr;
  return reinterpret_cast<HICON>(GdiRegisterObject(icon));
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
  auto icon = IconOf(hIcon);
  if (!icon || !piconinfo) return FALSE;
  piconinfo->fIcon = icon->fIcon;
  piconinfo->xHotspot = icon->xHot;
  piconinfo->yHotspot = icon->yHot;
  // The caller owns and deletes the copies.
  piconinfo->hbmMask = CopyBitmap(icon->mask);
  piconinfo->hbmColor = icon->color ? CopyBitmap(icon->color) : nullptr;
  return TRUE;
}

BOOL DestroyIcon(HICON hIcon) {
  // A handle that does not resolve to an icon is refused before anything is unregistered.
  if (!IconOf(hIcon)) return FALSE;
  return GdiUnregisterObject(reinterpret_cast<HGDIOBJ>(hIcon)) ? TRUE : FALSE;
}

HICON CopyIcon(HICON hIcon) {
  auto icon = IconOf(hIcon);
  if (!icon) return nullptr;
  // The record only borrows the bitmaps. CreateIconIndirect copies them, so either icon can be
  // destroyed without affecting the other.
  ICONINFO ii = {icon->fIcon, icon->xHot, icon->yHot, icon->mask, icon->color};
  return CreateIconIndirect(&ii);
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  (void)istepIfAniCur;
  auto icon = IconOf(hIcon);
  auto dc = GdiDC(hdc);
  if (!icon || !dc) return FALSE;
  // A zero size means 32 with DI_DEFAULTSIZE and the icon's own size without it.
  if (cxWidth == 0) cxWidth = (diFlags & DI_DEFAULTSIZE) ? 32 : icon->width;
  if (cyWidth == 0) cyWidth = (diFlags & DI_DEFAULTSIZE) ? 32 : icon->height;
  // Flags that select neither mask nor image are taken to mean both.
  if ((diFlags & DI_NORMAL) == 0) diFlags |= DI_NORMAL;
  HDC target = hdc;
  int tx = xLeft, ty = yTop;
  HDC buffer = nullptr;
  HBITMAP bufferBmp = nullptr;
  HGDIOBJ bufferOld = nullptr;
  if (hbrFlickerFreeDraw) {
    // Draw into an off-screen copy filled with the brush, then copy it out.
    buffer = CreateCompatibleDC(hdc);
    bufferBmp = CreateBitmap(cxWidth, cyWidth, 1, 32, nullptr);
    bufferOld = SelectObject(buffer, bufferBmp);
    RECT r = {0, 0, cxWidth, cyWidth};
    FillRect(buffer, &r, hbrFlickerFreeDraw);
    target = buffer;
    // The buffer holds just the icon, so drawing starts at its corner and the real position is
    // used in the final copy.
    tx = ty = 0;
  }
  HDC mem = CreateCompatibleDC(hdc);
  auto colorBmp = icon->color ? GdiLookup<CGdiBitmap>(icon->color) : nullptr;
  // Blending is chosen once any pixel has a non-zero top byte. A colour bitmap with all of them
  // zero would blend to nothing, so it takes the mask path.
  bool alpha = false;
  if (colorBmp && colorBmp->m_bpp == 32) {
    CPixelView v = colorBmp->View();
    for (int y = 0; y < v.height && !alpha; ++y) {
      const DWORD* row = reinterpret_cast<const DWORD*>(v.Row(y));
      for (int x = 0; x < v.width && !alpha; ++x) alpha = (row[x] >> 24) != 0;
    }
  }
  int oldStretch = SetStretchBltMode(target, COLORONCOLOR);
  // These colours decide how monochrome bitmaps convert: 0 bits become black and 1 bits white, as
  // the mask operations below need. The caller's settings are restored afterwards.
  COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
  if (alpha && (diFlags & DI_IMAGE) && (diFlags & DI_NORMAL) == DI_NORMAL) {
    // Straight alpha: premultiply a copy and blend it.
    HBITMAP pre = CreateBitmap(icon->width, icon->height, 1, 32, nullptr);
    auto pb = GdiLookup<CGdiBitmap>(pre);
    CPixelView sv = colorBmp->View(), dv = pb->View();
    for (int y = 0; y < sv.height; ++y) {
      const DWORD* s = reinterpret_cast<const DWORD*>(sv.Row(y));
      DWORD* d = reinterpret_cast<DWORD*>(dv.Row(y));
      for (int x = 0; x < sv.width; ++x) {
        DWORD a = s[x] >> 24, out = a << 24;
        for (int c = 0; c < 3; ++c) {
          // AlphaBlend expects colours already multiplied by alpha. The shifts divide by 255 with
          // rounding: channel 200 at alpha 128 gives 25600, which comes out as 100.
          DWORD v = ((s[x] >> (8 * c)) & 0xFF) * a;
          out |= ((v + 128 + ((v + 128) >> 8)) >> 8) << (8 * c);
        }
        d[x] = out;
      }
    }
    HGDIOBJ old = SelectObject(mem, pre);
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, tx, ty, cxWidth, cyWidth, mem, 0, 0, icon->width, icon->height, bf);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(pre);
  } else {
    HGDIOBJ old = SelectObject(mem, icon->mask);
    if (diFlags & DI_MASK)
      StretchBlt(target, tx, ty, cxWidth, cyWidth, mem, 0, 0, icon->width, icon->height,
                 (diFlags & DI_IMAGE) ? SRCAND : SRCCOPY);
    if (diFlags & DI_IMAGE) {
      // After the mask step, black mask areas of the target are 0 and take the image colour
      // through XOR. White areas were kept, so a black image pixel leaves them alone and a white
      // one inverts them.
      DWORD rop = (diFlags & DI_MASK) ? SRCINVERT : SRCCOPY;
      if (icon->color) {
        SelectObject(mem, icon->color);
        StretchBlt(target, tx, ty, cxWidth, cyWidth, mem, 0, 0, icon->width, icon->height, rop);
      } else {
        // The image half of a monochrome icon starts one icon height down in the mask bitmap.
        StretchBlt(target, tx, ty, cxWidth, cyWidth, mem, 0, icon->height, icon->width, icon->height, rop);
      }
    }
    // This also releases the icon's own bitmaps from the DC, whichever was selected last.
    SelectObject(mem, old);
  }
  SetStretchBltMode(target, oldStretch);
  SetTextColor(target, oldText);
  SetBkColor(target, oldBk);
  DeleteDC(mem);
  if (buffer) {
    // The finished picture, brush background included, reaches the target in one copy, so the
    // steps in between are not seen.
    BitBlt(hdc, xLeft, yTop, cxWidth, cyWidth, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, bufferOld);
    DeleteDC(buffer);
    DeleteObject(bufferBmp);
  }
  return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  // Zero sizes together with DI_DEFAULTSIZE draw the icon at 32 x 32, whatever its own size.
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
