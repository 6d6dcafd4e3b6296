/*
 * Provides the common part of the page windows behind the tabs: it calls Layout with the client
 * area after each resize and can paint a title band from the window's own text. The base class
 * handles no paint message, so a derived page does its own; the placeholder page draws the title
 * into a memory DC and nothing more.
 */
#include "TabPageItemBaseWnd.h"

#include "MemDC2.h"
#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CTabPageItemBaseWnd, CWnd)

BEGIN_MESSAGE_MAP(CTabPageItemBaseWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CTabPageItemBaseWnd::CTabPageItemBaseWnd()
    : m_pTitleFont(SkinFontTahoma15), m_nTitleBandHeight(CDpiScale::ScaleYStep(40)) {}

CTabPageItemBaseWnd::~CTabPageItemBaseWnd() = default;

// Claims the erase as done to avoid flicker, so a page's paint code has to cover the whole client
// area.
BOOL CTabPageItemBaseWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CTabPageItemBaseWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  Layout(client);
  UpdateWindow();
}

void CTabPageItemBaseWnd::DrawBackground(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSkinColorTabPageBk());
}

// Covers band and body, so no DrawBackground is needed first. With a band of 40 and a client
// height of 300, the band fills 0 to 40, the body 40 to 300, and the separator takes the band's
// last row.
void CTabPageItemBaseWnd::DrawTitle(CDC* pDC) {
  CRect c;
  GetClientRect(&c);
  const int b = m_nTitleBandHeight;
  pDC->FillSolidRect(CRect(c.left, c.top, c.right, b), SkinColorAt(38));
  pDC->FillSolidRect(CRect(c.left, b, c.right, c.bottom), GetSkinColorLibraryPaneBk());
  pDC->FillSolidRect(CRect(c.left, b - CDpiScale::ScaleYStep(1), c.right, b), GetSkinColorSeparator());
  CString text;
  GetWindowText(text);
  CFont* font = m_pTitleFont ? m_pTitleFont : SkinFontTahoma15;
  CFont* old = font ? pDC->SelectObject(font) : nullptr;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(GetSkinColorMediaItemText());
  CRect band(c.left, c.top, c.right, b);
  pDC->DrawText(text, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (old) pDC->SelectObject(old);
}

IMPLEMENT_DYNAMIC(CTabPagePlaceholderWnd, CTabPageItemBaseWnd)

BEGIN_MESSAGE_MAP(CTabPagePlaceholderWnd, CTabPageItemBaseWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CTabPagePlaceholderWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  DrawTitle(&memory);
}
