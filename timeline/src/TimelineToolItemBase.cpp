/*
 * Ties a marker's time to its pixel position and paints its icon and vertical line. The absolute
 * position counts pixels from time 0, and the client position is that minus the scroll offset.
 * SetTime and UpdatePosition go from time to pixels, SetPosition from pixels to time, each with
 * the current zoom unit. LayoutIcon places the icon from the client position, so that has to be
 * set first.
 */
#include "TimelineToolItemBase.h"

#include <algorithm>

#include "DpiScale.h"
#include "SkinTables.h"
#include "Timeline.h"
#include "TimelineHost.h"

int CTimelineToolItemBase::ScrollX() const { return m_pHost ? m_pHost->GetScrollX() : 0; }

SIZE CTimelineToolItemBase::IconSize() const {
  return m_pIcon ? m_pIcon->GetSize() : SIZE{0, 0};
}

void CTimelineToolItemBase::SetTime(const CTimeStamp& time) {
  m_time = time;
  const CTimelineUnit* unit = CTimeline::GetInstance()->GetCurrentUnit();
  m_nAbsX = unit ? static_cast<int32_t>(unit->TimeToPixels(m_time)) : 0;
  m_nX = m_nAbsX - ScrollX();
  LayoutIcon();
}

void CTimelineToolItemBase::SetPosition(int32_t clientX) {
  m_nX = clientX;
  // Only the absolute position stops at 0: unscrolled, a clientX of -5 stays -5 on screen but
  // gives time 0.
  m_nAbsX = std::max(0, ScrollX() + clientX);
  LayoutIcon();
  const CTimelineUnit* unit = CTimeline::GetInstance()->GetCurrentUnit();
  m_time = CTimeStamp(0, 0, 30);
  if (unit) unit->PixelsToTime(m_time, m_nAbsX, 0);
}

// The time is kept and the pixels follow, as needed once zoom or scroll has changed.
void CTimelineToolItemBase::UpdatePosition() {
  const CTimelineUnit* unit = CTimeline::GetInstance()->GetCurrentUnit();
  m_nAbsX = unit ? static_cast<int32_t>(unit->TimeToPixels(m_time)) : 0;
  m_nX = m_nAbsX - ScrollX();
  LayoutIcon();
}

void CTimelineToolItemBase::ShowToolTip(const RECT&, const CTimeStamp&, BOOL) {}

RECT CTimelineToolItemBase::GetPaintArea() const {
  RECT area = m_iconRect;
  area.left = std::min<LONG>(area.left, m_nX);
  area.right = std::max<LONG>(area.right, m_nX + 1);
  const RECT visible = m_pHost ? m_pHost->GetVisibleArea() : RECT{0, 0, 0, 0};
  area.bottom = std::max<LONG>(area.bottom, visible.bottom);
  return area;
}

void CTimelineToolItemBase::DrawHandle(CDC* dc, const RECT& update, COLORREF colour) {
  if (!dc) return;
  RECT column = m_iconRect;
  const RECT visible = m_pHost ? m_pHost->GetVisibleArea() : RECT{0, 0, 0, 0};
  column.bottom = std::max<LONG>(column.bottom, visible.bottom);
  column.left = std::min<LONG>(column.left, m_nX);
  column.right = std::max<LONG>(column.right, m_nX + 1);
  RECT meet;
  if (!IntersectRect(&meet, &column, &update)) return;
  const int lineX = m_nX - update.left;
  // Below the icon only the line needs painting, over the full height of the update area.
  if (!IntersectRect(&meet, &m_iconRect, &update)) {
    dc->FillSolidRect(lineX, 0, 1, update.bottom - update.top, colour);
    return;
  }
  // The line starts under the icon: with its bottom at 16 and an update from 10 to 100, it begins
  // at 6 and is 84 high.
  const int top = m_iconRect.bottom - update.top;
  if (update.bottom > m_iconRect.bottom) dc->FillSolidRect(lineX, top, 1, update.bottom - m_iconRect.bottom, colour);
  if (!m_pIcon || !m_pIcon->bitmap) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), m_pIcon->bitmap);
  const SIZE size = IconSize();
  dc->AlphaBlend(m_iconRect.left - update.left, m_iconRect.top - update.top, m_iconRect.right - m_iconRect.left,
                 m_iconRect.bottom - m_iconRect.top, &mem, 0, 0, size.cx, size.cy, *GetAlphaBlendFunction(255));
  ::SelectObject(mem.GetSafeHdc(), old);
  mem.DeleteDC();
}
