// The settings block of one recording, shared by the recorder (which fills it), Grabcore and
// Grabsound (which read it and write back the state word and the file names). All three are built
// from this one declaration; the layout is binding across the library boundary.
//
// Packing: natural alignment, no #pragma pack. The offsets the audio side relies on (strings at
// 0, 8 and 16, the webcam pair at 96, the caption record at 104, the watermark record at 232, the
// time-stamp fields from 272, the two time-stamp colours at 380; AudioParams of 64 bytes with its
// strings at 48 and 56) are exactly those of natural alignment. The caption's and the time
// stamp's colour pairs (at 220 and 380, both 4 mod 8) are two adjacent 4-byte COLORREFs that a
// writer may store as one 8-byte value; they are not 8-byte fields. Every offset is asserted below.
//
// Strings are CRecordString: one pointer wide, as the class library's string is on the platform
// the layout comes from, holding a CString the host and the libraries read and write alike.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "AfxString.h"
#include "QelVideoEngine.h"
#include "WinGdi.h"
#include "windows.h"

class CImage;

// A UTF-16 string one pointer wide: empty while null, else an owned CString. Copies are deep.
class CRecordString {
 public:
  CRecordString() = default;
  CRecordString(const CRecordString& other) { Assign(other.Get()); }
  CRecordString(const CString& text) { Assign(text); }
  CRecordString(LPCWSTR text) { Assign(CString(text)); }
  ~CRecordString() { delete m_p; }
  CRecordString& operator=(const CRecordString& other) {
    if (this != &other) Assign(other.Get());
    return *this;
  }
  CRecordString& operator=(const CString& text) {
    Assign(text);
    return *this;
  }
  CRecordString& operator=(LPCWSTR text) {
    Assign(CString(text));
    return *this;
  }

  const CString& Get() const {
    static const CString empty;
    return m_p ? *m_p : empty;
  }
  operator const CString&() const { return Get(); }
  LPCWSTR GetString() const { return Get().GetString(); }
  int GetLength() const { return m_p ? m_p->GetLength() : 0; }
  BOOL IsEmpty() const { return GetLength() == 0; }
  void Empty() {
    delete m_p;
    m_p = nullptr;
  }

 private:
  void Assign(const CString& text) {
    if (text.IsEmpty()) {
      Empty();
    } else if (m_p) {
      *m_p = text;
    } else {
      m_p = new CString(text);
    }
  }
  CString* m_p = nullptr;
};
static_assert(sizeof(CRecordString) == 8 && alignof(CRecordString) == 8);

// Called on Grabcore's record thread for every encoded frame: 32-bit B, G, R, X pixels, rows top
// down, width x 4 bytes apart, after the pointer and the overlays; what the callee leaves is encoded.
typedef void (*RecordFrameCallback)(BYTE* pixels, int width, int height, int bitsPerPixel, void* user);
// Called by the audio library; the host writes 1 when the recording's audio device has gone, else 0.
typedef void (*DeviceChangedCallback)(int32_t* gone, void* user);

// The state word: written whole by one side, polled by the other.
enum RecordState : int32_t { kRecordIdle = 0, kRecordRunning = 1, kRecordPaused = 2, kRecordStop = 3 };

struct VideoParams {
  std::atomic<int32_t> m_nState{kRecordIdle};  // RecordState
  int32_t m_nDstX = 0;                         // where the region lands in the frame
  int32_t m_nDstY = 0;
  int32_t m_nWidth = 0;   // frame size; the host makes the width even
  int32_t m_nHeight = 0;  // Grabcore makes an odd height even on the encoder path
  int32_t m_nX = 0;       // region origin on the screen; only under m_cs
  int32_t m_nY = 0;
  int32_t m_nAviQuality = 0;   // AVI path: compressor quality
  int32_t m_nAviInterval = 0;  // AVI path: capture interval in ms
  int32_t m_dwAviHandler = 0;  // AVI path: compressor FOURCC
  int32_t m_nAviScale = 0;     // AVI path: rate scale
  int32_t m_nAviRate = 0;      // AVI path: rate and key-frame interval
  int32_t m_nFrameRate = 0;    // encoder path: frames per second
  CRecordString m_strTempVideo;  // written by InitVideoRecorder
  int32_t m_bUseGPU = 0;
  int32_t m_nGPUType = 0;
  CRITICAL_SECTION m_cs{};  // guards m_nX and m_nY; the host initialises and deletes it
};

struct AudioParams {
  int32_t m_nDevice = -1;  // the microphone in the host's list; -1 none
  int32_t m_nChannels = 0;
  int32_t m_nBitsPerSample = 0;
  int32_t m_nSampleRate = 0;
  int32_t m_nInterleave = 0;          // Grabcore's AVI merge: interleave period
  int32_t m_bInterleaveInFrames = 0;  // 0: the period is in milliseconds
  int32_t m_bInterleave = 0;
  int32_t m_bSystemAudio = 0;
  int32_t m_bMicrophone = 0;
  int32_t m_bSystemAudioUnusable = 0;  // set by the audio library: leave the system-audio file out
  int32_t m_nAudioReserved = 0;
  CRecordString m_strMicrophoneFile;   // written by the audio library
  CRecordString m_strSystemAudioFile;  // written by the audio library
};

struct CaptionOverlay {
  int32_t m_bEnabled = 0;
  int32_t m_bBkTransparent = 0;  // 1: no background box
  int32_t m_nReserved = 0;
  int32_t m_nPosition = 1;  // 1-9, row by row from the top left
  CRecordString m_strText;
  LOGFONTW m_lf{};
  COLORREF m_clrText = RGB(0, 255, 0);
  COLORREF m_clrBk = 0;
};

struct WatermarkOverlay {
  int32_t m_bEnabled = 0;
  int32_t m_nReserved = 0;
  int32_t m_nPosition = 1;
  int32_t m_nOpacity = 100;  // percent
  CRecordString m_strPath;   // the image file Grabcore draws
  CImage* m_pImage = nullptr;         // loaded by the host from m_strPath: the drawn size
  CImage* m_pOverlayImage = nullptr;  // drawn at the watermark position when m_bDrawOverlayImage
};

struct RecorderSettings {
  CRecordString m_strTempFolder;  // Grabcore names the temporary video in it
  CRecordString m_strOutputPath;  // MergeVideoAndAudio's target
  CRecordString m_strReserved;
  int32_t m_bRecordAudio = 0;
  int32_t m_bUseEncoder = 0;  // 1: the engine's encoder (MP4); 0: an AVI file
  int32_t m_bDrawOverlayImage = 0;
  int32_t m_bFrameCallback = 0;
  QELVE::QELVEEncoder* m_pEncoder = nullptr;  // one reference passes to Grabcore
  VideoParams* m_pVideoParams = nullptr;
  AudioParams* m_pAudioParams = nullptr;
  RecordFrameCallback m_pfnFrameCallback = nullptr;
  void* m_pFrameCallbackUser = nullptr;
  DeviceChangedCallback m_pfnDeviceChanged = nullptr;
  void* m_pDeviceChangedUser = nullptr;
  int32_t m_nWebcamSize = 10;
  int32_t m_nWebcamPosition = 9;
  CaptionOverlay m_caption;
  WatermarkOverlay m_watermark;
  int32_t m_bTimeStamp = 0;
  int32_t m_bTimeStampBkTransparent = 0;
  int32_t m_nTimeStampReserved = 0;
  int32_t m_nTimeStampPosition = 1;
  LOGFONTW m_lfTimeStamp{};
  COLORREF m_clrTimeStampText = RGB(0, 255, 0);
  COLORREF m_clrTimeStampBk = 0;
  // The video's first frame: GetTickCount64 when it was taken, 0 before (the host clears it
  // before init). Grabcore writes it, the audio library begins its files there: read and written
  // only through RecordFirstFrameTick and RecordSetFirstFrameTick.
  int64_t m_llReserved = 0;
  int32_t m_nMonitorCount = 0;
};

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free);
static_assert(sizeof(LOGFONTW) == 92 && sizeof(COLORREF) == 4);

static_assert(offsetof(CaptionOverlay, m_strText) == 16 && offsetof(CaptionOverlay, m_lf) == 24 &&
              offsetof(CaptionOverlay, m_clrText) == 116 && offsetof(CaptionOverlay, m_clrBk) == 120 &&
              sizeof(CaptionOverlay) == 128);
static_assert(offsetof(WatermarkOverlay, m_nPosition) == 8 && offsetof(WatermarkOverlay, m_nOpacity) == 12 &&
              offsetof(WatermarkOverlay, m_strPath) == 16 && offsetof(WatermarkOverlay, m_pImage) == 24 &&
              offsetof(WatermarkOverlay, m_pOverlayImage) == 32 && sizeof(WatermarkOverlay) == 40);
static_assert(offsetof(RecorderSettings, m_strTempFolder) == 0 && offsetof(RecorderSettings, m_strOutputPath) == 8 &&
              offsetof(RecorderSettings, m_strReserved) == 16 && offsetof(RecorderSettings, m_bRecordAudio) == 24 &&
              offsetof(RecorderSettings, m_bUseEncoder) == 28 && offsetof(RecorderSettings, m_bDrawOverlayImage) == 32 &&
              offsetof(RecorderSettings, m_bFrameCallback) == 36 && offsetof(RecorderSettings, m_pEncoder) == 40 &&
              offsetof(RecorderSettings, m_pVideoParams) == 48 && offsetof(RecorderSettings, m_pAudioParams) == 56 &&
              offsetof(RecorderSettings, m_pfnFrameCallback) == 64 &&
              offsetof(RecorderSettings, m_pFrameCallbackUser) == 72 &&
              offsetof(RecorderSettings, m_pfnDeviceChanged) == 80 &&
              offsetof(RecorderSettings, m_pDeviceChangedUser) == 88 && offsetof(RecorderSettings, m_nWebcamSize) == 96 &&
              offsetof(RecorderSettings, m_nWebcamPosition) == 100 && offsetof(RecorderSettings, m_caption) == 104 &&
              offsetof(RecorderSettings, m_watermark) == 232 && offsetof(RecorderSettings, m_bTimeStamp) == 272 &&
              offsetof(RecorderSettings, m_bTimeStampBkTransparent) == 276 &&
              offsetof(RecorderSettings, m_nTimeStampReserved) == 280 &&
              offsetof(RecorderSettings, m_nTimeStampPosition) == 284 &&
              offsetof(RecorderSettings, m_lfTimeStamp) == 288 &&
              offsetof(RecorderSettings, m_clrTimeStampText) == 380 &&
              offsetof(RecorderSettings, m_clrTimeStampBk) == 384 && offsetof(RecorderSettings, m_llReserved) == 392 &&
              offsetof(RecorderSettings, m_nMonitorCount) == 400 && sizeof(RecorderSettings) == 408);
static_assert(offsetof(AudioParams, m_nChannels) == 4 && offsetof(AudioParams, m_nInterleave) == 16 &&
              offsetof(AudioParams, m_bInterleave) == 24 && offsetof(AudioParams, m_bSystemAudio) == 28 &&
              offsetof(AudioParams, m_bMicrophone) == 32 && offsetof(AudioParams, m_bSystemAudioUnusable) == 36 &&
              offsetof(AudioParams, m_nAudioReserved) == 40 && offsetof(AudioParams, m_strMicrophoneFile) == 48 &&
              offsetof(AudioParams, m_strSystemAudioFile) == 56 && sizeof(AudioParams) == 64);
static_assert(offsetof(VideoParams, m_nDstX) == 4 && offsetof(VideoParams, m_nWidth) == 12 &&
              offsetof(VideoParams, m_nX) == 20 && offsetof(VideoParams, m_nAviQuality) == 28 &&
              offsetof(VideoParams, m_nFrameRate) == 48 && offsetof(VideoParams, m_strTempVideo) == 56 &&
              offsetof(VideoParams, m_bUseGPU) == 64 && offsetof(VideoParams, m_nGPUType) == 68 &&
              offsetof(VideoParams, m_cs) == 72);

// The first video frame's tick (see m_llReserved): written by the record thread, read by the audio
// library's writer thread.
inline int64_t RecordFirstFrameTick(const RecorderSettings& settings) {
  // A load only: atomic_ref takes no const object.
  return std::atomic_ref<int64_t>(const_cast<int64_t&>(settings.m_llReserved)).load(std::memory_order_acquire);
}
inline void RecordSetFirstFrameTick(RecorderSettings& settings, int64_t tick) {
  std::atomic_ref<int64_t>(settings.m_llReserved).store(tick, std::memory_order_release);
}
