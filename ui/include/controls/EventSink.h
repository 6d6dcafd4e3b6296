// CEventSink: the browser's DWebBrowserEvents2 calls turned into the owning CWebApp's operations.
#pragma once

#include "ExDisp.h"

class CWebApp;

class CEventSink final : public IDispatch {
 public:
  explicit CEventSink(CWebApp* owner) : m_pOwner(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override;
  // Every DISPID is answered S_OK; the nine the control handles reach the owner.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

 private:
  ~CEventSink() = default;
  ULONG m_nRefs = 1;
  CWebApp* m_pOwner;
};
