/*
 * Copies, cuts and pastes timeline clips through a clipboard that is itself a document. Copy
 * gathers clips by time range or by selection and stores clones whose times count from the start
 * of the copied range and whose tracks count from the first one used. Cut runs Copy first and then
 * works out what to remove and what to shift. Paste clones the stored clips once more and looks
 * for free tracks. Cut and Paste both leave the edit itself to CCommandFactory.
 */
#include "CopyPasteController.h"

#include <algorithm>
#include <cstdlib>

#include "CommandFactory.h"
#include "ElementRange.h"
#include "TDocument.h"
#include "TTrack.h"

namespace {
bool CopyPasteIsUsable(const CTElement* element) { return element->IsEnabled() && !element->IsLocked(); }
}  // namespace

CCopyPasteController::CCopyPasteController(CTDocument* project) : m_pProject(project) {}

CCopyPasteController::~CCopyPasteController() = default;

bool CCopyPasteController::IsRangeMode() const { return m_pProject != nullptr && m_pProject->HasTimeSelection(); }

void CCopyPasteController::CollectModeClips(CTElementList& clips) const {
  if (m_pProject == nullptr) return;
  // A time selection takes precedence: clips are then gathered by where they lie, and the selected
  // clips are not consulted.
  if (IsRangeMode()) {
    const CTimeStamp from = m_pProject->GetSelectionStartItem()->GetTime();
    const CTimeStamp to = m_pProject->GetSelectionEndItem()->GetTime();
    for (const CTElementHandle& child : m_pProject->GetChildren())
      if (auto* track = dynamic_cast<CTTrack*>(child.Get())) track->CollectInRange(clips, from, to, 1);
    return;
  }
  m_pProject->CollectSelected(clips);
  // Tracks can be selected too, but the callers need clips, whose parent is looked up as a track
  // of the project.
  clips.erase(std::remove_if(clips.begin(), clips.end(),
                             [](const CTElementHandle& e) { return dynamic_cast<CTTrack*>(e.Get()) != nullptr; }),
              clips.end());
}

CTElementHandle CCopyPasteController::CloneRange(CTElement* clip, int32_t whole, const CTimeStamp& from,
                                                 const CTimeStamp& to) {
  return ElementRange::CloneRange(clip, whole, from, to);
}

void CCopyPasteController::CutRangeRipple(CTElement* clip, const CTimeStamp& from, const CTimeStamp& to,
                                          CTElementList& pieces) {
  ElementRange::CutRange(clip, from, to, 1, pieces);
}

void CCopyPasteController::ResetClipboard() {
  // The counters are reset with the document because Paste uses m_nTrackCount to index the
  // clipboard's children.
  m_pClipboard = std::make_unique<CTDocument>(CTDocument::DetachedTag{});
  m_nTrackCount = m_nFirstTrackIndex = m_nLastTrackIndex = 0;
}

bool CCopyPasteController::HasContent() const { return m_pClipboard && m_pClipboard->GetChildCount() > 0; }

bool CCopyPasteController::CanCopy() const {
  CTElementList clips;
  CollectModeClips(clips);
  return !clips.empty();
}

bool CCopyPasteController::HasSelection() const {
  // A time range counts as a selection even when no clip lies in it, whereas CanCopy needs at
  // least one clip.
  if (IsRangeMode()) return true;
  CTElementList clips;
  CollectModeClips(clips);
  return !clips.empty();
}

int32_t CCopyPasteController::Copy() {
  CTElementList clips;
  CollectModeClips(clips);
  // Leaving before ResetClipboard keeps the earlier content when there is nothing to copy.
  if (clips.empty()) return 0;
  const bool range = IsRangeMode();
  ResetClipboard();
  m_nFirstTrackIndex = m_nLastTrackIndex = m_pProject->IndexOfChild(clips.front()->GetParent());
  m_rangeBegin = clips.front()->GetBegin();
  m_rangeEnd = clips.front()->GetEnd();
  for (const CTElementHandle& clip : clips) {
    const int32_t index = m_pProject->IndexOfChild(clip->GetParent());
    m_nFirstTrackIndex = std::min(m_nFirstTrackIndex, index);
    m_nLastTrackIndex = std::max(m_nLastTrackIndex, index);
    if (clip->GetBegin() < m_rangeBegin) m_rangeBegin = clip->GetBegin();
    if (clip->GetEnd() > m_rangeEnd) m_rangeEnd = clip->GetEnd();
  }
  const CTimeStamp from = m_pProject->GetSelectionStartItem()->GetTime();
  const CTimeStamp to = m_pProject->GetSelectionEndItem()->GetTime();
  // In range mode the chosen range replaces the clips' own extent, so empty time at either end is
  // kept. With a range of 10 to 20, a piece beginning at 12 is stored at 2.
  if (range) {
    m_rangeBegin = from;
    m_rangeEnd = to;
  }
  // Tracks between the first and last are counted even if nothing was copied from them. Clips on
  // tracks 2 and 4 give a count of 3 and land on clipboard tracks 0 and 2, with 1 left empty.
  m_nTrackCount = std::abs(m_nLastTrackIndex - m_nFirstTrackIndex) + 1;
  for (int32_t i = 0; i < m_nTrackCount; ++i) m_pClipboard->AddChild(CTElementHandle(new CTTrack(m_pClipboard.get())));
  for (const CTElementHandle& clip : clips) {
    CTElementHandle copy = CloneRange(clip.Get(), range ? 0 : 1, from, to);
    if (!copy) continue;
    copy->MoveTo(CTimeStamp::Subtract(copy->GetBegin(), m_rangeBegin));
    copy->SetSelected(0);
    const int32_t index = m_pProject->IndexOfChild(clip->GetParent()) - m_nFirstTrackIndex;
    static_cast<CTContainer*>(m_pClipboard->GetChild(index).Get())->AddChild(copy);
  }
  return 1;
}

int32_t CCopyPasteController::Cut() {
  // Copy has to come first, while the clips are still whole and in the project.
  Copy();
  CTElementList clips;
  CollectModeClips(clips);
  const bool range = IsRangeMode();
  const CTimeStamp from = m_pProject->GetSelectionStartItem()->GetTime();
  const CTimeStamp to = m_pProject->GetSelectionEndItem()->GetTime();
  CTElementList removed, pieces, shifted;
  // Only a range cut closes the gap. Usable clips that begin at or after its end are listed for
  // shifting: with a range of 10 to 20, one at 20 is listed and one at 19 is not.
  if (range) {
    CTElementList all;
    m_pProject->CollectElements(all);
    for (const CTElementHandle& element : all)
      if (dynamic_cast<CTTrack*>(element.Get()) == nullptr && CopyPasteIsUsable(element.Get()) &&
          element->GetBegin() >= to)
        shifted.push_back(element);
  }
  for (const CTElementHandle& clip : clips) {
    // Locked or disabled clips stay where they are; Copy makes no such check of its own.
    if (!CopyPasteIsUsable(clip.Get())) continue;
    removed.push_back(clip);
    if (range) CutRangeRipple(clip.Get(), from, to, pieces);
  }
  CCommandFactory::GetInstance()->CutElement(removed, pieces, shifted, from, to);
  return 1;
}

int32_t CCopyPasteController::Paste(const CTimeStamp& time, int32_t trackIndex) {
  if (!HasContent() || m_pProject == nullptr) return 1;
  const CTimeStamp end = CTimeStamp::Add(time, CTimeStamp::Subtract(m_rangeEnd, m_rangeBegin));
  int32_t a = trackIndex;
  // Tests the target tracks from the bottom one towards index 1; index 0 is never tested. The loop
  // below moves the block one index down until the whole block is free or a reaches 0.
  auto occupied = [&](int32_t bottom) {
    for (int32_t k = 0; k < m_nTrackCount; ++k) {
      const int32_t index = bottom - k;
      if (index <= 0) break;
      CTTrack* track = m_pProject->GetTrack(index);
      if (track != nullptr && track->OverlapsRange(time, end, 0)) return true;
    }
    return false;
  };
  while (a > 0 && occupied(a)) --a;
  // Tracks that do not fit above index 0 have to be created. Two clipboard tracks with a at 1
  // leave 2 - 1 = 1 missing; with a at 0 both are missing.
  const int32_t missing = std::max(0, m_nTrackCount - a);
  CTElementList pasted;
  std::vector<int32_t> offsets;
  for (int32_t i = 0; i < m_nTrackCount; ++i) {
    auto* track = static_cast<CTContainer*>(m_pClipboard->GetChild(i).Get());
    for (const CTElementHandle& clip : track->GetChildren()) {
      // Cloning again leaves the clipboard intact, so the same content can be pasted repeatedly.
      CTElementHandle copy = clip->Clone();
      if (!copy) continue;
      // Ids come from the project, not from the clipboard's own counter.
      copy->SetId(m_pProject->NextElementId());
      copy->MoveTo(CTimeStamp::Add(time, clip->GetBegin()));
      pasted.push_back(copy);
      // Offsets count back from the last clipboard track: of three tracks, the first gets 2 and
      // the last gets 0. Each entry matches the clip at the same index in pasted.
      offsets.push_back(m_nTrackCount - 1 - i);
    }
  }
  CCommandFactory::GetInstance()->PasteElement(missing, a, pasted, offsets);
  return 1;
}
