/*
 * Receives the browser control's events through IDispatch and turns them into typed calls on the
 * owner. Invoke switches on the event's dispatch id, picks the arguments out with Arg, checks
 * variant types where a value is read directly, and forwards the result. With no owner, or for an
 * id it does not handle, it does nothing and returns S_OK. Name lookup is refused, because the
 * events arrive by id.
 */
#include "EventSink.h"

#include "WebApp.h"

HRESULT CEventSink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != __uuidof(IDispatch)) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CEventSink::Release() {
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

HRESULT CEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

namespace {

// Argument n of the call in its declared order (the array holds them last first); null when the
// call has fewer.
VARIANT* Arg(DISPPARAMS* params, UINT n, UINT count) {
  // An exact count is demanded, so a call with extra arguments is rejected as well.
  if (!params || !params->rgvarg || params->cArgs != count || n >= count) return nullptr;
  // With seven arguments, declared argument 0 is at index 6 and argument 6 at index 0.
  return &params->rgvarg[count - 1 - n];
}

// The result borrows the variant's string, so it is only valid during the call that supplied it.
LPCWSTR Text(VARIANT* v) { return v && v->vt == VT_BSTR && v->bstrVal ? v->bstrVal : u""; }

}  // namespace

HRESULT CEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (!m_pOwner) return S_OK;
  switch (id) {
    case DISPID_STATUSTEXTCHANGE:
      if (VARIANT* text = Arg(params, 0, 1)) m_pOwner->OnStatusTextChange(Text(text));
      break;
    case DISPID_TITLECHANGE:
      if (VARIANT* title = Arg(params, 0, 1)) m_pOwner->OnTitleChange(Text(title));
      break;
    case DISPID_DOWNLOADBEGIN: m_pOwner->OnDownloadBegin(); break;
    case DISPID_DOWNLOADCOMPLETE: m_pOwner->OnDownloadComplete(); break;
    case DISPID_PROPERTYCHANGE:
      if (VARIANT* name = Arg(params, 0, 1)) m_pOwner->OnPropertyChange(Text(name));
      break;
    case DISPID_COMMANDSTATECHANGE: {
      VARIANT *command = Arg(params, 0, 2), *enable = Arg(params, 1, 2);
      if (command && enable && command->vt == VT_I4 && enable->vt == VT_BOOL)
        m_pOwner->OnCommandStateChange(command->lVal, enable->boolVal);
      break;
    }
    case DISPID_BEFORENAVIGATE2: {
      VARIANT* cancel = Arg(params, 6, 7);
      // The owner answers through this flag, so the event is dropped unless the argument really is
      // a boolean by reference.
      if (!cancel || cancel->vt != (VT_BOOL | VT_BYREF)) break;
      VARIANT* dispatch = Arg(params, 0, 7);
      // A first argument of another type becomes a null dispatch pointer; the event is still
      // forwarded.
      m_pOwner->OnBeforeNavigate2(dispatch && dispatch->vt == VT_DISPATCH ? dispatch->pdispVal : nullptr,
                                  Arg(params, 1, 7), Arg(params, 2, 7), Arg(params, 3, 7), Arg(params, 4, 7),
                                  Arg(params, 5, 7), static_cast<VARIANT_BOOL*>(cancel->byref));
      break;
    }
    case DISPID_NAVIGATECOMPLETE2: {
      VARIANT* dispatch = Arg(params, 0, 2);
      if (dispatch)
        m_pOwner->OnNavigateComplete2(dispatch->vt == VT_DISPATCH ? dispatch->pdispVal : nullptr, Arg(params, 1, 2));
      break;
    }
    case DISPID_NAVIGATEERROR: {
      VARIANT* cancel = Arg(params, 4, 5);
      if (!cancel || cancel->vt != (VT_BOOL | VT_BYREF)) break;
      VARIANT* dispatch = Arg(params, 0, 5);
      m_pOwner->OnNavigateError(dispatch && dispatch->vt == VT_DISPATCH ? dispatch->pdispVal : nullptr,
                                Arg(params, 1, 5), Arg(params, 2, 5), Arg(params, 3, 5),
                                static_cast<VARIANT_BOOL*>(cancel->byref));
      break;
    }
    default: break;
  }
  return S_OK;
}
