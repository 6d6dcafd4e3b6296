// CTimelinePlayheadItem: the playhead, with its time label right of the icon.
#pragma once

#include "TimelineToolItemBase.h"

// Adds a time label to the plain ruler handle: the label's rectangle and text are kept beside the
// inherited icon rectangle, and both start empty. It also replaces ShowToolTip, which the two
// selection handles inherit from the base.
class CTimelinePlayheadItem : public CTimelineToolItemBase {
 public:
  explicit CTimelinePlayheadItem(ITimelineHost* host);
  BOOL HitTest(POINT pt) override;
  void Draw(CDC* dc, const RECT& update) override;
  void LayoutIcon() override;
  void ShowToolTip(const RECT& screenView, const CTimeStamp& duration, BOOL moveOnly) override;
  CString& GetToolTipText(CString& out, const CTimeStamp& duration) override;

  void DrawTimeLabel(CDC* dc, const RECT& update);
  void GetLabelRect(RECT& out) const { out = m_labelRect; }
  const CString& GetLabelText() const { return m_labelText; }

 private:
  CFont* m_pLabelFont;
  RECT m_labelRect{0, 0, 0, 0};
  CString m_labelText;
};
