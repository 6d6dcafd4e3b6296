// Copies of a clip limited to a time range, with the source range following the cut edges.
#pragma once

#include "TElement.h"

namespace ElementRange {
// A copy of the clip, whole or only its part inside [from, to).
CTElementHandle CloneRange(CTElement* clip, int32_t whole, const CTimeStamp& from, const CTimeStamp& to);
// Appends the clip's parts outside [from, to) as new copies; with ripple the part after the range
// is moved to begin at from.
void CutRange(CTElement* clip, const CTimeStamp& from, const CTimeStamp& to, int32_t ripple, CTElementList& pieces);
}  // namespace ElementRange
