// CVideoInfo: the media-bin item of a video file (type 1): the video stream's properties, a
// thumbnail of the first frame turned upright by the file's rotation, the frame put into the
// bin's thumbnail frame cache, and the hidden audio item of the file's sound track.
#pragma once

#include <memory>

#include "AudioInfo.h"
#include "DibHandle.h"
#include "MediaFrameCache.h"
#include "RefHandle.h"

class CMediaInfoManager;
namespace QELVE {
class QELVEMediaInfo;
}

// Shared between a media bin model and its video items, so that an item never reaches through a
// pointer to a model that is gone.
struct CMediaIdSource {
  std::atomic<int32_t> lastMediaId{-1};
  std::weak_ptr<IMediaFrameCache> frameCache;
  int32_t Next() { return ++lastMediaId; }
};

class CVideoInfo : public CMediaInfo {
 public:
  explicit CVideoInfo(const CString& fullPath);
  ~CVideoInfo() override;

  void SetIdSource(const std::shared_ptr<CMediaIdSource>& source) { m_idSource = source; }

  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override;
  bool Probe() override;
  bool Validate(int refresh) override;
  HBITMAP GetThumbnail() override { return m_hThumbnail; }
  CString GetInfoText() override;
  int32_t GetThumbnailWidth() override;
  int32_t GetThumbnailHeight() override;
  void DrawThumbnailItem(HDC dc, int scrollPos) override;
  void DrawListItem(HDC dc, int scrollPos) override;

  // Counted: a clip that draws the waveform keeps the audio item alive on its own.
  CRefHandle<CAudioInfo> GetAudioInfo() const { return m_audio; }
  int32_t GetAudioSampleRate() const { return m_audio ? m_audio->GetSampleRate() : 0; }
  int32_t GetAudioBitRate() const { return m_audio ? m_audio->GetBitRate() : 0; }
  int32_t GetAudioChannels() const { return m_audio ? m_audio->GetChannels() : 0; }
  CString GetAudioCodecName() const { return m_audio ? m_audio->GetCodecName() : CString(); }
  int32_t GetBitRate() const { return m_nBitRate; }
  const CString& GetCodecName() const { return m_strCodecName; }
  double GetFrameRate() const { return m_dFrameRate; }
  int32_t GetRotation() const { return m_nRotation; }
  const CDIBHandle& GetThumbnailDIB() const { return m_thumbnail; }

  // The thumbnail box: 120 x 90 scaled by the display steps.
  static SIZE GetThumbnailBox();

 private:
  static void DrawVideoPicture(CMediaInfo* item, HDC dc, POINT offset);

  CRefHandle<CAudioInfo> m_audio;
  CDIBHandle m_thumbnail;
  double m_dFrameRate = 0;
  int32_t m_nBitRate = 0;
  CString m_strCodecName;
  int32_t m_nRotation = 0;
  std::shared_ptr<CMediaIdSource> m_idSource;
  // The engine's description read by the probe of a refreshing validation, kept (counted) for the
  // rest of that validation, so that the file is not opened and its streams not read again.
  QELVE::QELVEMediaInfo* m_probed = nullptr;
  bool m_bKeepProbe = false;
};

// The engine's picture copied into a new DIB of its size and depth, scaled down (keeping the
// aspect) to fit the box when larger; empty when the picture has no positive size.
CDIBHandle DecodeEngineFrameToDIB(QELVE::QELVEPicture* picture, SIZE box);
// The image fitted into the box: handed over as it is when smaller than the box on both sides,
// otherwise resampled to the box; with keepAspect the box first shrinks to the image's aspect
// (sides at least 1) and is written back. False for an empty image or when the resampling fails.
bool FitDIBInto(const CDIBHandle& image, CDIBHandle& out, SIZE& box, bool keepAspect);
