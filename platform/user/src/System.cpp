// System metrics and colours, the single monitor, and rectangle helpers.
#include <atomic>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "UserPrivate.h"
#include "GdiXScreen.h"
#include "WinGdi.h"

namespace {

// Windows 10 light theme at 96 DPI.
COLORREF g_colors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240)};
// Filled on first use by GetSysColorBrush; null means not created yet. UserLock guards this table
// and the colours.
HBRUSH g_brushes[31] = {};

// A fixed non-null token for the one monitor. It is compared, never dereferenced.
const HMONITOR kMonitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001));

RECT ScreenRect() { return RECT{0, 0, UserState().screenWidth, UserState().screenHeight}; }

}  // namespace

DWORD WINAPI GetSysColor(int index) {
  if (index < 0 || index >= 31) return 0;
  auto lock = UserLock();
  return g_colors[index];
}

// The table keeps the brush and hands out the same handle on each call until SetSysColors changes
// that colour.
HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  auto lock = UserLock();
  if (!g_brushes[index]) {
    g_brushes[index] = CreateSolidBrush(g_colors[index]);
    // Programs may DeleteObject a system brush; it must survive that.
    if (auto object = GdiLookupObject(g_brushes[index])) object->MarkStock();
  }
  return g_brushes[index];
}

// Unknown indexes are skipped and the remaining ones still applied. Null arrays are accepted when
// count is 0.
BOOL WINAPI SetSysColors(int count, const INT* elements, const COLORREF* values) {
  if (count < 0 || (count && (!elements || !values))) return FALSE;
  {
    auto lock = UserLock();
    for (int i = 0; i < count; ++i) {
      if (elements[i] < 0 || elements[i] >= 31) continue;
      g_colors[elements[i]] = values[i];
      // The cached brush has the old colour; clearing the slot makes the next GetSysColorBrush
      // call build one with the new value.
      if (g_brushes[elements[i]]) {
        GdiUnregisterObject(g_brushes[elements[i]]);
        g_brushes[elements[i]] = nullptr;
      }
    }
  }
  return TRUE;
}

// Sizes are fixed numbers apart from those derived from the screen. An unlisted index returns 0,
// which a caller can't tell from a metric that is 0.
int WINAPI GetSystemMetrics(int index) {
  const CUserState& s = UserState();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return s.screenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return s.screenHeight;
    // The screen height less 23, the same value SM_CYCAPTION returns: 1080 gives 1057.
    case SM_CYFULLSCREEN: return s.screenHeight - 23;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXPADDEDBORDER: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXSIZE: return 36;
    case SM_CYSIZE: return 22;
    case SM_CYSMCAPTION: return 23;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 22;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 28;
    case SM_CXMAXTRACK: return s.screenWidth + 12;
    case SM_CYMAXTRACK: return s.screenHeight + 12;
    // The extra 16 equals two resizable borders of 4 + 4 pixels, as UserFrameInsets adds them up:
    // a screen 1920 wide gives 1936.
    case SM_CXMAXIMIZED: return s.screenWidth + 16;
    case SM_CYMAXIMIZED: return s.screenHeight + 16;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 5;
    case SM_SWAPBUTTON:
    case SM_DEBUG:
    case SM_REMOTESESSION:
    case SM_MENUDROPALIGNMENT: return 0;
  }
  return 0;
}

int UserCaptionHeight(DWORD style, DWORD exStyle) {
  // WS_CAPTION combines WS_BORDER and WS_DLGFRAME, so both bits must be compared; testing for
  // non-zero would give a caption to a window with a plain border.
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// Returns the thickness of each side, not a position. One border style counts, the thickest first,
// and the edge styles add to it. A captioned window with WS_THICKFRAME gets 4 + 4 = 8 on three
// sides and 8 + 23 = 31 on top; WS_EX_CLIENTEDGE raises these to 10 and 33.
RECT UserFrameInsets(DWORD style, DWORD exStyle) {
  int f = 0;
  if (style & WS_THICKFRAME)
    f = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    f = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    f = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) f += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) f += GetSystemMetrics(SM_CXBORDER);
  int top = f + UserCaptionHeight(style, exStyle);
  return RECT{f, top, f, f};
}

// Grows a client rectangle to the window around it. With a thick frame, caption and menu,
// 0,0,400,300 becomes -8,-51,408,308. Scroll bars are not included, so a caller must add their
// width itself.
BOOL WINAPI AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exStyle) {
  if (!r) return FALSE;
  RECT in = UserFrameInsets(style, exStyle);
  r->left -= in.left;
  r->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  r->right += in.right;
  r->bottom += in.bottom;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

// The screen saver's switch: recorded only (there is no screen saver to start or stop).
static std::atomic<BOOL> g_screenSaverActive{TRUE};

// Answers a fixed set of actions; others fail with ERROR_INVALID_PARAMETER. The caller's param
// must point to the type that the action expects, as it is cast without a size.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT uiParam, PVOID param, UINT) {
  switch (action) {
    case SPI_GETSCREENSAVEACTIVE:
      if (!param) return FALSE;
      *static_cast<BOOL*>(param) = g_screenSaverActive.load();
      return TRUE;
    case SPI_SETSCREENSAVEACTIVE:
      g_screenSaverActive = uiParam ? TRUE : FALSE;
      return TRUE;
    // The work area is the whole screen; no strip is set aside for a taskbar.
    case SPI_GETWORKAREA:
      if (!param) return FALSE;
      *static_cast<RECT*>(param) = ScreenRect();
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!param) return FALSE;
      *static_cast<UINT*>(param) = 3;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!param) return FALSE;
      *static_cast<UINT*>(param) = 400;
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      if (!param) return FALSE;
      *static_cast<UINT*>(param) = 4;
      return TRUE;
    case SPI_GETKEYBOARDDELAY:
      if (!param) return FALSE;
      *static_cast<INT*>(param) = 1;
      return TRUE;
    case SPI_GETKEYBOARDSPEED:
      if (!param) return FALSE;
      *static_cast<DWORD*>(param) = 31;
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETCLIENTAREAANIMATION:
      if (!param) return FALSE;
      *static_cast<BOOL*>(param) = TRUE;
      return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

UINT WINAPI GetDoubleClickTime() { return UserState().doubleClickTime; }
BOOL WINAPI SetDoubleClickTime(UINT t) {
  // Zero restores the default of 500 milliseconds.
  UserState().doubleClickTime = t ? t : 500;
  return TRUE;
}
UINT WINAPI GetCaretBlinkTime() { return 530; }

// With one monitor, null is returned just when the point is off the screen and the caller asked
// for MONITOR_DEFAULTTONULL.
HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags) {
  RECT s = ScreenRect();
  if (PtInRect(&s, pt) || flags != MONITOR_DEFAULTTONULL) return kMonitor;
  return nullptr;
}

HMONITOR WINAPI MonitorFromRect(LPCRECT r, DWORD flags) {
  RECT s = ScreenRect(), x;
  // A null or empty rectangle counts as off the screen, so the flags decide.
  if ((r && IntersectRect(&x, &s, r)) || flags != MONITOR_DEFAULTTONULL) return kMonitor;
  return nullptr;
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // A window whose rectangle can't be read is treated like one that lies off the screen.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : kMonitor;
  return MonitorFromRect(&r, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR mon, LPMONITORINFO mi) {
  if (mon != kMonitor) {
    SetLastError(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
  }
  // cbSize tells which structure the caller passed; the device name is written for the larger one
  // alone.
  if (!mi || (mi->cbSize != sizeof(MONITORINFO) && mi->cbSize != sizeof(MONITORINFOEXW))) return FALSE;
  mi->rcMonitor = mi->rcWork = ScreenRect();
  mi->dwFlags = MONITORINFOF_PRIMARY;
  if (mi->cbSize == sizeof(MONITORINFOEXW)) {
    static const char16_t name[] = u"\\\\.\\DISPLAY1";
    // std::end of the array lies behind its terminating zero, so the terminator is copied too.
    std::copy(std::begin(name), std::end(name), reinterpret_cast<MONITORINFOEXW*>(mi)->szDevice);
  }
  return TRUE;
}

// Calls fn at most once, with the screen cut to clip. If clip misses the screen, fn isn't called
// and the result is still TRUE. The callback's own result isn't needed, as there is no second
// monitor to stop before.
BOOL WINAPI EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC fn, LPARAM data) {
  if (!fn) return FALSE;
  RECT r = ScreenRect();
  if (clip && !IntersectRect(&r, &r, clip)) return TRUE;
  fn(kMonitor, nullptr, &r, data);
  return TRUE;
}

BOOL WINAPI EnumDisplaySettingsW(LPCWSTR device, DWORD mode, DEVMODEW* dm) {
  if (!dm) return FALSE;
  if (device && *device) {
    static const char16_t primary[] = u"\\\\.\\DISPLAY1";
    if (std::u16string_view(device) != primary) return FALSE;
  }
  // Mode 0 is the single entry of the mode list, so a caller counting upwards gets FALSE at 1 and
  // stops.
  if (mode != ENUM_CURRENT_SETTINGS && mode != ENUM_REGISTRY_SETTINGS && mode != 0) return FALSE;
  RECT screen = ScreenRect();
  DWORD orientation = DMDO_DEFAULT;
  // When X outputs are known, the first one supplies size, position and rotation in place of the
  // general screen size.
  if (GdiXScreenAvailable()) {
    std::vector<GDI_X_OUTPUT> outputs = GdiXScreenOutputs();
    if (!outputs.empty()) {
      screen = outputs.front().rect;
      orientation = (DWORD)outputs.front().rotation;
    }
  }
  WORD size = dm->dmSize >= sizeof(DEVMODEW) || dm->dmSize == 0 ? (WORD)sizeof(DEVMODEW) : dm->dmSize;
  // Saved before the memset, which would wipe the caller's value, and put back afterwards.
  WORD extra = dm->dmDriverExtra;
  std::memset(dm, 0, size);
  static const char16_t name[] = u"DISPLAY1";
  std::copy(std::begin(name), std::end(name), dm->dmDeviceName);
  dm->dmSize = size;
  dm->dmDriverExtra = extra;
  dm->dmSpecVersion = 0x0401;
  // Names the members that hold real values; a caller should ignore the zeroed rest.
  dm->dmFields = DM_POSITION | DM_DISPLAYORIENTATION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  dm->dmPosition = POINTL{screen.left, screen.top};
  dm->dmDisplayOrientation = orientation;
  dm->dmBitsPerPel = 32;
  dm->dmPelsWidth = (DWORD)(screen.right - screen.left);
  dm->dmPelsHeight = (DWORD)(screen.bottom - screen.top);
  dm->dmDisplayFrequency = 60;
  return TRUE;
}

// The handle is a fixed non-null token with nothing behind it; the two calls below just test it
// for null.
HDESK WINAPI OpenInputDesktop(DWORD, BOOL, DWORD) { return reinterpret_cast<HDESK>(static_cast<ULONG_PTR>(0x30)); }
BOOL WINAPI SetThreadDesktop(HDESK desk) { return desk ? TRUE : FALSE; }
BOOL WINAPI CloseDesktop(HDESK desk) { return desk ? TRUE : FALSE; }

UINT WINAPI GetDpiForWindow(HWND hwnd) { return IsWindow(hwnd) ? GdiDpi() : 0; }
UINT WINAPI GetDpiForSystem() { return GdiDpi(); }

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rt, b};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer, a zero size and reversed edges all count as empty.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom; }
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Left and top belong to the rectangle, right and bottom do not: 0..10 contains 9 but not 10.
// Adjacent rectangles therefore never both claim a point.
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Negative values shrink the rectangle, by twice the amount in total since both sides move.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// The result is built in a local first, so d may be the same rectangle as a or b;
// EnumDisplayMonitors depends on this. Without an overlap d is set to zeros.
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Empty inputs are left out, otherwise their coordinates would stretch the result: 0,0,0,0
  // joined with 50,50,60,60 must stay 50,50,60,60.
  if (IsRectEmpty(a)) {
    if (IsRectEmpty(b)) {
      SetRectEmpty(d);
      return FALSE;
    }
    *d = *b;
    return TRUE;
  }
  if (IsRectEmpty(b)) {
    *d = *a;
    return TRUE;
  }
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
            std::max(a->bottom, b->bottom)};
  return TRUE;
}
// Cuts b from a just where the rest is still one rectangle, so b must span a's full height or
// width and touch an edge. Taking 0,0,30,50 from 0,0,100,50 leaves 30,0,100,50; a hole in the
// middle leaves a unchanged. Full cover gives zeros and FALSE.
BOOL WINAPI SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r = *a, x;
  if (IntersectRect(&x, a, b)) {
    if (x.top == r.top && x.bottom == r.bottom) {
      if (x.left == r.left) r.left = x.right;
      else if (x.right == r.right) r.right = x.left;
    } else if (x.left == r.left && x.right == r.right) {
      if (x.top == r.top) r.top = x.bottom;
      else if (x.bottom == r.bottom) r.bottom = x.top;
    }
  }
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}

// Plays no sound and reports success.
BOOL WINAPI MessageBeep(UINT) { return TRUE; }
