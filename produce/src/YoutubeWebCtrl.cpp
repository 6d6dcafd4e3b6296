/*
 * Watches the browser during sign-in and takes the authorization code from the page title. Each
 * title change is checked against the address of the current page, and only titles from the
 * configured authorization origin are parsed. The outcome goes to the owner window as a posted
 * message: WM_MX_YOUTUBE_CODE on success, after which GetCode supplies the code, or WM_CLOSE on
 * denial.
 */
#include "YoutubeWebCtrl.h"

#include "WinInet.h"
#include "OleAuto.h"

CYoutubeWebCtrl::CYoutubeWebCtrl(const YoutubeEndpoint& authorization, HWND notifyWindow)
    : CWebApp(6), m_authorization(authorization), m_hNotifyWnd(notifyWindow) {}

void CYoutubeWebCtrl::OnNavigateComplete2(IDispatch* dispatch, VARIANT* url) { CWebApp::OnNavigateComplete2(dispatch, url); }

CString CYoutubeWebCtrl::CurrentAddress() const {
  IWebBrowser* browser = GetBrowser();
  if (browser == nullptr) return CString();
  BSTR location = nullptr;
  CString address;
  if (SUCCEEDED(browser->get_LocationURL(&location)) && location != nullptr) address = location;
  SysFreeString(location);
  return address;
}

bool CYoutubeWebCtrl::IsAuthorizationOrigin(const CString& url) const {
  WCHAR scheme[16] = {}, host[256] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 16;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  // A URL whose scheme or host does not fit its buffer fails here and is refused. Without an
  // explicit port, nPort receives the scheme's default, 443 for HTTPS.
  if (url.IsEmpty() || !InternetCrackUrlW(url, 0, 0, &parts)) return false;
  return parts.nScheme == INTERNET_SCHEME_HTTPS && m_authorization.strHost.CompareNoCase(host) == 0 &&
         parts.nPort == m_authorization.nPort;
}

void CYoutubeWebCtrl::OnTitleChange(LPCWSTR title) {
  CString text(title != nullptr ? title : u"");
  if (text.GetLength() > 259) text = text.Left(259);
  // The first outcome is final, so later titles cannot post a second message.
  if (m_bCodeReceived || m_bAccessDenied) return;
  // A page elsewhere (a link the consent page offers, a page of another site) cannot end the
  // sign-in by its title.
  if (!IsAuthorizationOrigin(CurrentAddress())) return;
  ParseTitle(text);
}

void CYoutubeWebCtrl::ParseTitle(const CString& title) {
  if (title.Find(u"Success code=") >= 0) {
    const int equals = title.Find(u'=');
    if (equals > 0) {
      // "Success code=4/abc" yields "4/abc".
      m_strCode = title.Mid(equals + 1);
      m_bCodeReceived = 1;
      ::PostMessageW(m_hNotifyWnd, WM_MX_YOUTUBE_CODE, 0, 0);
    }
  } else if (title.Find(u"Denied error=") >= 0) {
    m_bAccessDenied = 1;
    ::PostMessageW(m_hNotifyWnd, WM_CLOSE, 0, 0);
  }
}
