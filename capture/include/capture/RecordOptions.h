// CRecordOptions: the recorder's record group: the region-size choice, the last recorded region,
// full screen, system sound and microphone, and whether the panel sits linked to the region.
#pragma once

#include <cstdint>

#include "OptionsTemplate.h"

namespace Capture {

// Keeps the group's values as plain 32-bit integers in memory. The setters store what they are
// given, without range checks or locking, so callers hold the group's COptionsLock, as
// COptionsAccess does, around each read or write. A set value changes only this object; writing it
// out is left to Save.
class CRecordOptions : public COptionsTemplate {
 public:
  explicit CRecordOptions(const CString& keyName);

  void Load() override;
  void Save() override;

  int32_t GetDimensionSel() const { return m_nDimensionSel; }
  void SetDimensionSel(int32_t v) { m_nDimensionSel = v; }
  int32_t GetLastSrcX() const { return m_nLastSrcX; }
  void SetLastSrcX(int32_t v) { m_nLastSrcX = v; }
  int32_t GetLastSrcY() const { return m_nLastSrcY; }
  void SetLastSrcY(int32_t v) { m_nLastSrcY = v; }
  int32_t GetLastRecordWidth() const { return m_nLastRecordWidth; }
  void SetLastRecordWidth(int32_t v) { m_nLastRecordWidth = v; }
  int32_t GetLastRecordHeight() const { return m_nLastRecordHeight; }
  void SetLastRecordHeight(int32_t v) { m_nLastRecordHeight = v; }
  int32_t GetIsFullScreen() const { return m_nIsFullScreen; }
  void SetIsFullScreen(int32_t v) { m_nIsFullScreen = v; }
  int32_t GetIsSystemAudio() const { return m_nIsSystemAudio; }
  void SetIsSystemAudio(int32_t v) { m_nIsSystemAudio = v; }
  int32_t GetIsMicrophone() const { return m_nIsMicrophone; }
  void SetIsMicrophone(int32_t v) { m_nIsMicrophone = v; }
  int32_t GetWndLinkedRegionWnd() const { return m_nWndLinkedRegionWnd; }
  void SetWndLinkedRegionWnd(int32_t v) { m_nWndLinkedRegionWnd = v; }

 private:
  int32_t m_nDimensionSel = 0;
  // Signed because screen coordinates left of or above the primary monitor are negative: a region
  // starting at x = -1920 is valid, so a negative value must not be taken for "unset".
  int32_t m_nLastSrcX = 0;
  int32_t m_nLastSrcY = 0;
  // Width and height start at 0, an empty region, until a setter or Load gives them a size.
  int32_t m_nLastRecordWidth = 0;
  int32_t m_nLastRecordHeight = 0;
  int32_t m_nIsFullScreen = 1;
  int32_t m_nIsSystemAudio = 1;
  int32_t m_nIsMicrophone = 1;
  int32_t m_nWndLinkedRegionWnd = 0;
};

}  // namespace Capture
