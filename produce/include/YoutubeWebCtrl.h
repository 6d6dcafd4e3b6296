// CYoutubeWebCtrl: the sign-in dialog's browser control. It watches page titles for the outcome
// of the consent: "Success code=<code>" posts WM_MX_YOUTUBE_CODE to its notification window,
// "Denied error=<error>" posts WM_CLOSE. Only titles of documents on the authorization origin
// (https, its host and port) count, and the first outcome is final.
#pragma once

#include "AfxString.h"
#include "WebApp.h"
#include "YoutubeUploadSettings.h"

constexpr UINT WM_MX_YOUTUBE_CODE = 0x8020;  // WM_APP + 0x20

class CYoutubeWebCtrl : public CWebApp {
 public:
  CYoutubeWebCtrl(const YoutubeEndpoint& authorization, HWND notifyWindow);

  BOOL WantSilent() override { return 1; }
  void OnTitleChange(LPCWSTR title) override;
  void OnNavigateComplete2(IDispatch* dispatch, VARIANT* url) override;

  const CString& GetCode() const { return m_strCode; }
  int32_t IsCodeReceived() const { return m_bCodeReceived; }
  int32_t IsAccessDenied() const { return m_bAccessDenied; }
  // Whether an address lies on the authorization origin.
  bool IsAuthorizationOrigin(const CString& url) const;

 private:
  void ParseTitle(const CString& title);
  CString CurrentAddress() const;

  YoutubeEndpoint m_authorization;
  HWND m_hNotifyWnd;
  CString m_strCode;
  int32_t m_bCodeReceived = 0;
  int32_t m_bAccessDenied = 0;
};
