/*
 * Implements the clips that show a media item. Each has a place on the timeline, m_begin to m_end,
 * and a range inside the source, m_internalBegin to m_internalEnd; for clips that are not still,
 * trimming and dragging change both so that the remaining frames keep their time. Cutting and
 * splitting leave the clip itself alone: they narrow clones, let FollowSource derive the source
 * range from the original's times, and place the result with MoveTo. SetBegin, SetEnd and MoveTo
 * also shorten transitions that no longer fit and inform the layers.
 */
#include "TMedia.h"

#include <algorithm>

#include "AppServices.h"
#include "DpiScale.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "MultiLanguage.h"
#include "QelVideoEngine.h"
#include "TContainer.h"
#include "TDocument.h"
#include "TextHelpers.h"
#include "TimelineUnit.h"
#include "TransitionProperty.h"

namespace {

// The rate is capped at 30, so a clip at 60 uses a thirtieth of a second as its shortest length,
// while one at 25 uses a twenty-fifth.
CTimeStamp MediaOneFrame(int32_t rate) { return CTimeStamp(0, 1, std::min(rate, 30)); }

const CTimeStamp kMediaZero(0, 0, 30);
// The furthest a right edge can be dragged when no later element limits it: 100 hours and one
// second.
const CTimeStamp kMediaLatestEnd(360000, 30, 30);

// A missing transition counts as zero length, so the callers can add both sides without testing.
CTimeStamp MediaTransitionLength(const CTElement& clip, int side) {
  CTransitionProperty* t = clip.GetTransition(side);
  return t ? t->GetDuration() : kMediaZero;
}

// Shortens each transition of the clip to at most length, re-anchoring it at its edge.
void MediaLimitTransitions(CTElement& clip, const CTimeStamp& length) {
  // The duration is set even when it already fits, because the edge that the transition hangs on
  // may have moved.
  for (int side = 0; side < 2; ++side)
    if (CTransitionProperty* t = clip.GetTransition(side)) t->SetDuration(t->GetDuration() > length ? length : t->GetDuration());
}

CString MediaText(LPCWSTR key, LPCWSTR english) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"MediaElement", key, english) : CString(english);
}

}  // namespace

CTMedia::CTMedia(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTElement(parent), m_media(media) {
  if (m_media) {
    m_strName = m_media->GetFilePath();
    m_strFileName = m_media->GetFileName();
  }
}

CTMedia::~CTMedia() = default;

void CTMedia::CreateVisualProperties() {
  // An existing image property is kept, so a repeated call does not lose its settings.
  if (!m_pImageProperty) m_pImageProperty = std::make_unique<CImageProperty>(this);
  CreateLayerController();
}

bool CTMedia::SetMediaUnavailable(int32_t flag) {
  // Any nonzero flag is stored as 1, so the comparison below reports a change only when the state
  // really differs.
  const int32_t value = flag ? 1 : 0;
  if (value == m_bUnavailable) return false;
  m_bUnavailable = value;
  return true;
}

CTimeStamp CTMedia::GetSourceDuration() const {
  if (!m_media) return kMediaZero;
  int32_t seconds = 0, frame = 0;
  CMediaInfo::DurationToTime(m_media->GetDuration(), seconds, frame);
  return CTimeStamp(seconds, frame, 30);
}

CTimeStamp CTMedia::SourceEnd() const {
  // Without an item nothing is known beyond the out-point: the clip cannot grow past it.
  return m_media ? GetSourceDuration() : m_internalEnd;
}

void CTMedia::CopyTo(CTMedia& copy) const {
  // The copy gets an id of its own when the clip belongs to a document, because elements are told
  // apart by id, for example in OnMouseMove.
  if (CTDocument* doc = GetDocument()) copy.m_nId = doc->NextElementId();
  copy.SetName(m_strName);
  // The times are copied before the transitions, so the limiting in SetBegin and SetEnd cannot
  // shorten a copied transition against a range that is only half set.
  copy.SetBegin(m_begin);
  copy.SetEnd(m_end);
  copy.SetInternalBegin(m_internalBegin);
  copy.SetInternalEnd(m_internalEnd);
  copy.m_bEnabled = m_bEnabled;
  copy.m_bLocked = m_bLocked;
  copy.m_bUnavailable = m_bUnavailable;
  copy.m_storedMediaFile = m_storedMediaFile;
  for (int side = 0; side < 2; ++side) {
    const CTransitionProperty* source = GetTransition(side);
    if (!source) continue;
    CTransitionHandle t(new CTransitionProperty(&copy, source->GetType(), source->GetDirection()));
    if (const CTransitionConnectionKey* key = source->GetConnectionKey()) {
      // The key is duplicated rather than shared, so each transition has its own object with the
      // same text and flag.
      auto* keyCopy = new CTransitionConnectionKey(key->GetText());
      keyCopy->SetFlag(key->GetFlag());
      t->SetConnectionKey(keyCopy);
    }
    t->SetPreview(0);
    copy.SetTransition(side, t);
    t->SetDuration(source->GetDuration());
  }
  // Layers and image settings are copied only if the target has objects to receive them, which
  // CreateVisualProperties sets up.
  if (m_pLayerController && copy.m_pLayerController) copy.m_pLayerController->CopyFrom(*m_pLayerController);
  if (m_pImageProperty && copy.m_pImageProperty) copy.m_pImageProperty->Assign(*m_pImageProperty);
}

void CTMedia::FillEngineCell(QELVE::QELVECell* cell) {
  if (!cell) return;
  // A cell without a media object gets only the general element data, so a derived class must
  // attach one before calling this.
  if (QELVE::QELVECellMedia* media = cell->GetCellMedia()) {
    media->SetFilePath(m_strName.GetString());
    media->SetSourceStart(&m_internalBegin);
    const CTimeStamp duration = GetInternalDuration();
    media->SetSourceDuration(&duration);
  }
  CTElement::FillEngineCell(cell);
}

// Flag 0 moves the end, any other value the begin. Still clips have no source limit and use the
// general version.
void CTMedia::TrimEdge(int flag, const CTimeStamp& time) {
  if (m_bStill) {
    CTElement::TrimEdge(flag, time);
    return;
  }
  if (flag == 0) {
    if (time > m_end) {
      const CTimeStamp source = SourceEnd();
      const CTimeStamp left = CTimeStamp::Subtract(source, m_internalEnd);
      const CTimeStamp wanted = CTimeStamp::Subtract(time, m_end);
      // Growth stops at the end of the source. With a clip end of 20, an out-point of 8 and a
      // source of 10, a request for 21 gives end 21 and out-point 9. A request for 25 uses only
      // the 2 that are left and gives 22 and 10. With nothing left, the clip stays as it is.
      if (!(wanted > left)) {
        m_internalEnd = CTimeStamp::Add(m_internalEnd, wanted);
        m_end = time;
      } else if (left > kMediaZero) {
        m_end = CTimeStamp::Add(m_end, left);
        m_internalEnd = source;
      }
    } else {
      m_end = time;
      // A time at or before the begin would give an empty or reversed clip, so one frame is kept.
      // The out-point is then rebuilt from the in-point and the new length.
      if (!(m_end > m_begin)) m_end = CTimeStamp::Add(m_begin, MediaOneFrame(m_begin.rate));
      m_internalEnd = CTimeStamp::Add(m_internalBegin, CTimeStamp::Subtract(m_end, m_begin));
    }
  } else {
    if (time < m_begin) {
      const CTimeStamp left = CTimeStamp::Subtract(m_internalBegin, kMediaZero);
      const CTimeStamp wanted = CTimeStamp::Subtract(m_begin, time);
      // The mirror case is limited by the start of the source: with a begin of 20 and an in-point
      // of 3, a request for 15 gives begin 17 and in-point 0.
      if (!(wanted > left)) {
        m_internalBegin = CTimeStamp::Subtract(m_internalBegin, wanted);
        m_begin = time;
      } else if (left > kMediaZero) {
        m_internalBegin = kMediaZero;
        m_begin = CTimeStamp::Subtract(m_begin, left);
      }
    } else {
      m_begin = time;
      if (!(m_end > m_begin)) m_begin = CTimeStamp::Subtract(m_end, MediaOneFrame(m_end.rate));
      // The out-point stays fixed here, and the in-point is found by counting the new length back
      // from it.
      m_internalBegin = CTimeStamp::Subtract(m_internalEnd, CTimeStamp::Subtract(m_end, m_begin));
    }
  }
}

// Returns the part of the source that is scrolled into view. On a result of 0 the two outputs are
// left unset.
int32_t CTMedia::GetVisibleSourceRange(CTimeStamp& from, CTimeStamp& to) const {
  const CTDocument* doc = GetDocument();
  const CTimelineUnit* unit = GetTimeUnit();
  if (!doc || !unit) return 0;
  const RECT view = doc->GetVisibleArea();
  CTimeStamp windowBegin(0, 0, 30), windowEnd(0, 0, 30);
  unit->PixelsToTime(windowBegin, doc->GetScrollX(), 0);
  // Widening the scroll position before the addition keeps a far scrolled timeline from
  // overflowing 32 bits.
  unit->PixelsToTime(windowEnd, int64_t(doc->GetScrollX()) + (view.right - view.left), 0);
  if (m_begin < windowBegin && m_end < windowBegin) return 0;
  if (m_begin > windowEnd && m_end > windowEnd) return 0;
  const CTimeStamp first = m_begin > windowBegin ? m_begin : windowBegin;
  const CTimeStamp last = m_end < windowEnd ? m_end : windowEnd;
  // The distance from the clip's begin is carried over to the in-point. A clip from 10 to 30 with
  // in-point 5, seen through a window from 15 to 25, gives the source range 10 to 20.
  from = CTimeStamp::Add(m_internalBegin, CTimeStamp::Subtract(first, m_begin));
  to = CTimeStamp::Add(m_internalBegin, CTimeStamp::Subtract(last, m_begin));
  return 1;
}

void CTMedia::LayoutThumbnail() {
  // The thumbnail's size is known only once the item is ready; until then the empty rectangle
  // makes LayoutLabel start at the clip's left side.
  if (!m_media || m_media->GetState() != CMediaInfo::StateReady) {
    m_rcThumbnail = RECT{0, 0, 0, 0};
    return;
  }
  int32_t available = CDpiScale::ScaleXStep(55) - 2 * CDpiScale::ScaleY(6);
  int32_t body = m_nHeight;
  if (m_pLayerController && m_pLayerController->HasLayers()) {
    // The layer bar takes the bottom of the clip, and the rows below it while expanded.
    int32_t layers = CDpiScale::ScaleYStep(17);
    if (m_bLayersExpanded) layers += m_pLayerController->GetRowsHeight();
    // Only the height above the layer area is left for the picture, which is both limited to it
    // and centred in it.
    body = m_nHeight - layers;
    available = std::min(available, body);
  }
  const int32_t thumbWidth = m_media->GetThumbnailWidth();
  const int32_t thumbHeight = m_media->GetThumbnailHeight();
  // Stops a division by zero below, and also a clip whose layer area leaves no room for a picture.
  if (available <= 0 || thumbWidth <= 0 || thumbHeight <= 0) {
    m_rcThumbnail = RECT{0, 0, 0, 0};
    return;
  }
  const int32_t boxWidth = available * 16 / 9;
  // The smaller ratio keeps the proportions inside a 16 to 9 box. With 43 available the box is 76
  // wide, so a 160 by 90 thumbnail is scaled by 0.475 to 76 by 42 after rounding down.
  const double scale = std::min(double(boxWidth) / thumbWidth, double(available) / thumbHeight);
  const int32_t width = static_cast<int32_t>(thumbWidth * scale);
  const int32_t height = static_cast<int32_t>(thumbHeight * scale);
  m_rcThumbnail.left = m_nX + CDpiScale::ScaleXStep(6);
  m_rcThumbnail.right = m_rcThumbnail.left + width;
  m_rcThumbnail.top = m_nY + (body - height) / 2;
  m_rcThumbnail.bottom = m_rcThumbnail.top + height;
}

void CTMedia::LayoutLabel() {
  m_rcLabel.left = CDpiScale::ScaleXStep(10) + (IsRectEmpty(&m_rcThumbnail) ? m_nX : m_rcThumbnail.right);
  m_rcLabel.right = m_nX + m_nWidth;
  m_rcLabel.top = m_nY + CDpiScale::ScaleXStep(3);
  int32_t layers = 0;
  if (m_pLayerController && m_pLayerController->HasLayers()) {
    // This must match the layer height used in LayoutThumbnail, or the label and the picture would
    // reserve different areas.
    layers = CDpiScale::ScaleYStep(17);
    if (m_bLayersExpanded) layers += m_pLayerController->GetRowsHeight();
  }
  m_rcLabel.bottom = m_nY + m_nHeight - CDpiScale::ScaleXStep(3) - layers;
}

// A tab separates each label from its value and a newline ends each row except the last. The type
// comes from GetDisplayTypeName, which CTImage translates.
CString CTMedia::GetToolTipText() const {
  // Labels come from the language file: they are joined as text, never used as formats.
  CString text = MediaText(u"IDS_MEDIA_ELEMENT_NAME", u"Name:") + u"\t";
  text += u" " + m_strFileName + u"\n";
  text += MediaText(u"IDS_MEDIA_ELEMENT_START_TIME", u"Start time:") + u"\t";
  text += u" " + CTimeStamp::Format(m_begin) + u"\n";
  text += MediaText(u"IDS_MEDIA_ELEMENT_DURATION", u"Duration:") + u"\t";
  text += u" " + CTimeStamp::Format(GetDuration()) + u"\n";
  text += MediaText(u"IDS_MEDIA_ELEMENT_MEDIA_TYPE", u"Media type:") + u"\t";
  text += u" " + GetDisplayTypeName();
  return text;
}

void CTMedia::WriteMediaFileJson(Json::Value& object, int exportFlag) const {
  Json::Value file(Json::objectValue);
  std::string name, modified;
  if (m_media) {
    // An export writes the item's export name, while a normal save writes the full path.
    WideToUtf8((exportFlag ? m_media->GetExportName() : m_media->GetFilePath()).GetString(), name);
    WideToUtf8(m_media->GetModificationTimeText().GetString(), modified);
  } else {
    // No item: the clip's own path keeps the entry readable.
    WideToUtf8((exportFlag ? m_strFileName : m_strName).GetString(), name);
  }
  file["filename"] = name;
  // The size is stored as 64 bits, so files over 4 GB keep their real value. Without an item it is
  // 0 and the modification text is empty.
  file["size"] = Json::UInt64(m_media ? m_media->GetFileSize() : 0);
  file["lastmodification"] = modified;
  object["attributesMediaFile"] = file;
}

// --- clip operations ---------------------------------------------------------------------------

void CTMedia::FollowSource(CTElement& piece, const CTimeStamp& begin, const CTimeStamp& end) const {
  // A still clip shows the same picture at any time, so a shorter piece needs no other source
  // range.
  if (m_bStill) return;
  // The new times are compared with this clip's own, so the original must not be changed before
  // its pieces have been handled.
  const bool beginMoved = begin > m_begin;
  const bool endMoved = end < m_end;
  if (beginMoved && endMoved) {
    // With a clip from 10 to 30 showing source 5 to 25, a piece from 15 to 25 gets source 10 to
    // 20. The begin is counted from the in-point and the end from the out-point.
    piece.SetInternalBegin(CTimeStamp::Add(m_internalBegin, CTimeStamp::Subtract(begin, m_begin)));
    piece.SetInternalEnd(CTimeStamp::Subtract(m_internalEnd, CTimeStamp::Subtract(m_end, end)));
  } else if (beginMoved) {
    piece.SetInternalBegin(CTimeStamp::Subtract(m_internalEnd, CTimeStamp::Subtract(m_end, begin)));
  } else if (endMoved) {
    piece.SetInternalEnd(CTimeStamp::Add(m_internalBegin, CTimeStamp::Subtract(end, m_begin)));
  }
}

CTElementHandle CTMedia::CloneRange(int32_t whole, const CTimeStamp& from, const CTimeStamp& to) {
  CTElementHandle copy = Clone();
  // A range that covers the clip completely also ends with the full clone, because neither test
  // below then succeeds.
  if (!copy || whole) return copy;
  const bool startsBefore = m_begin < from;
  const bool endsAfter = to < m_end;
  if (startsBefore && endsAfter) {
    copy->SetBegin(from);
    copy->SetEnd(to);
    // A transition belongs to an edge of the original clip, so the copy loses it wherever that
    // edge is cut off.
    copy->SetTransition(0, {});
    copy->SetTransition(1, {});
    FollowSource(*copy, from, to);
    // The copy already begins at this time, so it does not shift; the call checks its transitions
    // against the final length and passes the final times to its layers.
    copy->MoveTo(from);
  } else if (startsBefore) {
    copy->SetBegin(from);
    copy->SetTransition(0, {});
    FollowSource(*copy, from, m_end);
    copy->MoveTo(from);
  } else if (endsAfter) {
    copy->SetEnd(to);
    copy->SetTransition(1, {});
    FollowSource(*copy, m_begin, to);
    copy->MoveTo(m_begin);
  }
  return copy;
}

// The pieces of the clip left outside [from, to]: the part before keeps its place, the part after
// goes to secondAt. With keepSelection the pieces take the clip's selection (the first piece only,
// when there are two).
void CTMedia::AppendCutPieces(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to,
                              const CTimeStamp& secondAt, bool keepSelection) {
  // A range that covers the whole clip matches neither test, so nothing is added to the list and
  // the clip has no remainder.
  const bool startsBefore = m_begin < from;
  const bool endsAfter = to < m_end;
  if (startsBefore) {
    CTElementHandle first = Clone();
    if (first) {
      first->SetEnd(from);
      first->SetTransition(1, {});
      FollowSource(*first, m_begin, from);
      first->MoveTo(m_begin);
      if (keepSelection) first->SetSelected(m_bSelected);
      list.push_back(first);
    }
  }
  if (endsAfter) {
    CTElementHandle second = Clone();
    if (second) {
      second->SetBegin(to);
      second->SetTransition(0, {});
      FollowSource(*second, to, m_end);
      // SetBegin left the piece at its old place in time. The move comes after FollowSource, which
      // needs the times from before any shift.
      second->MoveTo(secondAt);
      if (keepSelection) second->SetSelected(startsBefore ? 0 : m_bSelected);
      list.push_back(second);
    }
  }
}

void CTMedia::CutRange(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, int32_t ripple) {
  // Cutting 3 to 6 out of a clip from 0 to 10 leaves 0 to 3 and a rest of length 4. The rest stays
  // at 6, or moves to 3 when ripple is set and closes the gap.
  AppendCutPieces(list, from, to, ripple ? from : to, true);
}

void CTMedia::CutRangeRipple(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to) {
  // Closes the gap like a ripple cut, but the pieces do not take over the clip's selection.
  AppendCutPieces(list, from, to, from, false);
}

void CTMedia::Split(const CTimeStamp& time, CTElementList& list) {
  // With the same time for the cut and the insertion, the two pieces meet without a gap.
  SplitAndShift(list, time, time);
}

void CTMedia::SplitAndShift(CTElementList& list, const CTimeStamp& time, const CTimeStamp& insertTime) {
  CTElementHandle first = Clone();
  CTElementHandle second = Clone();
  // Both clones must exist before the list is touched, so a failure does not leave half a clip in
  // it. The split time has to lie inside the clip.
  if (!first || !second) return;
  first->SetEnd(time);
  first->SetTransition(1, {});
  FollowSource(*first, m_begin, time);
  second->SetBegin(time);
  second->SetTransition(0, {});
  FollowSource(*second, time, m_end);
  first->MoveTo(m_begin);
  // Opens room for an insertion: a clip from 0 to 10 split at 4 with insertTime 7 becomes 0 to 4
  // and 7 to 13.
  second->MoveTo(insertTime);
  list.push_back(first);
  list.push_back(second);
}

void CTMedia::MoveTo(const CTimeStamp& time) {
  CTimeStamp duration = GetDuration();
  // A clip that has no length yet receives its default one here, so placing it for the first time
  // also sizes it.
  if (IsSameTimeStamp(duration, kMediaZero)) duration = GetDefaultLength();
  // The offset has to be taken before m_begin is overwritten; the layers receive it along with the
  // new times. The source range is not affected by a move.
  const CTimeStamp offset = CTimeStamp::Subtract(time, m_begin);
  m_begin = time;
  m_end = CTimeStamp::Add(time, duration);
  MediaLimitTransitions(*this, duration);
  if (m_pLayerController) m_pLayerController->OnElementMoved(m_begin, m_end, offset);
}

void CTMedia::SetBegin(const CTimeStamp& time) {
  CTElement::SetBegin(time);
  // Each transition is held to the whole clip length by itself; their sum is limited only while
  // dragging, in DragResize.
  MediaLimitTransitions(*this, GetDuration());
  if (m_pLayerController) m_pLayerController->OnElementTrimmed(m_begin, m_end);
}

void CTMedia::SetEnd(const CTimeStamp& time) {
  CTElement::SetEnd(time);
  MediaLimitTransitions(*this, GetDuration());
  if (m_pLayerController) m_pLayerController->OnElementTrimmed(m_begin, m_end);
}

// HitResizeHandle must have set the side and the grab offset beforehand; with neither side set,
// nothing happens.
void CTMedia::DragResize(int mouseX) {
  auto* parent = dynamic_cast<CTContainer*>(m_pParent);
  if (!m_bStill && !m_pParent) return;
  // Shrinking stops at the combined length of both transitions, so they do not overlap.
  const CTimeStamp transitions =
      CTimeStamp::Add(MediaTransitionLength(*this, 0), MediaTransitionLength(*this, 1));
  if (m_bResizingLeft) {
    const CTimeStamp oldBegin = m_begin;
    CTimeStamp begin = m_begin;
    // The mouse position at which the edge stays where it is. With x 100 and an offset of 3 it is
    // 103, so a mouse at 98 moves the edge 5 pixels to the left.
    const int reference = m_nX + m_nGrabOffset;
    if (mouseX < reference) {
      CTimeStamp limit = kMediaZero;
      if (parent)
        if (CTElementHandle previous = parent->GetPreviousElement(this)) limit = previous->GetEnd();
      if (!m_bStill) {
        // The begin at which the source's first frame would sit.
        const CTimeStamp first = CTimeStamp::Subtract(m_begin, m_internalBegin);
        // The later of the two limits wins. With a begin of 20 and an in-point of 3 the source
        // allows 17, but a previous element ending at 18 stops the edge there.
        if (first > limit) limit = first;
      }
      begin = CTimeStamp::Subtract(begin, XToTime(GetTimeUnit(), reference - mouseX));
      if (limit > begin) begin = limit;
    } else {
      const CTimeStamp limit = CTimeStamp::Subtract(m_end, transitions);
      begin = CTimeStamp::Add(begin, XToTime(GetTimeUnit(), mouseX - reference));
      if (begin > limit) begin = limit;
      // Without transitions the limit equals m_end, so this step is what keeps a clip at least one
      // frame long.
      if (!(m_end > begin)) begin = CTimeStamp::Subtract(m_end, MediaOneFrame(m_end.rate));
    }
    if (m_bStill) {
      // For a still clip the internal time simply follows the timeline, as there is no source
      // position to keep.
      m_internalBegin = begin;
    } else {
      // Moving the in-point by the same amount as the begin keeps the remaining frames at their
      // old times. This is why the old begin was saved.
      m_internalBegin = CTimeStamp::Add(m_internalBegin, CTimeStamp::Subtract(begin, oldBegin));
      if (m_internalBegin < kMediaZero) m_internalBegin = kMediaZero;
    }
    SetBegin(begin);
  } else if (m_bResizingRight) {
    const CTimeStamp oldEnd = m_end;
    CTimeStamp end = m_end;
    // The right edge mirrors the left: the offset is taken off, as it was measured inwards from
    // the clip's right side.
    const int reference = m_nX + m_nWidth - m_nGrabOffset;
    if (mouseX < reference) {
      const CTimeStamp limit = CTimeStamp::Add(m_begin, transitions);
      end = CTimeStamp::Subtract(end, XToTime(GetTimeUnit(), reference - mouseX));
      if (limit > end) end = limit;
      if (!(end > m_begin)) end = CTimeStamp::Add(m_begin, MediaOneFrame(m_begin.rate));
    } else {
      CTimeStamp limit = kMediaLatestEnd;
      if (parent)
        if (CTElementHandle next = parent->GetNextElement(this)) limit = next->GetBegin();
      if (!m_bStill) {
        // The end at which the source's last frame would sit.
        const CTimeStamp last = CTimeStamp::Add(m_end, CTimeStamp::Subtract(SourceEnd(), m_internalEnd));
        // The nearer of the next element and the end of the source stops the edge.
        if (limit > last) limit = last;
      }
      end = CTimeStamp::Add(end, XToTime(GetTimeUnit(), mouseX - reference));
      if (end > limit) end = limit;
    }
    if (m_bStill) {
      m_internalEnd = end;
    } else {
      const CTimeStamp source = SourceEnd();
      m_internalEnd = CTimeStamp::Add(m_internalEnd, CTimeStamp::Subtract(end, oldEnd));
      // Keeps the out-point within the source even if adding times of different rates rounds past
      // it.
      if (m_internalEnd > source) m_internalEnd = source;
    }
    SetEnd(end);
  }
}
