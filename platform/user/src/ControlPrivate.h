// Small pieces the system control procedures share (some also the dialog manager and menus): the
// per-window data a control keeps in its window extra bytes, the paint messages, mnemonics and a
// few drawing helpers of the classic look.
#pragma once

#include <vector>

#include "UserPrivate.h"
#include "WinGdi.h"

// A control keeps its data at window extra offset 0 from WM_NCCREATE to WM_NCDESTROY. Messages
// that arrive before (or after) find none and go to DefWindowProcW.
template <class T>
T* CtlData(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}

// Made at WM_NCCREATE, before the control does anything else there, so that messages its own
// set-up sends back to it already find the data.
template <class T>
T* CtlCreateData(HWND hwnd) {
  T* d = new T;
  SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(d));
  return d;
}

// At WM_NCDESTROY: the slot is cleared first so that nothing reaches the freed data.
template <class T>
void CtlDeleteData(HWND hwnd, T* d) {
  SetWindowLongPtrW(hwnd, 0, 0);
  delete d;
}

// WM_PAINT and WM_PRINTCLIENT of a control that draws its whole client area with paint(dc):
// on the DC of BeginPaint, or the one WM_PRINTCLIENT brings in wParam.
template <class F>
LRESULT CtlPaintMessage(HWND hwnd, UINT msg, WPARAM wParam, F&& paint) {
  if (msg == WM_PRINTCLIENT) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc != nullptr) paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// WM_COMMAND with a notification code to the control's parent.
inline DWORD CtlStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

inline void CtlNotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent != nullptr)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// The brush the parent answers to a WM_CTLCOLOR* message (the default window procedure's when
// there is no parent), or the system colour fallbackIndex when it answers none.
inline HBRUSH CtlColorBrush(HWND hwnd, HDC dc, UINT msg, int fallbackIndex) {
  HWND parent = GetParent(hwnd);
  HBRUSH br = nullptr;
  if (parent != nullptr)
    br = reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  else
    br = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  return br != nullptr ? br : GetSysColorBrush(fallbackIndex);
}

inline UString CtlWindowText(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  UString s(n + 1, u'\0');
  n = GetWindowTextW(hwnd, s.data(), n + 1);
  s.resize(n > 0 ? n : 0);
  return s;
}

// The '&' mnemonic of a control's or menu item's text (the character after a single '&'),
// upper-cased; 0 when there is none. "&&" is a plain '&'.
inline char16_t CtlMnemonic(const UString& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t c = text[i + 1];
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
  }
  return 0;
}

// Line height of a font (NULL: the system font) on the window's DC; 16 when it cannot be read.
inline int CtlFontHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

// Fills with a system colour (COLOR_* index).
inline void CtlFillSys(HDC dc, const RECT& r, int index) {
  FillRect(dc, &r, reinterpret_cast<HBRUSH>((INT_PTR)index + 1));
}

// Fills with a colour of its own.
inline void CtlFillColor(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A filled triangle pointing along an axis, as on arrow buttons: its tip at `tip`, its base at
// `base` reaching h to either side of `centre` across the axis (vertical axis: tip and base are
// y, centre is x).
inline void CtlFillTriangle(HDC dc, bool vert, int centre, int tip, int base, int h, COLORREF c) {
  POINT pts[3];
  if (vert) {
    pts[0] = POINT{centre, tip};
    pts[1] = POINT{centre - h, base};
    pts[2] = POINT{centre + h, base};
  } else {
    pts[0] = POINT{tip, centre};
    pts[1] = POINT{base, centre - h};
    pts[2] = POINT{base, centre + h};
  }
  HBRUSH b = CreateSolidBrush(c);
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  Polygon(dc, pts, 3);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
}

// Whether a 32-bit picture carries alpha; pictures drawn with plain GDI have none and are copied.
inline bool CtlHasAlpha(HBITMAP bmp, const BITMAP& bm) {
  if (bm.bmBitsPixel != 32 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  size_t n = (size_t)bm.bmWidth * (size_t)bm.bmHeight;
  std::vector<DWORD> px(n);
  if (GetBitmapBits(bmp, (LONG)(n * 4), px.data()) <= 0) return false;
  for (DWORD p : px)
    if (p >> 24) return true;
  return false;
}

// Draws cx x cy of a bitmap at (x, y): blended when it carries alpha, copied otherwise.
inline void CtlDrawBitmap(HDC dc, HBITMAP bmp, const BITMAP& bm, int x, int y, int cx, int cy) {
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  if (CtlHasAlpha(bmp, bm)) {
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, cx, cy, mem, 0, 0, cx, cy, bf);
  } else {
    BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
}
