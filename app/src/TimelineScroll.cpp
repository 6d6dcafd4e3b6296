/*
 * Limits a timeline scroll position to the range 0 to max - page and snaps it to the nearest frame
 * boundary unless frames are narrow.
 */
#include "TimelineScroll.h"

#include "TimelineUnit.h"

void ClampTimelineScrollPosition(int& pos, int max, int page, const CTimelineUnit* unit) {
  if (pos + page > max) pos = max - page;
  if (pos < 0) pos = 0;
  if (!unit || unit->IsFrameNarrow()) return;
  int frame = (int)unit->TimeToPixels(CTimeStamp(0, 1, 30));
  if (frame <= 0 || pos % frame == 0) return;
  int lower = pos - pos % frame;
  if (lower < 0) lower = 0;
  // With frame 10, max 200 and page 50, position 47 lies between 40 and 50 and goes to 50. A tie
  // goes to the lower boundary, as does a position whose upper one would pass max - page.
  int upper = max - page < lower + frame ? lower : lower + frame;
  pos = upper - pos < pos - lower ? upper : lower;
}
