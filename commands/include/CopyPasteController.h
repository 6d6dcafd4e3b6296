// CCopyPasteController: the timeline's own clipboard. It copies clips, or their parts inside the
// time selection, into a private document and pastes copies back at a time and track. It never
// changes the project itself: cut and paste go through undoable commands.
#pragma once

#include <memory>

#include "TElement.h"
#include "TimelineClipboard.h"

class CTDocument;

class CCopyPasteController : public ITimelineClipboard {
 public:
  explicit CCopyPasteController(CTDocument* project);
  ~CCopyPasteController() override;

  int32_t Copy() override;
  int32_t Cut() override;
  int32_t Paste(const CTimeStamp& time, int32_t trackIndex) override;
  bool HasContent() const override;
  bool CanCopy() const override;
  bool HasSelection() const override;
  void ResetClipboard();

  CTDocument* GetClipboardDocument() const { return m_pClipboard.get(); }
  int32_t GetTrackCount() const { return m_nTrackCount; }
  CTimeStamp GetRangeBegin() const { return m_rangeBegin; }
  CTimeStamp GetRangeEnd() const { return m_rangeEnd; }

  // A copy of the clip, whole or only its part inside [from, to), with its source range to match.
  static CTElementHandle CloneRange(CTElement* clip, int32_t whole, const CTimeStamp& from, const CTimeStamp& to);
  // The clip's parts outside [from, to); the part after the range is moved to begin at from.
  static void CutRangeRipple(CTElement* clip, const CTimeStamp& from, const CTimeStamp& to, CTElementList& pieces);

 private:
  bool IsRangeMode() const;
  void CollectModeClips(CTElementList& clips) const;

  CTDocument* m_pProject;
  std::unique_ptr<CTDocument> m_pClipboard;
  int32_t m_nTrackCount = 0;
  int32_t m_nFirstTrackIndex = 0;
  int32_t m_nLastTrackIndex = 0;
  CTimeStamp m_rangeBegin;
  CTimeStamp m_rangeEnd;
};
