// The "Button" class: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons, with the message protocol and notifications of the system control. Drawn plainly
// with GDI in the classic look.
#include "ControlPrivate.h"

namespace {

// Runs a button from a small state record: ButtonProc turns mouse, keyboard and BM_* messages into
// changes of CButtonData, and PaintButton draws the window from that record and the window style.
// SetState (pressed or not) and SetCheck (check value) change those bits and paint at once through
// Redraw, while WM_PAINT reaches the same painter by way of CtlPaintMessage. A press sets
// BST_PUSHED and takes the capture or notes the Space key; its release clears both and only then
// calls Click, which updates the automatic types and sends BN_CLICKED. BM_CLICK sends itself the
// two mouse messages and so follows the same path.
struct CButtonData {
  // The check value is a number from 0 to 2 in the two lowest bits, which is why it is read with a
  // mask of 3; pushed and focus are separate flags above it.
  UINT state = 0;  // BST_CHECKED/INDETERMINATE, BST_PUSHED, BST_FOCUS
  // Null selects the system font when painting. The handle belongs to whoever sent WM_SETFONT and
  // is not deleted here.
  HFONT font = nullptr;
  // Not freed by the button: BM_SETIMAGE hands the previous handle back to the caller.
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
  bool captured = false;  // pressed with the mouse, capture held
  // Set by the key-down and required at key-up, so that a Space pressed in another window and
  // released here does not click.
  bool spaceDown = false;
  // Set by BM_SETDONTCLICK: a radio button then does not click itself when it gets the focus.
  bool dontClick = false;
  bool pressing = false;  // inside a press: the focus it brings is the mouse's
};

CButtonData* ButtonData(HWND hwnd) { return CtlData<CButtonData>(hwnd); }

// The type is a number in the low style bits, not a set of flags, so it must be compared whole:
// BS_AUTOCHECKBOX (3) contains the bits of both BS_CHECKBOX (2) and BS_DEFPUSHBUTTON (1).
UINT ButtonType(DWORD style) { return style & BS_TYPEMASK; }

// Radio buttons count as check types too; callers that treat them differently also ask
// IsRadioType.
bool IsCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
         t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsRadioType(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
// Owner-drawn buttons are not included; callers that want them treated as push buttons add
// BS_OWNERDRAW to the test.
bool IsPushType(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_PUSHBOX; }

// A one-pixel frame: top and left in one colour, bottom and right in another.
void Edge(HDC dc, const RECT& r, int topLeft, int bottomRight) {
  // The second colour is drawn last at full length, so it owns the top-right and bottom-left
  // corners as well as the bottom-right one. An empty rectangle draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  CtlFillSys(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  CtlFillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  CtlFillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  CtlFillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// A rectangle narrower or lower than 2 * d comes out inverted; Edge ignores such a one.
void Deflate(RECT& r, int d) {
  r.left += d;
  r.top += d;
  r.right -= d;
  r.bottom -= d;
}

// DrawText flags of the text alignment styles; the defaults depend on the kind of button.
UINT TextFlags(DWORD style, UINT type) {
  UINT f = 0;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together,
  // so each serves both as the mask and as the value for centred. Zero means that the program
  // chose nothing.
  DWORD h = style & BS_CENTER, v = style & BS_VCENTER;
  if (h == 0) h = (IsPushType(type) || type == BS_OWNERDRAW || (style & BS_PUSHLIKE)) ? BS_CENTER : BS_LEFT;
  // DT_LEFT and DT_TOP are zero, so left and top alignment need no branch of their own.
  if (h == BS_CENTER) f |= DT_CENTER;
  else if (h == BS_RIGHT) f |= DT_RIGHT;
  if (v == 0) v = type == BS_GROUPBOX ? BS_TOP : BS_VCENTER;
  if (v == BS_VCENTER) f |= DT_VCENTER;
  else if (v == BS_BOTTOM) f |= DT_BOTTOM;
  f |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  return f;
}

// Draws text into r with the flags; multi-line text is placed vertically by hand. Returns the
// rectangle the text takes.
RECT DrawLabel(HDC dc, const UString& text, RECT r, UINT flags) {
  // DrawText honours DT_VCENTER and DT_BOTTOM for single lines only, so they are stripped both
  // here and when drawing; the measured height is used to place the block instead.
  RECT calc = r;
  DrawTextW(dc, text.c_str(), (int)text.size(), &calc, (flags & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  int h = calc.bottom - calc.top, w = calc.right - calc.left;
  RECT out = r;
  // For a label 13 high in a rectangle from 0 to 30, the top is (30 - 13) / 2 = 8 and the bottom
  // 21. A label higher than the rectangle starts above it.
  if (flags & DT_VCENTER) out.top = r.top + (r.bottom - r.top - h) / 2;
  else if (flags & DT_BOTTOM) out.top = r.bottom - h;
  out.bottom = out.top + h;
  if (flags & DT_CENTER) out.left = r.left + (r.right - r.left - w) / 2;
  else if (flags & DT_RIGHT) out.left = r.right - w;
  out.right = out.left + w;
  // Drawing keeps the full width of r, so that DT_CENTER and DT_RIGHT align each line by
  // themselves; the tight rectangle goes only to the caller, which puts the focus rectangle around
  // it.
  RECT draw = r;
  draw.top = out.top;
  draw.bottom = out.bottom;
  DrawTextW(dc, text.c_str(), (int)text.size(), &draw, flags & ~(DT_VCENTER | DT_BOTTOM));
  return out;
}

// Centres the image in r at its own size, without scaling. False means that there was no image or
// its handle could not be read as a bitmap. PaintButton passes false for pushed because it has
// already moved r for a pressed button; passing true there would shift the image twice.
bool DrawImage(HDC dc, const CButtonData& d, const RECT& r, bool pushed) {
  if (d.image == nullptr) return false;
  int off = pushed ? 1 : 0;
  if (d.imageType == IMAGE_ICON) {
    ICONINFO ii{};
    // This size stays in use for an icon without a colour bitmap, or one that cannot be queried.
    int w = 32, h = 32;
    if (GetIconInfo(reinterpret_cast<HICON>(d.image), &ii)) {
      BITMAP bm{};
      if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof(bm), &bm)) {
        w = bm.bmWidth;
        h = bm.bmHeight;
      }
      // GetIconInfo makes new copies of both bitmaps for the caller; without these deletes each
      // paint would leak two GDI objects.
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
    DrawIconEx(dc, r.left + (r.right - r.left - w) / 2 + off, r.top + (r.bottom - r.top - h) / 2 + off,
               reinterpret_cast<HICON>(d.image), w, h, 0, nullptr, DI_NORMAL);
    return true;
  }
  BITMAP bm{};
  if (!GetObjectW(d.image, sizeof(bm), &bm)) return false;
  int x = r.left + (r.right - r.left - bm.bmWidth) / 2 + off, y = r.top + (r.bottom - r.top - bm.bmHeight) / 2 + off;
  CtlDrawBitmap(dc, (HBITMAP)d.image, bm, x, y, bm.bmWidth, bm.bmHeight);
  return true;
}

void DrawCheckMark(HDC dc, int x, int y, int colorIndex) {
  // A tick three pixels thick in a 7 x 7 cell.
  static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
  // Each column is one pixel wide and three high. Column 2 is the lowest point, covering y + 4 to
  // y + 6, and column 6 ends the long arm at the top of the cell.
  for (int i = 0; i < 7; ++i) CtlFillSys(dc, RECT{x + i, y + kTop[i], x + i + 1, y + kTop[i] + 3}, colorIndex);
}

// The parent may also set text and background colours on dc while it answers, so call this before
// changing the DC. The brush is not deleted by the painter.
HBRUSH ButtonBrush(HWND hwnd, HDC dc, UINT type) {
  UINT msg = (IsPushType(type) || type == BS_OWNERDRAW) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
  return CtlColorBrush(hwnd, dc, msg, COLOR_BTNFACE);
}

// Only owner-drawn buttons use the action; the other kinds are redrawn whole each time. The DC may
// be one that WM_PRINTCLIENT brought, so font, background mode and text colour are put back at the
// end.
void PaintButton(HWND hwnd, HDC dc, UINT action) {
  CButtonData* d = ButtonData(hwnd);
  if (d == nullptr) return;
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  UINT type = ButtonType(style);
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool enabled = (style & WS_DISABLED) == 0;
  bool pushed = (d->state & BST_PUSHED) != 0, focus = (d->state & BST_FOCUS) != 0;
  UINT check = d->state & 3;

  if (type == BS_OWNERDRAW) {
    HBRUSH br = ButtonBrush(hwnd, dc, type);
    // For a change of selection or focus the background is left alone, and the parent draws over
    // what is already there.
    if (action == ODA_DRAWENTIRE) FillRect(dc, &rc, br);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = (UINT)GetDlgCtrlID(hwnd);
    dis.itemAction = action;
    dis.itemState = (pushed ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = rc;
    HWND parent = GetParent(hwnd);
    if (parent != nullptr) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }

  // Asked before the text colour is touched: the parent can set its own colour on the DC, and the
  // grey of a disabled button set below still wins over it.
  HBRUSH br = ButtonBrush(hwnd, dc, type);
  HGDIOBJ oldFont = SelectObject(dc, d->font ? (HGDIOBJ)d->font : GetStockObject(SYSTEM_FONT));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  // CLR_INVALID marks that the colour was not changed, so the end of the function knows whether to
  // restore it.
  COLORREF oldColor = CLR_INVALID;
  if (!enabled) oldColor = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  UString text = CtlWindowText(hwnd);
  UINT flags = TextFlags(style, type);
  // The image style alone is not enough: until BM_SETIMAGE has given an image, the text is shown.
  bool imageOnly = (style & (BS_BITMAP | BS_ICON)) != 0 && d->image != nullptr;

  if (type == BS_GROUPBOX) {
    SIZE ext{0, 0};
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &ext);
    // The top line runs through the middle of the title: with a text height of 16 the frame begins
    // 8 pixels down. The inside of the box is never filled, so what lies within the frame stays as
    // it is.
    int lineY = tm.tmHeight / 2;
    RECT frame{rc.left, rc.top + lineY, rc.right, rc.bottom};
    // Etched frame: shadow line with a highlight line inside it.
    Edge(dc, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, COLOR_3DSHADOW, COLOR_3DSHADOW);
    // The same frame moved one pixel right and down, which puts a light line next to each dark
    // one.
    Edge(dc, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, COLOR_3DHILIGHT, COLOR_3DHILIGHT);
    CtlFillSys(dc, RECT{frame.left + 1, frame.top + 1, frame.right - 2, frame.top + 2}, COLOR_3DHILIGHT);
    if (!text.empty()) {
      int x;
      DWORD h = style & BS_CENTER;
      // The title rectangle is the text width plus one pixel on either side and stays 8 pixels off
      // the edge: with a right edge of 200 and text 40 wide it runs from 150 to 192.
      if (h == BS_RIGHT) x = rc.right - 8 - ext.cx - 2;
      else if (h == BS_CENTER) x = rc.left + (rc.right - rc.left - ext.cx) / 2 - 1;
      else x = rc.left + 8;
      RECT tr{x, rc.top, x + ext.cx + 2, rc.top + tm.tmHeight};
      // Wipes the frame lines behind the title, so it has to come after the frame is drawn.
      FillRect(dc, &tr, br);
      RECT t2{tr.left + 1, tr.top, tr.right, tr.bottom};
      DrawTextW(dc, text.c_str(), (int)text.size(), &t2, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
  } else if (IsPushType(type) || (style & BS_PUSHLIKE)) {
    FillRect(dc, &rc, br);
    RECT r = rc;
    bool def = type == BS_DEFPUSHBUTTON;
    // A push-like check box or radio button stays down for as long as it is checked, not only
    // while it is pressed.
    bool down = pushed || (check != 0 && (style & BS_PUSHLIKE));
    // The default button's dark frame takes one pixel all round, and everything drawn after it
    // moves inwards by that pixel.
    if (def) {
      Edge(dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
      Deflate(r, 1);
    }
    CtlFillSys(dc, r, COLOR_BTNFACE);
    if (down) {
      Edge(dc, r, COLOR_3DDKSHADOW, COLOR_3DHILIGHT);
      RECT in = r;
      Deflate(in, 1);
      Edge(dc, in, COLOR_3DSHADOW, COLOR_3DLIGHT);
    } else {
      Edge(dc, r, COLOR_3DHILIGHT, COLOR_3DDKSHADOW);
      RECT in = r;
      Deflate(in, 1);
      Edge(dc, in, COLOR_3DLIGHT, COLOR_3DSHADOW);
    }
    // The content area lies inside the two edge lines; it moves with the face by one pixel when
    // the button is down.
    RECT tr = r;
    Deflate(tr, 2);
    if (down) OffsetRect(&tr, 1, 1);
    if (imageOnly) DrawImage(dc, *d, tr, false);
    else if (!text.empty()) DrawLabel(dc, text, tr, flags);
    if (focus) {
      RECT fr = r;
      Deflate(fr, 3);
      // DrawFocusRect inverts pixels, so a second call on the same place would erase it. It works
      // here because the face was filled again in this same pass.
      DrawFocusRect(dc, &fr);
    }
  } else if (IsCheckType(type)) {
    FillRect(dc, &rc, br);
    const int box = 13;
    bool right = (style & BS_LEFTTEXT) != 0;
    // In a client area 20 high the 13-pixel box starts at (20 - 13) / 2 = 3. Only BS_TOP or
    // BS_BOTTOM alone moves it from the middle.
    int by = rc.top + (rc.bottom - rc.top - box) / 2;
    if ((style & BS_VCENTER) == BS_TOP) by = rc.top;
    else if ((style & BS_VCENTER) == BS_BOTTOM) by = rc.bottom - box;
    int bx = right ? rc.right - box : rc.left;
    RECT b{bx, by, bx + box, by + box};
    if (IsRadioType(type)) {
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
      // Pressed and disabled buttons both show the face colour inside the circle.
      HBRUSH fill = CreateSolidBrush(GetSysColor(pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
      HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, fill);
      Ellipse(dc, b.left, b.top, b.right - 1, b.bottom - 1);
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(pen);
      DeleteObject(fill);
      if (check) {
        // A system brush and a stock pen are shared objects, so unlike the pen and brush above
        // they are not deleted.
        HBRUSH dot = GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        HPEN np = (HPEN)GetStockObject(NULL_PEN);
        op = SelectObject(dc, np);
        ob = SelectObject(dc, dot);
        // Offsets 4 to 9 leave four pixels on each side of the 13-pixel box, which centres the
        // dot.
        Ellipse(dc, b.left + 4, b.top + 4, b.left + 9, b.top + 9);
        SelectObject(dc, op);
        SelectObject(dc, ob);
      }
    } else {
      Edge(dc, b, COLOR_3DSHADOW, COLOR_3DHILIGHT);
      RECT in = b;
      Deflate(in, 1);
      Edge(dc, in, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
      // Two edges of one pixel on each side leave 9 x 9 of the 13 x 13 box; the 7 x 7 tick is then
      // centred by an offset of 1.
      Deflate(in, 1);
      bool grey = check == BST_INDETERMINATE;
      CtlFillSys(dc, in, (pushed || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
      if (check) DrawCheckMark(dc, in.left + 1, in.top + 1, (grey || !enabled) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    }
    // The text gets what is left beside the box, less a gap of 4: with the box at 0 it starts at 0
    // + 13 + 4 = 17.
    RECT tr = rc;
    if (right) tr.right = bx - 4;
    else tr.left = bx + box + 4;
    if (imageOnly) {
      DrawImage(dc, *d, tr, false);
    } else if (!text.empty()) {
      RECT used = DrawLabel(dc, text, tr, flags);
      if (focus) {
        InflateRect(&used, 1, 1);
        // The enlarged rectangle may pass the client area when the text fills it, so it is cut
        // back to what is visible.
        IntersectRect(&used, &used, &rc);
        DrawFocusRect(dc, &used);
      }
    }
  } else {
    FillRect(dc, &rc, br);
    if (!text.empty()) DrawLabel(dc, text, rc, flags);
  }
  if (oldColor != CLR_INVALID) SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// Paints at once, as the control does for state changes (owner-drawn buttons get the action).
void Redraw(HWND hwnd, UINT action) {
  // A hidden button needs no drawing now: WM_PAINT draws it from the stored state once it is
  // shown.
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return;
  PaintButton(hwnd, dc, action);
  ReleaseDC(hwnd, dc);
}

// Draws only on a real change, so the stream of mouse moves during a press does not repaint the
// button each time.
void SetState(HWND hwnd, CButtonData* d, bool pushed) {
  bool was = (d->state & BST_PUSHED) != 0;
  if (was == pushed) return;
  if (pushed) d->state |= BST_PUSHED;
  else d->state &= ~BST_PUSHED;
  Redraw(hwnd, ODA_SELECT);
}

// Stores the check value without notifying the parent. Types without a check ignore it, and a
// value above the type's highest is lowered: 2 becomes 1 on a two-state box.
void SetCheck(HWND hwnd, CButtonData* d, WPARAM value) {
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  UINT type = ButtonType(style);
  if (!IsCheckType(type)) return;
  UINT v = (UINT)value;
  UINT max = (type == BS_3STATE || type == BS_AUTO3STATE) ? BST_INDETERMINATE : BST_CHECKED;
  if (v > max) v = max;
  if (IsRadioType(type)) {
    // A checked radio button is its group's tab stop.
    DWORD ns = v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    // Done before the test for an unchanged value, so that setting the same check again still puts
    // the tab stop right.
    if (ns != style) SetWindowLongW(hwnd, GWL_STYLE, (LONG)ns);
  }
  if ((d->state & 3) == v) return;
  d->state = (d->state & ~3u) | v;
  Redraw(hwnd, ODA_SELECT);
}

// The other radio buttons of the button's group: from the sibling with WS_GROUP at or before it
// to the next one with WS_GROUP.
void UncheckGroup(HWND hwnd) {
  // For siblings A (WS_GROUP), B, C and D (WS_GROUP) with C clicked, the walk goes back to A, then
  // forward over A and B and stops at D. If no sibling before it has WS_GROUP, the group starts at
  // the first sibling.
  HWND first = hwnd;
  while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (prev == nullptr) break;
    first = prev;
  }
  for (HWND w = first; w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    // The first window normally has WS_GROUP itself, so it must not end the loop.
    if (w != first && (GetWindowLongW(w, GWL_STYLE) & WS_GROUP)) break;
    if (w == hwnd) continue;
    // Asks the window what it is rather than looking at its class, so other controls in the group
    // are left alone. BM_SETCHECK also takes the tab stop away from the unchecked ones.
    if (SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The check changes before BN_CLICKED goes out, so the parent's handler reads the new value. Types
// that are not automatic keep their check, and the parent sets it. The notification is last
// because the handler may destroy the button.
void Click(HWND hwnd, CButtonData* d) {
  UINT type = ButtonType((DWORD)GetWindowLongW(hwnd, GWL_STYLE));
  switch (type) {
    case BS_AUTOCHECKBOX:
      SetCheck(hwnd, d, (d->state & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Steps 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
      SetCheck(hwnd, d, ((d->state & 3) + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      SetCheck(hwnd, d, BST_CHECKED);
      UncheckGroup(hwnd);
      break;
  }
  CtlNotifyParent(hwnd, BN_CLICKED);
}

void ReleaseMouse(HWND hwnd, CButtonData* d) {
  if (!d->captured) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window at once; the
  // handler then takes it as the button's own release and not as a cancelled press. The test of
  // GetCapture keeps another window's capture intact.
  d->captured = false;
  if (GetCapture() == hwnd) ReleaseCapture();
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CButtonData* d = ButtonData(hwnd);
  if (d == nullptr && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  UINT type = ButtonType(style);
  switch (msg) {
    case WM_NCCREATE:
      CtlCreateData<CButtonData>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, d);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      // The dialog manager uses these codes to find the default button and to handle radio groups;
      // UncheckGroup in this class depends on DLGC_RADIOBUTTON as well.
      switch (type) {
        case BS_PUSHBUTTON:
        case BS_USERBUTTON:
        case BS_PUSHBOX:
          return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON:
          return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
          return DLGC_STATIC;
        default:
          return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // Lets the mouse through to the windows the group box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Claims the background as erased, because PaintButton fills what it needs itself; erasing
      // first would only flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd](HDC dc) { PaintButton(hwnd, dc, ODA_DRAWENTIRE); });
    case WM_ENABLE:
      // Disabling cancels a press without a click. The bit is cleared directly, since the whole
      // button is repainted just below.
      if (!wParam) {
        ReleaseMouse(hwnd, d);
        d->state &= ~BST_PUSHED;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if (type == BS_GROUPBOX) {
        // The title sits over the parent's background: the parent repaints that part.
        RECT rc;
        GetWindowRect(hwnd, &rc);
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
        if (GetParent(hwnd)) InvalidateRect(GetParent(hwnd), &rc, TRUE);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d->font);
    case WM_LBUTTONDBLCLK:
      // Radio and owner-drawn buttons (and any with BS_NOTIFY) report double clicks; the others
      // take the second click as a press.
      if (IsRadioType(type) || type == BS_OWNERDRAW || (style & BS_NOTIFY)) {
        CtlNotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      // Tells WM_SETFOCUS that the focus comes from a press. Without it an unchecked radio button
      // would send itself BM_CLICK from inside this press and be clicked twice.
      d->pressing = true;
      SetFocus(hwnd);
      // The focus change runs handlers of other windows, which may destroy this button; d is used
      // again only if the window still holds the same data.
      if (!IsWindow(hwnd) || ButtonData(hwnd) != d) return 0;
      d->pressing = false;
      SetCapture(hwnd);
      d->captured = true;
      SetState(hwnd, d, true);
      return 0;
    case WM_MOUSEMOVE:
      // While the press lasts, leaving the button raises it and coming back presses it again.
      if (d->captured && GetCapture() == hwnd) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // With the capture held the pointer can be left of or above the window, so the coordinates
        // must be read as signed values.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetState(hwnd, d, PtInRect(&rc, pt) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!d->captured) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool inside = PtInRect(&rc, pt) != FALSE;
      // Read before SetState clears it. The state and the capture are both released before Click,
      // so a handler that opens a dialog finds the button up and the mouse free.
      bool wasPushed = (d->state & BST_PUSHED) != 0;
      SetState(hwnd, d, false);
      ReleaseMouse(hwnd, d);
      if (inside && wasPushed) Click(hwnd, d);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture: the press ends without a click.
      if (d->captured) {
        d->captured = false;
        SetState(hwnd, d, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Bit 30 of lParam says that the key was already down, so auto-repeat is ignored.
      if (wParam == VK_SPACE && type != BS_GROUPBOX && !(lParam & 0x40000000)) {
        d->spaceDown = true;
        SetState(hwnd, d, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && d->spaceDown) {
        d->spaceDown = false;
        // If the button was raised in the meantime, for instance by BM_SETSTATE, the release of
        // the key does not click.
        bool wasPushed = (d->state & BST_PUSHED) != 0;
        SetState(hwnd, d, false);
        if (wasPushed) Click(hwnd, d);
      }
      return 0;
    case WM_SYSKEYUP:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
      d->state |= BST_FOCUS;
      Redraw(hwnd, ODA_FOCUS);
      if (style & BS_NOTIFY) CtlNotifyParent(hwnd, BN_SETFOCUS);
      // A radio button reached by the keyboard becomes the checked one, unless told not to.
      if (IsRadioType(type) && !d->dontClick && !d->pressing && !d->captured && (d->state & 3) == 0 &&
          GetKeyState(VK_LBUTTON) >= 0 && GetCapture() != hwnd)
        SendMessageW(hwnd, BM_CLICK, 0, 0);
      return 0;
    case WM_KILLFOCUS:
      d->state &= ~BST_FOCUS;
      // Losing the focus cancels a press by key or mouse without a click; the flags go first, so a
      // later key-up or button-up finds nothing to finish.
      if (d->spaceDown) {
        d->spaceDown = false;
        SetState(hwnd, d, false);
      }
      ReleaseMouse(hwnd, d);
      SetState(hwnd, d, false);
      Redraw(hwnd, ODA_FOCUS);
      if (style & BS_NOTIFY) CtlNotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case BM_GETCHECK:
      return IsCheckType(type) ? (d->state & 3) : 0;
    case BM_SETCHECK:
      SetCheck(hwnd, d, wParam);
      return 0;
    case BM_GETSTATE:
      return d->state & (3 | BST_PUSHED | BST_FOCUS);
    case BM_SETSTATE:
      SetState(hwnd, d, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Only the type bits are replaced; the other style bits and the stored check value remain as
      // they were.
      DWORD ns = (style & ~(DWORD)BS_TYPEMASK) | ((DWORD)wParam & BS_TYPEMASK);
      if (ns != style) SetWindowLongW(hwnd, GWL_STYLE, (LONG)ns);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd) || type == BS_GROUPBOX) return 0;
      // Both messages carry the point (0, 0), which lies inside the client area, so the release
      // counts as a click.
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETIMAGE:
      if ((wParam == IMAGE_BITMAP || wParam == IMAGE_ICON) && wParam == d->imageType)
        return reinterpret_cast<LRESULT>(d->image);
      return 0;
    case BM_SETIMAGE: {
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) return 0;
      // The old handle is returned only when it is of the type being set; for the other type the
      // answer is 0.
      HANDLE old = d->imageType == wParam ? d->image : nullptr;
      d->image = reinterpret_cast<HANDLE>(lParam);
      d->imageType = (UINT)wParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_SETDONTCLICK:
      d->dontClick = wParam != 0;
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; the redraw styles repaint the whole
// button on a size change, since its content is placed relative to its size.
void UserRegisterButtonClass() { UserRegisterControlClass(u"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
