// The MFC wrappers of the standard button, static and edit controls: thin SendMessage calls,
// and owner drawing through the reflected WM_DRAWITEM.
#pragma once

// Included from afxwin.h after CWnd is complete.

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
public:
  // Construction makes no window. The members below send straight to m_hWnd, so a window must be
  // created or attached first.
  CButton() = default;
  ~CButton() override;

  virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The result is a set of bits: check state, BST_PUSHED and BST_FOCUS together. Test it with a
  // mask; to compare the check state alone use GetCheck.
  UINT GetState() const { return (UINT)::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0); }
  // Changes only the pressed look; unlike Click, it sends the parent no BN_CLICKED.
  void SetState(BOOL bHighlight) { ::SendMessageW(m_hWnd, BM_SETSTATE, (WPARAM)bHighlight, 0); }
  int GetCheck() const { return (int)::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0); }
  void SetCheck(int nCheck) { ::SendMessageW(m_hWnd, BM_SETCHECK, (WPARAM)nCheck, 0); }
  // The low word holds the BS_ bits and the high word the WS_ bits, so a style of 0x5000000B gives
  // 0x000B.
  UINT GetButtonStyle() const { return (UINT)(::GetWindowLongW(m_hWnd, GWL_STYLE) & 0xFFFF); }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) {
    ::SendMessageW(m_hWnd, BM_SETSTYLE, (WPARAM)nStyle, (LPARAM)bRedraw);
  }
  // Returns the previous bitmap, or null. The button does not delete bitmaps given to it, so the
  // caller keeps the new one alive while it is shown and disposes of the old one.
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return (HBITMAP)::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
  }
  HBITMAP GetBitmap() const { return (HBITMAP)::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0); }
  HICON SetIcon(HICON hIcon) { return (HICON)::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
  HICON GetIcon() const { return (HICON)::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0); }
  void Click() { ::SendMessageW(m_hWnd, BM_CLICK, 0, 0); }

  // Owner drawing (BS_OWNERDRAW): called for the parent's WM_DRAWITEM.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// What a static can show depends on its style: SetIcon needs SS_ICON and SetBitmap needs
// SS_BITMAP.
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
public:
  CStatic() = default;
  ~CStatic() override;

  // Statics created with the default nID share one ID, so a control that must be found by ID needs
  // its own.
  virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID = 0xFFFF);

  HICON SetIcon(HICON hIcon) { return (HICON)::SendMessageW(m_hWnd, STM_SETICON, (WPARAM)hIcon, 0); }
  HICON GetIcon() const { return (HICON)::SendMessageW(m_hWnd, STM_GETICON, 0, 0); }
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return (HBITMAP)::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
  }
  HBITMAP GetBitmap() const { return (HBITMAP)::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0); }

  // Owner drawing (SS_OWNERDRAW): called for the parent's WM_DRAWITEM.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Positions are zero-based character indexes; in a multiline control each CR LF pair counts as two
// characters.
class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
public:
  CEdit() = default;
  ~CEdit() override;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  BOOL CanUndo() const { return (BOOL)::SendMessageW(m_hWnd, EM_CANUNDO, 0, 0); }
  int GetLineCount() const { return (int)::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0); }
  BOOL GetModify() const { return (BOOL)::SendMessageW(m_hWnd, EM_GETMODIFY, 0, 0); }
  void SetModify(BOOL bModified = TRUE) { ::SendMessageW(m_hWnd, EM_SETMODIFY, (WPARAM)bModified, 0); }
  void GetRect(LPRECT lpRect) const { ::SendMessageW(m_hWnd, EM_GETRECT, 0, (LPARAM)lpRect); }
  void SetRect(LPCRECT lpRect) { ::SendMessageW(m_hWnd, EM_SETRECT, 0, (LPARAM)lpRect); }
  // Packs the start in the low word and the end in the high word, so it serves only positions up
  // to 65535. The overload with two ints has no such limit.
  DWORD GetSel() const { return (DWORD)::SendMessageW(m_hWnd, EM_GETSEL, 0, 0); }
  void GetSel(int& nStartChar, int& nEndChar) const {
    ::SendMessageW(m_hWnd, EM_GETSEL, (WPARAM)&nStartChar, (LPARAM)&nEndChar);
  }
  // Unpacks what the DWORD GetSel returns: 0x00050002 selects characters 2 to 4, the end being
  // exclusive. A half of 0xFFFF arrives as 65535, not as -1.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    ::SendMessageW(m_hWnd, EM_SETSEL, LOWORD(dwSelection), HIWORD(dwSelection));
    // EM_SETSEL does not bring the caret into view by itself.
    if (!bNoScroll) ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  // 0 and -1 select the whole text; a start of -1 removes the selection.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    ::SendMessageW(m_hWnd, EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
    if (!bNoScroll) ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  // Inserts at the caret when nothing is selected. With bCanUndo FALSE the replacement cannot be
  // undone.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
    ::SendMessageW(m_hWnd, EM_REPLACESEL, (WPARAM)bCanUndo, (LPARAM)lpszNewText);
  }
  // The result tells whether the call succeeded, not the previous state.
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) {
    return (BOOL)::SendMessageW(m_hWnd, EM_SETREADONLY, (WPARAM)bReadOnly, 0);
  }
  // Limits what the user can enter; text already present is not cut. 0 selects the control's
  // largest limit.
  void LimitText(int nChars = 0) { ::SendMessageW(m_hWnd, EM_LIMITTEXT, (WPARAM)nChars, 0); }
  void SetLimitText(UINT nMax) { ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, (WPARAM)nMax, 0); }
  UINT GetLimitText() const { return (UINT)::SendMessageW(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
  // Copies line nIndex into lpszBuffer (no terminator, as the control does); nMaxLength units at most.
  int GetLine(int nIndex, LPTSTR lpszBuffer) const;
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  int LineIndex(int nLine = -1) const { return (int)::SendMessageW(m_hWnd, EM_LINEINDEX, (WPARAM)nLine, 0); }
  // EM_LINELENGTH takes a character index, not a line number. With the lines "abc" and "de", the
  // second starts at 5, so passing 5 gives 2 while passing 1 gives 3. Use LineIndex to get the
  // start of a line.
  int LineLength(int nLine = -1) const { return (int)::SendMessageW(m_hWnd, EM_LINELENGTH, (WPARAM)nLine, 0); }
  int LineFromChar(int nIndex = -1) const {
    return (int)::SendMessageW(m_hWnd, EM_LINEFROMCHAR, (WPARAM)nIndex, 0);
  }
  int GetFirstVisibleLine() const { return (int)::SendMessageW(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0); }
  // The message takes the horizontal amount first, the reverse of this parameter order. Both are
  // relative to the current scroll position.
  void LineScroll(int nLines, int nChars = 0) { ::SendMessageW(m_hWnd, EM_LINESCROLL, (WPARAM)nChars, nLines); }
  BOOL Undo() { return (BOOL)::SendMessageW(m_hWnd, EM_UNDO, 0, 0); }
  void EmptyUndoBuffer() { ::SendMessageW(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
  void Clear() { ::SendMessageW(m_hWnd, WM_CLEAR, 0, 0); }
  void Copy() { ::SendMessageW(m_hWnd, WM_COPY, 0, 0); }
  void Cut() { ::SendMessageW(m_hWnd, WM_CUT, 0, 0); }
  void Paste() { ::SendMessageW(m_hWnd, WM_PASTE, 0, 0); }
  void SetPasswordChar(TCHAR ch) { ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, (WPARAM)ch, 0); }
  TCHAR GetPasswordChar() const { return (TCHAR)::SendMessageW(m_hWnd, EM_GETPASSWORDCHAR, 0, 0); }
  // Both flags are sent, so both margins change together: 4 and 6 travel as 0x00060004, the
  // packing GetMargins returns.
  void SetMargins(UINT nLeft, UINT nRight) {
    ::SendMessageW(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight));
  }
  DWORD GetMargins() const { return (DWORD)::SendMessageW(m_hWnd, EM_GETMARGINS, 0, 0); }
  int CharFromPos(CPoint pt) const {
    return (int)::SendMessageW(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y));
  }
  CPoint PosFromChar(UINT nChar) const;
};
