// The animation timer: a message-only window of the creating thread whose window-system timer
// ticks every 16 ms of the kernel clock while the timer is enabled.
#include <atomic>

#include "AnimationState.h"
#include "WinUser.h"

namespace {

const UINT_PTR kTickId = 1;
const UINT kTickMs = 16;
const char16_t kClassName[] = u"OrvaneAnimationTimer";

// Passes each window tick to the update handler, with calls to the event handler before and after
// it. The timer also registers itself as the update handler's client, so busy and idle reports can
// start and stop the ticks.
class CAnimationTimer : public OrvaneComObject<IUIAnimationTimer, IUIAnimationTimerClientEventHandler> {
 public:
  CAnimationTimer() {
    // The static local registers the window class once per process, on the first construction;
    // later timers reuse it.
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = WindowProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = kClassName;
      return RegisterClassExW(&wc);
    }();
    (void)atom;
    m_hwnd = CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    // The window holds a plain, uncounted pointer to the timer, so the destructor has to clear it.
    // If the window could not be created, Enable reports the failure with E_FAIL.
    if (m_hwnd) SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, (LONG_PTR)this);
  }

  STDMETHODIMP SetTimerUpdateHandler(IUIAnimationTimerUpdateHandler* updateHandler,
                                     UI_ANIMATION_IDLE_BEHAVIOR idleBehavior) override {
    if (idleBehavior != UI_ANIMATION_IDLE_BEHAVIOR_CONTINUE && idleBehavior != UI_ANIMATION_IDLE_BEHAVIOR_DISABLE)
      return E_INVALIDARG;
    // The old handler is disconnected before it is replaced, so that two handlers do not steer the
    // same timer.
    if (m_update) m_update->ClearTimerClientEventHandler();
    m_update = updateHandler;
    m_idle = idleBehavior;
    if (!m_update) return S_OK;
    HRESULT hr = m_update->SetTimerClientEventHandler(this);
    if (FAILED(hr)) {
      m_update.Release();
      return hr;
    }
    if (m_idle == UI_ANIMATION_IDLE_BEHAVIOR_DISABLE) {
      // Running only while the manager has something to animate.
      CComPtr<IUIAnimationManager> manager;
      UI_ANIMATION_MANAGER_STATUS status = UI_ANIMATION_MANAGER_IDLE;
      if (SUCCEEDED(m_update->QueryInterface(&manager))) manager->GetStatus(&status);
      // The state is set once here because later calls report only changes. A handler that offers
      // no manager leaves the status idle, which stops the timer.
      status == UI_ANIMATION_MANAGER_BUSY ? Enable() : Disable();
    }
    return S_OK;
  }

  STDMETHODIMP SetTimerEventHandler(IUIAnimationTimerEventHandler* handler) override {
    m_event = handler;
    return S_OK;
  }

  STDMETHODIMP Enable() override {
    if (!m_hwnd) return E_FAIL;
    if (m_enabled) return S_FALSE;
    if (!SetTimer(m_hwnd, kTickId, kTickMs, nullptr)) return E_FAIL;
    m_enabled = true;
    // Forgets the last tick, so the time spent disabled is not measured as one slow frame.
    m_lastTick = -1;
    return S_OK;
  }

  STDMETHODIMP Disable() override {
    if (!m_enabled) return S_FALSE;
    KillTimer(m_hwnd, kTickId);
    m_enabled = false;
    return S_OK;
  }

  STDMETHODIMP IsEnabled() override { return m_enabled ? S_OK : S_FALSE; }

  STDMETHODIMP GetTime(UI_ANIMATION_SECONDS* seconds) override {
    if (!seconds) return E_POINTER;
    *seconds = AnimationClockSeconds();
    return S_OK;
  }

  STDMETHODIMP SetFrameRateThreshold(UINT32 framesPerSecond) override {
    m_threshold = framesPerSecond;
    return S_OK;
  }

  STDMETHODIMP OnTimerClientStatusChanged(UI_ANIMATION_TIMER_CLIENT_STATUS newStatus,
                                          UI_ANIMATION_TIMER_CLIENT_STATUS) override {
    // With the continue behavior the client's status is ignored and only Enable and Disable
    // decide.
    if (m_idle != UI_ANIMATION_IDLE_BEHAVIOR_DISABLE) return S_OK;
    newStatus == UI_ANIMATION_TIMER_CLIENT_BUSY ? Enable() : Disable();
    return S_OK;
  }

 protected:
  ~CAnimationTimer() override {
    if (m_update) m_update->ClearTimerClientEventHandler();
    if (m_hwnd) {
      SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
      DestroyWindow(m_hwnd);
    }
  }

 private:
  // The time is read once, before the handlers run, so their own running time does not shift this
  // update.
  void Tick() {
    AddRef();  // a handler may release the last other reference
    double now = AnimationClockSeconds();
    if (m_event) m_event->OnPreUpdate();
    UI_ANIMATION_UPDATE_RESULT result = UI_ANIMATION_UPDATE_NO_CHANGE;
    if (m_update) m_update->OnUpdate(now, &result);
    if (m_event) m_event->OnPostUpdate();
    if (m_event && m_threshold > 0 && m_lastTick >= 0 && now > m_lastTick) {
      // The fraction is cut off: ticks 0.03 s apart give 33, which is reported for a threshold of
      // 40 but not for 33. A threshold of 0 turns the check off.
      UINT32 fps = (UINT32)(1.0 / (now - m_lastTick));
      if (fps < m_threshold) m_event->OnRenderingTooSlow(fps);
    }
    m_lastTick = now;
    // This may destroy the timer, so no member may be touched after it, here or in WindowProc.
    Release();
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER && wParam == kTickId) {
      auto* timer = (CAnimationTimer*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
      // A tick posted before Disable ran may still arrive; the flag drops it.
      if (timer && timer->m_enabled) timer->Tick();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  HWND m_hwnd = nullptr;
  bool m_enabled = false;
  UI_ANIMATION_IDLE_BEHAVIOR m_idle = UI_ANIMATION_IDLE_BEHAVIOR_CONTINUE;
  UINT32 m_threshold = 0;
  double m_lastTick = -1;
  CComPtr<IUIAnimationTimerUpdateHandler> m_update;
  CComPtr<IUIAnimationTimerEventHandler> m_event;
};

}  // namespace

HRESULT CreateAnimationTimer(REFIID riid, void** ppv) {
  // The query takes the caller's reference and Release drops the creator's, so a failed query
  // destroys the timer.
  auto* timer = new CAnimationTimer();
  HRESULT hr = timer->QueryInterface(riid, ppv);
  timer->Release();
  return hr;
}
