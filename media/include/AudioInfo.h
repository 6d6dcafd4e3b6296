// CAudioInfo: a media-bin item of kind 2. Only its kind so far; the rest comes with the media bin.
#pragma once

#include "MediaInfo.h"

class CAudioInfo : public CMediaInfo {
 public:
  explicit CAudioInfo(const CString& fullPath) : CMediaInfo(fullPath) { m_nMediaType = 2; }
};
