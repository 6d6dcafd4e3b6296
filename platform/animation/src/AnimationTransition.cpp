/*
 * Computes how an animated value moves from a start value and velocity, and hands out such curves
 * through a library object. A create call on the library packs its arguments into a kind, a
 * duration and up to four numbers, whose order is a contract with the code that reads them.
 * Setting the start value or velocity runs Prepare again, which derives durations and polynomial
 * coefficients where the kind needs them. ValueAt then evaluates the curve, and VelocityAt samples
 * ValueAt around the requested time.
 */
#include "AnimationTransition.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

// Prepare runs here with a start value and velocity of 0, so its results are provisional until the
// real start is set.
CAnimationTransition::CAnimationTransition(TransitionKind kind, double duration, double a, double b, double c, double d)
    : m_kind(kind), m_duration(duration), m_p{a, b, c, d} {
  Prepare();
}

// Value and velocity may be set in either order, since each call works everything out again from
// both.
STDMETHODIMP CAnimationTransition::SetInitialValue(double value) {
  m_x0 = value;
  m_haveValue = true;
  Prepare();
  return S_OK;
}

STDMETHODIMP CAnimationTransition::SetInitialVelocity(double velocity) {
  m_v0 = velocity;
  m_haveVelocity = true;
  Prepare();
  return S_OK;
}

// S_FALSE means the duration still hangs on a start that was not set; for example, a speed gives a
// time only once the distance is known.
STDMETHODIMP CAnimationTransition::IsDurationKnown() {
  switch (m_kind) {
    case TransitionKind::LinearFromSpeed:
      return m_haveValue ? S_OK : S_FALSE;
    case TransitionKind::SmoothStop:
    case TransitionKind::ParabolicFromAcceleration:
      return m_haveValue && m_haveVelocity ? S_OK : S_FALSE;
    default:
      return S_OK;
  }
}

STDMETHODIMP CAnimationTransition::GetDuration(UI_ANIMATION_SECONDS* duration) {
  if (!duration) return E_POINTER;
  // Compares with S_OK because S_FALSE is a success code and FAILED would let it through.
  if (IsDurationKnown() != S_OK) return UI_E_END_KEYFRAME_NOT_DETERMINED;
  *duration = Duration();
  return S_OK;
}

double CAnimationTransition::Duration() const { return std::max(0.0, m_duration); }

// Works out what depends on the start: durations from speeds and the polynomial coefficients.
void CAnimationTransition::Prepare() {
  const double x0 = m_x0, v0 = m_v0;
  switch (m_kind) {
    case TransitionKind::LinearFromSpeed: {
      double speed = std::fabs(m_p[0]);
      // Distance over speed: from 100 to 0 at speed 50 takes 2 s. The sign of the speed does not
      // matter.
      m_duration = speed > 0 ? std::fabs(m_p[1] - x0) / speed : 0;
      break;
    }
    case TransitionKind::Cubic: {
      // x(D) = final and x'(D) = final velocity from x0 and v0.
      double D = m_duration, xf = m_p[0], vf = m_p[1];
      m_c1 = v0;
      if (D > 0) {
        // For x0 = 0, v0 = 0, xf = 10, vf = 0 and D = 2 this gives c2 = 7.5 and c3 = -2.5, so x(2)
        // = 30 - 20 = 10.
        m_c2 = (3 * (xf - x0) - (2 * v0 + vf) * D) / (D * D);
        m_c3 = (-2 * (xf - x0) + (v0 + vf) * D) / (D * D * D);
      }
      break;
    }
    case TransitionKind::SmoothStop: {
      // A constant slow-down that stops on the final value when the velocity leads there in
      // time; otherwise a cubic ease to a stop over the maximum duration.
      double maxD = m_p[0], delta = m_p[1] - x0;
      // An even slow-down covers the distance at half the initial velocity on average, hence 2 *
      // delta / v0. With delta = 10 and v0 = 10 that is 2 s. The maximum is read from m_p[0]
      // because m_duration is overwritten below and Prepare can run again.
      double D = (v0 != 0 && delta / v0 > 0) ? 2 * delta / v0 : maxD;
      m_duration = std::min(D, maxD);
      m_c1 = v0;
      if (m_duration > 0) {
        // The cubic formula with a final velocity of 0. For delta = 10, v0 = 10 and 2 s, c2 = -2.5
        // and c3 = 0, a pure parabola; a maximum of 1 s gives c2 = 10 and c3 = -10 instead.
        m_c2 = (3 * delta - 2 * v0 * m_duration) / (m_duration * m_duration);
        m_c3 = (-2 * delta + v0 * m_duration) / (m_duration * m_duration * m_duration);
      }
      break;
    }
    case TransitionKind::ParabolicFromAcceleration: {
      // Constant acceleration a arriving at the final value with the final velocity vf:
      // x(t) = xf - vf (D - t) + a (D - t)^2 / 2, and D solves x(0) = x0.
      double xf = m_p[0], vf = m_p[1], a = m_p[2], delta = xf - x0;
      double D = 0;
      if (a == 0) {
        D = vf != 0 ? delta / vf : 0;
      } else {
        // Discriminant of a D^2 / 2 - vf D + delta = 0. When it is negative no such path exists, D
        // stays 0 and the curve is at its final value at once.
        double disc = vf * vf - 2 * a * delta;
        if (disc >= 0) {
          double r = std::sqrt(disc);
          double d1 = (vf - r) / a, d2 = (vf + r) / a;
          // Takes the earliest arrival that is not before the start. For delta = 10, vf = 0 and a
          // = -5 the roots are 2 and -2, so D = 2.
          D = d1 >= 0 ? (d2 >= 0 ? std::min(d1, d2) : d1) : std::max(d2, 0.0);
        }
      }
      m_duration = std::max(0.0, D);
      break;
    }
    case TransitionKind::Reversal:
      // Back to the initial value, arriving with the opposite velocity.
      m_c1 = v0;
      // With v0 = 4 and D = 2, c2 is -2: the value peaks 2 above the start at 1 s and is back at 2
      // s with velocity -4.
      m_c2 = m_duration > 0 ? -v0 / m_duration : 0;
      m_c3 = 0;
      break;
    default:
      break;
  }
}

double CAnimationTransition::ValueAt(double t) const {
  const double D = Duration();
  // The end reached to within rounding of the clock's seconds is the end: the final value exactly.
  t = t > D - 1e-9 ? D : std::max(t, 0.0);
  const double x0 = m_x0;
  switch (m_kind) {
    case TransitionKind::Instantaneous:
      return m_p[0];
    case TransitionKind::Constant:
      return x0;
    case TransitionKind::Discrete:
      // (delay, final, hold): the initial value for the delay, then the final value.
      return t < m_p[0] ? x0 : m_p[1];
    case TransitionKind::Linear:
    case TransitionKind::LinearFromSpeed: {
      double xf = m_kind == TransitionKind::Linear ? m_p[0] : m_p[1];
      // A zero duration would divide by zero; the value is then already the final one.
      return D > 0 ? x0 + (xf - x0) * t / D : xf;
    }
    case TransitionKind::SinusoidalFromVelocity: {
      double period = m_p[0];
      // The amplitude is chosen so that the slope at t = 0 is exactly the initial velocity; the
      // value swings around x0.
      return period > 0 ? x0 + m_v0 * period / (2 * kPi) * std::sin(2 * kPi * t / period) : x0;
    }
    case TransitionKind::SinusoidalFromRange: {
      // (minimum, maximum, period, slope): oscillates between the two, starting at the initial
      // value in the slope's direction.
      double lo = m_p[0], hi = m_p[1], period = m_p[2];
      double mid = (lo + hi) / 2, amp = (hi - lo) / 2;
      if (amp <= 0 || period <= 0) return x0;
      // A start outside the range is moved to the nearer limit, which also keeps asin defined:
      // with a range of 0 to 10, a start of 12 begins at 10.
      double s = std::clamp((x0 - mid) / amp, -1.0, 1.0);
      double phase = std::asin(s);
      // The sine has the same value at kPi - phase but falls there instead of rising.
      if (m_p[3] == (double)UI_ANIMATION_SLOPE_DECREASING) phase = kPi - phase;
      return mid + amp * std::sin(phase + 2 * kPi * t / period);
    }
    case TransitionKind::AccelerateDecelerate: {
      // From rest: speeds up evenly for the acceleration part, runs at top speed, slows evenly
      // to a stop for the deceleration part.
      double xf = m_p[0], a = std::clamp(m_p[1], 0.0, 1.0), d = std::clamp(m_p[2], 0.0, 1.0 - a);
      if (D <= 0) return xf;
      double ta = a * D, td = d * D, tc = D - ta - td;
      // Both ramps run at half of vm on average. For a distance of 30, D = 4 and a = d = 0.25, vm
      // = 30 / (4 * 0.75) = 10, and the parts cover 5 + 20 + 5 = 30.
      double vm = (xf - x0) / (D * (1 - a / 2 - d / 2));
      // With no acceleration part ta is 0 and this branch is not entered, as t is at least 0, so
      // the division is sound.
      if (t < ta) return x0 + vm * t * t / (2 * ta);
      double x = x0 + vm * ta / 2;
      if (t < ta + tc) return x + vm * (t - ta);
      x += vm * tc;
      double u = t - ta - tc;
      return td > 0 ? x + vm * u - vm * u * u / (2 * td) : xf;
    }
    case TransitionKind::ParabolicFromAcceleration: {
      // r is the time left, so r = 0 gives the final value exactly.
      double xf = m_p[0], vf = m_p[1], a = m_p[2], r = D - t;
      return xf - vf * r + a * r * r / 2;
    }
    case TransitionKind::Reversal:
    case TransitionKind::Cubic:
    case TransitionKind::SmoothStop:
      return x0 + m_c1 * t + m_c2 * t * t + m_c3 * t * t * t;
  }
  return x0;
}

double CAnimationTransition::VelocityAt(double t) const {
  const double D = Duration();
  // Without a duration there is no curve to sample; the parabolic kind still knows its arrival
  // velocity.
  if (D <= 0) return m_kind == TransitionKind::ParabolicFromAcceleration ? m_p[1] : 0.0;
  // Central difference inside the curve, one-sided at its ends.
  double h = std::min(1e-4, D / 4);
  double t0 = std::clamp(t - h, 0.0, D), t1 = std::clamp(t + h, 0.0, D);
  return t1 > t0 ? (ValueAt(t1) - ValueAt(t0)) / (t1 - t0) : 0.0;
}

namespace {

// Each create call must pass its parameters in the order in which Prepare and ValueAt index m_p
// for that kind.
class CTransitionLibrary : public OrvaneComObject<IUIAnimationTransitionLibrary> {
 public:
  STDMETHODIMP CreateInstantaneousTransition(double finalValue, IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::Instantaneous, 0, finalValue);
  }
  STDMETHODIMP CreateConstantTransition(UI_ANIMATION_SECONDS duration, IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::Constant, duration);
  }
  STDMETHODIMP CreateDiscreteTransition(UI_ANIMATION_SECONDS delay, double finalValue, UI_ANIMATION_SECONDS hold,
                                        IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::Discrete, delay + hold, delay, finalValue);
  }
  STDMETHODIMP CreateLinearTransition(UI_ANIMATION_SECONDS duration, double finalValue,
                                      IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::Linear, duration, finalValue);
  }
  STDMETHODIMP CreateLinearTransitionFromSpeed(double speed, double finalValue, IUIAnimationTransition** out) override {
    if (speed <= 0) return E_INVALIDARG;
    // The 0 is only a placeholder; Prepare replaces it with the time worked out from the speed.
    return Make(out, TransitionKind::LinearFromSpeed, 0, speed, finalValue);
  }
  STDMETHODIMP CreateSinusoidalTransitionFromVelocity(UI_ANIMATION_SECONDS duration, UI_ANIMATION_SECONDS period,
                                                      IUIAnimationTransition** out) override {
    if (period <= 0) return E_INVALIDARG;
    return Make(out, TransitionKind::SinusoidalFromVelocity, duration, period);
  }
  STDMETHODIMP CreateSinusoidalTransitionFromRange(UI_ANIMATION_SECONDS duration, double minimumValue,
                                                   double maximumValue, UI_ANIMATION_SECONDS period,
                                                   UI_ANIMATION_SLOPE slope, IUIAnimationTransition** out) override {
    if (period <= 0 || maximumValue < minimumValue) return E_INVALIDARG;
    // The slope travels as a double in m_p[3], and ValueAt compares it with the enum value cast
    // the same way.
    return Make(out, TransitionKind::SinusoidalFromRange, duration, minimumValue, maximumValue, period, slope);
  }
  STDMETHODIMP CreateAccelerateDecelerateTransition(UI_ANIMATION_SECONDS duration, double finalValue,
                                                    double accelerationRatio, double decelerationRatio,
                                                    IUIAnimationTransition** out) override {
    // Ratios adding up to at most 1 keep the top-speed part from being negative and the divisor
    // for the top speed at 0.5 or more.
    if (accelerationRatio < 0 || decelerationRatio < 0 || accelerationRatio + decelerationRatio > 1)
      return E_INVALIDARG;
    return Make(out, TransitionKind::AccelerateDecelerate, duration, finalValue, accelerationRatio, decelerationRatio);
  }
  STDMETHODIMP CreateReversalTransition(UI_ANIMATION_SECONDS duration, IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::Reversal, duration);
  }
  STDMETHODIMP CreateCubicTransition(UI_ANIMATION_SECONDS duration, double finalValue, double finalVelocity,
                                     IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::Cubic, duration, finalValue, finalVelocity);
  }
  STDMETHODIMP CreateSmoothStopTransition(UI_ANIMATION_SECONDS maximumDuration, double finalValue,
                                          IUIAnimationTransition** out) override {
    // The maximum is passed twice: as the first duration, and as the parameter that survives when
    // Prepare shortens it.
    return Make(out, TransitionKind::SmoothStop, maximumDuration, maximumDuration, finalValue);
  }
  STDMETHODIMP CreateParabolicTransitionFromAcceleration(double finalValue, double finalVelocity, double acceleration,
                                                         IUIAnimationTransition** out) override {
    return Make(out, TransitionKind::ParabolicFromAcceleration, 0, finalValue, finalVelocity, acceleration);
  }

 private:
  // Clears *out before the duration check, so a negative duration leaves it null. On success the
  // caller owns the new object's first reference.
  static HRESULT Make(IUIAnimationTransition** out, TransitionKind kind, double duration, double a = 0, double b = 0,
                      double c = 0, double d = 0) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (duration < 0) return E_INVALIDARG;
    *out = new CAnimationTransition(kind, duration, a, b, c, d);
    return S_OK;
  }
};

}  // namespace

HRESULT CreateTransitionLibrary(REFIID riid, void** ppv) {
  auto* library = new CTransitionLibrary();
  HRESULT hr = library->QueryInterface(riid, ppv);
  library->Release();
  return hr;
}
