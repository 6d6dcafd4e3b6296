// CPlayerToolBarWnd: the transport strip of the edit pane: previous and next frame, play / pause
// (one place), previous and next clip edge, the volume button, a position slider over the whole
// project (frames at 30 fps) and the current and total time. Its buttons act on the project
// document; the document's notifications (OnPlayerCommand) drive the canvas's playback controller,
// and the controller's callbacks, which come on its own threads, reach the strip only as posted
// messages. UI thread only, but for those callbacks.
#pragma once

#include <atomic>
#include <memory>

#include "MXProgress.h"
#include "PlayerVolumeControlButton.h"
#include "PreviewStatic.h"
#include "RoundButton.h"
#include "TimeStamp.h"
#include "afxwin.h"

class CMXEditablePreviewController;
class CTDocument;

#define WM_MX_PLAYER_POSITION 0x0465
#define WM_MX_SLIDER_POS_CHANGED 0x05F4
#define WM_MX_SHOW_BUTTON_TIP 0x0FB8
#define WM_MX_HIDE_BUTTON_TIP 0x0FB9
// The controller's play state, handed from its threads to the UI thread (wParam 1 playing).
#define WM_MX_PLAYER_STATE (WM_APP + 0x341)

enum {
  IDC_PLAYER_SLIDER = 2037,
  IDC_PLAYER_PLAY = 2038,
  IDC_PLAYER_PAUSE = 2039,
  IDC_PLAYER_PREVIOUS_FRAME = 2040,
  IDC_PLAYER_PREVIOUS_MEDIA = 2041,
  IDC_PLAYER_NEXT_FRAME = 2042,
  IDC_PLAYER_NEXT_MEDIA = 2043,
  IDC_PLAYER_CURRENT_TIME = 2132,
  IDC_PLAYER_TOTAL_TIME = 2133,
  IDC_PLAYER_VOLUME = 32826,
};

class CPlayerToolBarWnd : public CWnd {
  DECLARE_DYNAMIC(CPlayerToolBarWnd)
 public:
  // lParam bit of WM_MX_PLAYER_POSITION: the end of the range was reached; shown even when the
  // controller has paused by the time the message arrives.
  enum { kPositionEndReached = 0x100 };

  CPlayerToolBarWnd();
  ~CPlayerToolBarWnd() override;

  void AttachController(std::shared_ptr<CMXEditablePreviewController> controller);
  // Document notification kinds 13 (project changed), 14 / 15 (frame steps), 16 / 17 (clip-edge
  // jumps) and 20 (playhead moved).
  void OnPlayerCommand(int kind);
  void SetPendingState(int state) { m_nPendingState = state; }
  int GetPendingState() const { return m_nPendingState; }
  void RefreshButtons();
  void EnableAll(int enable);

  // "%02d:%02d" up to an hour (exactly 3600 s is "60:00"), then "%01d:%02d:%02d".
  static CString FormatTime(double seconds);
  // Shows frames (30 fps) as the current time and the slider's position; nothing when show is 0.
  void ShowTime(int frames, int show);

  // The controller's callbacks (owner: the toolbar), called on its threads: they only post.
  static void OnPlayStartedCallback(void* owner);
  static void OnPausedCallback(void* owner);
  static void OnPositionCallback(void* owner, const CTimeStamp* time, int reportFlag, int endReached);

  CRoundButton& GetButton(int id) { return m_buttons[id - IDC_PLAYER_PLAY]; }
  CPlayerVolumeControlButton& GetVolumeButton() { return m_volume; }
  CMXProgress& GetSlider() { return m_slider; }
  CPreviewStatic& GetCurrentTime() { return m_currentTime; }
  CPreviewStatic& GetTotalTime() { return m_totalTime; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnButton(UINT id);
  afx_msg LRESULT OnPlayerPosition(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlayerState(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnSliderPosChanged(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnShowButtonTip(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnShowVolumeTip(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnHideTip(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  enum { ButtonCount = IDC_PLAYER_NEXT_MEDIA - IDC_PLAYER_PLAY + 1 };

  CTDocument* Document() const;
  int PlayheadFrames() const;
  void CreateControls();
  void LayoutControls();
  void ShowPlaying(bool playing);
  void ShowTip(CWnd* sender, const CString& text);

  CRoundButton m_buttons[ButtonCount];
  CString m_tips[ButtonCount];
  CPlayerVolumeControlButton m_volume;
  CMXProgress m_slider;
  CPreviewStatic m_currentTime;
  CPreviewStatic m_totalTime;
  CFont* m_pFont = nullptr;  // the skin's, not owned
  std::atomic<int> m_bUpdating{0};  // read by the controller's threads
  int m_nPendingState = 0;
  std::shared_ptr<CMXEditablePreviewController> m_controller;
};
