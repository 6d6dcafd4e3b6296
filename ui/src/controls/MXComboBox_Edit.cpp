/*
 * Makes the edit inside the combo box act as a part of the box. DefWindowProc reports the mouse
 * entering and leaving to m_hComboWnd, and for a read-only edit it also answers the selection,
 * click, cursor and focus messages itself, so they do not reach the system's edit code.
 */
#include "MXComboBox_Edit.h"

BEGIN_MESSAGE_MAP(CMXComboBox_Edit, CEdit)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

LRESULT CMXComboBox_Edit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 0;
    case WM_MOUSEMOVE:
      // The flag limits the hover message to one per entry, until WM_MOUSELEAVE clears it.
      if (!m_bLeaveTracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&tme);
        m_bLeaveTracking = 1;
        if (m_hComboWnd) ::SendMessageW(m_hComboWnd, WM_MX_COMBO_EDIT_HOVER, 0, 0);
      }
      break;
    case WM_MOUSELEAVE:
      m_bLeaveTracking = 0;
      if (m_hComboWnd) ::SendMessageW(m_hComboWnd, WM_MX_COMBO_EDIT_LEAVE, 0, 0);
      break;
    default: break;
  }
  if (GetStyle() & ES_READONLY) {
    switch (message) {
      case EM_SETSEL: return 1;  // no text is ever selected
      case WM_LBUTTONDOWN:
        // The point is sent as 0,0, since the box does not look at it when the edit is read-only.
        if (m_hComboWnd) ::SendMessageW(m_hComboWnd, WM_LBUTTONDOWN, 0, 0);
        return 0;
      case WM_LBUTTONDBLCLK: return 0;
      case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      case WM_SETFOCUS:
        // Focus goes straight back to the window that lost it, named in wParam, so the read-only
        // edit shows no caret.
        if (wParam != 0) ::SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
      default: break;
    }
  }
  return CEdit::DefWindowProc(message, wParam, lParam);
}

HBRUSH CMXComboBox_Edit::CtlColor(CDC* pDC, UINT) {
  // The edit is never shown: these colours only keep the system's from being used.
  pDC->SetTextColor(RGB(0xDE, 0xE0, 0xE2));
  return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}
