// CPreviewToolbar: the control strip along the bottom of the preview dialogs: play and pause in
// one place, the seek bar, the current and total time, full screen and exit full screen in one
// place. Clicks become private messages to the parent dialog; the dialog says what to show. In
// full screen it turns translucent on black and slides out of the parent's bottom edge and back
// (0.7 s, on the animation manager and so on the kernel clock). Without the animation objects
// Slide does nothing. UI thread only.
#pragma once

#include "PreviewProgress.h"
#include "PreviewStatic.h"
#include "RoundButton.h"
#include "UIAnimation.h"
#include "afxwin.h"

#define WM_MX_PREVIEW_FULLSCREEN 0x04E2
#define WM_MX_PREVIEW_EXIT_FULLSCREEN 0x04E3
#define WM_MX_PREVIEW_PLAY 0x04E4
#define WM_MX_PREVIEW_PAUSE 0x04E5
#define WM_MX_PREVIEW_SEEK 0x04E6

class CPreviewToolbar : public CWnd {
  DECLARE_DYNAMIC(CPreviewToolbar)
 public:
  enum {
    IDC_PREVIEW_PLAY = 2096,
    IDC_PREVIEW_PAUSE = 2097,
    IDC_PREVIEW_FULLSCREEN = 2098,
    IDC_PREVIEW_SEEKBAR = 2099,
    IDC_PREVIEW_TOOLBAR = 2100,
    IDC_PREVIEW_EXIT_FULLSCREEN = 2101,
    IDC_PREVIEW_TIME = 2102
  };

  explicit CPreviewToolbar(double duration);
  ~CPreviewToolbar() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void ShowPlayState(int showPlay);
  void ShowTime(double seconds);
  void SetPos(int pos);
  void SetRange(int min, int max);
  void EnableAll(int enable);
  void EnablePlay(int enable);
  void SetAudioMode();
  void SetImageMode();
  void SetFullScreenLook(int on);
  void Slide(int hide);
  // Moves the toolbar to the slide variable's value (after every animation update).
  void OnAnimationUpdate();

  // The command handlers, also run by the dialogs' keys.
  void OnPlay();
  void OnPause();
  void OnFullScreen();
  void OnExitFullScreen();

  const CString& GetCurrentText() const { return m_strCurrent; }
  const CString& GetTotalText() const { return m_strTotal; }
  int IsFullScreenLook() const { return m_bFullScreenLook; }
  bool HasAnimation() const { return m_pManager && m_pTimer && m_pLibrary; }
  CRoundButton& GetButton(UINT id);
  CPreviewProgress& GetSeekBar() { return m_seekBar; }
  CPreviewStatic& GetTimeLabel() { return m_time; }

  // "h:mm:ss" of a time in seconds, as the time texts show it.
  static CString FormatTime(double seconds);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnButton(UINT id);
  afx_msg LRESULT OnSeekBarChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateAnimation();
  void ReleaseAnimation();

  CString m_strCurrent = u"0:00:00";
  CString m_strTotal;
  double m_dDuration;
  int m_bFullScreenLook = 0;
  CPreviewStatic m_time;
  CPreviewProgress m_seekBar;
  CRoundButton m_play, m_pause, m_fullScreen, m_exitFullScreen;
  CFont* m_pFont;  // shared, not owned
  IUIAnimationManager* m_pManager = nullptr;
  IUIAnimationTimer* m_pTimer = nullptr;
  IUIAnimationTransitionLibrary* m_pLibrary = nullptr;
  IUIAnimationVariable* m_pSlideVariable = nullptr;
  IUIAnimationTimerEventHandler* m_pEventHandler = nullptr;  // ours, detached at destruction
};
