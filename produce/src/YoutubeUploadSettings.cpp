/*
 * Supplies the OAuth client values and the server endpoints for sign-in, upload, watch links and
 * sharing. Each value comes from the registry if it is stored there and otherwise from the
 * defaults below. Host texts pass through YoutubeEndpoint::Parse, which splits off an optional
 * port; Authority and Origin put the two together again for headers and URLs.
 */
#include "YoutubeUploadSettings.h"

#include "DualRegKey.h"

namespace {

struct SSettingValue {
  LPCWSTR name;
  LPCWSTR defaultText;
};

// The one place the defaults live.
const SSettingValue kClientId = {u"YoutubeClientId", u"715209468153-x9tn3wq7zkce2rpy5mgh4sf6vuj0lbdo.apps.googleusercontent.com"};
const SSettingValue kClientSecret = {u"YoutubeClientSecret", u"Zw8mRk3VpLx0NbQe7HyTc5Gu"};
const SSettingValue kAuthHost = {u"YoutubeAuthHost", u"accounts.google.com"};
const SSettingValue kTokenHost = {u"YoutubeTokenHost", u"accounts.google.com"};
const SSettingValue kApiHost = {u"YoutubeApiHost", u"www.googleapis.com"};
const SSettingValue kWatchHost = {u"YoutubeWatchHost", u"www.youtube.com"};
const SSettingValue kFacebookHost = {u"FacebookShareHost", u"www.facebook.com"};
const SSettingValue kTwitterHost = {u"TwitterShareHost", u"twitter.com"};

CString Read(CDualRegKey* key, const SSettingValue& value) {
  if (key == nullptr) return value.defaultText;
  DWORD size = 0;
  BYTE* data = key->QueryString(value.name, &size);
  // Only a null result selects the default; stored data that is an empty string stays empty. The
  // array belongs to this function, which frees it once the text is copied.
  CString text = data != nullptr ? CString(reinterpret_cast<const WCHAR*>(data)) : CString(value.defaultText);
  delete[] data;
  return text;
}

YoutubeUploadSettings ReadAll(CDualRegKey* key) {
  YoutubeUploadSettings settings;
  settings.strClientId = Read(key, kClientId);
  settings.strClientSecret = Read(key, kClientSecret);
  settings.auth = YoutubeEndpoint::Parse(Read(key, kAuthHost));
  settings.token = YoutubeEndpoint::Parse(Read(key, kTokenHost));
  settings.api = YoutubeEndpoint::Parse(Read(key, kApiHost));
  settings.watch = YoutubeEndpoint::Parse(Read(key, kWatchHost));
  settings.facebook = YoutubeEndpoint::Parse(Read(key, kFacebookHost));
  settings.twitter = YoutubeEndpoint::Parse(Read(key, kTwitterHost));
  return settings;
}

}  // namespace

CString YoutubeEndpoint::Authority() const {
  // 443 is the HTTPS default and is left out, so that origins compare equal to URLs written
  // without a port.
  if (nPort == 443) return strHost;
  CString text;
  text.Format(u"%s:%u", strHost.GetString(), static_cast<unsigned>(nPort));
  return text;
}

CString YoutubeEndpoint::Origin() const { return u"https://" + Authority(); }

YoutubeEndpoint YoutubeEndpoint::Parse(const CString& hostAndPort) {
  YoutubeEndpoint endpoint;
  CString text = hostAndPort;
  text.Trim();
  const int colon = text.ReverseFind(u':');
  endpoint.strHost = text;
  if (colon > 0) {
    const CString digits = text.Mid(colon + 1);
    unsigned long port = 0;
    // Five digits at most keep the sum below 100000, so it cannot overflow. "host:8443" gives host
    // and 8443; "host:99999" fails the range check below, and the whole text stays the host name
    // with the port untouched.
    bool numeric = !digits.IsEmpty() && digits.GetLength() <= 5;
    for (int i = 0; numeric && i < digits.GetLength(); ++i) {
      if (digits[i] < u'0' || digits[i] > u'9') numeric = false;
      else port = port * 10 + static_cast<unsigned long>(digits[i] - u'0');
    }
    if (numeric && port > 0 && port <= 65535) {
      endpoint.strHost = text.Left(colon);
      endpoint.nPort = static_cast<WORD>(port);
    }
  }
  return endpoint;
}

YoutubeUploadSettings YoutubeUploadSettings::Defaults() { return ReadAll(nullptr); }

YoutubeUploadSettings YoutubeUploadSettings::Load(HKEY root, const CString& keyName) {
  CDualRegKey key;
  // A key that cannot be opened, such as one not yet created, means defaults throughout.
  if (key.OpenReadOnly(root, keyName) != ERROR_SUCCESS) return Defaults();
  return ReadAll(&key);
}
