// CListBox and CComboBox: creation, the string helpers and owner-draw reflection.
#include "AfxCtlPrivate.h"

// Wraps the system list box and combo box. Item text is fetched by ItemText, which asks for the
// length first and then the text. Messages reflected by the parent arrive in OnChildNotify, where
// ReflectOwnerDraw passes the owner-draw ones to the overridables; the list box also takes two
// keyboard messages, and the rest goes to CWnd.
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {

// An item's text through the box's length and text messages; empty when there is no such item
// (LB_ERR and CB_ERR are the same value).
void ItemText(const CWnd& box, UINT nLenMsg, UINT nTextMsg, int nIndex, CString& rString) {
  int n = (int)box.SendMessage(nLenMsg, (WPARAM)nIndex);
  if (n == LB_ERR) {
    rString.Empty();
    return;
  }
  // The reported length leaves out the terminator, for which GetBuffer reserves an extra unit.
  // ReleaseBuffer then measures the text actually copied, which may be shorter than reported.
  box.SendMessage(nTextMsg, (WPARAM)nIndex, (LPARAM)rString.GetBuffer(n));
  rString.ReleaseBuffer();
}

// The owner-draw overridables list and combo boxes share: true, with r set, when the reflected
// message is one of theirs.
template <class TBox>
bool ReflectOwnerDraw(TBox& box, UINT message, LPARAM lParam, LRESULT& r) {
  // Only WM_COMPAREITEM writes r; for the other three the caller's initial 0 becomes the parent's
  // reply.
  switch (message) {
    case WM_DRAWITEM: box.DrawItem((LPDRAWITEMSTRUCT)lParam); return true;
    case WM_MEASUREITEM: box.MeasureItem((LPMEASUREITEMSTRUCT)lParam); return true;
    case WM_COMPAREITEM: r = box.CompareItem((LPCOMPAREITEMSTRUCT)lParam); return true;
    case WM_DELETEITEM: box.DeleteItem((LPDELETEITEMSTRUCT)lParam); return true;
    default: return false;
  }
}

}  // namespace

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, u"ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  // Both answers come in one value: 0x00010003 means that item 3 is nearest and the point lies
  // outside the client area.
  DWORD r = (DWORD)SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
  bOutside = HIWORD(r) != 0;
  return LOWORD(r);
}

void CListBox::GetText(int nIndex, CString& rString) const {
  ItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, nIndex, rString);
}

int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
  // The message carries no select flag but reads it from the order of the two indexes: 2, 5
  // selects items 2 to 5, and 5, 2 clears them.
  if (bSelect) return (int)SendMessage(LB_SELITEMRANGEEX, (WPARAM)nFirstItem, (LPARAM)nLastItem);
  return (int)SendMessage(LB_SELITEMRANGEEX, (WPARAM)nLastItem, (LPARAM)nFirstItem);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 means equal, so a sorted owner-drawn box gets no ordering from this default.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
// -1 tells the list box to carry out its own default action for the key; 0 or more would name an
// item to act on.
int CListBox::VKeyToItem(UINT, UINT) { return -1; }
int CListBox::CharToItem(UINT, UINT) { return -1; }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The low word of wParam is the key or character, the high word the caret position.
  LRESULT r = 0;
  if (message == WM_VKEYTOITEM)
    r = VKeyToItem(LOWORD(wParam), HIWORD(wParam));
  else if (message == WM_CHARTOITEM)
    r = CharToItem(LOWORD(wParam), HIWORD(wParam));
  else if (!ReflectOwnerDraw(*this, message, lParam, r))
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  return AfxAnswerReflected(pResult, r);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, u"ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  ItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, nIndex, rString);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// No keyboard messages are handled here, as WM_VKEYTOITEM and WM_CHARTOITEM come from list boxes.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT r = 0;
  if (!ReflectOwnerDraw(*this, message, lParam, r)) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  return AfxAnswerReflected(pResult, r);
}
