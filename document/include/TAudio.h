// CTAudio: a clip of type "AUDIO". Only its type, capabilities and copy so far; the rest comes with
// the media clips.
#pragma once

#include "TMedia.h"

class CTAudio : public CTMedia {
 public:
  CTAudio(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTMedia(parent, media) { SetTypeName(u"AUDIO"); }

  CTElementHandle Clone() override {
    auto* copy = new CTAudio(m_pParent, m_media);
    CopyTo(*copy);
    return CTElementHandle(copy);
  }
  int32_t HasEditableAudio() const override { return 1; }
  int32_t CanAcceptAudioEffect() const override { return 1; }
};
