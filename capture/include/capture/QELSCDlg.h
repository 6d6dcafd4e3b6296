// CQELSCDlg: the recorder's main window, a compact dark panel run modally for the program's life:
// the region size with width and height, the clock, the record, pause, resume, save and discard
// buttons, and in its lower part (shown and hidden by a height animation) the webcam picture and
// the webcam, microphone and system-audio rows. It loads the skin pictures of the whole program,
// gives the menu its texts, registers the two global hot keys and places itself by the monitors.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "MXComboBox.h"
#include "MXSlider.h"
#include "MXTimerStatic.h"
#include "MonitorList.h"
#include "RoundButton.h"
#include "UIAnimation.h"
#include "XTPDialog.h"
#include "XTPEdit.h"
#include "XTPSpinButtonCtrl.h"
#include "atlbase.h"
#include "mmsystem.h"
#include "capture/AnnotationOptions.h"
#include "capture/MXSwitchButton.h"
#include "capture/MXTextPosWnd.h"
#include "capture/RecordingHandoff.h"
#include "capture/RegionWnd.h"
#include "capture/RecorderSkin.h"
#include "capture/Transcribe.h"
#include "capture/WebcamView.h"

namespace Capture {

// An entry of the region-size list. Kinds: 1 full screen, 2-6 the fixed sizes, 7 custom.
class CDlgProduceProcess;
class CTimeDlg;

// A DirectSound capture device: its GUID as text (no braces) and its description.
struct CaptureDevice {
  CString id;
  CString description;
};

struct REGIONSIZE {
  int kind;
  int commandId;
  CString label;
  int width;
  int height;
};

class CQELSCDlg : public CXTPDialog {
  DECLARE_DYNAMIC(CQELSCDlg)
 public:
  explicit CQELSCDlg(CWnd* pParent = nullptr);
  ~CQELSCDlg() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void LoadSkinImages();
  void LocalizeMenu();
  void BuildUI();
  void EnableToolsMenu(int enable);
  int GetSizeKind(int width, int height);
  void GetRegionMonitorRect(RECT* out);
  // The region-size list, the region window and the size edits kept in step.
  void SelectSizeKind(int kind);
  void RefreshSizeControls();
  void ApplyCustomSize();
  // Selects the first row of this kind and applies it as a choice in the list would.
  void ApplySizeKind(int kind);

  HRESULT CreateAnimation();
  HRESULT StartHeightAnimation(int startValue);
  HRESULT ScheduleHeightTransition(int finalValue);
  // The timer's post-update step: the window follows the height variable.
  void OnAnimationUpdate();

  // The region-size list of a screen (labels from the language file).
  static std::vector<REGIONSIZE> BuildRegionSizes(int screenWidth, int screenHeight, const CString& languageFile);
  // Where the expanded panel goes: centred on the last monitor that is not the primary one, else
  // on the primary one, or next to the region when it would cover it there. panel is the centred
  // panel's size; beside the size beside the region; gap the space below or above it.
  static CRect PlaceExpandedPanel(const MonitorList& monitors, const RECT& region, SIZE panel, SIZE beside, int gap);

  // State, for the commands and tests.
  int IsExpanded() const { return m_bExpanded; }
  int GetRecordState() const { return m_nRecordState; }
  const CRect& GetExpandedRect() const { return m_rcExpanded; }
  const CRect& GetCollapsedRect() const { return m_rcCollapsed; }
  const std::vector<REGIONSIZE>& GetRegionSizes() const { return m_regionSizes; }
  IUIAnimationVariable* GetHeightVariable() const { return m_pHeightVariable; }
  CRegionWnd& GetRegionWnd() { return m_regionWnd; }
  int GetRegionWidth() const { return m_nRegionWidth; }
  int GetRegionHeight() const { return m_nRegionHeight; }
  int IsRatioLocked() const { return m_bLockRatio; }
  CRect GetCaptureRect() const { return CRect(m_nCaptureX, m_nCaptureY, m_nCaptureX + m_nCaptureWidth, m_nCaptureY + m_nCaptureHeight); }
  CTranscribe* GetTranscribe() const { return m_pTranscribe; }
  CDlgProduceProcess* GetSaveDlg() const { return m_pSaveDlg; }
  double GetPausedSeconds() const { return m_dPausedSeconds; }
  CRecordingHandoff& GetHandoff() { return m_handoff; }
  // The questions each new controller asks through these answers (tests; empty: the dialogs).
  void SetControllerQuestions(CTranscribe::Questions questions) { m_controllerQuestions = std::move(questions); }
  // Where each new controller's encoder comes from (tests; empty: the engine's).
  void SetEncoderSource(std::function<QELVE::QELVEEncoder*()> source) { m_encoderSource = std::move(source); }

  // Applies the column of a state (1 ready, 2 recording, 3 saving, 4 paused) and stores it.
  void SetRecordState(int state);
  // Stops the recording and saves it; forced after a lost microphone (a cancel then asks to drop).
  void StopAndSave(int forced);
  // The microphone rows: the two enumerations, the list built anew, the start-up state.
  void EnumCaptureDevices();
  void FillMicrophoneList();
  void RebuildMicrophoneList();
  void SetUpMicrophone();
  // The system-audio row: whether any sound output can be recorded (DirectSound's outputs); the
  // switch is on only where one can and the option asks for it, the option kept either way.
  static bool HasSystemAudioSource();
  void SetUpSystemAudio();
  // The list built anew with the remembered microphone chosen again (device changes).
  void RefreshMicrophoneList();
  bool OpenLevelMeter();
  void CloseLevelMeter();
  const std::vector<int>& GetWaveInIds() const { return m_waveInIds; }
  // The wave-in id of each row, as a machine whose list numbers its devices otherwise gives them.
  void SetWaveInIds(std::vector<int> ids) { m_waveInIds = std::move(ids); }
  // Whether the leftovers of a recorder that ended while recording are still being saved.
  bool IsRescuing() const { return m_rescue.joinable(); }
  const std::vector<CaptureDevice>& GetCaptureDevices() const { return m_captureDevices; }
  int GetWaveInId() const { return m_nWaveInId; }
  int IsMicrophoneOn() const { return m_bMicrophoneOn; }
  int GetMicrophone() const { return m_nMicrophone; }
  bool IsLevelMeterOpen() const { return m_hWaveIn != nullptr; }
  int GetSystemAudio() const { return m_nSystemAudio; }
  int IsSystemAudioOn() const { return m_bSystemAudioOn; }
  // The audio library asks, from its thread, whether the chosen microphone went away.
  static void OnDevicesChangedQuery(int32_t* changed, void* user);

  // The webcam rows: the start-up state, the list of the cameras, the live view.
  void SetUpWebcam();
  const std::vector<WebcamDevice>& GetWebcams() const { return m_webcams; }
  int IsWebcamOn() const { return m_bWebcamOn; }
  CWebcamView& GetWebcamView() { return m_webcamView; }
  // The recording library's frame callback (its record thread): the camera's picture painted in.
  static void OnFrameCaptured(uint8_t* pixels, int width, int height, int bitsPerPixel, void* user);
  // The top-left corner of the picture in the frame for a position 1-9 (else the frame's corner).
  static CPoint PlaceWebcamPicture(int position, SIZE frame, SIZE picture, int margin);
  // Where the picture goes: its size from the size percentage (kept within 1-100) and the
  // camera's shape, never larger than the frame, placed by the position. False when nothing fits.
  static bool WebcamPictureRect(int sizePercent, SIZE frame, SIZE camera, int position, RECT* out);
  // Where the restored panel goes during a recording so that it does not cover the region: the
  // centre of the first monitor the region does not touch, else below, above, right of or left
  // of the region on the first monitor where it fits. False: restore where it was.
  static bool PlaceRestoredPanel(const MonitorList& monitors, const RECT& region, SIZE panel, int gap, POINT* at);

  // Controls of the panel.
  CMXComboBox m_cmbRegionSize;
  CXTPEdit m_editWidth, m_editHeight;
  CXTPSpinButtonCtrl m_spinWidth, m_spinHeight;
  CRoundButton m_btnLockRatio, m_btnSave, m_btnDiscard, m_btnRecord, m_btnResume, m_btnPause, m_btnExpand,
      m_btnCollapse;
  CMXTimerStatic m_stcClock;
  CMXComboBox m_cmbWebcam, m_cmbMicrophone;
  CMXSwitchButton m_swWebcam, m_swMicrophone, m_swSystemAudio;
  CMXTextPosWnd m_wndWebcamPos;
  CMXSlider m_sliderLevel;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // The capture region the panel places itself by (the region window's, once there is one).
  CRect GetRegionWindowRect() const { return m_regionWnd.m_hWnd ? CRect(m_regionWnd.GetWindowRect()) : CRect(m_rcRegion); }
  // The start-up steps of the region: the stored rectangle checked against the monitors, the
  // region window made on it; and, once the controls exist, the size choice it implies.
  void RestoreRegion();
  void FinishRegionStartUp();
  int IsFullScreenOption() const;
  void SetFullScreenOption(int fullScreen);
  // The kind of the selected row (0 without one).
  int SelectedSizeKind() const;
  // A pending edit of the width or height is applied (focus leaving it, or Enter).
  void ApplyEditedSize(int width);
  void StartRecording();
  // Hands the settings of the options and the panel to a new controller.
  void ConfigureController(CTranscribe* transcribe);
  // The controller goes; the panel is ready with its region shown.
  void EndRecording();
  // The save progress dialog, run until the controller's last report; its result.
  INT_PTR RunSaveDialog();
  // After a recording: the level meter back on the chosen microphone.
  void ReopenLevelMeter();
  // Makes what a killed recorder left in the temporary folder into files, on a thread; the
  // panel says once where they are.
  void RescueLeftovers();
  void ShowNotice(const CString& text);
  // The source switches and lists while a recording runs or is paused.
  void DisableSources();
  // Turns one of the annotations on or off in memory and checks its menu item.
  void ToggleAnnotation(UINT position, int (CAnnotationOptions::*get)() const, void (CAnnotationOptions::*set)(int32_t));
  // A second start of the recorder, in another process, sets the panel event; the panel looks at
  // it on a timer (a few times a second, nothing in between) and comes to the front.
  void WatchSecondStarts();
  void StopWatchingSecondStarts();
  void FillWebcamList();
  // The webcam group's position and size (under its lock); left as they are without a store.
  static void ReadWebcamOptions(int* position, int* size);
  // The device-interface and session notifications (registered at start-up) and the webcam's
  // live view end with closing.
  void UnregisterNotifications();

  afx_msg void OnDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg LRESULT OnQueryDragIcon(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetIcon(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHotKey(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnExpand();
  afx_msg void OnCollapse();
  afx_msg void OnRecord();
  afx_msg void OnPause();
  afx_msg void OnResume();
  afx_msg void OnSave();
  afx_msg void OnDiscard();
  afx_msg void OnSystemAudioSwitch();
  afx_msg void OnMicrophoneSwitch();
  afx_msg void OnSelchangeMicrophone();
  afx_msg void OnWebcamSwitch();
  afx_msg void OnSelchangeWebcam();
  afx_msg LRESULT OnWebcamLost(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWaveInData(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWaveInClose(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecordClock(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecordProgress(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCancelSave(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnRecordingEnded(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnLeftoversRescued(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnOpenRecordingInEditor(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMenuStartRecording();
  afx_msg void OnExit();
  afx_msg void OnAbout();
  afx_msg void OnOptions();
  afx_msg void OnHelpContents();
  afx_msg void OnAddTimeStamp();
  afx_msg void OnAddCaption();
  afx_msg void OnAddWatermark();
  afx_msg void OnOK() override {}
  afx_msg void OnSelchangeRegionSize();
  afx_msg void OnLockRatio();
  afx_msg void OnDeltaposSpinWidth(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDeltaposSpinHeight(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnChangeEditWidth();
  afx_msg void OnChangeEditHeight();
  afx_msg void OnKillfocusEditWidth();
  afx_msg void OnKillfocusEditHeight();
  afx_msg LRESULT OnRegionSizeChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMove(int x, int y);
  DECLARE_MESSAGE_MAP()

  HICON m_hIcon = nullptr, m_hIconSmall = nullptr, m_hIconLarge = nullptr;
  CRecorderSkin m_skin;
  int m_nFrameCx = 0, m_nFrameCy = 0;
  int m_bLockRatio = 0;
  int m_nRegionWidth = 0, m_nRegionHeight = 0;
  int m_bMicrophoneOn = 0, m_bSystemAudioOn = 0;
  int m_nSystemAudio = 0, m_nMicrophone = 0;
  int m_bSystemAudioSource = 0, m_bSystemAudioChecked = 0;
  CMenu* m_pMenu = nullptr;
  int m_bWebcamOn = 0;
  RECT m_rcRegion{0, 0, 0, 0};
  std::vector<REGIONSIZE> m_regionSizes;
  HACCEL m_haccel = nullptr;
  int m_nCaptureWidth = 0, m_nCaptureHeight = 0;
  int m_nCaptureX = 0, m_nCaptureY = 0;
  CRect m_rcExpanded, m_rcCollapsed;
  int m_nWaveInId = -1;
  CComPtr<IUIAnimationManager> m_pAnimationManager;
  CComPtr<IUIAnimationTimer> m_pAnimationTimer;
  CComPtr<IUIAnimationTransitionLibrary> m_pTransitionLibrary;
  CComPtr<IUIAnimationVariable> m_pHeightVariable;
  CComPtr<IUIAnimationTimerEventHandler> m_pEventHandler;
  int m_bExpanded = 1;
  int m_nRecordState = 1;
  CTranscribe* m_pTranscribe = nullptr;
  CDlgProduceProcess* m_pSaveDlg = nullptr;
  CTimeDlg* m_pCountdown = nullptr;  // while the countdown before a recording runs
  int m_bEndPosted = 0;              // WM_RECORDING_ENDED is on its way
  std::thread m_rescue;              // saves what a killed recorder left, at start-up
  DWORD m_nPauseTick = 0;  // kernel clock in milliseconds when pause was pressed
  double m_dPausedSeconds = 0;
  std::atomic<int32_t> m_bDevicesChanged{0};  // read by the audio library's thread
  std::vector<int> m_waveInIds;  // the wave-in id of each microphone row
  std::vector<CaptureDevice> m_captureDevices;
  CString m_strMicrophone;
  HWAVEIN m_hWaveIn = nullptr;
  WAVEHDR m_waveHdr[2]{};
  char* m_pWaveBuffer = nullptr;  // both meter buffers
  int m_bMeterSwitching = 0;
  int m_nLastLevel = 0;
  std::vector<WebcamDevice> m_webcams;
  CWebcamView m_webcamView;
  HDEVNOTIFY m_hDeviceNotify = nullptr;
  int m_bSessionNotify = 0;
  CRecordingHandoff m_handoff;
  CTranscribe::Questions m_controllerQuestions;
  std::function<QELVE::QELVEEncoder*()> m_encoderSource;
  CMenu m_menu;
  HANDLE m_hSecondStart = nullptr;
  CRegionWnd m_regionWnd;
  int m_nPrevWidth = 0, m_nPrevHeight = 0;
  int m_bWidthEdited = 1;
  int m_bWidthChanged = 0, m_bHeightChanged = 0;
  int m_bFirstMove = 1;
};

// The animation timer's event handler of the panel: each post-update step moves the panel.
HRESULT CreateTimerEventHandler(CQELSCDlg* dialog, IUIAnimationTimerEventHandler** handler);
// The panel a handler made by CreateTimerEventHandler serves goes away.
void DetachTimerEventHandler(IUIAnimationTimerEventHandler* handler);

}  // namespace Capture
