// An animation variable: a value with bounds and rounding, moved by storyboards.
#pragma once

#include "AnimationState.h"

class CAnimationVariable : public OrvaneComObject<IUIAnimationVariable> {
 public:
  CAnimationVariable(std::shared_ptr<CAnimationState> state, double initialValue);

  STDMETHODIMP GetValue(double* value) override;
  STDMETHODIMP GetFinalValue(double* finalValue) override;
  STDMETHODIMP GetPreviousValue(double* previousValue) override;
  STDMETHODIMP GetIntegerValue(INT32* value) override;
  STDMETHODIMP GetFinalIntegerValue(INT32* finalValue) override;
  STDMETHODIMP GetPreviousIntegerValue(INT32* previousValue) override;
  STDMETHODIMP GetCurrentStoryboard(IUIAnimationStoryboard** storyboard) override;
  STDMETHODIMP SetLowerBound(double bound) override;
  STDMETHODIMP SetUpperBound(double bound) override;
  STDMETHODIMP SetRoundingMode(UI_ANIMATION_ROUNDING_MODE mode) override;
  STDMETHODIMP SetTag(IUnknown* object, UINT32 id) override;
  STDMETHODIMP GetTag(IUnknown** object, UINT32* id) override;
  STDMETHODIMP SetVariableChangeHandler(IUIAnimationVariableChangeHandler* handler) override;
  STDMETHODIMP SetVariableIntegerChangeHandler(IUIAnimationVariableIntegerChangeHandler* handler) override;

  // The unbounded value the storyboards last gave it.
  double RawValue() const { return m_raw; }
  double Clamp(double v) const;
  INT32 Round(double v) const;
  // A new value from the update (raw, before the bounds); tells the handlers of a change.
  // Returns true when the bounded value changed.
  bool Move(double raw, CAnimationStoryboard* storyboard);
  // Remembers the value as previous at the start of an update.
  void BeginUpdate() { m_previous = Clamp(m_raw); }
  bool SameState(const CAnimationState* state) const { return m_state.get() == state; }
  bool HasTag(IUnknown* object, UINT32 id) const { return m_tagObject.p == object && m_tagId == id; }

  CAnimationStoryboard* m_pCurrent = nullptr;  // the storyboard moving it now (not counted)

 protected:
  ~CAnimationVariable() override;

 private:
  std::shared_ptr<CAnimationState> m_state;
  double m_raw;
  double m_previous;
  double m_lower, m_upper;
  UI_ANIMATION_ROUNDING_MODE m_rounding = UI_ANIMATION_ROUNDING_NEAREST;
  CComPtr<IUnknown> m_tagObject;
  UINT32 m_tagId = 0;
  CComPtr<IUIAnimationVariableChangeHandler> m_changeHandler;
  CComPtr<IUIAnimationVariableIntegerChangeHandler> m_integerHandler;
};
