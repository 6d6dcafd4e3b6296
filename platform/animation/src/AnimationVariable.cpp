/*
 * Holds one animated number and reports its changes. An update first stores the bounded value as
 * the previous one, then Move sets a new raw value and calls the handlers if the bounded value
 * differs. The raw value is kept unbounded, and bounds and rounding are applied when it is read.
 * Access from the interface methods is guarded by the lock of the state shared with the manager's
 * other objects; it is recursive, so a handler called under it can read the variable.
 */
#include "AnimationVariable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "AnimationStoryboard.h"

// The state's list gets a plain, uncounted pointer, which the destructor must remove. Bounds of
// -DBL_MAX and DBL_MAX stand for no limits.
CAnimationVariable::CAnimationVariable(std::shared_ptr<CAnimationState> state, double initialValue)
    : m_state(std::move(state)),
      m_raw(initialValue),
      m_previous(initialValue),
      m_lower(-DBL_MAX),
      m_upper(DBL_MAX) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->variables.push_back(this);
}

CAnimationVariable::~CAnimationVariable() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  auto& list = m_state->variables;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The inner max keeps the upper limit from falling below the lower one, which std::clamp requires.
double CAnimationVariable::Clamp(double v) const { return std::clamp(v, m_lower, std::max(m_lower, m_upper)); }

INT32 CAnimationVariable::Round(double v) const {
  // Nearest sends halves upward: 2.5 becomes 3 and -2.5 becomes -2.
  double r = m_rounding == UI_ANIMATION_ROUNDING_FLOOR     ? std::floor(v)
             : m_rounding == UI_ANIMATION_ROUNDING_CEILING ? std::ceil(v)
                                                           : std::floor(v + 0.5);
  // Limited before the cast, because converting a double outside the INT32 range is undefined; 3e9
  // becomes 2147483647.
  r = std::clamp(r, (double)std::numeric_limits<INT32>::min(), (double)std::numeric_limits<INT32>::max());
  return (INT32)r;
}

bool CAnimationVariable::Move(double raw, CAnimationStoryboard* storyboard) {
  double before = Clamp(m_raw);
  m_raw = raw;
  double after = Clamp(m_raw);
  // With an upper bound of 100, a raw move from 120 to 130 is stored but counts as no change, so
  // no handler runs.
  if (after == before) return false;
  // The handlers run with the state's lock held, so they see the update as one.
  if (m_changeHandler) m_changeHandler->OnValueChanged(storyboard, this, after, before);
  // A move from 2.6 to 3.2 rounds to 3 both times and is not reported here.
  if (m_integerHandler && Round(after) != Round(before))
    m_integerHandler->OnIntegerValueChanged(storyboard, this, Round(after), Round(before));
  return true;
}

STDMETHODIMP CAnimationVariable::GetValue(double* value) {
  if (!value) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *value = Clamp(m_raw);
  return S_OK;
}

STDMETHODIMP CAnimationVariable::GetFinalValue(double* finalValue) {
  if (!finalValue) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *finalValue = Clamp(m_state->ProjectedValue(this));
  return S_OK;
}

// Already bounded when the update began, so later bound changes do not alter it.
STDMETHODIMP CAnimationVariable::GetPreviousValue(double* previousValue) {
  if (!previousValue) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *previousValue = m_previous;
  return S_OK;
}

STDMETHODIMP CAnimationVariable::GetIntegerValue(INT32* value) {
  if (!value) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *value = Round(Clamp(m_raw));
  return S_OK;
}

STDMETHODIMP CAnimationVariable::GetFinalIntegerValue(INT32* finalValue) {
  if (!finalValue) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *finalValue = Round(Clamp(m_state->ProjectedValue(this)));
  return S_OK;
}

STDMETHODIMP CAnimationVariable::GetPreviousIntegerValue(INT32* previousValue) {
  if (!previousValue) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *previousValue = Round(m_previous);
  return S_OK;
}

STDMETHODIMP CAnimationVariable::GetCurrentStoryboard(IUIAnimationStoryboard** storyboard) {
  if (!storyboard) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *storyboard = m_pCurrent;
  // No storyboard is moving the variable: the caller gets null with a success code.
  if (!m_pCurrent) return S_FALSE;
  // m_pCurrent is not counted, so the caller needs a reference of its own.
  m_pCurrent->AddRef();
  return S_OK;
}

STDMETHODIMP CAnimationVariable::SetLowerBound(double bound) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // Bounds may not cross, so the order of calls matters: going from 0..10 to 20..30 needs the
  // upper bound set first.
  if (bound > m_upper) return E_INVALIDARG;
  // Takes effect on the next read, without calling the change handlers.
  m_lower = bound;
  return S_OK;
}

STDMETHODIMP CAnimationVariable::SetUpperBound(double bound) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (bound < m_lower) return E_INVALIDARG;
  m_upper = bound;
  return S_OK;
}

STDMETHODIMP CAnimationVariable::SetRoundingMode(UI_ANIMATION_ROUNDING_MODE mode) {
  if (mode < UI_ANIMATION_ROUNDING_NEAREST || mode > UI_ANIMATION_ROUNDING_CEILING) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_rounding = mode;
  return S_OK;
}

STDMETHODIMP CAnimationVariable::SetTag(IUnknown* object, UINT32 id) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_tagObject = object;
  m_tagId = id;
  return S_OK;
}

// Either output may be null to skip it; a returned object carries a reference for the caller to
// release.
STDMETHODIMP CAnimationVariable::GetTag(IUnknown** object, UINT32* id) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (object) {
    *object = m_tagObject.p;
    if (*object) (*object)->AddRef();
  }
  if (id) *id = m_tagId;
  return S_OK;
}

// Replaces the earlier handler; null turns the reports off, as Move checks for it.
STDMETHODIMP CAnimationVariable::SetVariableChangeHandler(IUIAnimationVariableChangeHandler* handler) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_changeHandler = handler;
  return S_OK;
}

STDMETHODIMP CAnimationVariable::SetVariableIntegerChangeHandler(IUIAnimationVariableIntegerChangeHandler* handler) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_integerHandler = handler;
  return S_OK;
}
