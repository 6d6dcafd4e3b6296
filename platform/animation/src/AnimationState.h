// Private to the animation stand-in: the state one manager shares with its variables and
// storyboards. Every call into them takes the state's lock (recursive, held while handlers run,
// so handlers may call back on the same thread).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "AnimationTransition.h"
#include "atlbase.h"

class CAnimationVariable;
class CAnimationStoryboard;

struct CAnimationState {
  std::recursive_mutex lock;
  // Scheduled and playing storyboards in the order they were scheduled; each holds a reference.
  std::vector<CAnimationStoryboard*> scheduled;
  // Every live variable and storyboard (for tags); each removes itself when it goes.
  std::vector<CAnimationVariable*> variables;
  std::vector<CAnimationStoryboard*> storyboards;
  double lastUpdate = 0;
  bool updated = false;
  UI_ANIMATION_MANAGER_STATUS status = UI_ANIMATION_MANAGER_IDLE;
  UI_ANIMATION_MODE mode = UI_ANIMATION_MODE_SYSTEM_DEFAULT;
  double defaultDelay = 0;
  bool paused = false;
  double pausedAt = 0;
  bool shutDown = false;
  CComPtr<IUIAnimationManagerEventHandler> managerHandler;
  // The timer driving the manager; not counted (the timer holds the manager and clears this
  // when it goes).
  IUIAnimationTimerClientEventHandler* timerClient = nullptr;
  CComPtr<IUIAnimationPriorityComparison> cancelComparison, trimComparison, compressComparison, concludeComparison;

  // Sets the status, telling the manager's handler and the timer (lock held).
  void SetStatus(UI_ANIMATION_MANAGER_STATUS newStatus);
  // Busy while anything is scheduled or playing.
  void RefreshStatus() { SetStatus(scheduled.empty() ? UI_ANIMATION_MANAGER_IDLE : UI_ANIMATION_MANAGER_BUSY); }
  // Drops a storyboard from the schedule (and its reference).
  void Unschedule(CAnimationStoryboard* storyboard);
  // The variable's value and velocity at time t by the storyboards scheduled (but except and
  // the ones about to be cancelled), or its value now where none moves it by then.
  double ValueAt(const CAnimationVariable* variable, double t, const CAnimationStoryboard* except,
                 const std::vector<CAnimationStoryboard*>& cancelled) const;
  double VelocityAt(const CAnimationVariable* variable, double t, const CAnimationStoryboard* except,
                    const std::vector<CAnimationStoryboard*>& cancelled) const;
  // The value once every storyboard now scheduled has ended.
  double ProjectedValue(const CAnimationVariable* variable) const;
};

// Seconds of the kernel clock.
double AnimationClockSeconds();

HRESULT CreateAnimationManager(REFIID riid, void** ppv);
HRESULT CreateAnimationTimer(REFIID riid, void** ppv);
