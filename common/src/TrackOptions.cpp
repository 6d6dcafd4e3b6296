#include "TrackOptions.h"

#include "DualRegKey.h"

CTrackOptions::CTrackOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CTrackOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_dwTrackHeightFactor = key.GetDWORD(u"TrackHeightFactor", 30);
  // Beyond 41 the track height of the document would be zero or negative.
  if (m_dwTrackHeightFactor > kMaxTrackHeightFactor) m_dwTrackHeightFactor = kMaxTrackHeightFactor;
}

void CTrackOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"TrackHeightFactor", m_dwTrackHeightFactor);
}
