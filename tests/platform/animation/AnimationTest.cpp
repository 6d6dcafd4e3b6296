/*
 * Plays storyboards against the Windows Animation COM interfaces and compares values, statuses and
 * handler calls with figures worked out by hand. A test creates a variable and transitions, puts
 * the transitions in a storyboard, schedules that at a chosen time in seconds, then moves the
 * manager on with updates and reads the variable. Time is passed in by hand, so nothing waits,
 * except in the timer test, where a test clock and a pumped message loop supply the updates.
 * Transitions must be added before scheduling, and update times may repeat but not go back.
 */
#include <gtest/gtest.h>

#include "KernelClock.h"

#include <cmath>
#include <string>
#include <vector>

#include "support/TestClock.h"
#include "UIAnimation.h"
#include "UserTestDriver.h"
#include "WinUser.h"
#include "atlbase.h"

namespace {

// EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. A failed creation is recorded and the test goes on.
template <class I>
CComPtr<I> Create(REFCLSID clsid) {
  CComPtr<I> p;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&p)), S_OK);
  return p;
}

// One manager and one transition library per instance, so tests share no timeline. The helpers
// check the HRESULT themselves; a test that expects an error code calls the interface directly
// instead.
struct Animation {
  CComPtr<IUIAnimationManager> manager = Create<IUIAnimationManager>(CLSID_UIAnimationManager);
  CComPtr<IUIAnimationTransitionLibrary> library =
      Create<IUIAnimationTransitionLibrary>(CLSID_UIAnimationTransitionLibrary);

  CComPtr<IUIAnimationVariable> Variable(double value) {
    CComPtr<IUIAnimationVariable> v;
    EXPECT_EQ(manager->CreateAnimationVariable(value, &v), S_OK);
    return v;
  }
  CComPtr<IUIAnimationStoryboard> Storyboard() {
    CComPtr<IUIAnimationStoryboard> s;
    EXPECT_EQ(manager->CreateStoryboard(&s), S_OK);
    return s;
  }
  // Only the end value is given here; the start is whatever the variable holds when the transition
  // begins, so the same call can rise or fall.
  CComPtr<IUIAnimationTransition> Linear(double duration, double final) {
    CComPtr<IUIAnimationTransition> t;
    EXPECT_EQ(library->CreateLinearTransition(duration, final, &t), S_OK);
    return t;
  }
  UI_ANIMATION_SCHEDULING_RESULT Schedule(IUIAnimationStoryboard* s, double now) {
    // Starts as a failure, so a call that leaves the result unwritten cannot pass for SUCCEEDED. A
    // refused storyboard still returns S_OK from the call; the refusal is in this result.
    UI_ANIMATION_SCHEDULING_RESULT result = UI_ANIMATION_SCHEDULING_UNEXPECTED_FAILURE;
    EXPECT_EQ(s->Schedule(now, &result), S_OK);
    return result;
  }
  void Update(double now) { EXPECT_EQ(manager->Update(now, nullptr), S_OK); }
};

double Value(IUIAnimationVariable* v) {
  // NAN compares unequal to everything, so a read that writes nothing fails the comparison in the
  // test.
  double d = NAN;
  v->GetValue(&d);
  return d;
}

UI_ANIMATION_STORYBOARD_STATUS Status(IUIAnimationStoryboard* s) {
  UI_ANIMATION_STORYBOARD_STATUS status = UI_ANIMATION_STORYBOARD_BUILDING;
  s->GetStatus(&status);
  return status;
}

// Records the handlers' calls as text.
class CRecorder : public OrvaneComObject<IUIAnimationStoryboardEventHandler, IUIAnimationManagerEventHandler,
                                         IUIAnimationVariableIntegerChangeHandler, IUIAnimationTimerEventHandler> {
 public:
  // All handlers append to this one list, so it also shows the order of storyboard calls relative
  // to manager calls.
  std::vector<std::string> calls;
  STDMETHODIMP OnStoryboardStatusChanged(IUIAnimationStoryboard*, UI_ANIMATION_STORYBOARD_STATUS n,
                                         UI_ANIMATION_STORYBOARD_STATUS p) override {
    // The callback receives the new status first, but the text reads previous>new, with the enum's
    // numbers: "storyboard 0>1" is building to scheduled.
    calls.push_back("storyboard " + std::to_string(p) + ">" + std::to_string(n));
    return S_OK;
  }
  // Accepted but not recorded, so the list holds changes of status and not one entry per update.
  STDMETHODIMP OnStoryboardUpdated(IUIAnimationStoryboard*) override { return S_OK; }
  STDMETHODIMP OnManagerStatusChanged(UI_ANIMATION_MANAGER_STATUS n, UI_ANIMATION_MANAGER_STATUS) override {
    calls.push_back(n == UI_ANIMATION_MANAGER_BUSY ? "busy" : "idle");
    return S_OK;
  }
  STDMETHODIMP OnIntegerValueChanged(IUIAnimationStoryboard*, IUIAnimationVariable*, INT32 n, INT32 p) override {
    calls.push_back("int " + std::to_string(p) + ">" + std::to_string(n));
    return S_OK;
  }
  STDMETHODIMP OnPreUpdate() override {
    ++pre;
    return S_OK;
  }
  STDMETHODIMP OnPostUpdate() override {
    ++post;
    // Read after the update, so each entry is the value that this tick produced.
    if (variable) heights.push_back(Value(variable));
    return S_OK;
  }
  STDMETHODIMP OnRenderingTooSlow(UINT32) override { return S_OK; }
  int pre = 0, post = 0;
  // Held without a reference: the test must keep the variable alive for as long as updates can
  // arrive. Null means no heights are recorded.
  IUIAnimationVariable* variable = nullptr;
  std::vector<double> heights;
};

}  // namespace

// The cases run one after another on a single manager, each with a fresh variable, transition and
// storyboard, sampled at times relative to its own start.
TEST(Animation, TransitionCurvesFromTheirStart) {
  Animation a;
  struct Case {
    const char* name;
    double initial;
    // A plain function pointer is enough because the lambdas below capture nothing.
    HRESULT (*make)(IUIAnimationTransitionLibrary*, IUIAnimationTransition**);
    std::vector<std::pair<double, double>> points;  // seconds, value
  };
  const Case cases[] = {
      {"linear", 10, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // From 10 to 30 in 2 s; the point at 5 s checks that the end value holds after the
         // transition is over.
         return l->CreateLinearTransition(2, 30, t);
       }, {{0, 10}, {1, 20}, {2, 30}, {5, 30}}},
      {"speed", 0, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // The duration follows from the distance: 100 units at 50 per second take 2 s.
         return l->CreateLinearTransitionFromSpeed(50, 100, t);
       }, {{1, 50}, {2, 100}}},
      // Accelerating all the way from rest: a parabola.
      {"accelerate", 0, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // The value is 263 (t / 0.2)^2, so a quarter of the time gives 1/16 of the way and half
         // of it gives 1/4.
         return l->CreateAccelerateDecelerateTransition(0.2, 263, 1.0, 0.0, t);
       }, {{0.05, 263.0 / 16}, {0.1, 263.0 / 4}, {0.2, 263}}},
      // Half up, half down: symmetric about the middle.
      {"accelerate-decelerate", 0, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // The first half is 200 t^2, which gives 12.5 at 0.25 s; the second half mirrors it, 100
         // - 12.5 = 87.5 at 0.75 s.
         return l->CreateAccelerateDecelerateTransition(1, 100, 0.5, 0.5, t);
       }, {{0.25, 12.5}, {0.5, 50}, {0.75, 87.5}, {1, 100}}},
      {"discrete", 1, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // A delay of 0.5 s, then a jump to 9 held for 0.5 s. The points lie on either side of the
         // jump, not on it.
         return l->CreateDiscreteTransition(0.5, 9, 0.5, t);
       }, {{0.4, 1}, {0.6, 9}, {1, 9}}},
      {"instantaneous", 1, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         return l->CreateInstantaneousTransition(7, t);
       }, {{0, 7}}},
      {"constant", 4, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         return l->CreateConstantTransition(1, t);
       }, {{0.5, 4}, {1, 4}}},
      {"cubic", 0, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // From rest to a final velocity of 0 the curve is 10 (3 t^2 - 2 t^3), which is 5 at half
         // time.
         return l->CreateCubicTransition(1, 10, 0, t);
       }, {{0.5, 5}, {1, 10}}},
      {"range", 0, [](IUIAnimationTransitionLibrary* l, IUIAnimationTransition** t) {
         // A range of -2 to 2 with a period of 1 s, rising first: 2 sin(2 pi t) peaks at 0.25 s
         // and bottoms out at 0.75 s.
         return l->CreateSinusoidalTransitionFromRange(1, -2, 2, 1, UI_ANIMATION_SLOPE_INCREASING, t);
       }, {{0.25, 2}, {0.75, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CComPtr<IUIAnimationVariable> v = a.Variable(c.initial);
    CComPtr<IUIAnimationTransition> t;
    ASSERT_EQ(c.make(a.library, &t), S_OK);
    CComPtr<IUIAnimationStoryboard> s = a.Storyboard();
    ASSERT_EQ(s->AddTransition(v, t), S_OK);
    // The manager refuses times before its last update, so starts are 100 s apart, well beyond the
    // latest sample at 5 s.
    double base = 100.0 * (&c - cases);  // each case later than the one before
    ASSERT_EQ(a.Schedule(s, base), UI_ANIMATION_SCHEDULING_SUCCEEDED);
    for (auto [at, expected] : c.points) {
      a.Update(base + at);
      EXPECT_NEAR(Value(v), expected, 1e-6) << "at " << at;
    }
  }
}

TEST(Animation, BoundsRoundingAndIntegerChanges) {
  Animation a;
  CComPtr<IUIAnimationVariable> v = a.Variable(0);
  EXPECT_EQ(v->SetLowerBound(0), S_OK);
  EXPECT_EQ(v->SetUpperBound(1000), S_OK);
  // An upper bound below the lower bound is refused, and the bound of 1000 stays in force for the
  // steps below.
  EXPECT_EQ(v->SetUpperBound(-1), E_INVALIDARG);
  auto recorder = CComPtr<CRecorder>(new CRecorder);
  // The CComPtr took its own reference, so this gives up the one from creation and leaves the
  // pointer as owner.
  recorder->Release();
  v->SetVariableIntegerChangeHandler(recorder);
  CComPtr<IUIAnimationStoryboard> s = a.Storyboard();
  s->AddTransition(v, a.Linear(1, 2000));
  a.Schedule(s, 0);
  struct Step {
    double t;
    UI_ANIMATION_ROUNDING_MODE mode;
    INT32 expected;
  };
  // 2000 t, kept within [0, 1000]; times only go forward.
  const Step steps[] = {{0.0002, UI_ANIMATION_ROUNDING_NEAREST, 0},  {0.0002, UI_ANIMATION_ROUNDING_FLOOR, 0},
                        {0.0002, UI_ANIMATION_ROUNDING_CEILING, 1},  {0.00025, UI_ANIMATION_ROUNDING_NEAREST, 1},
                        {0.1, UI_ANIMATION_ROUNDING_NEAREST, 200},   {0.9, UI_ANIMATION_ROUNDING_NEAREST, 1000}};
  for (const Step& step : steps) {
    a.Update(step.t);
    // Set after the update, so the next update still runs in this mode. At 0.0002 s the value is
    // 0.4, and switching to CEILING turns the integer from 0 to 1 without a handler call; that is
    // why the first recorded change starts from 1.
    v->SetRoundingMode(step.mode);
    INT32 value = -1;
    EXPECT_EQ(v->GetIntegerValue(&value), S_OK);
    EXPECT_EQ(value, step.expected) << step.t << " " << step.mode;
  }
  double final = 0;
  v->GetFinalValue(&final);
  // The final value is subject to the bounds too: 1000, not the transition's 2000.
  EXPECT_EQ(final, 1000);
  a.Update(2);
  EXPECT_EQ(Value(v), 1000);
  // One call per change of the integer value, in the rounding mode of the time.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"int 1>200", "int 200>1000"}));
}

TEST(Animation, StoryboardAndManagerStatusAsTheyPlay) {
  Animation a;
  auto recorder = CComPtr<CRecorder>(new CRecorder);
  recorder->Release();
  a.manager->SetManagerEventHandler(recorder);
  CComPtr<IUIAnimationVariable> v = a.Variable(0);
  CComPtr<IUIAnimationStoryboard> s = a.Storyboard();
  s->SetStoryboardEventHandler(recorder);
  CComPtr<IUIAnimationTransition> t = a.Linear(1, 10);
  ASSERT_EQ(s->AddTransition(v, t), S_OK);
  // The transition already belongs to the first storyboard, and a transition can be used once.
  EXPECT_EQ(a.Storyboard()->AddTransition(v, t), UI_E_TRANSITION_ALREADY_USED);
  EXPECT_EQ(a.Schedule(s, 5), UI_ANIMATION_SCHEDULING_SUCCEEDED);
  EXPECT_EQ(a.Schedule(s, 5), UI_ANIMATION_SCHEDULING_ALREADY_SCHEDULED);
  // A new transition, so the refusal can only come from the storyboard being scheduled already.
  EXPECT_EQ(s->AddTransition(v, a.Linear(1, 0)), UI_E_STORYBOARD_ACTIVE);
  // This first update after the start at 5 s moves the storyboard from scheduled to playing.
  a.Update(5.5);
  CComPtr<IUIAnimationStoryboard> current;
  EXPECT_EQ(v->GetCurrentStoryboard(&current), S_OK);
  EXPECT_EQ(current.p, s.p);
  UI_ANIMATION_SECONDS elapsed = 0;
  EXPECT_EQ(s->GetElapsedTime(&elapsed), S_OK);
  EXPECT_DOUBLE_EQ(elapsed, 0.5);
  a.Update(7);
  EXPECT_EQ(Value(v), 10);
  // Called on the manager directly, since the helper expects S_OK.
  EXPECT_EQ(a.manager->Update(6, nullptr), UI_E_TIME_BEFORE_LAST_UPDATE);
  // Emptied first, because writing through & into a pointer that still holds an object would lose
  // that reference.
  current.Release();
  EXPECT_EQ(v->GetCurrentStoryboard(&current), S_FALSE);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"storyboard 0>1", "busy", "storyboard 1>3", "storyboard 3>5",
                                                       "idle"}));
}

TEST(Animation, ConflictingStoryboardsWaitOrTrim) {
  // Default: a second storyboard on a moving variable cannot start now.
  {
    Animation a;
    CComPtr<IUIAnimationVariable> v = a.Variable(0);
    CComPtr<IUIAnimationStoryboard> first = a.Storyboard(), second = a.Storyboard();
    first->AddTransition(v, a.Linear(1, 100));
    second->AddTransition(v, a.Linear(1, 0));
    a.Schedule(first, 0);
    EXPECT_EQ(a.Schedule(second, 0.5), UI_ANIMATION_SCHEDULING_INSUFFICIENT_PRIORITY);
    EXPECT_EQ(Status(second), UI_ANIMATION_STORYBOARD_INSUFFICIENT_PRIORITY);
  }
  // Willing to wait: it follows from the first one's end value.
  {
    Animation a;
    CComPtr<IUIAnimationVariable> v = a.Variable(0);
    CComPtr<IUIAnimationStoryboard> first = a.Storyboard(), second = a.Storyboard();
    first->AddTransition(v, a.Linear(1, 100));
    second->AddTransition(v, a.Linear(1, 0));
    // The second storyboard may now be put off until the first ends at 1 s. It then falls from
    // 100, reaching 50 at 1.5 s.
    second->SetLongestAcceptableDelay(UI_ANIMATION_SECONDS_EVENTUALLY);
    a.Schedule(first, 0);
    EXPECT_EQ(a.Schedule(second, 0.5), UI_ANIMATION_SCHEDULING_SUCCEEDED);
    a.Update(0.75);
    EXPECT_DOUBLE_EQ(Value(v), 75);
    a.Update(1.5);
    EXPECT_DOUBLE_EQ(Value(v), 50);
    EXPECT_EQ(Status(first), UI_ANIMATION_STORYBOARD_FINISHED);
  }
  // A trim comparison that says yes: the second takes over at once from where the first is.
  {
    struct CAlways : OrvaneComObject<IUIAnimationPriorityComparison> {
      STDMETHODIMP HasPriority(IUIAnimationStoryboard*, IUIAnimationStoryboard*, UI_ANIMATION_PRIORITY_EFFECT) override {
        return S_OK;
      }
    };
    Animation a;
    CComPtr<IUIAnimationPriorityComparison> always(new CAlways);
    always.p->Release();
    // Must be in place before the second storyboard is scheduled, as the conflict is decided
    // there.
    a.manager->SetTrimPriorityComparison(always);
    CComPtr<IUIAnimationVariable> v = a.Variable(0);
    CComPtr<IUIAnimationStoryboard> first = a.Storyboard(), second = a.Storyboard();
    first->AddTransition(v, a.Linear(1, 100));
    second->AddTransition(v, a.Linear(1, 0));
    a.Schedule(first, 0);
    // Brings the variable to 50, where the second storyboard takes over: 50 to 0 in 1 s gives 25
    // at 1.0 s.
    a.Update(0.5);
    EXPECT_EQ(a.Schedule(second, 0.5), UI_ANIMATION_SCHEDULING_SUCCEEDED);
    a.Update(1.0);
    EXPECT_DOUBLE_EQ(Value(v), 25);
    a.Update(1.5);
    EXPECT_DOUBLE_EQ(Value(v), 0);
    EXPECT_EQ(Status(first), UI_ANIMATION_STORYBOARD_TRUNCATED);
    EXPECT_EQ(Status(second), UI_ANIMATION_STORYBOARD_FINISHED);
  }
}

TEST(Animation, KeyframesPlaceTransitions) {
  Animation a;
  CComPtr<IUIAnimationVariable> x = a.Variable(0), y = a.Variable(0);
  CComPtr<IUIAnimationStoryboard> s = a.Storyboard();
  // Kept in a variable because the key frame below is defined by this very transition.
  CComPtr<IUIAnimationTransition> tx = a.Linear(1, 10);
  s->AddTransition(x, tx);
  UI_ANIMATION_KEYFRAME afterX = nullptr, later = nullptr;
  ASSERT_EQ(s->AddKeyframeAfterTransition(tx, &afterX), S_OK);
  // The key frames fall at 1 s, when x arrives, and at 2 s. So y covers its 20 units in that one
  // second and is at 10 at 1.5 s.
  ASSERT_EQ(s->AddKeyframeAtOffset(afterX, 1, &later), S_OK);
  // The failed call must leave the key frame in its output argument alone, since the next step
  // still uses it.
  EXPECT_EQ(s->AddKeyframeAfterTransition(a.Linear(1, 1), &later), UI_E_TRANSITION_NOT_IN_STORYBOARD);
  // y waits for x, then runs between the two key frames whatever its own duration says.
  ASSERT_EQ(s->AddTransitionBetweenKeyframes(y, a.Linear(5, 20), afterX, later), S_OK);
  a.Schedule(s, 0);
  a.Update(0.5);
  EXPECT_DOUBLE_EQ(Value(x), 5);
  EXPECT_DOUBLE_EQ(Value(y), 0);
  a.Update(1.5);
  EXPECT_DOUBLE_EQ(Value(y), 10);
  a.Update(2);
  EXPECT_DOUBLE_EQ(Value(y), 20);
  EXPECT_EQ(Status(s), UI_ANIMATION_STORYBOARD_FINISHED);

  // A start key frame after the end key frame is refused at scheduling.
  CComPtr<IUIAnimationStoryboard> bad = a.Storyboard();
  UI_ANIMATION_KEYFRAME two = nullptr;
  bad->AddKeyframeAtOffset(UI_ANIMATION_KEYFRAME_STORYBOARD_START, 2, &two);
  bad->AddTransitionBetweenKeyframes(x, a.Linear(1, 0), two, UI_ANIMATION_KEYFRAME_STORYBOARD_START);
  UI_ANIMATION_SCHEDULING_RESULT result;
  // Here the call itself fails, unlike a priority conflict, so the helper with its S_OK check does
  // not fit.
  EXPECT_EQ(bad->Schedule(3, &result), UI_E_START_KEYFRAME_AFTER_END);
}

TEST(Animation, FinishAbandonAndDisabledMode) {
  Animation a;
  CComPtr<IUIAnimationVariable> v = a.Variable(0);
  CComPtr<IUIAnimationStoryboard> s = a.Storyboard();
  s->AddTransition(v, a.Linear(4, 40));
  a.Schedule(s, 0);
  a.Update(1);
  // The remaining three seconds are played within one.
  ASSERT_EQ(s->Finish(1), S_OK);
  // The value was 10 at 1 s; the other 30 units now take 1 s, so half a second adds 15.
  a.Update(1.5);
  EXPECT_DOUBLE_EQ(Value(v), 25);
  a.Update(2);
  EXPECT_DOUBLE_EQ(Value(v), 40);
  // A storyboard that has finished is no longer playing and cannot be abandoned.
  EXPECT_EQ(s->Abandon(), UI_E_STORYBOARD_NOT_PLAYING);

  CComPtr<IUIAnimationStoryboard> abandoned = a.Storyboard();
  abandoned->AddTransition(v, a.Linear(1, 0));
  a.Schedule(abandoned, 3);
  a.Update(3.5);
  EXPECT_EQ(abandoned->Abandon(), S_OK);
  a.Update(4);
  EXPECT_DOUBLE_EQ(Value(v), 20);  // kept where it was
  EXPECT_EQ(Status(abandoned), UI_ANIMATION_STORYBOARD_CANCELLED);

  // With animation disabled, the 10 s transition below reaches its end value at the first update,
  // at its very start time.
  a.manager->SetAnimationMode(UI_ANIMATION_MODE_DISABLED);
  CComPtr<IUIAnimationStoryboard> instant = a.Storyboard();
  instant->AddTransition(v, a.Linear(10, 99));
  a.Schedule(instant, 5);
  a.Update(5);
  EXPECT_DOUBLE_EQ(Value(v), 99);
}

TEST(Animation, TimerDrivesTheManagerOnTheTestClockWhileBusy) {
  // Declared first, so it is destroyed after the timer and the animation that run on it.
  CTestClock clock;
  // On a whole millisecond, so the window timers' ticks fall on whole steps of the animation.
  KernelClockAdvanceTo((KernelClockNanoseconds() / 1000000 + 1) * 1000000);
  Animation a;
  CComPtr<IUIAnimationTimer> timer = Create<IUIAnimationTimer>(CLSID_UIAnimationTimer);
  CComPtr<IUIAnimationTimerUpdateHandler> update;
  // The manager is itself the timer's update handler, so ticks reach it without a call from the
  // test.
  ASSERT_EQ(a.manager->QueryInterface(&update), S_OK);
  // With this idle behaviour the timer runs only while the manager has something to play; the
  // IsEnabled checks below follow it off, on and off again.
  ASSERT_EQ(timer->SetTimerUpdateHandler(update, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE), S_OK);
  auto recorder = CComPtr<CRecorder>(new CRecorder);
  recorder->Release();
  timer->SetTimerEventHandler(recorder);
  EXPECT_EQ(timer->IsEnabled(), S_FALSE);

  CComPtr<IUIAnimationVariable> v = a.Variable(0);
  recorder->variable = v;
  CComPtr<IUIAnimationStoryboard> s = a.Storyboard();
  s->AddTransition(v, a.Linear(0.16, 160));
  UI_ANIMATION_SECONDS now = 0;
  // The start is taken from the timer's own time, because that is the time its ticks will hand to
  // the manager.
  timer->GetTime(&now);
  a.Schedule(s, now);
  EXPECT_EQ(timer->IsEnabled(), S_OK);  // busy: ticking
  // Far longer than the 160 ms of the transition, so ticks that went on after the end would show
  // up as extra heights.
  CUserTestDriver::PumpFor(400);
  EXPECT_EQ(timer->IsEnabled(), S_FALSE);  // idle again after the last update
  ASSERT_EQ(recorder->heights.size(), 10u);
  // The variable moves 1 unit per millisecond, so steps of 16 show ticks 16 ms apart, and ten of
  // them make up the 160 ms.
  for (size_t i = 0; i < recorder->heights.size(); ++i) EXPECT_NEAR(recorder->heights[i], 16.0 * (i + 1), 1e-6);
  EXPECT_EQ(recorder->heights.back(), 160.0);  // exactly the final value
  EXPECT_EQ(recorder->pre, recorder->post);
  // Detaches the manager before the locals are destroyed, so the timer no longer refers to it
  // while they go.
  timer->SetTimerUpdateHandler(nullptr, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
}
