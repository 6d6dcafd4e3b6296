/*
 * Runs the vertical tab strip: it gives tab items their rows, tracks the mouse over them and turns
 * a click into a selection plus a message to the main frame. When the height is too small, tabs
 * without a row go to a popup behind "More", which posts the chosen position back; a global mouse
 * hook reports clicks elsewhere so that the popup can close. LayoutItems sets m_bShownInStrip,
 * which decides what is painted, what can be hit and what the popup lists, so a change of
 * selection or size needs a new layout.
 */
#include "TabPageTitle.h"

#include "MemDC2.h"
#include "AppServices.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "HookTable.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "SkinTables.h"
#include "TabPage.h"
#include "TabPageTitlePopupWnd.h"
#include "TipHelpers.h"

IMPLEMENT_DYNAMIC(CTabPageTitle, CCustomWnd)

BEGIN_MESSAGE_MAP(CTabPageTitle, CCustomWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_MESSAGE(WM_MX_HOOK_LBUTTONDOWN, OnHookLButtonDown)
ON_MESSAGE(WM_MX_TABPOPUP_SELECT, OnPopupSelect)
END_MESSAGE_MAP()

namespace {
int TabHeight() { return CDpiScale::ScaleYStep(45); }
}  // namespace

CTabPageTitle::CTabPageTitle()
    : m_pPressedItem(nullptr), m_pMoreItem(nullptr), m_pPopup(nullptr), m_bHoverTracking(0), m_bButtonDown(0),
      m_pLastHoveredItem(nullptr) {}

// The popup and the "More" item belong to the strip; the tab items are only pointed to and are not
// deleted here.
CTabPageTitle::~CTabPageTitle() {
  if (m_pPopup) {
    if (m_pPopup->m_hWnd) {
      m_pPopup->DestroyWindow();
      // The hook call is a toggle, so without this check it could switch the hook on instead of
      // off.
      if (IsHookInstalled(HOOK_ENTRY_MOUSE)) ToggleGlobalHook(HOOK_ENTRY_MOUSE);
    }
    delete m_pPopup;
  }
  delete m_pMoreItem;
}

// The "More" item needs the window handle, so it can't be made in the constructor. LayoutItems
// uses it without a null check, so it has to exist before the first layout.
int CTabPageTitle::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  SetEdgeSide(EdgeRight);
  m_pMoreItem = new CTabPageMoreItem(m_hWnd);
  return CCustomWnd::OnCreate(lpCreateStruct);
}

void CTabPageTitle::SetItems(const std::vector<CTabPageItem*>& items) {
  m_items = items;
  if (IsTabPageContainerShown() && !m_items.empty()) m_items[0]->SetSelected(1);
}

// A position out of range leaves the old selection alone. Clearing every item first keeps a single
// selection and makes the chosen item post its message even if it was selected already.
void CTabPageTitle::SelectItem(int position) {
  if (position < 0 || size_t(position) >= m_items.size()) return;
  for (CTabPageItem* item : m_items) item->SetSelected(0);
  m_items[size_t(position)]->SetSelected(1);
  CRect client;
  GetClientRect(&client);
  LayoutItems(client);
}

// If all tabs fit, each gets the row of its index and "More" is hidden. Otherwise "More" takes the
// bottom, and the tabs share the space above it by position.
void CTabPageTitle::LayoutItems(const CRect& R) {
  if (!m_hWnd || m_items.empty()) return;
  const int n = int(m_items.size());
  const int h = TabHeight();
  const int H = R.Height();
  if (H / h >= n) {
    for (int i = 0; i < n; ++i) {
      m_items[size_t(i)]->SetRect(CRect(R.left, i * h, R.right, (i + 1) * h));
      m_items[size_t(i)]->m_bShownInStrip = 1;
    }
    m_pMoreItem->SetVisible(0);
    return;
  }
  m_pMoreItem->SetVisible(1);
  CTabPageItem* selected = nullptr;
  for (CTabPageItem* item : m_items)
    if (item->m_bSelected) {
      selected = item;
      break;
    }
  const int more = m_pMoreItem->m_nHeight;
  // With a height of 200, rows of 45, a "More" row of 26 and 6 tabs, 174 / 45 gives k = 3. If tab
  // 1 is selected, tabs 0 to 2 are shown. If tab 4 is selected, it takes 129 to 174, k drops to 2,
  // and only tabs 0 and 1 join it.
  int k = std::min((H - more) / h, n - 1);
  // A selected tab beyond the rows that fit gets the place just above "More", so the current tab
  // stays visible at the cost of one ordinary row.
  if (selected && selected->m_nPosition >= k) {
    selected->SetRect(CRect(R.left, R.bottom - more - h, R.right, R.bottom - more));
    selected->m_bShownInStrip = 1;
    --k;
  }
  for (CTabPageItem* item : m_items) {
    if (item->m_nPosition < k && item->m_nPosition >= 0) {
      const int i = item->m_nPosition;
      item->SetRect(CRect(R.left, i * h, R.right, (i + 1) * h));
      item->m_bShownInStrip = 1;
    } else if (item != selected) {
      // These items go to the popup, whose own layout gives them new rectangles while it is open.
      item->SetRect(CRect());
      item->m_bShownInStrip = 0;
    }
  }
}

// The flag has to be tested along with the rectangle: items listed in the popup hold rectangles in
// the popup's coordinates, which could overlap rows of this window.
CTabPageItem* CTabPageTitle::ItemFromPoint(CPoint point) const {
  for (CTabPageItem* item : m_items) {
    if (!item) break;
    if (item->m_bShownInStrip && item->m_rcItem.PtInRect(point)) return item;
  }
  return nullptr;
}

BOOL CTabPageTitle::HitMore(CPoint point) const {
  return m_pMoreItem && m_pMoreItem->m_bVisible && m_pMoreItem->m_rect.PtInRect(point);
}

void CTabPageTitle::BeginEdgeDrag() {
  CCustomWnd::BeginEdgeDrag();
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  CRect strip = m_rcStrip;
  ClientToScreen(&strip);
  // The limits shift the edge by the wanted width minus the present one. With a width of 100 and
  // no scaling, the edge may go 55 to the left or 60 to the right, so the width ends between 45
  // and 160.
  m_rcDragLimits.left = strip.left + CDpiScale::ScaleXStep(45) - w;
  m_rcDragLimits.right = strip.right + CDpiScale::ScaleXStep(160) - w;
}

void CTabPageTitle::EndEdgeDrag() {
  CRect strip = m_rcStrip;
  ClientToScreen(&strip);
  // Measured before the base class ends the drag. The message below is sent, not posted, because
  // it points to this local variable.
  EDGE_DRAG_DELTA delta{m_rcTracking.left - strip.left, m_rcTracking.top - strip.top};
  CCustomWnd::EndEdgeDrag();
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_TABTITLE_SPLITTER_MOVED, 0, (LPARAM)&delta);
}

BOOL CTabPageTitle::PreTranslateMessage(MSG* pMsg) {
  // A double click acts as one click: its second press is dropped.
  if (pMsg->message == WM_LBUTTONDBLCLK && pMsg->hwnd == m_hWnd) return TRUE;
  return CCustomWnd::PreTranslateMessage(pMsg);
}

void CTabPageTitle::OnSize(UINT nType, int cx, int cy) {
  CCustomWnd::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  LayoutItems(client);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CTabPageTitle::OnEraseBkgnd(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSkinColorTabPopupBk());
  return TRUE;
}

void CTabPageTitle::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CMemDC2 memory(&dc, &client);  // copied to the screen at the end of the scope
  memory.FillSolidRect(&client, GetSkinColorTabPopupBk());
  const int line = CDpiScale::ScaleXStep(1);
  memory.FillSolidRect(client.right - line, 0, line, client.Height(), GetSkinColorSeparator());
  if (m_pMoreItem && m_pMoreItem->m_bVisible) m_pMoreItem->Draw(&memory);
  for (CTabPageItem* item : m_items)
    if (item->m_bShownInStrip) item->Draw(&memory);
}

// Returns null if a level is missing; OnLButtonUp then changes the selection without telling a
// frame.
CWnd* CTabPageTitle::MainFrame() const {
  // strip, host, library pane, frame
  CWnd* host = GetParent();
  CWnd* pane = host ? host->GetParent() : nullptr;
  return pane ? pane->GetParent() : nullptr;
}

// A press only marks its target; the action follows in OnLButtonUp. The capture brings the release
// here even from outside the window. Presses on the edge strip are left to the base class for
// resizing. While m_bButtonDown is set, a null m_pPressedItem means that "More" was pressed.
void CTabPageTitle::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_bButtonDown && !m_rcStrip.PtInRect(point)) {
    m_pPressedItem = ItemFromPoint(point);
    if (m_pPressedItem) {
      m_bButtonDown = 1;
      SetCapture();
      m_pPressedItem->m_bPressed = 1;
    } else if (HitMore(point)) {
      m_bButtonDown = 1;
      SetCapture();
      m_pMoreItem->m_bPressed = 1;
    }
  }
  Repaint();
  CCustomWnd::OnLButtonDown(nFlags, point);
}

void CTabPageTitle::OnMouseMove(UINT nFlags, CPoint point) {
  CTabPageItem* under = ItemFromPoint(point);
  // A new request is made only when the item under the mouse has changed and none is pending, so
  // resting on one tab does not bring its tip up again and again.
  if (!m_bHoverTracking && under != m_pLastHoveredItem) {
    m_pLastHoveredItem = under;
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&tme)) m_bHoverTracking = 1;
  }
  if (!IsDragging()) {
    if (!m_bButtonDown) {
      for (CTabPageItem* item : m_items) item->m_bHovered = 0;
      if (!m_rcStrip.PtInRect(point)) {
        if (under) {
          under->m_bHovered = 1;
          m_pMoreItem->m_bHovered = 0;
        } else {
          m_pMoreItem->m_bHovered = HitMore(point);
        }
      }
    } else {
      // Sliding off the pressed tab takes its pressed look away, and sliding back restores it.
      if (under && under == m_pPressedItem) {
        under->m_bPressed = 1;
      } else {
        for (CTabPageItem* item : m_items) item->m_bPressed = 0;
      }
      // "More" looks pressed again only if the press began there, not on a tab.
      if (!under) {
        if (!HitMore(point))
          m_pMoreItem->m_bPressed = 0;
        else if (!m_pPressedItem)
          m_pMoreItem->m_bPressed = 1;
      }
    }
  }
  Repaint();
  CCustomWnd::OnMouseMove(nFlags, point);
}

void CTabPageTitle::OnMouseHover(UINT, CPoint point) {
  m_bHoverTracking = 0;
  Repaint();
  CXTPTipWindow* tip = GetAppTipWindow();
  CTabPageItem* under = ItemFromPoint(point);
  if (!under) {
    HideTipWindow(tip);
    return;
  }
  CRect window;
  GetWindowRect(&window);
  // The tip goes beside the strip, level with the top of the tab.
  ShowTipWindow(tip, CPoint(window.right, window.top + under->m_rcItem.top), under->m_strTooltip, under->m_strTitle,
                0, 1500, 3000);
}

void CTabPageTitle::OnMouseLeave() {
  m_bHoverTracking = 0;
  for (CTabPageItem* item : m_items) {
    item->m_bHovered = 0;
    if (m_bButtonDown) item->m_bPressed = 0;
  }
  if (m_pMoreItem) m_pMoreItem->m_bHovered = 0;
  Repaint();
  // Forgotten so that coming back to the same tab counts as a change and asks for hover tracking
  // again.
  m_pLastHoveredItem = nullptr;
  HideTipWindow(GetAppTipWindow());
}

// A click counts only if the release is on the tab that was pressed. Clicking the selected tab
// deselects it and sends 0, leaving no tab selected; clicking another makes it the only selected
// one and sends 1.
void CTabPageTitle::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bButtonDown) {
    for (CTabPageItem* item : m_items) item->m_bPressed = 0;
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
      CTabPageItem* under = ItemFromPoint(point);
      if (under) {
        if (under == m_pPressedItem) {
          CWnd* frame = MainFrame();
          if (under->m_bSelected) {
            under->SetSelected(0);
            if (frame) frame->SendMessage(WM_MX_TOGGLE_LIBRARY, 0, 0);
          } else {
            for (CTabPageItem* item : m_items) item->SetSelected(0);
            under->SetSelected(1);
            if (frame) frame->SendMessage(WM_MX_TOGGLE_LIBRARY, 1, 0);
          }
          // The selection can decide which tab gets the last row, so the rows are laid out again
          // before the repaint.
          LayoutItems(client);
        }
      } else if (HitMore(point) && m_pMoreItem->m_bPressed) {
        m_pMoreItem->m_bPressed = 0;
        ToggleMorePopup();
      }
    } else {
      m_pMoreItem->m_bHovered = 0;
      m_pMoreItem->m_bPressed = 0;
    }
    m_bButtonDown = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Repaint();
  }
  CCustomWnd::OnLButtonUp(nFlags, point);
}

// Also deletes a popup object whose window is already gone, and switches the hook off only if it
// is on.
void CTabPageTitle::ClosePopup() {
  if (!m_pPopup) return;
  if (m_pPopup->m_hWnd) m_pPopup->DestroyWindow();
  delete m_pPopup;
  m_pPopup = nullptr;
  if (IsHookInstalled(HOOK_ENTRY_MOUSE)) ToggleGlobalHook(HOOK_ENTRY_MOUSE);
}

void CTabPageTitle::ToggleMorePopup() {
  if (!m_pMoreItem || !m_pMoreItem->m_bVisible) return;
  if (m_pPopup && m_pPopup->m_hWnd && m_pPopup->IsWindowVisible()) {
    ClosePopup();
    return;
  }
  CRect M = m_pMoreItem->m_rect;
  ClientToScreen(&M);
  std::vector<CTabPageItem*> hidden;
  for (CTabPageItem* item : m_items)
    if (!item->m_bShownInStrip) hidden.push_back(item);
  // The target is set before the hook is switched on, so its first report already has a window to
  // go to.
  SetHookTargetWindow(m_hWnd);
  ToggleGlobalHook(HOOK_ENTRY_MOUSE);
  delete m_pPopup;
  m_pPopup = new CTabPageTitlePopupWnd(hidden);
  // The popup's pointer tip sits 20 units below its top. Raised by 10, the tip lands 10 units into
  // the "More" row, which is 26 high.
  const int top = M.top - CDpiScale::ScaleYStep(10);
  m_pPopup->Create(CRect(M.right, top, M.right + CDpiScale::ScaleXStep(140), top + int(hidden.size()) * TabHeight()),
                   this);
}

LRESULT CTabPageTitle::OnHookLButtonDown(WPARAM, LPARAM lParam) {
  const POINT* point = reinterpret_cast<const POINT*>(lParam);
  if (m_pPopup && m_pPopup->m_hWnd && point) {
    CRect popup;
    m_pPopup->GetWindowRect(&popup);
    CRect more = m_pMoreItem->m_rect;
    ClientToScreen(&more);
    // Clicks in the popup are left to the popup. A press on "More" must not close it here, or the
    // release that follows would find no popup and open it anew.
    if (popup.PtInRect(*point) || (m_pMoreItem->m_bVisible && more.PtInRect(*point))) return 1;
  }
  if (m_pPopup) {
    if (m_pPopup->m_hWnd) m_pPopup->DestroyWindow();
    delete m_pPopup;
    m_pPopup = nullptr;
  }
  if (IsHookInstalled(HOOK_ENTRY_MOUSE)) ToggleGlobalHook(HOOK_ENTRY_MOUSE);
  return 1;
}

// The position is used as an index into m_items, so item positions must match the order of the
// vector. One out of range leaves no tab selected.
LRESULT CTabPageTitle::OnPopupSelect(WPARAM wParam, LPARAM) {
  ClosePopup();
  for (CTabPageItem* item : m_items) {
    item->m_bHovered = 0;
    item->m_bPressed = 0;
    item->SetSelected(0);
  }
  const int position = int(wParam);
  if (position >= 0 && size_t(position) < m_items.size()) m_items[size_t(position)]->SetSelected(1);
  CRect client;
  GetClientRect(&client);
  LayoutItems(client);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return 1;
}
