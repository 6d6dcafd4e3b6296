/*
 * Handles the end marker of the selection, the mirror image of the start marker: its icon extends
 * to the right of the line.
 */
#include "TimelineSelectionRightItem.h"

#include <algorithm>

#include "AppServices.h"
#include "MultiLanguage.h"
#include "SkinTables.h"
#include "TimelineToolTipText.h"

CTimelineSelectionRightItem::CTimelineSelectionRightItem(ITimelineHost* host)
    : CTimelineToolItemBase(host, GetSkinImageTimelineRight()) {}

void CTimelineSelectionRightItem::LayoutIcon() {
  const SIZE s = IconSize();
  // The icon's first column is the line itself: 10 pixels wide at 100, it covers 100 to 109.
  m_iconRect = RECT{m_nX, 0, m_nX + s.cx, s.cy};
}

BOOL CTimelineSelectionRightItem::HitTest(POINT pt) {
  m_nGrabOffset = 0;
  const BOOL hit = PtInRect(&m_iconRect, pt);
  // Measured rightwards from the line, the opposite direction to the start marker.
  if (hit) m_nGrabOffset = std::max<int32_t>(0, pt.x - m_nX);
  return hit;
}

void CTimelineSelectionRightItem::Draw(CDC* dc, const RECT& update) { DrawHandle(dc, update, GetSkinColor77()); }

CString& CTimelineSelectionRightItem::GetToolTipText(CString& out, const CTimeStamp& duration) {
  out = BuildSelectionToolTipText(u"IDS_TIMELINE_ITEM_SELECTION_END", u"Selection end:", m_time, duration);
  return out;
}
