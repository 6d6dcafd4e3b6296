// CWebCamOptions: where the webcam picture goes in every recorded frame (position code 1-9) and
// its width in percent of the frame's.
#pragma once

#include <cstdint>

#include "OptionsTemplate.h"

namespace Capture {

class CWebCamOptions : public COptionsTemplate {
 public:
  explicit CWebCamOptions(const CString& keyName);

  void Load() override;
  void Save() override;
  COptionsTemplate* Snapshot() const override { return new CWebCamOptions(*this); }
  void RestoreSnapshot(const COptionsTemplate& copy) override { *this = static_cast<const CWebCamOptions&>(copy); }

  int32_t GetPosition() const { return m_nPosition; }
  void SetPosition(int32_t v) { m_nPosition = v; }
  int32_t GetSize() const { return m_nSize; }
  void SetSize(int32_t v) { m_nSize = v; }

 private:
  int32_t m_nPosition = 5;
  int32_t m_nSize = 10;
};

}  // namespace Capture
