// COleDataSourceEx: the data source of library and media-bin drags. Its data object answers
// every call through the base's implementation except SetData, which also stores registered
// formats the base does not know (the desktop's drag-image service attaches such formats).
// Made with new, released with InternalRelease after the drag.
#pragma once

#include "afxole.h"

class COleDataSourceEx : public COleDataSource {
 public:
  COleDataSourceEx();

  LPUNKNOWN GetInterface(const void* iid) override;

  class XDataObjectEx : public IDataObject {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* f, STGMEDIUM* m) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* f, STGMEDIUM* m, BOOL fRelease) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* f, DWORD advf, IAdviseSink* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;
    COleDataSourceEx* m_pThis = nullptr;
  } m_xDataObjectEx;
};
