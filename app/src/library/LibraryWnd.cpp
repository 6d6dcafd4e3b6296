/*
 * Frames the library panel: one tab page control fills the client area except for a thin strip on
 * the right, which is painted as a separator. OnCreate makes the control and OnSize keeps it
 * fitted. The remaining methods look up a tab item by its kind and forward the request to it. They
 * do nothing, or return null or 0, when the control or the item is absent.
 */
#include "LibraryWnd.h"

#include "DpiScale.h"
#include "SkinTables.h"
#include "TabPage.h"
#include "TabPageItem.h"
#include "TabPageItemBaseWnd.h"
#include "TabPageTitle.h"

IMPLEMENT_DYNAMIC(CLibraryWnd, CCustomWnd)

BEGIN_MESSAGE_MAP(CLibraryWnd, CCustomWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CLibraryWnd::CLibraryWnd() : m_pTabPage(nullptr) {}

CLibraryWnd::~CLibraryWnd() {
  if (m_pTabPage) {
    // The window is destroyed while its object still exists, because its last messages are handled
    // by that object.
    if (m_pTabPage->m_hWnd) m_pTabPage->DestroyWindow();
    delete m_pTabPage;
  }
}

int CLibraryWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  SetEdgeSide(EdgeNone);
  if (!m_pTabPage) {
    m_pTabPage = new CTabPage;
    CreateChildWindowOfClass(u"OrvaneMXTabPage", this, CRect(0, 0, 0, 0), 2003, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                             m_pTabPage);
  }
  return CCustomWnd::OnCreate(lpCreateStruct);
}

void CLibraryWnd::OnSize(UINT nType, int cx, int cy) {
  CCustomWnd::OnSize(nType, cx, cy);
  if (m_pTabPage && m_pTabPage->m_hWnd) {
    CRect client;
    GetClientRect(&client);
    // Leaves uncovered the strip that OnPaint fills with the separator colour; both sides must use
    // the same scaled width.
    client.right -= CDpiScale::ScaleXStep(1);
    m_pTabPage->MoveWindow(&client, TRUE);
  }
  // RDW_UPDATENOW paints before this returns, so the strip follows a resize without delay.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CLibraryWnd::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSkinColorLibraryBk());
  return TRUE;
}

void CLibraryWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSkinColorLibraryBk());
  const int line = CDpiScale::ScaleXStep(1);
  dc.FillSolidRect(client.right - line, 0, line, client.Height(), GetSkinColorSeparator());
}

void CLibraryWnd::SelectTab(int position) {
  if (m_pTabPage && m_pTabPage->GetTitle()) m_pTabPage->GetTitle()->SelectItem(position);
}

CTabPageItemBaseWnd* CLibraryWnd::GetPageWindow(int kind) const {
  CTabPageItem* item = m_pTabPage ? m_pTabPage->FindItem(kind) : nullptr;
  return item ? item->m_pPage : nullptr;
}

void CLibraryWnd::ReloadPageItems(int kind) {
  if (CTabPageItem* item = m_pTabPage ? m_pTabPage->FindItem(kind) : nullptr) item->ReloadItems();
}

void CLibraryWnd::StopPageActivity(int kind) {
  if (CTabPageItem* item = m_pTabPage ? m_pTabPage->FindItem(kind) : nullptr) item->StopActivity();
}

int CLibraryWnd::ApplySelectedCaption() {
  CTabPageItem* item = m_pTabPage ? m_pTabPage->FindItem(CTabPageItem::KindCaptions) : nullptr;
  // Returns 0 unless the captions item is the selected one.
  return item && item->m_bSelected ? item->ApplySelectedItem() : 0;
}

void CLibraryWnd::ResetCaptionView() {
  if (CTabPageItem* item = m_pTabPage ? m_pTabPage->FindItem(CTabPageItem::KindCaptions) : nullptr)
    item->ResetItemView();
}
