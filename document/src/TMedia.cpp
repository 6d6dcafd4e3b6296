#include "TMedia.h"

#include "TDocument.h"

CTMedia::CTMedia(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTElement(parent), m_media(media) {
  if (m_media) m_strName = m_media->GetFileName();
}

bool CTMedia::SetMediaUnavailable(int32_t flag) {
  const int32_t value = flag ? 1 : 0;
  if (value == m_bUnavailable) return false;
  m_bUnavailable = value;
  return true;
}

void CTMedia::CopyTo(CTMedia& copy) const {
  copy.m_strName = m_strName;
  copy.m_begin = m_begin;
  copy.m_end = m_end;
  copy.m_internalBegin = m_internalBegin;
  copy.m_internalEnd = m_internalEnd;
  copy.m_bEnabled = m_bEnabled;
  copy.m_bLocked = m_bLocked;
  copy.m_bUnavailable = m_bUnavailable;
  copy.m_storedMediaFile = m_storedMediaFile;
  if (CTDocument* doc = GetDocument()) copy.m_nId = doc->NextElementId();
}
