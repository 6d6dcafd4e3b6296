// List box and combo box wrappers: thin message wrappers over the "ListBox" and "ComboBox"
// classes, plus the owner-draw overridables called for the owner-draw messages the parent
// reflects (WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM).
#pragma once

// Wraps the list box and combo box controls, with calls running in two directions. Item, selection
// and search methods send a message and return the control's answer; owner-draw requests come back
// from the parent, arrive at OnChildNotify and are meant for the virtual item methods. Strings,
// selection and item data stay in the control, with no copy declared here. Items are addressed by
// a zero-based index that shifts when others are inserted or deleted, so an index should not be
// kept across changes. Lookups report failure as -1 (LB_ERR or CB_ERR), which must be checked
// before the result is used as an index.
class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
public:
  CListBox() = default;

  // With no using line for CWnd::Create, this declaration hides the base overloads for callers
  // that hold a CListBox.
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // General
  int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
  int GetHorizontalExtent() const { return (int)SendMessage(LB_GETHORIZONTALEXTENT); }
  void SetHorizontalExtent(int cxExtent) { SendMessage(LB_SETHORIZONTALEXTENT, (WPARAM)cxExtent); }
  int GetTopIndex() const { return (int)SendMessage(LB_GETTOPINDEX); }
  int SetTopIndex(int nIndex) { return (int)SendMessage(LB_SETTOPINDEX, (WPARAM)nIndex); }
  // A bad index yields LB_ERR, which is -1, so a stored value of -1 cannot be told apart from a
  // failure by the result alone.
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, (WPARAM)nIndex); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return (int)SendMessage(LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
  }
  void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
  // Only the pointer value is stored. The control does not free it, so the caller keeps ownership
  // and must release it when the item goes.
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
  int GetItemRect(int nIndex, LPRECT lpRect) const {
    return (int)SendMessage(LB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect);
  }
  // The nearest item to the point (client coordinates); bOutside when the point is past it.
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
  // The index matters only with LBS_OWNERDRAWVARIABLE; for other styles pass 0 and the height
  // applies to every item.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return (int)SendMessage(LB_SETITEMHEIGHT, (WPARAM)nIndex, MAKELPARAM(cyItemHeight, 0));
  }
  int GetItemHeight(int nIndex) const { return (int)SendMessage(LB_GETITEMHEIGHT, (WPARAM)nIndex); }
  int GetSel(int nIndex) const { return (int)SendMessage(LB_GETSEL, (WPARAM)nIndex); }
  // No buffer size is passed, so lpszBuffer must hold GetTextLen(nIndex) + 1 characters: 6 for a
  // five-letter item.
  int GetText(int nIndex, LPTSTR lpszBuffer) const {
    return (int)SendMessage(LB_GETTEXT, (WPARAM)nIndex, (LPARAM)lpszBuffer);
  }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return (int)SendMessage(LB_GETTEXTLEN, (WPARAM)nIndex); }

  // Single selection
  int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
  // Passing -1 clears the selection, and the result is then LB_ERR although nothing failed.
  int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, (WPARAM)nSelect); }

  // Multiple selection
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return (int)SendMessage(LB_SETSEL, bSelect, (LPARAM)nIndex); }
  int GetCaretIndex() const { return (int)SendMessage(LB_GETCARETINDEX); }
  // TRUE for bScroll is satisfied once the item is partly visible; FALSE scrolls until it is fully
  // visible.
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) {
    return (int)SendMessage(LB_SETCARETINDEX, (WPARAM)nIndex, MAKELPARAM(bScroll, 0));
  }
  // Returns LB_ERR on a single-selection list box, so it is not a general test for "something is
  // selected".
  int GetSelCount() const { return (int)SendMessage(LB_GETSELCOUNT); }
  // Writes at most nMaxItems indices to rgIndex and returns how many were stored; size the array
  // from GetSelCount.
  int GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return (int)SendMessage(LB_GETSELITEMS, (WPARAM)nMaxItems, (LPARAM)rgIndex);
  }
  void SetAnchorIndex(int nIndex) { SendMessage(LB_SETANCHORINDEX, (WPARAM)nIndex); }
  int GetAnchorIndex() const { return (int)SendMessage(LB_GETANCHORINDEX); }
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem);

  // Strings
  int AddString(LPCTSTR lpszItem) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem); }
  // Returns the number of items left. Later items move up one place, so delete from the highest
  // index down: removing 2 and then 5 would take what used to be item 6.
  int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, (WPARAM)nIndex); }
  // An index of -1 appends. The position is taken as given even with LBS_SORT, unlike AddString,
  // which sorts the item in.
  int InsertString(int nIndex, LPCTSTR lpszItem) {
    return (int)SendMessage(LB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszItem);
  }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  // Matches the start of an item, ignoring case. The search begins after nStartAfter and wraps
  // round to it; -1 begins at the first item.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return (int)SendMessage(LB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszItem);
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
  }
  // Searches like FindString and also selects the match; for single-selection list boxes only.
  int SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return (int)SendMessage(LB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszItem);
  }

  // Owner draw: called for the messages the parent reflects.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // Windows asks once, during creation, for LBS_OWNERDRAWFIXED, and once per item for
  // LBS_OWNERDRAWVARIABLE. A fixed-height request can thus come before the object is attached to a
  // window made elsewhere.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // Used for sorted owner-draw lists without LBS_HASSTRINGS. The result is -1, 0 or 1 as item 1
  // sorts before, with or after item 2.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  // Windows reports a removed item here, including when the list is emptied or destroyed, which
  // makes it the place to release per-item data.
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  // WM_VKEYTOITEM / WM_CHARTOITEM (LBS_WANTKEYBOARDINPUT): -1 lets the list box act.
  virtual int VKeyToItem(UINT nKey, UINT nIndex);
  // Other replies for both key hooks: -2 means the key was fully handled, and 0 or more names the
  // item to apply the default action to.
  virtual int CharToItem(UINT nKey, UINT nIndex);

protected:
  // By MFC convention TRUE tells the parent that the message is dealt with, and pResult carries
  // the reply, such as the order from CompareItem.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Follows CListBox's item and search calls with CB_ messages, and adds the edit field and the
// drop-down list. Only one item can be selected, so there are no multiple-selection calls.
class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
public:
  CComboBox() = default;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // General
  int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
  int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
  // Passing -1 clears both the selection and the edit field; the CB_ERR result is then expected.
  int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)nSelect); }
  // Start in the low word, end in the high word.
  DWORD GetEditSel() const { return (DWORD)SendMessage(CB_GETEDITSEL); }
  // Limits what the user can type, not text already present or taken from the list; 0 restores the
  // control's default maximum.
  BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, (WPARAM)nMaxChars); }
  // Both ends are packed as 16-bit words: SetEditSel(0, -1) sends 0xFFFF as the end and selects
  // all text, while a start of -1 removes the selection.
  BOOL SetEditSel(int nStartChar, int nEndChar) {
    return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar));
  }
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)nIndex); }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return (int)SendMessage(CB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
  }
  void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, (DWORD_PTR)pData); }
  // The buffer must hold GetLBTextLen(nIndex) + 1 characters, as no size is sent.
  int GetLBText(int nIndex, LPTSTR lpszText) const {
    return (int)SendMessage(CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)lpszText);
  }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)nIndex); }
  // nIndex -1 is the selection field.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return (int)SendMessage(CB_SETITEMHEIGHT, (WPARAM)nIndex, MAKELPARAM(cyItemHeight, 0));
  }
  int GetItemHeight(int nIndex) const { return (int)SendMessage(CB_GETITEMHEIGHT, (WPARAM)nIndex); }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
  }
  // Success is CB_OKAY, which is 0, so the result cannot be tested like a BOOL.
  int SetExtendedUI(BOOL bExtended = TRUE) { return (int)SendMessage(CB_SETEXTENDEDUI, bExtended); }
  BOOL GetExtendedUI() const { return (BOOL)SendMessage(CB_GETEXTENDEDUI); }
  // The rectangle is in screen coordinates; convert it before using it in a window's client area.
  void GetDroppedControlRect(LPRECT lprect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)lprect); }
  BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
  int GetDroppedWidth() const { return (int)SendMessage(CB_GETDROPPEDWIDTH); }
  // Sets a minimum: the list is never narrower than the combo box itself.
  int SetDroppedWidth(UINT nWidth) { return (int)SendMessage(CB_SETDROPPEDWIDTH, (WPARAM)nWidth); }
  BOOL SetMinVisibleItems(int iMinVisible) { return (BOOL)SendMessage(CB_SETMINVISIBLE, (WPARAM)iMinVisible); }
  int GetMinVisible() const { return (int)SendMessage(CB_GETMINVISIBLE); }
  int GetTopIndex() const { return (int)SendMessage(CB_GETTOPINDEX); }
  int SetTopIndex(int nIndex) { return (int)SendMessage(CB_SETTOPINDEX, (WPARAM)nIndex); }
  UINT GetHorizontalExtent() const { return (UINT)SendMessage(CB_GETHORIZONTALEXTENT); }
  void SetHorizontalExtent(UINT nExtent) { SendMessage(CB_SETHORIZONTALEXTENT, (WPARAM)nExtent); }
  // The caller must set pcbi->cbSize first. The leading :: is required, since the plain name would
  // find this member instead of the Windows function.
  BOOL GetComboBoxInfo(PCOMBOBOXINFO pcbi) const { return ::GetComboBoxInfo(m_hWnd, pcbi); }

  // Operations
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
  int AddString(LPCTSTR lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
  int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, (WPARAM)nIndex); }
  int InsertString(int nIndex, LPCTSTR lpszString) {
    return (int)SendMessage(CB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszString);
  }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int FindString(int nStartAfter, LPCTSTR lpszString) const {
    return (int)SendMessage(CB_FINDSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
  }
  // On a match the text is also copied to the edit field; with no match the current selection
  // stays.
  int SelectString(int nStartAfter, LPCTSTR lpszString) {
    return (int)SendMessage(CB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
  }
  // This and the next three act on the edit field, so they do nothing useful with
  // CBS_DROPDOWNLIST, which has none.
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }

  // Owner draw: called for the messages the parent reflects.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
