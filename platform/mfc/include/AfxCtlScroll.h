// CScrollBar: the "ScrollBar" control (included by afxwin.h).
#pragma once

// Drives a scroll bar control by sending SBM_ messages straight to m_hWnd, so a window must be
// attached first. Range, page and position are kept by the control.
class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
public:
  CScrollBar() = default;
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;

  int GetScrollPos() const { return (int)::SendMessageW(m_hWnd, SBM_GETPOS, 0, 0); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return (int)::SendMessageW(m_hWnd, SBM_SETPOS, nPos, bRedraw); }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
    ::SendMessageW(m_hWnd, SBM_GETRANGE, (WPARAM)lpMinPos, (LPARAM)lpMaxPos);
  }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    ::SendMessageW(m_hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, nMinPos, nMaxPos);
  }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) {
    return (BOOL)::SendMessageW(m_hWnd, SBM_ENABLE_ARROWS, nArrowFlags, 0);
  }
  // Fills in cbSize for the caller, who must set fMask to say which fields count. Returns TRUE
  // regardless of the control's reply.
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SendMessageW(m_hWnd, SBM_SETSCROLLINFO, bRedraw, (LPARAM)lpScrollInfo);
    return TRUE;
  }
  // Overwrites the caller's cbSize and fMask; only the fields named by nMask are filled.
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return (BOOL)::SendMessageW(m_hWnd, SBM_GETSCROLLINFO, 0, (LPARAM)lpScrollInfo);
  }
  int GetScrollLimit() {
    SCROLLINFO si{};
    GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
    int limit = si.nMax;
    // The last page starts before nMax: for 0 to 99 with a page of 10, 99 - 9 gives 90. A page
    // larger than the range would fall below nMin, so the return clamps it.
    if (si.nPage > 1) limit -= (int)si.nPage - 1;
    return limit < si.nMin ? si.nMin : limit;
  }
  BOOL GetScrollBarInfo(PSCROLLBARINFO pScrollInfo) const {
    pScrollInfo->cbSize = sizeof(SCROLLBARINFO);
    return (BOOL)::SendMessageW(m_hWnd, SBM_GETSCROLLBARINFO, 0, (LPARAM)pScrollInfo);
  }
};
