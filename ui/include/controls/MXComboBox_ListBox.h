// CMXComboBox_ListBox: takes over the drop-down list of a CMXComboBox and paints its items (with
// their icons from the box's store) and its frame in the dark skin.
#pragma once

#include "afxwin.h"
#include "ComboboxDataManager.h"

// Private messages of the list part to the box (WM_MX_COMBO_LIST_CLOSED sent, the other posted).
#define WM_MX_COMBO_LIST_CLOSED 0x0403
#define WM_MX_COMBO_LIST_RBUTTONUP 0x0404

class CMXComboBox_ListBox : public CListBox {
 public:
  CMXComboBox_ListBox();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  HWND m_hComboWnd;
  CFont* m_pFont;  // not owned; SkinFontTahoma14 by default
  CComboboxDataManager* m_pItemData;  // the box's store, set when the list is taken over
  COLORREF m_clrFrame;
  COLORREF m_clrText;
  COLORREF m_clrSelectedText;
  COLORREF m_clrItemBk;
  COLORREF m_clrSelectedItemBk;

 protected:
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnNcPaint();
  DECLARE_MESSAGE_MAP()
};
