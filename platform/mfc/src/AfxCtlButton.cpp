// CButton, CStatic, CEdit.
#include "AfxCtlPrivate.h"

// Wraps the system BUTTON, STATIC and EDIT window classes. Creation goes through AfxCreateControl,
// and each destructor destroys the window, so it goes away with its object. Drawing requests
// travel the other way: the parent reflects WM_DRAWITEM to OnChildNotify, ReflectDrawItem hands it
// to the control's DrawItem, and other messages go on to CWnd.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace {

// Owner-drawn buttons and statics draw themselves for the WM_DRAWITEM their parent reflects.
template <class TCtl>
bool ReflectDrawItem(TCtl& ctl, UINT message, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return false;
  ctl.DrawItem((LPDRAWITEMSTRUCT)lParam);
  AfxAnswerReflected(pResult, TRUE);
  return true;
}

}  // namespace

// CButton

CButton::~CButton() { DestroyWindow(); }

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, u"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// Draws nothing, yet ReflectDrawItem still reports the message as answered, so CWnd does not see
// it.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ReflectDrawItem(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// CStatic

CStatic::~CStatic() { DestroyWindow(); }

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, u"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ReflectDrawItem(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// CEdit

CEdit::~CEdit() { DestroyWindow(); }

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, u"EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer) const {
  // The caller has put the buffer's size in its first unit.
  return (int)::SendMessageW(m_hWnd, EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
}

int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
  // The buffer's first unit is about to be overwritten with the size, so there must be a buffer of
  // at least one unit. The size is a 16-bit value: 70000 is passed as 65535.
  if (lpszBuffer == nullptr || nMaxLength <= 0) return 0;
  *(WORD*)lpszBuffer = (WORD)(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
  return (int)::SendMessageW(m_hWnd, EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
}

CPoint CEdit::PosFromChar(UINT nChar) const {
  // The reply packs x in the low word and y in the high word, which CPoint's LPARAM constructor
  // takes apart.
  return CPoint((LPARAM)(DWORD)::SendMessageW(m_hWnd, EM_POSFROMCHAR, (WPARAM)nChar, 0));
}
