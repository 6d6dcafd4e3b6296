/*
 * Takes a screen recording from its settings to a saved file. Begin fills m_settings, binds the
 * two recorder libraries and starts them with a one-second clock; StopAndSave pauses, settles a
 * path, stops them and lets StartFinishing hand the temporary files to a worker thread. The worker
 * moves the video, or mixes the sound and muxes it in, always into a partial file that takes the
 * final name last, and reports through m_nJobState, m_nPercent and posted messages. Libraries and
 * worker must have ended before the records in m_settings are freed. RescueLeftovers does similar
 * work for files that an ended program left behind.
 */
#include "capture/Transcribe.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "AfxFileDialog.h"
#include "atlimage.h"
#include "Grabcore.h"
#include "capture/FolderCheck.h"
#include "capture/GeneralOptions.h"
#include "capture/InputOptions.h"
#include "capture/LanguageString.h"
#include "capture/MyMessageBox.h"
#include "capture/Options.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/RecordOptions.h"
#include "Utf.h"

namespace Capture {

// Atomic because the clock callback reads it on the timer's thread; while it is set no clock
// message is sent.
std::atomic<int32_t> g_bRecordingPaused{0};
std::atomic<HWND> g_hRecordClockWnd{nullptr};
// Set by Finish on the worker thread, and only after a successful save.
CString g_strLastRecording;

namespace {

// Clock callbacks inside their send to the clock window; the timer is killed only once none is.
std::atomic<int> g_nClockSending{0};

std::string Native(const CString& path) { return Utf16ToUtf8(path.GetString()); }

// A folder counts as existing too. An empty path, or one that stat cannot reach, counts as
// missing.
bool Exists(const CString& path) {
  struct stat st;
  return !path.IsEmpty() && ::stat(Native(path).c_str(), &st) == 0;
}

void DeleteIfExists(const CString& path) {
  if (Exists(path)) DeleteFileW(path);
}

// Gives -1 when there is no separator, so Mid(LastSeparator(path) + 1) yields the whole of a bare
// name.
int LastSeparator(const CString& path) { return std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\')); }

// The folder of a path, with its separator.
CString FolderOf(const CString& path) {
  // A bare file name has the empty string as its folder, not a dot; CannotReplace allows for that.
  int at = LastSeparator(path);
  return at >= 0 ? path.Left(at + 1) : CString();
}

// The length is tested first, so callers may probe past the end of the string and simply get
// false.
bool Digits(const CString& s, int from, int count) {
  if (from + count > s.GetLength()) return false;
  for (int i = from; i < from + count; ++i)
    if (s[i] < u'0' || s[i] > u'9') return false;
  return true;
}

// "YYYYMMDD_HHMM_SS" at from.
bool TimeStampAt(const CString& s, int from) {
  // The stamp is 16 characters long: 8 + 1 + 4 + 1 + 2. The fixed offsets in the callers rest on
  // this, such as 22 after a prefix of 6 and 23 after one of 7. Only digits are checked, not
  // whether they form a real date.
  return Digits(s, from, 8) && s.GetLength() > from + 8 && s[from + 8] == u'_' && Digits(s, from + 9, 4) &&
         s.GetLength() > from + 13 && s[from + 13] == u'_' && Digits(s, from + 14, 2);
}

// "-N" (one or more digits) at from, else nothing; the index after it.
int SkipNumber(const CString& s, int from) {
  // For "-2.mp4" the result is 2 past from. A hyphen without a digit is not skipped, so the
  // caller's comparison of the rest then fails.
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
  // The kind stands right after the stamp, 7 + 16 = 23, and is 4 characters long, so a number can
  // begin only at 27.
  CString kind = name.Mid(23, 4);
  if (kind != u"-mic" && kind != u"-sys") return false;
  return name.Mid(SkipNumber(name, 27)) == u".wav";
}

// The pieces that the encoder writes beside a temporary video while it records:
// ".~temp-YYYYMMDD_HHMM_SS[-N].mp4.part<pid>"; *pid receives the writer's process.
bool IsPiecesLeftover(const CString& name, long* pid) {
  // *pid is written only when the whole name matches; on false it keeps the caller's value.
  if (name.Left(7) != u".~temp-" || !TimeStampAt(name, 7)) return false;
  const int at = SkipNumber(name, 23);
  // At least one digit must follow, and the loop below lets nothing but digits come after it.
  if (name.Mid(at, 9) != u".mp4.part" || !Digits(name, at + 9, 1)) return false;
  int end = at + 9;
  while (Digits(name, end, 1)) ++end;
  if (end != name.GetLength()) return false;
  *pid = std::atol(Utf16ToUtf8(name.Mid(at + 9).GetString()).c_str());
  return true;
}

// Seconds of a time stamp "YYYYMMDD_HHMM_SS" at from, on a scale good for comparing stamps.
long long StampSeconds(const CString& s, int from) {
  auto number = [&](int at, int count) {
    long long v = 0;
    for (int i = at; i < at + count; ++i) v = v * 10 + (s[i] - u'0');
    return v;
  };
  // Each month counts as 31 days and a year as 12 * 31 = 372, which keeps stamps in order. From 31
  // January 23:59:59 to 1 February 00:00:00 the difference is 1 second; after a shorter month it
  // is whole days too large.
  const long long days = number(from, 4) * 372 + number(from + 4, 2) * 31 + number(from + 6, 2);
  return ((days * 24 + number(from + 9, 2)) * 60 + number(from + 11, 2)) * 60 + number(from + 14, 2);
}

// Signal 0 sends nothing and only tests for the process; EPERM means that it exists but belongs to
// another user. Zero and negative numbers are refused first because kill takes them as process
// groups.
bool ProcessRuns(long pid) { return pid > 0 && (::kill((pid_t)pid, 0) == 0 || errno == EPERM); }

// A missing file counts as 0 bytes, so sums need no test of their own.
uint64_t FileBytes(const CString& path) {
  struct stat st;
  return !path.IsEmpty() && ::stat(Native(path).c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

// Whether a video file holds a picture stream with a length.
bool HasPicture(const CString& path) {
  if (!Exists(path)) return false;
  QELVE::QELVEMediaInfo* info =
      QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->OpenMediaInfo(path.GetString(), 0);
  if (!info) return false;
  // A file that opens but has no length counts as having no picture.
  const bool picture = info->GetVideoInfo() && info->GetDuration() > 0;
  info->Release();
  return picture;
}

// "<folder>/<name><suffix>", or with "-2", "-3", ... before the suffix when that exists.
CString FreeName(const CString& folder, const CString& name, const CString& suffix) {
  // An empty folder gets no separator, which would turn the name into one at the root. Another
  // program may take the free name before it is used, so the moves to it pass no replace flag and
  // fail instead.
  CString base = folder;
  if (!base.IsEmpty() && LastSeparator(base) != base.GetLength() - 1) base += u"/";
  CString path = base + name + suffix;
  for (int n = 2; Exists(path); ++n) {
    CString number;
    number.Format(u"-%d", n);
    path = base + name + number + suffix;
  }
  return path;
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
  // An export that is not there gives null; Prepare tests for that before anything is called.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Null when there is no application object, so every caller tests the result.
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
  // A path that vanishes between the two stat calls is refused as well.
  if (::stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
  // Replacing a file is a rename inside its folder, so the folder must be writable as well as the
  // file. The empty folder of a bare name stands for the current one.
  return ::access(native.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

}  // namespace

CTranscribe::CTranscribe() = default;

// The order here matters: note the names while the records exist, stop the libraries, end the
// clock and the worker, free the records, and only then unload the libraries.
CTranscribe::~CTranscribe() {
  // A recording that is not deleted on the user's word stays for the next start to save.
  bool keep = !m_bStopped && !DeleteRecording();
  std::vector<CString> own;  // the names of its files
  if (keep) {
    // Noted before FreeRecords takes the paths away; the cleanup below compares bare names with
    // this list.
    for (const CString& path : OwnFiles()) own.push_back(path.Mid(LastSeparator(path) + 1));
  }
  // Declined or not, the libraries stop before the records they read go.
  StopLibraries();
  KillClock();
  // The worker reads the records in m_settings, so it must end before they are freed.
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
    // Prepare moves the pointer from m_pEncoder to m_settings, so the reference lies in one or the
    // other depending on whether Prepare got that far.
    if (m_settings.m_pEncoder) m_settings.m_pEncoder->Release();
    if (m_pEncoder) m_pEncoder->Release();
  }
  m_settings.m_pEncoder = m_pEncoder = nullptr;
  // The function lives in the library and has to run before it is unloaded.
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
        // Pieces files begin with a dot and match neither leftover test, so they stay for
        // RescueLeftovers.
        const bool mine = std::find(own.begin(), own.end(), name) != own.end();
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !mine &&
            (IsVideoLeftover(name) || IsAudioLeftover(name)))
          DeleteFileW(folder + name);
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }
  if (m_wndMask.GetSafeHwnd()) m_wndMask.DestroyWindow();
}

void CTranscribe::OnProgress(double done, double total) {
  // Written as negations so that NaN is turned away too.
  if (!(done >= 0) || !(total > 0)) return;
  int state = m_nJobState;
  int percent = 0;
  // Mixing fills 0 to 50 and muxing 50 to 100: half of the mux gives 0.5 * 50 + 50 = 75. In other
  // states the percentage stays 0, which SetPercent ignores.
  if (state == kJobMixing) percent = static_cast<int>(done * 50 / total);
  else if (state == kJobMuxing) percent = static_cast<int>(done * 50 / total + 50);
  SetPercent(percent);
}

// Nothing to do: the end of a job is taken from the return value of Run.
void CTranscribe::OnFinished(int) {}

// Polled by the running job; a cancel works by another thread setting m_nJobState, which is seen
// at the next poll.
bool CTranscribe::ShouldContinue() { return m_nJobState != kJobCancelRequested; }

void CTranscribe::SetCaption(int enabled, const LOGFONTW* font, const CString& text, int position,
                             COLORREF textColour, COLORREF background, int transparent) {
  // An empty text leaves the whole former caption in place, the enabled flag included.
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
  // A null font keeps the one set before.
  if (font) m_settings.m_lfTimeStamp = *font;
  m_settings.m_nTimeStampPosition = position;
  m_settings.m_clrTimeStampText = textColour;
  m_settings.m_clrTimeStampBk = background;
  m_settings.m_bTimeStampBkTransparent = transparent;
}

void CTranscribe::SetWatermark(int enabled, int position, const CString& imagePath, int reserved, int opacity) {
  // A path without a file changes nothing. The image itself is loaded later, in Prepare.
  if (!Exists(imagePath)) return;
  WatermarkOverlay& w = m_settings.m_watermark;
  w.m_bEnabled = enabled;
  w.m_nPosition = position;
  w.m_strPath = imagePath;
  w.m_nReserved = reserved;
  w.m_nOpacity = opacity;
}

// Only stores the values; Prepare copies them into the video record, so they must be set before
// Begin.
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

// The callback waits in members until Prepare copies it, while the webcam values go straight into
// m_settings.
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
  // Turning the GPU off keeps the type chosen earlier.
  if (use) m_nGPUType = type;
}

int CTranscribe::FrameRateOfSelection(int selection) {
  static const int rates[] = {120, 60, 30, 15, 10, 1};
  // Selection 2 gives 30 frames per second; an index outside the table gives 120.
  return selection >= 0 && selection < 6 ? rates[selection] : 120;
}

CString CTranscribe::NextOutputName(const CString& folder, const CString& stem) {
  CString base = folder;
  if (!base.IsEmpty() && LastSeparator(base) != base.GetLength() - 1) base += u"/";
  // Takes the lowest free number: with Capture-1.mp4 and Capture-3.mp4 present the result is
  // Capture-2.mp4.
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

// Gathers the members and options into m_settings, then loads and binds both libraries. It returns
// 0 at the first step that fails and leaves what was already made to the destructor; records and
// libraries that exist from an earlier call are used again.
int CTranscribe::Prepare() {
  m_bRecordAudio = (m_bSystemAudio || m_bMicrophone) ? 1 : 0;
  m_bStopped = 0;
  g_bRecordingPaused = 0;
  if (!m_settings.m_pAudioParams) m_settings.m_pAudioParams = new AudioParams;
  if (!m_settings.m_pVideoParams) {
    m_settings.m_pVideoParams = new VideoParams;
    // Initialised once, together with the record that holds it; FreeRecords deletes both together.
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
    // An image that cannot be loaded turns the watermark off instead of failing the recording.
    if (FAILED(image->Load(mark.m_strPath.GetString()))) {
      delete image;
      mark.m_bEnabled = 0;
    } else {
      mark.m_pImage = image;
    }
  }
  m_settings.m_bUseEncoder = 1;
  m_settings.m_bDrawOverlayImage = 0;

  // An odd width loses one pixel, 1281 becoming 1280. The member itself is changed, so the mask
  // that Begin creates has the same width as the video.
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
  // Without options this stands for 30 frames per second.
  int selection = 2;
  if (COptions* options = Options()) {
    COptionsAccess<CInputOptions> input(options->GetInputOptions());
    if (input) selection = input->GetVideoFrameRateSel();
  }
  video->m_nFrameRate = FrameRateOfSelection(selection);

  audio->m_nDevice = m_nMicrophoneDevice;
  audio->m_nChannels = 2;
  audio->m_nBitsPerSample = 16;
  // MixRecordedAudio asks for the same sample rate.
  audio->m_nSampleRate = 48000;
  audio->m_nInterleave = 100;
  audio->m_bInterleaveInFrames = 0;
  audio->m_bInterleave = 1;
  audio->m_bSystemAudio = m_bSystemAudio;
  audio->m_bMicrophone = m_bMicrophone;
  // Read again once the recording is over: StartFinishing and MixAndMuxThread leave the system
  // audio out when it is set.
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
  // SetProgressHwnd is not among the required functions; StartFinishing tests it before use.
  if (!m_pfnInitVideoRecorder || !m_pfnStartVideoRecorder || !m_pfnPauseVideoRecorder || !m_pfnStopVideoRecorder ||
      !m_pfnMergeVideoAndAudio || !m_pfnFreeVideoRecorder || !m_pfnWaitVideoStopEventEnd) {
    OutputDebugStringW(u"Grabcore.dll--init failed!\n");
    return 0;
  }
  m_pfnInitVideoRecorder(&m_settings);

  // Needed even for a recording without sound: if this library does not load, Prepare fails.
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
  // Set only when every step has worked, because StopLibraries calls the bound functions on the
  // strength of it.
  m_bLibrariesReady = 1;
  return 1;
}

// Needs a successful Prepare, since the function pointers are called without a test.
void CTranscribe::Start() {
  m_pfnStartVideoRecorder();
  m_bVideoStarted = 1;
  // Stays set after the stop, unlike m_bVideoStarted: it tells the destructor that the encoder
  // reference has been taken.
  m_bEverStarted = 1;
  // The flag follows the library's answer, so audio that did not start is neither paused nor
  // stopped later.
  if (m_bRecordAudio) m_bAudioStarted = m_pfnStartAudioRecorder() ? 1 : 0;
  m_nClockBase = GetTickCount();
  // Set before the timer starts, so that the first callback already finds its window; without a
  // window the callback sends nothing.
  g_hRecordClockWnd = m_pMainDlg ? m_pMainDlg->GetSafeHwnd() : nullptr;
  m_nTimerId = timeSetEvent(1000, 1, RecordClockTimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
}

void CALLBACK CTranscribe::RecordClockTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  // Raised before the window is read, whereas KillClock clears the window before it reads the
  // counter. So either the callback sees no window or KillClock sees the callback and waits;
  // swapping either pair would open a gap between them.
  ++g_nClockSending;
  HWND target = g_hRecordClockWnd;
  if (target && !g_bRecordingPaused) SendMessageW(target, WM_RECORD_CLOCK, 0, 0);
  --g_nClockSending;
}

void CTranscribe::KillClock() {
  // Calling this again after the clock has gone does nothing.
  if (!m_nTimerId) return;
  // The callback may be inside its send to this thread: let it through before waiting for it.
  g_hRecordClockWnd = nullptr;
  MSG msg;
  while (g_nClockSending > 0) {
    // Peeking delivers messages sent from other threads and so lets the callback's SendMessageW
    // return. A plain wait would lock up: this thread waiting for the callback, and the callback
    // for this thread.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SwitchToThread();
  }
  timeKillEvent(m_nTimerId);
  m_nTimerId = 0;
}

// Returns false only when Prepare fails. Once the libraries run the result is true, even if the
// mask window cannot be created or the dialog finds no room.
bool CTranscribe::Begin(CWnd* mainDlg) {
  m_pMainDlg = mainDlg;
  if (!Prepare()) {
    // Nothing records: nothing is asked at the end, and the files made so far go.
    m_bStopped = 1;
    DeleteTemporaryFiles();
    return false;  // the dialog reports it and stays ready
  }
  Start();
  RECT r{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight};
  m_wndMask.SetLimitRect(m_rcScreenBounds);
  // Recording goes on without a mask, which is why the other methods test its window handle before
  // using it.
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
  // The dialog lines up with the region's left edge, or with its right edge if it would pass the
  // screen's. With a region from 1500 to 1900, a dialog 600 wide and a bound of 1920, 2100 is too
  // far and x becomes 1300.
  int x = r.left + w > b.right ? r.right - w : r.left, y;
  // The first side with enough room wins, in the order below, above, left, right. Beside the
  // region the dialog lines up with its top.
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
  // The flag flips first, which silences the clock at once. The same library functions serve to
  // pause and to resume, so flag and libraries stay in step only if pausing goes through this
  // method.
  g_bRecordingPaused = g_bRecordingPaused ? 0 : 1;
  if (m_wndMask.GetSafeHwnd()) m_wndMask.SetPaused(g_bRecordingPaused != 0);
  if (!m_bVideoStarted) return;  // stopped already: nothing to tell the libraries
  if (m_pfnPauseVideoRecorder) m_pfnPauseVideoRecorder();
  if (m_bRecordAudio && m_bAudioStarted && m_pfnPauseAudioRecorder) m_pfnPauseAudioRecorder();
}

// TogglePause does not move the base, so paused time is counted too.
double CTranscribe::GetElapsedSeconds() const { return (GetTickCount() - m_nClockBase) / 1000.0; }

// May be called more than once: the flags cleared at the end make the next call return at once.
void CTranscribe::StopLibraries() {
  if (!m_bLibrariesReady || !m_bVideoStarted) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // Both recorders are told to stop before either is waited for, so the sound does not run on
  // while the video is being finished.
  if (m_bAudioStarted) m_pfnStopAudioRecorder();
  m_pfnStopVideoRecorder();
  // Kept for StopEndedRecording, which turns it into a message.
  m_nVideoResult = m_pfnWaitVideoStopEventEnd();
  if (m_bAudioStarted) m_pfnWaitAudioStopEventEnd();
  SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
  m_bVideoStarted = 0;
  m_bAudioStarted = 0;
}

INT_PTR CTranscribe::AskSavePath(CString* path) {
  // A handler in m_questions takes the place of the dialog, here and in the two methods below.
  if (m_questions.savePath) return m_questions.savePath(path);
  CString filter = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_FILTER", u"MPEG-4 Video Files") + u" (*.mp4)|*.mp4|";
  CString name = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_FILE_NAME", u"Recorder") + u".mp4";
  CFileDialog dialog(FALSE, u".mp4", name,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT, filter,
                     m_pMainDlg);
  CString title = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_TITLE", u"Save File");
  CString folder = OutputFolder();
  // The structure holds bare pointers, so title and folder must be locals that live until DoModal
  // returns.
  dialog.GetOFN().lpstrTitle = title.GetString();
  dialog.GetOFN().lpstrInitialDir = folder.GetString();
  INT_PTR answer = dialog.DoModal();
  // The caller's path is left alone unless the answer is OK.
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

void CTranscribe::WaitWithCursor(DWORD ms, bool cursor) {
  HCURSOR previous = cursor ? SetCursor(LoadCursorW(nullptr, IDC_WAIT)) : nullptr;
  // On the kernel clock, so a test clock runs through it; what other threads send meanwhile
  // (the clock, the devices) is handled, nothing posted is taken.
  const DWORD start = GetTickCount();
  // Waits again for what is left after each sent message: one arriving at 120 of 500 ms leaves
  // 380. The subtraction cannot wrap because the loop runs only while passed is below ms.
  for (DWORD passed = 0; passed < ms; passed = GetTickCount() - start) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - passed, QS_SENDMESSAGE) == WAIT_OBJECT_0) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // handles what was sent, takes nothing
    }
  }
  if (cursor) SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

// The bytes on disk so far, which FolderProblem hands to the folder check as the size of the save.
uint64_t CTranscribe::RecordedBytes() const {
  uint64_t bytes = 0;
  for (const CString& path : OwnFiles()) bytes += FileBytes(path);
  // The pieces of a video still being written lie beside it.
  if (const VideoParams* video = m_settings.m_pVideoParams) {
    const CString temp = video->m_strTempVideo.Get();
    if (!temp.IsEmpty()) {
      CString pieces;
      // Must follow the pattern that IsPiecesLeftover reads: "~temp-STAMP.mp4" written by process
      // 123 has its pieces in ".~temp-STAMP.mp4.part123".
      pieces.Format(u"%s.%s.part%d", FolderOf(temp).GetString(), temp.Mid(LastSeparator(temp) + 1).GetString(),
                    (int)getpid());
      bytes += FileBytes(pieces);
    }
  }
  return bytes;
}

// Lists the paths in the records that are not empty, without testing that the files exist.
std::vector<CString> CTranscribe::OwnFiles() const {
  std::vector<CString> files;
  if (const VideoParams* video = m_settings.m_pVideoParams)
    if (!video->m_strTempVideo.Get().IsEmpty()) files.push_back(video->m_strTempVideo.Get());
  if (const AudioParams* audio = m_settings.m_pAudioParams) {
    for (const CString& path : {audio->m_strMicrophoneFile.Get(), audio->m_strSystemAudioFile.Get()})
      if (!path.IsEmpty()) files.push_back(path);
  }
  return files;
}

// An empty string means that the folder will do; the callers test for just that.
CString CTranscribe::FolderProblem(const CString& folder) const {
  const CFolderCheck::Problem problem = CFolderCheck::Check(folder, RecordedBytes());
  return problem == CFolderCheck::kFine ? CString() : CFolderCheck::Describe(problem, folder);
}

// Asks again until the path is usable or the user cancels. An OK with an empty path passes through
// as it is, and the callers have to deal with it.
INT_PTR CTranscribe::ChooseOutput(CString* output) {
  for (;;) {
    CString chosen;
    if (AskSavePath(&chosen) != IDOK) return IDCANCEL;
    // The existing file stays until the new one is complete; one that could not be replaced
    // then is refused now, and so is a folder that would not take the file.
    if (CannotReplace(chosen)) {
      ShowError(Text(u"IDS_MESSAGE_OVERWRITTEN_FAILED", u"The target file cannot be overwritten!"),
                Text(u"IDS_MESSAGE_OVERWRITTEN_FAILED_TITLE", u"ERROR"));
      continue;
    }
    if (!chosen.IsEmpty()) {
      const CString problem = FolderProblem(CFolderCheck::FolderOf(chosen));
      if (!problem.IsEmpty()) {
        ShowError(problem, Text(u"IDS_MESSAGE_OVERWRITTEN_FAILED_TITLE", u"ERROR"));
        continue;
      }
      if (COptions* options = Options()) {
        COptionsAccess<CGeneralOptions> general(options->GetGeneralOptions());
        // Remembered as the folder in which the next save starts.
        if (general) general->SetOutputFolder(FolderOf(chosen));
      }
    }
    *output = chosen;
    return IDOK;
  }
}

// True means that the main dialog can expect a message about the end, even when that end is a
// failure. False means that nothing is being saved: already stopped, cancelled, dropped or kept.
bool CTranscribe::StopAndSave(int* discardOnCancel) {
  if (m_bStopped) return false;
  // Set before any dialog opens, because dialogs pump messages and a second call could arrive
  // meanwhile.
  m_bStopped = 1;
  m_bDropped = 0;
  bool pausedHere = false;
  if (!g_bRecordingPaused) {
    TogglePause();
    // Remembered so that a recording the user had paused stays paused after a cancel.
    pausedHere = true;
    WaitWithCursor(500, true);
  }

  CString output;
  bool drop = false, keep = false;
  bool ask = m_bPromptFileName != 0;
  if (!ask) {
    output = NextOutputName(OutputFolder(), Text(u"IDS_STATIC_TRANSCRIBE_SAVE_DEFAULT_NAME", u"Capture"));
    // An output folder that takes no file: said so, and the save dialog offers another.
    const CString problem = FolderProblem(CFolderCheck::FolderOf(output));
    if (!problem.IsEmpty()) {
      ShowError(problem, Text(u"IDS_MESSAGE_OVERWRITTEN_FAILED_TITLE", u"ERROR"));
      output.Empty();
      ask = true;
    }
  }
  if (ask && ChooseOutput(&output) != IDOK) {
    if (m_bEndedByItself) {
      keep = true;  // nothing goes on and nothing is thrown away unasked
    } else if (discardOnCancel && *discardOnCancel) {
      drop = true;
    } else {
      if (pausedHere && g_bRecordingPaused) {
        WaitWithCursor(200, false);
        TogglePause();
      }
      // The recording runs on and can be stopped again later.
      m_bStopped = 0;
      return false;
    }
  }

  // The temporary files may be moved, renamed or deleted only after this, as the libraries write
  // to them until they have stopped.
  StopLibraries();
  WaitWithCursor(50, false);
  KillClock();

  if (drop) {
    DeleteTemporaryFiles();
    m_bDropped = 1;
    return false;
  }
  if (keep) {
    // The text for the user, empty if no file could be kept.
    m_strKept = KeepRecording();
    return false;
  }
  // Reached when the save question was answered with OK but gave no path. The failed state is what
  // SaveElsewhere requires before it asks again.
  if (output.IsEmpty()) {
    // The recording stays: the main dialog offers the save dialog again.
    ShowError(Text(u"IDS_MESSAGE_UNKNOWN_ERROR", u"Orvane Video Recorder 3 encountered unknown error while saving file"),
              CString());
    m_nJobState = kJobFailed;
    Post(kProgressFailed);  // the progress dialog waits for an end
    return true;
  }
  StartFinishing(output);
  return true;
}

void CTranscribe::StartFinishing(const CString& output) {
  // Assigning to a std::thread that is still joinable would end the program.
  if (m_worker.joinable()) m_worker.join();
  m_settings.m_strOutputPath = output;
  // "/v/a.mp4" is built as "/v/~a.mp4". Staying in the same folder makes the last step a rename,
  // and an older file of that name remains whole until then.
  m_strPartialPath = FolderOf(output) + u"~" + output.Mid(LastSeparator(output) + 1);
  DeleteIfExists(m_strPartialPath);
  if (m_pfnSetProgressHwnd && m_pMainDlg) m_pfnSetProgressHwnd(m_pMainDlg->GetSafeHwnd());
  const AudioParams* audio = m_settings.m_pAudioParams;
  // The microphone alone is enough for mixing; system audio counts only if it was usable. With
  // neither, the video is simply moved.
  bool mix = audio && (m_bMicrophone || (m_bSystemAudio && !audio->m_bSystemAudioUnusable));
  // SetPercent accepts only rising values, so a second attempt has to begin at zero again.
  m_nPercent = 0;
  if (m_bRecordAudio && mix) {
    if (m_wndMask.GetSafeHwnd() && m_wndMask.IsWindowVisible()) m_wndMask.ShowWindow(SW_HIDE);
    // Set before the thread starts, so that it cannot overwrite a state the worker has already
    // set.
    m_nJobState = kJobMixChosen;
    m_worker = std::thread([this] { MixAndMuxThread(); });
  } else {
    m_nJobState = kJobMove;
    m_worker = std::thread([this] { MoveThread(); });
  }
}

bool CTranscribe::SaveElsewhere() {
  const VideoParams* video = m_settings.m_pVideoParams;
  // Only a failed job leaves the temporary files in place for another attempt.
  if (m_nJobState != kJobFailed || !video || !Exists(video->m_strTempVideo.Get())) return false;
  // The failure message is posted shortly before the worker ends, so it may still be removing its
  // AAC file.
  if (m_worker.joinable()) m_worker.join();
  CString output;
  if (ChooseOutput(&output) != IDOK || output.IsEmpty()) return false;
  StartFinishing(output);
  return true;
}

CString CTranscribe::DescribeFailure() const {
  const CString output = m_settings.m_strOutputPath.Get();
  if (output.IsEmpty()) return CString();  // the error box has said so
  // The folder is checked afresh, and a problem found there is told in preference to the general
  // message.
  const CString problem = FolderProblem(CFolderCheck::FolderOf(output));
  if (!problem.IsEmpty()) return problem;
  return Text(u"IDS_MESSAGE_SAVE_FAILED_AS", u"The recording could not be saved as:") + u"\n" + output;
}

// Renames the temporary files where they lie, to names that the leftover tests do not match, so
// the destructor's cleanup passes them by. Returns the text for the user, or an empty string if
// nothing was moved.
CString CTranscribe::KeepRecording() {
  const CString stem = Text(u"IDS_STATIC_TRANSCRIBE_SAVE_DEFAULT_NAME", u"Capture");
  CString folder;
  CString kept;
  VideoParams* video = m_settings.m_pVideoParams;
  AudioParams* audio = m_settings.m_pAudioParams;
  // Named after the recording's time stamp: "~temp-STAMP.mp4" is kept as "<stem>-STAMP.mp4".
  auto keepFile = [&](CRecordString& file, const CString& suffix) {
    const CString path = file.Get();
    if (path.IsEmpty() || !Exists(path)) return;
    const CString name = path.Mid(LastSeparator(path) + 1);
    const int dash = name.Find(u'-');
    // In "~temp-STAMP.mp4" the first hyphen is at 5, so the stamp is the 16 characters from 6. A
    // name without a stamp gets the word "recording" instead.
    CString stamp = dash >= 0 && TimeStampAt(name, dash + 1) ? name.Mid(dash + 1, 16) : CString(u"recording");
    folder = FolderOf(path);
    const CString target = FreeName(folder, stem + u"-" + stamp, suffix);
    if (MoveFileExW(path, target, 0)) {
      // The record follows the file to its new name, so later lookups still find it.
      file = target;
      // Only the first file kept is named to the user, and the video is tried before the sounds.
      if (kept.IsEmpty()) kept = target.Mid(LastSeparator(target) + 1);
    }
  };
  if (video) keepFile(video->m_strTempVideo, u".mp4");
  if (audio) {
    keepFile(audio->m_strMicrophoneFile, u"-microphone.wav");
    keepFile(audio->m_strSystemAudioFile, u"-system-audio.wav");
  }
  if (kept.IsEmpty()) return CString();
  while (folder.GetLength() > 1 && LastSeparator(folder) == folder.GetLength() - 1) folder = folder.Left(folder.GetLength() - 1);
  return Text(u"IDS_MESSAGE_RECORDING_KEPT", u"The recording was not saved. It is kept in:") + u"\n" + folder +
         u"\n" + kept;
}

bool CTranscribe::HasEndedByItself() const {
  const VideoParams* video = m_settings.m_pVideoParams;
  // True while the recorder has gone to its stop state but nobody here has stopped it; after
  // StopLibraries it is false again.
  return !m_bStopped && m_bVideoStarted && video && video->m_nState.load() == kRecordStop;
}

// Returns true when a playable video is left. m_bStopped is then still 0, so StopAndSave can go on
// to save it, and m_bEndedByItself makes a cancel there keep the files.
bool CTranscribe::StopEndedRecording(CString* why) {
  m_bEndedByItself = 1;
  // Has to come before the switch, which reads the result that the wait returns.
  StopLibraries();
  KillClock();
  CString temp = m_settings.m_strTempFolder.Get();
  while (temp.GetLength() > 1 && LastSeparator(temp) == temp.GetLength() - 1) temp = temp.Left(temp.GetLength() - 1);
  const CString problem = FolderProblem(temp);
  CString text;
  switch (m_nVideoResult) {
    case kGrabcoreOldVfw:
      text = Text(u"IDS_MESSAGE_RECORD_OLD_VFW", u"The video compressor is too old.");
      break;
    case kGrabcoreNoEncoder:
      text = Text(u"IDS_MESSAGE_RECORD_NO_ENCODER", u"No video encoder could be found.");
      break;
    default:
      // A problem with the folder explains more than the result code, so it goes before a refused
      // encoder and the general write failure.
      if (!problem.IsEmpty()) {
        text = problem;
      } else if (m_nVideoResult == kGrabcoreEncoderRefused) {
        text = Text(u"IDS_MESSAGE_RECORD_ENCODER_REFUSED", u"The video encoder refused the region or frame rate.");
      } else {
        text = Text(u"IDS_MESSAGE_RECORD_WRITE_FAILED", u"The video could not be written in:") + u"\n" + temp;
      }
      break;
  }
  if (why) *why = text;
  const VideoParams* video = m_settings.m_pVideoParams;
  if (video && HasPicture(video->m_strTempVideo.Get())) return true;
  // Nothing was recorded: nothing is saved, kept or asked about.
  m_bStopped = 1;
  DeleteTemporaryFiles();
  return false;
}

// Lists the temporary folder, matches sounds to videos by time stamp, and saves each video with a
// picture, with its sound where there is any. Returns a message naming the first one saved, or an
// empty string when nothing was rescued.
CString CTranscribe::RescueLeftovers(const CString& tempFolder, const CString& outputFolder, const CString& stem) {
  CString folder = tempFolder;
  if (folder.IsEmpty()) return CString();
  if (LastSeparator(folder) != folder.GetLength() - 1) folder += u"/";
  struct Video {
    CString path;
    long long stamp;
    bool pieces;
  };
  struct Sound {
    CString path;
    long long stamp;
    bool taken;
  };
  std::vector<Video> videos;
  std::vector<Sound> sounds;
  std::vector<long long> busy;  // the stamps of recordings still being written
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(folder + u"*", &found);
  if (find == INVALID_HANDLE_VALUE) return CString();
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const CString name(found.cFileName);
    long pid = 0;
    if (IsPiecesLeftover(name, &pid)) {
      // If the writer still runs, the pieces belong to a live recording: only the stamp is noted,
      // so that its sound files are left alone too.
      if (ProcessRuns(pid)) busy.push_back(StampSeconds(name, 7));
      else videos.push_back({folder + name, StampSeconds(name, 7), true});
    } else if (IsVideoLeftover(name) && name.Right(4) == u".mp4") {
      // Only .mp4 videos get here; an .avi leftover matches no branch. The stamp begins at 6, one
      // earlier than in the other two kinds of name.
      videos.push_back({folder + name, StampSeconds(name, 6), false});
    } else if (IsAudioLeftover(name)) {
      sounds.push_back({folder + name, StampSeconds(name, 7), false});
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // The sound files of a recording are named a moment after its video, by their own clock.
  auto near = [](long long sound, long long video) { return sound >= video - 1 && sound <= video + 3; };
  // For a video stamped at second 10, sounds from 9 to 13 belong to it. Those of a live recording
  // are marked as taken, so no video below claims or deletes them.
  for (Sound& sound : sounds)
    for (long long stamp : busy)
      if (near(sound.stamp, stamp)) sound.taken = true;
  // Oldest first, so that the numbers in the new names follow the order of recording, and a sound
  // near two videos goes to the earlier one.
  std::sort(videos.begin(), videos.end(), [](const Video& a, const Video& b) { return a.stamp < b.stamp; });

  CString saved, savedFolder;
  int count = 0;
  for (const Video& video : videos) {
    std::vector<CString> audio;
    for (Sound& sound : sounds)
      if (!sound.taken && near(sound.stamp, video.stamp)) {
        // Marked whatever its size, so that no later video looks at it again.
        sound.taken = true;
        // A file without sound in it (the program ended before any was written) adds nothing.
        if (FileBytes(sound.path) > 44) audio.push_back(sound.path);
        else DeleteIfExists(sound.path);
      }
    CString whole = video.path;
    // In "/t/.~temp-S.mp4.part7" the last separator is at 2 and ".mp4.part" at 11, so 7 characters
    // from 4 are taken: "~temp-S".
    if (video.pieces) {
      // "<folder>.~temp-STAMP.mp4.partPID" is made whole as "<folder>~temp-STAMP.mp4".
      whole = FreeName(folder, video.path.Mid(LastSeparator(video.path) + 2, video.path.Find(u".mp4.part") -
                                                                                 LastSeparator(video.path) - 2),
                       u".mp4");
      // A failure empties the name, which sends the entry into the branch below that deletes its
      // files.
      if (!QELVE::MakeRecordingWhole(video.path.GetString(), whole.GetString())) whole.Empty();
    }
    if (whole.IsEmpty() || !HasPicture(whole)) {
      // Nothing of it can be played: no picture was recorded.
      DeleteIfExists(video.path);
      if (!whole.IsEmpty()) DeleteIfExists(whole);
      for (const CString& a : audio) DeleteIfExists(a);
      continue;
    }
    // The pieces go only now, after the file made from them has proved to hold a picture.
    if (video.pieces) DeleteIfExists(video.path);
    // The output folder comes first; if it has a problem the video stays in the temporary folder,
    // but under a name that no cleanup matches.
    CString target = CFolderCheck::Check(outputFolder, FileBytes(whole)) == CFolderCheck::kFine
                         ? NextOutputName(outputFolder, stem)
                         : NextOutputName(tempFolder, stem);
    bool ok;
    if (audio.empty()) {
      // Without sound a move is enough; the flag allows it to become a copy when the folders are
      // on different volumes.
      ok = MoveFileExW(whole, target, MOVEFILE_COPY_ALLOWED) != FALSE;
    } else {
      std::vector<std::u16string> inputs;
      // As the save mixes them: the system audio first.
      std::sort(audio.begin(), audio.end(), [](const CString& a, const CString& b) {
        // Comparing the two truth values with > puts true, the system audio, in front.
        return (a.Find(u"-sys") >= 0) > (b.Find(u"-sys") >= 0);
      });
      for (const CString& a : audio) inputs.emplace_back(a.GetString());
      CString aac;
      aac.Format(u"%s_%d.aac", FolderOf(target).GetString(), static_cast<int>(GetTickCount()));
      // The sources are deleted only after both steps have worked, since the fallback below still
      // needs them.
      ok = MixRecordedAudio(inputs, aac, nullptr) && MuxRecording(whole, aac, target, nullptr);
      DeleteIfExists(aac);
      if (ok) {
        DeleteIfExists(whole);
        for (const CString& a : audio) DeleteIfExists(a);
      }
    }
    if (!ok) {
      // Kept as it is, under names no cleanup removes.
      DeleteIfExists(target);
      // The stamp starts 7 past the last separator: one for the separator itself and 6 for
      // "~temp-".
      const CString keptStem = stem + u"-" + whole.Mid(LastSeparator(whole) + 7, 16);
      target = FreeName(folder, keptStem, u".mp4");
      // If even this move fails, the files keep their old names and the recording is not counted.
      if (!MoveFileExW(whole, target, 0)) continue;
      for (const CString& a : audio)
        MoveFileExW(a, FreeName(folder, keptStem, a.Find(u"-sys") >= 0 ? u"-system-audio.wav" : u"-microphone.wav"), 0);
    }
    ++count;
    if (saved.IsEmpty()) {
      saved = target.Mid(LastSeparator(target) + 1);
      savedFolder = target.Left(LastSeparator(target));
    }
  }
  if (!count) return CString();
  CString text = AppString(u"OrvaneCapture", u"IDS_MESSAGE_RECORDING_RESCUED",
                           u"A recording was not saved when the program ended. It is now in:");
  text += u"\n" + savedFolder + u"\n" + saved;
  if (count > 1) {
    // The first recording is named in full and the others are only counted, so 3 rescued ones end
    // with "and 2 more".
    CString more;
    more.Format(AppString(u"OrvaneCapture", u"IDS_MESSAGE_RECORDING_RESCUED_MORE", u" and %d more").GetString(),
                count - 1);
    text += more;
  }
  return text;
}

void CTranscribe::Post(WPARAM kind) {
  HWND target = m_pMainDlg ? m_pMainDlg->GetSafeHwnd() : nullptr;
  // Posted, not sent, so the worker never waits for the dialog. The message carries the address of
  // m_nPercent, which is valid only while this object lives.
  if (target) ::PostMessageW(target, WM_RECORD_PROGRESS, kind, reinterpret_cast<LPARAM>(&m_nPercent));
}

void CTranscribe::SetPercent(int percent) {
  // Late or repeated values post nothing, so the progress shown cannot go backwards.
  if (percent <= m_nPercent) return;
  m_nPercent = percent;
  Post(kProgress);
}

DWORD CALLBACK CTranscribe::MoveProgressRoutine(LARGE_INTEGER total, LARGE_INTEGER transferred, LARGE_INTEGER,
                                                LARGE_INTEGER, DWORD, DWORD reason, HANDLE, HANDLE, LPVOID data) {
  auto* self = static_cast<CTranscribe*>(data);
  if (reason != CALLBACK_STREAM_SWITCH) {
    // An empty file has no share to compute and counts as fully moved.
    int percent = total.QuadPart > 0 ? static_cast<int>(transferred.QuadPart * 100.0 / total.QuadPart) : 100;
    self->SetPercent(percent);
  }
  // Cancelling makes the move return false, and MoveThread then finds the cancel in m_nJobState.
  return self->ShouldContinue() ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
}

// The only step that touches an existing file of the chosen name, taken once the new one is
// complete.
bool CTranscribe::PutOutputInPlace() {
  return MoveFileExW(m_strPartialPath, m_settings.m_strOutputPath.Get(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

void CTranscribe::MoveThread() {
  const CString video = m_settings.m_pVideoParams->m_strTempVideo.Get();
  bool moved = !video.IsEmpty() &&
               MoveFileWithProgressW(video, m_strPartialPath, MoveProgressRoutine, this, MOVEFILE_COPY_ALLOWED);
  // The state is tested again because a cancel can arrive after the last progress call.
  if (moved && m_nJobState != kJobCancelRequested && PutOutputInPlace()) {
    SetPercent(100);
    Finish(kJobSaved);
    return;
  }
  // A video that was moved but not put in place goes back where it was recorded, or, where it
  // cannot, stays the recording where it is.
  if (moved && !Exists(video) && !MoveFileExW(m_strPartialPath, video, MOVEFILE_COPY_ALLOWED))
    m_settings.m_pVideoParams->m_strTempVideo = m_strPartialPath;
  // After a failure the recording must survive for another attempt. If it could not go back, its
  // record now names the partial file, and Finish compares the two paths so as not to delete it.
  Finish(m_nJobState == kJobCancelRequested ? kJobCancelled : kJobFailed);
}

// Used by the worker with itself as callback and by RescueLeftovers with none. The callers use the
// AAC file as soon as this returns.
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
  // Released only after Run, which works from it.
  option->Release();
  return ok;
}

// Both input files stay as they are; deleting them is left to the callers.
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

// Runs on the worker thread: sound into one AAC file, then video and AAC into the partial file,
// then the final name. Each way out calls Finish exactly once, and ok turns false when the mix has
// already ended the job.
void CTranscribe::MixAndMuxThread() {
  CString aac;
  const AudioParams* audio = m_settings.m_pAudioParams;
  bool ok = true;
  if (m_bSystemAudio || m_bMicrophone) {
    std::vector<std::u16string> inputs;
    // System audio goes in first, the order that RescueLeftovers follows as well.
    if (m_bSystemAudio && !audio->m_bSystemAudioUnusable) inputs.emplace_back(audio->m_strSystemAudioFile.GetString());
    if (m_bMicrophone) inputs.emplace_back(audio->m_strMicrophoneFile.GetString());
    // Lies in the output folder under a name made from the tick count, such as "/v/_5000.aac".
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
    // From here OnProgress counts in the upper half.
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

// Ends a job: the files are put in order first and the message is posted last, so the dialog finds
// everything settled when it reacts.
void CTranscribe::Finish(int code) {
  m_nJobState = code;
  // These two codes begin a job rather than end it, so they only reset the percentage and post
  // nothing.
  if (code == kJobMove || code == kJobMixChosen) {
    m_nPercent = 0;
    return;
  }
  WPARAM kind;
  if (code == kJobCancelled) {
    DeleteIfExists(m_strPartialPath);
    kind = kProgressCancelled;
  } else if (code == kJobFailed) {
    // The recording stays where it was written: the main dialog offers the save dialog again.
    if (m_strPartialPath != m_settings.m_pVideoParams->m_strTempVideo.Get()) DeleteIfExists(m_strPartialPath);
    Post(kProgressFailed);
    return;
  } else if (code == kJobSaved) {
    g_strLastRecording = m_settings.m_strOutputPath.Get();
    kind = kProgressSaved;
  } else {
    return;
  }
  // Reached after a save or a cancel only. After a plain move the video is already gone, which
  // DeleteIfExists accepts.
  DeleteTemporaryFiles();
  Post(kind);
}

// The callers have stopped the libraries first or never started them. The names stay in the
// records, so calling it twice does no harm.
void CTranscribe::DeleteTemporaryFiles() {
  if (VideoParams* video = m_settings.m_pVideoParams) DeleteIfExists(video->m_strTempVideo.Get());
  if (AudioParams* audio = m_settings.m_pAudioParams) {
    DeleteIfExists(audio->m_strMicrophoneFile.Get());
    DeleteIfExists(audio->m_strSystemAudioFile.Get());
  }
}

// Nulls each pointer after the delete, so the destructor may call it again after DeleteRecording.
void CTranscribe::FreeRecords() {
  delete m_settings.m_pAudioParams;
  m_settings.m_pAudioParams = nullptr;
  if (m_settings.m_pVideoParams) {
    // The critical section lies inside the record and must go before its memory does.
    DeleteCriticalSection(&m_settings.m_pVideoParams->m_cs);
    delete m_settings.m_pVideoParams;
    m_settings.m_pVideoParams = nullptr;
  }
}

// Asks only while a recording is still open; once stopped, closing needs no answer.
bool CTranscribe::CanClose() { return m_bStopped ? true : DeleteRecording(); }

// Pauses while the question is open and, on a refusal, resumes only if the pause was made here.
// True means that the recording and its records are gone, so later code has to expect null
// records.
bool CTranscribe::DeleteRecording() {
  bool pausedHere = false;
  if (!g_bRecordingPaused) {
    TogglePause();
    pausedHere = true;
  }
  if (AskDelete() == IDOK) {
    KillClock();
    m_bStopped = 1;
    // The recorders must let go of their files before these are deleted.
    StopLibraries();
    WaitWithCursor(500, false);
    DeleteTemporaryFiles();
    if (m_wndMask.GetSafeHwnd()) m_wndMask.ShowWindow(SW_HIDE);
    // The worker uses the records that the next call frees.
    if (m_worker.joinable()) m_worker.join();
    FreeRecords();
    return true;
  }
  if (pausedHere && g_bRecordingPaused) TogglePause();
  return false;
}

}  // namespace Capture
