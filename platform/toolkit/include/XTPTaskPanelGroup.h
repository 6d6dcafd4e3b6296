// The items of a task panel: groups (headings) holding link items. The panel owns both; an
// item pointer stays valid until its group or the panel is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "afxwin.h"

class CXTPTaskPanel;
class CXTPTaskPanelGroup;

enum XTPTaskPanelItemType {
  xtpTaskItemTypeGroup = 0,
  xtpTaskItemTypeLink = 1,
};

// What groups and link items share: id, caption, image index, place and state.
class CXTPTaskPanelItem {
 public:
  CXTPTaskPanelItem(CXTPTaskPanel* pPanel, UINT nID, int nIconIndex);
  virtual ~CXTPTaskPanelItem() = default;
  CXTPTaskPanelItem(const CXTPTaskPanelItem&) = delete;
  CXTPTaskPanelItem& operator=(const CXTPTaskPanelItem&) = delete;

  virtual XTPTaskPanelItemType GetType() const = 0;
  BOOL IsGroup() const { return GetType() == xtpTaskItemTypeGroup; }

  UINT GetID() const { return m_nID; }
  void SetID(UINT nID) { m_nID = nID; }
  const CString& GetCaption() const { return m_strCaption; }
  void SetCaption(LPCTSTR lpszCaption);
  int GetIconIndex() const { return m_nIconIndex; }
  void SetIconIndex(int nIndex) { m_nIconIndex = nIndex; }
  BOOL GetEnabled() const { return m_bEnabled; }
  void SetEnabled(BOOL bEnabled);
  CXTPTaskPanel* GetTaskPanel() const { return m_pPanel; }

  // The item's rectangle in the panel's client coordinates (after scrolling); empty before
  // the first layout.
  CRect GetItemRect() const;
  // Layout position in content coordinates; set by the panel.
  CRect m_rcContent;

 protected:
  CXTPTaskPanel* m_pPanel;
  UINT m_nID;
  int m_nIconIndex;
  CString m_strCaption;
  BOOL m_bEnabled = TRUE;
};

class CXTPTaskPanelGroupItem : public CXTPTaskPanelItem {
 public:
  CXTPTaskPanelGroupItem(CXTPTaskPanelGroup* pGroup, UINT nID, int nIconIndex);
  XTPTaskPanelItemType GetType() const override { return xtpTaskItemTypeLink; }
  CXTPTaskPanelGroup* GetItemGroup() const { return m_pGroup; }
  // Marks the item selected; with single selection every other item loses the mark. No
  // notification is sent.
  void SetItemSelected(BOOL bSelected);
  BOOL IsItemSelected() const { return m_bSelected; }

 private:
  friend class CXTPTaskPanel;
  friend class CXTPTaskPanelGroup;
  CXTPTaskPanelGroup* m_pGroup;
  BOOL m_bSelected = FALSE;
};

class CXTPTaskPanelGroup : public CXTPTaskPanelItem {
 public:
  CXTPTaskPanelGroup(CXTPTaskPanel* pPanel, UINT nID, int nIconIndex);
  XTPTaskPanelItemType GetType() const override { return xtpTaskItemTypeGroup; }

  CXTPTaskPanelGroupItem* AddLinkItem(UINT nID, int nIconIndex = -1);
  int GetItemCount() const { return (int)m_items.size(); }
  // Null outside 0 .. count - 1.
  CXTPTaskPanelGroupItem* GetAt(int nIndex) const;
  CXTPTaskPanelGroupItem* FindItem(UINT nID) const;
  // The first selected item of the group, or null.
  CXTPTaskPanelGroupItem* GetSelectedItem() const;
  // Marks the item (one of this group's, or null for none) as the group's only selected item;
  // with single selection the other groups lose their marks too. No notification.
  void SetSelectedItem(CXTPTaskPanelGroupItem* pItem);
  // A collapsed group shows its caption only.
  void SetExpanded(BOOL bExpanded);
  BOOL IsExpanded() const { return m_bExpanded; }

 private:
  std::vector<std::unique_ptr<CXTPTaskPanelGroupItem>> m_items;
  BOOL m_bExpanded = TRUE;
};
