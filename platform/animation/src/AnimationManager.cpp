// The animation manager, the state it shares, and the registration of the three classes.
#include "AnimationManager.h"

#include <algorithm>
#include <limits>

#include "AnimationStoryboard.h"
#include "AnimationVariable.h"

// The extern declarations in UIAnimation.h give these constants external linkage; without them a
// const at namespace scope would be visible in this file alone.
const CLSID CLSID_UIAnimationManager{0xad462460, 0x733c, 0x4625, {0x8d, 0x0f, 0x47, 0x90, 0xe8, 0x41, 0x74, 0x79}};
const CLSID CLSID_UIAnimationTimer{0x11083a51, 0x3000, 0x42ee, {0x9d, 0xf0, 0x5e, 0x12, 0x2c, 0xee, 0x9f, 0x7f}};
const CLSID CLSID_UIAnimationTransitionLibrary{0x361abb8d, 0xbe92, 0x4a14,
                                               {0x99, 0x26, 0x90, 0x9c, 0x12, 0x49, 0xe6, 0x79}};

namespace {

// The classes are served from the moment the library is loaded.
const bool g_registered = [] {
  // Runs while static objects are initialized. The class IDs above are constant data, so they
  // already hold their values by then.
  ComRegisterInProcClass(CLSID_UIAnimationManager, CreateAnimationManager);
  ComRegisterInProcClass(CLSID_UIAnimationTimer, CreateAnimationTimer);
  ComRegisterInProcClass(CLSID_UIAnimationTransitionLibrary, CreateTransitionLibrary);
  return true;
}();

}  // namespace

// Both counts become doubles before the division, which keeps the fraction: 15,000,000 ticks at
// 10,000,000 a second are 1.5, not 1. A frequency of zero gives 0.
double AnimationClockSeconds() {
  LARGE_INTEGER count{}, frequency{};
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart ? (double)count.QuadPart / (double)frequency.QuadPart : 0.0;
}

// ---- The shared state ----

void CAnimationState::SetStatus(UI_ANIMATION_MANAGER_STATUS newStatus) {
  UI_ANIMATION_MANAGER_STATUS previous = status;
  if (previous == newStatus) return;
  // Stored before the handlers run, so one that asks for the status gets the new value, and a
  // nested call with the same status ends at the check above.
  status = newStatus;
  if (managerHandler) managerHandler->OnManagerStatusChanged(newStatus, previous);
  if (timerClient)
    timerClient->OnTimerClientStatusChanged((UI_ANIMATION_TIMER_CLIENT_STATUS)newStatus,
                                            (UI_ANIMATION_TIMER_CLIENT_STATUS)previous);
}

// The schedule owns one reference to each storyboard, and this gives it up. A storyboard that is
// not in the list is left alone, so a second call cannot release it twice.
void CAnimationState::Unschedule(CAnimationStoryboard* storyboard) {
  auto it = std::find(scheduled.begin(), scheduled.end(), storyboard);
  if (it == scheduled.end()) return;
  // Erased before the release, which may destroy the storyboard and would leave a dangling pointer
  // in the list.
  scheduled.erase(it);
  storyboard->Release();
}

// Works out a variable's value at any time from the schedule, starting with its raw value. Later
// entries overwrite earlier ones, so the last to have started by then wins. The except and
// cancelled arguments answer as if those storyboards were not scheduled.
double CAnimationState::ValueAt(const CAnimationVariable* variable, double t, const CAnimationStoryboard* except,
                                const std::vector<CAnimationStoryboard*>& cancelled) const {
  double value = variable->RawValue();
  for (const CAnimationStoryboard* s : scheduled) {
    if (s == except || std::find(cancelled.begin(), cancelled.end(), s) != cancelled.end()) continue;
    if (!s->HasVariable(variable) || s->Start() > t) continue;
    // Past its end a storyboard still counts, with its end value. If one runs to 10 by second 2
    // and a later one to 20 by second 3, then at second 5 the answer is 20.
    value = s->ValueAt(variable, std::min(t, s->VariableEnd(variable)));
  }
  return value;
}

// Unlike ValueAt, a storyboard whose part for the variable is over no longer counts, since the
// variable is then at rest. The end itself is included, so a motion that takes over at exactly
// that moment can pick up the speed.
double CAnimationState::VelocityAt(const CAnimationVariable* variable, double t, const CAnimationStoryboard* except,
                                   const std::vector<CAnimationStoryboard*>& cancelled) const {
  double velocity = 0;
  for (const CAnimationStoryboard* s : scheduled) {
    if (s == except || std::find(cancelled.begin(), cancelled.end(), s) != cancelled.end()) continue;
    if (!s->HasVariable(variable) || s->Start() > t || t > s->VariableEnd(variable)) continue;
    velocity = s->VelocityAt(variable, t);
  }
  return velocity;
}

double CAnimationState::ProjectedValue(const CAnimationVariable* variable) const {
  // At infinity every start has passed and every time is cut to the variable's end, so this is the
  // value after all scheduled motion.
  return ValueAt(variable, std::numeric_limits<double>::infinity(), nullptr, {});
}

// ---- The manager ----

CAnimationManager::CAnimationManager() : m_state(std::make_shared<CAnimationState>()) {}

// The state is shared with the variables and storyboards made here, which may outlive the manager,
// so it is marked as shut down and not simply dropped.
CAnimationManager::~CAnimationManager() { Shutdown(); }

STDMETHODIMP CAnimationManager::CreateAnimationVariable(double initialValue, IUIAnimationVariable** variable) {
  if (!variable) return E_POINTER;
  *variable = nullptr;
  if (m_state->shutDown) return UI_E_SHUTDOWN_CALLED;
  *variable = new CAnimationVariable(m_state, initialValue);
  return S_OK;
}

// The local pointer is the only reference until Schedule succeeds; after that the schedule's own
// reference keeps the storyboard alive. On any failure it is released on return.
STDMETHODIMP CAnimationManager::ScheduleTransition(IUIAnimationVariable* variable, IUIAnimationTransition* transition,
                                                   UI_ANIMATION_SECONDS timeNow) {
  CComPtr<IUIAnimationStoryboard> storyboard;
  HRESULT hr = CreateStoryboard(&storyboard);
  if (FAILED(hr)) return hr;
  hr = storyboard->AddTransition(variable, transition);
  if (FAILED(hr)) return hr;
  UI_ANIMATION_SCHEDULING_RESULT result = UI_ANIMATION_SCHEDULING_UNEXPECTED_FAILURE;
  hr = storyboard->Schedule(timeNow, &result);
  if (FAILED(hr)) return hr;
  // Any other outcome, even a deferred one, is a failure to the caller, who has no result argument
  // to read it from.
  return result == UI_ANIMATION_SCHEDULING_SUCCEEDED ? S_OK : E_FAIL;
}

STDMETHODIMP CAnimationManager::CreateStoryboard(IUIAnimationStoryboard** storyboard) {
  if (!storyboard) return E_POINTER;
  *storyboard = nullptr;
  if (m_state->shutDown) return UI_E_SHUTDOWN_CALLED;
  *storyboard = new CAnimationStoryboard(m_state);
  return S_OK;
}

STDMETHODIMP CAnimationManager::FinishAllStoryboards(UI_ANIMATION_SECONDS completionDeadline) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  std::vector<CAnimationStoryboard*> list = m_state->scheduled;
  for (CAnimationStoryboard* s : list) s->Finish(completionDeadline);
  return S_OK;
}

STDMETHODIMP CAnimationManager::AbandonAllStoryboards() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  std::vector<CAnimationStoryboard*> list = m_state->scheduled;
  // Abandoning can drop the schedule's reference, and a handler may abandon others in the list, so
  // all are held until the last call is done.
  for (CAnimationStoryboard* s : list) s->AddRef();
  for (CAnimationStoryboard* s : list) s->Abandon();
  for (CAnimationStoryboard* s : list) s->Release();
  return S_OK;
}

// Starts the storyboards that are due, moves each variable once, then notifies the playing ones
// and retires those that ended. The lock is held throughout, but it is recursive, so a handler on
// this thread can call back into the manager while other threads wait.
STDMETHODIMP CAnimationManager::Update(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_UPDATE_RESULT* updateResult) {
  if (updateResult) *updateResult = UI_ANIMATION_UPDATE_NO_CHANGE;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (m_state->shutDown) return UI_E_SHUTDOWN_CALLED;
  if (m_state->updated && timeNow < m_state->lastUpdate) return UI_E_TIME_BEFORE_LAST_UPDATE;
  // Returns before lastUpdate is recorded, so a paused update reports no change and leaves no
  // trace.
  if (m_state->paused) return S_OK;
  // The first update has no predecessor, so the interval handed to OwnsAt is open towards the
  // past.
  double previous = m_state->updated ? m_state->lastUpdate : -std::numeric_limits<double>::infinity();
  m_state->lastUpdate = timeNow;
  m_state->updated = true;

  // The storyboards stay alive for the update even when a handler abandons one.
  std::vector<CAnimationStoryboard*> list = m_state->scheduled;
  for (CAnimationStoryboard* s : list) s->AddRef();
  std::vector<CAnimationVariable*> variables;
  for (CAnimationStoryboard* s : list) {
    if (s->Status() == UI_ANIMATION_STORYBOARD_SCHEDULED && s->Start() <= timeNow)
      s->SetStatus(UI_ANIMATION_STORYBOARD_PLAYING);
    for (CAnimationVariable* v : s->Variables())
      if (std::find(variables.begin(), variables.end(), v) == variables.end()) variables.push_back(v);
  }
  // A handler may release the last outside reference to a variable, so each is held until the
  // update is over.
  for (CAnimationVariable* v : variables) v->AddRef();
  for (CAnimationVariable* v : variables) v->BeginUpdate();

  bool changed = false;
  for (CAnimationVariable* v : variables) {
    // The storyboard scheduled last among those moving the variable now wins.
    CAnimationStoryboard* owner = nullptr;
    for (CAnimationStoryboard* s : list)
      if (s->OwnsAt(v, timeNow, previous)) owner = s;
    v->m_pCurrent = owner;
    // Move stands before the ||, because the other order would skip it for every variable after
    // the first that changed.
    if (owner) changed = v->Move(owner->ValueAt(v, timeNow), owner) || changed;
  }
  for (CAnimationStoryboard* s : list) {
    if (s->Status() != UI_ANIMATION_STORYBOARD_PLAYING) continue;
    s->NotifyUpdated();
    // The status is read again because the notification may have abandoned the storyboard, which
    // must not then be marked as finished as well.
    if (s->Status() == UI_ANIMATION_STORYBOARD_PLAYING && s->EndedAt(timeNow)) {
      // No variable may go on pointing at a storyboard that is over, so the links are cut before
      // its status changes and the schedule lets go of it.
      for (CAnimationVariable* v : variables)
        if (v->m_pCurrent == s) v->m_pCurrent = nullptr;
      s->SetStatus(s->WasTrimmed() ? UI_ANIMATION_STORYBOARD_TRUNCATED : UI_ANIMATION_STORYBOARD_FINISHED);
      m_state->Unschedule(s);
    }
  }
  // Comes after the ended storyboards have left the schedule, so the status reflects what is still
  // there.
  m_state->RefreshStatus();
  for (CAnimationVariable* v : variables) v->Release();
  for (CAnimationStoryboard* s : list) s->Release();
  if (updateResult && changed) *updateResult = UI_ANIMATION_UPDATE_VARIABLES_CHANGED;
  return S_OK;
}

STDMETHODIMP CAnimationManager::GetVariableFromTag(IUnknown* object, UINT32 id, IUIAnimationVariable** variable) {
  if (!variable) return E_POINTER;
  *variable = nullptr;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  for (CAnimationVariable* v : m_state->variables) {
    if (!v->HasTag(object, id)) continue;
    // The caller gets a reference of its own and must release it.
    v->AddRef();
    *variable = v;
    return S_OK;
  }
  return S_FALSE;
}

STDMETHODIMP CAnimationManager::GetStoryboardFromTag(IUnknown* object, UINT32 id, IUIAnimationStoryboard** storyboard) {
  if (!storyboard) return E_POINTER;
  *storyboard = nullptr;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  for (CAnimationStoryboard* s : m_state->storyboards) {
    if (!s->HasTag(object, id)) continue;
    s->AddRef();
    *storyboard = s;
    return S_OK;
  }
  return S_FALSE;
}

STDMETHODIMP CAnimationManager::GetStatus(UI_ANIMATION_MANAGER_STATUS* status) {
  if (!status) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  *status = m_state->status;
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetAnimationMode(UI_ANIMATION_MODE mode) {
  if (mode < UI_ANIMATION_MODE_DISABLED || mode > UI_ANIMATION_MODE_ENABLED) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->mode = mode;
  return S_OK;
}

STDMETHODIMP CAnimationManager::Pause() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // A second Pause keeps the first time stamp, so Resume counts the whole pause.
  if (m_state->paused) return S_OK;
  m_state->paused = true;
  m_state->pausedAt = AnimationClockSeconds();
  return S_OK;
}

STDMETHODIMP CAnimationManager::Resume() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (!m_state->paused) return S_OK;
  m_state->paused = false;
  // Everything scheduled moves on by the time spent paused.
  double shift = AnimationClockSeconds() - m_state->pausedAt;
  // Paused at 10 and resumed at 13, a storyboard that began at 9 now counts as begun at 12, so its
  // one second of progress is kept.
  for (CAnimationStoryboard* s : m_state->scheduled) s->Shift(shift);
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetManagerEventHandler(IUIAnimationManagerEventHandler* handler) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->managerHandler = handler;
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetCancelPriorityComparison(IUIAnimationPriorityComparison* comparison) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->cancelComparison = comparison;
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetTrimPriorityComparison(IUIAnimationPriorityComparison* comparison) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->trimComparison = comparison;
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetCompressPriorityComparison(IUIAnimationPriorityComparison* comparison) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->compressComparison = comparison;  // kept; storyboards are never compressed
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetConcludePriorityComparison(IUIAnimationPriorityComparison* comparison) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->concludeComparison = comparison;  // kept; without repeats there is nothing to conclude
  return S_OK;
}

STDMETHODIMP CAnimationManager::SetDefaultLongestAcceptableDelay(UI_ANIMATION_SECONDS delay) {
  // Zero is allowed, and the EVENTUALLY sentinel is the only negative value that passes.
  if (delay < 0 && delay != UI_ANIMATION_SECONDS_EVENTUALLY) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->defaultDelay = delay;
  return S_OK;
}

STDMETHODIMP CAnimationManager::Shutdown() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  if (m_state->shutDown) return S_OK;
  // Done while the handlers are still set, so they can hear of the storyboards ending. It takes
  // the same lock again, which the recursive mutex permits.
  AbandonAllStoryboards();
  m_state->shutDown = true;
  m_state->managerHandler.Release();
  m_state->timerClient = nullptr;
  m_state->cancelComparison.Release();
  m_state->trimComparison.Release();
  m_state->compressComparison.Release();
  m_state->concludeComparison.Release();
  return S_OK;
}

STDMETHODIMP CAnimationManager::OnUpdate(UI_ANIMATION_SECONDS timeNow, UI_ANIMATION_UPDATE_RESULT* result) {
  return Update(timeNow, result);
}

STDMETHODIMP CAnimationManager::SetTimerClientEventHandler(IUIAnimationTimerClientEventHandler* handler) {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  // Null and the handler already connected both pass; only a different one is refused.
  if (m_state->timerClient && handler && m_state->timerClient != handler) return UI_E_TIMER_CLIENT_ALREADY_CONNECTED;
  m_state->timerClient = handler;
  return S_OK;
}

STDMETHODIMP CAnimationManager::ClearTimerClientEventHandler() {
  std::lock_guard<std::recursive_mutex> hold(m_state->lock);
  m_state->timerClient = nullptr;
  return S_OK;
}

HRESULT CreateAnimationManager(REFIID riid, void** ppv) {
  auto* manager = new CAnimationManager();
  HRESULT hr = manager->QueryInterface(riid, ppv);
  // The new object starts with one reference and QueryInterface adds the caller's. Dropping the
  // first leaves the caller as sole owner, or destroys the manager if the interface was not found.
  manager->Release();
  return hr;
}
