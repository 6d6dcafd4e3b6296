// Grabcore, the recording library: its exports (plain C, bound by name after LoadLibraryW of
// "Grabcore.dll"), their types, the result codes and the progress message.
//
// Calling order of a host: InitVideoRecorder, SetProgressHwnd, StartVideoRecorder;
// PauseVideoRecorder for each pause and each resume; StopVideoRecorder; WaitVideoStopEventEnd;
// MergeVideoAndAudio or the host's own muxing of VideoParams::m_strTempVideo; FreeVideoRecorder,
// then FreeLibrary. Every export but InitVideoRecorder returns 0 and does nothing before it.
// A record thread that fails ends by itself: it sets the state word to 3 (so a host polling it
// learns of it at once), and WaitVideoStopEventEnd returns its code (10001-10004) in place of 0.
// What was written before a write failure stays in the temporary video.
// The exports run on the host's thread; frames are captured, drawn on and encoded on the
// library's record thread, which also calls the frame callback.
#pragma once

#include "RecorderSettings.h"

// Result codes.
enum GrabcoreResult : int {
  kGrabcoreDone = 0,          // the record thread ran to its end; also "no recorder"
  kGrabcoreSuccess = 10000,   // PauseVideoRecorder, MergeVideoAndAudio
  kGrabcoreOldVfw = 10001,    // Video for Windows older than 1.10
  kGrabcoreNoEncoder = 10002, // the settings block carries no encoder
  kGrabcoreEncoderRefused = 10003,
  kGrabcoreWriteFailed = 10004,  // no frame sample, or a frame or the file could not be written
  kGrabcoreMergeFailed = 10005,  // the temporary video was neither merged nor moved
};

// Posted to the progress window while a merge or move runs: wParam 0, lParam the address of an
// int holding the percent done (the latest value when the message is handled).
#define WM_RECORD_PROGRESS (WM_USER + 0x1001)

// The Video for Windows compressors that take the captured frame (GetCompressorList).
struct CompressorList {
  BYTE reserved[8];  // neither written nor read by the library
  CRecordString strDescription[30];
  uint32_t fccHandler[30];
};
static_assert(offsetof(CompressorList, strDescription) == 8 && offsetof(CompressorList, fccHandler) == 248 &&
              sizeof(CompressorList) == 368);

extern "C" {
int InitVideoRecorder(RecorderSettings* settings);
int StartVideoRecorder();
int PauseVideoRecorder();
int StopVideoRecorder();
int WaitVideoStopEventEnd();
int MergeVideoAndAudio();
int FreeVideoRecorder();
int GetCompressorList(CompressorList* list);
HWND SetProgressHwnd(HWND window);
}

// The exports' types, for hosts that bind them with GetProcAddress.
typedef int (*PFN_InitVideoRecorder)(RecorderSettings*);
typedef int (*PFN_GrabcoreCall)();  // Start, Pause, Stop, WaitVideoStopEventEnd, Merge, Free
typedef int (*PFN_GetCompressorList)(CompressorList*);
typedef HWND (*PFN_SetProgressHwnd)(HWND);
