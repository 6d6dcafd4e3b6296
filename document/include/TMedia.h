// CTMedia: the base of the clips made from a media-bin item (image, video, audio). Only the item,
// the unavailable mark and the element answers of a media clip so far; its painting, engine cell
// and saving come with the media clips.
#pragma once

#include <memory>

#include "MediaInfo.h"
#include "TElement.h"

class CTMedia : public CTElement {
 public:
  CTMedia(CTElement* parent, const CRefHandle<CMediaInfo>& media);

  void Draw(CDC*, const RECT&) override {}
  int32_t IsMedia() const override { return 1; }
  int32_t HasHoverFrame() const override { return 1; }
  int32_t GetMediaId() const override { return m_media ? m_media->GetMediaId() : -1; }

  CMediaInfo* GetMediaInfo() const { return m_media.Get(); }
  int32_t IsMediaUnavailable() const { return m_bUnavailable; }
  bool SetMediaUnavailable(int32_t flag);

  // "attributesMediaFile" after the element keys (TMediaJson.cpp). A clip whose media is missing
  // writes back the object it was read from, so a save keeps it as it was.
  void SaveJson(Json::Value& object, int32_t isZip) const override;
  void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) override;
  // The media file object read with the clip; null for a clip made in this session.
  const std::shared_ptr<const Json::Value>& GetStoredMediaFile() const { return m_storedMediaFile; }

 protected:
  // The common part of a clip's copy: times, name, flags and a new id.
  void CopyTo(CTMedia& copy) const;

  CRefHandle<CMediaInfo> m_media;
  int32_t m_bUnavailable = 0;
  std::shared_ptr<const Json::Value> m_storedMediaFile;
};
