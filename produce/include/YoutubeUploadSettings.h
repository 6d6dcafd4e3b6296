// The video site's upload settings, read from the editor's key: the OAuth client id and secret
// and the endpoints' host[:port] (port 443 when none is given). An absent value takes its default;
// a stored empty text is kept (an empty id or secret leaves the upload unconfigured).
//   YoutubeClientId, YoutubeClientSecret, YoutubeAuthHost (consent pages), YoutubeTokenHost,
//   YoutubeApiHost (upload and the scope), YoutubeWatchHost, FacebookShareHost, TwitterShareHost.
#pragma once

#include "AfxString.h"
#include "WinDef.h"

struct YoutubeEndpoint {
  CString strHost;   // the host name alone
  WORD nPort = 443;  // 443 unless the setting names another
  // "host" or "host:port" as the setting gave it, for Host headers and URLs.
  CString Authority() const;
  // "https://" + Authority().
  CString Origin() const;
  static YoutubeEndpoint Parse(const CString& hostAndPort);
};

struct YoutubeUploadSettings {
  CString strClientId;
  CString strClientSecret;
  YoutubeEndpoint auth;
  YoutubeEndpoint token;
  YoutubeEndpoint api;
  YoutubeEndpoint watch;
  YoutubeEndpoint facebook;
  YoutubeEndpoint twitter;

  bool IsConfigured() const { return !strClientId.IsEmpty() && !strClientSecret.IsEmpty(); }

  static YoutubeUploadSettings Defaults();
  // The values under root\keyName (the editor's key); defaults where absent.
  static YoutubeUploadSettings Load(HKEY root, const CString& keyName);
};
