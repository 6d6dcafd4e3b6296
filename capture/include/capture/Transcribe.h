// CTranscribe: one screen recording from start to saved file. It fills the settings block shared
// with Grabcore and Grabsound, loads both from the program folder, starts, pauses and stops them
// together, keeps the one-second recording clock, and finishes on a worker: the temporary video
// is moved to the output path, or the recorded audio is mixed to AAC and muxed with it into the
// output MP4. Progress and the result reach the main dialog as WM_RECORD_PROGRESS.
//
// The output is written beside its target and put in place only when complete, so an existing
// file of the chosen name survives a failed or cancelled save. A failed save never takes the
// recording with it: its files stay in the temporary folder, the main dialog says why and offers
// the save dialog again (SaveElsewhere), and a recording that is not saved after all is kept
// there under names of its own (KeepRecording). A recording whose program was killed is made
// into a file at the next start (RescueLeftovers).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "RecorderSettings.h"
#include "capture/MaskWnd.h"
#include "capture/Resource.h"

namespace Capture {

enum RecordJobState : int32_t {
  kJobMove = 0,
  kJobMixChosen = 1,
  kJobMixing = 2,
  kJobMuxing = 3,
  kJobCancelRequested = 4,
  kJobCancelled = 5,
  kJobFailed = 6,
  kJobSaved = 7,
};

// WM_RECORD_PROGRESS wParam values.
enum RecordProgressKind : WPARAM { kProgress = 0, kProgressSaved = 1, kProgressCancelled = 2, kProgressFailed = 3 };

// 1 while the recording is paused; read by the clock timer's thread.
extern std::atomic<int32_t> g_bRecordingPaused;
extern std::atomic<HWND> g_hRecordClockWnd;
// The last recording saved; read by the main dialog after its progress dialog closes.
extern CString g_strLastRecording;

class CTranscribe : public QELVE::QELVETranscoderCallback {
 public:
  CTranscribe();
  virtual ~CTranscribe();
  CTranscribe(const CTranscribe&) = delete;
  CTranscribe& operator=(const CTranscribe&) = delete;

  void OnProgress(double done, double total) override;
  void OnFinished(int status) override;
  bool ShouldContinue() override;

  void SetScreensaver(int on) { m_bScreensaver = on; }
  void SetPromptFileName(int prompt) { m_bPromptFileName = prompt; }
  void SetSystemAudio(int on) { m_bSystemAudio = on; }
  void SetMicrophone(int on) { m_bMicrophone = on; }
  void SetCaption(int enabled, const LOGFONTW* font, const CString& text, int position, COLORREF text_colour,
                  COLORREF background, int transparent);
  void SetTimeStamp(int enabled, const LOGFONTW* font, int position, COLORREF text_colour, COLORREF background,
                    int transparent);
  void SetWatermark(int enabled, int position, const CString& imagePath, int reserved, int opacity);
  void SetRegion(int x, int y, int width, int height, int dstX, int dstY);
  void SetScreenBounds(const RECT* bounds);
  void SetMicrophoneDevice(int device) { m_nMicrophoneDevice = device; }
  int GetMicrophoneDevice() const { return m_nMicrophoneDevice; }
  void SetFrameCallback(int enabled, RecordFrameCallback callback, void* user, int webcamPosition, int webcamSize);
  void SetDeviceChangedCallback(DeviceChangedCallback callback, void* user);
  void SetEncoder(QELVE::QELVEEncoder* encoder) { m_pEncoder = encoder; }
  void SetMonitorCount(int count) { m_nMonitorCount = count; }
  void SetGPU(int use, int type);

  // Prepares and starts both libraries, shows the corner marks and places the main dialog.
  // False when the libraries could not be made ready: nothing records and nothing is shown.
  bool Begin(CWnd* mainDlg);
  void TogglePause();
  // Seconds of the kernel clock since the start, pauses included (the dialog subtracts them).
  double GetElapsedSeconds() const;
  void RequestCancel() { m_nJobState = kJobCancelRequested; }
  // True when a finishing worker was started or the failure was reported (wParam 3 follows);
  // false when nothing is to be saved: then IsDropped tells a dropped recording and IsKept one
  // that ended by itself and was not saved (KeptText says where it is) from one that goes on
  // after the save dialog was cancelled.
  bool StopAndSave(int* discardOnCancel);
  bool IsDropped() const { return m_bDropped != 0; }
  bool IsKept() const { return !m_strKept.IsEmpty(); }
  const CString& KeptText() const { return m_strKept; }
  bool CanClose();
  bool DeleteRecording();

  // True when Grabcore's record thread has ended by itself (it could not start or could not
  // write) while the recording was meant to go on.
  bool HasEndedByItself() const;
  // For a recording that ended by itself: stops both libraries and tells whether anything was
  // recorded; *why receives the cause in words.
  bool StopEndedRecording(CString* why);
  // After a failed save: the cause in words (the target folder cannot be written, its disk is
  // full, ...), naming the folder; empty when the save had no target (its error box said so).
  CString DescribeFailure() const;
  // After a failed save: the save dialog again, with the same checks as at the stop; true when
  // a new finishing worker was started, false when the user cancelled.
  bool SaveElsewhere();
  // A recording that is not saved after all: its files are renamed in the temporary folder to
  // names that no cleanup removes; the text tells where they are.
  CString KeepRecording();
  // The recordings that a killed program left in the temporary folder: each made into
  // "<stem>-N.mp4" in the output folder (in the temporary folder when the output folder takes no
  // file), its sound mixed in; pieces of a program still running are left alone. The text
  // lists where the files are, empty when there were none.
  static CString RescueLeftovers(const CString& tempFolder, const CString& outputFolder, const CString& stem);

  // For the main dialog and tests.
  int GetJobState() const { return m_nJobState; }
  const int* GetPercentAddress() const { return &m_nPercent; }
  const RecorderSettings& GetSettings() const { return m_settings; }
  bool IsLibrariesReady() const { return m_bLibrariesReady != 0; }
  int GetFrameRate() const { return m_settings.m_pVideoParams ? m_settings.m_pVideoParams->m_nFrameRate : 0; }
  CMaskWnd& GetMaskWnd() { return m_wndMask; }
  // The first free "<folder>/<stem>-N.mp4" from N = 1.
  static CString NextOutputName(const CString& folder, const CString& stem);
  // The frame rate of the input options' selection.
  static int FrameRateOfSelection(int selection);
  // The save worker's two steps, also on their own (the benchmark): the recorded audio files
  // mixed into one AAC file, then the recorded video and that audio muxed into an MP4 file. The
  // callback hears the engine's progress, its end and whether to go on; false when a step failed.
  static bool MixRecordedAudio(const std::vector<std::u16string>& inputs, const CString& aacPath,
                               QELVE::QELVETranscoderCallback* callback);
  static bool MuxRecording(const CString& videoPath, const CString& aacPath, const CString& outputPath,
                           QELVE::QELVETranscoderCallback* callback);

  // The questions the controller asks; tests answer them here (an empty one shows the dialog):
  // the save dialog (IDOK with a path, else IDCANCEL), the delete question (IDOK deletes) and
  // the error notices (text, title); the main dialog shows its own notices through `notice`.
  struct Questions {
    std::function<INT_PTR(CString*)> savePath;
    std::function<INT_PTR()> deleteRecording;
    std::function<void(const CString&, const CString&)> error;
    std::function<void(const CString&)> notice;
  };
  void SetQuestions(Questions questions) { m_questions = std::move(questions); }

 private:
  typedef int (*PFN_Settings)(RecorderSettings*);
  typedef int (*PFN_Call)();
  typedef HWND (*PFN_Hwnd)(HWND);

  int Prepare();
  void Start();
  void StopLibraries();
  // The save dialog until a usable path is chosen (IDOK) or it is cancelled.
  INT_PTR ChooseOutput(CString* output);
  // The words for a folder that cannot take the recording, empty when it can.
  CString FolderProblem(const CString& folder) const;
  uint64_t RecordedBytes() const;
  // The recording's temporary video and audio files that are named.
  std::vector<CString> OwnFiles() const;
  void StartFinishing(const CString& output);
  // Waits this long with the wait cursor shown, messages sent to this thread handled meanwhile.
  static void WaitWithCursor(DWORD ms, bool cursor);
  void KillClock();
  void DeleteTemporaryFiles();
  void FreeRecords();
  void Post(WPARAM kind);
  void SetPercent(int percent);
  void Finish(int code);
  bool PutOutputInPlace();
  void MoveThread();
  void MixAndMuxThread();
  CString Text(LPCWSTR key, LPCWSTR english) const;
  INT_PTR AskSavePath(CString* path);
  INT_PTR AskDelete();
  void ShowError(const CString& text, const CString& title);
  static void CALLBACK RecordClockTimerProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
  static DWORD CALLBACK MoveProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER,
                                            LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data);

  std::atomic<int32_t> m_nJobState{kJobMove};
  CMaskWnd m_wndMask;
  HMODULE m_hAudioLibrary = nullptr;
  HMODULE m_hVideoLibrary = nullptr;
  RecorderSettings m_settings;
  PFN_Settings m_pfnInitVideoRecorder = nullptr;
  PFN_Call m_pfnStartVideoRecorder = nullptr;
  PFN_Call m_pfnPauseVideoRecorder = nullptr;
  PFN_Call m_pfnMergeVideoAndAudio = nullptr;
  PFN_Call m_pfnStopVideoRecorder = nullptr;
  PFN_Call m_pfnFreeVideoRecorder = nullptr;
  PFN_Settings m_pfnInitAudioRecorder = nullptr;
  PFN_Call m_pfnStartAudioRecorder = nullptr;
  PFN_Call m_pfnPauseAudioRecorder = nullptr;
  PFN_Call m_pfnStopAudioRecorder = nullptr;
  PFN_Hwnd m_pfnSetProgressHwnd = nullptr;
  PFN_Call m_pfnWaitVideoStopEventEnd = nullptr;
  PFN_Call m_pfnWaitAudioStopEventEnd = nullptr;
  RECT m_rcScreenBounds{};
  int32_t m_bStopped = 1;
  int32_t m_bScreensaver = 0;
  int32_t m_bRecordAudio = 0;
  int32_t m_bSystemAudio = 0;
  int32_t m_bMicrophone = 0;
  int32_t m_bPromptFileName = 0;
  int32_t m_bLibrariesReady = 0;
  int32_t m_bAudioStarted = 0;
  int32_t m_bVideoStarted = 0;
  int32_t m_bEverStarted = 0;  // Grabcore's record thread was started and took the encoder
  int32_t m_bDropped = 0;
  int32_t m_bEndedByItself = 0;  // set by StopEndedRecording: a cancelled save keeps the files
  int32_t m_nVideoResult = 0;    // what WaitVideoStopEventEnd returned
  CString m_strKept;
  int32_t m_bFrameCallback = 0;
  QELVE::QELVEEncoder* m_pEncoder = nullptr;
  RecordFrameCallback m_pfnFrameCallback = nullptr;
  void* m_pFrameCallbackUser = nullptr;
  int32_t m_nX = 0, m_nY = 0, m_nDstX = 0, m_nDstY = 0, m_nWidth = 0, m_nHeight = 0;
  int m_nPercent = 0;
  int32_t m_nMicrophoneDevice = -1;
  int32_t m_nMonitorCount = 1;
  int32_t m_bUseGPU = 1, m_nGPUType = 1;
  UINT m_nTimerId = 0;
  CWnd* m_pMainDlg = nullptr;
  DWORD m_nClockBase = 0;
  CString m_strPartialPath;  // the output being written, beside the output path
  std::thread m_worker;
  Questions m_questions;
};

}  // namespace Capture
