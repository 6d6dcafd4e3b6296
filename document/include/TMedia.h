// CTMedia: the base of the clips made from a media-bin item (image, video, audio). Only the item,
// the unavailable mark and the element answers of a media clip so far; its painting, engine cell
// and saving come with the media clips.
#pragma once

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

 protected:
  // The common part of a clip's copy: times, name, flags and a new id.
  void CopyTo(CTMedia& copy) const;

  CRefHandle<CMediaInfo> m_media;
  int32_t m_bUnavailable = 0;
};
