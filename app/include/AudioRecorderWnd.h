// CAudioRecorderWnd: the "Audio Recorder" library page: the title band over the microphone
// recording pane. The frame forwards every WM_DEVICECHANGE to it. UI thread only.
#pragma once

#include "AudioRecorderLibrarySubWnd.h"
#include "LibraryPageWnd.h"

class CAudioRecorderWnd : public CLibraryPageWnd {
  DECLARE_DYNAMIC(CAudioRecorderWnd)
 public:
  enum { IDC_SUBWND = 2081 };
  CAudioRecorderWnd();
  // The given pane in place of the page's own (tests); the page owns it.
  explicit CAudioRecorderWnd(CAudioRecorderLibrarySubWnd* pane);

  void StopActivity() override;
  void OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  CAudioRecorderLibrarySubWnd* GetSubWnd() const { return static_cast<CAudioRecorderLibrarySubWnd*>(GetInnerWnd()); }
};
