/*
 * Paints a spin button as a flat light field with two chevrons drawn as pen lines, replacing the
 * standard look while the base class keeps handling input.
 */
#include "FancySpinButtonCtrl.h"

#include "DpiScale.h"

IMPLEMENT_DYNAMIC(CFancySpinButtonCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CFancySpinButtonCtrl, CSpinButtonCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CFancySpinButtonCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, RGB(0xF6, 0xF6, 0xF6));
  CPen pen(PS_SOLID, CDpiScale::ScaleY(1), RGB(0, 0, 0));
  CPen* old = dc.SelectObject(&pen);
  int cx = rc.Width() / 2, cy = rc.Height() / 2;
  int y1 = CDpiScale::ScaleY(1), y2 = CDpiScale::ScaleY(2), y3 = CDpiScale::ScaleY(3), y4 = CDpiScale::ScaleY(4);
  int x3 = CDpiScale::ScaleX(3);
  // Upward chevron.
  for (int dx : {-x3, x3}) {
    // At 100% scaling with a centre of (8, 11), the two lines run from the tip at (8, 6) to (5, 9)
    // and (11, 9).
    dc.MoveTo(cx, cy - y1 - y4);
    dc.LineTo(cx + dx, cy + y2 - y4);
  }
  // Downward chevron.
  for (int dx : {-x3, x3}) {
    dc.MoveTo(cx, cy + y1 + y3);
    dc.LineTo(cx + dx, cy + y3 - y2);
  }
  dc.SelectObject(old);
}
