/*
 * Copies or cuts the part of a clip that lies in a time range. Media and captions use their own
 * methods; other clips are cloned and trimmed here, with the internal times moved by the same
 * amount as the outer ones. The source clip is left unchanged by this trimming.
 */
#include "ElementRange.h"

#include <algorithm>

#include "TCaption.h"
#include "TMedia.h"

namespace ElementRange {

CTElementHandle CloneRange(CTElement* clip, int32_t whole, const CTimeStamp& from, const CTimeStamp& to) {
  if (clip == nullptr) return {};
  if (auto* media = dynamic_cast<CTMedia*>(clip)) return media->CloneRange(whole, from, to);
  if (auto* caption = dynamic_cast<CTCaption*>(clip)) return caption->CloneRange(whole, from, to);
  CTElementHandle copy = clip->Clone();
  if (!copy || whole) return copy;
  if (copy->GetBegin() < from) {
    // Internal times come first because they need the old begin and end. A 10-20 s clip with
    // internal 0-10, cloned for 12-18, gets internal 2-8.
    copy->SetInternalBegin(CTimeStamp::Add(copy->GetInternalBegin(), CTimeStamp::Subtract(from, copy->GetBegin())));
    copy->SetBegin(from);
  }
  if (copy->GetEnd() > to) {
    copy->SetInternalEnd(CTimeStamp::Subtract(copy->GetInternalEnd(), CTimeStamp::Subtract(copy->GetEnd(), to)));
    copy->SetEnd(to);
  }
  return copy;
}

void CutRange(CTElement* clip, const CTimeStamp& from, const CTimeStamp& to, int32_t ripple, CTElementList& pieces) {
  if (clip == nullptr) return;
  if (auto* media = dynamic_cast<CTMedia*>(clip)) {
    media->CutRange(pieces, from, to, ripple);
    return;
  }
  if (auto* caption = dynamic_cast<CTCaption*>(clip)) {
    caption->CutRange(pieces, from, to, ripple);
    return;
  }
  if (clip->GetBegin() < from) {
    CTElementHandle before = clip->Clone();
    if (before) {
      // The limit keeps a clip that ends before the cut at full length.
      const CTimeStamp end = std::min(clip->GetEnd(), from);
      before->SetInternalEnd(
          CTimeStamp::Subtract(before->GetInternalEnd(), CTimeStamp::Subtract(clip->GetEnd(), end)));
      before->SetEnd(end);
      pieces.push_back(before);
    }
  }
  if (clip->GetEnd() > to) {
    CTElementHandle after = clip->Clone();
    if (after) {
      const CTimeStamp begin = std::max(clip->GetBegin(), to);
      after->SetInternalBegin(
          CTimeStamp::Add(after->GetInternalBegin(), CTimeStamp::Subtract(begin, clip->GetBegin())));
      after->SetBegin(begin);
      // Cutting 12-15 from a 10-20 s clip leaves 10-12 and 15-20; with ripple the second piece
      // moves to 12.
      if (ripple) after->MoveTo(CTimeStamp::Subtract(begin, CTimeStamp::Subtract(to, from)));
      pieces.push_back(after);
    }
  }
}

}  // namespace ElementRange
