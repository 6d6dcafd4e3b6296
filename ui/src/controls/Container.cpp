/*
 * Hosts one COM control inside a window by acting as its client site, in-place site, frame and
 * browser UI handler. CreateControl makes the object and hands it this site, ShowControl activates
 * it over the host's client area, SetPosition resizes it, and DestroyControl closes and releases
 * it. During activation the control can call back through QueryInterface, GetWindow and
 * GetWindowContext. The flags from SetHostOptions are read when the control asks through
 * GetHostInfo, ShowContextMenu or GetDropTarget, so they need to be set before those calls.
 */
#include "Container.h"

#include "WinText.h"
#include "objbase.h"

CContainer::CContainer(HWND hostWindow) : m_hWnd(hostWindow) {}

HRESULT CContainer::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown is reachable through several bases, so it is answered through IOleClientSite each
  // time; COM identity needs the same pointer for every IUnknown query.
  if (riid == IID_IUnknown || riid == __uuidof(IOleClientSite)) *ppv = static_cast<IOleClientSite*>(this);
  else if (riid == __uuidof(IOleInPlaceSite) || riid == __uuidof(IOleWindow)) *ppv = static_cast<IOleInPlaceSite*>(this);
  else if (riid == __uuidof(IOleInPlaceFrame) || riid == __uuidof(IOleInPlaceUIWindow))
    *ppv = static_cast<IOleInPlaceFrame*>(this);
  else if (riid == __uuidof(IOleControlSite)) *ppv = static_cast<IOleControlSite*>(this);
  else if (riid == __uuidof(IDocHostUIHandler)) *ppv = static_cast<IDocHostUIHandler*>(this);
  else if (riid == __uuidof(IDispatch)) *ppv = static_cast<IDispatch*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG CContainer::AddRef() { return ++m_nRefs; }

ULONG CContainer::Release() {
  // The count is copied first because the member is gone once the object deletes itself.
  ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

bool CContainer::CreateControl(const char16_t* progId) {
  CLSID clsid{};
  if (FAILED(::CLSIDFromProgID(progId, &clsid))) return false;
  if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&m_pControl))))
    return false;
  IOleObject* object = nullptr;
  if (SUCCEEDED(m_pControl->QueryInterface(&object))) {
    // The site is in place before InitNew runs, so a control that consults its host during
    // initialisation finds one.
    object->SetClientSite(static_cast<IOleClientSite*>(this));
    object->Release();
  }
  IPersistStreamInit* persist = nullptr;
  if (SUCCEEDED(m_pControl->QueryInterface(&persist))) {
    persist->InitNew();
    persist->Release();
  }
  return true;
}

void CContainer::ShowControl() {
  if (!m_pControl) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_rcPosition = client;
  IOleObject* object = nullptr;
  if (FAILED(m_pControl->QueryInterface(&object))) return;
  object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, m_hWnd, &m_rcPosition);
  object->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(this), 0, m_hWnd, &m_rcPosition);
  object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, m_hWnd, &m_rcPosition);
  object->Release();
}

void CContainer::DestroyControl() {
  if (!m_pControl) return;
  IOleObject* object = nullptr;
  if (SUCCEEDED(m_pControl->QueryInterface(&object))) {
    // Close comes before the site is cleared, so the control can still reach its host while
    // shutting down.
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
  }
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(m_pControl->QueryInterface(&inPlace))) {
    inPlace->UIDeactivate();
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  m_pControl->Release();
  m_pControl = nullptr;
}

void CContainer::SetHostOptions(int options) {
  // Each option is one bit: 0x05, for example, turns on m_bContextMenu and m_bNotDialog and turns
  // off the other three.
  m_bContextMenu = options & 0x01;
  m_bScrollBars = options & 0x02;
  m_bNotDialog = options & 0x04;
  m_bDropTarget = options & 0x08;
  m_bNo3DBorder = options & 0x10;
}

void CContainer::SetPosition(int width, int height) {
  m_rcPosition = RECT{0, 0, width, height};
  IOleInPlaceObject* inPlace = nullptr;
  if (m_pControl && SUCCEEDED(m_pControl->QueryInterface(&inPlace))) {
    inPlace->SetObjectRects(&m_rcPosition, &m_rcPosition);
    inPlace->Release();
  }
}

HRESULT CContainer::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT CContainer::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_hWnd;
  return ::IsWindow(m_hWnd) ? S_OK : S_FALSE;
}

HRESULT CContainer::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                     RECT* clip, OLEINPLACEFRAMEINFO* info) {
  if (frame) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out carries its own reference, which the caller releases.
    AddRef();
  }
  if (document) *document = nullptr;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (position) *position = client;
  if (clip) *clip = client;
  if (info) {
    info->cb = 32;
    info->fMDIApp = FALSE;
    info->hwndFrame = m_hWnd;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT CContainer::SetStatusText(LPCOLESTR text) {
  char narrow[260] = {};
  // The last byte is kept out of the conversion, so the zeroed buffer stays terminated even when
  // the text is too long for it.
  if (text) ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
  ::SendMessageW(m_hWnd, 0x040B, 0, reinterpret_cast<LPARAM>(narrow));
  return S_OK;
}

HRESULT CContainer::GetExtendedControl(IDispatch** dispatch) {
  if (!dispatch) return E_POINTER;
  *dispatch = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

// S_OK tells the browser that the host dealt with the menu, so none appears; E_NOTIMPL lets it
// show its own.
HRESULT CContainer::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return m_bContextMenu ? E_NOTIMPL : S_OK; }

HRESULT CContainer::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  DWORD flags = DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY;
  // m_bScrollBars and m_bNotDialog are inverted here: a flag is added when the option is off.
  if (!m_bScrollBars) flags |= DOCHOSTUIFLAG_SCROLL_NO;
  if (!m_bNotDialog) flags |= DOCHOSTUIFLAG_DIALOG;
  if (m_bNo3DBorder) flags |= DOCHOSTUIFLAG_NO3DBORDER;
  info->cbSize = sizeof(DOCHOSTUIINFO);
  info->dwFlags = flags;
  info->dwDoubleClick = 0;
  return S_OK;
}

HRESULT CContainer::GetDropTarget(IDropTarget*, IDropTarget** result) {
  if (result) *result = nullptr;
  return m_bDropTarget ? E_NOTIMPL : S_OK;
}

HRESULT CContainer::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}
