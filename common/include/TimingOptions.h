// CTimingOptions: default durations in seconds. Registry values: TransitionDuration,
// ImageDuration, CaptionDuration (DWORD milliseconds, written by Save); when absent, the older
// TransitionTiming, ImageTiming, CaptionTiming (DWORD whole seconds, read only). Defaults 2, 5
// and 4 s. Values read are bounded to the ranges the options page offers: 0.1 to 5 s for
// transitions, 0.1 to 60 s for images and captions.
#pragma once

#include "OptionsTemplate.h"

class CTimingOptions : public COptionsTemplate {
 public:
  explicit CTimingOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  void ResetToDefaults() override;
  COptionsTemplate* Snapshot() const override { return new CTimingOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& other) override {
    *this = static_cast<const CTimingOptions&>(other);
  }

  double GetTransitionDuration() const { return m_dTransitionDuration; }
  double GetImageDuration() const { return m_dImageDuration; }
  double GetCaptionDuration() const { return m_dCaptionDuration; }
  void SetTransitionDuration(double seconds) { m_dTransitionDuration = seconds; }
  void SetImageDuration(double seconds) { m_dImageDuration = seconds; }
  void SetCaptionDuration(double seconds) { m_dCaptionDuration = seconds; }

 private:
  CTimingOptions(const CTimingOptions&) = default;
  CTimingOptions& operator=(const CTimingOptions&) = default;

  double m_dTransitionDuration = 2;
  double m_dImageDuration = 5;
  double m_dCaptionDuration = 4;
};
