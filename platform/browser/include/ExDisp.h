// The web browser control's automation interface and its event interface's dispatch ids.
#pragma once

#include "OleEmbed.h"

#define OLECMDID_OPTICAL_ZOOM 63
#define OLECMDEXECOPT_DODEFAULT 0
#define OLECMDEXECOPT_DONTPROMPTUSER 2

#define DISPID_STATUSTEXTCHANGE 102
#define DISPID_DOWNLOADCOMPLETE 104
#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_DOWNLOADBEGIN 106
#define DISPID_PROPERTYCHANGE 112
#define DISPID_TITLECHANGE 113
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_NAVIGATEERROR 271

#define CSC_NAVIGATEFORWARD 1
#define CSC_NAVIGATEBACK 2

struct IWebBrowser : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                                             VARIANT* Headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* LocationURL) = 0;
};
ORVANE_COM_IID(IWebBrowser, 0xeab22ac1, 0x30c1, 0x11cf, 0xa7, 0xeb, 0x00, 0x00, 0xc0, 0x5b, 0xae, 0x0b)

struct IWebBrowser2 : IWebBrowser {
  virtual HRESULT STDMETHODCALLTYPE ExecWB(int cmdID, int cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL bRegister) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL bSilent) = 0;
};
ORVANE_COM_IID(IWebBrowser2, 0xd30c1661, 0xcdaf, 0x11d0, 0x8a, 0x3e, 0x00, 0xc0, 0x4f, 0xc9, 0xe2, 0x6e)

// The event interface's id (the sink answers it as a plain IDispatch).
extern const IID DIID_DWebBrowserEvents2;

// Whether the control can show pages here: a display and the browser engine.
BOOL WINAPI BrowserControlAvailable();
