// OLE drag-and-drop classes of the class library.
#include <cstring>

#include "afxole.h"

namespace {

// A format given by the caller is used whole, and cf and tymed are then ignored. Otherwise the
// content aspect is asked for, with -1 meaning all of the data.
FORMATETC FillFormat(CLIPFORMAT cf, LPFORMATETC given, DWORD tymed) {
  if (given) return *given;
  return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// Used for queries where any medium will do, so the data object may choose.
const DWORD kAnyMedium = TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_GDI | TYMED_MFPICT |
                         TYMED_ENHMF;

// A target's answer narrowed to what the source allows; copy and move stand in for each other.
DROPEFFECT FilterEffect(DROPEFFECT effect, DWORD allowed) {
  // The scroll bit is set aside and added back to each result, so filtering cannot lose it.
  DROPEFFECT scroll = effect & DROPEFFECT_SCROLL;
  effect &= ~DROPEFFECT_SCROLL;
  if (effect & allowed) return (effect & allowed) | scroll;
  // A target answering copy to a source that allows just move gets move, and the reverse below. A
  // link gets no such substitute: link against a source allowing only copy becomes none.
  if (effect == DROPEFFECT_COPY && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE | scroll;
  if (effect == DROPEFFECT_MOVE && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY | scroll;
  return DROPEFFECT_NONE | scroll;
}

bool IsMouse(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }
bool IsKey(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

}  // namespace

// ---- COleDataObject ----

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  // Lets go of the previous object first. No reference is added for the new one: with bAutoRelease
  // the caller's reference passes to this object, without it the caller keeps it.
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

// The caller takes over the pointer and whatever reference came with it; the enumerator was
// obtained here and is released here.
LPDATAOBJECT COleDataObject::Detach() {
  LPDATAOBJECT p = m_lpDataObject;
  m_lpDataObject = nullptr;
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  return p;
}

void COleDataObject::Release() {
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  // The reference is dropped only if Attach was told to take it over, which is why the drop target
  // can wrap its pointer with FALSE.
  if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
  m_lpDataObject = nullptr;
}

// With bAddRef the caller has to release the result; without it the pointer is merely borrowed.
LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef) {
  if (m_lpDataObject && bAddRef) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

// Always starts over with a new enumerator. Without a data object there is none, and GetNextFormat
// answers FALSE at once.
void COleDataObject::BeginEnumFormats() {
  if (m_lpEnumerator) {
    m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
  }
  if (m_lpDataObject) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
  if (!m_lpEnumerator || !lpFormatEtc) return FALSE;
  ULONG got = 0;
  // At the end of the list Next returns S_FALSE, which is a success code, so the test is for S_OK
  // exactly.
  return m_lpEnumerator->Next(1, lpFormatEtc, &got) == S_OK && got == 1;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = FillFormat(cfFormat, lpFormatEtc, kAnyMedium);
  // QueryGetData may also answer with success codes other than S_OK, so a SUCCEEDED test would
  // accept too much.
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject || !lpStgMedium) return FALSE;
  FORMATETC f = FillFormat(cfFormat, lpFormatEtc, kAnyMedium);
  *lpStgMedium = STGMEDIUM{};
  // On success the caller owns the medium and must pass it to ReleaseStgMedium.
  return m_lpDataObject->GetData(&f, lpStgMedium) == S_OK;
}

// Returns a memory block the caller must free, or null if the format is missing or comes in
// another medium.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return nullptr;
  FORMATETC f = FillFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
  STGMEDIUM m{};
  if (m_lpDataObject->GetData(&f, &m) != S_OK) return nullptr;
  // Possible when lpFormatEtc allowed other media; the unwanted one still has to be released.
  if (m.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // No pUnkForRelease means that the receiver frees the medium, so the handle can be passed on
  // directly.
  if (!m.pUnkForRelease) return m.hGlobal;  // ours now
  // The data object keeps its block: the caller gets a copy.
  HGLOBAL copy = static_cast<HGLOBAL>(OleDuplicateData(m.hGlobal, cfFormat, GMEM_MOVEABLE));
  // Follows the copy, because releasing the medium may free the block being copied.
  ReleaseStgMedium(&m);
  return copy;
}

// ---- COleDataSource ----

COleDataSource::COleDataSource() { m_xDataObject.m_pThis = this; }

// Releases the media still cached.
COleDataSource::~COleDataSource() { Empty(); }

// The block passes into the cache, which frees it later, so the caller must not free it or use it
// as its own afterwards.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = hGlobal;
  FORMATETC f = FillFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
  CacheData(cfFormat, &m, &f);
}

void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!lpStgMedium) return;
  FORMATETC f = FillFormat(cfFormat, lpFormatEtc, lpStgMedium->tymed);
  // The medium really supplied overrides the one named in the given format, so Lookup matches on
  // what is stored.
  f.tymed = lpStgMedium->tymed;
  // A format cached again replaces the earlier medium.
  for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
    if (it->format.cfFormat == f.cfFormat && it->format.dwAspect == f.dwAspect && it->format.tymed == f.tymed) {
      ReleaseStgMedium(&it->medium);
      m_cache.erase(it);
      break;
    }
  // The structure is copied but not the data behind it, so the cache now owns the medium.
  m_cache.push_back(CCacheEntry{f, *lpStgMedium});
}

// Stores a promise: the format names the medium on offer, while TYMED_NULL in the medium tells
// GetData to call OnRenderData when somebody asks.
void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  FORMATETC f = FillFormat(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
  STGMEDIUM none{};
  none.tymed = TYMED_NULL;
  m_cache.push_back(CCacheEntry{f, none});
}

void COleDataSource::Empty() {
  // Promised entries hold TYMED_NULL, for which ReleaseStgMedium has nothing to free.
  for (auto& e : m_cache) ReleaseStgMedium(&e.medium);
  m_cache.clear();
}

// The base class renders nothing; a source that uses DelayRenderData overrides this or
// OnRenderData.
BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }

// Serves requests that accept global memory by asking OnRenderGlobalData for a block. Other media
// need an override.
BOOL COleDataSource::OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium) {
  if (!(lpFormatEtc->tymed & TYMED_HGLOBAL)) return FALSE;
  HGLOBAL h = nullptr;
  if (!OnRenderGlobalData(lpFormatEtc, &h) || !h) return FALSE;
  lpStgMedium->tymed = TYMED_HGLOBAL;
  lpStgMedium->hGlobal = h;
  // Null hands the block to the reader, who frees it.
  lpStgMedium->pUnkForRelease = nullptr;
  return TRUE;
}

BOOL COleDataSource::OnSetData(LPFORMATETC, LPSTGMEDIUM, BOOL) { return FALSE; }

DWORD COleDataSource::InternalAddRef() { return static_cast<DWORD>(++m_dwRef); }

DWORD COleDataSource::InternalRelease() {
  // The count is kept in a local because OnFinalRelease may end the object's life, after which
  // m_dwRef must not be read.
  LONG left = --m_dwRef;
  if (left == 0) OnFinalRelease();
  return static_cast<DWORD>(left);
}

// Returns the inner interface without adding a reference; ExternalQueryInterface adds it for
// outside callers.
LPUNKNOWN COleDataSource::GetInterface(const void* iid) {
  const IID& id = *static_cast<const IID*>(iid);
  if (id == IID_IUnknown || id == IID_IDataObject) return &m_xDataObject;
  return nullptr;
}

HRESULT COleDataSource::ExternalQueryInterface(const void* iid, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  LPUNKNOWN p = GetInterface(iid);
  *ppvObj = p;
  if (!p) return E_NOINTERFACE;
  ExternalAddRef();
  return S_OK;
}

// Finds the first entry with the same format and aspect and at least one medium in common. On
// failure, why holds the reason of the last near miss: global memory cached but a stream asked for
// gives DV_E_TYMED, an unknown format DV_E_FORMATETC. The entry lies inside m_cache, so use it
// before the cache changes.
COleDataSource::CCacheEntry* COleDataSource::Lookup(const FORMATETC* f, HRESULT* why) {
  *why = DV_E_FORMATETC;
  for (auto& e : m_cache) {
    if (e.format.cfFormat != f->cfFormat) continue;
    if (e.format.dwAspect != f->dwAspect) {
      *why = DV_E_DVASPECT;
      continue;
    }
    if (!(e.format.tymed & f->tymed)) {
      *why = DV_E_TYMED;
      continue;
    }
    *why = S_OK;
    return &e;
  }
  return nullptr;
}

// Waits in OnBeginDrag until the gesture counts as a drag, then lets OLE run it and returns the
// effect the target settled on. The call blocks until the drop or the cancel.
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag, COleDropSource* pDropSource) {
  // Stands in when the caller gives no source; it can live on the stack because the drag ends
  // before this function returns.
  COleDropSource local;
  COleDropSource* source = pDropSource ? pDropSource : &local;
  // The button that is down drops; the other one cancels.
  if (GetKeyState(VK_RBUTTON) < 0 && GetKeyState(VK_LBUTTON) >= 0) {
    source->m_dwButtonDrop = MK_RBUTTON;
    source->m_dwButtonCancel = MK_LBUTTON;
  } else {
    source->m_dwButtonDrop = MK_LBUTTON;
    source->m_dwButtonCancel = MK_RBUTTON;
  }
  source->m_bDragStarted = FALSE;
  if (lpRectStartDrag) {
    source->m_rectStartDrag.CopyRect(lpRectStartDrag);
  } else {
    DWORD pos = GetMessagePos();
    // The SHORT casts keep the sign, as coordinates are negative on a monitor left of or above the
    // primary one.
    CPoint at(static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos)));
    source->m_rectStartDrag.SetRect(at.x, at.y, at.x + 1, at.y + 1);
    // The one-pixel rectangle grows on each side. With a distance of 2 and x = 100 it spans 98 to
    // 103, right edge excluded, so the mouse may rest on 98 to 102.
    source->m_rectStartDrag.InflateRect(COleDropSource::nDragMinDist, COleDropSource::nDragMinDist);
  }
  // A mere click ends here, before OLE is involved.
  if (!source->OnBeginDrag(AfxGetMainWnd())) return DROPEFFECT_NONE;
  auto* data = static_cast<IDataObject*>(GetInterface(&IID_IDataObject));
  auto* drop = static_cast<IDropSource*>(source->GetInterface(&IID_IDropSource));
  if (!data || !drop) return DROPEFFECT_NONE;
  InternalAddRef();  // alive for the whole drag
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = ::DoDragDrop(data, drop, dwEffects, &effect);
  InternalRelease();
  // Only a completed drop reports its effect; after a cancel a leftover effect is ignored.
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// The inner object passes its three IUnknown methods to the data source, so both share one
// reference count.
HRESULT COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv) {
  return m_pThis->ExternalQueryInterface(&riid, ppv);
}
ULONG COleDataSource::XDataObject::AddRef() { return m_pThis->ExternalAddRef(); }
ULONG COleDataSource::XDataObject::Release() { return m_pThis->ExternalRelease(); }

// Serves from the cache: a promise is rendered on request, a memory block is copied, and other
// media are lent out. A rendered result is not cached, so each request renders again.
HRESULT COleDataSource::XDataObject::GetData(FORMATETC* f, STGMEDIUM* m) {
  if (!f || !m) return E_INVALIDARG;
  HRESULT why;
  CCacheEntry* e = m_pThis->Lookup(f, &why);
  if (!e) return why;
  *m = STGMEDIUM{};
  if (e->medium.tymed == TYMED_NULL) {
    // The handler gets a copy, so it cannot alter the caller's structure.
    FORMATETC asked = *f;
    return m_pThis->OnRenderData(&asked, m) ? S_OK : DV_E_FORMATETC;
  }
  switch (e->medium.tymed) {
    case TYMED_HGLOBAL:
      // The reader gets its own copy and frees it.
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = static_cast<HGLOBAL>(OleDuplicateData(e->medium.hGlobal, f->cfFormat, GMEM_MOVEABLE));
      return m->hGlobal ? S_OK : E_OUTOFMEMORY;
    default:
      // Other media stay the source's: the reader's release releases the data object.
      *m = e->medium;
      m->pUnkForRelease = this;
      // Balances the Release that the reader's ReleaseStgMedium makes through pUnkForRelease, so
      // the source outlives the loan.
      AddRef();
      return S_OK;
  }
}

HRESULT COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

// Uses the same Lookup as GetData, so a promised format counts as available without being
// rendered.
HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* f) {
  if (!f) return E_INVALIDARG;
  HRESULT why;
  return m_pThis->Lookup(f, &why) ? S_OK : why;
}

HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  // The target device is cleared because the answer says that the output is equivalent to the
  // input.
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

// OnSetData decides, and an override that accepts must observe fRelease; the base version refuses
// everything.
HRESULT COleDataSource::XDataObject::SetData(FORMATETC* f, STGMEDIUM* m, BOOL fRelease) {
  if (!f || !m) return E_INVALIDARG;
  return m_pThis->OnSetData(f, m, fRelease) ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (dir != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  // Promised formats are listed along with those already holding data.
  for (auto& e : m_pThis->m_cache) formats.push_back(e.format);
  // The enumerator works on its own copy, so the local vector may go.
  return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
}

// The source offers no change notifications; the two methods below refuse in the same way.
HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- COleDropSource ----

UINT COleDropSource::nDragMinDist = 2;
// Milliseconds the button must be held before a drag starts without any movement.
UINT COleDropSource::nDragDelay = 200;

COleDropSource::COleDropSource() { m_xDropSource.m_pThis = this; }

// Cancel is tested first, so pressing the other button or Escape wins even if the drag button is
// let go at the same moment.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  if (bEscapePressed || (dwKeyState & m_dwButtonCancel)) {
    m_bDragStarted = FALSE;
    return DRAGDROP_S_CANCEL;
  }
  // Releasing the button drops only once a drag has really begun; otherwise it cancels.
  if (!(dwKeyState & m_dwButtonDrop)) return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  return S_OK;
}

// Until the drag has started S_OK keeps OLE from showing its own cursors.
SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return m_bDragStarted ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK; }

// Runs a small message loop to tell a click from a drag. Leaving the start rectangle or holding
// the button for nDragDelay starts the drag; button release, Escape, WM_QUIT or an error ends the
// wait without one.
BOOL COleDropSource::OnBeginDrag(CWnd* pWnd) {
  m_bDragStarted = FALSE;
  HWND capture = AfxSafeHwnd(pWnd);
  // With the capture, mouse moves arrive even when the pointer has left the window.
  if (capture) SetCapture(capture);
  UINT_PTR timer = SetTimer(nullptr, 0, nDragDelay, nullptr);
  for (bool done = false; !done;) {
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The quit message has been taken from the queue here, so it is posted again for the outer
      // loop to end on.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // The timer has no window, so it is recognised by the null hwnd and its ID; other timers go on
    // to be dispatched.
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == timer) {
      m_bDragStarted = TRUE;
      break;
    }
    if (IsMouse(msg.message)) {
      // msg.pt is in screen coordinates, so m_rectStartDrag has to be as well.
      if (msg.message == WM_MOUSEMOVE && !m_rectStartDrag.PtInRect(CPoint(msg.pt.x, msg.pt.y))) {
        m_bDragStarted = TRUE;
        done = true;
      } else if (IsButtonUp(msg.message)) {
        done = true;
      }
      // Mouse messages, and keys below, are swallowed, so the window does not act on input that
      // belongs to the gesture.
      continue;
    }
    if (IsKey(msg.message)) {
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) done = true;
      continue;
    }
    // Everything else is delivered, so painting goes on during the wait.
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
  // Another window may have taken the capture meanwhile, and it must not lose it here.
  if (capture && GetCapture() == capture) ReleaseCapture();
  return m_bDragStarted;
}

// Adds no reference; XDropSource::QueryInterface does that for its callers.
LPUNKNOWN COleDropSource::GetInterface(const void* iid) {
  const IID& id = *static_cast<const IID*>(iid);
  if (id == IID_IUnknown || id == IID_IDropSource) return &m_xDropSource;
  return nullptr;
}

HRESULT COleDropSource::XDropSource::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = m_pThis->GetInterface(&riid);
  if (!*ppv) return E_NOINTERFACE;
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

HRESULT COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) {
  return m_pThis->QueryContinueDrag(fEscapePressed, grfKeyState);
}

HRESULT COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect) { return m_pThis->GiveFeedback(dwEffect); }

// ---- COleDropTarget ----

COleDropTarget::COleDropTarget() { m_xDropTarget.m_pThis = this; }

COleDropTarget::~COleDropTarget() {
  // A target that goes with its window is revoked, so no drag reaches a freed object.
  if (m_hWnd) Revoke();
  // Still set if a drag was over the window and neither left nor dropped.
  if (m_lpDataObject) m_lpDataObject->Release();
}

// One target serves one window at a time, so a second call fails until Revoke. The thread must
// have called OleInitialize, as RegisterDragDrop requires it.
BOOL COleDropTarget::Register(CWnd* pWnd) {
  HWND hwnd = AfxSafeHwnd(pWnd);
  if (!hwnd || m_hWnd) return FALSE;
  auto* target = static_cast<IDropTarget*>(GetInterface(&IID_IDropTarget));
  if (!target || FAILED(RegisterDragDrop(hwnd, target))) return FALSE;
  // Set after success only, so a nonnull m_hWnd means there is a registration to revoke.
  m_hWnd = hwnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (!m_hWnd) return;
  RevokeDragDrop(m_hWnd);
  m_hWnd = nullptr;
}

// The defaults refuse every drag; a derived target overrides those it needs.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
  // -1 means not handled and makes Drop fall back on OnDrop.
  return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }

LPUNKNOWN COleDropTarget::GetInterface(const void* iid) {
  const IID& id = *static_cast<const IID*>(iid);
  if (id == IID_IUnknown || id == IID_IDropTarget) return &m_xDropTarget;
  return nullptr;
}

// OLE reports screen coordinates, while the handlers work in those of the window's client area.
CPoint COleDropTarget::ClientPoint(POINTL pt) const {
  POINT p{pt.x, pt.y};
  ScreenToClient(m_hWnd, &p);
  return CPoint(p.x, p.y);
}

HRESULT COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = m_pThis->GetInterface(&riid);
  if (!*ppv) return E_NOINTERFACE;
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

// Remembers the data object for the whole visit, since OLE does not pass it again to DragOver, and
// then asks the handlers for an effect.
HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt,
                                               DWORD* pdwEffect) {
  if (!pdwEffect) return E_INVALIDARG;
  COleDropTarget* t = m_pThis;
  if (t->m_lpDataObject) t->m_lpDataObject->Release();
  t->m_lpDataObject = pDataObj;
  // The reference taken here is dropped in DragLeave, in Drop, at the next DragEnter or in the
  // destructor.
  if (pDataObj) pDataObj->AddRef();
  CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
  COleDataObject data;
  // FALSE because the wrapper is a short-lived local and must not release the target's reference.
  data.Attach(pDataObj, FALSE);
  CPoint point = t->ClientPoint(pt);
  DROPEFFECT effect = t->OnDragScroll(wnd, grfKeyState, point);
  // Scrolling comes first: if OnDragScroll sets the scroll bit, OnDragEnter is not asked.
  if (!(effect & DROPEFFECT_SCROLL)) effect = t->OnDragEnter(wnd, &data, grfKeyState, point);
  *pdwEffect = FilterEffect(effect, *pdwEffect);
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  if (!pdwEffect) return E_INVALIDARG;
  COleDropTarget* t = m_pThis;
  // Without an object from DragEnter there is nothing to offer the handlers, so the drop is
  // refused.
  if (!t->m_lpDataObject) {
    *pdwEffect = DROPEFFECT_NONE;
    return S_OK;
  }
  CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
  COleDataObject data;
  data.Attach(t->m_lpDataObject, FALSE);
  CPoint point = t->ClientPoint(pt);
  DROPEFFECT effect = t->OnDragScroll(wnd, grfKeyState, point);
  if (!(effect & DROPEFFECT_SCROLL)) effect = t->OnDragOver(wnd, &data, grfKeyState, point);
  *pdwEffect = FilterEffect(effect, *pdwEffect);
  return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragLeave() {
  COleDropTarget* t = m_pThis;
  // The handler runs before the reference is dropped, so the data object is still there during the
  // call.
  t->OnDragLeave(CWnd::FromHandle(t->m_hWnd));
  if (t->m_lpDataObject) t->m_lpDataObject->Release();
  t->m_lpDataObject = nullptr;
  return S_OK;
}

// Asks OnDragOver once more, offers the drop to OnDropEx, and turns to OnDrop only if that answers
// -1. The data object comes from the argument, not from the one kept by DragEnter.
HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
  if (!pdwEffect) return E_INVALIDARG;
  COleDropTarget* t = m_pThis;
  CWnd* wnd = CWnd::FromHandle(t->m_hWnd);
  COleDataObject data;
  data.Attach(pDataObj, FALSE);
  CPoint point = t->ClientPoint(pt);
  // The default effect is what a drag over this point would give now.
  DROPEFFECT allowed = *pdwEffect;
  DROPEFFECT effect = FilterEffect(t->OnDragOver(wnd, &data, grfKeyState, point), allowed);
  DROPEFFECT ex = t->OnDropEx(wnd, &data, effect, allowed, point);
  // Any other answer is final and is reported as it is, without passing through FilterEffect.
  if (ex != static_cast<DROPEFFECT>(-1)) {
    effect = ex;
  } else if (effect != DROPEFFECT_NONE) {
    // A handler that returns FALSE did not take the data, so the source is told that nothing
    // happened and does not delete its original after a move.
    if (!t->OnDrop(wnd, &data, effect, point)) effect = DROPEFFECT_NONE;
  } else {
    // With no effect allowed this is no drop for the window, so it gets the leave call to clear
    // any drag display.
    t->OnDragLeave(wnd);
  }
  // The visit ends here, as OLE sends no DragLeave after a Drop.
  if (t->m_lpDataObject) t->m_lpDataObject->Release();
  t->m_lpDataObject = nullptr;
  *pdwEffect = effect;
  return S_OK;
}
