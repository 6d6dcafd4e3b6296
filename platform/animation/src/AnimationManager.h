// The animation manager: creates variables and storyboards and brings the variables to a time.
// It is also the timer's update handler.
#pragma once

#include "AnimationState.h"

// Declares one COM object that serves as both the animation manager and the update handler a timer
// calls, so the two roles work on the same data. The object itself holds no animation data beyond
// a pointer to the shared state, where the schedule, the clock of the last update, the mode and
// the handlers live. Variables and storyboards use that same state and its lock, so a change made
// through one of them is seen by the others.
class CAnimationManager : public OrvaneComObject<IUIAnimationManager, IUIAnimationTimerUpdateHandler> {
 public:
  CAnimationManager();

  STDMETHODIMP CreateAnimationVariable(double initialValue, IUIAnimationVariable** variable) override;
  STDMETHODIMP ScheduleTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                  UI_ANIMATION_SECONDS timeNow) override;
  STDMETHODIMP CreateStoryboard(IUIAnimationStoryboard** storyboard) override;
  STDMETHODIMP FinishAllStoryboards(UI_ANIMATION_SECONDS completionDeadline) override;
  STDMETHODIMP AbandonAllStoryboards() override;
  STDMETHODIMP Update(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_UPDATE_RESULT* updateResult) override;
  STDMETHODIMP GetVariableFromTag(IUnknown* object, UINT32 id, IUIAnimationVariable** variable) override;
  STDMETHODIMP GetStoryboardFromTag(IUnknown* object, UINT32 id, IUIAnimationStoryboard** storyboard) override;
  STDMETHODIMP GetStatus(UI_ANIMATION_MANAGER_STATUS* status) override;
  STDMETHODIMP SetAnimationMode(UI_ANIMATION_MODE mode) override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Resume() override;
  STDMETHODIMP SetManagerEventHandler(IUIAnimationManagerEventHandler* handler) override;
  STDMETHODIMP SetCancelPriorityComparison(IUIAnimationPriorityComparison* comparison) override;
  STDMETHODIMP SetTrimPriorityComparison(IUIAnimationPriorityComparison* comparison) override;
  STDMETHODIMP SetCompressPriorityComparison(IUIAnimationPriorityComparison* comparison) override;
  STDMETHODIMP SetConcludePriorityComparison(IUIAnimationPriorityComparison* comparison) override;
  STDMETHODIMP SetDefaultLongestAcceptableDelay(UI_ANIMATION_SECONDS delay) override;
  STDMETHODIMP Shutdown() override;

  STDMETHODIMP OnUpdate(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_UPDATE_RESULT* result) override;
  STDMETHODIMP SetTimerClientEventHandler(IUIAnimationTimerClientEventHandler* handler) override;
  STDMETHODIMP ClearTimerClientEventHandler() override;

 protected:
  // Protected, so outside code cannot delete the object or put it on the stack.
  ~CAnimationManager() override;

 private:
  // Shared ownership matters here: a storyboard locks this state in its destructor, so the state
  // has to last as long as its last user, even past the manager.
  std::shared_ptr<CAnimationState> m_state;
};
