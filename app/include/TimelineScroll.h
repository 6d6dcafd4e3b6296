// The clamp every new timeline scroll position goes through: into [0, max - page], then to the
// nearer frame boundary of the zoom step (a tie goes left; never past the last page), unless the
// step shows frames at most one pixel wide.
#pragma once

class CTimelineUnit;

void ClampTimelineScrollPosition(int& pos, int max, int page, const CTimelineUnit* unit);
