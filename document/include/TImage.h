// CTImage: a clip of type "IMAGE". Only its type, capabilities and copy so far; the rest comes with
// the media clips.
#pragma once

#include "TMedia.h"

class CTImage : public CTMedia {
 public:
  CTImage(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTMedia(parent, media) { SetTypeName(u"IMAGE"); }

  CTElementHandle Clone() override {
    auto* copy = new CTImage(m_pParent, m_media);
    CopyTo(*copy);
    return CTElementHandle(copy);
  }
  int32_t CanAcceptTransition() const override { return 1; }
  int32_t CanAcceptFilter() const override { return 1; }
  int32_t HasEditableDuration() const override { return 1; }
};
