// The animation manager: animation variables moved by storyboards of transitions, a manager that
// brings them to a time, a timer that drives the manager on the calling thread's message loop,
// and a library of transitions. Times are seconds of the kernel clock (KernelClock.h), so tests
// drive animations with the test clock.
#pragma once

#include "Unknwn.h"
#include "objbase.h"

typedef double UI_ANIMATION_SECONDS;
// A sentinel, not a length of time: it is the one negative value that
// SetDefaultLongestAcceptableDelay accepts.
#define UI_ANIMATION_SECONDS_EVENTUALLY (-1.0)
#define UI_ANIMATION_REPEAT_INDEFINITELY (-1)

// Declared but not defined, so a keyframe is an opaque handle: it can be stored and passed back,
// not dereferenced, and the compiler won't mix it up with other pointers.
struct UI_ANIMATION_KEYFRAME__;
typedef UI_ANIMATION_KEYFRAME__* UI_ANIMATION_KEYFRAME;
// A marker value for the storyboard's beginning. It differs from null and points at nothing, so
// compare it before treating a keyframe as an address.
#define UI_ANIMATION_KEYFRAME_STORYBOARD_START ((UI_ANIMATION_KEYFRAME)(-1))

enum UI_ANIMATION_UPDATE_RESULT { UI_ANIMATION_UPDATE_NO_CHANGE = 0, UI_ANIMATION_UPDATE_VARIABLES_CHANGED = 1 };
// The manager casts these values straight to UI_ANIMATION_TIMER_CLIENT_STATUS when it tells its
// timer client, so the numbers of the two enums must stay equal.
enum UI_ANIMATION_MANAGER_STATUS { UI_ANIMATION_MANAGER_IDLE = 0, UI_ANIMATION_MANAGER_BUSY = 1 };
// SetAnimationMode checks the range from the first to the last of these, so a mode added outside
// it would be refused.
enum UI_ANIMATION_MODE { UI_ANIMATION_MODE_DISABLED = 0, UI_ANIMATION_MODE_SYSTEM_DEFAULT = 1, UI_ANIMATION_MODE_ENABLED = 2 };
// The numbers do not follow a storyboard's life, so test for equality, not order. In an update
// SCHEDULED turns into PLAYING once the start time is reached, then into FINISHED, or TRUNCATED if
// the storyboard was trimmed.
enum UI_ANIMATION_STORYBOARD_STATUS {
  UI_ANIMATION_STORYBOARD_BUILDING = 0,
  UI_ANIMATION_STORYBOARD_SCHEDULED = 1,
  UI_ANIMATION_STORYBOARD_CANCELLED = 2,
  UI_ANIMATION_STORYBOARD_PLAYING = 3,
  UI_ANIMATION_STORYBOARD_TRUNCATED = 4,
  UI_ANIMATION_STORYBOARD_FINISHED = 5,
  UI_ANIMATION_STORYBOARD_READY = 6,
  UI_ANIMATION_STORYBOARD_INSUFFICIENT_PRIORITY = 7
};
// Reported beside the HRESULT of Schedule: the call itself can succeed while the storyboard is
// turned down. Check both, as the manager's ScheduleTransition does.
enum UI_ANIMATION_SCHEDULING_RESULT {
  UI_ANIMATION_SCHEDULING_UNEXPECTED_FAILURE = 0,
  UI_ANIMATION_SCHEDULING_INSUFFICIENT_PRIORITY = 1,
  UI_ANIMATION_SCHEDULING_ALREADY_SCHEDULED = 2,
  UI_ANIMATION_SCHEDULING_SUCCEEDED = 3,
  UI_ANIMATION_SCHEDULING_DEFERRED = 4
};
// How a double becomes the INT32 of the integer getters: 2.3 gives 2, 2 and 3 in this order, and
// -2.7 gives -3, -3 and -2.
enum UI_ANIMATION_ROUNDING_MODE { UI_ANIMATION_ROUNDING_NEAREST = 0, UI_ANIMATION_ROUNDING_FLOOR = 1, UI_ANIMATION_ROUNDING_CEILING = 2 };
// Tells a priority comparison what a refusal costs the new storyboard: it may fail to be
// scheduled, or it may merely start later.
enum UI_ANIMATION_PRIORITY_EFFECT { UI_ANIMATION_PRIORITY_EFFECT_FAILURE = 0, UI_ANIMATION_PRIORITY_EFFECT_DELAY = 1 };
enum UI_ANIMATION_SLOPE { UI_ANIMATION_SLOPE_INCREASING = 0, UI_ANIMATION_SLOPE_DECREASING = 1 };
// Whether the timer goes on ticking while its update handler is idle. The handler reports idle and
// busy through IUIAnimationTimerClientEventHandler.
enum UI_ANIMATION_IDLE_BEHAVIOR { UI_ANIMATION_IDLE_BEHAVIOR_CONTINUE = 0, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE = 1 };
enum UI_ANIMATION_TIMER_CLIENT_STATUS { UI_ANIMATION_TIMER_CLIENT_IDLE = 0, UI_ANIMATION_TIMER_CLIENT_BUSY = 1 };

// These codes have the top bit set, so FAILED() catches them. S_FALSE, which several methods below
// use for "no", passes SUCCEEDED() and needs a comparison of its own.
#define UI_E_CREATE_WRAPPER_FAILED ((HRESULT)0x80880001L)
#define UI_E_STORYBOARD_ACTIVE ((HRESULT)0x802A0001L)
#define UI_E_STORYBOARD_NOT_PLAYING ((HRESULT)0x802A0002L)
#define UI_E_START_KEYFRAME_AFTER_END ((HRESULT)0x802A0003L)
#define UI_E_END_KEYFRAME_NOT_DETERMINED ((HRESULT)0x802A0004L)
#define UI_E_LOOPS_OVERLAP ((HRESULT)0x802A0005L)
// A transition object serves one place in one storyboard; to play the same motion again, create
// another.
#define UI_E_TRANSITION_ALREADY_USED ((HRESULT)0x802A0006L)
#define UI_E_TRANSITION_NOT_IN_STORYBOARD ((HRESULT)0x802A0007L)
#define UI_E_TRANSITION_ECLIPSED ((HRESULT)0x802A0008L)
// Only an earlier time is an error. Updating twice with the same time is allowed.
#define UI_E_TIME_BEFORE_LAST_UPDATE ((HRESULT)0x802A0009L)
#define UI_E_TIMER_CLIENT_ALREADY_CONNECTED ((HRESULT)0x802A000AL)
// After Shutdown the manager's create methods and Update return this, while its simple setters
// still return S_OK.
#define UI_E_SHUTDOWN_CALLED ((HRESULT)0x802A000DL)

struct IUIAnimationStoryboard;
struct IUIAnimationVariable;

// One motion, not yet tied to a variable: the library creates it and a storyboard places it. As in
// every COM interface here, the order of the methods is the vtable layout, so inserting or moving
// one breaks callers built against the old order.
struct IUIAnimationTransition : IUnknown {
  STDMETHOD(SetInitialValue)(double value) PURE;
  STDMETHOD(SetInitialVelocity)(double velocity) PURE;
  // S_OK when the duration is known, S_FALSE otherwise.
  STDMETHOD(IsDurationKnown)() PURE;
  // Ask IsDurationKnown first and compare with S_OK. A transition made from a speed has no
  // duration until its start is known: reaching 100 at 50 a second takes 2 seconds from 0 but 1
  // second from 50.
  STDMETHOD(GetDuration)(UI_ANIMATION_SECONDS* duration) PURE;
};
// QueryInterface matches interfaces by this value, so it must stay unique and unchanged.
ORVANE_COM_IID(IUIAnimationTransition, 0x3020093c, 0x8faa, 0x489c, 0x8a, 0xb0, 0xa5, 0xa1, 0x01, 0x3c, 0xe1, 0xaf)

struct IUIAnimationVariableChangeHandler : IUnknown {
  STDMETHOD(OnValueChanged)(IUIAnimationStoryboard* storyboard, IUIAnimationVariable* variable, double newValue,
                            double previousValue) PURE;
};
ORVANE_COM_IID(IUIAnimationVariableChangeHandler, 0x6e68290f, 0xb83f, 0x498c, 0xb8, 0xc0, 0x3f, 0x3c, 0x58, 0xc5,
               0x1d, 0xc9)

struct IUIAnimationVariableIntegerChangeHandler : IUnknown {
  // Separate from the double handler because many small moves leave the integer alone: 2.1 to 2.3
  // is a change of value, but both round to 2.
  STDMETHOD(OnIntegerValueChanged)(IUIAnimationStoryboard* storyboard, IUIAnimationVariable* variable, INT32 newValue,
                                   INT32 previousValue) PURE;
};
ORVANE_COM_IID(IUIAnimationVariableIntegerChangeHandler, 0xda58254d, 0x5ec3, 0x4202, 0xbe, 0x0e, 0xfc, 0x0d, 0x8e,
               0x1f, 0xcf, 0x10)

struct IUIAnimationVariable : IUnknown {
  STDMETHOD(GetValue)(double* value) PURE;
  // Where the variable will rest once everything scheduled has run. Halfway through a fade from 0
  // to 1 the value is 0.5 and the final value 1.
  STDMETHOD(GetFinalValue)(double* finalValue) PURE;
  STDMETHOD(GetPreviousValue)(double* previousValue) PURE;
  STDMETHOD(GetIntegerValue)(INT32* value) PURE;
  STDMETHOD(GetFinalIntegerValue)(INT32* finalValue) PURE;
  STDMETHOD(GetPreviousIntegerValue)(INT32* previousValue) PURE;
  // S_FALSE with a null storyboard when no storyboard moves the variable now.
  STDMETHOD(GetCurrentStoryboard)(IUIAnimationStoryboard** storyboard) PURE;
  STDMETHOD(SetLowerBound)(double bound) PURE;
  STDMETHOD(SetUpperBound)(double bound) PURE;
  STDMETHOD(SetRoundingMode)(UI_ANIMATION_ROUNDING_MODE mode) PURE;
  // The object and the number together form the key for the manager's GetVariableFromTag. If two
  // variables carry the same pair, the lookup returns the first in its list.
  STDMETHOD(SetTag)(IUnknown* object, UINT32 id) PURE;
  STDMETHOD(GetTag)(IUnknown** object, UINT32* id) PURE;
  STDMETHOD(SetVariableChangeHandler)(IUIAnimationVariableChangeHandler* handler) PURE;
  STDMETHOD(SetVariableIntegerChangeHandler)(IUIAnimationVariableIntegerChangeHandler* handler) PURE;
};
ORVANE_COM_IID(IUIAnimationVariable, 0xa177e77f, 0xdc35, 0x470e, 0xa7, 0xbf, 0xb0, 0xcb, 0x19, 0xfd, 0x9e, 0xcd)

struct IUIAnimationStoryboardEventHandler : IUnknown {
  STDMETHOD(OnStoryboardStatusChanged)(IUIAnimationStoryboard* storyboard, UI_ANIMATION_STORYBOARD_STATUS newStatus,
                                       UI_ANIMATION_STORYBOARD_STATUS previousStatus) PURE;
  // Comes after the variables have their new values for this update and before the storyboard is
  // marked as finished. The handler may abandon the storyboard; the manager reads the status again
  // afterwards.
  STDMETHOD(OnStoryboardUpdated)(IUIAnimationStoryboard* storyboard) PURE;
};
ORVANE_COM_IID(IUIAnimationStoryboardEventHandler, 0xab52270c, 0x78af, 0x4fe8, 0xb3, 0x74, 0x89, 0x02, 0x2a, 0xcd,
               0xd8, 0x5e)

struct IUIAnimationStoryboard : IUnknown {
  // Appends the transition to the variable's sequence in this storyboard.
  STDMETHOD(AddTransition)(IUIAnimationVariable* variable, IUIAnimationTransition* transition) PURE;
  // Offsets are counted from another keyframe, so a chain can begin at
  // UI_ANIMATION_KEYFRAME_STORYBOARD_START: 0.5 from there is half a second into the storyboard.
  STDMETHOD(AddKeyframeAtOffset)(UI_ANIMATION_KEYFRAME existing, UI_ANIMATION_SECONDS offset,
                                 UI_ANIMATION_KEYFRAME* keyframe) PURE;
  // The keyframe marks the transition's end, so the transition must already be in this storyboard.
  STDMETHOD(AddKeyframeAfterTransition)(IUIAnimationTransition* transition, UI_ANIMATION_KEYFRAME* keyframe) PURE;
  // Ties the start to the keyframe instead of the end of the variable's sequence, which is how
  // several variables are made to start together.
  STDMETHOD(AddTransitionAtKeyframe)(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                     UI_ANIMATION_KEYFRAME startKeyframe) PURE;
  // The gap between the keyframes decides the duration, whatever the transition was created with,
  // so the end keyframe may not lie before the start.
  STDMETHOD(AddTransitionBetweenKeyframes)(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                           UI_ANIMATION_KEYFRAME startKeyframe, UI_ANIMATION_KEYFRAME endKeyframe) PURE;
  STDMETHOD(RepeatBetweenKeyframes)(UI_ANIMATION_KEYFRAME startKeyframe, UI_ANIMATION_KEYFRAME endKeyframe,
                                    INT32 repetitionCount) PURE;
  // Keeps the variable with this storyboard, at its last value, until the whole storyboard ends,
  // even if its own transitions finish earlier.
  STDMETHOD(HoldVariable)(IUIAnimationVariable* variable) PURE;
  STDMETHOD(SetLongestAcceptableDelay)(UI_ANIMATION_SECONDS delay) PURE;
  // timeNow must come from the same clock as the times given to Update, because start times are
  // compared with those directly.
  STDMETHOD(Schedule)(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_SCHEDULING_RESULT* result) PURE;
  STDMETHOD(Conclude)() PURE;
  STDMETHOD(Finish)(UI_ANIMATION_SECONDS completionDeadline) PURE;
  // Takes the storyboard off the schedule at once and leaves its variables where they stand,
  // whereas Finish still brings them to their end.
  STDMETHOD(Abandon)() PURE;
  STDMETHOD(SetTag)(IUnknown* object, UINT32 id) PURE;
  STDMETHOD(GetTag)(IUnknown** object, UINT32* id) PURE;
  STDMETHOD(GetStatus)(UI_ANIMATION_STORYBOARD_STATUS* status) PURE;
  STDMETHOD(GetElapsedTime)(UI_ANIMATION_SECONDS* elapsedTime) PURE;
  STDMETHOD(SetStoryboardEventHandler)(IUIAnimationStoryboardEventHandler* handler) PURE;
};
ORVANE_COM_IID(IUIAnimationStoryboard, 0x40bd4a36, 0x870b, 0x4684, 0xa2, 0xb8, 0xc5, 0x2d, 0xcc, 0xec, 0x9e, 0x32)

struct IUIAnimationManagerEventHandler : IUnknown {
  // Sent when the manager turns busy or idle, not on each update: setting the status it already
  // has is silent.
  STDMETHOD(OnManagerStatusChanged)(UI_ANIMATION_MANAGER_STATUS newStatus, UI_ANIMATION_MANAGER_STATUS previousStatus) PURE;
};
ORVANE_COM_IID(IUIAnimationManagerEventHandler, 0x2cc00194, 0x0d68, 0x4660, 0x8b, 0x3b, 0xea, 0xf0, 0x99, 0x6e, 0x13,
               0x45)

// Asked whether a storyboard being scheduled (the new one) may cancel, conclude, trim or compress
// one already scheduled or playing: S_OK yes, S_FALSE no.
struct IUIAnimationPriorityComparison : IUnknown {
  // The storyboard already scheduled comes first and the one asking comes second; swapping them
  // reverses the decision.
  STDMETHOD(HasPriority)(IUIAnimationStoryboard* scheduledStoryboard, IUIAnimationStoryboard* newStoryboard,
                         UI_ANIMATION_PRIORITY_EFFECT priorityEffect) PURE;
};
ORVANE_COM_IID(IUIAnimationPriorityComparison, 0x248b5fb4, 0x204c, 0x4595, 0xbd, 0xd5, 0x36, 0xc6, 0x55, 0x29, 0xc8,
               0xed)

struct IUIAnimationManager : IUnknown {
  // The caller owns the reference it receives. On failure the out pointer is null, provided it was
  // given.
  STDMETHOD(CreateAnimationVariable)(double initialValue, IUIAnimationVariable** variable) PURE;
  // A storyboard of that one transition, scheduled at once.
  STDMETHOD(ScheduleTransition)(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                UI_ANIMATION_SECONDS timeNow) PURE;
  STDMETHOD(CreateStoryboard)(IUIAnimationStoryboard** storyboard) PURE;
  STDMETHOD(FinishAllStoryboards)(UI_ANIMATION_SECONDS completionDeadline) PURE;
  STDMETHOD(AbandonAllStoryboards)() PURE;
  // Brings every variable to timeNow; a time before the last update fails with
  // UI_E_TIME_BEFORE_LAST_UPDATE.
  STDMETHOD(Update)(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_UPDATE_RESULT* updateResult) PURE;
  // Finding nothing is S_FALSE with a null variable, which SUCCEEDED() lets through, so test the
  // pointer before using it.
  STDMETHOD(GetVariableFromTag)(IUnknown* object, UINT32 id, IUIAnimationVariable** variable) PURE;
  STDMETHOD(GetStoryboardFromTag)(IUnknown* object, UINT32 id, IUIAnimationStoryboard** storyboard) PURE;
  STDMETHOD(GetStatus)(UI_ANIMATION_MANAGER_STATUS* status) PURE;
  STDMETHOD(SetAnimationMode)(UI_ANIMATION_MODE mode) PURE;
  // While paused, Update succeeds but moves nothing. Resume shifts the schedule by the pause as
  // measured on the kernel clock, so update times from another clock would not line up.
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Resume)() PURE;
  STDMETHOD(SetManagerEventHandler)(IUIAnimationManagerEventHandler* handler) PURE;
  STDMETHOD(SetCancelPriorityComparison)(IUIAnimationPriorityComparison* comparison) PURE;
  STDMETHOD(SetTrimPriorityComparison)(IUIAnimationPriorityComparison* comparison) PURE;
  STDMETHOD(SetCompressPriorityComparison)(IUIAnimationPriorityComparison* comparison) PURE;
  STDMETHOD(SetConcludePriorityComparison)(IUIAnimationPriorityComparison* comparison) PURE;
  STDMETHOD(SetDefaultLongestAcceptableDelay)(UI_ANIMATION_SECONDS delay) PURE;
  // Final: it abandons what is scheduled and drops the handlers and comparisons. A second call
  // does nothing, and the manager's destructor makes the call itself.
  STDMETHOD(Shutdown)() PURE;
};
ORVANE_COM_IID(IUIAnimationManager, 0x35a8a633, 0xb402, 0x49b5, 0x8b, 0x68, 0xb0, 0xf8, 0xe1, 0x56, 0xa0, 0xf7)

struct IUIAnimationTransitionLibrary : IUnknown {
  STDMETHOD(CreateInstantaneousTransition)(double finalValue, IUIAnimationTransition** transition) PURE;
  STDMETHOD(CreateConstantTransition)(UI_ANIMATION_SECONDS duration, IUIAnimationTransition** transition) PURE;
  // Waits, jumps, then holds: a delay of 0.5 and a hold of 0.2 take 0.7 seconds, with the jump at
  // 0.5.
  STDMETHOD(CreateDiscreteTransition)(UI_ANIMATION_SECONDS delay, double finalValue, UI_ANIMATION_SECONDS hold,
                                      IUIAnimationTransition** transition) PURE;
  STDMETHOD(CreateLinearTransition)(UI_ANIMATION_SECONDS duration, double finalValue,
                                    IUIAnimationTransition** transition) PURE;
  STDMETHOD(CreateLinearTransitionFromSpeed)(double speed, double finalValue, IUIAnimationTransition** transition) PURE;
  STDMETHOD(CreateSinusoidalTransitionFromVelocity)(UI_ANIMATION_SECONDS duration, UI_ANIMATION_SECONDS period,
                                                    IUIAnimationTransition** transition) PURE;
  // The range fixes the wave: 0 to 10 swings by 5 around 5, and the slope says whether it sets out
  // rising or falling.
  STDMETHOD(CreateSinusoidalTransitionFromRange)(UI_ANIMATION_SECONDS duration, double minimumValue,
                                                 double maximumValue, UI_ANIMATION_SECONDS period,
                                                 UI_ANIMATION_SLOPE slope, IUIAnimationTransition** transition) PURE;
  // The ratios are shares of the duration and together may not exceed 1. With 1 second, 0.3 and
  // 0.5, the speed rises for 0.3, stays level for 0.2 and falls for 0.5.
  STDMETHOD(CreateAccelerateDecelerateTransition)(UI_ANIMATION_SECONDS duration, double finalValue,
                                                  double accelerationRatio, double decelerationRatio,
                                                  IUIAnimationTransition** transition) PURE;
  STDMETHOD(CreateReversalTransition)(UI_ANIMATION_SECONDS duration, IUIAnimationTransition** transition) PURE;
  // Value and velocity at both ends are four conditions, just enough to fix a cubic, so the motion
  // joins its neighbours without a jump in speed.
  STDMETHOD(CreateCubicTransition)(UI_ANIMATION_SECONDS duration, double finalValue, double finalVelocity,
                                   IUIAnimationTransition** transition) PURE;
  STDMETHOD(CreateSmoothStopTransition)(UI_ANIMATION_SECONDS maximumDuration, double finalValue,
                                        IUIAnimationTransition** transition) PURE;
  // Takes no duration, since it follows from the rest: from standstill at 0 to 4 with acceleration
  // 2, the final velocity is 4 and the time 2 seconds.
  STDMETHOD(CreateParabolicTransitionFromAcceleration)(double finalValue, double finalVelocity, double acceleration,
                                                       IUIAnimationTransition** transition) PURE;
};
ORVANE_COM_IID(IUIAnimationTransitionLibrary, 0x183b89b8, 0xec43, 0x4684, 0xb7, 0xd7, 0x9e, 0xfa, 0x46, 0x47, 0xec,
               0x6a)

struct IUIAnimationTimerClientEventHandler : IUnknown {
  STDMETHOD(OnTimerClientStatusChanged)(UI_ANIMATION_TIMER_CLIENT_STATUS newStatus,
                                        UI_ANIMATION_TIMER_CLIENT_STATUS previousStatus) PURE;
};
ORVANE_COM_IID(IUIAnimationTimerClientEventHandler, 0x543f9abb, 0x28af, 0x4e9e, 0x93, 0xa8, 0x84, 0x8f, 0x79, 0x8d,
               0x0f, 0x12)

// What the timer drives: the manager answers QueryInterface for it.
struct IUIAnimationTimerUpdateHandler : IUnknown {
  STDMETHOD(OnUpdate)(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_UPDATE_RESULT* result) PURE;
  // The manager takes one client at a time: a different handler is refused with
  // UI_E_TIMER_CLIENT_ALREADY_CONNECTED until the first is cleared, while setting the same one
  // again succeeds.
  STDMETHOD(SetTimerClientEventHandler)(IUIAnimationTimerClientEventHandler* handler) PURE;
  STDMETHOD(ClearTimerClientEventHandler)() PURE;
};
ORVANE_COM_IID(IUIAnimationTimerUpdateHandler, 0xdf57dec8, 0xc1b8, 0x4697, 0xb4, 0xe9, 0x17, 0x0b, 0xac, 0x68, 0x85,
               0x9d)

struct IUIAnimationTimerEventHandler : IUnknown {
  STDMETHOD(OnPreUpdate)() PURE;
  STDMETHOD(OnPostUpdate)() PURE;
  STDMETHOD(OnRenderingTooSlow)(UINT32 framesPerSecond) PURE;
};
ORVANE_COM_IID(IUIAnimationTimerEventHandler, 0x849213a3, 0x1e79, 0x4227, 0xb5, 0x26, 0xcb, 0xc6, 0xc7, 0x59, 0x39,
               0x1e)

// Ticks on the message loop of the thread that created it, every 16 ms of the kernel clock
// while enabled: OnPreUpdate, the update handler's OnUpdate, OnPostUpdate.
struct IUIAnimationTimer : IUnknown {
  STDMETHOD(SetTimerUpdateHandler)(IUIAnimationTimerUpdateHandler* updateHandler,
                                   UI_ANIMATION_IDLE_BEHAVIOR idleBehavior) PURE;
  STDMETHOD(SetTimerEventHandler)(IUIAnimationTimerEventHandler* handler) PURE;
  STDMETHOD(Enable)() PURE;
  STDMETHOD(Disable)() PURE;
  // S_OK when enabled, S_FALSE when not.
  STDMETHOD(IsEnabled)() PURE;
  STDMETHOD(GetTime)(UI_ANIMATION_SECONDS* seconds) PURE;
  // The rate below which the event handler's OnRenderingTooSlow is called.
  STDMETHOD(SetFrameRateThreshold)(UINT32 framesPerSecond) PURE;
};
ORVANE_COM_IID(IUIAnimationTimer, 0x9081c60c, 0x8add, 0x4102, 0x8d, 0x9a, 0x3f, 0xb7, 0x90, 0xba, 0xdc, 0x46)

// The classes, served by CoCreateInstance (CLSCTX_INPROC_SERVER).
extern const CLSID CLSID_UIAnimationManager;
extern const CLSID CLSID_UIAnimationTimer;
extern const CLSID CLSID_UIAnimationTransitionLibrary;
