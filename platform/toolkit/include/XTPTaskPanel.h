// CXTPTaskPanel: a two-level list of group headings and link items, one of which is marked as
// selected. A click on a link item selects it and sends XTPWM_TASKPANEL_NOTIFY to the panel's
// parent with wParam XTP_TPN_CLICK and lParam the item (CXTPTaskPanelGroupItem*). Keyboard:
// Up/Down/Home/End move the focus (selecting and notifying as a click when select-on-focus is
// set), Space and Enter click the focused item. The wheel scrolls when the content is taller
// than the panel. Drawn by its paint theme; every theme number uses the dark look.
#pragma once

#include <memory>
#include <vector>

#include "XTPAccessible.h"
#include "XTPTaskPanelGroup.h"
#include "XTPThemeColors.h"

#define XTPWM_TASKPANEL_NOTIFY 10220
#define XTP_TPN_CLICK 1

enum XTPTaskPanelBehaviour {
  xtpTaskPanelBehaviourExplorer = 0,
  xtpTaskPanelBehaviourList = 1,
  xtpTaskPanelBehaviourToolbox = 2,
};

class CXTPTaskPanelPaintManager;

class CXTPTaskPanel : public CWnd, public CXTPAccessible {
  DECLARE_DYNAMIC(CXTPTaskPanel)
 public:
  CXTPTaskPanel();
  ~CXTPTaskPanel() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  void SetTheme(XTPTaskPanelPaintTheme paintTheme);
  XTPTaskPanelPaintTheme GetCurrentTheme() const { return m_theme; }
  CXTPTaskPanelPaintManager* GetPaintManager() const { return m_pPaintManager.get(); }
  // Stored; the list behaves the same in every mode.
  void SetBehaviour(int behaviour) { m_nBehaviour = behaviour; }
  int GetBehaviour() const { return m_nBehaviour; }
  void SetSelectItemOnFocus(BOOL bSelect) { m_bSelectItemOnFocus = bSelect; }
  BOOL IsSelectItemOnFocus() const { return m_bSelectItemOnFocus; }
  void SetSingleSelection(BOOL bSingle = TRUE) { m_bSingleSelection = bSingle; }
  BOOL IsSingleSelection() const { return m_bSingleSelection; }
  // Items have no images here; a size of 0 x 0 leaves no room for one.
  void SetIconSize(CSize size) { m_szIcon = size; }
  CSize GetIconSize() const { return m_szIcon; }

  CXTPTaskPanelGroup* AddGroup(UINT nID, int nIconIndex = -1);
  int GetGroupCount() const { return (int)m_groups.size(); }
  CXTPTaskPanelGroup* GetAt(int nIndex) const;  // null outside the range
  // The first link item with this id, in group order.
  CXTPTaskPanelGroupItem* FindItem(UINT nID) const;
  CXTPTaskPanelGroupItem* GetSelectedItem() const;
  void RemoveAllGroups();

  // Lays the items out again (and repaints unless bRecalcOnly).
  void Reposition(BOOL bRecalcOnly = FALSE);
  CXTPTaskPanelItem* HitTest(CPoint point) const;  // client coordinates
  CXTPTaskPanelItem* GetFocusedItem() const { return m_pItemFocused; }
  void SetFocusedItem(CXTPTaskPanelItem* pItem, BOOL bEnsureVisible = TRUE);
  CXTPTaskPanelItem* GetHotItem() const { return m_pItemHot; }
  void EnsureVisible(CXTPTaskPanelItem* pItem);

  int GetScrollOffset() const { return m_nScrollOffset; }
  void SetScrollOffset(int nOffset);  // clamped to 0 .. content height - client height
  void ScrollToTop() { SetScrollOffset(0); }
  int GetContentHeight() const { return m_nContentHeight; }

  CScrollBar* GetScrollBarCtrl(int nBar) const override;

  // Selects the item (single selection), focuses it and notifies the parent.
  virtual void OnClick(CXTPTaskPanelGroupItem* pItem);

 protected:
  LRESULT NotifyOwner(WPARAM wParam, LPARAM lParam);
  void OnItemRemoved(CXTPTaskPanelItem* pItem);
  void Redraw() { if (m_hWnd != nullptr) Invalidate(FALSE); }
  std::vector<CXTPTaskPanelGroupItem*> GetNavigableItems() const;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg LRESULT OnSetFontMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFontMsg(WPARAM wParam, LPARAM lParam);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 protected:

  friend class CXTPTaskPanelItem;
  friend class CXTPTaskPanelGroupItem;
  friend class CXTPTaskPanelGroup;

  std::vector<std::unique_ptr<CXTPTaskPanelGroup>> m_groups;
  std::unique_ptr<CXTPTaskPanelPaintManager> m_pPaintManager;
  XTPTaskPanelPaintTheme m_theme = xtpTaskPanelThemeDefault;
  int m_nBehaviour = xtpTaskPanelBehaviourExplorer;
  BOOL m_bSelectItemOnFocus = FALSE;
  BOOL m_bSingleSelection = FALSE;
  CSize m_szIcon{16, 16};
  HFONT m_hFont = nullptr;
  CXTPTaskPanelItem* m_pItemHot = nullptr;
  CXTPTaskPanelItem* m_pItemPressed = nullptr;
  CXTPTaskPanelItem* m_pItemFocused = nullptr;
  BOOL m_bTrackingLeave = FALSE;
  int m_nScrollOffset = 0;
  int m_nContentHeight = 0;
};
