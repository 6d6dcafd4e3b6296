/*
 * Lays out, hit-tests and paints the playhead: an icon centred on its position, with the line
 * drawn by the base class and a time label to the right.
 */
#include "TimelinePlayheadItem.h"

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"

CTimelinePlayheadItem::CTimelinePlayheadItem(ITimelineHost* host)
    : CTimelineToolItemBase(host, GetSkinImageTimelinePlayhead()), m_pLabelFont(SkinFontArial13) {}

// The extra 1 makes room for the position's own column: an 11 pixel icon at 100 spans 95 to 106.
void CTimelinePlayheadItem::LayoutIcon() {
  const SIZE s = IconSize();
  m_iconRect = RECT{m_nX - s.cx / 2, 0, m_nX + 1 + s.cx / 2, s.cy};
  const int left = m_iconRect.right + CDpiScale::ScaleXStep(10);
  m_labelRect = RECT{left, 0, left + CDpiScale::ScaleXStep(120), CDpiScale::ScaleYStep(46) - CDpiScale::ScaleYStep(30)};
}

// The offset is signed, negative left of the line, and is reset on a miss.
BOOL CTimelinePlayheadItem::HitTest(POINT pt) {
  m_nGrabOffset = 0;
  const BOOL hit = PtInRect(&m_iconRect, pt);
  if (hit) m_nGrabOffset = pt.x - m_nX;
  return hit;
}

void CTimelinePlayheadItem::Draw(CDC* dc, const RECT& update) { DrawHandle(dc, update, GetSkinColorTimelineHandle()); }

void CTimelinePlayheadItem::DrawTimeLabel(CDC* dc, const RECT& update) {
  // Refreshed before the early return, so the text follows the time even when nothing is painted.
  m_labelText = CTimeStamp::Format(m_time);
  RECT meet;
  if (!dc || !IntersectRect(&meet, &m_labelRect, &update)) return;
  CFont* old = m_pLabelFont ? dc->SelectObject(m_pLabelFont) : nullptr;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSkinColor73());
  RECT r = m_labelRect;
  OffsetRect(&r, -update.left, -update.top);
  dc->DrawText(m_labelText, &r, DT_SINGLELINE);
  if (old) dc->SelectObject(old);
}

void CTimelinePlayheadItem::ShowToolTip(const RECT&, const CTimeStamp&, BOOL) {}

CString& CTimelinePlayheadItem::GetToolTipText(CString& out, const CTimeStamp&) {
  out.Empty();
  return out;
}
