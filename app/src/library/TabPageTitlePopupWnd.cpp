/*
 * Shows the tabs that have no row in the strip as a topmost popup with a pointer on its left side.
 * It borrows the strip's item objects: its layout writes their rectangles in popup coordinates,
 * and its mouse handlers set the hovered and pressed flags that Draw reads. A click completes on
 * release over the pressed item, and only that item's position is posted to the owner window,
 * which then closes the popup and selects the tab.
 */
#include "TabPageTitlePopupWnd.h"

#include "MemDC2.h"
#include "DpiScale.h"
#include "MontrixMessages.h"
#include "SkinTables.h"
#include "Win32Utils.h"

IMPLEMENT_DYNAMIC(CTabPageTitlePopupWnd, CWnd)

BEGIN_MESSAGE_MAP(CTabPageTitlePopupWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CTabPageTitlePopupWnd::CTabPageTitlePopupWnd(const std::vector<CTabPageItem*>& items)
    : m_items(items), m_bHoverTracking(0), m_bButtonDown(0), m_pPressedItem(nullptr), m_hOwnerWnd(nullptr) {
  m_brBackground.CreateSolidBrush(GetSkinColorTabPopupBk());
  m_rcBody.SetRectEmpty();
}

CTabPageTitlePopupWnd::~CTabPageTitlePopupWnd() {
  if (m_hWnd) DestroyWindow();
}

// Without an owner the main window takes its place and later receives the selection message.
BOOL CTabPageTitlePopupWnd::Create(const CRect& screenRect, CWnd* owner) {
  RegisterWindowClassOnce(u"OrvaneTabPagePopupWindow");
  HWND parent = owner ? owner->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"OrvaneTabPagePopupWindow", u"", WS_POPUP | 0x100, screenRect.left,
                screenRect.top, screenRect.Width(), screenRect.Height(), parent, nullptr))
    return FALSE;
  m_hOwnerWnd = parent;
  // Shown without activation, so the keyboard focus stays where it was.
  ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

// No m_bShownInStrip test is needed, since the strip passes in only items that it does not show
// itself.
CTabPageItem* CTabPageTitlePopupWnd::ItemFromPoint(CPoint point) const {
  for (CTabPageItem* item : m_items)
    if (item->m_rcItem.PtInRect(point)) return item;
  return nullptr;
}

// The shadow is a class style, so setting it affects the whole window class and not just this
// window.
int CTabPageTitlePopupWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  ::SetClassLongPtrW(m_hWnd, GCL_STYLE, ::GetClassLongPtrW(m_hWnd, GCL_STYLE) | CS_DROPSHADOW);
  return CWnd::OnCreate(lpCreateStruct);
}

void CTabPageTitlePopupWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  CRect C;
  GetClientRect(&C);
  // With p = 10 in a window 140 wide and 135 high, the body spans 10 to 140 and the pointer runs
  // from (10, 10) through the tip at (0, 20) to (10, 30).
  const int p = CDpiScale::ScaleXStep(10);
  m_rcBody = C;
  m_rcBody.left = C.left + p;
  // The body with a pointer on its left whose tip, 2p down, points at "More".
  POINT shape[] = {{m_rcBody.left, m_rcBody.top}, {m_rcBody.left, p},           {C.left, 2 * p},
                   {m_rcBody.left, 3 * p},         {m_rcBody.left, m_rcBody.bottom}, {m_rcBody.right, m_rcBody.bottom},
                   {m_rcBody.right, m_rcBody.top}};
  // This runs on every resize, and the old region has to be freed before the same member can take
  // a new one.
  m_region.DeleteObject();
  m_region.CreatePolygonRgn(shape, 7, WINDING);
  // The window takes the region over; this copy keeps a handle of its own.
  HRGN handed = ::CreateRectRgn(0, 0, 0, 0);
  ::CombineRgn(handed, (HRGN)m_region.m_hObject, nullptr, RGN_COPY);
  ::SetWindowRgn(m_hWnd, handed, TRUE);
  const int h = CDpiScale::ScaleYStep(45);
  // Rows start right of the pointer. These rectangles replace the ones from the strip, whose next
  // layout sets them again.
  for (size_t i = 0; i < m_items.size(); ++i)
    m_items[i]->SetRect(CRect(C.left + p, int(i) * h, C.right, (int(i) + 1) * h));
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CTabPageTitlePopupWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CTabPageTitlePopupWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  memory.FillRect(&client, &m_brBackground);
  for (CTabPageItem* item : m_items) item->Draw(&memory);
}

void CTabPageTitlePopupWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bHoverTracking) {
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&tme)) m_bHoverTracking = 1;
  }
  CTabPageItem* under = ItemFromPoint(point);
  if (!m_bButtonDown) {
    for (CTabPageItem* item : m_items) item->m_bHovered = item == under;
  } else {
    // Only the item where the press began can look pressed, and only while the mouse is over it.
    for (CTabPageItem* item : m_items) item->m_bPressed = (item == m_pPressedItem && under == m_pPressedItem);
  }
  Invalidate(FALSE);
  CWnd::OnMouseMove(nFlags, point);
}

void CTabPageTitlePopupWnd::OnMouseHover(UINT nFlags, CPoint point) {
  // Tracking stays marked: no new request until the mouse leaves.
  Invalidate(FALSE);
  CWnd::OnMouseHover(nFlags, point);
}

void CTabPageTitlePopupWnd::OnMouseLeave() {
  m_bHoverTracking = 0;
  for (CTabPageItem* item : m_items) item->m_bHovered = 0;
  Invalidate(FALSE);
  CWnd::OnMouseLeave();
}

// A press on no item leaves m_bButtonDown clear, so its release does nothing. The capture lets a
// release outside the popup still end the press.
void CTabPageTitlePopupWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_bButtonDown) {
    m_pPressedItem = ItemFromPoint(point);
    if (m_pPressedItem) {
      m_bButtonDown = 1;
      SetCapture();
      m_pPressedItem->m_bPressed = 1;
    }
    Invalidate(FALSE);
  }
  CWnd::OnLButtonDown(nFlags, point);
}

void CTabPageTitlePopupWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bButtonDown) {
    for (CTabPageItem* item : m_items) item->m_bPressed = 0;
    CTabPageItem* under = ItemFromPoint(point);
    const HWND target = m_hOwnerWnd ? m_hOwnerWnd : (GetParent() ? GetParent()->m_hWnd : nullptr);
    // Posted, not sent, because the owner deletes this popup while handling the message, and this
    // handler still uses its fields below.
    if (under && under == m_pPressedItem && target)
      ::PostMessageW(target, WM_MX_TABPOPUP_SELECT, (WPARAM)under->m_nPosition, 0);
    m_bButtonDown = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Invalidate(FALSE);
  }
  CWnd::OnLButtonUp(nFlags, point);
}
