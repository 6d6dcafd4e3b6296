// CTVideo: a clip of type "VIDEO". Only its type, capabilities and copy so far; the rest comes with
// the media clips.
#pragma once

#include "TMedia.h"

class CTVideo : public CTMedia {
 public:
  CTVideo(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTMedia(parent, media) { SetTypeName(u"VIDEO"); }

  CTElementHandle Clone() override {
    auto* copy = new CTVideo(m_pParent, m_media);
    CopyTo(*copy);
    return CTElementHandle(copy);
  }
  int32_t CanAcceptTransition() const override { return 1; }
  int32_t CanAcceptFilter() const override { return 1; }
  int32_t HasEditableAudio() const override { return 1; }
  int32_t CanAcceptAudioEffect() const override { return 1; }
};
