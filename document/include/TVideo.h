// CTVideo: the clip of a video file, type "VIDEO". Everything an image clip has (placement,
// layers, filters, transitions, thumbnail, label) plus the video's own sound while the audio flag
// is set, a rotation taken from the file, and in- and out-points that move inside the source when
// the clip is trimmed, cut, split or dragged.
#pragma once

#include "TAudioStream.h"

class CTVideo : public CTAudioStream {
 public:
  CTVideo(CTElement* parent, const CRefHandle<CMediaInfo>& media);
  ~CTVideo() override;

  CTElementHandle Clone() override;
  void Layout(const RECT& rect) override;
  void Draw(CDC* dc, const RECT& area) override;
  void DrawThumbnails(CDC* dc, const RECT& area) override;
  void FillEngineCell(QELVE::QELVECell* cell) override;
  void OnAttached() override;
  CString GetDisplayTypeName() const override;
  int32_t CanAcceptTransition() const override { return m_bEnabled && !m_bLocked ? 1 : 0; }
  int32_t CanAcceptFilter() const override { return m_bEnabled && !m_bLocked ? 1 : 0; }
  int32_t HasEditableAudio() const override { return m_bHasAudio; }

  void GetSourceSize(SIZE& size) const override;
  void GetDisplaySize(SIZE& size) const override;
  int32_t GetRotation() const override;
  void GetPreviewSize(SIZE& size) const override;
  void GetDisplayPreviewSize(SIZE& size) const override;
  CMediaInfo* GetAudioMediaInfo() const override;

  // Width and height change places for a quarter or three-quarter turn only (not for 180 or 45).
  static bool TurnsSideways(int32_t rotation) { return rotation % 90 == 0 && rotation % 180 != 0; }
  // Shows the in-point frame when the bin's frame cache has it, else asks the bin to decode it
  // once the item is ready.
  void RequestThumbnail();
  // The cached in-point frame becomes the clip's thumbnail (TVideoThumbnail.cpp); 0 on a miss,
  // which keeps the thumbnail shown so far. UI thread.
  int32_t RefreshThumbnail();
  HBITMAP GetFrameThumbnail() const { return m_hFrameThumbnail; }

  // The audio flag: the clip plays the video's own sound; cleared when the sound is separated.
  void SetHasAudio(int32_t flag) { m_bHasAudio = flag ? 1 : 0; }
  int32_t IsAudioEditing() const { return m_bAudioEditing; }
  void SetAudioEditing(int32_t mode);

  // The project file's "audioEnable" and "attributesAudioControlPoints", written after the media
  // keys, and read back (a missing or null "audioEnable" mutes the clip).
  void WriteAudioJson(Json::Value& object) const;
  void ReadAudioJson(const Json::Value& object);
  // The media keys, then the sound keys above (TVideoJson.cpp).
  void SaveJson(Json::Value& object, int32_t isZip) const override;
  void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) override;

 private:
  int32_t m_bAudioEditing = 0;
  // The in-point frame from the cache (owned); null: the item's own thumbnail is shown.
  HBITMAP m_hFrameThumbnail = nullptr;
  SIZE m_frameThumbnailSize{0, 0};
};
