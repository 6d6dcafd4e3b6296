// The panel's animation timer event handler: a counted object that holds the panel and moves it
// after every update of the animation.
#include <new>

#include "capture/QELSCDlg.h"

namespace Capture {

namespace {

class CSCEventHandler : public OrvaneComObject<IUIAnimationTimerEventHandler> {
 public:
  explicit CSCEventHandler(CQELSCDlg* dialog) : m_pDialog(dialog) {}

  STDMETHODIMP OnPreUpdate() override { return S_OK; }
  STDMETHODIMP OnPostUpdate() override {
    if (m_pDialog) m_pDialog->OnAnimationUpdate();
    return S_OK;
  }
  STDMETHODIMP OnRenderingTooSlow(UINT32) override { return S_OK; }

  void Detach() { m_pDialog = nullptr; }

 private:
  CQELSCDlg* m_pDialog;
};

}  // namespace

HRESULT CreateTimerEventHandler(CQELSCDlg* dialog, IUIAnimationTimerEventHandler** handler) {
  if (!handler) return E_POINTER;
  *handler = new (std::nothrow) CSCEventHandler(dialog);
  return *handler ? S_OK : E_OUTOFMEMORY;
}

void DetachTimerEventHandler(IUIAnimationTimerEventHandler* handler) {
  if (auto* own = dynamic_cast<CSCEventHandler*>(handler)) own->Detach();
}

}  // namespace Capture
