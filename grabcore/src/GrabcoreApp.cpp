// The library's application object, its globals and its nine exports.
#include "GrabcoreApp.h"

#include <exception>

#include "RecorderView.h"

CGrabcoreApp theApp;

BEGIN_MESSAGE_MAP(CGrabcoreApp, CWinApp)
END_MESSAGE_MAP()

BOOL CGrabcoreApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

namespace {

// Made after theApp: initialises it at load and destroys the recorder at unload, before theApp goes.
struct CLibraryLife {
  CLibraryLife() { theApp.InitInstance(); }
  ~CLibraryLife() {
    delete g_pRecorder;
    g_pRecorder = nullptr;
  }
} g_libraryLife;

void ShowError(const char16_t* message) {
  CString text(message);
  if (text.GetLength() > 1024) text = text.Left(1024);
  MessageBoxW(nullptr, text, nullptr, MB_OK);
}

void ShowException(CException* e) {
  WCHAR message[1024] = {};
  e->GetErrorMessage(message, 1024);
  e->Delete();
  ShowError(message);
}

}  // namespace

extern "C" {

int InitVideoRecorder(RecorderSettings* settings) {
  if (!settings || !settings->m_pVideoParams) return 0;
  // The host makes one recorder per load; an earlier one whose thread still runs is left alone.
  if (g_pRecorder && !g_pRecorder->Running()) delete g_pRecorder;
  g_pRecorder = nullptr;
  CRecorderView* recorder = nullptr;
  try {
    recorder = new CRecorderView();
    g_pRecorder = recorder;
    recorder->Init(settings);
  } catch (CException* e) {
    g_pRecorder = nullptr;
    delete recorder;
    ShowException(e);
  } catch (const std::exception& e) {
    g_pRecorder = nullptr;
    delete recorder;
    ShowError(CString(e.what()));
  }
  return 0;
}

int StartVideoRecorder() {
  if (!g_pRecorder) return 0;
  try {
    if (!g_pRecorder->Start()) throw new CMemoryException();
  } catch (CException* e) {
    OutputDebugStringW(u"Start video recorde failed!\n");
    delete g_pRecorder;
    g_pRecorder = nullptr;
    ShowException(e);
  }
  return 0;
}

int PauseVideoRecorder() {
  if (!g_pRecorder) return 0;
  g_pRecorder->TogglePause();
  return kGrabcoreSuccess;
}

int StopVideoRecorder() {
  if (!g_pRecorder) return 0;
  g_pRecorder->Stop();
  return 0;
}

int WaitVideoStopEventEnd() {
  if (!g_pRecorder) return 0;
  OutputDebugStringW(u"Mx_Debug: WaitStopEnd_Begin \n\n");
  int result = 0;
  if (g_pRecorder->m_bStarted.load()) {
    g_pRecorder->WaitForThread();
    OutputDebugStringW(u"Mx_Debug: m_hExitRecordVideo_End \n\n");
    // The record thread's outcome: 0 for a full run, its failure code otherwise.
    result = g_pRecorder->m_nResult;
  }
  OutputDebugStringW(u"Mx_Debug: WaitStopEnd_End \n\n");
  return result;
}

int MergeVideoAndAudio() {
  if (!g_pRecorder) return 0;
  return g_pRecorder->MergeOrMove();
}

int FreeVideoRecorder() {
  if (!g_pRecorder) return 0;
  if (g_pRecorder->m_hExitRecordVideo && !g_pRecorder->Running()) {
    CloseHandle(g_pRecorder->m_hExitRecordVideo);
    g_pRecorder->m_hExitRecordVideo = nullptr;
  }
  FreeFrameDib();
  ReleaseFrameMemory();
  return 0;
}

int GetCompressorList(CompressorList* list) {
  if (!g_pRecorder) return 0;
  return g_pRecorder->GetCompressorList(list);
}

HWND SetProgressHwnd(HWND window) {
  if (g_pRecorder) g_hProgressWnd = window;
  return g_hProgressWnd;
}

}  // extern "C"
