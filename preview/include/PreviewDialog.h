// CPreviewDialog: what the three preview dialogs (video, audio, still image) share: the skinned
// frame of dialog template 314, the title "Preview - <name>", the preview toolbar, the placement
// from the remembered point or the default monitor rectangle, the space key's play and pause
// (a tap toggles, holding it for a second while paused does not start playback), and closing,
// which tells the main window and remembers the position. UI thread only.
#pragma once

#include "MXDialog.h"
#include "PreviewPlayerWnd.h"
#include "PreviewToolbar.h"

#define WM_MX_PREVIEW_CLOSED 1266
#define WM_MX_PLAYER_POSITION 0x0465
#define WM_MX_PLAYER_RANGE 0x0466
#ifndef WM_MX_PLAYER_TIME
#define WM_MX_PLAYER_TIME 0x0467
#endif
// The player's open result, handed from its event thread (wParam 1 when it opened).
#define WM_MX_PREVIEW_OPENED (WM_APP + 0x343)
// The sound preview's time from the player's threads (wParam milliseconds).
#define WM_MX_PREVIEW_SHOW_TIME (WM_APP + 0x344)

class CPreviewDialog : public CMXDialog {
  DECLARE_DYNAMIC(CPreviewDialog)
 public:
  enum { IDD = 314, IDC_PLAYER_WND = 2095, kToolbarHeight = 50, kCaptionHeight = 34 };

  CPreviewDialog(const CString& name, const CString& path);
  ~CPreviewDialog() override;

  BOOL Create(CWnd* parent = nullptr);
  // Icon, title and the first placement at InitialSize.
  BOOL OnInitDialog() override;
  CPreviewToolbar* GetToolbar() const { return m_pToolbar; }
  CPreviewPlayerWnd* GetPlayerWnd() const { return m_pPlayerWnd; }
  const CString& GetName() const { return m_strName; }
  int IsPausedByUser() const { return m_bPausedByUser; }
  int IsOffMonitor() const { return m_bOffMonitor; }
  CSize GetInitialSize() const { return m_initialSize; }
  int IsFullScreen() const { return m_bFullScreen; }
  int IsToolbarShown() const { return m_bToolbarShown; }

  // Where closing a preview stores the window's top-left corner (the application's memory of it).
  static void SetPositionSink(void (*sink)(POINT));
  // The title text: "Preview" (localised), " - " and the name.
  CString TitleText() const;

 protected:
  void DrawTitle(CDC* dc, const CRect& caption) override;
  // The window's size for its first placement.
  virtual CSize InitialSize() const { return CSize(0, 0); }
  // The toolbar as the dialogs make it (WS_CHILD | WS_VISIBLE, id 2100); false when it failed.
  bool CreateToolbar(double duration);
  void InitFrame();
  // Size basis: the monitor nearest the given point, else the default rectangle.
  CSize SizeBasis() const;
  // Places the window at the given point (or the default rectangle's corner) with the size;
  // centres it when no point was given or the box lies on no monitor.
  void PlaceWindow(CSize size, bool centreWithoutPoint);
  static bool BoxOnMonitor(POINT pt, CSize size);
  // Space and key-up handling of a playing dialog; true when the message was consumed.
  bool HandleSpaceKey(const MSG* msg, UINT holdTimer);
  void OnHoldTimer(UINT holdTimer);
  // Full screen on the nearest monitor and back to the saved rectangle (the toolbar's look, the
  // frame styles, the auto-hide timer 102 and the cursor).
  void EnterFullScreen();
  void LeaveFullScreen();
  // Slides the toolbar away (and hides the cursor) or brings both back.
  void HideToolbar();
  void ShowToolbar(bool arrowCursor);
  bool MovedFromLastCursor(POINT cursor) const;
  // Tells the main window and the position sink; frees the children.
  void CloseDialog();
  // The player window with the dialog as the user of every notification.
  void CreatePlayerWnd(DWORD style);

  afx_msg void OnClose();
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnPreviewPlay(WPARAM, LPARAM);
  afx_msg LRESULT OnPreviewPause(WPARAM, LPARAM);
  afx_msg LRESULT OnPreviewSeek(WPARAM, LPARAM);
  afx_msg LRESULT OnPlayerPosition(WPARAM, LPARAM);
  afx_msg LRESULT OnPlayerRange(WPARAM, LPARAM);
  afx_msg LRESULT OnPlayerTime(WPARAM, LPARAM);
  afx_msg LRESULT OnPlayerOpened(WPARAM, LPARAM);
  afx_msg LRESULT OnShowTime(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 protected:
  // The player's notifications; those of its threads are posted to the dialog.
  static void OnOpenedCallback(void* user, bool ok);
  static void OnPlayStartedCallback(void* user);
  static void OnPausedCallback(void* user);
  static void OnRangeCallback(void* user, int first, int last);
  static void OnPositionCallback(void* user, int frame, int flag);
  static void OnTimeCallback(void* user, double seconds);

  CString m_strName;
  CString m_strPath;
  CPreviewToolbar* m_pToolbar = nullptr;
  CPreviewPlayerWnd* m_pPlayerWnd = nullptr;
  int m_bAudio = 0;  // the sound preview: play controls only, its time shown as the player plays
  int m_nLastKeyDown = -1;
  int m_bPausedByUser = 0;
  int m_bSpaceHeld = 0;
  int m_bOffMonitor = 0;
  CSize m_initialSize{0, 0};
  int m_bToolbarShown = 1;
  int m_bFullScreen = 0;
  CRect m_rcSaved;
  CPoint m_ptLastCursor{0, 0};
  enum { kHideTimer = 102 };
};
