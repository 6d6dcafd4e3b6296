/*
 * Hosts one inner window inside a library page and draws the page's background and title around
 * it. The inner window arrives by pointer in the constructor, gets its window handle in OnCreate,
 * and is placed by Layout. Its handle is destroyed when the page window goes, or in the destructor
 * if it still exists then. Two free helpers frame an item and dress a tool button from a skin
 * image.
 */
#include "LibraryPageWnd.h"

#include "MXButton.h"
#include "MemDC2.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CLibraryPageWnd, CTabPageItemBaseWnd)

BEGIN_MESSAGE_MAP(CLibraryPageWnd, CTabPageItemBaseWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLibraryPageWnd::CLibraryPageWnd(CWnd* inner, UINT innerId, int innerTop)
    : m_pInner(inner), m_nInnerId(innerId), m_nInnerTop(innerTop) {}

CLibraryPageWnd::~CLibraryPageWnd() {
  if (m_pInner && m_pInner->m_hWnd) m_pInner->DestroyWindow();
}

BOOL CLibraryPageWnd::CreateInner() {
  return m_pInner->Create(AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                          m_nInnerId);
}

int CLibraryPageWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Returning -1 makes the creation of the page window fail. An inner window that already has a
  // handle is kept as it is.
  if (m_pInner && !m_pInner->m_hWnd && !CreateInner()) return -1;
  return CTabPageItemBaseWnd::OnCreate(lpCreateStruct);
}

void CLibraryPageWnd::OnDestroy() {
  // The inner window ends its own activity (a preview thread) before the page goes.
  if (m_pInner && m_pInner->m_hWnd) m_pInner->DestroyWindow();
  CTabPageItemBaseWnd::OnDestroy();
}

void CLibraryPageWnd::Refresh() {
  if (!m_hWnd) return;
  Invalidate(TRUE);
  if (m_pInner && m_pInner->m_hWnd) m_pInner->UpdateWindow();
}

void CLibraryPageWnd::Layout(const CRect& client) {
  if (!m_pInner || !m_pInner->m_hWnd) return;
  // A positive m_nInnerTop takes the place of the title band height. With a client height of 20
  // and a top of 30, the height becomes max(0, -10) = 0.
  const int top = m_nInnerTop > 0 ? m_nInnerTop : GetTitleBandHeight();
  m_pInner->MoveWindow(client.left, top, client.Width(), std::max(0, client.Height() - top), TRUE);
}

void CLibraryPageWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  DrawBackground(&memory);
  DrawTitle(&memory);
}

void FrameLibraryItem(CDC* pDC, const CRect& rect, int penWidth, COLORREF colour) {
  CPen pen(PS_SOLID, penWidth, colour);
  CPen* oldPen = pDC->SelectObject(&pen);
  // The null brush leaves the inside of the rectangle as it was. Both old objects are selected
  // back before the pen is destroyed.
  CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
  pDC->Rectangle(&rect);
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
}

void SetLibraryToolImage(CMXButton& button, const SKINIMAGE* image, const CString& text) {
  if (!image) return;
  button.SetImage(image->bitmap, image->GetSize(), image->stateCount, image->horizontal, GetSkinColorButtonBk(),
                  GetSkinColorButtonHoverBk(), GetSkinColorButtonPressedBk(), GetSkinColorButtonCheckedBk(),
                  GetSkinColorButtonBorder(), text);
}
