/*
 * Lays out, scrolls and paints a column of groups with clickable items, and reports clicks to the
 * parent window. Reposition computes rectangles in content coordinates, which ignore scrolling;
 * GetItemRect shifts them by the scroll offset for painting and hit testing. The panel owns its
 * groups, while the hot, pressed and focused pointers merely refer into them. Mouse clicks and
 * activating keys both end in OnClick, which updates selection and focus before it notifies the
 * parent. The paint manager supplies the measures for layout as well as the drawing, so replacing
 * it calls for a new layout.
 */
#include "XTPTaskPanel.h"

#include <algorithm>

#include "ToolkitPrivate.h"
#include "XTPTaskPanelPaintManager.h"

IMPLEMENT_DYNAMIC(CXTPTaskPanel, CWnd)

BEGIN_MESSAGE_MAP(CXTPTaskPanel, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_CAPTURECHANGED()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_SETFONT, OnSetFontMsg)
  ON_MESSAGE(WM_GETFONT, OnGetFontMsg)
END_MESSAGE_MAP()

namespace {

// Measures on the screen DC because layout can also run while the panel has no window.
int FontCellHeight(HFONT hFont) {
  HDC hdc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(hdc, hFont);
  TEXTMETRICW tm = {};
  ::GetTextMetricsW(hdc, &tm);
  ::SelectObject(hdc, old);
  ::ReleaseDC(nullptr, hdc);
  // If the query fails, tm stays zeroed and 13 is used, so rows still get a height.
  return tm.tmHeight > 0 ? (int)tm.tmHeight : 13;
}

}  // namespace

CXTPTaskPanel::CXTPTaskPanel() : m_pPaintManager(std::make_unique<CXTPTaskPanelVisualStudio2015Theme>()) {}

CXTPTaskPanel::~CXTPTaskPanel() {
  // Destroys the window while this class's members still exist, since messages sent during
  // destruction can reach the handlers here.
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CXTPTaskPanel::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  if (!CreateEx(0, cls, u"", dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID)) return FALSE;
  XTPTrace("task panel %p created", (void*)m_hWnd);
  Reposition(TRUE);
  return TRUE;
}

void CXTPTaskPanel::SetTheme(XTPTaskPanelPaintTheme paintTheme) {
  if (paintTheme != xtpTaskPanelThemeVisualStudio2015)
    XTPTrace("task panel theme %d drawn with the Visual Studio 2015 look", (int)paintTheme);
  m_theme = paintTheme;
  m_pPaintManager = std::make_unique<CXTPTaskPanelVisualStudio2015Theme>();
  Reposition();
}

// The returned pointer stays valid as more groups are added, because the vector holds unique
// pointers and only those move. It dies with RemoveAllGroups or the panel.
CXTPTaskPanelGroup* CXTPTaskPanel::AddGroup(UINT nID, int nIconIndex) {
  m_groups.push_back(std::make_unique<CXTPTaskPanelGroup>(this, nID, nIconIndex));
  Reposition(TRUE);
  return m_groups.back().get();
}

CXTPTaskPanelGroup* CXTPTaskPanel::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= (int)m_groups.size()) return nullptr;
  return m_groups[(size_t)nIndex].get();
}

// The first match in display order wins, so an item with a duplicate ID in a later group is not
// found.
CXTPTaskPanelGroupItem* CXTPTaskPanel::FindItem(UINT nID) const {
  for (const auto& group : m_groups)
    if (CXTPTaskPanelGroupItem* pItem = group->FindItem(nID)) return pItem;
  return nullptr;
}

CXTPTaskPanelGroupItem* CXTPTaskPanel::GetSelectedItem() const {
  for (const auto& group : m_groups)
    if (CXTPTaskPanelGroupItem* pItem = group->GetSelectedItem()) return pItem;
  return nullptr;
}

void CXTPTaskPanel::RemoveAllGroups() {
  // These pointers refer to objects owned by m_groups, so they are reset before the groups are
  // deleted.
  m_pItemHot = m_pItemPressed = m_pItemFocused = nullptr;
  m_groups.clear();
  m_nScrollOffset = 0;
  Reposition();
}

// Stacks captions and items from top to bottom. With a margin of 4, captions of 20 and items of
// 18, one expanded group with two items gets its caption at 4 to 24 and its items at 24 to 42 and
// 42 to 60, for a content height of 64. bRecalcOnly skips the final redraw, but SetScrollOffset
// still redraws when it has to change the offset.
void CXTPTaskPanel::Reposition(BOOL bRecalcOnly) {
  CRect rcClient(0, 0, 0, 0);
  if (m_hWnd != nullptr) GetClientRect(&rcClient);
  int fontHeight = FontCellHeight(m_hFont != nullptr ? m_hFont : XTPGetWindowFont(nullptr));
  CXTPTaskPanelPaintManager* pm = m_pPaintManager.get();
  int margin = pm->GetMargin();
  int y = margin;
  for (size_t g = 0; g < m_groups.size(); ++g) {
    CXTPTaskPanelGroup* pGroup = m_groups[g].get();
    if (g > 0) y += pm->GetGroupSpacing();
    int h = pm->GetGroupCaptionHeight(fontHeight);
    pGroup->m_rcContent = CRect(0, y, rcClient.Width(), y + h);
    y += h;
    for (int i = 0; i < pGroup->GetItemCount(); ++i) {
      CXTPTaskPanelGroupItem* pItem = pGroup->GetAt(i);
      if (!pGroup->IsExpanded()) {
        // An empty rectangle marks an item as hidden; HitTest and OnPaint skip such items.
        pItem->m_rcContent = CRect(0, 0, 0, 0);
        continue;
      }
      int ih = pm->GetItemHeight(fontHeight);
      pItem->m_rcContent = CRect(margin, y, rcClient.Width() - margin, y + ih);
      y += ih;
    }
  }
  m_nContentHeight = y + margin;
  SetScrollOffset(m_nScrollOffset);  // keeps the offset inside the new content
  if (!bRecalcOnly) Redraw();
}

// Takes client coordinates. A group's own rectangle covers just its caption, so the group is
// returned for a hit on the heading and an item for a hit on its row.
CXTPTaskPanelItem* CXTPTaskPanel::HitTest(CPoint point) const {
  for (const auto& group : m_groups) {
    if (group->GetItemRect().PtInRect(point)) return group.get();
    for (int i = 0; i < group->GetItemCount(); ++i) {
      CXTPTaskPanelGroupItem* pItem = group->GetAt(i);
      if (!pItem->m_rcContent.IsRectEmpty() && pItem->GetItemRect().PtInRect(point)) return pItem;
    }
  }
  return nullptr;
}

// Moves the focus mark inside the panel; the window's keyboard focus is not touched.
void CXTPTaskPanel::SetFocusedItem(CXTPTaskPanelItem* pItem, BOOL bEnsureVisible) {
  m_pItemFocused = pItem;
  if (pItem != nullptr && bEnsureVisible) EnsureVisible(pItem);
  Redraw();
}

void CXTPTaskPanel::EnsureVisible(CXTPTaskPanelItem* pItem) {
  if (pItem == nullptr || m_hWnd == nullptr) return;
  CRect rcClient;
  GetClientRect(&rcClient);
  const CRect& rc = pItem->m_rcContent;
  // Scrolls no further than needed. With a client height of 100 and an offset of 0, an item at 110
  // to 130 gives an offset of 30, which puts it at the bottom edge.
  if (rc.top < m_nScrollOffset)
    SetScrollOffset(rc.top);
  else if (rc.bottom > m_nScrollOffset + rcClient.Height())
    SetScrollOffset(rc.bottom - rcClient.Height());
}

void CXTPTaskPanel::SetScrollOffset(int nOffset) {
  CRect rcClient(0, 0, 0, 0);
  if (m_hWnd != nullptr) GetClientRect(&rcClient);
  // Content of 300 in a client area of 200 allows offsets from 0 to 100. Content that fits allows
  // only 0.
  int maxOffset = std::max(0, m_nContentHeight - rcClient.Height());
  nOffset = std::clamp(nOffset, 0, maxOffset);
  if (nOffset == m_nScrollOffset) return;
  m_nScrollOffset = nOffset;
  Redraw();
}

CScrollBar* CXTPTaskPanel::GetScrollBarCtrl(int nBar) const {
  (void)nBar;
  return nullptr;  // the panel scrolls by itself (wheel and keys); it has no bar control
}

void CXTPTaskPanel::OnClick(CXTPTaskPanelGroupItem* pItem) {
  if (pItem == nullptr || !pItem->GetEnabled()) return;
  // A click marks exactly this item, whatever the selection switch says.
  for (const auto& group : m_groups)
    for (int i = 0; i < group->GetItemCount(); ++i) group->GetAt(i)->m_bSelected = FALSE;
  pItem->m_bSelected = TRUE;
  SetFocusedItem(pItem);
  XTPTrace("task panel click on item %u", pItem->GetID());
  // Sent last, when selection and focus are already in place for the owner to query. The call is
  // synchronous and its handler may remove the groups, so pItem must not be used afterwards.
  NotifyOwner(XTP_TPN_CLICK, (LPARAM)pItem);
}

LRESULT CXTPTaskPanel::NotifyOwner(WPARAM wParam, LPARAM lParam) {
  HWND hParent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
  if (hParent == nullptr) return 0;
  return ::SendMessageW(hParent, XTPWM_TASKPANEL_NOTIFY, wParam, lParam);
}

// Lists the enabled items of expanded groups in display order. OnKeyDown moves by index in this
// list, which is how it steps over disabled and hidden items.
std::vector<CXTPTaskPanelGroupItem*> CXTPTaskPanel::GetNavigableItems() const {
  std::vector<CXTPTaskPanelGroupItem*> items;
  for (const auto& group : m_groups) {
    if (!group->IsExpanded()) continue;
    for (int i = 0; i < group->GetItemCount(); ++i)
      if (group->GetAt(i)->GetEnabled()) items.push_back(group->GetAt(i));
  }
  return items;
}

void CXTPTaskPanel::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  CXTPTaskPanelPaintManager* pm = m_pPaintManager.get();
  pm->FillTaskPanel(&dc, rcClient);
  HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, m_hFont != nullptr ? m_hFont : XTPGetWindowFont(nullptr));
  // The focus mark is drawn only while the panel itself has the keyboard focus.
  BOOL bFocus = ::GetFocus() == m_hWnd;
  for (const auto& group : m_groups) {
    CRect rc = group->GetItemRect();
    if (rc.bottom > 0 && rc.top < rcClient.bottom)
      pm->DrawGroupCaption(&dc, group.get(), rc, m_pItemHot == group.get(), bFocus && m_pItemFocused == group.get());
    for (int i = 0; i < group->GetItemCount(); ++i) {
      CXTPTaskPanelGroupItem* pItem = group->GetAt(i);
      if (pItem->m_rcContent.IsRectEmpty()) continue;
      CRect rci = pItem->GetItemRect();
      // Rows scrolled entirely out of view are not drawn.
      if (rci.bottom <= 0 || rci.top >= rcClient.bottom) continue;
      pm->DrawItem(&dc, pItem, rci, m_pItemHot == pItem, m_pItemPressed == pItem && m_pItemHot == pItem,
                   bFocus && m_pItemFocused == pItem);
    }
  }
  ::SelectObject(dc.m_hDC, oldFont);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CXTPTaskPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPTaskPanel::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A new width changes the item rectangles and a new height changes the scroll limit.
  Reposition();
}

void CXTPTaskPanel::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  CXTPTaskPanelItem* pHot = HitTest(point);
  if (pHot != nullptr && pHot->IsGroup()) pHot = nullptr;  // headings are not links
  // Leave tracking is used up by each WM_MOUSELEAVE, so it is requested again on the first move
  // after one.
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    m_bTrackingLeave = ::TrackMouseEvent(&tme);
  }
  if (pHot != m_pItemHot) {
    m_pItemHot = pHot;
    Redraw();
  }
}

void CXTPTaskPanel::OnMouseLeave() {
  m_bTrackingLeave = FALSE;
  if (m_pItemHot != nullptr) {
    m_pItemHot = nullptr;
    Redraw();
  }
}

void CXTPTaskPanel::OnLButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  if (::GetFocus() != m_hWnd) SetFocus();
  CXTPTaskPanelItem* pItem = HitTest(point);
  // Pressing a heading, a disabled item or empty space gives the panel the focus but starts no
  // click.
  if (pItem == nullptr || pItem->IsGroup() || !pItem->GetEnabled()) return;
  // Headings were filtered out above, which is what allows OnLButtonUp to cast this pointer to a
  // group item.
  m_pItemPressed = pItem;
  m_pItemHot = pItem;
  SetCapture();
  Redraw();
}

void CXTPTaskPanel::OnLButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags;
  CXTPTaskPanelItem* pPressed = m_pItemPressed;
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at
  // once. The local copy keeps the item for the click test below.
  m_pItemPressed = nullptr;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // Released off the pressed item: no click, so a drag away cancels.
  if (pPressed != nullptr && HitTest(point) == pPressed) OnClick(static_cast<CXTPTaskPanelGroupItem*>(pPressed));
  Redraw();
}

void CXTPTaskPanel::OnCaptureChanged(CWnd* pWnd) {
  (void)pWnd;
  // Reached with an item still pressed when the capture is lost in mid-press; the press is then
  // dropped without a click.
  if (m_pItemPressed != nullptr) {
    m_pItemPressed = nullptr;
    Redraw();
  }
}

BOOL CXTPTaskPanel::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  (void)nFlags;
  (void)pt;
  int step = m_pPaintManager->GetItemHeight(FontCellHeight(m_hFont != nullptr ? m_hFont : XTPGetWindowFont(nullptr)));
  // One wheel notch moves three item heights, and turning the wheel forward lowers the offset.
  // Multiplying before dividing keeps partial notches: a delta of 40 with a step of 18 gives 40 *
  // 3 * 18 / 120 = 18.
  SetScrollOffset(m_nScrollOffset - zDelta * 3 * step / WHEEL_DELTA);
  return TRUE;
}

void CXTPTaskPanel::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  std::vector<CXTPTaskPanelGroupItem*> items = GetNavigableItems();
  if (items.empty()) return CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  auto it = std::find(items.begin(), items.end(), m_pItemFocused);
  // -1 means that nothing is focused or that the focused item is not in the list, for example
  // because its group is collapsed. Up and Down then go to the first item, while Space and Return
  // do nothing.
  int index = it == items.end() ? -1 : (int)(it - items.begin());
  int next = index;
  switch (nChar) {
    case VK_UP: next = index <= 0 ? 0 : index - 1; break;
    case VK_DOWN: next = index < 0 ? 0 : std::min(index + 1, (int)items.size() - 1); break;
    case VK_HOME: next = 0; break;
    case VK_END: next = (int)items.size() - 1; break;
    case VK_SPACE:
    case VK_RETURN:
      if (index >= 0) OnClick(items[(size_t)index]);
      return;
    default: return CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  }
  // Movement stops at both ends instead of wrapping, and staying on the same item sends no further
  // click.
  if (next == index) return;
  // With this switch on, moving by key counts as a click, including the notification to the owner.
  if (m_bSelectItemOnFocus)
    OnClick(items[(size_t)next]);
  else
    SetFocusedItem(items[(size_t)next]);
}

// Without DLGC_WANTARROWS a dialog would use the arrow keys to move between its controls.
UINT CXTPTaskPanel::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

void CXTPTaskPanel::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // Keyboard movement starts from the selected item if nothing was focused before. The pointer
  // stays null when nothing is selected.
  if (m_pItemFocused == nullptr) m_pItemFocused = GetSelectedItem();
  Redraw();
}

void CXTPTaskPanel::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  Redraw();
}

BOOL CXTPTaskPanel::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTCLIENT && m_pItemHot != nullptr) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

LRESULT CXTPTaskPanel::OnSetFontMsg(WPARAM wParam, LPARAM lParam) {
  // Only the handle is stored and it is not deleted here, so the font must outlive its use by the
  // panel.
  m_hFont = (HFONT)wParam;
  // The low word of lParam asks for a redraw, which is the opposite of bRecalcOnly.
  Reposition(!LOWORD(lParam));
  return 0;
}

LRESULT CXTPTaskPanel::OnGetFontMsg(WPARAM, LPARAM) { return (LRESULT)m_hFont; }
