// The "Static" class: text, images, rectangles, frames, etched lines and owner-drawn statics.
#include "ControlPrivate.h"

namespace {

// Draws a passive control whose look is chosen by the type bits of its style: text, an image, a
// filled or framed rectangle, an etched line, or whatever the parent draws. The style is read
// afresh for each message, while the font and image handles live in a record attached to the
// window from WM_NCCREATE to WM_NCDESTROY. These handles are borrowed: nothing here deletes them,
// and SetImage hands the previous image back to the caller. Mouse and enable events reach the
// parent only with SS_NOTIFY.
struct CStaticData {
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

CStaticData* StaticData(HWND hwnd) { return CtlData<CStaticData>(hwnd); }

// The type is a number held in the low style bits, not a set of flags, so it must be masked out
// and compared with ==.
UINT StaticType(DWORD style) { return style & SS_TYPEMASK; }

// Draws four one-pixel strips just inside the rectangle. An empty or reversed rectangle draws
// nothing, which matters when a caller has shrunk it.
void FrameSys(HDC dc, const RECT& r, int index) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  CtlFillSys(dc, RECT{r.left, r.top, r.right, r.top + 1}, index);
  CtlFillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, index);
  CtlFillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, index);
  CtlFillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, index);
}

// Goes through WM_CTLCOLORSTATIC, whose handler may also set text colours on the DC, so it has to
// run before the text is drawn.
HBRUSH StaticBrush(HWND hwnd, HDC dc) { return CtlColorBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE); }

// Leaves size untouched when it returns false, so callers must check the result before using it.
bool ImageSize(const CStaticData& d, SIZE& size) {
  if (d.image == nullptr) return false;
  if (d.imageType == IMAGE_ICON || d.imageType == IMAGE_CURSOR) {
    ICONINFO ii{};
    // GetIconInfo creates new bitmaps for the caller, which is why both are deleted below whether
    // or not the size was found.
    if (!GetIconInfo(reinterpret_cast<HICON>(d.image), &ii)) return false;
    BITMAP bm{};
    bool ok = false;
    if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof(bm), &bm)) {
      size = SIZE{bm.bmWidth, bm.bmHeight};
      ok = true;
    } else if (ii.hbmMask && GetObjectW(ii.hbmMask, sizeof(bm), &bm)) {
      // An icon without a colour bitmap keeps two masks stacked in one, so a 32 by 64 mask means a
      // 32 by 32 icon.
      size = SIZE{bm.bmWidth, bm.bmHeight / 2};
      ok = true;
    }
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    return ok;
  }
  BITMAP bm{};
  if (!GetObjectW(d.image, sizeof(bm), &bm)) return false;
  size = SIZE{bm.bmWidth, bm.bmHeight};
  return true;
}

void PaintImage(HWND hwnd, HDC dc, const CStaticData& d, DWORD style, const RECT& rc) {
  // The background is filled even when there is no image, because WM_ERASEBKGND does nothing.
  FillRect(dc, &rc, StaticBrush(hwnd, dc));
  SIZE size;
  if (!ImageSize(d, size)) return;
  int x = rc.left, y = rc.top;
  if (style & SS_CENTERIMAGE) {
    // In a width of 100 an image of 32 starts at 34. One of 140 starts at -20 and loses the same
    // amount on both sides.
    x = rc.left + (rc.right - rc.left - size.cx) / 2;
    y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
  }
  if (d.imageType == IMAGE_ICON || d.imageType == IMAGE_CURSOR) {
    DrawIconEx(dc, x, y, reinterpret_cast<HICON>(d.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
    return;
  }
  BITMAP bm{};
  GetObjectW(d.image, sizeof(bm), &bm);
  CtlDrawBitmap(dc, (HBITMAP)d.image, bm, x, y, size.cx, size.cy);
}

void PaintStatic(HWND hwnd, HDC dc) {
  CStaticData* d = StaticData(hwnd);
  if (d == nullptr) return;
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  UINT type = StaticType(style);
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool enabled = (style & WS_DISABLED) == 0;
  switch (type) {
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = (UINT)GetDlgCtrlID(hwnd);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = enabled ? 0 : ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = rc;
      HWND parent = GetParent(hwnd);
      // The parent does all the drawing, background included; an owner-drawn static without a
      // parent stays unpainted.
      if (parent != nullptr) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    case SS_BLACKRECT:
      CtlFillSys(dc, rc, COLOR_WINDOWFRAME);
      return;
    case SS_GRAYRECT:
      CtlFillSys(dc, rc, COLOR_BTNSHADOW);
      return;
    case SS_WHITERECT:
      CtlFillSys(dc, rc, COLOR_WINDOW);
      return;
    case SS_BLACKFRAME:
      FrameSys(dc, rc, COLOR_WINDOWFRAME);
      return;
    case SS_GRAYFRAME:
      FrameSys(dc, rc, COLOR_BTNSHADOW);
      return;
    case SS_WHITEFRAME:
      FrameSys(dc, rc, COLOR_WINDOW);
      return;
    case SS_ETCHEDHORZ:
      // A shadow line with a highlight line directly beside it looks like a groove.
      CtlFillSys(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, COLOR_3DSHADOW);
      CtlFillSys(dc, RECT{rc.left, rc.top + 1, rc.right, rc.top + 2}, COLOR_3DHILIGHT);
      return;
    case SS_ETCHEDVERT:
      CtlFillSys(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, COLOR_3DSHADOW);
      CtlFillSys(dc, RECT{rc.left + 1, rc.top, rc.left + 2, rc.bottom}, COLOR_3DHILIGHT);
      return;
    case SS_ETCHEDFRAME:
      // Two frames shifted by one pixel make the groove. In a 100 by 50 control the shadow spans
      // 0,0 to 99,49 and the highlight 1,1 to 100,50; the highlight goes second and wins where
      // they cross.
      FrameSys(dc, RECT{rc.left, rc.top, rc.right - 1, rc.bottom - 1}, COLOR_3DSHADOW);
      FrameSys(dc, RECT{rc.left + 1, rc.top + 1, rc.right, rc.bottom}, COLOR_3DHILIGHT);
      return;
    case SS_ICON:
    case SS_BITMAP:
    case SS_ENHMETAFILE:
      PaintImage(hwnd, dc, *d, style, rc);
      return;
    case SS_USERITEM:
      return;
  }

  // Text kinds: SS_LEFT, SS_CENTER, SS_RIGHT, SS_SIMPLE, SS_LEFTNOWORDWRAP.
  HBRUSH br = StaticBrush(hwnd, dc);
  FillRect(dc, &rc, br);
  UString text = CtlWindowText(hwnd);
  if (text.empty()) return;
  UINT flags = DT_EXPANDTABS;
  switch (type) {
    case SS_CENTER:
      flags |= DT_CENTER | DT_WORDBREAK;
      break;
    case SS_RIGHT:
      flags |= DT_RIGHT | DT_WORDBREAK;
      break;
    case SS_SIMPLE:
      // Assigned rather than added, so this type also drops the tab expansion the others have.
      flags = DT_LEFT | DT_SINGLELINE;
      break;
    case SS_LEFTNOWORDWRAP:
      flags |= DT_LEFT;
      break;
    default:
      flags |= DT_LEFT | DT_WORDBREAK;
      break;
  }
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) flags |= DT_EDITCONTROL;
  // For text, SS_CENTERIMAGE means vertical centring, which DrawTextW does only for a single line,
  // so wrapping has to go.
  if ((style & SS_CENTERIMAGE) && type != SS_SIMPLE) flags = (flags & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  // The ellipsis kinds are values of one masked field, so at most one applies. Each turns wrapping
  // off so that long text is shortened instead.
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
      flags = (flags & ~DT_WORDBREAK) | DT_END_ELLIPSIS;
      break;
    case SS_PATHELLIPSIS:
      flags = (flags & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS;
      break;
    case SS_WORDELLIPSIS:
      flags = (flags & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS;
      break;
  }
  HGDIOBJ oldFont = SelectObject(dc, d->font ? (HGDIOBJ)d->font : GetStockObject(SYSTEM_FONT));
  COLORREF oldColor = CLR_INVALID;
  // Set after StaticBrush has run, so the grey of a disabled control wins over a text colour the
  // parent chose. CLR_INVALID marks that there is nothing to restore.
  if (!enabled) oldColor = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  RECT tr = rc;
  DrawTextW(dc, text.c_str(), (int)text.size(), &tr, flags);
  if (oldColor != CLR_INVALID) SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
}

// Image statics take the size of their image unless told to keep theirs.
void FitToImage(HWND hwnd, const CStaticData& d, DWORD style) {
  // With either style the window keeps its size: a centred image is placed inside it, and
  // SS_REALSIZECONTROL fixes the control's size.
  if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  SIZE size;
  if (!ImageSize(d, size)) return;
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Swaps the image and returns the old handle, which the caller then has to look after. A null
// result means either that there was none or that the image was refused.
HANDLE SetImage(HWND hwnd, CStaticData* d, UINT imageType, HANDLE image) {
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  UINT type = StaticType(style);
  bool wantIcon = type == SS_ICON;
  bool isIcon = imageType == IMAGE_ICON || imageType == IMAGE_CURSOR;
  // Icons and cursors go only into SS_ICON, other images only into the other image types. A bitmap
  // sent to an icon static changes nothing.
  if ((type != SS_ICON && type != SS_BITMAP && type != SS_ENHMETAFILE) || wantIcon != isIcon) return nullptr;
  HANDLE old = d->image;
  d->image = image;
  d->imageType = imageType;
  // Must follow the two assignments, because the size is measured from the stored image and its
  // type.
  FitToImage(hwnd, *d, style);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CStaticData* d = StaticData(hwnd);
  // Messages can arrive before the record exists, so anything but WM_NCCREATE gets default
  // handling until then.
  if (d == nullptr && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  UINT type = StaticType(style);
  switch (msg) {
    case WM_NCCREATE:
      CtlCreateData<CStaticData>(hwnd);
      // The sunken look is drawn as a window edge, so the style is turned into the matching
      // extended style at creation.
      if (style & SS_SUNKEN)
        SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, d);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      // HTTRANSPARENT hands the mouse to the window beneath, so a static without SS_NOTIFY does
      // not get in the way of what it covers.
      return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd](HDC dc) { PaintStatic(hwnd, dc); });
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (style & SS_NOTIFY) CtlNotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      if (style & SS_NOTIFY) CtlNotifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) CtlNotifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // The default handler stores the new text, which PaintStatic reads back, so it runs before
      // the repaint is requested.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d->font);
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetImage(hwnd, d, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON:
      // A null result also means that this static is not an icon type.
      return (type == SS_ICON) ? reinterpret_cast<LRESULT>(d->image) : 0;
    case STM_SETIMAGE:
      return reinterpret_cast<LRESULT>(SetImage(hwnd, d, (UINT)wParam, reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE:
      if (d->image == nullptr) return 0;
      // The kind asked for must fit the control's type; icon and cursor count as the same kind.
      if ((wParam == IMAGE_BITMAP && type == SS_BITMAP) || ((wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) && type == SS_ICON) ||
          (wParam == IMAGE_ENHMETAFILE && type == SS_ENHMETAFILE))
        return reinterpret_cast<LRESULT>(d->image);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is needed for the double-click messages behind STN_DBLCLK.
void UserRegisterStaticClass() { UserRegisterControlClass(u"Static", StaticProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
