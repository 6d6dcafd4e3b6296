/*
 * Undoable edits of the volume line of an audio clip: adding, deleting, clearing and dragging
 * control points, dragging a line segment, and applying a fade. An edit looks the line up through
 * AudioCommandLine, changes points by handle, has the line laid out where needed, and ends in
 * AudioCommandFinish, which notifies the document and marks it modified. The two drag commands are
 * recorded after the fact, so their Execute just announces, while the others do their work in
 * Execute. Commands share point objects through handles, so a point that is put back is the same
 * one that was taken out.
 */
#include "AudioCommands.h"

#include "CommandSteps.h"
#include "TAudioStream.h"
#include "TDocument.h"

namespace {
// Null means there is nothing to edit: no clip, or a clip without editable audio. Callers return
// at once on null, so they neither notify nor mark the document modified.
CAudioControlLine* AudioCommandLine(CTAudioStream* clip) {
  return clip != nullptr && clip->HasEditableAudio() ? clip->GetVolumeLine() : nullptr;
}

// The audio-line notice with the clip's envelope area, then modified.
void AudioCommandFinish(CTAudioStream* clip) {
  // A clip that yields no document falls back to the open one, so the notice still goes out; with
  // neither, nothing is announced.
  CTDocument* doc = clip != nullptr ? clip->GetDocument() : nullptr;
  if (doc == nullptr) doc = CommandSteps::GetOpenDocument();
  if (doc == nullptr) return;
  doc->NotifyAudioLineChanged(clip);
  doc->SetModified(1);
}

// The points are laid out again after a change of the list.
void AudioCommandRelayout(CTAudioStream* clip) {
  if (clip != nullptr) clip->LayoutVolumeLine();
}

// Puts a changed point back in time order.
void AudioCommandResort(CAudioControlLine& line) {
  // A point's time is changed in place, which leaves its slot in the list as it was. Handing the
  // same handles back through SetPoints restores the order.
  CAudioControlPointList points;
  line.GetPoints(points);
  line.SetPoints(points);
}
}  // namespace

CCommandAudioAddControlPoint::CCommandAudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point)
    : m_pClip(clip), m_point(std::move(point)) {}

void CCommandAudioAddControlPoint::Execute() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  line->AddPoint(m_point);
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

void CCommandAudioAddControlPoint::Undo() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  line->RemovePoint(m_point);
  AudioCommandFinish(m_pClip);
}

CCommandAudioDeleteControlPoint::CCommandAudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point)
    : m_pClip(clip), m_point(std::move(point)) {}

void CCommandAudioDeleteControlPoint::Execute() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  line->RemovePoint(m_point);
  AudioCommandFinish(m_pClip);
}

// Puts back the very point that Execute removed. The handle in m_point keeps it available while it
// is out of the line.
void CCommandAudioDeleteControlPoint::Undo() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  line->AddPoint(m_point);
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

void CCommandAudioDeleteControlPoint::Redo() { Execute(); }

// The points must be the list as it was before the removal, because Undo hands exactly this list
// back. It holds handles, not separate copies of times and levels.
CCommandAudioRemoveAllControlPoint::CCommandAudioRemoveAllControlPoint(CTAudioStream* clip,
                                                                       const CAudioControlPointList& points)
    : m_pClip(clip), m_points(points) {}

void CCommandAudioRemoveAllControlPoint::Execute() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  line->RemoveNonDefaultPoints();
  AudioCommandFinish(m_pClip);
}

void CCommandAudioRemoveAllControlPoint::Undo() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  line->SetPoints(m_points);
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

// Both ends of the drag come from the caller, since the point already stands at the new place when
// the command is made.
CCommandAudioUpdateControlPoint::CCommandAudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point,
                                                                 const CTimeStamp& oldTime, const CTimeStamp& newTime,
                                                                 int32_t oldPercent, int32_t newPercent)
    : m_pClip(clip),
      m_point(std::move(point)),
      m_oldTime(oldTime),
      m_newTime(newTime),
      m_nOldPercent(oldPercent),
      m_nNewPercent(newPercent) {}

// Shared by Undo and Redo. Time and level are set first, then the list is sorted, then laid out,
// so the layout sees the final order. For a drag from 2 s at 100 to 3 s at 50, Undo passes 2 s and
// 100, Redo 3 s and 50.
void CCommandAudioUpdateControlPoint::MovePoint(const CTimeStamp& time, int32_t percent) {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  if (m_point) {
    m_point->SetTime(time);
    m_point->SetPercent(percent);
    AudioCommandResort(*line);
  }
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

// The drag already moved the point.
void CCommandAudioUpdateControlPoint::Execute() { AudioCommandFinish(m_pClip); }
void CCommandAudioUpdateControlPoint::Undo() { MovePoint(m_oldTime, m_nOldPercent); }
void CCommandAudioUpdateControlPoint::Redo() { MovePoint(m_newTime, m_nNewPercent); }

CCommandAudioUpdateControlLine::CCommandAudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first,
                                                               CAudioControlPointHandle second, int32_t oldFirst,
                                                               int32_t oldSecond, int32_t newFirst, int32_t newSecond)
    : m_pClip(clip),
      m_first(std::move(first)),
      m_second(std::move(second)),
      m_nOldFirst(oldFirst),
      m_nOldSecond(oldSecond),
      m_nNewFirst(newFirst),
      m_nNewSecond(newSecond) {}

// Times stay as they are, so no sorting is needed. Each handle is tested by itself: with one
// empty, the other point still gets its level.
void CCommandAudioUpdateControlLine::SetLevels(int32_t first, int32_t second) {
  if (AudioCommandLine(m_pClip) == nullptr) return;
  if (m_first) m_first->SetPercent(first);
  if (m_second) m_second->SetPercent(second);
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

// The drag already set both levels.
void CCommandAudioUpdateControlLine::Execute() { AudioCommandFinish(m_pClip); }
void CCommandAudioUpdateControlLine::Undo() { SetLevels(m_nOldFirst, m_nOldSecond); }
void CCommandAudioUpdateControlLine::Redo() { SetLevels(m_nNewFirst, m_nNewSecond); }

CCommandAudioEffectAdd::CCommandAudioEffectAdd(CTAudioStream* clip, int32_t effect)
    : m_pClip(clip), m_nEffect(effect) {}

// Records time and level beside each handle, because the handle alone would show whatever values
// the point has later.
std::vector<CCommandAudioEffectAdd::PointState> CCommandAudioEffectAdd::Capture(const CAudioControlLine& line) {
  CAudioControlPointList points;
  line.GetPoints(points);
  std::vector<PointState> states;
  states.reserve(points.size());
  for (const CAudioControlPointHandle& p : points) states.push_back({p, p->GetTime(), p->GetPercent()});
  return states;
}

void CCommandAudioEffectAdd::Restore(const std::vector<PointState>& states) {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  // Nothing was recorded when the effect could not be applied.
  if (line == nullptr || states.empty()) return;
  CAudioControlPointList points;
  points.reserve(states.size());
  for (const PointState& state : states) {
    // Values go into the points before SetPoints, which orders them by time. The list is replaced
    // as a whole, so points that the fade added drop out on Undo and return on Redo.
    state.point->SetTime(state.time);
    state.point->SetPercent(state.percent);
    points.push_back(state.point);
  }
  line->SetPoints(points);
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

void CCommandAudioEffectAdd::Execute() {
  CAudioControlLine* line = AudioCommandLine(m_pClip);
  if (line == nullptr) return;
  // The snapshots must sit on either side of ApplyFade. Redo writes m_after back instead of
  // applying the fade again, so it doesn't depend on what a second run would compute.
  m_before = Capture(*line);
  m_pClip->ApplyFade(m_nEffect);
  m_after = Capture(*line);
  AudioCommandRelayout(m_pClip);
  AudioCommandFinish(m_pClip);
}

void CCommandAudioEffectAdd::Undo() { Restore(m_before); }
void CCommandAudioEffectAdd::Redo() { Restore(m_after); }
