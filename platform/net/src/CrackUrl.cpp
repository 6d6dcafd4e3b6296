// InternetCrackUrlW: splitting a URL into its parts, into the caller's buffers or in place.
#include <string>

#include "NetPrivate.h"
#include "WinBase.h"
#include "WinInet.h"

namespace {

// Offsets count UTF-16 units from the start of the URL, so the same numbers serve both the local
// copy and the caller's own text.
struct SPart {
  size_t start = 0;
  size_t length = 0;
  bool present = false;
};

// Matches without regard to case. A name outside the table is not an error: the caller carries on
// with INTERNET_SCHEME_UNKNOWN, which has no default port and may have an empty host.
INTERNET_SCHEME SchemeOf(const std::u16string& scheme) {
  static const struct {
    const char16_t* name;
    INTERNET_SCHEME scheme;
  } known[] = {{u"ftp", INTERNET_SCHEME_FTP},       {u"gopher", INTERNET_SCHEME_GOPHER},
               {u"http", INTERNET_SCHEME_HTTP},     {u"https", INTERNET_SCHEME_HTTPS},
               {u"file", INTERNET_SCHEME_FILE},     {u"news", INTERNET_SCHEME_NEWS},
               {u"mailto", INTERNET_SCHEME_MAILTO}, {u"socks", INTERNET_SCHEME_SOCKS},
               {u"javascript", INTERNET_SCHEME_JAVASCRIPT}, {u"vbscript", INTERNET_SCHEME_VBSCRIPT},
               {u"res", INTERNET_SCHEME_RES}};
  for (const auto& k : known) {
    if (NetEqualsNoCase(scheme, k.name)) return k.scheme;
  }
  return INTERNET_SCHEME_UNKNOWN;
}

INTERNET_PORT DefaultPort(INTERNET_SCHEME scheme) {
  switch (scheme) {
    case INTERNET_SCHEME_FTP: return INTERNET_DEFAULT_FTP_PORT;
    case INTERNET_SCHEME_HTTP: return INTERNET_DEFAULT_HTTP_PORT;
    case INTERNET_SCHEME_HTTPS: return INTERNET_DEFAULT_HTTPS_PORT;
    case INTERNET_SCHEME_GOPHER: return 70;
    case INTERNET_SCHEME_SOCKS: return 1080;
    default: return INTERNET_INVALID_PORT_NUMBER;
  }
}

// Returns -1 for a character that is no hex digit, which Decode uses to recognise a broken escape.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// %xx escapes of UTF-8 bytes back to text; a broken escape stays as it is.
std::u16string Decode(const std::u16string& text) {
  // Bytes are gathered first and converted once at the end, because one character may span several
  // escapes: "%C3%A9" is two bytes but a single "é".
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    int hi, lo;
    // The length test comes first so that neither digit is read past the end; "%4" at the end of
    // the text is copied literally. Decoded output is not scanned again, so "%2541" becomes "%41".
    if (text[i] == u'%' && i + 2 < text.size() && (hi = HexValue(text[i + 1])) >= 0 && (lo = HexValue(text[i + 2])) >= 0) {
      bytes += (char)(hi * 16 + lo);
      i += 2;
    } else {
      bytes += NetUtf8(std::u16string(1, text[i]));
    }
  }
  return NetUtf16(bytes);
}

// Fills one part by the buffer rules; false (with the last error set) when a buffer is too small.
bool Fill(const std::u16string& url, LPCWSTR original, const SPart& part, bool decode, LPWSTR* buffer,
          DWORD* length) {
  if (*buffer == nullptr && *length == 0) return true;
  // In-place result: the incoming length only acts as a request and is overwritten. The text is
  // neither terminated nor decoded, so the caller must rely on the length and keep its URL alive.
  if (*buffer == nullptr) {
    *buffer = part.present ? const_cast<LPWSTR>(original) + part.start : nullptr;
    *length = (DWORD)part.length;
    return true;
  }
  std::u16string text = url.substr(part.start, part.length);
  if (decode) text = Decode(text);
  // Measured after decoding, with one unit for the terminator. A 4-unit host needs a length of 5:
  // with less, 5 is reported back; on success the length becomes 4.
  if (text.size() + 1 > *length) {
    *length = (DWORD)text.size() + 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::copy(text.begin(), text.end(), *buffer);
  (*buffer)[text.size()] = 0;
  *length = (DWORD)text.size();
  return true;
}

}  // namespace

BOOL WINAPI InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTSW c) {
  if (!lpszUrl || !c || c->dwStructSize != sizeof(URL_COMPONENTSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // In-place parts point into the caller's URL; copies come from this one.
  std::u16string url = dwUrlLength ? std::u16string(lpszUrl, dwUrlLength) : std::u16string(lpszUrl);
  size_t colon = url.find(u':');
  bool schemeOk = colon != std::u16string::npos && colon > 0;
  // The first character must be a letter; digits, '+', '-' and '.' are accepted after it.
  // "localhost:80/x" therefore passes as an unknown scheme "localhost" with the path "80/x".
  for (size_t i = 0; schemeOk && i < colon; ++i) {
    char16_t ch = url[i];
    bool letter = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
    bool other = (ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' || ch == u'.';
    if (!letter && !(i > 0 && other)) schemeOk = false;
  }
  if (!schemeOk) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  SPart scheme{0, colon, true}, user, password, host, path, extra;
  INTERNET_SCHEME kind = SchemeOf(url.substr(0, colon));
  INTERNET_PORT port = DefaultPort(kind);
  size_t pos = colon + 1;
  // Without "//" there is no user, host or port to split, and the empty-host check is not reached:
  // "mailto:a@b" puts "a@b" in the path.
  if (url.compare(pos, 2, u"//") == 0) {
    pos += 2;
    size_t end = url.find_first_of(u"/?#", pos);
    if (end == std::u16string::npos) end = url.size();
    // The last '@' before the path ends the credentials, so a password may itself contain '@'. The
    // first ':' ends the user name, so a password may contain that too.
    size_t at = url.rfind(u'@', end == 0 ? 0 : end - 1);
    size_t hostStart = pos;
    if (at != std::u16string::npos && at >= pos && at < end) {
      size_t sep = url.find(u':', pos);
      if (sep != std::u16string::npos && sep < at) {
        user = {pos, sep - pos, true};
        password = {sep + 1, at - sep - 1, true};
      } else {
        user = {pos, at - pos, true};
      }
      hostStart = at + 1;
    }
    size_t hostEnd = end, portStart = std::u16string::npos;
    // A bracketed host holds colons of its own, so the port is looked for only after the ']'.
    // "[::1]:8080" gives the host "::1", without brackets, and port 8080.
    if (hostStart < end && url[hostStart] == u'[') {
      size_t close = url.find(u']', hostStart);
      if (close == std::u16string::npos || close >= end) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      host = {hostStart + 1, close - hostStart - 1, true};
      if (close + 1 < end && url[close + 1] == u':') portStart = close + 2;
    } else {
      size_t sep = url.find(u':', hostStart);
      if (sep != std::u16string::npos && sep < end) {
        hostEnd = sep;
        portStart = sep + 1;
      }
      host = {hostStart, hostEnd - hostStart, true};
    }
    if (portStart != std::u16string::npos) {
      if (portStart >= end) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      unsigned value = 0;
      for (size_t i = portStart; i < end; ++i) {
        // Checking the range after each digit keeps the value small enough never to overflow,
        // however many digits follow.
        if (url[i] < u'0' || url[i] > u'9' || (value = value * 10 + (url[i] - u'0')) > 65535) {
          SetLastError(ERROR_INTERNET_INVALID_URL);
          return FALSE;
        }
      }
      port = (INTERNET_PORT)value;
    }
    if (host.length == 0 && kind != INTERNET_SCHEME_FILE && kind != INTERNET_SCHEME_UNKNOWN) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    pos = end;
  }
  // Whichever of '?' and '#' comes first starts the extra information, which runs to the end of
  // the URL, so a query and its fragment stay together. Both parts count as present even when
  // empty.
  size_t extraStart = url.find_first_of(u"?#", pos);
  if (extraStart == std::u16string::npos) extraStart = url.size();
  path = {pos, extraStart - pos, true};
  extra = {extraStart, url.size() - extraStart, true};

  bool decode = (dwFlags & ICU_DECODE) != 0;
  // Results are written only once the whole URL has been parsed. A buffer that is too small stops
  // the filling there, leaving the scheme number, the port and the earlier parts already set.
  c->nScheme = kind;
  c->nPort = port;
  if (!Fill(url, lpszUrl, scheme, false, &c->lpszScheme, &c->dwSchemeLength)) return FALSE;
  if (!Fill(url, lpszUrl, host, decode, &c->lpszHostName, &c->dwHostNameLength)) return FALSE;
  if (!Fill(url, lpszUrl, user, decode, &c->lpszUserName, &c->dwUserNameLength)) return FALSE;
  if (!Fill(url, lpszUrl, password, decode, &c->lpszPassword, &c->dwPasswordLength)) return FALSE;
  if (!Fill(url, lpszUrl, path, decode, &c->lpszUrlPath, &c->dwUrlPathLength)) return FALSE;
  if (!Fill(url, lpszUrl, extra, decode, &c->lpszExtraInfo, &c->dwExtraInfoLength)) return FALSE;
  return TRUE;
}
