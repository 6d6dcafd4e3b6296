/*
 * Shows a topmost popup bar filled with one solid colour. Create registers the window class, makes
 * the window and shows it without activating it, so focus stays where it was. OnPaint then fills
 * the client area.
 */
#include "SliderTrackingWnd.h"

#include "Win32Utils.h"

IMPLEMENT_DYNAMIC(CSliderTrackingWnd, CWnd)

BEGIN_MESSAGE_MAP(CSliderTrackingWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
const char16_t kClassName[] = u"SliderTrackingWnd";
const DWORD kClassStyleBit = 0x100;  // the class-specific style bit the bar is created with
}  // namespace

CSliderTrackingWnd::CSliderTrackingWnd() { m_brush.CreateSolidBrush(RGB(0x57, 0x5E, 0x66)); }

BOOL CSliderTrackingWnd::Create(const RECT& rect, CWnd* pParent) {
  RegisterWindowClassOnce(kClassName);
  CWnd* owner = pParent ? pParent : AfxGetMainWnd();
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, u"", WS_POPUP | kClassStyleBit, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, AfxSafeHwnd(owner), nullptr))
    return FALSE;
  ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

// Erasing is skipped because OnPaint covers the whole client area; doing both would flicker.
BOOL CSliderTrackingWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSliderTrackingWnd::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillRect(&rc, &m_brush);
}
