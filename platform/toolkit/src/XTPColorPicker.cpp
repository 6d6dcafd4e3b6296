/*
 * Shows the current colour as a swatch on a drop-down button and lets the user pick another from a
 * popup palette. A click runs ShowPalette, which opens the popup, gives it the mouse capture and
 * pumps messages until the window procedure stores an outcome in m_nResult. That outcome is then
 * turned into a colour and a notification code sent to the parent. Painting, hit testing and the
 * result share one numbering: 0 and up are palette entries, -1 is the "Default" row and -2 the "No
 * Color" row.
 */
#include "XTPColorPicker.h"

#include "ToolkitPrivate.h"

namespace {

const int kColumns = 8;
const int kCell = 18;
const int kGap = 3;
const int kRowHeight = 22;  // "Default" and "No colour" rows
// These two must stay below -2, the lowest cell number. ShowPalette treats -1 and above as a
// choice, so a higher value here would be taken for a cell.
const int kNone = -100;
const int kCancelled = -101;
const LPCWSTR kPaletteClass = u"XTPColorPalette";

}  // namespace

IMPLEMENT_DYNAMIC(CXTPColorPicker, CXTPButton)

BEGIN_MESSAGE_MAP(CXTPColorPicker, CXTPButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CXTPColorPicker::CXTPColorPicker() { m_nPushButtonStyle = xtpButtonDropDown; }

const std::vector<COLORREF>& CXTPColorPicker::GetPaletteColors() {
  // The position in this list is the cell number, and cells run left to right, kColumns to a row.
  // The 40 entries fill five rows of eight; reordering them moves the cells on screen.
  static const std::vector<COLORREF> colors = {
      RGB(0, 0, 0),       RGB(153, 51, 0),    RGB(51, 51, 0),     RGB(0, 51, 0),
      RGB(0, 51, 102),    RGB(0, 0, 128),     RGB(51, 51, 153),   RGB(51, 51, 51),
      RGB(128, 0, 0),     RGB(255, 102, 0),   RGB(128, 128, 0),   RGB(0, 128, 0),
      RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(102, 102, 153), RGB(128, 128, 128),
      RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(153, 204, 0),   RGB(51, 153, 102),
      RGB(51, 204, 204),  RGB(51, 102, 255),  RGB(128, 0, 128),   RGB(153, 153, 153),
      RGB(255, 0, 255),   RGB(255, 204, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),
      RGB(0, 255, 255),   RGB(0, 204, 255),   RGB(153, 51, 102),  RGB(192, 192, 192),
      RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153), RGB(204, 255, 204),
      RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255),
  };
  return colors;
}

CSize CXTPColorPicker::GetPaletteSize(BOOL bShowNoFill) {
  // Rounds up, so a partly filled last row still gets its full height: 40 colours give 47 / 8 = 5
  // rows.
  int rows = (int)(GetPaletteColors().size() + kColumns - 1) / kColumns;
  int width = kGap + kColumns * (kCell + kGap);
  // With 5 rows the width is 3 + 8 * 21 = 171 and the height 3 + 22 + 3 + 5 * 21 = 133. The "No
  // Color" row adds 25 more, giving 158.
  int height = kGap + kRowHeight + kGap + rows * (kCell + kGap) + (bShowNoFill ? kRowHeight + kGap : 0);
  return CSize(width, height);
}

// Gives the rectangle of a cell in palette client coordinates. Both painting and hit testing use
// it, so what is drawn and what reacts to the mouse cannot drift apart. Cell 10 is column 2 of row
// 1, so it starts at x = 3 + 2 * 21 = 45 and y = 28 + 21 = 49.
CRect CXTPColorPicker::GetCellRect(int nIndex) {
  int width = GetPaletteSize(FALSE).cx;
  if (nIndex == -1) return CRect(kGap, kGap, width - kGap, kGap + kRowHeight);
  int top = kGap + kRowHeight + kGap;
  int rows = (int)(GetPaletteColors().size() + kColumns - 1) / kColumns;
  // This rectangle is returned whether or not the row is shown, so callers test m_bShowNoFill
  // first.
  if (nIndex == -2) {
    int y = top + rows * (kCell + kGap);
    return CRect(kGap, y, width - kGap, y + kRowHeight);
  }
  int x = kGap + (nIndex % kColumns) * (kCell + kGap);
  int y = top + (nIndex / kColumns) * (kCell + kGap);
  return CRect(x, y, x + kCell, y + kCell);
}

void CXTPColorPicker::SetColor(COLORREF clr) {
  m_clrColor = clr;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// The message is sent, not posted, so the parent's handler has finished before ShowPalette returns
// its code.
void CXTPColorPicker::Notify(UINT nCode) {
  HWND hParent = ::GetParent(m_hWnd);
  if (hParent != nullptr) ::SendMessageW(hParent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), nCode), (LPARAM)m_hWnd);
}

void CXTPColorPicker::OnClicked() { ShowPalette(); }

void CXTPColorPicker::OnPaint() {
  CPaintDC dc(this);
  m_pTheme->DrawButton(&dc, this);
  CRect rc;
  GetClientRect(&rc);
  CRect swatch(rc.left + 4, rc.top + 4, rc.right - 16, rc.bottom - 4);
  if (swatch.Width() <= 0 || swatch.Height() <= 0) return;
  // CLR_DEFAULT is a marker, not a paintable colour. It resolves to m_clrDefault, or to black when
  // that is unset too; ShowPalette resolves the "Default" row the same way.
  COLORREF clr = m_clrColor == CLR_DEFAULT ? (m_clrDefault == CLR_DEFAULT ? 0 : m_clrDefault) : m_clrColor;
  dc.FillSolidRect(&swatch, XTPGetThemeColors().clrBorder);
  swatch.DeflateRect(1, 1);
  dc.FillSolidRect(&swatch, IsWindowEnabled() ? clr : XTPGetThemeColors().clrFace);
}

LRESULT CALLBACK XTPColorPaletteProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* pPicker = reinterpret_cast<CXTPColorPicker*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    // The picker arrives as the last argument of CreateWindowExW and is kept in the window's user
    // data, where later messages find it.
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
    return ::DefWindowProcW(hWnd, msg, wParam, lParam);
  }
  // Windows can send messages before WM_NCCREATE, when no picker has been stored yet.
  if (pPicker == nullptr) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
  const std::vector<COLORREF>& colors = CXTPColorPicker::GetPaletteColors();
  // Maps a client point to a cell number. The gaps between cells belong to none of them and give
  // kNone.
  auto cellAt = [&](CPoint pt) {
    if (CXTPColorPicker::GetCellRect(-1).PtInRect(pt)) return -1;
    if (pPicker->m_bShowNoFill && CXTPColorPicker::GetCellRect(-2).PtInRect(pt)) return -2;
    for (int i = 0; i < (int)colors.size(); ++i)
      if (CXTPColorPicker::GetCellRect(i).PtInRect(pt)) return i;
    return kNone;
  };
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = ::BeginPaint(hWnd, &ps);
      CDC* pDC = CDC::FromHandle(hdc);
      const XTP_THEME_COLORS& c = XTPGetThemeColors();
      CRect rc;
      ::GetClientRect(hWnd, &rc);
      pDC->FillSolidRect(&rc, c.clrBorder);
      rc.DeflateRect(1, 1);
      pDC->FillSolidRect(&rc, c.clrWindow);
      HGDIOBJ old = ::SelectObject(hdc, XTPGetWindowFont(pPicker->m_hWnd));
      pDC->SetBkMode(TRANSPARENT);
      for (int row : {-1, -2}) {
        if (row == -2 && !pPicker->m_bShowNoFill) continue;
        CRect r = CXTPColorPicker::GetCellRect(row);
        pDC->FillSolidRect(&r, pPicker->m_nHotCell == row ? c.clrFaceHot : c.clrFace);
        pDC->SetTextColor(c.clrText);
        CString text = row == -1 ? u"Default" : u"No Color";
        pDC->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      for (int i = 0; i < (int)colors.size(); ++i) {
        CRect r = CXTPColorPicker::GetCellRect(i);
        // The cell under the mouse or keyboard and the one matching the current colour look alike:
        // a 2-pixel highlighted frame instead of a 1-pixel plain one.
        BOOL bMark = pPicker->m_nHotCell == i || colors[(size_t)i] == pPicker->m_clrColor;
        pDC->FillSolidRect(&r, bMark ? c.clrBorderHot : c.clrBorder);
        r.DeflateRect(bMark ? 2 : 1, bMark ? 2 : 1);
        pDC->FillSolidRect(&r, colors[(size_t)i]);
      }
      ::SelectObject(hdc, old);
      ::EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // The casts to short keep the sign. With the capture held, points left of or above the
      // palette arrive as negative values, and -5 would otherwise read as 65531.
      int cell = cellAt(CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
      if (cell != pPicker->m_nHotCell) {
        pPicker->m_nHotCell = cell;
        ::InvalidateRect(hWnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
      CRect rc;
      ::GetClientRect(hWnd, &rc);
      if (!rc.PtInRect(pt)) {
        pPicker->m_nResult = kCancelled;  // a click outside dismisses
        return 0;
      }
      int cell = cellAt(pt);
      // Releasing the button over a gap stores nothing, so the palette stays open.
      if (cell != kNone) pPicker->m_nResult = cell;
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      CPoint pt((short)LOWORD(lParam), (short)HIWORD(lParam));
      CRect rc;
      ::GetClientRect(hWnd, &rc);
      // The capture brings presses made elsewhere to this window, which is how a click outside
      // closes the palette.
      if (!rc.PtInRect(pt)) pPicker->m_nResult = kCancelled;
      return 0;
    }
    case WM_KEYDOWN: {
      int count = (int)colors.size();
      int hot = pPicker->m_nHotCell;
      switch (wParam) {
        case VK_ESCAPE: pPicker->m_nResult = kCancelled; return 0;
        case VK_RETURN:
        case VK_SPACE:
          if (hot != kNone) pPicker->m_nResult = hot;
          return 0;
        // The arrows also work when no cell is hot, because kNone is negative: Left, Right and
        // Down then go to cell 0 and Up goes to the "Default" row. Down stops at the last colour,
        // so from cell 35 it gives min(43, 39) = 39.
        case VK_LEFT: hot = hot <= 0 ? 0 : hot - 1; break;
        case VK_RIGHT: hot = hot < 0 ? 0 : std::min(hot + 1, count - 1); break;
        case VK_UP: hot = hot >= kColumns ? hot - kColumns : -1; break;
        case VK_DOWN: hot = hot < 0 ? 0 : std::min(hot + kColumns, count - 1); break;
        default: return 0;
      }
      pPicker->m_nHotCell = hot;
      ::InvalidateRect(hWnd, nullptr, FALSE);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture cancels only while no outcome is stored, so a choice already made is
      // not overwritten.
      if ((HWND)lParam != hWnd && pPicker->m_nResult == kNone) pPicker->m_nResult = kCancelled;
      return 0;
    case WM_CANCELMODE:
      pPicker->m_nResult = kCancelled;
      return 0;
    case WM_MOUSEACTIVATE:
      // Keeps the owner window active when the palette is clicked.
      return MA_NOACTIVATE;
    default: break;
  }
  return ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

// Runs the palette modally and returns the code also sent to the parent. It returns 0, with no
// notification, if the button has no window, a palette is already open, creation fails or the
// button is destroyed meanwhile. The open check matters because the loop below dispatches
// messages, so another click could re-enter.
UINT CXTPColorPicker::ShowPalette() {
  if (m_hWnd == nullptr || m_hWndPalette != nullptr) return 0;
  static ATOM atom = 0;
  if (atom == 0) {
    WNDCLASSW wc = {};
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = XTPColorPaletteProc;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPaletteClass;
    atom = ::RegisterClassW(&wc);
    // The window is created by class name, so the atom only has to be nonzero to stop further
    // registration.
    if (atom == 0) atom = 1;  // already registered by an earlier run
  }
  CRect rc;
  GetWindowRect(&rc);
  CSize size = GetPaletteSize(m_bShowNoFill);
  m_nHotCell = kNone;
  m_nResult = kNone;
  HWND hOwner = ::GetAncestor(m_hWnd, GA_ROOT);
  m_hWndPalette = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPaletteClass, u"",
                                    WS_POPUP, rc.left, rc.bottom, size.cx, size.cy, hOwner, nullptr, nullptr, this);
  if (m_hWndPalette == nullptr) return 0;
  XTPTrace("colour palette %p open", (void*)m_hWndPalette);
  ::ShowWindow(m_hWndPalette, SW_SHOWNOACTIVATE);
  ::SetCapture(m_hWndPalette);
  HWND hPalette = m_hWndPalette;
  MSG msg;
  // A dispatched message may destroy either window, so both are checked on each pass as well as
  // the result.
  while (m_nResult == kNone && ::IsWindow(hPalette) && ::IsWindow(m_hWnd)) {
    // WM_QUIT was meant for the outer message loop, so it is posted again before this loop ends.
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage((int)msg.wParam);
      m_nResult = kCancelled;
      break;
    }
    // Keys go to the palette, whatever window has the focus.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) msg.hwnd = hPalette;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // Copied before the teardown, because releasing the capture and destroying the window send more
  // messages to the procedure that writes m_nResult.
  int result = m_nResult;
  m_hWndPalette = nullptr;
  if (::GetCapture() == hPalette) ::ReleaseCapture();
  if (::IsWindow(hPalette)) ::DestroyWindow(hPalette);
  if (!::IsWindow(m_hWnd)) return 0;
  UINT code = CPN_XTP_SELENDCANCEL;
  // "No Color" is reported by its code alone and leaves m_clrColor as it was. A cancelled result
  // passes neither test, so the parent gets the cancel code.
  if (result == -2) {
    code = CPN_XTP_SELNOFILL;
  } else if (result >= -1) {
    COLORREF chosen = result == -1 ? (m_clrDefault == CLR_DEFAULT ? 0 : m_clrDefault) : GetPaletteColors()[(size_t)result];
    // Compared before SetColor, which would make the two equal. If m_clrColor is still
    // CLR_DEFAULT, picking "Default" counts as a change, since chosen is a real colour by then.
    code = chosen == m_clrColor ? CPN_XTP_SELSAMECOLOR : CPN_XTP_SELENDOK;
    SetColor(chosen);
  }
  Notify(code);
  return code;
}
