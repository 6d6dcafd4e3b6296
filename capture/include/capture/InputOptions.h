// CInputOptions: the recorder's input group: the frame-rate choice and the chosen audio format
// and property with its channels, sample size and rate.
#pragma once

#include <cstdint>

#include "OptionsTemplate.h"

namespace Capture {

// Holds the input choices as plain integers that the setters store unchecked, so a caller must
// pass values already in range; an edit can be undone by taking a Snapshot first and handing it to
// RestoreSnapshot.
class CInputOptions : public COptionsTemplate {
 public:
  explicit CInputOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  // The copy is a new heap object that this group keeps no pointer to, so the caller has to delete
  // it.
  COptionsTemplate* Snapshot() const override { return new CInputOptions(*this); }
  // The cast is unchecked: copy must really be a CInputOptions, such as one from Snapshot. The
  // assignment replaces every value at once, base part included.
  void RestoreSnapshot(const COptionsTemplate& copy) override { *this = static_cast<const CInputOptions&>(copy); }

  int32_t GetVideoFrameRateSel() const { return m_nVideoFrameRateSel; }
  void SetVideoFrameRateSel(int32_t v) { m_nVideoFrameRateSel = v; }
  int32_t GetAudioFormatSel() const { return m_nAudioFormatSel; }
  void SetAudioFormatSel(int32_t v) { m_nAudioFormatSel = v; }
  int32_t GetAudioPropertySel() const { return m_nAudioPropertySel; }
  void SetAudioPropertySel(int32_t v) { m_nAudioPropertySel = v; }
  int32_t GetAudioChannel() const { return m_nAudioChannel; }
  void SetAudioChannel(int32_t v) { m_nAudioChannel = v; }
  int32_t GetAudioBitPerSample() const { return m_nAudioBitPerSample; }
  void SetAudioBitPerSample(int32_t v) { m_nAudioBitPerSample = v; }
  int32_t GetAudioSamplePerSecond() const { return m_nAudioSamplePerSecond; }
  void SetAudioSamplePerSecond(int32_t v) { m_nAudioSamplePerSecond = v; }

 private:
  // The starting selections 2, 0 and 35 equal the initial ones in CInputDlg; change both together.
  int32_t m_nVideoFrameRateSel = 2;
  int32_t m_nAudioFormatSel = 0;
  int32_t m_nAudioPropertySel = 35;
  // With these defaults, uncompressed sound takes 1 x 16 / 8 x 44100 = 88200 bytes a second.
  int32_t m_nAudioChannel = 1;
  int32_t m_nAudioBitPerSample = 16;
  int32_t m_nAudioSamplePerSecond = 44100;
};

}  // namespace Capture
