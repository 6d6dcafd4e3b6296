// CTimelineSelectionRightItem: the end handle of the time selection; its icon starts at its line.
#pragma once

#include "TimelineToolItemBase.h"

class CTimelineSelectionRightItem : public CTimelineToolItemBase {
 public:
  explicit CTimelineSelectionRightItem(ITimelineHost* host);
  BOOL HitTest(POINT pt) override;
  void Draw(CDC* dc, const RECT& update) override;
  void LayoutIcon() override;
  CString& GetToolTipText(CString& out, const CTimeStamp& duration) override;
};
