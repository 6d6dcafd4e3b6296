// The recorder of one load of the library: it names the temporary video, runs the record thread
// (capture through GDI or desktop duplication, pointer, overlays, frame callback, encoder or AVI
// file), and merges or moves the result.
//
// Threads: Init, Start and the merge run on the host's thread; everything between the start and
// the exit event runs on the record thread, which alone touches the encoder, the sample, the GDI
// working handles, the duplication and g_pFrameDib while it runs. They share
// VideoParams::m_nState (atomic) and, under VideoParams::m_cs, the region origin.
//
// Reads of the settings block: m_strTempFolder, m_strOutputPath, m_bRecordAudio, m_bUseEncoder,
// m_bDrawOverlayImage, m_bFrameCallback, m_pEncoder, the callback, the three overlay groups, and of
// the records the frame size and place, the AVI values, the frame rate, the GPU choice, the
// interleave values and the WAV files. Writes: VideoParams::m_strTempVideo, m_nState and an odd
// m_nHeight made even (encoder path).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "DesktopDuplicator.h"
#include "GrabcorePrivate.h"
#include "QelVideoEngine.h"
#include "Vfw.h"
#include "WinGdi.h"
#include "gdiplus.h"

class CRecorderView {
 public:
  CRecorderView() = default;
  ~CRecorderView();
  CRecorderView(const CRecorderView&) = delete;
  CRecorderView& operator=(const CRecorderView&) = delete;

  // The steps of InitVideoRecorder after the recorder is made current.
  void Init(RecorderSettings* settings);
  // Starts the record thread; false when it could not be started.
  bool Start();
  // Whether the record thread is running now.
  bool Running() const { return m_bRunning.load(); }
  // Returns once a started record thread has set its exit event and ended.
  void WaitForThread();
  // StopVideoRecorder: state 3, noting the time for the last picture.
  void Stop();
  // PauseVideoRecorder: toggles the state between recording and paused, noting the time of the
  // toggle so that the frames after a pause continue exactly where those before it ended.
  void TogglePause();

  static UINT RecordVideoThread(LPVOID recorder);
  // The capture loop of the encoder path: 1 when every frame and the file were written, 0 when
  // the encoder refused one (the loop then ends) or could not finish the file.
  int RecordVideo();
  // One GDI capture with pointer and overlays; forAvi gives the frame bitmap's info header
  // (null on failure), otherwise the frame is encoded inside and null is returned.
  BITMAPINFOHEADER* CaptureGdiFrame(bool forAvi);
  void DrawCursor(HDC memDC, int left, int top);
  BITMAPINFOHEADER* GetBitmapInfoHeader(HBITMAP bitmap, bool forAvi);
  void MakeTempFileName();

  // Desktop duplication.
  int InitDxgiCapture();
  void CaptureDxgiFrame();
  void EncodeDxgiFrame(ID3D11Texture2D* texture, int64_t time);

  // Overlays: GDI forms into the capture's memory DC, GDI+ forms into a 32-bit frame buffer.
  void DrawCaptionGdi(HDC dc);
  void DrawTimeStampGdi(HDC dc);
  void DrawWatermarkGdi(HDC dc);
  void DrawImageOverlayGdi(HDC dc);
  void DrawCaptionGdiPlus(BYTE* frame);
  void DrawTimeStampGdiPlus(BYTE* frame);
  void DrawWatermarkGdiPlus(BYTE* frame);

  // Video for Windows. WriteAviFile: 1 when the file was made and every frame written, else 0
  // (a failing write ends the loop; the frames before it stay in the file).
  int WriteAviFile();
  int MergeOrMove();
  bool MergeWithAudio(const CString& video, const CString& wav, const CString& output);
  bool MakeCompressOptions(AVICOMPRESSOPTIONS* options, PAVISTREAM stream);
  int GetCompressorList(CompressorList* list);

  RecorderSettings* m_pSettings = nullptr;
  int32_t m_nResult = 0;
  HDC m_hScreenDC = nullptr;
  HDC m_hMemDC = nullptr;
  HGDIOBJ m_hOldBitmap = nullptr;
  HBITMAP m_hFrameBitmap = nullptr;
  CString m_strTimeStamp;
  CString m_strTempPath;
  HANDLE m_hExitRecordVideo = nullptr;
  QELVE::QELVEEncoder* m_pEncoder = nullptr;
  QELVE::QELVEMediaSample* m_pSample = nullptr;
  std::atomic<int32_t> m_bStarted{0};
  int64_t m_nFrameTick = -1;  // record thread: when the present frame's capture began
  int64_t m_nLastFrameTime = -1;  // record thread: the last encoded frame's time (ms)
  bool m_bWriteFailed = false;    // record thread: the encoder refused a frame
  ID3D11Device* m_pDevice = nullptr;
  ID3D11DeviceContext* m_pContext = nullptr;
  CDesktopDuplicator m_duplicator;
  int32_t m_bUseDxgi = 0;
  POINT m_ptDxgiOrigin = {0, 0};
  Gdiplus::Bitmap* m_pCaptionBitmap = nullptr;
  Gdiplus::Bitmap* m_pTimeStampBitmap = nullptr;
  RECT m_rcCaption = {0, 0, 0, 0};
  RECT m_rcTimeStamp = {0, 0, 0, 0};
  Gdiplus::Bitmap* m_pWatermarkBitmap = nullptr;
  RECT m_rcWatermark = {0, 0, 0, 0};
  PointerInfo m_pointer;
  ID3D11Texture2D* m_pLastFrame = nullptr;

 private:
  VideoParams& Video() const { return *m_pSettings->m_pVideoParams; }
  POINT RegionOrigin() const;
  // Waits `ms` on the kernel clock (a test may drive it).
  void Pause(DWORD ms);
  // Idle to recording (or paused, then waits for the resume) as the record thread begins; false
  // when the host has stopped first.
  bool BeginRecordState();
  // The first frame's capture begins at m_nFrameTick: time 0, published in the settings block.
  void StartFrameClock();
  // The frame time in ms of a frame begun at m_nFrameTick, paused spans left out.
  int64_t FrameTime();
  void Encode(BYTE* pixels, int64_t time);
  // At the stop: the last encoded picture again where it must end for the video to last until
  // the stop (nothing when the frames reach it already).
  void HoldLastPicture();
  void BlendBitmap(Gdiplus::Bitmap* bitmap, const RECT& where, BYTE* frame);
  bool MakeTextBitmap(const CString& text, const LOGFONTW& font, int position, BOOL transparent, COLORREF textColor,
                      COLORREF bkColor, bool pathBounds, Gdiplus::Bitmap** bitmap, RECT* where);

  std::atomic<bool> m_bRunning{false};
  std::mutex m_clockLock;  // the five below and the state's start: the record thread and the host's pause
  int64_t m_nFirstFrameTick = -1;
  int64_t m_nPausedAt = 0;  // tick of the pause in force, 0 while recording
  int64_t m_nPausedMs = 0;  // paused time after the first frame
  bool m_bPausedBeforeStart = false;  // a pause made while the state was still idle
  int64_t m_nStopTick = 0;  // tick of the stop call
  HANDLE m_hThread = nullptr;  // the record thread, waited for before the library can go
  HANDLE m_hSleep = nullptr;  // never set: the record thread's timed waits
  bool m_bCaptionTried = false;
  bool m_bWatermarkTried = false;
};

// Where an overlay of w x h goes in a frame of frameWidth x frameHeight for a position 1-9
// (5 pixels from the edges; any other position: the top-left corner).
POINT GetOverlayPosition(int position, int w, int h, int frameWidth, int frameHeight);
// "YYYY-MM-DD HH:MM:SS".
CString FormatTimeStamp(const SYSTEMTIME& time);
// Blends `image` (straight-alpha B, G, R, A rows, `pitch` bytes apart) into the frame at
// `where`, each pixel weighted by its alpha x opacity / 100; the part outside the frame is left.
void BlendImage(BYTE* frame, int frameWidth, int frameHeight, const BYTE* image, int pitch, const RECT& where,
                int opacity);
