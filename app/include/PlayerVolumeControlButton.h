// CPlayerVolumeControlButton: the player toolbar's volume button. Owner drawn from one of two
// image strips (unmuted, muted); a click toggles mute; hovering shows the volume popup above it,
// and while the popup is open the main frame's mouse hook sends wheel turns here
// (WM_MX_HOOK_MOUSEWHEEL), one notch at most per turn. Leaving the button and the popup hides the
// popup after 500 ms (timer 1). The parent hears WM_MX_SHOW_VOLUME_TIP / WM_MX_HIDE_VOLUME_TIP
// (posted, wParam the button) on hover and leave. UI thread only.
#pragma once

#include "MXSkinButton.h"
#include "afxwin.h"

#define WM_MX_SHOW_VOLUME_TIP 0x0FBA
#define WM_MX_HIDE_VOLUME_TIP 0x0FBB

class CVolumeControlDlg;

class CPlayerVolumeControlButton : public CButton {
  DECLARE_DYNAMIC(CPlayerVolumeControlButton)
 public:
  enum { TIMER_POPUP_LEAVE = 1, kLeaveDelayMs = 500 };

  CPlayerVolumeControlButton();
  ~CPlayerVolumeControlButton() override;

  void SetUnmutedImage(HBITMAP bitmap, SIZE size, int stateCount, BOOL horizontal, const CString& tip);
  void SetMutedImage(HBITMAP bitmap, SIZE size, int stateCount, BOOL horizontal, const CString& tip);
  void SetBkColor(COLORREF color);
  // The current look's state slice.
  int GetStateImageWidth() const { return Look().StateSize().cx; }
  int GetStateImageHeight() const { return Look().StateSize().cy; }
  // "Mute" while unmuted, "Unmute" while muted.
  const CString& GetTipText() const { return m_bMuted ? m_strMutedText : m_strUnmutedText; }
  int IsMuted() const { return m_bMuted; }
  // 2 disabled, 3 pressed, 1 hovered, else 0.
  int GetStateIndex() const;
  CVolumeControlDlg* GetPopup() const { return m_pPopup; }
  void ShowPopup();

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PreSubclassWindow() override;
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg LRESULT OnMouseHoverMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnMouseLeaveMessage(WPARAM, LPARAM);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg LRESULT OnVolumeMuted(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnPopupLeft(WPARAM, LPARAM);
  afx_msg LRESULT OnHookWheel(WPARAM, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  const CMXButtonStrip& Look() const { return m_bMuted ? m_muted : m_unmuted; }
  void RepaintNow();
  // Hides the popup and hands the wheel back.
  void HidePopup();

  COLORREF m_clrBk = 0;
  CMXButtonStrip m_unmuted;
  CMXButtonStrip m_muted;
  CString m_strUnmutedText;
  CString m_strMutedText;
  int m_bTracking = 0;
  int m_bCaptured = 0;
  int m_bPressed = 0;
  int m_bHover = 0;
  int m_bEnabled = 1;
  int m_bMuted = 0;
  CVolumeControlDlg* m_pPopup = nullptr;  // owned
};
