/*
 * Implements the headings and link items of a task panel. Groups own their items, and both point
 * back to the panel with plain pointers. A change of text, enabling or selection asks the panel
 * for a redraw, while adding items or expanding a group asks for a new layout. Selection is just a
 * flag on each item, so finding or clearing it means walking the items.
 */
#include "XTPTaskPanelGroup.h"

#include "XTPTaskPanel.h"

CXTPTaskPanelItem::CXTPTaskPanelItem(CXTPTaskPanel* pPanel, UINT nID, int nIconIndex)
    : m_pPanel(pPanel), m_nID(nID), m_nIconIndex(nIconIndex) {}

void CXTPTaskPanelItem::SetCaption(LPCTSTR lpszCaption) {
  m_strCaption = lpszCaption != nullptr ? lpszCaption : u"";
  if (m_pPanel != nullptr) m_pPanel->Redraw();
}

void CXTPTaskPanelItem::SetEnabled(BOOL bEnabled) {
  m_bEnabled = bEnabled;
  if (m_pPanel != nullptr) m_pPanel->Redraw();
}

CRect CXTPTaskPanelItem::GetItemRect() const {
  CRect rc = m_rcContent;
  // Content to client coordinates: a top of 200 with a scroll offset of 50 gives 150.
  if (m_pPanel != nullptr && !rc.IsRectEmpty()) rc.OffsetRect(0, -m_pPanel->GetScrollOffset());
  return rc;
}

CXTPTaskPanelGroupItem::CXTPTaskPanelGroupItem(CXTPTaskPanelGroup* pGroup, UINT nID, int nIconIndex)
    : CXTPTaskPanelItem(pGroup->GetTaskPanel(), nID, nIconIndex), m_pGroup(pGroup) {}

void CXTPTaskPanelGroupItem::SetItemSelected(BOOL bSelected) {
  // Single selection spans the whole panel, so the items of the other groups are cleared too.
  // Otherwise the other items keep their flags.
  if (bSelected && m_pPanel != nullptr && m_pPanel->IsSingleSelection()) {
    for (int g = 0; g < m_pPanel->GetGroupCount(); ++g) {
      CXTPTaskPanelGroup* pGroup = m_pPanel->GetAt(g);
      for (int i = 0; i < pGroup->GetItemCount(); ++i) pGroup->GetAt(i)->m_bSelected = FALSE;
    }
  }
  m_bSelected = bSelected;
  if (m_pPanel != nullptr) m_pPanel->Redraw();
}

CXTPTaskPanelGroup::CXTPTaskPanelGroup(CXTPTaskPanel* pPanel, UINT nID, int nIconIndex)
    : CXTPTaskPanelItem(pPanel, nID, nIconIndex) {}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::AddLinkItem(UINT nID, int nIconIndex) {
  m_items.push_back(std::make_unique<CXTPTaskPanelGroupItem>(this, nID, nIconIndex));
  if (m_pPanel != nullptr) m_pPanel->Reposition(TRUE);
  return m_items.back().get();
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= (int)m_items.size()) return nullptr;
  return m_items[(size_t)nIndex].get();
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::FindItem(UINT nID) const {
  for (const auto& item : m_items)
    if (item->GetID() == nID) return item.get();
  return nullptr;
}

CXTPTaskPanelGroupItem* CXTPTaskPanelGroup::GetSelectedItem() const {
  for (const auto& item : m_items)
    if (item->IsItemSelected()) return item.get();
  return nullptr;
}

void CXTPTaskPanelGroup::SetSelectedItem(CXTPTaskPanelGroupItem* pItem) {
  // An item of another group is ignored and the current selection stays as it is.
  if (pItem != nullptr && pItem->GetItemGroup() != this) return;
  // Within this group the other items are cleared in either selection mode. A null item therefore
  // deselects this group alone.
  for (const auto& item : m_items)
    if (item.get() != pItem) item->m_bSelected = FALSE;
  if (pItem != nullptr)
    pItem->SetItemSelected(TRUE);
  else if (m_pPanel != nullptr)
    m_pPanel->Redraw();
}

void CXTPTaskPanelGroup::SetExpanded(BOOL bExpanded) {
  if (m_bExpanded == bExpanded) return;
  m_bExpanded = bExpanded;
  // Items gain or lose their rectangles here, so a redraw alone would not be enough.
  if (m_pPanel != nullptr) m_pPanel->Reposition();
}
