// The data source of library drags: the base's data object with a SetData that keeps foreign
// registered formats.
#include "OleDataSourceEx.h"

// The nested object reaches its owner only through m_pThis, and its methods use that pointer
// without a test, so it has to be set before the interface is handed out.
COleDataSourceEx::COleDataSourceEx() { m_xDataObjectEx.m_pThis = this; }

// IUnknown and IDataObject both answer with the nested object, which keeps the COM identity the
// same whichever way a caller asks. Other ids go to the base.
LPUNKNOWN COleDataSourceEx::GetInterface(const void* iid) {
  const IID& id = *static_cast<const IID*>(iid);
  if (id == IID_IUnknown || id == IID_IDataObject) return &m_xDataObjectEx;
  return COleDataSource::GetInterface(iid);
}

HRESULT COleDataSourceEx::XDataObjectEx::QueryInterface(REFIID riid, void** ppv) {
  return m_pThis->ExternalQueryInterface(&riid, ppv);
}
ULONG COleDataSourceEx::XDataObjectEx::AddRef() { return m_pThis->ExternalAddRef(); }
ULONG COleDataSourceEx::XDataObjectEx::Release() { return m_pThis->ExternalRelease(); }
HRESULT COleDataSourceEx::XDataObjectEx::GetData(FORMATETC* f, STGMEDIUM* m) {
  return m_pThis->m_xDataObject.GetData(f, m);
}
HRESULT COleDataSourceEx::XDataObjectEx::GetDataHere(FORMATETC* f, STGMEDIUM* m) {
  return m_pThis->m_xDataObject.GetDataHere(f, m);
}
HRESULT COleDataSourceEx::XDataObjectEx::QueryGetData(FORMATETC* f) { return m_pThis->m_xDataObject.QueryGetData(f); }
HRESULT COleDataSourceEx::XDataObjectEx::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  return m_pThis->m_xDataObject.GetCanonicalFormatEtc(in, out);
}
HRESULT COleDataSourceEx::XDataObjectEx::EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) {
  return m_pThis->m_xDataObject.EnumFormatEtc(dir, out);
}
HRESULT COleDataSourceEx::XDataObjectEx::DAdvise(FORMATETC* f, DWORD advf, IAdviseSink* sink, DWORD* cookie) {
  return m_pThis->m_xDataObject.DAdvise(f, advf, sink, cookie);
}
HRESULT COleDataSourceEx::XDataObjectEx::DUnadvise(DWORD cookie) { return m_pThis->m_xDataObject.DUnadvise(cookie); }
HRESULT COleDataSourceEx::XDataObjectEx::EnumDAdvise(IEnumSTATDATA** out) {
  return m_pThis->m_xDataObject.EnumDAdvise(out);
}

// The base gets the first try. Only its DV_E_FORMATETC leads on to the cache; success and other
// errors go back unchanged.
HRESULT COleDataSourceEx::XDataObjectEx::SetData(FORMATETC* f, STGMEDIUM* m, BOOL fRelease) {
  HRESULT hr = m_pThis->m_xDataObject.SetData(f, m, fRelease);
  if (hr != DV_E_FORMATETC || !f || !m) return hr;
  // Registered clipboard formats start at 0xC000. CF_HDROP, which is 15, therefore stops here with
  // the base's error.
  if (!(f->tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)) || f->cfFormat <= 0xBFFF) return hr;
  if (m->tymed != TYMED_HGLOBAL && m->tymed != TYMED_ISTREAM) return hr;
  // The source keeps what it stores: the caller's medium when it hands it over, else a copy of
  // it, so the caller's own release never frees what the cache holds.
  STGMEDIUM kept = *m;
  // Without a handover the caller still owns the medium and its release object, so the kept copy
  // drops pUnkForRelease. Global memory is duplicated; a stream is shared through one more
  // reference instead.
  if (!fRelease) {
    kept.pUnkForRelease = nullptr;
    if (m->tymed == TYMED_HGLOBAL) {
      kept.hGlobal = static_cast<HGLOBAL>(OleDuplicateData(m->hGlobal, f->cfFormat, GMEM_MOVEABLE));
      if (!kept.hGlobal) return E_OUTOFMEMORY;
    } else if (m->pstm) {
      m->pstm->AddRef();
    }
  }
  // CacheData makes the data source the owner of the medium, so nothing is released here
  // afterwards.
  m_pThis->CacheData(f->cfFormat, &kept, f);
  return S_OK;
}
