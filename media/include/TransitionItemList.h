// CTransitionItemList: the process-wide list of the thirteen transition types, in type-id order:
// made once, laid out as a grid, drawn and hit-tested by the transition library pane.
#pragma once

#include <vector>

#include "TransitionItem.h"

class CTransitionItemList {
 public:
  static CTransitionItemList* GetInstance();
  static void DestroyInstance();

  // Makes the thirteen items with the pictures of the context's media look (nothing when already
  // filled).
  void Fill();
  // Makes the thirteen items with the given pictures; still images by type id (may be shorter).
  void Fill(const CDIBHandle& from, const CDIBHandle& to, const std::vector<CDIBHandle>& stills);
  void DestroyItems();

  int32_t GetCount() const { return int32_t(m_items.size()); }
  CTransitionItem* GetItem(int32_t index) const;
  RECT GetItemRect(int32_t index) const { return m_items[size_t(index)]->GetItemRect(); }
  double GetItemDuration(int32_t index) const { return m_items[size_t(index)]->GetDuration(); }
  CString GetNameByType(int32_t type) const;
  void SetItemProgress(int32_t index, double t);

  // Content height of the grid for the client rectangle.
  int CalcLayout(const RECT& client);
  void LayoutItems(const RECT& content, int scrollOffset);
  void DrawAll(HDC dc);
  bool HitTest(POINT point, int32_t* index);
  void ClearSelection();

  int32_t GetColumns() const { return m_nColumns; }
  int32_t GetRows() const { return m_nRows; }

 private:
  CTransitionItemList() = default;
  ~CTransitionItemList();
  static CTransitionItem* CreateTransition(int32_t type);

  std::vector<CTransitionItem*> m_items;
  int32_t m_nColumns = 0;
  int32_t m_nRows = 0;
};
