// CAudioRecorderLibrarySubWnd: the microphone recording pane of the "Audio Recorder" page: a
// clock, the chosen microphone's input level, the device list, Refresh, Start and Stop. Grabsound
// (loaded from the program folder for each recording) writes the WAV; after Stop the user saves
// it and the saved copy is imported into the media bin.
//
// The level meter reads the chosen device through wave input on a thread of its own, which posts
// WM_MX_MIC_LEVEL; the pane runs on the UI thread. A save first copies beside the target and then
// replaces it, so a failed save keeps both the old file and the recording (the save dialog
// comes back until the user saves or cancels).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "MXButton.h"
#include "MXComboBox.h"
#include "MXSlider.h"
#include "MXStatic.h"
#include "RecorderSettings.h"
#include "RoundButton.h"
#include "afxwin.h"
#include "mmsystem.h"

#define WM_MX_MIC_LEVEL 0x04FA       // wParam: level 0-512, posted by the level thread
#define WM_MX_MIC_LEVEL_QUIT 0x04FB  // thread message: the level thread ends

class CAudioRecorderLibrarySubWnd : public CWnd {
  DECLARE_DYNAMIC(CAudioRecorderLibrarySubWnd)
 public:
  enum {
    IDC_DEVICE_LIST = 2082,
    IDC_REFRESH = 2083,
    IDC_LEVEL = 2085,
    IDC_START = 2086,
    IDC_STOP = 2087,
    IDC_CLOCK = 2088,
  };
  enum { TIMER_CLOCK = 1, kWaveInTableSize = 11, kLevelRange = 512 };

  // A device list entry: its text and the wave-in id it meters and records.
  struct DeviceEntry {
    CString name;
    int waveInId;
  };

  CAudioRecorderLibrarySubWnd();
  ~CAudioRecorderLibrarySubWnd() override;

  // Rebuilds the device list and opens the meter on the chosen entry.
  void EnumerateDevices();
  // The stop command: ends the recording and runs the save step.
  void StopRecording();
  // The page's stop: the level thread ends, a recording is stopped and saved, the meter closed.
  void StopActivity();
  // WM_DEVICECHANGE as the frame forwards it.
  void OnDeviceChange(UINT nEventType, DWORD_PTR dwData);

  // The meter's level of 16-bit stereo bytes: the largest left-channel |s| >> 6.
  static int LevelOfSamples(const BYTE* data, DWORD bytes);

  BOOL IsRecording() const { return m_bRecording != 0; }
  BOOL IsMeterOpen() const { return m_hWaveIn != nullptr; }
  int GetMeterDeviceId() const { return m_nMeterDeviceId; }
  const std::vector<DeviceEntry>& GetDeviceEntries() const { return m_devices; }
  const CString& GetLastSavedPath() const { return m_strLastSavedPath; }
  const RecorderSettings& GetSettings() const { return m_settings; }
  // The folder Grabsound records into: the default temporary folder + "/AudioRecorderTemp".
  static CString GetRecordingFolder();

  CMXStatic& GetClock() { return m_clock; }
  CMXComboBox& GetDeviceList() { return m_deviceList; }
  CMXSlider& GetLevelMeter() { return m_level; }
  CRoundButton& GetStartButton() { return m_btnStart; }
  CRoundButton& GetStopButton() { return m_btnStop; }
  CMXButton& GetRefreshButton() { return m_btnRefresh; }

 protected:
  // Hands the saved recording to the media bin (the application's import).
  virtual BOOL ImportRecording(const CString& path);
  // Grabsound's module: "Grabsound.dll" of the program folder.
  virtual CString GetGrabsoundPath() const;

  BOOL OpenLevelMeter();
  void CloseLevelMeter();
  void ShowInvalidDevice(BOOL hadEntries);
  BOOL LoadGrabsound();
  void FreeGrabsound();
  void FreeAudioParams();
  void StartFailed();
  // Copies the recording to the target through a file beside it; FALSE leaves the target as it was.
  static BOOL SaveCopy(const CString& recording, const CString& target);
  void SaveRecording();
  void Layout(int cx, int cy);

  static UINT LevelThreadProc(LPVOID param);
  void RunLevelThread();
  static void DeviceChanged(int32_t* gone, void* user);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnStart();
  afx_msg void OnStop();
  afx_msg void OnRefresh();
  afx_msg void OnDeviceChosen();
  afx_msg LRESULT OnMicLevel(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTipShow(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTipHide(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  CString m_strLastSavedPath;
  std::vector<std::pair<CString, CString>> m_captureDevices;  // {GUID text, description}
  BLENDFUNCTION m_blend;
  CFont m_clockFont;
  CString m_strSelectedDevice;
  CMXStatic m_clock;
  CMXComboBox m_deviceList;
  CMXSlider m_level;
  CRoundButton m_btnStart;
  CRoundButton m_btnStop;
  CMXButton m_btnRefresh;
  CString m_strTipStart, m_strTipStop, m_strTipRefresh;

  // The meter's wave input; m_csWaveIn keeps the level thread off buffers being closed.
  CRITICAL_SECTION m_csWaveIn;
  WAVEHDR m_headers[2];
  WAVEFORMATEX m_format;
  HWAVEIN m_hWaveIn;
  BYTE* m_pWaveBlock;
  int m_nMeterDeviceId;
  std::vector<DeviceEntry> m_devices;  // one per list entry, at most kWaveInTableSize

  RecorderSettings m_settings;
  int m_nChannels, m_nBitsPerSample, m_nSampleRate;
  HMODULE m_hGrabsound;
  int (*m_pfnInit)(RecorderSettings*);
  int (*m_pfnStart)();
  int (*m_pfnPause)();
  int (*m_pfnStop)();
  int (*m_pfnWait)();
  int m_nCompression;
  int m_nMinutes, m_nSeconds, m_nHundredths;
  int m_bRecording;
  std::atomic<int32_t> m_bDeviceChanged;  // read by Grabsound's thread

  CWinThread* m_pLevelThread;
  HANDLE m_hLevelThreadEnd;
};
