// What the recorder's option pages share: the dialog colours of a page.
#pragma once

#include "afxwin.h"

namespace Capture {

// A page's background and its labels' text.
constexpr COLORREF kOptionPageBack = 0x322B21;  // #212B32
constexpr COLORREF kOptionPageText = 0xB5B0AA;  // #AAB0B5

// WM_CTLCOLOR of a page: for the page itself the recorder's background and text colours and a
// brush of the background; for its controls the answer of the page's base class (defaultBrush).
HBRUSH OnOptionPageCtlColor(CWnd* page, CDC* pDC, CWnd* pWnd, UINT nCtlColor, HBRUSH defaultBrush);

// Fills the page's client area with the background through a memory bitmap.
void PaintOptionPage(CWnd* page);

}  // namespace Capture
