/*
 * Builds a timeline of transitions and keyframes for a set of variables, fixes its times when it
 * is scheduled, and then tells what value and velocity a variable has at a given time. The add
 * methods append to the segments and keyframes; Schedule settles conflicts with other storyboards,
 * picks the start and has Resolve work out times local to that start. Later queries map absolute
 * time to local time, through the speed-up set by Finish, and respect the trims. The shared
 * state's lock guards all this; helpers that do not take it themselves count on the caller holding
 * it.
 */
#include "AnimationStoryboard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AnimationVariable.h"

namespace {

// Serves both as a local time past the end of the timeline and as the speed of a storyboard told
// to finish at once.
const double kForever = std::numeric_limits<double>::infinity();
// Times are differences of large second counts: an end reached to within this counts as reached.
const double kTimeEpsilon = 1e-9;

}  // namespace

// The state's list gets a plain pointer without a reference, so being listed does not keep the
// storyboard alive.
CAnimationStoryboard::CAnimationStoryboard(std::shared_ptr<CAnimationState> state) : m_state(std::move(state)) {
  // It takes index 0, so the handles given out for added keyframes begin at 1.
  m_keyframes.push_back(Keyframe{});  // the storyboard's start
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->storyboards.push_back(this);
}

// The list holds uncounted pointers, so the entry must go before the memory does. The guard is
// local to the body and unlocks before the members, m_state among them, are destroyed.
CAnimationStoryboard::~CAnimationStoryboard() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  auto& list = m_state->storyboards;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// A storyboard refused for insufficient priority still counts as being built, so it can be changed
// and scheduled again.
HRESULT CAnimationStoryboard::CheckBuilding() const {
  return m_status == UI_ANIMATION_STORYBOARD_BUILDING || m_status == UI_ANIMATION_STORYBOARD_INSUFFICIENT_PRIORITY
             ? S_OK
             : UI_E_STORYBOARD_ACTIVE;
}

// A keyframe handle is its index in m_keyframes cast to the handle type. The start constant is
// tested first because it is not such an index; zero and out-of-range handles give -1.
int CAnimationStoryboard::KeyIndex(UI_ANIMATION_KEYFRAME keyframe) const {
  if (keyframe == UI_ANIMATION_KEYFRAME_STORYBOARD_START) return 0;
  uintptr_t index = (uintptr_t)keyframe;
  return index > 0 && index < m_keyframes.size() ? (int)index : -1;
}

// Common end of the three add methods. A key of -1 means none: without a start key the segment
// follows the variable's previous one, and without an end key the transition's own duration
// decides.
HRESULT CAnimationStoryboard::AddSegment(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                         int startKey, int endKey) {
  if (!variable || !transition) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (HRESULT hr = CheckBuilding(); FAILED(hr)) return hr;
  auto* v = dynamic_cast<CAnimationVariable*>(variable);
  auto* t = dynamic_cast<CAnimationTransition*>(transition);
  // The casts give null for objects of another implementation. A variable of another manager is
  // refused too, since its values are guarded by a different lock and moved by a different
  // schedule.
  if (!v || !t || !v->SameState(m_state.get())) return E_INVALIDARG;
  if (t->m_used) return UI_E_TRANSITION_ALREADY_USED;
  // Set after the checks, so a refused call leaves the transition usable. Resolve writes the
  // initial value, velocity and duration into the transition itself, which is why two segments
  // cannot share one.
  t->m_used = true;
  Segment segment;
  segment.variable = v;
  segment.transition = t;
  segment.startKey = startKey;
  segment.endKey = endKey;
  // Append only: AfterTransition keyframes store indexes into this list, and Resolve takes the
  // order of adding as the order of a variable's transitions.
  m_segments.push_back(segment);
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::AddTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition) {
  return AddSegment(variable, transition, -1, -1);
}

STDMETHODIMP CAnimationStoryboard::AddTransitionAtKeyframe(IUIAnimationVariable* variable,
                                                           IUIAnimationTransition* transition,
                                                           UI_ANIMATION_KEYFRAME startKeyframe) {
  // KeyIndex reads the keyframe list, so the lock is needed before AddSegment takes it again.
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  int start = KeyIndex(startKeyframe);
  if (start < 0) return E_INVALIDARG;
  return AddSegment(variable, transition, start, -1);
}

STDMETHODIMP CAnimationStoryboard::AddTransitionBetweenKeyframes(IUIAnimationVariable* variable,
                                                                 IUIAnimationTransition* transition,
                                                                 UI_ANIMATION_KEYFRAME startKeyframe,
                                                                 UI_ANIMATION_KEYFRAME endKeyframe) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // The order of the two keyframes cannot be checked yet, as their times are unknown until Resolve
  // runs.
  int start = KeyIndex(startKeyframe), end = KeyIndex(endKeyframe);
  if (start < 0 || end < 0) return E_INVALIDARG;
  return AddSegment(variable, transition, start, end);
}

STDMETHODIMP CAnimationStoryboard::AddKeyframeAtOffset(UI_ANIMATION_KEYFRAME existing, UI_ANIMATION_SECONDS offset,
                                                       UI_ANIMATION_KEYFRAME* keyframe) {
  if (!keyframe) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (HRESULT hr = CheckBuilding(); FAILED(hr)) return hr;
  int base = KeyIndex(existing);
  // With negative offsets refused, a keyframe cannot come before its base. The base must already
  // exist, so offsets cannot form a loop.
  if (base < 0 || offset < 0) return E_INVALIDARG;
  Keyframe k;
  k.kind = Keyframe::Offset;
  k.base = base;
  k.offset = offset;
  m_keyframes.push_back(k);
  *keyframe = (UI_ANIMATION_KEYFRAME)(uintptr_t)(m_keyframes.size() - 1);
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::AddKeyframeAfterTransition(IUIAnimationTransition* transition,
                                                              UI_ANIMATION_KEYFRAME* keyframe) {
  if (!keyframe || !transition) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (HRESULT hr = CheckBuilding(); FAILED(hr)) return hr;
  int found = -1;
  for (size_t i = 0; i < m_segments.size(); ++i)
    if (m_segments[i].transition.p == transition) found = (int)i;
  if (found < 0) return UI_E_TRANSITION_NOT_IN_STORYBOARD;
  Keyframe k;
  k.kind = Keyframe::AfterTransition;
  k.segment = found;
  m_keyframes.push_back(k);
  *keyframe = (UI_ANIMATION_KEYFRAME)(uintptr_t)(m_keyframes.size() - 1);
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::RepeatBetweenKeyframes(UI_ANIMATION_KEYFRAME, UI_ANIMATION_KEYFRAME, INT32) {
  return E_NOTIMPL;  // no caller repeats a section
}

// A held variable stays with the storyboard for its whole duration, even if no transition moves it
// or its transitions end earlier (see VariableEnd).
STDMETHODIMP CAnimationStoryboard::HoldVariable(IUIAnimationVariable* variable) {
  if (!variable) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (HRESULT hr = CheckBuilding(); FAILED(hr)) return hr;
  auto* v = dynamic_cast<CAnimationVariable*>(variable);
  if (!v || !v->SameState(m_state.get())) return E_INVALIDARG;
  m_holds.push_back(CComPtr<CAnimationVariable>(v));
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::SetLongestAcceptableDelay(UI_ANIMATION_SECONDS delay) {
  if (delay < 0 && delay != UI_ANIMATION_SECONDS_EVENTUALLY) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_delay = delay;
  return S_OK;
}

// Lists a variable once even if it has several segments or is also held, so callers do not handle
// it twice. The pointers carry no references of their own.
std::vector<CAnimationVariable*> CAnimationStoryboard::Variables() const {
  std::vector<CAnimationVariable*> list;
  auto add = [&](CAnimationVariable* v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
  };
  for (const Segment& s : m_segments) add(s.variable.p);
  for (const auto& v : m_holds) add(v.p);
  return list;
}

bool CAnimationStoryboard::HasVariable(const CAnimationVariable* variable) const {
  for (const Segment& s : m_segments)
    if (s.variable.p == variable) return true;
  for (const auto& v : m_holds)
    if (v.p == variable) return true;
  return false;
}

// Local time, meaningful after Resolve has set the ends; 0 for a variable without transitions.
double CAnimationStoryboard::LastEnd(const CAnimationVariable* variable) const {
  double end = 0;
  for (const Segment& s : m_segments)
    if (s.variable.p == variable) end = std::max(end, s.end);
  return end;
}

// Maps absolute time to time on the storyboard's own timeline. With a start of 10 and a warp at 11
// (local 1, factor 2), t = 10.5 gives 0.5 and t = 11.5 gives 1 + 0.5 * 2 = 2.
double CAnimationStoryboard::LocalTime(double t) const {
  if (m_instant) return kForever;
  // The infinite factor is handled apart because at t == m_warpAt the product would be 0 times
  // infinity, which is not a number.
  if (m_warped && t >= m_warpAt) return m_warpFactor == kForever ? kForever : m_warpLocal + (t - m_warpAt) * m_warpFactor;
  return t - m_start;
}

// Absolute time at which the storyboard lets the variable go. This inverts LocalTime: with a warp
// at 11, local 1 and factor 2, a local end of 3 becomes 11 + 2 / 2 = 12. An end the warp had
// already passed keeps its plain time.
double CAnimationStoryboard::VariableEnd(const CAnimationVariable* variable) const {
  bool held = false;
  for (const auto& v : m_holds) held = held || v.p == variable;
  double localEnd = held ? m_duration : LastEnd(variable);
  // Back from local to absolute time (through the warp of Finish).
  double end;
  if (m_instant)
    end = m_start;
  else if (m_warped && localEnd > m_warpLocal)
    end = m_warpFactor == kForever ? m_warpAt : m_warpAt + (localEnd - m_warpLocal) / m_warpFactor;
  else
    end = m_start + localEnd;
  // A trim can bring the end forward but not push it back.
  auto trim = m_trims.find(variable);
  return trim != m_trims.end() ? std::min(end, trim->second) : end;
}

bool CAnimationStoryboard::OwnsAt(const CAnimationVariable* variable, double t, double previous) const {
  if (m_status != UI_ANIMATION_STORYBOARD_PLAYING || t < m_start || !HasVariable(variable)) return false;
  double end = VariableEnd(variable);
  // An end between previous and t still counts, so the variable can receive its final value. With
  // previous 1.00, end 1.01 and t 1.02 the storyboard owns it once more; with previous 1.02 it no
  // longer does.
  return t <= end || end > previous;
}

// Picks the segment with the latest start not after local, so in a gap the earlier one stays
// chosen. Before the first start it gives the earliest segment, and null if the variable has none.
const CAnimationStoryboard::Segment* CAnimationStoryboard::SegmentAt(const CAnimationVariable* variable,
                                                                     double local) const {
  const Segment* best = nullptr;
  const Segment* first = nullptr;
  for (const Segment& s : m_segments) {
    if (s.variable.p != variable) continue;
    if (!first || s.start < first->start) first = &s;
    // On equal starts >= lets the later added segment win, so one of zero length does not hide its
    // successor.
    if (s.start <= local && (!best || s.start >= best->start)) best = &s;
  }
  return best ? best : first;
}

double CAnimationStoryboard::ValueAt(const CAnimationVariable* variable, double t) const {
  auto trim = m_trims.find(variable);
  // Past the trim the time stands still, which freezes the value where the trim cut it.
  if (trim != m_trims.end()) t = std::min(t, trim->second);
  double local = LocalTime(t);
  const Segment* s = SegmentAt(variable, local);
  if (!s) return variable->RawValue();  // held only
  return s->transition->ValueAt(local - s->start);
}

double CAnimationStoryboard::VelocityAt(const CAnimationVariable* variable, double t) const {
  double local = LocalTime(t);
  const Segment* s = SegmentAt(variable, local);
  // Nothing moves in a gap, before the first segment or after the last; an infinite local time
  // also ends up here.
  if (!s || local < s->start || local > s->end) return 0;
  return s->transition->VelocityAt(local - s->start);
}

bool CAnimationStoryboard::EndedAt(double t) const {
  if (t < m_start) return false;
  if (!m_trims.empty()) {
    // Ended when every variable is done or trimmed away and the duration is over or all are gone.
    double end = m_start;
    for (CAnimationVariable* v : Variables()) end = std::max(end, VariableEnd(v));
    // If every variable has been trimmed, the storyboard may end before its duration: with a
    // duration of 5 and its one variable trimmed at 2 seconds, it is over at 2. One untrimmed
    // variable is enough to make the full duration count.
    bool allTrimmed = true;
    for (CAnimationVariable* v : Variables()) allTrimmed = allTrimmed && m_trims.count(v) != 0;
    if (allTrimmed) return t + kTimeEpsilon >= end;
  }
  // The tolerance absorbs rounding: a local time of 0.4999999999 against a duration of 0.5 is
  // 1e-10 short and counts as ended.
  return LocalTime(t) + kTimeEpsilon >= m_duration;
}

void CAnimationStoryboard::SetStatus(UI_ANIMATION_STORYBOARD_STATUS status) {
  UI_ANIMATION_STORYBOARD_STATUS previous = m_status;
  if (previous == status) return;
  // Stored before the handler runs, so a handler that asks for the status gets the new one.
  m_status = status;
  if (m_handler) m_handler->OnStoryboardStatusChanged(this, status, previous);
}

// Moves the absolute times together and leaves local ones alone, so the timeline goes on from the
// same spot: after a shift by 3, time 14 gives the local time that 11 gave before.
void CAnimationStoryboard::Shift(double seconds) {
  m_start += seconds;
  m_warpAt += seconds;
  for (auto& trim : m_trims) trim.second += seconds;
}

void CAnimationStoryboard::NotifyUpdated() {
  if (m_handler) m_handler->OnStoryboardUpdated(this);
}

// Works out local start and end times by repeated passes, since keyframes and segments depend on
// each other. It needs m_start to be set, and it skips the storyboards in cancelled when it reads
// the variables' initial values.
bool CAnimationStoryboard::Resolve(const std::vector<CAnimationStoryboard*>& cancelled, HRESULT* error) {
  for (Segment& s : m_segments) s.resolved = false;
  for (Keyframe& k : m_keyframes) k.resolved = false;
  m_keyframes[0].resolved = true;
  m_keyframes[0].time = 0;
  // Example: A lasts 1, K1 comes after A, K2 is K1 + 0.5, and B starts at K2. The first pass
  // places A at 0 to 1, the second sets K1 = 1 and K2 = 1.5 and places B at 1.5, and the third
  // changes nothing and ends the loop.
  bool progress = true;
  while (progress) {
    progress = false;
    for (Keyframe& k : m_keyframes) {
      if (k.resolved) continue;
      if (k.kind == Keyframe::Offset && m_keyframes[k.base].resolved) {
        k.time = m_keyframes[k.base].time + k.offset;
        k.resolved = progress = true;
      } else if (k.kind == Keyframe::AfterTransition && m_segments[k.segment].resolved) {
        k.time = m_segments[k.segment].end;
        k.resolved = progress = true;
      }
    }
    for (size_t i = 0; i < m_segments.size(); ++i) {
      Segment& s = m_segments[i];
      if (s.resolved) continue;
      // The previous transition of the same variable in this storyboard, if any.
      const Segment* previous = nullptr;
      // The last match below i is kept, that is, the nearest earlier transition.
      for (size_t j = 0; j < i; ++j)
        if (m_segments[j].variable.p == s.variable.p) previous = &m_segments[j];
      double start;
      if (s.startKey >= 0) {
        if (!m_keyframes[s.startKey].resolved) continue;
        start = m_keyframes[s.startKey].time;
      } else if (previous) {
        if (!previous->resolved) continue;
        start = previous->end;
      } else {
        start = 0;
      }
      // A known start keyframe is not enough: the initial value below is read from the previous
      // transition, which must have its times first.
      if (previous && !previous->resolved) continue;
      double x0, v0;
      if (previous) {
        // The start may fall inside the previous transition: if that runs from 0 to 2 and this one
        // starts at 1, it takes over the value and velocity reached at 1, without a jump.
        x0 = previous->transition->ValueAt(start - previous->start);
        v0 = previous->transition->VelocityAt(start - previous->start);
      } else {
        // The variable's first transition here continues from what the other storyboards will have
        // made of it at that absolute time.
        x0 = m_state->ValueAt(s.variable.p, m_start + start, this, cancelled);
        v0 = m_state->VelocityAt(s.variable.p, m_start + start, this, cancelled);
      }
      // Set before Duration is read below, because the length of some transitions depends on the
      // initial value and velocity.
      s.transition->SetInitialValue(x0);
      s.transition->SetInitialVelocity(v0);
      if (s.endKey >= 0) {
        if (!m_keyframes[s.endKey].resolved) continue;
        // A start at 2 with an end keyframe at 1.5 gives -0.5 and fails; a gap of 0 is accepted.
        double gap = m_keyframes[s.endKey].time - start;
        if (gap < 0) {
          *error = UI_E_START_KEYFRAME_AFTER_END;
          return false;
        }
        s.transition->SetDuration(gap);
      }
      s.start = start;
      s.end = start + s.transition->Duration();
      s.resolved = progress = true;
    }
  }
  // Keyframes count as well as segments: transitions ending at 1 with a keyframe at 1.5 give a
  // duration of 1.5. An empty storyboard gets 0.
  m_duration = 0;
  for (const Segment& s : m_segments) {
    if (!s.resolved) {
      *error = UI_E_END_KEYFRAME_NOT_DETERMINED;
      return false;
    }
    m_duration = std::max(m_duration, s.end);
  }
  for (const Keyframe& k : m_keyframes) {
    if (!k.resolved) {
      *error = UI_E_END_KEYFRAME_NOT_DETERMINED;
      return false;
    }
    m_duration = std::max(m_duration, k.time);
  }
  return true;
}

STDMETHODIMP CAnimationStoryboard::Schedule(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_SCHEDULING_RESULT* result) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // Set first, so the returns with an error code below leave a definite failure here. Being
  // already scheduled or lacking priority returns S_OK instead, and the caller must look at the
  // result.
  if (result) *result = UI_ANIMATION_SCHEDULING_UNEXPECTED_FAILURE;
  if (m_state->shutDown) return UI_E_SHUTDOWN_CALLED;
  if (CheckBuilding() != S_OK) {
    if (result) *result = UI_ANIMATION_SCHEDULING_ALREADY_SCHEDULED;
    return S_OK;
  }
  if (m_state->updated && timeNow < m_state->lastUpdate) return UI_E_TIME_BEFORE_LAST_UPDATE;

  // Storyboards moving the same variables: cancel those not started and trim those playing when
  // the comparisons allow it; otherwise wait until they let the variables go.
  double acceptable = m_delay != -2 ? m_delay : m_state->defaultDelay;
  // Cancels and trims are just noted in the loop and carried out after Resolve succeeds, so a
  // refused or failed call leaves the other storyboards as they were.
  std::vector<CAnimationStoryboard*> cancels;
  std::vector<std::pair<CAnimationStoryboard*, CAnimationVariable*>> trims;
  double start = timeNow;
  std::vector<CAnimationVariable*> mine = Variables();
  for (CAnimationStoryboard* other : m_state->scheduled) {
    for (CAnimationVariable* v : mine) {
      if (!other->HasVariable(v) || other->VariableEnd(v) <= timeNow) continue;
      // Tells the comparison what is at stake for the new storyboard: a wait if it tolerates a
      // delay, otherwise failure.
      UI_ANIMATION_PRIORITY_EFFECT effect =
          acceptable != 0 ? UI_ANIMATION_PRIORITY_EFFECT_DELAY : UI_ANIMATION_PRIORITY_EFFECT_FAILURE;
      if (other->Status() == UI_ANIMATION_STORYBOARD_SCHEDULED && timeNow < other->Start() &&
          m_state->cancelComparison && m_state->cancelComparison->HasPriority(other, this, effect) == S_OK) {
        if (std::find(cancels.begin(), cancels.end(), other) == cancels.end()) cancels.push_back(other);
        // Cancelling frees all of the other storyboard's variables, so the rest need no look. A
        // trim frees just one, so that branch goes on to the next variable.
        break;
      }
      if (other->Status() == UI_ANIMATION_STORYBOARD_PLAYING && m_state->trimComparison &&
          m_state->trimComparison->HasPriority(other, this, effect) == S_OK) {
        trims.emplace_back(other, v);
        continue;
      }
      // The latest end wins. At time 10, with variables held until 10.3 and 10.5, the start
      // becomes 10.5; an acceptable delay of 0.6 allows that, while 0.4 leads to the refusal
      // below.
      start = std::max(start, other->VariableEnd(v));
    }
  }
  if (start > timeNow && acceptable != UI_ANIMATION_SECONDS_EVENTUALLY && start - timeNow > acceptable) {
    SetStatus(UI_ANIMATION_STORYBOARD_INSUFFICIENT_PRIORITY);
    if (result) *result = UI_ANIMATION_SCHEDULING_INSUFFICIENT_PRIORITY;
    return S_OK;
  }
  m_start = start;
  // The mode is read once here, so a later change does not affect a storyboard already scheduled.
  m_instant = m_state->mode == UI_ANIMATION_MODE_DISABLED;
  HRESULT error = S_OK;
  if (!Resolve(cancels, &error)) return error;

  for (CAnimationStoryboard* other : cancels) {
    // The status goes first because Unschedule drops the schedule's reference, which may be the
    // last one.
    other->SetStatus(UI_ANIMATION_STORYBOARD_CANCELLED);
    m_state->Unschedule(other);
  }
  // The cut is at the new start, not at timeNow, so the other storyboard keeps moving the variable
  // until this one takes over.
  for (auto& [other, v] : trims) other->Trim(v, start);
  // This reference belongs to the schedule and is given back by Unschedule.
  AddRef();
  m_state->scheduled.push_back(this);
  SetStatus(UI_ANIMATION_STORYBOARD_SCHEDULED);
  m_state->RefreshStatus();
  if (result) *result = UI_ANIMATION_SCHEDULING_SUCCEEDED;
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::Conclude() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // There are no repeated sections to leave: the storyboard simply plays to its end.
  return m_status == UI_ANIMATION_STORYBOARD_SCHEDULED || m_status == UI_ANIMATION_STORYBOARD_PLAYING
             ? S_OK
             : UI_E_STORYBOARD_NOT_PLAYING;
}

STDMETHODIMP CAnimationStoryboard::Finish(UI_ANIMATION_SECONDS completionDeadline) {
  if (completionDeadline < 0) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (m_status != UI_ANIMATION_STORYBOARD_SCHEDULED && m_status != UI_ANIMATION_STORYBOARD_PLAYING)
    return UI_E_STORYBOARD_NOT_PLAYING;
  // Counting from the last update makes the speed-up begin at the values last applied. A
  // storyboard still waiting keeps its start, and the deadline counts from there.
  double now = std::max(m_state->updated ? m_state->lastUpdate : AnimationClockSeconds(), m_start);
  double local = LocalTime(now), left = m_duration - local;
  if (left <= completionDeadline) return S_OK;
  // The rest is played faster, so that it ends by the deadline.
  m_warpAt = now;
  m_warpLocal = local;
  // With 4 seconds left and a deadline of 2 the factor is 2. A deadline of 0 cannot be divided by
  // and becomes an infinite speed, which puts the storyboard at its end at once. The local time
  // was computed above because LocalTime reads the fields overwritten here.
  m_warpFactor = completionDeadline > 0 ? left / completionDeadline : kForever;
  m_warped = true;
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::Abandon() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (m_status != UI_ANIMATION_STORYBOARD_SCHEDULED && m_status != UI_ANIMATION_STORYBOARD_PLAYING)
    return UI_E_STORYBOARD_NOT_PLAYING;
  AddRef();  // the schedule's reference goes below
  // Another storyboard may have taken a variable over meanwhile, so the link is cleared only where
  // it still points here. This comes before the status change, so the handler finds the variables
  // already let go.
  for (CAnimationVariable* v : Variables())
    if (v->m_pCurrent == this) v->m_pCurrent = nullptr;
  SetStatus(UI_ANIMATION_STORYBOARD_CANCELLED);
  m_state->Unschedule(this);
  m_state->RefreshStatus();
  Release();
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::SetTag(IUnknown* object, UINT32 id) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_tagObject = object;
  m_tagId = id;
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::GetTag(IUnknown** object, UINT32* id) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (object) {
    *object = m_tagObject.p;
    // The caller gets its own reference and must release it. Either output may be null if it is
    // not wanted.
    if (*object) (*object)->AddRef();
  }
  if (id) *id = m_tagId;
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::GetStatus(UI_ANIMATION_STORYBOARD_STATUS* status) {
  if (!status) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *status = m_status;
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::GetElapsedTime(UI_ANIMATION_SECONDS* elapsedTime) {
  if (!elapsedTime) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // Time counts up to the last update, so the answer does not change between updates. It is kept
  // from going below 0 for a start later than that update.
  if (m_status != UI_ANIMATION_STORYBOARD_PLAYING) return UI_E_STORYBOARD_NOT_PLAYING;
  *elapsedTime = std::max(0.0, m_state->lastUpdate - m_start);
  return S_OK;
}

STDMETHODIMP CAnimationStoryboard::SetStoryboardEventHandler(IUIAnimationStoryboardEventHandler* handler) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // Null turns notifications off, as SetStatus and NotifyUpdated test the handler before calling
  // it.
  m_handler = handler;
  return S_OK;
}
