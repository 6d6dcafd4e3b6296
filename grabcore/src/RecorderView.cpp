// The recorder: initialisation, the record thread and its pacing, the GDI capture with the
// pointer, the frame bitmap and the encoder feed, and the temporary file name.
#include "RecorderView.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "afxwin.h"

namespace {

bool FileExists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

CRecorderView::~CRecorderView() {
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);  // its code is about to go with the library
    CloseHandle(m_hThread);
  }
  if (m_hExitRecordVideo) CloseHandle(m_hExitRecordVideo);
  if (m_hSleep) CloseHandle(m_hSleep);
  ReleaseFrameMemory();
  SafeRelease(m_pLastFrame);
  SafeRelease(m_pContext);
  SafeRelease(m_pDevice);
  delete m_pCaptionBitmap;
  delete m_pTimeStampBitmap;
  delete m_pWatermarkBitmap;
}

void CRecorderView::Init(RecorderSettings* settings) {
  m_pSettings = settings;
  m_hExitRecordVideo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_hSleep = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  MakeTempFileName();
  m_bStarted = 0;
  m_bUseDxgi = 0;
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayOrientation == DMDO_DEFAULT)
    m_bUseDxgi = InitDxgiCapture();
}

bool CRecorderView::Start() {
  // Started before the call returns, so that a wait right after it waits for the thread.
  m_bStarted = 1;
  m_bRunning = true;
  CWinThread* thread = AfxBeginThread(&CRecorderView::RecordVideoThread, this, THREAD_PRIORITY_NORMAL, 0,
                                      CREATE_SUSPENDED);
  if (!thread) {
    m_bRunning = false;
    m_bStarted = 0;
    return false;
  }
  // Kept to wait for the thread's very end: it runs this library's code until it has returned.
  if (m_hThread) CloseHandle(m_hThread);
  m_hThread = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread->m_hThread, GetCurrentProcess(), &m_hThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  thread->ResumeThread();
  return true;
}

void CRecorderView::WaitForThread() {
  if (m_bStarted.load() && m_hExitRecordVideo) WaitForSingleObject(m_hExitRecordVideo, INFINITE);
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
}

void CRecorderView::Pause(DWORD ms) {
  if (ms) WaitForSingleObject(m_hSleep, ms);
}

POINT CRecorderView::RegionOrigin() const {
  VideoParams& v = Video();
  EnterCriticalSection(&v.m_cs);
  POINT origin = {v.m_nX, v.m_nY};
  LeaveCriticalSection(&v.m_cs);
  return origin;
}

UINT CRecorderView::RecordVideoThread(LPVOID parameter) {
  auto* self = static_cast<CRecorderView*>(parameter);
  self->m_bStarted = 1;
  RecorderSettings& s = *self->m_pSettings;
  VideoParams& v = self->Video();
  auto finish = [self](int32_t result) {
    self->m_nResult = result;
    // A recording that failed has ended: the host, which polls the state word, learns of it now.
    if (result != kGrabcoreDone) self->Stop();
    self->m_bRunning = false;
    SetEvent(self->m_hExitRecordVideo);
    return 0u;
  };
  // The version of Video for Windows, from its library's export number 2.
  typedef DWORD(WINAPI * VersionProc)();
  DWORD version = 0;
  if (HMODULE vfw = LoadLibraryW(u"msvfw32.dll")) {
    if (auto proc = reinterpret_cast<VersionProc>(reinterpret_cast<void (*)()>(GetProcAddress(vfw, MAKEINTRESOURCEA(2)))))
      version = proc();
    FreeLibrary(vfw);
  }
  if ((version >> 16) < 0x010A) return finish(kGrabcoreOldVfw);
  if (!s.m_bUseEncoder) {
    const bool written = self->WriteAviFile() != 0;
    GrabcoreTrace(u"Mx_Debug: pRecorder->m_hExitRecordVideo \n\n");
    return finish(written ? kGrabcoreDone : kGrabcoreWriteFailed);
  }
  if (v.m_nHeight & 1) v.m_nHeight += 1;
  // The recording, sound and picture, begins now, not once the encoder has opened: the first
  // picture stands for the time the encoder takes to open.
  self->StartFrameClock();
  self->m_pEncoder = s.m_pEncoder;
  if (!self->m_pEncoder) return finish(kGrabcoreNoEncoder);
  QELVE::QELVEEncoderOption* option = QELVE::CreateEncoderOption();
  QELVE::QELVEVideoStreamInfo* input = QELVE::CreateVideoStreamInfo();
  QELVE::QELVEVideoStreamInfo* output = QELVE::CreateVideoStreamInfo();
  option->SetInputStreamInfo(input);
  option->SetOutputStreamInfo(output);
  option->SetOutputPath(v.m_strTempVideo.GetString());
  option->SetOptionA(0);
  option->SetOptionB(1);
  option->SetUseGPU(v.m_bUseGPU != 0);
  option->SetGPUType(v.m_nGPUType);
  input->SetBitRate(0);
  input->SetFrameRate((double)v.m_nFrameRate);
  input->SetCodec(QELVE::CodecRawVideo);
  input->SetWidth(v.m_nWidth);
  input->SetHeight(v.m_nHeight);
  input->SetFrameWidth(v.m_nWidth);
  input->SetFrameHeight(v.m_nHeight);
  input->SetPixelFormat(QELVE::PixelFormatBGRA);
  output->SetBitRate(4000000);
  output->SetFrameRate((double)v.m_nFrameRate);
  output->SetCodec(QELVE::CodecH264);
  output->SetEncodeOption(13);
  output->SetWidth(v.m_nWidth);
  output->SetHeight(v.m_nHeight);
  output->SetFrameWidth(v.m_nWidth);
  output->SetFrameHeight(v.m_nHeight);
  auto releaseInfos = [&] {
    output->Release();
    input->Release();
    option->Release();
  };
  if (!self->m_pEncoder->Open(option)) {
    // The block handed its reference over: it goes on this way out too.
    SafeRelease(self->m_pEncoder);
    releaseInfos();
    return finish(kGrabcoreEncoderRefused);
  }
  self->m_pSample = QELVE::CreateVideoSample(v.m_nWidth, v.m_nHeight, 32, 0);
  bool written = false;
  if (self->m_pSample) {
    written = self->RecordVideo() != 0;
  } else {
    self->m_pEncoder->Finish();  // the file it opened is closed, empty
  }
  SafeRelease(self->m_pSample);
  SafeRelease(self->m_pEncoder);
  releaseInfos();
  GrabcoreTrace(u"Mx_Debug: pRecorder->m_hExitRecordVideo \n\n");
  return finish(written ? kGrabcoreDone : kGrabcoreWriteFailed);
}

int CRecorderView::RecordVideo() {
  VideoParams& v = Video();
  if (!BeginRecordState()) return 1;
  m_bWriteFailed = false;
  // Whole milliseconds per frame that add up to the rate (33, 33, 34 at 30 frames a second), so
  // that the frames' times fall one to each of the encoder's frame slots.
  const int64_t fps = v.m_nFrameRate;
  int64_t frame = 0;
  while (v.m_nState.load() != kRecordStop && !m_bWriteFailed) {
    try {
      const DWORD interval = fps > 0 ? (DWORD)((frame + 1) * 1000 / fps - frame * 1000 / fps) : 33;
      ++frame;
      m_nFrameTick = (int64_t)GetTickCount64();
      if (m_bUseDxgi)
        CaptureDxgiFrame();
      else
        CaptureGdiFrame(false);
      DWORD spent = GetTickCount() - (DWORD)m_nFrameTick;
      if (spent > 10000) GrabcoreTrace(u"MX_DEBUG: SOS:::::\n\n");
      if (spent < interval) Pause(interval - spent);
    } catch (...) {
      GrabcoreTrace(u"XXXXXXXXXXXXXXX\n\n");
    }
    // The paused span itself is taken off the frame times by TogglePause.
    while (v.m_nState.load() == kRecordPaused) Pause(50);
  }
  if (m_bWriteFailed) {
    // The encoder refused a frame (the disk is full, say): the recording ends here, and what
    // it took before stays in the file.
    Stop();
  } else {
    HoldLastPicture();
  }
  const bool finished = m_pEncoder->Finish();
  FreeFrameDib();
  if (m_bWriteFailed || !finished) return 0;
  GrabcoreTrace(u"Mx_Debug:CRecorderView::RecordVideo: Success end\n");
  return 1;
}

bool CRecorderView::BeginRecordState() {
  VideoParams& v = Video();
  {
    // Recording begins only from idle: a stop (or anything else) the host made first stays. A
    // pause the host made while the encoder opened holds the first frame back until the resume.
    std::lock_guard<std::mutex> hold(m_clockLock);
    m_nFrameTick = m_nLastFrameTime = -1;
    int32_t idle = kRecordIdle;
    if (!v.m_nState.compare_exchange_strong(idle, m_bPausedBeforeStart ? kRecordPaused : kRecordRunning) &&
        idle == kRecordStop)
      return false;
  }
  while (v.m_nState.load() == kRecordPaused) Pause(50);
  return true;
}

void CRecorderView::StartFrameClock() {
  // Time 0 of the picture and of the sound; a pause made from here on is taken off.
  std::lock_guard<std::mutex> hold(m_clockLock);
  m_nFirstFrameTick = std::max<int64_t>(1, (int64_t)GetTickCount64());
  RecordSetFirstFrameTick(*m_pSettings, m_nFirstFrameTick);
}

int64_t CRecorderView::FrameTime() {
  std::lock_guard<std::mutex> hold(m_clockLock);
  // The first picture is shown from time 0: it stands for the time before it.
  if (m_nLastFrameTime < 0) return 0;
  return std::max<int64_t>(0, m_nFrameTick - m_nFirstFrameTick - m_nPausedMs);
}

void CRecorderView::Stop() {
  std::lock_guard<std::mutex> hold(m_clockLock);
  if (Video().m_nState.exchange(kRecordStop) != kRecordStop) m_nStopTick = (int64_t)GetTickCount64();
}

void CRecorderView::HoldLastPicture() {
  // The sound lasts until the stop (or the pause the stop came in): the last picture stays on
  // screen until then, also when the last frame came late on a loaded machine.
  int64_t end = 0;
  {
    std::lock_guard<std::mutex> hold(m_clockLock);
    const int64_t stop = m_nPausedAt ? std::max(m_nPausedAt, m_nFirstFrameTick) : m_nStopTick;
    if (m_nFirstFrameTick <= 0 || m_nLastFrameTime < 0 || stop <= 0) return;
    end = stop - m_nFirstFrameTick - m_nPausedMs;
  }
  const int64_t fps = Video().m_nFrameRate > 0 ? Video().m_nFrameRate : 30;
  const int64_t held = end - 1000 / fps;  // the frame that lasts until the end
  if (held <= m_nLastFrameTime || !m_pSample) return;
  m_pSample->SetTime((double)held / 1000.0);
  if (!m_pEncoder->WriteSample(0, m_pSample)) m_bWriteFailed = true;
}

void CRecorderView::TogglePause() {
  std::lock_guard<std::mutex> hold(m_clockLock);
  std::atomic<int32_t>& state = Video().m_nState;
  int32_t now = state.load();
  // Only 1 and 2 toggle; a stop that comes in between wins. Before the record thread has begun
  // (the encoder opens) the pause is kept for it.
  while ((now == kRecordRunning || now == kRecordPaused) &&
         !state.compare_exchange_weak(now, now == kRecordRunning ? kRecordPaused : kRecordRunning)) {
  }
  if (now == kRecordIdle) {
    m_bPausedBeforeStart = !m_bPausedBeforeStart;
    now = m_bPausedBeforeStart ? kRecordRunning : kRecordPaused;  // as if it had toggled
  }
  const int64_t tick = (int64_t)GetTickCount64();
  if (now == kRecordRunning) {
    m_nPausedAt = tick;
  } else if (now == kRecordPaused && m_nPausedAt) {
    // Only time after the first frame was ever on the frames' clock.
    const int64_t from = std::max(m_nPausedAt, m_nFirstFrameTick);
    if (m_nFirstFrameTick > 0 && tick > from) m_nPausedMs += tick - from;
    m_nPausedAt = 0;
  }
}

void CRecorderView::Encode(BYTE* pixels, int64_t time) {
  RecorderSettings& s = *m_pSettings;
  VideoParams& v = Video();
  if (s.m_bFrameCallback && s.m_pfnFrameCallback)
    s.m_pfnFrameCallback(pixels, v.m_nWidth, v.m_nHeight, 32, s.m_pFrameCallbackUser);
  int length = v.m_nWidth * 4 * v.m_nHeight;
  if (pixels != m_pSample->GetBuffer()) std::memcpy(m_pSample->GetBuffer(), pixels, (size_t)length);
  m_pSample->SetDataRange(0, length);
  m_pSample->SetTime((double)time / 1000.0);
  if (!m_pEncoder->WriteSample(0, m_pSample)) {
    m_bWriteFailed = true;
    return;
  }
  m_nLastFrameTime = time;
}

BITMAPINFOHEADER* CRecorderView::CaptureGdiFrame(bool forAvi) {
  RecorderSettings& s = *m_pSettings;
  VideoParams& v = Video();
  ULONGLONG began = GetTickCount64();
  m_hScreenDC = GetDC(nullptr);
  m_hMemDC = CreateCompatibleDC(m_hScreenDC);
  m_hFrameBitmap = CreateCompatibleBitmap(m_hScreenDC, v.m_nWidth, v.m_nHeight);
  m_hOldBitmap = SelectObject(m_hMemDC, m_hFrameBitmap);
  POINT origin = RegionOrigin();
  GrabcoreTrace(u"Mx_Debug: dwTSBeforeBitBlt %d ms\n\n", (int)(GetTickCount64() - began));
  BitBlt(m_hMemDC, v.m_nDstX, v.m_nDstY, v.m_nWidth, v.m_nHeight, m_hScreenDC, origin.x, origin.y, SRCCOPY | CAPTUREBLT);
  GrabcoreTrace(u"Mx_Debug: dwTSBeforeCursor %d ms\n\n", (int)(GetTickCount64() - began));
  DrawCursor(m_hMemDC, origin.x, origin.y);
  if (s.m_caption.m_bEnabled) DrawCaptionGdi(m_hMemDC);
  if (s.m_bTimeStamp) DrawTimeStampGdi(m_hMemDC);
  if (s.m_watermark.m_bEnabled) DrawWatermarkGdi(m_hMemDC);
  if (s.m_bDrawOverlayImage) DrawImageOverlayGdi(m_hMemDC);
  GrabcoreTrace(u"Mx_Debug: dwTSBeforeGetBitmapInfoHeader %d ms\n\n", (int)(GetTickCount64() - began));
  BITMAPINFOHEADER* header = GetBitmapInfoHeader(m_hFrameBitmap, forAvi);
  ReleaseDC(nullptr, m_hScreenDC);
  SelectObject(m_hMemDC, m_hOldBitmap);
  DeleteDC(m_hMemDC);
  DeleteObject(m_hFrameBitmap);
  m_hScreenDC = m_hMemDC = nullptr;
  m_hOldBitmap = m_hFrameBitmap = nullptr;
  return header;
}

void CRecorderView::DrawCursor(HDC memDC, int left, int top) {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetCursorInfo(&info) || info.flags != CURSOR_SHOWING) return;
  HCURSOR cursor = info.hCursor ? info.hCursor : GetCursor();
  if (!cursor) return;
  // The hot spot goes on the pointer, in the size the cursor is drawn at (the default size).
  POINT hot = {0, 0};
  ICONINFO icon{};
  if (GetIconInfo(cursor, &icon)) {
    BITMAP mask{};
    GetObjectW(icon.hbmMask, sizeof(mask), &mask);
    int width = mask.bmWidth, height = icon.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    const int drawn = 32;
    hot.x = width > 0 ? MulDiv((int)icon.xHotspot, drawn, width) : 0;
    hot.y = height > 0 ? MulDiv((int)icon.yHotspot, drawn, height) : 0;
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
  }
  VideoParams& v = Video();
  DrawIconEx(memDC, info.ptScreenPos.x - left - hot.x + v.m_nDstX, info.ptScreenPos.y - top - hot.y + v.m_nDstY, cursor,
             0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}

BITMAPINFOHEADER* CRecorderView::GetBitmapInfoHeader(HBITMAP bitmap, bool forAvi) {
  BITMAP bm{};
  GetObjectW(bitmap, sizeof(bm), &bm);
  const int width = bm.bmWidth, height = bm.bmHeight;
  const DWORD imageSize = (DWORD)width * 4 * (DWORD)height;
  const size_t headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  // The encoder path reads the rows straight into the encoder's sample (the frame bitmap would
  // only carry them there); the AVI path keeps them in the frame bitmap for the writer.
  BITMAPINFOHEADER encoderInfo{};
  BITMAPINFOHEADER* info = &encoderInfo;
  BYTE* pixels = forAvi ? nullptr : m_pSample->GetBuffer();
  if (forAvi) {
    if (!AllocateFrameDib(headers + imageSize)) return nullptr;
    auto* file = reinterpret_cast<BITMAPFILEHEADER*>(g_pFrameDib);
    file->bfType = 0x4D42;
    file->bfSize = (DWORD)(headers + imageSize);
    file->bfReserved1 = file->bfReserved2 = 0;
    file->bfOffBits = (DWORD)headers;
    info = reinterpret_cast<BITMAPINFOHEADER*>(g_pFrameDib + sizeof(BITMAPFILEHEADER));
    pixels = g_pFrameDib + headers;
  }
  *info = BITMAPINFOHEADER{};
  info->biSize = sizeof(BITMAPINFOHEADER);
  info->biWidth = width;
  info->biHeight = -height;  // rows top-down
  info->biPlanes = bm.bmPlanes;
  info->biBitCount = 32;
  info->biCompression = BI_RGB;
  info->biSizeImage = imageSize;
  info->biXPelsPerMeter = info->biYPelsPerMeter = 3780;
  HDC dc = CreateCompatibleDC(m_hScreenDC);
  int rows = GetDIBits(dc, bitmap, 0, (UINT)height, pixels, reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows == 0) {
    FreeFrameDib();
    return nullptr;
  }
  if (forAvi) return info;
  Encode(pixels, FrameTime());
  return nullptr;
}

void CRecorderView::MakeTempFileName() {
  RecorderSettings& s = *m_pSettings;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  m_strTimeStamp.Format(u"%04d%02d%02d_%02d%02d_%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                        now.wSecond);
  const char16_t* extension = s.m_bUseEncoder ? u"mp4" : u"avi";
  CString folder = s.m_strTempFolder.Get();
  m_strTempPath.Format(u"%s/%s-%s.%s", folder.GetString(), u"~temp", m_strTimeStamp.GetString(), extension);
  if (FileExists(m_strTempPath)) {
    // A file of the name stays: the recording takes the first free suffixed name.
    crt_srand((unsigned)time(nullptr));
    do {
      m_strTempPath.Format(u"%s/%s-%s-%d.%s", folder.GetString(), u"~temp", m_strTimeStamp.GetString(), crt_rand(),
                           extension);
    } while (FileExists(m_strTempPath));
  }
  Video().m_strTempVideo = m_strTempPath;
}
