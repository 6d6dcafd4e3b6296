// CTimelineSelectionLeftItem: the start handle of the time selection; its icon lies left of its line.
#pragma once

#include "TimelineToolItemBase.h"

class CTimelineSelectionLeftItem : public CTimelineToolItemBase {
 public:
  explicit CTimelineSelectionLeftItem(ITimelineHost* host);
  BOOL HitTest(POINT pt) override;
  void Draw(CDC* dc, const RECT& update) override;
  void LayoutIcon() override;
  CString& GetToolTipText(CString& out, const CTimeStamp& duration) override;
};
