/*
 * Hosts the system web browser control in a child window and reacts to its events.
 * RegisterHtmlCtrlClass must run before CreateHostWindow, because it supplies the window class and
 * the instance handle. HostWndProc ties the window to its CWebApp object, builds the browser on
 * WM_CREATE and takes it down on WM_DESTROY. Browser events arrive through the event sink;
 * m_nNavigationState decides whether a navigation stays in the control or goes to the user's own
 * browser. When DPI zoom is on, each completed navigation sets the zoom again.
 */
#include "WebApp.h"

#include <algorithm>

#include "ShellAPI.h"
#include "WinBase.h"
#include "WinGdi.h"
#include "objbase.h"

namespace {

const char16_t kHostClass[] = u"HTMLCtrlClassName";
HINSTANCE g_hHtmlCtrlInstance = nullptr;

// The text of a URL argument (a string, or a reference to a variant holding one).
std::u16string UrlText(const VARIANT* url) {
  // Only one level of reference is unwrapped; anything that is not a string in the end yields an
  // empty text.
  if (url && url->vt == (VT_VARIANT | VT_BYREF)) url = url->pvarVal;
  if (!url || url->vt != VT_BSTR || !url->bstrVal) return std::u16string();
  return std::u16string(url->bstrVal, SysStringLen(url->bstrVal));
}

// Pages choose what a link names: only web addresses are handed to the user's browser.
bool IsHttpAddress(const std::u16string& url) {
  auto startsWith = [&](const char16_t* prefix) {
    size_t n = std::char_traits<char16_t>::length(prefix);
    if (url.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWith(u"http://") || startsWith(u"https://");
}

bool IsWindows8OrLater() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!::GetVersionExW(&info)) return false;
  // Windows 8 reports itself as version 6.2.
  return info.dwPlatformId >= 2 && (info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2));
}

}  // namespace

BOOL RegisterHtmlCtrlClass(HINSTANCE instance) {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
  wc.lpfnWndProc = CWebApp::HostWndProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kHostClass;
  g_hHtmlCtrlInstance = instance;
  // A second registration counts as success, so calling this more than once does no harm.
  return ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

CWebApp::CWebApp(int hostOptions) : m_nHostOptions(hostOptions) { m_pEventSink = new CEventSink(this); }

// Destroying the window sends WM_DESTROY, and DestroyBrowser then releases the sink and clears the
// pointer. The release here is for an object whose window was never created.
CWebApp::~CWebApp() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  if (m_pEventSink) m_pEventSink->Release();
}

BOOL CWebApp::WantSilent() { return FALSE; }

void CWebApp::OnStatusTextChange(LPCWSTR text) {
  if (m_pContainer) m_pContainer->SetStatusText(text);
}

void CWebApp::OnTitleChange(LPCWSTR title) {
  std::u16string text(title ? title : u"");
  // Longer titles are cut to 259 characters.
  if (text.size() > 259) text.resize(259);
  if (m_hWnd) ::SetWindowTextW(m_hWnd, text.c_str());
}

void CWebApp::OnDownloadBegin() {}
void CWebApp::OnDownloadComplete() {}
void CWebApp::OnPropertyChange(LPCWSTR) {}

void CWebApp::OnCommandStateChange(long command, VARIANT_BOOL enable) {
  if (command == CSC_NAVIGATEFORWARD) m_bCanGoForward = enable != VARIANT_FALSE;
  if (command == CSC_NAVIGATEBACK) m_bCanGoBack = enable != VARIANT_FALSE;
}

// State -1 lets every navigation through. State 0 lets one through and moves to 1, where further
// ones are cancelled and web addresses open in the shell instead. Other addresses are cancelled
// without being opened.
void CWebApp::OnBeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL* cancel) {
  if (m_nNavigationState == -1) return;
  if (m_nNavigationState == 0) {
    m_nNavigationState = 1;
    return;
  }
  std::u16string address = UrlText(url);
  if (IsHttpAddress(address)) ::ShellExecuteW(m_hWnd, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
  if (cancel) *cancel = VARIANT_TRUE;
}

void CWebApp::OnNavigateComplete2(IDispatch*, VARIANT*) {
  // ExecWB belongs to IWebBrowser2, so a control that offers only IWebBrowser keeps its zoom.
  auto* browser2 = m_bBrowserIsOld ? nullptr : static_cast<IWebBrowser2*>(m_pBrowser);
  if (!m_bDpiZoom || !browser2) return;
  // Zero means the base zoom has not been read yet. It is kept once read, because a later query
  // would return the zoom set below and scale it a second time.
  if (m_nBaseZoom == 0) {
    VARIANT out;
    VariantInit(&out);
    if (SUCCEEDED(browser2->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DODEFAULT, nullptr, &out)) && out.vt == VT_I4)
      m_nBaseZoom = out.lVal;
    VariantClear(&out);
    if (m_nBaseZoom > 200 && IsWindows8OrLater()) m_nBaseZoom = 200;
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  VARIANT in;
  VariantInit(&in);
  in.vt = VT_I4;
  // 96 dpi is 100 percent scaling: a base of 100 on a 144 dpi screen gives 150.
  in.lVal = LONG((long long)m_nBaseZoom * dpi / 96);
  browser2->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr);
}

void CWebApp::OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) {}

HWND CWebApp::CreateHostWindow(HWND parent, int showCommand) {
  // The object pointer travels as the creation parameter and is picked up in WM_NCCREATE.
  HWND hWnd = ::CreateWindowExW(0, kHostClass, u"", WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT, 450, 450, parent, nullptr,
                                g_hHtmlCtrlInstance, this);
  if (!hWnd) return nullptr;
  ::ShowWindow(hWnd, showCommand);
  ::UpdateWindow(hWnd);
  return hWnd;
}

void CWebApp::SetNavigationMode(int handLinksToShell) {
  if (!handLinksToShell) m_nNavigationState = -1;
  else if (m_nNavigationState == -1) m_nNavigationState = 0;
}

void CWebApp::Navigate(LPCWSTR address) {
  if (!m_pBrowser || !address) return;
  // Re-arms the single free pass, so that the program's own navigation is not treated as a clicked
  // link. State -1 must stay as it is.
  if (m_nNavigationState == 1) m_nNavigationState = 0;
  BSTR url = ::SysAllocString(address);
  m_pBrowser->Navigate(url, nullptr, nullptr, nullptr, nullptr);
  ::SysFreeString(url);
}

BOOL CWebApp::TranslateAccelerator(MSG* message) {
  if (!m_pBrowser || !message) return FALSE;
  IOleInPlaceActiveObject* active = nullptr;
  if (FAILED(m_pBrowser->QueryInterface(&active))) return FALSE;
  HRESULT hr = active->TranslateAccelerator(message);
  active->Release();
  return hr == S_OK;
}

LRESULT CALLBACK CWebApp::HostWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE comes before WM_CREATE, so the pointer is in place when CreateBrowser is called.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null before WM_NCCREATE and again after DestroyBrowser; such messages get only the default
  // handling.
  auto* self = reinterpret_cast<CWebApp*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_CREATE: self->CreateBrowser(hWnd); break;
      case WM_DESTROY: self->DestroyBrowser(); break;
      case WM_SIZE:
        if (self->m_pContainer) self->m_pContainer->SetPosition(LOWORD(lParam), HIWORD(lParam));
        break;
      case WM_ERASEBKGND: return 1;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        MSG msg{};
        msg.hwnd = hWnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        self->TranslateAccelerator(&msg);
        break;
      }
      default: break;
    }
  }
  return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// On an early return m_pBrowser stays null, and the methods that use the browser test for that.
// The older IWebBrowser is a fallback, marked by m_bBrowserIsOld.
void CWebApp::CreateBrowser(HWND hWnd) {
  m_hWnd = hWnd;
  m_pContainer = new CContainer(hWnd);
  if (!m_pContainer->CreateControl(u"Shell.Explorer")) return;
  m_pContainer->ShowControl();
  m_pContainer->SetHostOptions(m_nHostOptions);
  IUnknown* control = m_pContainer->GetControl();
  IWebBrowser2* browser2 = nullptr;
  if (SUCCEEDED(control->QueryInterface(&browser2))) {
    m_pBrowser = browser2;
  } else {
    IWebBrowser* browser = nullptr;
    if (FAILED(control->QueryInterface(&browser))) return;
    m_pBrowser = browser;
    m_bBrowserIsOld = 1;
  }
  if (IConnectionPoint* point = FindEventsConnection()) {
    point->Advise(static_cast<IDispatch*>(m_pEventSink), &m_dwCookie);
    point->Release();
  }
  if (!m_bBrowserIsOld) {
    browser2->put_RegisterAsDropTarget((m_nHostOptions & HTMLCTRL_DROPTARGET) ? VARIANT_TRUE : VARIANT_FALSE);
    if (WantSilent()) browser2->put_Silent(VARIANT_TRUE);
  }
}

// The caller owns the returned reference and must release it. The result is null when there is no
// browser or no such event source.
IConnectionPoint* CWebApp::FindEventsConnection() const {
  if (!m_pBrowser) return nullptr;
  IConnectionPointContainer* container = nullptr;
  if (FAILED(m_pBrowser->QueryInterface(&container))) return nullptr;
  IConnectionPoint* point = nullptr;
  container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
  container->Release();
  return point;
}

void CWebApp::DestroyBrowser() {
  ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  // The connection point is looked up through m_pBrowser, so it must be fetched before the browser
  // is released. Unadvise then needs the cookie from Advise.
  IConnectionPoint* point = FindEventsConnection();
  if (m_pBrowser) {
    m_pBrowser->Release();
    m_pBrowser = nullptr;
  }
  if (point) {
    point->Unadvise(m_dwCookie);
    point->Release();
  }
  m_dwCookie = 0;
  if (m_pEventSink) {
    m_pEventSink->Release();
    m_pEventSink = nullptr;
  }
  if (m_pContainer) {
    m_pContainer->DestroyControl();
    m_pContainer->Release();
    m_pContainer = nullptr;
  }
  m_hWnd = nullptr;
}
