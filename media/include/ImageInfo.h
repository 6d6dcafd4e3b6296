// CImageInfo: a media-bin item of kind 3. Only its kind so far; the rest comes with the media bin.
#pragma once

#include "MediaInfo.h"

class CImageInfo : public CMediaInfo {
 public:
  explicit CImageInfo(const CString& fullPath) : CMediaInfo(fullPath) { m_nMediaType = 3; }
};
