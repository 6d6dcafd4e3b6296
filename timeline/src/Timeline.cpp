/*
 * Keeps the timeline's zoom steps and paints the time ruler for the current one. A fixed table
 * gives each step its time intervals and its pixel spacing per dpi class, and BuildZoomTable turns
 * the rows into units that convert between time and pixels. BuildRulerBitmaps draws one major
 * interval of tick marks per unit, and DrawRuler repeats that bitmap across the band and adds the
 * time labels. The table must therefore be built before the bitmaps, and both before the ruler can
 * be painted.
 */
#include "Timeline.h"

#include <algorithm>

#include "AppServices.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "LockedOptions.h"
#include "Options.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TimelineHost.h"
#include "TimelinePlayheadItem.h"
#include "UpdateNotificationData.h"

namespace {

// The frame counts are at 30 per second and go with the millisecond intervals: 120000 ms is 3600
// frames. The 33 ms interval is a rounded value; its exact length is given by its frame count, 1.
struct ZoomRow {
  int32_t majorMs;
  int32_t minorMs;
  uint32_t majorFrames;
  uint32_t minorFrames;
  int32_t spacing[4];  // minor spacing of the 96, 120, 144 and 192 dpi classes
};

// Runs from the widest view to the closest. A zoom step is an index into this table, and so is the
// zoom factor kept in the options, so moving rows changes what a stored factor means.
const ZoomRow kZoomRows[CTimeline::ZoomStepCount] = {
    {120000, 30000, 3600, 900, {40, 50, 60, 80}},  {120000, 30000, 3600, 900, {41, 51, 62, 82}},
    {120000, 30000, 3600, 900, {42, 53, 63, 84}},  {120000, 30000, 3600, 900, {43, 54, 65, 86}},
    {120000, 30000, 3600, 900, {44, 55, 66, 88}},  {120000, 30000, 3600, 900, {46, 58, 69, 92}},
    {120000, 30000, 3600, 900, {48, 60, 72, 96}},  {120000, 30000, 3600, 900, {50, 63, 75, 100}},
    {120000, 30000, 3600, 900, {52, 65, 78, 104}}, {120000, 30000, 3600, 900, {54, 68, 81, 108}},
    {60000, 10000, 1800, 300, {20, 25, 30, 40}},   {60000, 10000, 1800, 300, {22, 28, 33, 44}},
    {60000, 10000, 1800, 300, {24, 30, 36, 48}},   {60000, 10000, 1800, 300, {26, 33, 39, 52}},
    {60000, 10000, 1800, 300, {30, 38, 45, 60}},   {30000, 5000, 900, 150, {18, 23, 27, 36}},
    {30000, 5000, 900, 150, {21, 26, 32, 42}},     {30000, 5000, 900, 150, {25, 31, 38, 50}},
    {20000, 5000, 600, 150, {29, 36, 44, 58}},     {20000, 5000, 600, 150, {32, 40, 48, 64}},
    {20000, 5000, 600, 150, {35, 44, 53, 70}},     {15000, 1000, 450, 30, {8, 10, 12, 16}},
    {15000, 1000, 450, 30, {9, 11, 14, 18}},       {15000, 1000, 450, 30, {10, 13, 15, 20}},
    {10000, 1000, 300, 30, {11, 14, 17, 22}},      {10000, 1000, 300, 30, {12, 15, 18, 24}},
    {10000, 1000, 300, 30, {14, 18, 21, 28}},      {10000, 1000, 300, 30, {17, 21, 26, 34}},
    {5000, 500, 150, 15, {10, 13, 15, 20}},        {5000, 500, 150, 15, {13, 16, 20, 26}},
    {4000, 500, 120, 15, {16, 20, 24, 32}},        {4000, 500, 120, 15, {18, 22, 27, 36}},
    {3000, 500, 90, 15, {20, 25, 30, 40}},         {3000, 500, 90, 15, {22, 28, 33, 44}},
    {3000, 500, 90, 15, {25, 31, 38, 50}},         {2000, 500, 60, 15, {27, 34, 41, 54}},
    {2000, 500, 60, 15, {29, 36, 44, 58}},         {2000, 500, 60, 15, {33, 41, 50, 66}},
    {2000, 500, 60, 15, {38, 47, 57, 76}},         {2000, 500, 60, 15, {43, 54, 65, 86}},
    {1000, 100, 30, 3, {10, 13, 15, 20}},          {1000, 100, 30, 3, {12, 15, 18, 24}},
    {1000, 100, 30, 3, {14, 18, 21, 28}},          {1000, 100, 30, 3, {17, 21, 26, 34}},
    {1000, 100, 30, 3, {20, 25, 30, 40}},          {500, 33, 15, 1, {7, 9, 11, 14}},
    {500, 33, 15, 1, {8, 10, 12, 16}},             {500, 33, 15, 1, {9, 11, 14, 18}},
    {500, 33, 15, 1, {10, 13, 15, 20}},            {500, 33, 15, 1, {11, 14, 17, 22}},
};

CTimeline* g_pTimelineInstance = nullptr;

// Picks the spacing column by threshold, so a value in between falls to the lower class: 143 gives
// 1, and anything below 120 gives 0.
int TimelineDpiClass() {
  const int step = CDpiScale::GetDpiStep();
  if (step >= 192) return 3;
  if (step >= 144) return 2;
  if (step >= 120) return 1;
  return 0;
}

}  // namespace

CTimeline* CTimeline::GetInstance() {
  if (!g_pTimelineInstance) g_pTimelineInstance = new CTimeline();
  return g_pTimelineInstance;
}

// Pointers obtained from GetInstance dangle after this. Clearing the static lets the next
// GetInstance create a new object, whose units have to be built again.
void CTimeline::ReleaseInstance() {
  delete g_pTimelineInstance;
  g_pTimelineInstance = nullptr;
}

CTimeline::CTimeline() {
  DWORD step = 25;
  if (COptions* options = GetAppOptions()) {
    CLockedOptionsRef ref = options->GetGenericOptions();
    COptionsLock lock(ref);
    if (auto* generic = static_cast<CGenericOptions*>(lock.Get())) step = generic->GetTimeLineZoomFactor();
  }
  // A stored factor past the table would leave no current unit, so it is cut to the last step.
  m_currentStep = std::min<DWORD>(step, ZoomStepCount - 1);
  m_pRulerFont = SkinFontArial13;
}

CTimeline::~CTimeline() = default;

// The major spacing is derived from the minor one, so that a major interval is a whole number of
// ticks. Step 25 at 96 dpi has 300 / 30 = 10 ticks of 12 pixels, which makes 120. A step outside
// the table gives null.
std::unique_ptr<CTimelineUnit> CTimeline::CreateUnit(uint32_t step) {
  if (step >= ZoomStepCount) return nullptr;
  const ZoomRow& r = kZoomRows[step];
  const int32_t minor = r.spacing[TimelineDpiClass()];
  const int32_t ticks = static_cast<int32_t>(r.majorFrames / r.minorFrames);
  return std::make_unique<CTimelineUnit>(static_cast<int32_t>(step), r.majorMs, r.minorMs, minor * ticks, minor,
                                         r.majorFrames, r.minorFrames);
}

// Appends, so the list must be empty beforehand; a second run would make SetZoomLevel accept steps
// beyond the table.
void CTimeline::BuildZoomTable() {
  for (uint32_t i = 0; i < ZoomStepCount; ++i) m_units.push_back(CreateUnit(i));
}

CTimelineUnit* CTimeline::GetUnit(uint32_t step) const {
  return step < m_units.size() ? m_units[step].get() : nullptr;
}

CTimelineUnit* CTimeline::GetCurrentUnit() const { return GetUnit(m_currentStep); }

CTimelineUnit* CTimeline::GetZoomLimitUnit(BOOL first) const {
  if (m_units.empty()) return nullptr;
  return first ? m_units.front().get() : m_units.back().get();
}

// Reports how many pixels the playhead moves at the new scale. At 96 dpi a playhead at 30 s (900
// frames) goes from 40 pixels in step 0 to 41 in step 1, so the value sent is 1. An invalid step
// keeps the current one but is still notified.
void CTimeline::SetZoomLevel(uint32_t step) {
  int32_t before = 0;
  CTimeStamp playheadTime;
  CTimelinePlayheadItem* playhead = m_pHost ? m_pHost->GetPlayhead() : nullptr;
  if (playhead) {
    // Both must be read before the step changes, as the old position belongs to the old scale.
    before = playhead->GetAbsoluteX();
    playhead->GetTime(playheadTime);
  }
  if (step < m_units.size()) m_currentStep = step;
  const CTimelineUnit* unit = GetCurrentUnit();
  const int32_t after = unit ? static_cast<int32_t>(unit->TimeToPixels(playheadTime)) : 0;
  CUpdateNotificationData data(CUpdateNotificationData::ZoomChanged);
  data.m_nValue = playhead ? after - before : 0;
  Notify(&data);
}

int32_t CTimeline::SnapToFrame(int32_t x) const {
  const CTimelineUnit* unit = GetCurrentUnit();
  return unit ? unit->SnapToFrame(x) : x;
}

void CTimeline::BuildRulerBitmaps(CDC* reference) {
  const int height = CDpiScale::ScaleYStep(18);
  for (size_t i = 0; i < m_units.size() && i < ZoomStepCount; ++i) {
    CRulerUnit& r = m_rulerUnits[i];
    const CTimelineUnit& u = *m_units[i];
    r.m_nWidth = u.GetMajorSpacing();
    r.m_nHeight = height;
    if (!r.m_pDC) {
      r.m_pDC = new CDC();
      r.m_pDC->CreateCompatibleDC(reference);
    }
    r.m_bitmap.DeleteObject();
    r.m_bitmap.CreateCompatibleBitmap(reference, r.m_nWidth, r.m_nHeight);
    r.m_pDC->SelectObject(&r.m_bitmap);
    r.m_pDC->FillSolidRect(0, 0, r.m_nWidth, r.m_nHeight, GetSkinColor71());
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, GetSkinColor72());
    CPen* old = r.m_pDC->SelectObject(&pen);
    // The middle tick is of medium length when the count is even. With 15 ticks there is no middle
    // one, and tick 5 gets that length.
    const int n = u.GetMajorSpacing() / u.GetMinorSpacing();
    for (int j = 0; j < n; ++j) {
      int len = 8;
      if (j == 0)
        len = 18;
      else if (n % 2 == 0 ? j == n / 2 : j == 5)
        len = 12;
      const int x = j * u.GetMinorSpacing();
      r.m_pDC->MoveTo(x, 0);
      r.m_pDC->LineTo(x, CDpiScale::ScaleYStep(len));
    }
    // The pen has to leave the DC first, because GDI does not delete a pen that is still selected.
    r.m_pDC->SelectObject(old);
    pen.DeleteObject();
  }
}

void CTimeline::DrawRuler(CDC* dc, const RECT& update, const RECT& band) {
  const CTimelineUnit* u = GetCurrentUnit();
  if (!dc || !u || m_currentStep >= ZoomStepCount) return;
  const CRulerUnit& r = m_rulerUnits[m_currentStep];
  // A zero width would never move the tiles past the right edge, and the loop below would not end.
  if (r.m_nWidth <= 0) return;
  if (m_pRulerFont) dc->SelectObject(m_pRulerFont);
  dc->SetTextColor(GetSkinColor73());
  dc->SetBkMode(TRANSPARENT);
  const int s = m_pHost ? m_pHost->GetScrollX() : 0;
  for (int64_t h = 0;; ++h) {
    RECT tile;
    // Tile h starts h major intervals from time 0, shifted left by the scroll offset. Tiles left
    // of the update area are skipped, and the first one beyond its right edge ends the loop.
    tile.left = static_cast<LONG>(h * r.m_nWidth - s);
    tile.top = band.top;
    tile.right = tile.left + r.m_nWidth;
    tile.bottom = band.top + r.m_nHeight;
    if (tile.left > update.right) break;
    RECT meet;
    if (!IntersectRect(&meet, &tile, &update)) continue;
    if (r.m_pDC)
      dc->BitBlt(tile.left - update.left, tile.top - update.top, r.m_nWidth, r.m_nHeight, r.m_pDC, 0, 0, SRCCOPY);
    // Whole seconds come from the milliseconds, the rest from the frame count. With 500 ms
    // intervals of 15 frames, h = 3 gives 1 second and 45 % 30 = 15 frames, shown as 0:00:01;15.
    const uint32_t secs = static_cast<uint32_t>(h * u->GetMajorIntervalMs() / 1000);
    const uint32_t hours = secs / 3600;
    const uint32_t minutes = (secs - hours * 3600) / 60;
    const uint32_t frames = static_cast<uint32_t>((h * u->GetMajorFrames()) % 30);
    CString text;
    text.Format(u"%.1d:%.2d:%.2d;%.2d", hours, minutes, secs % 60, frames);
    RECT label{tile.left, band.top + r.m_nHeight, tile.left + r.m_nWidth, band.bottom};
    // The target DC has its origin at the corner of the update area, so the label is shifted like
    // the bitmap.
    OffsetRect(&label, -update.left, CDpiScale::ScaleYStep(-2) - update.top);
    dc->DrawText(text, &label, DT_SINGLELINE);
  }
}
