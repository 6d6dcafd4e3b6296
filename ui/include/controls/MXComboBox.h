// CMXComboBox: the dark-skinned drop-down selector. A standard combo box (drop-down, owner-drawn
// fixed items with strings) whose three windows are taken over: the box paints its background,
// current item, skinned arrow and border; its hidden, read-only edit makes it a selector (a
// drop-down list, which has no edit, always is one); its drop-down list paints its own items
// (with icons from the box's CComboboxDataManager) and frame.
//
// Tells its parent: WM_MX_COMBO_ITEM_RBUTTONUP (posted; wParam = the drop-down item under a right
// button release, -1 over none), and the ordinary CBN_ notifications.
#pragma once

#include "ComboboxDataManager.h"
#include "MXComboBox_Edit.h"
#include "MXComboBox_ListBox.h"

#define WM_MX_COMBO_ITEM_RBUTTONUP 0x0405

class CMXComboBox : public CComboBox {
 public:
  CMXComboBox();
  ~CMXComboBox() override;

  // The arrow skin strip (laid out horizontally); takes effect at the next WM_SIZE.
  void SetArrowImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal);
  void SetBkColor(COLORREF clr) { m_clrBackground = clr; }
  // Used by the box and by its drop-down list; not owned.
  void SetTextFont(CFont* pFont);
  using CComboBox::SetItemHeight;
  void SetItemHeight(int nHeight) { m_nItemHeight = nHeight; }
  // Makes the edit part read-only, the mode in which the box shows its current item.
  void SetReadOnly();
  void SetDisabled(int bDisabled);
  void SetShowIcons(int bShow);
  void SetShowIcon(int bShow) { SetShowIcons(bShow); }
  // The item's icon, owned by the box's store from now on.
  using CComboBox::SetItemData;
  void SetItemData(int nIndex, HICON hIcon);
  void ClearItemData();
  // Point in client coordinates.
  BOOL HitArrowArea(CPoint point) const;
  // The box shows its current item itself: a read-only edit, or a drop-down list (no edit).
  BOOL IsSelector() const;
  void AdjustDroppedWidth();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}

  CMXComboBox_Edit& GetEditPart() { return m_edit; }
  CMXComboBox_ListBox& GetListPart() { return m_listBox; }
  CComboboxDataManager* GetItemDataManager() const { return m_pItemData; }
  CRect GetArrowRect() const { return CRect(m_rcArrow); }
  BOOL GetHover() const { return m_bHover; }
  BOOL GetArrowHot() const { return m_bArrowHot; }
  BOOL GetFocused() const { return m_bFocused; }

 protected:
  void PreSubclassWindow() override;
  void TakeOverParts();
  void RedrawBox();
  void SizeList();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnSetFocusReflect();
  afx_msg BOOL OnKillFocusReflect();
  afx_msg BOOL OnDropDownReflect();
  afx_msg LRESULT OnEditHover(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEditLeave(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnListClosed(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnListRButtonUp(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  int m_bHover;
  int m_bLeaveTracking;
  int m_bArrowHot;
  int m_nArrowWidth;
  int m_nArrowHeight;
  int m_nItemHeight;
  RECT m_rcArrow;
  BLENDFUNCTION m_blend;
  CFont* m_pFont;
  COLORREF m_clrBackground;
  COLORREF m_clrText;
  COLORREF m_clrDisabledText;
  COLORREF m_clrBorder;
  CMXComboBox_Edit m_edit;
  CMXComboBox_ListBox m_listBox;
  CComboboxDataManager* m_pItemData;
  HBITMAP m_hArrowBitmap;
  SIZE m_szArrowImage;
  int m_nArrowStateCount;
  int m_bArrowHorizontal;
  int m_bFocused;
  int m_bDisabled;
};
