// The OLE embedding interfaces between a control and the site that hosts it in a window, with the
// methods the program's sites and the browser control use.
#pragma once

#include "OAIdl.h"
#include "WinUser.h"

// Abstract COM interfaces, with a few constants and plain structures, let a container place a
// control in one of its windows and hear back from it. The container hands its IOleClientSite to
// IOleObject::SetClientSite and calls DoVerb, and the control can ask the site for IOleInPlaceSite
// to learn its parent window. Later sizes and the shutdown reach the control through
// IOleInPlaceObject and IOleObject::Close. Events go the other way: the container looks up a
// connection point by interface ID and passes its sink to Advise. Method order is the vtable
// layout, so caller and implementer must be built from the same declarations.
struct IDropTarget;
struct IStream;

// OLE keeps the negative verb numbers for actions that are not specific to one kind of object. The
// browser control treats these three alike: the first one makes its window, and later ones find it
// there and succeed.
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1

struct OLEINPLACEFRAMEINFO {
  // Holds the size of the structure in bytes, by which the side that fills it can tell which
  // layout the other side was built with.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

struct IOleContainer;

struct IOleClientSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL fShow) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;
};
// The interface IDs here share all bytes but the last, which runs from 0x01 to 0x0d. A new
// interface needs an unused last byte, or QueryInterface would take it for another one.
ORVANE_COM_IID(IOleClientSite, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x01)

struct IOleWindow : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) = 0;
};
ORVANE_COM_IID(IOleWindow, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x02)

struct IOleInPlaceUIWindow : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE GetBorder(RECT* lprectBorder) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetActiveObject(IUnknown* pActiveObject, LPCOLESTR pszObjName) = 0;
};
ORVANE_COM_IID(IOleInPlaceUIWindow, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x03)

struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR pszStatusText) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL fEnable) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* lpmsg, WORD wID) = 0;
};
ORVANE_COM_IID(IOleInPlaceFrame, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x04)

struct IOleInPlaceSite : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
  // Gives the control its surroundings in one call. By the COM rule for out parameters, the frame
  // and document pointers come back with a reference that the caller must release.
  virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                                     RECT* lprcPosRect, RECT* lprcClipRect,
                                                     OLEINPLACEFRAMEINFO* lpFrameInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL fUndoable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* lprcPosRect) = 0;
};
ORVANE_COM_IID(IOleInPlaceSite, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x05)

struct IOleControlSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnControlInfoChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** ppDisp) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* pMsg, DWORD grfModifiers) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFocus(BOOL fGotFocus) = 0;
};
ORVANE_COM_IID(IOleControlSite, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x06)

#define DOCHOSTUIFLAG_DIALOG 0x00000001
#define DOCHOSTUIFLAG_NO3DBORDER 0x00000004
#define DOCHOSTUIFLAG_SCROLL_NO 0x00000008
#define DOCHOSTUIFLAG_OVERRIDEBEHAVIORFACTORY 0x00400000

struct DOCHOSTUIINFO {
  ULONG cbSize;
  // Holds an OR of the DOCHOSTUIFLAG bits. For no 3D border and no scroll bars, for example, it is
  // 0x4 | 0x8 = 0xC.
  DWORD dwFlags;
  DWORD dwDoubleClick;
  OLECHAR* pchHostCss;
  OLECHAR* pchHostNS;
};

// What the page may do, as the host says: context menu, host flags, drop target.
struct IDocHostUIHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD dwID, POINT* ppt, IUnknown* pcmdtReserved,
                                                    IDispatch* pdispReserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* pInfo) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget) = 0;
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) = 0;
};
ORVANE_COM_IID(IDocHostUIHandler, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x07)

struct IOleObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) = 0;
  // The rectangle is in client coordinates of the parent window, since the control creates its
  // child window there. A null rectangle makes the browser control use the last one it was given.
  virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex,
                                           HWND hwndParent, const RECT* lprcPosRect) = 0;
};
ORVANE_COM_IID(IOleObject, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x08)

struct IPersistStreamInit : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
};
ORVANE_COM_IID(IPersistStreamInit, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x09)

struct IOleInPlaceObject : IOleWindow {
  // In the browser control this takes down the view and the window just as Close does, while
  // UIDeactivate leaves both in place.
  virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* lprcPosRect, const RECT* lprcClipRect) = 0;
};
ORVANE_COM_IID(IOleInPlaceObject, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x0a)

struct IOleInPlaceActiveObject : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* lpmsg) = 0;
};
ORVANE_COM_IID(IOleInPlaceActiveObject, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x0b)

struct IConnectionPoint : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) = 0;
  // The cookie written here is the caller's handle for Unadvise. The sink stays referenced until
  // then, so a container that forgets it keeps its own sink alive as long as the control.
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
};
ORVANE_COM_IID(IConnectionPoint, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x0c)

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};
ORVANE_COM_IID(IConnectionPointContainer, 0x5f2e1a01, 0x3b7c, 0x4e18, 0x9d, 0x21, 0x6a, 0x0b, 0x44, 0x8e, 0x10, 0x0d)

#ifndef CONNECT_E_NOCONNECTION
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#endif
#ifndef CONNECT_E_CANNOTCONNECT
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)
#endif
