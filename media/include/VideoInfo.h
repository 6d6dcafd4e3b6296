// CVideoInfo: a media-bin item of kind 1. Only its kind so far; the rest comes with the media bin.
#pragma once

#include "MediaInfo.h"

class CVideoInfo : public CMediaInfo {
 public:
  explicit CVideoInfo(const CString& fullPath) : CMediaInfo(fullPath) { m_nMediaType = 1; }
};
