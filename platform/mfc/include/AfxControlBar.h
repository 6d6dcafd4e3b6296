// CControlBar: the base of docking bars. Only the part that a bar used as a plain child window
// needs: its fixed size (CalcFixedLayout) and the idle update of its controls (OnUpdateCmdUI),
// run when the bar gets WM_IDLEUPDATECMDUI. There is no docking.
#pragma once

// Included by afxwin.h after CWnd.

#ifndef WM_IDLEUPDATECMDUI
#define WM_IDLEUPDATECMDUI 0x0363
#endif

class CFrameWnd;

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
public:
  CControlBar();
  ~CControlBar() override;

  // The size the bar wants; the base answers its current window size.
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // Updates the bar's controls for pTarget (normally the owner frame).
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

  DWORD GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

protected:
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  DWORD m_dwStyle = 0;
};
