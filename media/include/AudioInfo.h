// CAudioInfo: the media-bin item of an audio file (type 2), also the hidden audio item of a video
// file. Learns the stream through the engine and holds the waveform levels that the audio decode
// service fills while the timeline reads them.
#pragma once

#include <mutex>
#include <vector>

#include "CountingSemaphore.h"
#include "MediaInfo.h"
#include "QelVideoEngine.h"
#include "TimeStamp.h"

class CAudioInfo : public CMediaInfo {
 public:
  enum WaveformState { WaveformIdle = 0, WaveformDecoding = 1, WaveformDone = 2 };
  explicit CAudioInfo(const CString& fullPath);
  ~CAudioInfo() override;

  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;
  bool Probe() override;
  bool Validate(int refresh) override;
  // The theme's default audio picture (owned by the theme).
  HBITMAP GetThumbnail() override;
  CString GetInfoText() override;
  void DrawThumbnailItem(HDC dc, int scrollPos) override;
  void DrawListItem(HDC dc, int scrollPos) override;

  // Fills the levels once; a stop through the callback keeps the levels decoded so far.
  void DecodeWaveform(QELVE::QELVETranscoderCallback* callback);
  // Appends levels[start..end) under the levels mutex.
  void GetPeaks(std::vector<uint32_t>& out, size_t start);
  bool IsWaveformIdle() const { return m_nDecodeState == WaveformIdle; }
  bool IsWaveformDone() const { return m_nDecodeState == WaveformDone; }
  int32_t GetPeakScale() const { return m_nLevelScale; }
  const CString& GetCodecName() const { return m_strCodecName; }
  int32_t GetSampleRate() const { return m_nSampleRate; }
  int32_t GetBitRate() const { return m_nBitRate; }
  int32_t GetChannels() const { return m_nChannels; }
  int32_t GetPointCount() const { return m_nPointCount; }
  void UpdatePointCount(double duration);
  void CopyStreamInfo(QELVE::QELVEAudioInfo* info);

  // Info text of the failed states, shared with the video item; empty for other states.
  static CString GetFailedInfoText(int32_t state, const CString& fileName);

 private:
  static void DrawAudioPicture(CMediaInfo* item, HDC dc, POINT offset);

  std::vector<uint32_t> m_levels;
  int32_t m_nSampleRate = 0;
  int32_t m_nBitRate = 0;
  int32_t m_nChannels = 0;
  CString m_strCodecName;
  int32_t m_nPointCount = 0;
  int32_t m_nLevelScale = 100;
  CCountingSemaphore m_stateLock;
  std::atomic<int32_t> m_nDecodeState{WaveformIdle};
  std::mutex m_levelsMutex;
};
