// A storyboard: transitions of variables placed in time by key frames, scheduled on the manager.
#pragma once

#include <map>

#include "AnimationState.h"

class CAnimationVariable;

class CAnimationStoryboard : public OrvaneComObject<IUIAnimationStoryboard> {
 public:
  explicit CAnimationStoryboard(std::shared_ptr<CAnimationState> state);

  STDMETHODIMP AddTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition) override;
  STDMETHODIMP AddKeyframeAtOffset(UI_ANIMATION_KEYFRAME existing, UI_ANIMATION_SECONDS offset,
                                   UI_ANIMATION_KEYFRAME* keyframe) override;
  STDMETHODIMP AddKeyframeAfterTransition(IUIAnimationTransition* transition, UI_ANIMATION_KEYFRAME* keyframe) override;
  STDMETHODIMP AddTransitionAtKeyframe(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                       UI_ANIMATION_KEYFRAME startKeyframe) override;
  STDMETHODIMP AddTransitionBetweenKeyframes(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                             UI_ANIMATION_KEYFRAME startKeyframe,
                                             UI_ANIMATION_KEYFRAME endKeyframe) override;
  STDMETHODIMP RepeatBetweenKeyframes(UI_ANIMATION_KEYFRAME startKeyframe, UI_ANIMATION_KEYFRAME endKeyframe,
                                      INT32 repetitionCount) override;
  STDMETHODIMP HoldVariable(IUIAnimationVariable* variable) override;
  STDMETHODIMP SetLongestAcceptableDelay(UI_ANIMATION_SECONDS delay) override;
  STDMETHODIMP Schedule(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_SCHEDULING_RESULT* result) override;
  STDMETHODIMP Conclude() override;
  STDMETHODIMP Finish(UI_ANIMATION_SECONDS completionDeadline) override;
  STDMETHODIMP Abandon() override;
  STDMETHODIMP SetTag(IUnknown* object, UINT32 id) override;
  STDMETHODIMP GetTag(IUnknown** object, UINT32* id) override;
  STDMETHODIMP GetStatus(UI_ANIMATION_STORYBOARD_STATUS* status) override;
  STDMETHODIMP GetElapsedTime(UI_ANIMATION_SECONDS* elapsedTime) override;
  STDMETHODIMP SetStoryboardEventHandler(IUIAnimationStoryboardEventHandler* handler) override;

  // The calls below run with the state's lock held.
  UI_ANIMATION_STORYBOARD_STATUS Status() const { return m_status; }
  void SetStatus(UI_ANIMATION_STORYBOARD_STATUS status);
  double Start() const { return m_start; }
  bool HasVariable(const CAnimationVariable* variable) const;
  // Absolute time up to which the storyboard moves or holds the variable.
  double VariableEnd(const CAnimationVariable* variable) const;
  // Whether the storyboard moves or holds the variable at time t (playing, not trimmed away),
  // or let it go since the update before (at `previous`), so that its last value still lands.
  bool OwnsAt(const CAnimationVariable* variable, double t, double previous) const;
  // The variable's value and velocity by this storyboard at time t.
  double ValueAt(const CAnimationVariable* variable, double t) const;
  double VelocityAt(const CAnimationVariable* variable, double t) const;
  // True once the storyboard has nothing left to do at time t.
  bool EndedAt(double t) const;
  bool WasTrimmed() const { return !m_trims.empty(); }
  void Trim(const CAnimationVariable* variable, double t) { m_trims[variable] = t; }
  void NotifyUpdated();
  // Moves the whole storyboard later (the manager was paused).
  void Shift(double seconds);
  // Variables of the storyboard, each once.
  std::vector<CAnimationVariable*> Variables() const;
  bool HasTag(IUnknown* object, UINT32 id) const { return m_tagObject.p == object && m_tagId == id; }

 protected:
  ~CAnimationStoryboard() override;

 private:
  struct Segment {
    CComPtr<CAnimationVariable> variable;
    CComPtr<CAnimationTransition> transition;
    int startKey = -1;  // -1: after the variable's previous transition
    int endKey = -1;
    double start = 0, end = 0;  // seconds from the storyboard's start
    bool resolved = false;
  };
  struct Keyframe {
    enum Kind { StoryboardStart, Offset, AfterTransition } kind = StoryboardStart;
    int base = 0;      // Offset: the key frame it is after
    double offset = 0;
    int segment = -1;  // AfterTransition
    double time = 0;
    bool resolved = false;
  };

  HRESULT CheckBuilding() const;
  HRESULT AddSegment(IUIAnimationVariable* variable, IUIAnimationTransition* transition, int startKey, int endKey);
  int KeyIndex(UI_ANIMATION_KEYFRAME keyframe) const;
  // Places every transition in time from the variables' values at the start; false when a key
  // frame cannot be placed (the error in *error).
  bool Resolve(const std::vector<CAnimationStoryboard*>& cancelled, HRESULT* error);
  double LocalTime(double t) const;
  const Segment* SegmentAt(const CAnimationVariable* variable, double local) const;
  double LastEnd(const CAnimationVariable* variable) const;

  std::shared_ptr<CAnimationState> m_state;
  std::vector<Segment> m_segments;
  std::vector<Keyframe> m_keyframes;
  std::vector<CComPtr<CAnimationVariable>> m_holds;
  std::map<const CAnimationVariable*, double> m_trims;  // absolute times
  UI_ANIMATION_STORYBOARD_STATUS m_status = UI_ANIMATION_STORYBOARD_BUILDING;
  double m_delay = -2;  // not set: the manager's default
  double m_start = 0, m_duration = 0;
  bool m_instant = false;  // animation mode off: every transition ends at once
  // Finish: from m_warpAt on, local time runs m_warpFactor times as fast.
  bool m_warped = false;
  double m_warpAt = 0, m_warpLocal = 0, m_warpFactor = 1;
  CComPtr<IUnknown> m_tagObject;
  UINT32 m_tagId = 0;
  CComPtr<IUIAnimationStoryboardEventHandler> m_handler;
};
