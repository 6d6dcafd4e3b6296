#include "capture/Transcribe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "AfxFileDialog.h"
#include "atlimage.h"
#include "capture/GeneralOptions.h"
#include "capture/InputOptions.h"
#include "capture/LanguageString.h"
#include "capture/MyMessageBox.h"
#include "capture/Options.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/RecordOptions.h"
#include "Utf.h"

namespace Capture {

std::atomic<int32_t> g_bRecordingPaused{0};
std::atomic<HWND> g_hRecordClockWnd{nullptr};
CString g_strLastRecording;

namespace {

// Clock callbacks inside their send to the clock window; the timer is killed only once none is.
std::atomic<int> g_nClockSending{0};

std::string Native(const CString& path) { return Utf16ToUtf8(path.GetString()); }

bool Exists(const CString& path) {
  struct stat st;
  return !path.IsEmpty() && ::stat(Native(path).c_str(), &st) == 0;
}

void DeleteIfExists(const CString& path) {
  if (Exists(path)) DeleteFileW(path);
}

int LastSeparator(const CString& path) { return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')); }

// The folder of a path, with its separator.
CString FolderOf(const CString& path) {
  int at = LastSeparator(path);
  return at >= 0 ? path.Left(at + 1) : CString();
}

bool Digits(const CString& s, int from, int count) {
  if (from + count > s.GetLength()) return false;
  for (int i = from; i < from + count; ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

// "YYYYMMDD_HHMM_SS" at from.
bool TimeStampAt(const CString& s, int from) {
  return Digits(s, from, 8) && s.GetLength() > from + 8 && s[from + 8] == u'_' && Digits(s, from + 9, 4) &&
         s.GetLength() > from + 13 && s[from + 13] == u'_' && Digits(s, from + 14, 2);
}

// "-N" (one or more digits) at from, else nothing; the index after it.
int SkipNumber(const CString& s, int from) {
  if (from < s.GetLength() && s[from] == u'-' && Digits(s, from + 1, 1)) {
    int i = from + 1;
    while (Digits(s, i, 1)) ++i;
    return i;
  }
  return from;
}

// Grabcore's temporary videos: "~temp-YYYYMMDD_HHMM_SS[-N].mp4|.avi".
bool IsVideoLeftover(const CString& name) {
  if (name.Left(6) != u"~temp-" || !TimeStampAt(name, 6)) return false;
  CString rest = name.Mid(SkipNumber(name, 22));
  return rest == u".mp4" || rest == u".avi";
}

// Grabsound's files: "~audio-YYYYMMDD_HHMM_SS-mic|-sys[-N].wav".
bool IsAudioLeftover(const CString& name) {
  if (name.Left(7) != u"~audio-" || !TimeStampAt(name, 7)) return false;
  CString kind = name.Mid(23, 4);
  if (kind != u"-mic" && kind != u"-sys") return false;
  return name.Mid(SkipNumber(name, 27)) == u".wav";
}

// The program folder: the libraries are loaded from there only.
CString ProgramFile(LPCWSTR name) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  CString folder = FolderOf(CString(path));
  return folder + name;
}

template <class T>
T Bind(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

COptions* Options() {
  COrvaneCaptureApp* app = GetCaptureApp();
  return app ? app->GetOptions() : nullptr;
}

CString TempFolder() {
  COptions* options = Options();
  if (!options) return CString();
  COptionsAccess<CGeneralOptions> general(options->GetGeneralOptions());
  return general ? general->GetTempFolder() : CString();
}

CString OutputFolder() {
  COptions* options = Options();
  if (!options) return CString();
  COptionsAccess<CGeneralOptions> general(options->GetGeneralOptions());
  return general ? general->GetOutputFolder() : CString();
}

// A name that is taken and cannot be replaced: by a folder (no file deletion removes it, whoever
// asks), by a read-only file, or in a folder that takes no new file.
bool CannotReplace(const CString& path) {
  if (!Exists(path)) return false;
  std::string native = Native(path);
  std::string folder = Native(FolderOf(path));
  struct stat st;
  if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
  return ::access(native.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

}  // namespace

CTranscribe::CTranscribe() = default;

CTranscribe::~CTranscribe() {
  if (!m_bStopped) DeleteRecording();
  // Declined or not, the libraries stop before the records they read go.
  StopLibraries();
  KillClock();
  if (m_worker.joinable()) m_worker.join();
  FreeRecords();
  for (CImage** image : {&m_settings.m_watermark.m_pImage, &m_settings.m_watermark.m_pOverlayImage}) {
    if (*image) {
      (*image)->Destroy();
      delete *image;
      *image = nullptr;
    }
  }
  // Grabcore's record thread takes the encoder's reference; one that never started leaves it here.
  if (!m_bEverStarted) {
    if (m_settings.m_pEncoder) m_settings.m_pEncoder->Release();
    if (m_pEncoder) m_pEncoder->Release();
  }
  m_settings.m_pEncoder = m_pEncoder = nullptr;
  if (m_pfnFreeVideoRecorder) m_pfnFreeVideoRecorder();
  if (m_hVideoLibrary) FreeLibrary(m_hVideoLibrary);
  if (m_hAudioLibrary) FreeLibrary(m_hAudioLibrary);
  m_hVideoLibrary = m_hAudioLibrary = nullptr;

  // Leftovers of earlier recordings that ended without finishing; nothing else is touched.
  CString folder = TempFolder();
  if (!folder.IsEmpty()) {
    if (LastSeparator(folder) != folder.GetLength() - 1) folder += u"/";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(folder + u"*", &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        CString name(found.cFileName);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (IsVideoLeftover(name) || IsAudioLeftover(name)))
          DeleteFileW(folder + name);
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }
  if (m_wndMask.GetSafeHwnd()) m_wndMask.DestroyWindow();
}

void CTranscribe::OnProgress(double done, double total) {
  if (!(done >= 0) || !(total > 0)) return;
  int state = m_nJobState;
  int percent = 0;
  if (state == kJobMixing) percent = static_cast<int>(done * 50 / total);
  else if (state == kJobMuxing) percent = static_cast<int>(done * 50 / total + 50);
  SetPercent(percent);
}

void CTranscribe::OnFinished(int) {}

bool CTranscribe::ShouldContinue() { return m_nJobState != kJobCancelRequested; }

void CTranscribe::SetCaption(int enabled, const LOGFONTW* font, const CString& text, int position,
                             COLORREF textColour, COLORREF background, int transparent) {
  if (text.IsEmpty()) return;
  CaptionOverlay& c = m_settings.m_caption;
  c.m_bEnabled = enabled;
  if (font) c.m_lf = *font;
  c.m_strText = text;
  c.m_nPosition = position;
  c.m_clrText = textColour;
  c.m_clrBk = background;
  c.m_bBkTransparent = transparent;
}

void CTranscribe::SetTimeStamp(int enabled, const LOGFONTW* font, int position, COLORREF textColour,
                               COLORREF background, int transparent) {
  m_settings.m_bTimeStamp = enabled;
  if (font) m_settings.m_lfTimeStamp = *font;
  m_settings.m_nTimeStampPosition = position;
  m_settings.m_clrTimeStampText = textColour;
  m_settings.m_clrTimeStampBk = background;
  m_settings.m_bTimeStampBkTransparent = transparent;
}

void CTranscribe::SetWatermark(int enabled, int position, const CString& imagePath, int reserved, int opacity) {
  if (!Exists(imagePath)) return;
  WatermarkOverlay& w = m_settings.m_watermark;
  w.m_bEnabled = enabled;
  w.m_nPosition = position;
  w.m_strPath = imagePath;
  w.m_nReserved = reserved;
  w.m_nOpacity = opacity;
}

void CTranscribe::SetRegion(int x, int y, int width, int height, int dstX, int dstY) {
  m_nX = x;
  m_nY = y;
  m_nWidth = width;
  m_nHeight = height;
  m_nDstX = dstX;
  m_nDstY = dstY;
}

void CTranscribe::SetScreenBounds(const RECT* bounds) {
  if (bounds) m_rcScreenBounds = *bounds;
}

void CTranscribe::SetFrameCallback(int enabled, RecordFrameCallback callback, void* user, int webcamPosition,
                                   int webcamSize) {
  m_bFrameCallback = enabled;
  m_pfnFrameCallback = callback;
  m_pFrameCallbackUser = user;
  m_settings.m_nWebcamPosition = webcamPosition;
  m_settings.m_nWebcamSize = webcamSize;
}

void CTranscribe::SetDeviceChangedCallback(DeviceChangedCallback callback, void* user) {
  m_settings.m_pfnDeviceChanged = callback;
  m_settings.m_pDeviceChangedUser = user;
}

void CTranscribe::SetGPU(int use, int type) {
  m_bUseGPU = use;
  if (use) m_nGPUType = type;
}

int CTranscribe::FrameRateOfSelection(int selection) {
  static const int rates[] = {120, 60, 30, 15, 10, 1};
  return selection >= 0 && selection < 6 ? rates[selection] : 120;
}

CString CTranscribe::NextOutputName(const CString& folder, const CString& stem) {
  CString base = folder;
  if (!base.IsEmpty() && LastSeparator(base) != base.GetLength() - 1) base += u"/";
  for (int n = 1;; ++n) {
    CString path;
    path.Format(u"%s%s-%d.mp4", base.GetString(), stem.GetString(), n);
    if (!Exists(path)) return path;
  }
}

CString CTranscribe::Text(LPCWSTR key, LPCWSTR english) const {
  COrvaneCaptureApp* app = GetCaptureApp();
  return LoadLanguageString(u"TranscribeDlg", key, english, app ? app->GetLanguageFile() : CString());
}

int CTranscribe::Prepare() {
  m_bRecordAudio = (m_bSystemAudio || m_bMicrophone) ? 1 : 0;
  m_bStopped = 0;
  g_bRecordingPaused = 0;
  if (!m_settings.m_pAudioParams) m_settings.m_pAudioParams = new AudioParams;
  if (!m_settings.m_pVideoParams) {
    m_settings.m_pVideoParams = new VideoParams;
    InitializeCriticalSection(&m_settings.m_pVideoParams->m_cs);
  }
  AudioParams* audio = m_settings.m_pAudioParams;
  VideoParams* video = m_settings.m_pVideoParams;
  m_settings.m_strOutputPath.Empty();
  m_settings.m_strTempFolder = TempFolder();
  video->m_nState = kRecordIdle;
  audio->m_nAudioReserved = 0;
  m_settings.m_llReserved = 0;

  WatermarkOverlay& mark = m_settings.m_watermark;
  if (mark.m_strPath.IsEmpty()) mark.m_bEnabled = 0;
  if (mark.m_bEnabled && !mark.m_pImage) {
    auto* image = new CImage;
    if (FAILED(image->Load(mark.m_strPath.GetString()))) {
      delete image;
      mark.m_bEnabled = 0;
    } else {
      mark.m_pImage = image;
    }
  }
  m_settings.m_bUseEncoder = 1;
  m_settings.m_bDrawOverlayImage = 0;

  if (m_nWidth % 2) m_nWidth -= 1;
  video->m_nX = m_nX;
  video->m_nY = m_nY;
  video->m_nDstX = m_nDstX;
  video->m_nDstY = m_nDstY;
  video->m_nWidth = m_nWidth;
  video->m_nHeight = m_nHeight;
  video->m_nAviQuality = 7000;
  video->m_nAviInterval = 5;
  video->m_nAviScale = 1;
  video->m_nAviRate = 200;
  video->m_dwAviHandler = 0;
  video->m_bUseGPU = m_bUseGPU;
  video->m_nGPUType = m_nGPUType;
  int selection = 2;
  if (COptions* options = Options()) {
    COptionsAccess<CInputOptions> input(options->GetInputOptions());
    if (input) selection = input->GetVideoFrameRateSel();
  }
  video->m_nFrameRate = FrameRateOfSelection(selection);

  audio->m_nDevice = m_nMicrophoneDevice;
  audio->m_nChannels = 2;
  audio->m_nBitsPerSample = 16;
  audio->m_nSampleRate = 48000;
  audio->m_nInterleave = 100;
  audio->m_bInterleaveInFrames = 0;
  audio->m_bInterleave = 1;
  audio->m_bSystemAudio = m_bSystemAudio;
  audio->m_bMicrophone = m_bMicrophone;
  audio->m_bSystemAudioUnusable = 0;

  m_settings.m_bRecordAudio = m_bRecordAudio;
  m_settings.m_bFrameCallback = m_bFrameCallback;
  m_settings.m_pfnFrameCallback = m_pfnFrameCallback;
  m_settings.m_pFrameCallbackUser = m_pFrameCallbackUser;
  m_settings.m_nMonitorCount = m_nMonitorCount;
  m_settings.m_pEncoder = m_pEncoder;
  m_pEncoder = nullptr;  // its reference passes to Grabcore

  if (!m_hVideoLibrary) m_hVideoLibrary = LoadLibraryW(ProgramFile(u"Grabcore.dll"));
  if (!m_hVideoLibrary) {
    OutputDebugStringW(u"Grabcore.dll--load failed!\n");
    return 0;
  }
  m_pfnInitVideoRecorder = Bind<PFN_Settings>(m_hVideoLibrary, "InitVideoRecorder");
  m_pfnStartVideoRecorder = Bind<PFN_Call>(m_hVideoLibrary, "StartVideoRecorder");
  m_pfnPauseVideoRecorder = Bind<PFN_Call>(m_hVideoLibrary, "PauseVideoRecorder");
  m_pfnStopVideoRecorder = Bind<PFN_Call>(m_hVideoLibrary, "StopVideoRecorder");
  m_pfnMergeVideoAndAudio = Bind<PFN_Call>(m_hVideoLibrary, "MergeVideoAndAudio");
  m_pfnFreeVideoRecorder = Bind<PFN_Call>(m_hVideoLibrary, "FreeVideoRecorder");
  m_pfnSetProgressHwnd = Bind<PFN_Hwnd>(m_hVideoLibrary, "SetProgressHwnd");
  m_pfnWaitVideoStopEventEnd = Bind<PFN_Call>(m_hVideoLibrary, "WaitVideoStopEventEnd");
  if (!m_pfnInitVideoRecorder || !m_pfnStartVideoRecorder || !m_pfnPauseVideoRecorder || !m_pfnStopVideoRecorder ||
      !m_pfnMergeVideoAndAudio || !m_pfnFreeVideoRecorder || !m_pfnWaitVideoStopEventEnd) {
    OutputDebugStringW(u"Grabcore.dll--init failed!\n");
    return 0;
  }
  m_pfnInitVideoRecorder(&m_settings);

  if (!m_hAudioLibrary) m_hAudioLibrary = LoadLibraryW(ProgramFile(u"Grabsound.dll"));
  if (!m_hAudioLibrary) return 0;
  m_pfnInitAudioRecorder = Bind<PFN_Settings>(m_hAudioLibrary, "InitAudioRecorder");
  m_pfnStartAudioRecorder = Bind<PFN_Call>(m_hAudioLibrary, "StartAudioRecorder");
  m_pfnPauseAudioRecorder = Bind<PFN_Call>(m_hAudioLibrary, "PauseAudioRecorder");
  m_pfnStopAudioRecorder = Bind<PFN_Call>(m_hAudioLibrary, "StopAudioRecorder");
  m_pfnWaitAudioStopEventEnd = Bind<PFN_Call>(m_hAudioLibrary, "WaitAudioStopEventEnd");
  if (!m_pfnInitAudioRecorder || !m_pfnStartAudioRecorder || !m_pfnPauseAudioRecorder || !m_pfnStopAudioRecorder ||
      !m_pfnWaitAudioStopEventEnd) {
    OutputDebugStringW(u"Grabsound.dll--init failed!\n");
    return 0;
  }
  // Audio that cannot start makes the recording fail rather than go on silently without it.
  if (m_bRecordAudio && !m_pfnInitAudioRecorder(&m_settings)) {
    OutputDebugStringW(u"Grabsound.dll--init failed!\n");
    return 0;
  }
  m_bLibrariesReady = 1;
  return 1;
}

void CTranscribe::Start() {
  m_pfnStartVideoRecorder();
  m_bVideoStarted = 1;
  m_bEverStarted = 1;
  if (m_bRecordAudio) m_bAudioStarted = m_pfnStartAudioRecorder() ? 1 : 0;
  m_nClockBase = GetTickCount();
  g_hRecordClockWnd = m_pMainDlg ? m_pMainDlg->GetSafeHwnd() : nullptr;
  m_nTimerId = timeSetEvent(1000, 1, RecordClockTimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
}

void CALLBACK CTranscribe::RecordClockTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  ++g_nClockSending;
  HWND target = g_hRecordClockWnd;
  if (target && !g_bRecordingPaused) SendMessageW(target, WM_RECORD_CLOCK, 0, 0);
  --g_nClockSending;
}

void CTranscribe::KillClock() {
  if (!m_nTimerId) return;
  // The callback may be inside its send to this thread: let it through before waiting for it.
  g_hRecordClockWnd = nullptr;
  MSG msg;
  while (g_nClockSending > 0) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SwitchToThread();
  }
  timeKillEvent(m_nTimerId);
  m_nTimerId = 0;
}

bool CTranscribe::Begin(CWnd* mainDlg) {
  m_pMainDlg = mainDlg;
  if (!Prepare()) return false;  // the dialog reports it and stays ready
  Start();
  RECT r{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight};
  m_wndMask.SetLimitRect(m_rcScreenBounds);
  if (m_wndMask.Create(mainDlg ? mainDlg->GetSafeHwnd() : nullptr, r)) {
    m_wndMask.SetVideoParams(m_settings.m_pVideoParams);
    m_wndMask.ShowWindow(SW_SHOW);
  }
  int linked = 0;
  if (COptions* options = Options()) {
    COptionsAccess<CRecordOptions> record(options->GetRecordOptions());
    if (record) linked = record->GetWndLinkedRegionWnd();
  }
  if (!linked || !mainDlg || !mainDlg->GetSafeHwnd()) return true;
  CRect dlg;
  mainDlg->GetWindowRect(&dlg);
  int w = dlg.Width(), h = dlg.Height();
  const RECT& b = m_rcScreenBounds;
  int x = r.left + w > b.right ? r.right - w : r.left, y;
  if (b.bottom - r.bottom >= h) {
    y = r.bottom;
  } else if (r.top - b.top >= h) {
    y = r.top - h;
  } else if (r.left - b.left >= w) {
    x = r.left - w;
    y = r.top;
  } else if (b.right - r.right >= w) {
    x = r.right;
    y = r.top;
  } else {
    return true;  // stays where it is
  }
  ::SetWindowPos(mainDlg->GetSafeHwnd(), HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
  return true;
}

void CTranscribe::TogglePause() {
  g_bRecordingPaused = g_bRecordingPaused ? 0 : 1;
  if (m_pfnPauseVideoRecorder) m_pfnPauseVideoRecorder();
  if (m_bRecordAudio && m_bAudioStarted && m_pfnPauseAudioRecorder) m_pfnPauseAudioRecorder();
}

double CTranscribe::GetElapsedSeconds() const { return (GetTickCount() - m_nClockBase) / 1000.0; }

void CTranscribe::StopLibraries() {
  if (!m_bLibrariesReady || !m_bVideoStarted) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  if (m_bAudioStarted) m_pfnStopAudioRecorder();
  m_pfnStopVideoRecorder();
  m_pfnWaitVideoStopEventEnd();
  if (m_bAudioStarted) m_pfnWaitAudioStopEventEnd();
  SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
  m_bVideoStarted = 0;
  m_bAudioStarted = 0;
}

INT_PTR CTranscribe::AskSavePath(CString* path) {
  if (m_questions.savePath) return m_questions.savePath(path);
  CString filter = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_FILTER", u"MPEG-4 Video Files") + u" (*.mp4)|*.mp4|";
  CString name = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_FILE_NAME", u"Recorder") + u".mp4";
  CFileDialog dialog(FALSE, u".mp4", name,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT, filter,
                     m_pMainDlg);
  CString title = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_TITLE", u"Save File");
  CString folder = OutputFolder();
  dialog.GetOFN().lpstrTitle = title.GetString();
  dialog.GetOFN().lpstrInitialDir = folder.GetString();
  INT_PTR answer = dialog.DoModal();
  if (answer == IDOK) *path = dialog.GetPathName();
  return answer;
}

INT_PTR CTranscribe::AskDelete() {
  if (m_questions.deleteRecording) return m_questions.deleteRecording();
  CMyMessageBox box;
  box.SetSkinImages();
  box.SetText(Text(u"IDS_DELETE_MESSAGE", u"Do you want to delete?"));
  box.SetButtons(1, 1);
  return box.DoModal();
}

void CTranscribe::ShowError(const CString& text, const CString& title) {
  if (m_questions.error) return m_questions.error(text, title);
  MessageBoxW(m_pMainDlg ? m_pMainDlg->GetSafeHwnd() : nullptr, text, title, MB_OK | MB_ICONERROR);
}

bool CTranscribe::StopAndSave(int* discardOnCancel) {
  if (m_bStopped) return false;
  m_bStopped = 1;
  m_bDropped = 0;
  bool pausedHere = false;
  if (!g_bRecordingPaused) {
    TogglePause();
    pausedHere = true;
  }

  CString output;
  bool drop = false;
  if (m_bPromptFileName) {
    for (;;) {
      CString chosen;
      if (AskSavePath(&chosen) == IDOK) {
        // The existing file stays until the new one is complete; one that could not be
        // replaced then is refused now.
        if (CannotReplace(chosen)) {
          ShowError(Text(u"IDS_MESSAGE_OVERWRITTEN_FAILED", u"The target file cannot be overwritten!"),
                    Text(u"IDS_MESSAGE_OVERWRITTEN_FAILED_TITLE", u"ERROR"));
          continue;
        }
        output = chosen;
        if (COptions* options = Options()) {
          COptionsAccess<CGeneralOptions> general(options->GetGeneralOptions());
          if (general) general->SetOutputFolder(FolderOf(chosen));
        }
        break;
      }
      if (discardOnCancel && *discardOnCancel) {
        if (AskDelete() == IDOK) {
          drop = true;
          break;
        }
        continue;  // not dropped: choose a file after all
      }
      if (pausedHere && g_bRecordingPaused) TogglePause();
      m_bStopped = 0;
      return false;
    }
  } else {
    output = NextOutputName(OutputFolder(), Text(u"IDS_STATIC_TRANSCRIBE_SAVE_DEFAULT_NAME", u"Capture"));
  }

  StopLibraries();
  KillClock();

  if (drop) {
    DeleteTemporaryFiles();
    m_bDropped = 1;
    return false;
  }
  if (output.IsEmpty()) {
    ShowError(Text(u"IDS_MESSAGE_UNKNOWN_ERROR", u"Orvane Video Recorder 3 encountered unknown error while saving file"),
              CString());
    DeleteTemporaryFiles();
    m_nJobState = kJobFailed;
    Post(kProgressFailed);  // the progress dialog waits for an end
    return true;
  }
  m_settings.m_strOutputPath = output;
  m_strPartialPath = FolderOf(output) + u"~" + output.Mid(LastSeparator(output) + 1);
  DeleteIfExists(m_strPartialPath);
  if (m_pfnSetProgressHwnd && m_pMainDlg) m_pfnSetProgressHwnd(m_pMainDlg->GetSafeHwnd());
  const AudioParams* audio = m_settings.m_pAudioParams;
  bool mix = audio && (m_bMicrophone || (m_bSystemAudio && !audio->m_bSystemAudioUnusable));
  m_nPercent = 0;
  if (m_bRecordAudio && mix) {
    if (m_wndMask.GetSafeHwnd() && m_wndMask.IsWindowVisible()) m_wndMask.ShowWindow(SW_HIDE);
    m_nJobState = kJobMixChosen;
    m_worker = std::thread([this] { MixAndMuxThread(); });
  } else {
    m_nJobState = kJobMove;
    m_worker = std::thread([this] { MoveThread(); });
  }
  return true;
}

void CTranscribe::Post(WPARAM kind) {
  HWND target = m_pMainDlg ? m_pMainDlg->GetSafeHwnd() : nullptr;
  if (target) ::PostMessageW(target, WM_RECORD_PROGRESS, kind, reinterpret_cast<LPARAM>(&m_nPercent));
}

void CTranscribe::SetPercent(int percent) {
  if (percent <= m_nPercent) return;
  m_nPercent = percent;
  Post(kProgress);
}

DWORD CALLBACK CTranscribe::MoveProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER,
                                                LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
  auto* self = static_cast<CTranscribe*>(data);
  if (reason != CALLBACK_STREAM_SWITCH) {
    int percent = total.QuadPart > 0 ? static_cast<int>(transferred.QuadPart * 100.0 / total.QuadPart) : 100;
    self->SetPercent(percent);
  }
  return self->ShouldContinue() ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
}

bool CTranscribe::PutOutputInPlace() {
  return MoveFileExW(m_strPartialPath, m_settings.m_strOutputPath.Get(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void CTranscribe::MoveThread() {
  const CString& video = m_settings.m_pVideoParams->m_strTempVideo.Get();
  bool moved = !video.IsEmpty() &&
               MoveFileWithProgressW(video, m_strPartialPath, MoveProgressRoutine, this, MOVEFILE_COPY_ALLOWED);
  if (moved && m_nJobState != kJobCancelRequested && PutOutputInPlace()) {
    SetPercent(100);
    Finish(kJobSaved);
  } else {
    Finish(m_nJobState == kJobCancelRequested ? kJobCancelled : kJobFailed);
  }
}

bool CTranscribe::MixRecordedAudio(const std::vector<std::u16string>& inputs, const CString& aacPath,
                                   QELVE::QELVETranscoderCallback* callback) {
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Player);
  QELVE::QELVEMixAudioOption* option = QELVE::CreateMixAudioOption();
  option->SetKind(6);
  option->SetInputs(inputs);
  QELVE::QELVEAudioStreamInfo* info = QELVE::CreateAudioStreamInfo();
  option->SetAudioStreamInfo(info);
  info->SetCodec(0x1009);
  info->SetSampleRate(48000);
  info->SetBitRate(128000);
  option->SetContainer(0x1007);
  info->Release();
  option->SetOutputPath(aacPath.GetString());
  engine->GetTranscoder()->SetCallback(callback);
  const bool ok = engine->GetTranscoder()->Run(option);
  option->Release();
  return ok;
}

bool CTranscribe::MuxRecording(const CString& videoPath, const CString& aacPath, const CString& outputPath,
                               QELVE::QELVETranscoderCallback* callback) {
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder);
  QELVE::QELVEMuxVideoAudioOption* option = QELVE::CreateMuxVideoAudioOption();
  option->SetVideoPath(videoPath.GetString());
  option->SetVideoCodec(0x2007);
  option->SetAudioPath(aacPath.GetString());
  option->SetAudioCodec(0x1009);
  option->SetKind(7);
  QELVE::QELVEVideoStreamInfo* video = QELVE::CreateVideoStreamInfo();
  option->SetVideoStreamInfo(video);
  video->SetCodec(0x2007);
  video->Release();
  QELVE::QELVEAudioStreamInfo* info = QELVE::CreateAudioStreamInfo();
  option->SetAudioStreamInfo(info);
  info->SetCodec(0x1009);
  info->Release();
  option->SetContainer(0x3002);
  option->SetOutputPath(outputPath.GetString());
  engine->GetTranscoder()->SetCallback(callback);
  const bool ok = engine->GetTranscoder()->Run(option);
  option->Release();
  return ok;
}

void CTranscribe::MixAndMuxThread() {
  CString aac;
  const AudioParams* audio = m_settings.m_pAudioParams;
  bool ok = true;
  if (m_bSystemAudio || m_bMicrophone) {
    std::vector<std::u16string> inputs;
    if (m_bSystemAudio && !audio->m_bSystemAudioUnusable) inputs.emplace_back(audio->m_strSystemAudioFile.GetString());
    if (m_bMicrophone) inputs.emplace_back(audio->m_strMicrophoneFile.GetString());
    aac.Format(u"%s_%d.aac", FolderOf(m_settings.m_strOutputPath.Get()).GetString(), static_cast<int>(GetTickCount()));
    m_nJobState = kJobMixing;
    ok = MixRecordedAudio(inputs, aac, this);
    if (!ok) Finish(kJobFailed);
  }
  if (ok && m_nJobState == kJobCancelRequested) {
    Finish(kJobCancelled);
    ok = false;
  }
  if (ok) {
    SetPercent(50);
    m_nJobState = kJobMuxing;
    const bool muxed = MuxRecording(m_settings.m_pVideoParams->m_strTempVideo.Get(), aac, m_strPartialPath, this);
    if (!muxed) {
      Finish(kJobFailed);
    } else if (m_nJobState == kJobCancelRequested) {
      Finish(kJobCancelled);
    } else if (!PutOutputInPlace()) {
      Finish(kJobFailed);
    } else {
      SetPercent(100);
      Finish(kJobSaved);
    }
  }
  // Finish has posted the end; the AAC file is the worker's own to remove.
  if (!aac.IsEmpty()) DeleteIfExists(aac);
}

void CTranscribe::Finish(int code) {
  m_nJobState = code;
  if (code == kJobMove || code == kJobMixChosen) {
    m_nPercent = 0;
    return;
  }
  WPARAM kind;
  if (code == kJobCancelled) {
    DeleteIfExists(m_strPartialPath);
    kind = kProgressCancelled;
  } else if (code == kJobFailed) {
    DeleteIfExists(m_strPartialPath);
    kind = kProgressFailed;
  } else if (code == kJobSaved) {
    g_strLastRecording = m_settings.m_strOutputPath.Get();
    kind = kProgressSaved;
  } else {
    return;
  }
  DeleteTemporaryFiles();
  Post(kind);
}

void CTranscribe::DeleteTemporaryFiles() {
  if (VideoParams* video = m_settings.m_pVideoParams) DeleteIfExists(video->m_strTempVideo.Get());
  if (AudioParams* audio = m_settings.m_pAudioParams) {
    DeleteIfExists(audio->m_strMicrophoneFile.Get());
    DeleteIfExists(audio->m_strSystemAudioFile.Get());
  }
}

void CTranscribe::FreeRecords() {
  delete m_settings.m_pAudioParams;
  m_settings.m_pAudioParams = nullptr;
  if (m_settings.m_pVideoParams) {
    DeleteCriticalSection(&m_settings.m_pVideoParams->m_cs);
    delete m_settings.m_pVideoParams;
    m_settings.m_pVideoParams = nullptr;
  }
}

bool CTranscribe::CanClose() { return m_bStopped ? true : DeleteRecording(); }

bool CTranscribe::DeleteRecording() {
  bool pausedHere = false;
  if (!g_bRecordingPaused) {
    TogglePause();
    pausedHere = true;
  }
  if (AskDelete() == IDOK) {
    KillClock();
    m_bStopped = 1;
    StopLibraries();
    DeleteTemporaryFiles();
    if (m_wndMask.GetSafeHwnd()) m_wndMask.ShowWindow(SW_HIDE);
    if (m_worker.joinable()) m_worker.join();
    FreeRecords();
    return true;
  }
  if (pausedHere && g_bRecordingPaused) TogglePause();
  return false;
}

}  // namespace Capture
