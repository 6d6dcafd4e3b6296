/*
 * Handles the start marker of the selection, whose icon hangs to the left of its line; position,
 * time and painting come from the base class.
 */
#include "TimelineSelectionLeftItem.h"

#include <algorithm>

#include "AppServices.h"
#include "MultiLanguage.h"
#include "SkinTables.h"
#include "TimelineToolTipText.h"

CTimelineSelectionLeftItem::CTimelineSelectionLeftItem(ITimelineHost* host)
    : CTimelineToolItemBase(host, GetSkinImageTimelineLeft()) {}

void CTimelineSelectionLeftItem::LayoutIcon() {
  const SIZE s = IconSize();
  // The icon's last column is the line itself: 10 pixels wide at 100, it covers 91 to 100.
  m_iconRect = RECT{m_nX - s.cx + 1, 0, m_nX + 1, s.cy};
}

BOOL CTimelineSelectionLeftItem::HitTest(POINT pt) {
  m_nGrabOffset = 0;
  const BOOL hit = PtInRect(&m_iconRect, pt);
  // Measured leftwards from the line, so it is never negative.
  if (hit) m_nGrabOffset = std::max<int32_t>(0, m_nX - pt.x);
  return hit;
}

void CTimelineSelectionLeftItem::Draw(CDC* dc, const RECT& update) { DrawHandle(dc, update, GetSkinColor76()); }

CString& CTimelineSelectionLeftItem::GetToolTipText(CString& out, const CTimeStamp& duration) {
  out = BuildSelectionToolTipText(u"IDS_TIMELINE_ITEM_SELECTION_START", u"Selection start:", m_time, duration);
  return out;
}
