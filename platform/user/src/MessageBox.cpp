// Message boxes: a modal dialog of the dialog manager with a plainly drawn icon, the text and the
// buttons of the MB_ type, on a push-button class of its own (so a box never depends on other
// window classes).
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "DialogPrivate.h"
#include "KernelExtras.h"
#include "WinGdi.h"
#include "WinEdit.h"
#include "WinGlobal.h"

#ifndef BM_SETSTYLE
#define BM_SETSTYLE 0x00F4
#endif
#ifndef BM_CLICK
#define BM_CLICK 0x00F5
#endif
#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1158L
#endif

namespace {

// RegisterButtonClass registers this name and the dialog template names it for each button, so the
// two must agree.
const char16_t kButtonClass[] = u"OrvaneMessageBoxButton";
const DWORD kDefaultBit = 0x1;  // BS_DEFPUSHBUTTON in the button's style
const int kFontIndex = 0;       // window extra: the font

struct CBoxButton {
  int id;
  const char16_t* label;
};

// The state of one box. It lives on the stack of MessageBoxIndirectW, which outlasts the modal
// dialog, and BoxProc reaches it through DWLP_USER.
struct CMessageBox {
  UString text;
  UINT type = 0;
  std::vector<CBoxButton> buttons;
  int defaultIndex = 0;
  // Tells whether IDCANCEL is a button of this box. Escape and the close box send the same id, so
  // BoxProc needs it to know if that is an answer.
  bool hasCancel = false;
  HFONT font = nullptr;
  // Empty when the box has no icon; DrawIcon then draws nothing.
  RECT iconRect{};
  RECT textRect{};
  int bandTop = 0;  // the button band below the text
};

// ---- the push button ----

void Click(HWND h) {
  // Sent, not posted, so the parent has handled the choice when this returns.
  SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

void PaintButton(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  // The button's user data holds its pressed state, which ButtonProc sets and clears.
  bool pressed = GetWindowLongPtrW(h, GWLP_USERDATA) != 0;
  bool isDefault = (GetWindowLongW(h, GWL_STYLE) & kDefaultBit) != 0;
  bool enabled = IsWindowEnabled(h);
  HBRUSH face = CreateSolidBrush(pressed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  FillRect(dc, &rc, face);
  DeleteObject(face);
  HBRUSH border = CreateSolidBrush(isDefault || GetFocus() == h ? RGB(0, 120, 215) : RGB(173, 173, 173));
  FrameRect(dc, &rc, border);
  // A second frame one pixel further in makes the default button's border two pixels thick. The
  // brush is therefore deleted only after this.
  if (isDefault) {
    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &inner, border);
  }
  DeleteObject(border);
  if (GetFocus() == h) {
    RECT focus = rc;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(GetWindowLongPtrW(h, kFontIndex)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  int n = GetWindowTextLengthW(h);
  // One character more than the text, for the terminating null that GetWindowTextW writes.
  UString label(static_cast<size_t>(n) + 1, 0);
  GetWindowTextW(h, label.data(), n + 1);
  // DT_NOPREFIX is left out on purpose here: the & in a label such as &Yes underlines the next
  // letter.
  DrawTextW(dc, label.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  EndPaint(h, &ps);
}

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON |
             ((GetWindowLongW(h, GWL_STYLE) & kDefaultBit) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE: {
      DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
      // Only the low four bits, the button kind, are replaced. With wParam 0, 0x50010001 becomes
      // 0x50010000: no longer the default button, but still a visible child with a tab stop.
      style = (style & ~0xFu) | (static_cast<DWORD>(wParam) & 0xF);
      SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(style));
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(h)) Click(h);
      return 0;
    case WM_SETFONT:
      SetWindowLongPtrW(h, kFontIndex, static_cast<LONG_PTR>(wParam));
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrW(h, kFontIndex);
    case WM_LBUTTONDOWN:
      SetFocus(h);
      // With the capture the button gets the WM_LBUTTONUP even if the mouse is released elsewhere.
      SetCapture(h);
      SetWindowLongPtrW(h, GWLP_USERDATA, 1);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != h) return 0;
      // Read before ReleaseCapture, which brings WM_CAPTURECHANGED and so clears the pressed
      // state.
      bool pressed = GetWindowLongPtrW(h, GWLP_USERDATA) != 0;
      ReleaseCapture();
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT rc;
      GetClientRect(h, &rc);
      // Releasing outside the button drops the click. Click comes last, since it may end the
      // dialog.
      if (pressed && PtInRect(&rc, pt)) Click(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Clears the press however the capture was lost, after a normal release or because another
      // window took it.
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      // The focus is on a button, so Ctrl+C arrives here and is passed to the box, which does the
      // copying.
      if (wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
        SendMessageW(GetParent(h), WM_COPY, 0, 0);
        return 0;
      }
      // Space only shows the button pressed; the click follows when the key is released.
      if (wParam == VK_SPACE) {
        SetWindowLongPtrW(h, GWLP_USERDATA, 1);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_KEYUP:
      // Needs a press seen by this button, so releasing a Space that was pressed elsewhere does
      // nothing. The state is reset before Click, which may end the dialog.
      if (wParam == VK_SPACE && GetWindowLongPtrW(h, GWLP_USERDATA)) {
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        InvalidateRect(h, nullptr, TRUE);
        Click(h);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, because PaintButton fills the whole client area. This
      // avoids flicker.
      return 1;
    case WM_PAINT:
      PaintButton(h);
      return 0;
  }
  return DefWindowProcW(h, msg, wParam, lParam);
}

void RegisterButtonClass() {
  static std::once_flag once;
  // Boxes may open on several threads at once, and call_once lets one of them register the class
  // while the others wait.
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ButtonProc;
    // Room for the font handle that WM_SETFONT stores at kFontIndex.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kButtonClass;
    RegisterClassExW(&wc);
  });
}

// ---- the box ----

bool ButtonsOf(UINT type, std::vector<CBoxButton>* out) {
  // A fresh vector moved in: assigning a list into the caller's (often empty) vector makes GCC 12 at
  // -O3 warn about a copy into its null storage.
  auto set = [out](std::initializer_list<CBoxButton> list) { *out = std::vector<CBoxButton>(list); };
  // Only the button bits of the type count here; icon, default button and modality bits are masked
  // off. The list order is the order on screen, and the default index counts along it.
  switch (type & MB_TYPEMASK) {
    case MB_OK: set({{IDOK, u"OK"}}); return true;
    case MB_OKCANCEL: set({{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}}); return true;
    case MB_ABORTRETRYIGNORE: set({{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}}); return true;
    case MB_YESNOCANCEL: set({{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}}); return true;
    case MB_YESNO: set({{IDYES, u"&Yes"}, {IDNO, u"&No"}}); return true;
    case MB_RETRYCANCEL: set({{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}}); return true;
    case MB_CANCELTRYCONTINUE:
      set({{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}});
      return true;
  }
  // An unknown style leaves *out as it was. The caller fails with ERROR_INVALID_MSGBOX_STYLE.
  return false;
}

// The id of the first button of a style, 0 for an unknown one (as ButtonsOf, without the list).
int FirstButtonOf(UINT type) {
  // Must name the same first button as the lists in ButtonsOf; a change to one needs the same
  // change to the other.
  switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
  }
  return 0;
}

// Turns a length for 96 dpi into pixels, rounded to the nearest: 75 becomes 94 at 120 dpi.
int Scale(int v, int dpi) { return MulDiv(v, dpi, 96); }

// Measures text and labels, places icon, text and buttons, then sizes and centres the dialog. At
// 96 dpi, a lone OK with an icon and a text of 100 by 15 puts the text at (54, 20) and the band at
// 56. The client area is 166 by 103 and the button starts at x = 79.
void LayoutBox(HWND hDlg, CMessageBox& box) {
  HDC dc = GetDC(hDlg);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  HGDIOBJ old = SelectObject(dc, box.font);
  // Text wraps at three eighths of the screen width, 720 pixels on a screen of 1920, but not below
  // the scaled 200.
  int maxText = std::max(Scale(200, dpi), GetSystemMetrics(SM_CXSCREEN) * 3 / 8);
  RECT text{0, 0, maxText, 0};
  DrawTextW(dc, box.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  int buttonW = Scale(75, dpi);
  for (const CBoxButton& b : box.buttons) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, b.label, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    // All buttons get the width of the widest label plus a margin, at least the scaled 75.
    buttonW = std::max<int>(buttonW, r.right + Scale(16, dpi));
  }
  SelectObject(dc, old);
  ReleaseDC(hDlg, dc);

  int pad = Scale(12, dpi), gap = Scale(10, dpi), icon = Scale(32, dpi);
  int buttonH = Scale(23, dpi), buttonGap = Scale(6, dpi);
  bool hasIcon = (box.type & MB_ICONMASK) != 0 && (box.type & MB_ICONMASK) != MB_USERICON;
  int textLeft = pad + (hasIcon ? icon + gap : 0);
  int contentH = std::max<int>(text.bottom, hasIcon ? icon : 0);
  // The text and the icon are each centred in the height of the taller one, so a single line sits
  // beside the middle of the icon.
  int textTop = pad + (contentH - text.bottom) / 2;
  box.iconRect = hasIcon ? RECT{pad, pad + (contentH - icon) / 2, pad + icon, pad + (contentH - icon) / 2 + icon}
                         : RECT{0, 0, 0, 0};
  box.textRect = RECT{textLeft, textTop, textLeft + text.right, textTop + text.bottom};
  int count = static_cast<int>(box.buttons.size());
  int buttonsW = count * buttonW + (count - 1) * buttonGap;
  // The widest of three needs decides: the text with its margins, the button row with its margins,
  // or a minimum.
  int clientW = std::max({textLeft + static_cast<int>(text.right) + pad, buttonsW + 2 * pad, Scale(160, dpi)});
  box.bandTop = pad + contentH + pad;
  int clientH = box.bandTop + pad + buttonH + pad;

  // The row ends at the right margin, so its left end follows from the total width.
  int x = clientW - pad - buttonsW;
  for (const CBoxButton& b : box.buttons) {
    MoveWindow(GetDlgItem(hDlg, b.id), x, box.bandTop + pad, buttonW, buttonH, FALSE);
    x += buttonW + buttonGap;
  }

  RECT rc{0, 0, clientW, clientH};
  // Grows the client size by the caption and borders. The styles are read from the live window, so
  // they match what was really created.
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongW(hDlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hDlg, GWL_EXSTYLE)));
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HWND owner = GetWindow(hDlg, GW_OWNER);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : hDlg, MONITOR_DEFAULTTOPRIMARY), &mi);
  RECT area = mi.rcWork;
  // A minimised owner has no useful position, so the box is then centred in the work area of the
  // monitor instead.
  if (owner && !IsIconic(owner)) GetWindowRect(owner, &area);
  int left = area.left + (area.right - area.left - w) / 2;
  int top = area.top + (area.bottom - area.top - h) / 2;
  // Keeps the box within the work area. The left and top limits are applied last, so a box larger
  // than the area still shows its caption and upper left corner.
  left = std::max<int>(mi.rcWork.left, std::min<int>(left, mi.rcWork.right - w));
  top = std::max<int>(mi.rcWork.top, std::min<int>(top, mi.rcWork.bottom - h));
  SetWindowPos(hDlg, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawIcon(HDC dc, const RECT& rc, UINT icon, HFONT textFont) {
  int size = rc.right - rc.left;
  if (size <= 0) return;
  // These defaults draw the information icon, a white i on blue; the question mark keeps the
  // colours and changes only the sign.
  COLORREF fill = RGB(0, 120, 215), mark = RGB(255, 255, 255);
  const char16_t* sign = u"i";
  if (icon == MB_ICONHAND) {
    fill = RGB(232, 17, 35);
    sign = u"X";
  } else if (icon == MB_ICONQUESTION) {
    sign = u"?";
  } else if (icon == MB_ICONEXCLAMATION) {
    fill = RGB(255, 185, 0);
    mark = RGB(0, 0, 0);
    sign = u"!";
  }
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, fill);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  if (icon == MB_ICONEXCLAMATION) {
    // Apex at the middle of the top edge, base along the bottom. The 1 is taken off because right
    // and bottom lie just outside the rectangle.
    POINT tri[3] = {{rc.left + size / 2, rc.top}, {rc.right - 1, rc.bottom - 1}, {rc.left, rc.bottom - 1}};
    Polygon(dc, tri, 3);
  } else {
    Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
  }
  // Brush and pen must be out of the device context before they are deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  LOGFONTW lf{};
  GetObjectW(textFont, sizeof(lf), &lf);
  // The sign takes the face of the text font in bold, at two thirds of the icon size. The negative
  // value asks for character height: size 32 gives -21.
  lf.lfHeight = -size * 2 / 3;
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, mark);
  SetBkMode(dc, TRANSPARENT);
  RECT signRect = rc;
  // A triangle is wide only near its base, so the exclamation mark is moved down.
  if (icon == MB_ICONEXCLAMATION) signRect.top += size / 6;
  DrawTextW(dc, sign, -1, &signRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// Ctrl+C or WM_COPY: the caption, text and buttons on the clipboard, laid out as Windows does.
void CopyBox(HWND hDlg, const CMessageBox& box) {
  const UString rule = u"---------------------------\r\n";
  UString caption(512, 0);
  // Cuts the buffer to the characters really copied; a longer caption is shortened to 511.
  caption.resize((size_t)GetWindowTextW(hDlg, caption.data(), 512));
  UString buttons;
  for (const CBoxButton& b : box.buttons) {
    // Drops the & marks and puts three spaces after each label, so &Yes and &No become "Yes   No
    // ".
    for (const char16_t* c = b.label; *c; ++c)
      if (*c != u'&') buttons += *c;
    buttons += u"   ";
  }
  UString all = rule + caption + u"\r\n" + rule + box.text + u"\r\n" + rule + buttons + u"\r\n" + rule;
  if (!OpenClipboard(hDlg)) return;
  EmptyClipboard();
  // One character more, so the terminating null is copied along, as CF_UNICODETEXT requires.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (all.size() + 1) * sizeof(char16_t));
  if (memory) {
    auto* data = static_cast<char16_t*>(GlobalLock(memory));
    std::copy(all.c_str(), all.c_str() + all.size() + 1, data);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

INT_PTR CALLBACK BoxProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer. Messages that arrive earlier must not touch
  // the box, hence the tests below.
  CMessageBox* box = reinterpret_cast<CMessageBox*>(GetWindowLongPtrW(hDlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      box = reinterpret_cast<CMessageBox*>(lParam);
      SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
      for (const CBoxButton& b : box->buttons)
        SendDlgItemMessageW(hDlg, b.id, WM_SETFONT, reinterpret_cast<WPARAM>(box->font), FALSE);
      LayoutBox(hDlg, *box);
      int defId = box->buttons[static_cast<size_t>(box->defaultIndex)].id;
      SendMessageW(hDlg, DM_SETDEFID, static_cast<WPARAM>(defId), 0);
      // With TRUE in lParam, wParam is the handle of the control that gets the focus.
      SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hDlg, defId)), TRUE);
      if (box->type & MB_SETFOREGROUND) SetForegroundWindow(hDlg);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      if (!box) return FALSE;
      int id = LOWORD(wParam);
      if (id == IDCANCEL && !box->hasCancel) {
        // Escape and the close box: IDOK for a lone OK button, otherwise no answer.
        if ((box->type & MB_TYPEMASK) == MB_OK) EndDialog(hDlg, IDOK);
        return TRUE;
      }
      // Only ids of this box's buttons end the dialog, and the id becomes the return value. Other
      // commands are left unhandled.
      for (const CBoxButton& b : box->buttons)
        if (b.id == id) {
          EndDialog(hDlg, id);
          return TRUE;
        }
      return FALSE;
    }
    case WM_COPY:
      if (box) CopyBox(hDlg, *box);
      return TRUE;
    case WM_PAINT: {
      if (!box) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hDlg, &ps);
      RECT rc;
      GetClientRect(hDlg, &rc);
      RECT top = rc;
      // Only the part above the button band gets the window colour; the band keeps the dialog's
      // own background.
      top.bottom = box->bandTop;
      FillRect(dc, &top, GetSysColorBrush(COLOR_WINDOW));
      DrawIcon(dc, box->iconRect, box->type & MB_ICONMASK, box->font);
      HGDIOBJ old = SelectObject(dc, box->font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      RECT text = box->textRect;
      // The flags must match the measuring call in LayoutBox, or the lines could break differently
      // from the space reserved for them.
      DrawTextW(dc, box->text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
      SelectObject(dc, old);
      EndPaint(hDlg, &ps);
      return TRUE;
    }
  }
  return FALSE;
}

struct CTaskDisable {
  std::vector<HWND> windows;
  static BOOL CALLBACK Collect(HWND h, LPARAM l) {
    // Only windows that are enabled now are noted. One that was already disabled is therefore not
    // enabled by mistake when the box closes.
    if (IsWindowEnabled(h)) reinterpret_cast<CTaskDisable*>(l)->windows.push_back(h);
    return TRUE;
  }
};

}  // namespace

int WINAPI MessageBoxIndirectW(const MSGBOXPARAMSW* p) {
  // The size must match exactly; a structure of any other size is refused before its other members
  // are read.
  if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (KernelInCrashFilter()) {
    // The crashing process shows nothing itself: a helper process shows the box once the
    // unhandled-exception filter has returned. The filter runs in a signal handler, so nothing
    // here allocates (the button list would).
    const int first = FirstButtonOf(static_cast<UINT>(p->dwStyle));
    if (first == 0) {
      SetLastError(ERROR_INVALID_MSGBOX_STYLE);
      return 0;
    }
    KernelDeferCrashMessage(p->lpszText, p->lpszCaption, static_cast<UINT>(p->dwStyle));
    // The caller gets the first button's id at once, before anyone has seen the box.
    return first;
  }
  CMessageBox box;
  box.type = static_cast<UINT>(p->dwStyle);
  if (!ButtonsOf(box.type, &box.buttons)) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  if (p->hwndOwner && !IsWindow(p->hwndOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  RegisterButtonClass();
  box.text = p->lpszText ? UString(p->lpszText) : UString();
  // The default button bits hold its index from bit 8 up: MB_DEFBUTTON2 is 0x100 and gives 1. An
  // index beyond the list, such as 3 in a Yes/No box, falls back to the first button.
  size_t def = (box.type & MB_DEFMASK) >> 8;
  box.defaultIndex = def < box.buttons.size() ? static_cast<int>(def) : 0;
  for (const CBoxButton& b : box.buttons)
    if (b.id == IDCANCEL) box.hasCancel = true;

  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  // Nine points in pixels, negative to mean character height: -12 at 96 dpi.
  lf.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  UString face = u"Segoe UI";
  // The copy has no terminating null of its own; the zeroed structure supplies it.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  ReleaseDC(nullptr, dc);
  box.font = CreateFontIndirectW(&lf);

  DialogTemplateInfo t;
  t.bExtended = true;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  if (box.type & (MB_SYSTEMMODAL | MB_TOPMOST)) t.exStyle |= WS_EX_TOPMOST;
  t.title = p->lpszCaption ? UString(p->lpszCaption) : UString(u"Error");
  bool first = true;
  for (const CBoxButton& b : box.buttons) {
    DialogItemInfo item;
    // Only the first button opens a group, so the arrow keys move through all of them. No
    // positions are given, because LayoutBox places the buttons later.
    item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? WS_GROUP : 0);
    item.id = static_cast<DWORD>(b.id);
    item.windowClass.text = kButtonClass;
    item.title.text = b.label;
    t.items.push_back(item);
    first = false;
  }
  // The text is drawn by the box; a hidden static 0xFFFF holds it, as programs read it back.
  DialogItemInfo textItem;
  // Without WS_VISIBLE the control stays hidden, and the text is not drawn twice.
  textItem.style = WS_CHILD | SS_LEFT | SS_NOPREFIX;
  textItem.id = 0xFFFF;
  textItem.windowClass.bOrdinal = true;
  textItem.windowClass.wOrdinal = 0x82;
  textItem.title.text = box.text;
  t.items.push_back(textItem);

  // Task modal without an owner: every other window of the thread waits.
  CTaskDisable disabled;
  if (!p->hwndOwner && (box.type & MB_TASKMODAL)) {
    EnumThreadWindows(GetCurrentThreadId(), CTaskDisable::Collect, reinterpret_cast<LPARAM>(&disabled));
    // Disabling starts only after the enumeration is complete, and the list remembers exactly what
    // has to be enabled again.
    for (HWND h : disabled.windows) EnableWindow(h, FALSE);
  }
  UserTrace("MessageBox type %#x", box.type);
  // Returns only when the dialog has ended, so box, with its font and text, may stay on this
  // stack.
  INT_PTR result = UserDialogBoxFromInfo(p->hInstance, t, p->hwndOwner, BoxProc, reinterpret_cast<LPARAM>(&box),
                                         MSGF_MESSAGEBOX);
  for (HWND h : disabled.windows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  DeleteObject(box.font);
  // Button ids are positive; zero or a negative result means the dialog failed, and callers get 0.
  return result > 0 ? static_cast<int>(result) : 0;
}

int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type, WORD language) {
  // Zeroed first, so members not set below, such as the instance, are null.
  MSGBOXPARAMSW p{};
  p.cbSize = sizeof(p);
  p.hwndOwner = hWnd;
  p.lpszText = text;
  p.lpszCaption = caption;
  p.dwStyle = type;
  p.dwLanguageId = language;
  return MessageBoxIndirectW(&p);
}

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(hWnd, text, caption, type, 0);
}
