// The transitions of the transition library: one class, a kind and its parameters. A transition
// is a curve from its initial value and velocity (set when it starts) over its duration.
#pragma once

#include "UIAnimation.h"

enum class TransitionKind {
  Instantaneous,
  Constant,
  Discrete,
  Linear,
  LinearFromSpeed,
  SinusoidalFromVelocity,
  SinusoidalFromRange,
  AccelerateDecelerate,
  Reversal,
  Cubic,
  SmoothStop,
  ParabolicFromAcceleration
};

class CAnimationTransition : public OrvaneComObject<IUIAnimationTransition> {
 public:
  // a..e are the kind's parameters in the order of the library's create call, without the
  // duration (which is `duration`, or the first parameter where the call has one).
  CAnimationTransition(TransitionKind kind, double duration, double a = 0, double b = 0, double c = 0, double d = 0);

  STDMETHODIMP SetInitialValue(double value) override;
  STDMETHODIMP SetInitialVelocity(double velocity) override;
  STDMETHODIMP IsDurationKnown() override;
  STDMETHODIMP GetDuration(UI_ANIMATION_SECONDS* duration) override;

  // Duration once the initial value and velocity are set (some kinds depend on them).
  double Duration() const;
  // Value and velocity at t seconds after the start (t is clamped to [0, Duration()]).
  double ValueAt(double t) const;
  double VelocityAt(double t) const;
  // A duration imposed by key frames on both ends (kinds with a duration only).
  void SetDuration(double duration) { m_duration = duration; }

  bool m_used = false;  // added to a storyboard

 private:
  void Prepare();

  TransitionKind m_kind;
  double m_duration;
  double m_p[4];
  double m_x0 = 0, m_v0 = 0;
  bool m_haveValue = false, m_haveVelocity = false;
  // Polynomial x0 + c1 t + c2 t^2 + c3 t^3 of the kinds that are one.
  double m_c1 = 0, m_c2 = 0, m_c3 = 0;
};

HRESULT CreateTransitionLibrary(REFIID riid, void** ppv);
