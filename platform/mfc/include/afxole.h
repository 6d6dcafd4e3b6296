// The class library's OLE drag-and-drop classes: data object wrapper, data source, drop source
// and drop target over the COM stand-in's DoDragDrop and RegisterDragDrop.
#pragma once

#include <atomic>
#include <vector>

#include "afxwin.h"
#include "ole2.h"

#ifndef _SCODE_DEFINED
#define _SCODE_DEFINED
typedef LONG SCODE;
#endif

// A data object seen by a drop target (or any reader): format queries and global-memory reads.
class COleDataObject {
 public:
  COleDataObject() = default;
  ~COleDataObject() { Release(); }
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  LPDATAOBJECT GetIDataObject(BOOL bAddRef);

  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC lpFormatEtc);
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // A global block the caller owns (GlobalFree), or NULL.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

  LPDATAOBJECT m_lpDataObject = nullptr;
  LPENUMFORMATETC m_lpEnumerator = nullptr;
  BOOL m_bAutoRelease = TRUE;
};

class COleDropSource;

// Data offered for a drag: cached media by format. Made with new; the last release deletes it.
class COleDataSource : public CCmdTarget {
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The block belongs to the data source from here on.
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // Offered now, made on request by OnRenderData / OnRenderGlobalData.
  void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  void Empty();

  // Waits (OnBeginDrag) until the pointer leaves the start rectangle, then runs the modal drag.
  // An empty rectangle holds no point, so the first movement starts the drag; NULL means a
  // rectangle around the pointer of nDragMinDist. Returns the drop's effect, else none.
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);

  virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);
  virtual BOOL OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);
  virtual BOOL OnSetData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium, BOOL bRelease);

  // Reference counting and interfaces (IUnknown, IDataObject); a derived class may answer an
  // interface with an implementation of its own by overriding GetInterface.
  DWORD InternalAddRef();
  DWORD InternalRelease();
  DWORD ExternalAddRef() { return InternalAddRef(); }
  DWORD ExternalRelease() { return InternalRelease(); }
  HRESULT ExternalQueryInterface(const void* iid, LPVOID* ppvObj);
  virtual LPUNKNOWN GetInterface(const void* iid);
  virtual void OnFinalRelease() { delete this; }

  // The data-object implementation.
  class XDataObject : public IDataObject {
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
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;
    COleDataSource* m_pThis = nullptr;
  } m_xDataObject;

 protected:
  struct CCacheEntry {
    FORMATETC format;
    STGMEDIUM medium;  // TYMED_NULL: delayed
  };
  CCacheEntry* Lookup(const FORMATETC* f, HRESULT* why);
  std::vector<CCacheEntry> m_cache;
  std::atomic<LONG> m_dwRef{1};
};

// The source side of a drag: when it starts, continues, drops or cancels.
class COleDropSource : public CCmdTarget {
 public:
  COleDropSource();

  // Escape or the cancel button cancels; releasing the drop button drops once the drag started.
  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  // The default cursors once the drag started.
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  // Runs until the pointer leaves m_rectStartDrag or nDragDelay passes (started), or the button
  // is released or Escape pressed (not started); the window holds the capture meanwhile.
  virtual BOOL OnBeginDrag(CWnd* pWnd);

  virtual LPUNKNOWN GetInterface(const void* iid);

  BOOL m_bDragStarted = FALSE;
  DWORD m_dwButtonCancel = MK_RBUTTON;
  DWORD m_dwButtonDrop = MK_LBUTTON;
  CRect m_rectStartDrag;
  static UINT nDragMinDist;  // pixels
  static UINT nDragDelay;    // milliseconds

  class XDropSource : public IDropSource {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD dwEffect) override;
    COleDropSource* m_pThis = nullptr;
    std::atomic<ULONG> m_refs{1};
  } m_xDropSource;
};

// The target side: registered on a window, it turns the drag's calls into the virtual handlers
// with the point in the window's client coordinates.
class COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  BOOL Register(CWnd* pWnd);
  virtual void Revoke();

  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  // (DROPEFFECT)-1: not handled, OnDrop runs.
  virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                              CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  virtual LPUNKNOWN GetInterface(const void* iid);

  HWND m_hWnd = nullptr;
  LPDATAOBJECT m_lpDataObject = nullptr;  // the data of the drag over the window

  class XDropTarget : public IDropTarget {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                        DWORD* pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    COleDropTarget* m_pThis = nullptr;
    std::atomic<ULONG> m_refs{1};
  } m_xDropTarget;

 private:
  CPoint ClientPoint(POINTL pt) const;
};
