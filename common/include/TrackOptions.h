// CTrackOptions: TrackHeightFactor DWORD 30, read by the document (track height
// 55 + 5 x (30 - factor) at 100 %). Bounded to 0..40 at load, so every height stays positive.
// Its reset does nothing.
#pragma once

#include "OptionsTemplate.h"

class CTrackOptions : public COptionsTemplate {
 public:
  static constexpr DWORD kMaxTrackHeightFactor = 40;

  explicit CTrackOptions(const CString& keyName);
  void Load() override;
  void Save() override;
  DWORD GetTrackHeightFactor() const { return m_dwTrackHeightFactor; }

 private:
  DWORD m_dwTrackHeightFactor = 30;
};
