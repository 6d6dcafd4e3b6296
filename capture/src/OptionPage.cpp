#include "capture/OptionPage.h"

#include "capture/OrvaneCaptureApp.h"

namespace Capture {

namespace {

const COLORREF kPageBack = 0x322B21;  // #212B32
const COLORREF kPageText = 0xB5B0AA;  // #AAB0B5

}  // namespace

HBRUSH OnOptionPageCtlColor(CWnd* page, CDC* pDC, CWnd* pWnd, UINT nCtlColor, HBRUSH defaultBrush) {
  if (nCtlColor != CTLCOLOR_DLG && pWnd != page) return defaultBrush;
  static HBRUSH brush = CreateSolidBrush(kPageBack);
  pDC->SetBkColor(kPageBack);
  pDC->SetTextColor(kPageText);
  return brush;
}

void PaintOptionPage(CWnd* page) {
  CPaintDC dc(page);
  CRect rc;
  page->GetClientRect(&rc);
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, std::max(1, rc.Width()), std::max(1, rc.Height()));
  CBitmap* old = memory.SelectObject(&bitmap);
  memory.FillSolidRect(&rc, kPageBack);
  dc.BitBlt(0, 0, rc.Width(), rc.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

}  // namespace Capture
