/*
 * Uploads one video file to YouTube over WinINet and optionally opens share pages for it.
 * UploadFile resets the state and calls Upload; PrepareUpload opens the file, trades the
 * authorization code for an access token and registers the video's metadata, which yields the
 * upload address. Upload then sends the file in chunks to that address and builds the watch link
 * from the answer. The steps share one set of internet handles and one file handle, and each step
 * relies on what the one before it stored. A failing step records its reason through SetResult and
 * returns false up the chain.
 */
#include "YoutubeUploader.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ProduceHelpers.h"
#include "ShellAPI.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinUser.h"

namespace {

// Sent both in the consent URL and in the token request, since OAuth requires the two to match.
// With this value no redirect takes place: the code is shown in the browser, where the login
// dialog picks it up from the page title.
const char kRedirectUri[] = "urn:ietf:wg:oauth:2.0:oob";
const char16_t kTokenPath[] = u"/o/oauth2/token";
const char16_t kUploadPath[] = u"/upload/youtube/v3/videos?uploadType=resumable&part=snippet,status,contentDetails";
const char16_t kUploadAgent[] = u"Mozilla/4.0 (compatible; MSIE 5.0; Windows NT 5.0)";
// Shared by all requests here. INTERNET_FLAG_SECURE selects HTTPS whatever the port, which matters
// because the endpoints may carry a custom one.
const DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                            INTERNET_FLAG_NO_UI | INTERNET_FLAG_SECURE;
// Limits only the beginning of the file request, not the transfer that follows.
const DWORD kBeginWaitMs = 30000;

CString GeneralText(LPCWSTR key, LPCWSTR defaultText) { return produce::Text(u"UploadGeneralMsg", key, defaultText); }
CString InternetErrorText() { return GeneralText(u"IDS_UPLOAD_MSG_INTERNET_ERROR", u"Internet Connection Error."); }

std::string Utf8(const CString& text) { return Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }
CString Wide(const std::string& text) { return CString(Utf8ToUtf16(text).c_str()); }

// Percent-encoding of a URL query value (space as %20).
std::string UrlEncode(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned so that UTF-8 bytes above 0x7F stay positive and c >> 4 indexes the table
  // within 0 to 15. The two bytes C3 A9 become %C3%A9.
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The text between the first two double quotes after `from`; empty when there are not two.
std::string QuotedAfter(const std::string& text, size_t from) {
  const size_t open = text.find('"', from);
  if (open == std::string::npos) return {};
  const size_t close = text.find('"', open + 1);
  if (close == std::string::npos) return {};
  // For the text : "abc" the quotes stand at 2 and 6, so three characters are taken from position
  // 3.
  return text.substr(open + 1, close - open - 1);
}

// The upload request's beginning, shared with its thread: it lives until both sides let go, so
// a thread that outlasts the wait still finds its request description.
struct SBeginRecord {
  HINTERNET hRequest = nullptr;
  INTERNET_BUFFERSW buffers{};
  BOOL bBegun = FALSE;
};

DWORD WINAPI UploadBeginThread(LPVOID parameter) {
  // Takes ownership of the heap-allocated shared_ptr passed as parameter, so the thread's share of
  // the record is released when this function returns.
  std::unique_ptr<std::shared_ptr<SBeginRecord>> held(static_cast<std::shared_ptr<SBeginRecord>*>(parameter));
  SBeginRecord& record = **held;
  record.bBegun = HttpSendRequestExW(record.hRequest, &record.buffers, nullptr, HSR_INITIATE, 0);
  return 0;
}

}  // namespace

CYoutubeUploader::CYoutubeUploader(YoutubeUploadSettings settings) : m_settings(std::move(settings)) {}

CYoutubeUploader::~CYoutubeUploader() {
  CloseHandles();
  CloseFile();
}

std::string CYoutubeUploader::FormEncode(const std::string& value) {
  std::string out = UrlEncode(value);
  // Form bodies write a space as '+'.
  std::string form;
  // A "%20" found here can only come from a space, because a percent sign in the input has already
  // become "%25". So "a b" turns into "a+b", while a literal "%20" stays "%2520".
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "%20") == 0) {
      form += '+';
      i += 2;
    } else {
      form += out[i];
    }
  }
  return form;
}

std::string CYoutubeUploader::JsonString(const std::string& value) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Splits at commas and drops empty parts: "a,,b" gives "a" and "b". Spaces are kept, so "a, b"
// gives "a" and " b". Without keywords the list holds one empty string, so callers get at least
// one element.
std::vector<std::string> CYoutubeUploader::KeywordTags(const std::string& keywords) {
  std::vector<std::string> tags;
  size_t start = 0;
  while (start <= keywords.size()) {
    size_t comma = keywords.find(',', start);
    if (comma == std::string::npos) comma = keywords.size();
    if (comma > start) tags.push_back(keywords.substr(start, comma - start));
    start = comma + 1;
  }
  if (tags.empty()) tags.emplace_back();
  return tags;
}

// The first step of the sign-in, loaded by the login dialog. The client id is the one part that is
// percent-encoded here.
CString CYoutubeUploader::ConsentUrl(const YoutubeUploadSettings& settings) {
  return settings.auth.Origin() + u"/o/oauth2/auth?scope=" + settings.api.Origin() + u"/auth/youtube" +
         u"&redirect_uri=" + Wide(kRedirectUri) + u"&response_type=code&client_id=" +
         Wide(UrlEncode(Utf8(settings.strClientId)));
}

bool CYoutubeUploader::UploadFile(YoutubeUploadInfo info, IUploadFileCallback* callback) {
  // One object can run several uploads in turn, so everything left by the previous run is cleared
  // first, including the flag that locks the result.
  CloseHandles();
  CloseFile();
  m_info = std::move(info);
  m_pCallback = callback;
  m_nFileLength = 0;
  m_strAccessToken.clear();
  m_strUploadUrl.clear();
  m_strWatchLink.Empty();
  m_result = UploadResult();
  m_bResultSet = false;

  // Carried whole: the page's typing limits bound what the user enters.
  m_strCode = Utf8(m_info.strCode);
  m_strTitle = Utf8(m_info.strTitle);
  m_strDescription = Utf8(m_info.strDescription);
  m_strCategoryId = Utf8(m_info.strCategoryId);
  m_strKeywords = Utf8(m_info.strKeywords);
  m_bPrivate = m_info.bPrivate;
  m_bFacebook = m_info.bShareFacebook;
  m_bTwitter = m_info.bShareTwitter;
  m_strFilePath = m_info.strFilePath;

  const bool succeeded = Upload();
  CloseHandles();
  CloseFile();
  if (succeeded) {
    m_result.nStatus = 0;
    m_result.nCode = 0;
    m_result.strText.Empty();
    m_result.strLink = m_strWatchLink;
  }
  // Called once for each upload, on success and on failure, after the handles and the file are
  // closed. The result is a member of this object, so the pointer lasts no longer than the
  // uploader.
  if (m_pCallback != nullptr) m_pCallback->OnFinished(&m_result);
  return succeeded;
}

// Keeps the first failure and ignores later ones, so the cause nearest the fault is the one
// reported. It returns false in both cases, which lets callers write "return SetResult(...)".
bool CYoutubeUploader::SetResult(int32_t code, const CString& text) {
  if (!m_bResultSet) {
    m_bResultSet = true;
    m_result.nStatus = 1;
    m_result.nCode = code;
    m_result.strText = text;
    m_result.strLink.Empty();
  }
  return false;
}

// Without a callback nothing can cancel the upload.
bool CYoutubeUploader::IsCancelled() { return m_pCallback != nullptr && !m_pCallback->ShouldContinue(); }

void CYoutubeUploader::ReportProgress(uint64_t offset) {
  if (m_pCallback == nullptr || m_nFileLength == 0) return;
  // Rounds to the nearest whole percent: offset 1 of 8 is 12.5, which becomes 13. The check above
  // prevents a division by zero for an empty file.
  const double percent = std::floor(static_cast<double>(offset) * 100.0 / static_cast<double>(m_nFileLength) + 0.5);
  m_pCallback->OnProgress(static_cast<uint32_t>(percent));
}

void CYoutubeUploader::CloseHandles() {
  // Children are closed before their parents: request, connection, session. Nulling each one makes
  // repeated calls harmless.
  for (HINTERNET* handle : {&m_hRequest, &m_hConnect, &m_hInternet}) {
    if (*handle != nullptr) InternetCloseHandle(*handle);
    *handle = nullptr;
  }
}

void CYoutubeUploader::CloseFile() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

void CYoutubeUploader::ShowMessage(const CString& text) {
  ::MessageBoxW(nullptr, text, GetProduceAppName(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void CYoutubeUploader::OpenPage(const CString& url) {
  ::ShellExecuteW(nullptr, u"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

void CYoutubeUploader::PauseBetweenPages() { ::Sleep(2000); }

bool CYoutubeUploader::PrepareUpload() {
  // Sharing for reading only keeps others from opening the file for writing meanwhile, so the
  // length measured below holds until the last chunk.
  m_hFile = CreateFileW(m_strFilePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  LARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  if (m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_hFile, &size) ||
      !SetFilePointerEx(m_hFile, zero, nullptr, FILE_BEGIN)) {
    // Read before CloseFile, whose CloseHandle call could overwrite it.
    const DWORD error = GetLastError();
    CloseFile();
    WCHAR text[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512, nullptr);
    CString message(text);
    // System messages end with a line break.
    message.TrimRight();
    return SetResult(10, message);
  }
  // This length goes into the headers of both upload requests and sets the limits of the chunks,
  // so it must be known before either is sent.
  m_nFileLength = static_cast<uint64_t>(size.QuadPart);
  if (IsCancelled()) return SetResult(11, GeneralText(u"IDS_UPLOAD_MSG_CANCELLED", u"User Cancelled."));
  if (!RequestAccessToken()) return false;
  // A sign-in that gave no token fails as such, before the channel is asked for.
  if (m_strAccessToken.empty()) return SetResult(9, GeneralText(u"IDS_UPLOAD_MSG_AUTH_FAILED", u"Authenticate Failed."));
  if (IsCancelled()) return SetResult(11, GeneralText(u"IDS_UPLOAD_MSG_CANCELLED", u"User Cancelled."));
  if (!StartResumableUpload()) return false;
  if (m_strAccessToken.empty()) return SetResult(9, GeneralText(u"IDS_UPLOAD_MSG_AUTH_FAILED", u"Authenticate Failed."));
  return true;
}

// Opens session, connection and request for a POST, replacing the handles held before. On failure
// the handles opened so far stay in the members until the next CloseHandles. The request is not
// sent yet, so the caller can still add headers.
bool CYoutubeUploader::OpenRequest(const YoutubeEndpoint& endpoint, LPCWSTR agent, const CString& target) {
  CloseHandles();
  m_hInternet = InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (m_hInternet == nullptr) return false;
  m_hConnect = InternetConnectW(m_hInternet, endpoint.strHost, endpoint.nPort, nullptr, nullptr,
                                INTERNET_SERVICE_HTTP, 0, 0);
  if (m_hConnect == nullptr) return false;
  m_hRequest = HttpOpenRequestW(m_hConnect, u"POST", target, u"HTTP/1.1", nullptr, nullptr, kRequestFlags, 0);
  return m_hRequest != nullptr;
}

// Sends a whole body and completes the request, after which status and answer can be read. *begun
// tells callers where a failure happened: false means the request never started, true means that
// writing or completing it failed. They choose the error code and text by it.
bool CYoutubeUploader::SendBody(const std::string& body, bool* begun) {
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof(buffers);
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  *begun = HttpSendRequestExW(m_hRequest, &buffers, nullptr, HSR_INITIATE, 0) != FALSE;
  if (!*begun) return false;
  for (size_t offset = 0; offset < body.size(); offset += UPLOAD_CHUNK_SIZE) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(UPLOAD_CHUNK_SIZE, body.size() - offset));
    DWORD written = 0;
    if (!InternetWriteFile(m_hRequest, body.data() + offset, piece, &written) || written != piece) return false;
  }
  return HttpEndRequestW(m_hRequest, nullptr, 0, 0) != FALSE;
}

CString CYoutubeUploader::QueryText(DWORD level) {
  DWORD size = 0;
  // The first call passes no buffer and is expected to fail, reporting the needed size in bytes.
  // For "200" that is 8 with the terminator, which gives a buffer of 5 characters. A missing
  // header ends as an empty string.
  HttpQueryInfoW(m_hRequest, level, nullptr, &size, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return CString();
  std::u16string buffer(size / sizeof(char16_t) + 1, u'\0');
  if (!HttpQueryInfoW(m_hRequest, level, buffer.data(), &size, nullptr)) return CString();
  return CString(buffer.c_str());
}

// Collects the answer until the connection has no more data. A pieceSize of 0 reads whatever is
// available each time; another value reads in pieces of that size. A read error also ends the
// loop, and what has arrived so far is returned. *cancelled is only ever set to true, so the
// caller must initialize it.
std::string CYoutubeUploader::ReadAnswer(DWORD pieceSize, bool checkCancel, bool* cancelled) {
  std::string answer;
  std::vector<char> piece;
  for (;;) {
    DWORD wanted = pieceSize;
    if (wanted == 0) {
      // As much as the connection has ready.
      if (!InternetQueryDataAvailable(m_hRequest, &wanted, 0, 0) || wanted == 0) break;
    }
    piece.resize(wanted);
    DWORD read = 0;
    if (!InternetReadFile(m_hRequest, piece.data(), wanted, &read) || read == 0) break;
    answer.append(piece.data(), read);
    if (checkCancel && IsCancelled()) {
      *cancelled = true;
      break;
    }
  }
  return answer;
}

bool CYoutubeUploader::RequestAccessToken() {
  // Every value form-encoded, so a code taken from a page title cannot add fields.
  const std::string body = "code=" + FormEncode(m_strCode) + "&client_id=" + FormEncode(Utf8(m_settings.strClientId)) +
                           "&client_secret=" + FormEncode(Utf8(m_settings.strClientSecret)) +
                           "&redirect_uri=" + FormEncode(kRedirectUri) + "&grant_type=authorization_code";
  if (!OpenRequest(m_settings.token, nullptr, kTokenPath)) return SetResult(2, InternetErrorText());
  CString headers;
  headers.Format(u"Host: %s\r\nContent-Length: %u\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                 m_settings.token.Authority().GetString(), static_cast<unsigned>(body.size()));
  if (!HttpAddRequestHeadersW(m_hRequest, headers, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
    return SetResult(2, InternetErrorText());
  bool begun = false;
  if (!SendBody(body, &begun)) return SetResult(2, begun ? CString(u"Invalid Request Param.") : InternetErrorText());
  if (QueryText(HTTP_QUERY_STATUS_CODE) != u"200") return SetResult(2, u"Invalid Request Param.");
  bool cancelled = false;
  const std::string answer = ReadAnswer(511, false, &cancelled);
  const size_t key = answer.find("\"access_token\"");
  // 14 is the length of "access_token" with its quotes, so the search starts behind the key and
  // the next quoted text is the value. An answer without the key leaves the token empty, which
  // PrepareUpload turns into code 9.
  m_strAccessToken = key == std::string::npos ? std::string() : QuotedAfter(answer, key + 14);
  CloseHandles();
  return true;
}

bool CYoutubeUploader::StartResumableUpload() {
  std::string tags;
  // JsonString returns at least two quotes, so tags is empty only before the first element and the
  // commas fall between elements. Keywords cat,dog give "cat","dog".
  for (const std::string& tag : KeywordTags(m_strKeywords)) tags += (tags.empty() ? "" : ",") + JsonString(tag);
  const std::string body = "{\"snippet\":{\"title\":" + JsonString(m_strTitle) +
                           ",\"description\":" + JsonString(m_strDescription) + ",\"tags\":[" + tags +
                           "],\"categoryId\":" + JsonString(m_strCategoryId) + "},\"status\":{\"privacyStatus\":" +
                           JsonString(m_bPrivate ? "private" : "public") + "}}\r\n";
  if (!OpenRequest(m_settings.api, nullptr, kUploadPath)) return SetResult(2, InternetErrorText());
  CString headers;
  headers.Format(u"Host: %s\r\nAuthorization: Bearer %s\r\nContent-Length: %u\r\n"
                 u"Content-Type: application/json; charset=utf-8\r\nx-upload-content-length: %I64u\r\n"
                 u"X-Upload-Content-Type: video/*\r\n",
                 m_settings.api.Authority().GetString(), Wide(m_strAccessToken).GetString(),
                 static_cast<unsigned>(body.size()), static_cast<unsigned long long>(m_nFileLength));
  if (!HttpAddRequestHeadersW(m_hRequest, headers, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
    return SetResult(2, InternetErrorText());
  const CString noChannel = produce::Text(u"UploadYoutube", u"IDS_PRODUCE_ERROR_NO_CHANNEL",
                                          u"You need to create a YouTube channel before you can upload videos.");
  bool begun = false;
  if (!SendBody(body, &begun)) return SetResult(begun ? 6 : 2, begun ? noChannel : InternetErrorText());
  // Once the request has begun, any status but 200 is reported as the missing channel with code 6;
  // a connection that fails earlier gives code 2.
  if (QueryText(HTTP_QUERY_STATUS_CODE) != u"200") return SetResult(6, noChannel);
  // The Location header holds the address for the file itself. It must be read before CloseHandles
  // ends the request.
  m_strUploadUrl = Utf8(QueryText(HTTP_QUERY_LOCATION));
  CloseHandles();
  return true;
}

// Reads the chunk at the given offset, at most UPLOAD_CHUNK_SIZE bytes. At the end of the file it
// succeeds with an empty piece; the comparison for left keeps the unsigned subtraction from
// wrapping. On failure the user sees a message and the result is set, so the caller just returns
// false.
bool CYoutubeUploader::ReadChunk(uint64_t offset, std::vector<char>& piece) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  const uint64_t left = offset < m_nFileLength ? m_nFileLength - offset : 0;
  piece.resize(static_cast<size_t>(std::min<uint64_t>(UPLOAD_CHUNK_SIZE, left)));
  DWORD read = 0;
  if (!SetFilePointerEx(m_hFile, position, nullptr, FILE_BEGIN) ||
      (!piece.empty() && !ReadFile(m_hFile, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr))) {
    CloseFile();
    ShowMessage(GeneralText(u"IDS_UPLOAD_ERROR_READ_FILE_ERROR", u"Read file failed!"));
    return SetResult(8, InternetErrorText());
  }
  piece.resize(read);
  return true;
}

bool CYoutubeUploader::Upload() {
  const CString cancelledText = GeneralText(u"IDS_UPLOAD_MSG_CANCELLED", u"User Cancelled.");
  if (!PrepareUpload()) return false;
  if (IsCancelled()) return SetResult(11, cancelledText);

  // Only an address on the API's own origin is followed; the token goes nowhere else.
  CString target;
  // The character after the origin must be a slash, a question mark or the end, otherwise a longer
  // host name that merely starts with the API host would match too. What remains, path and query,
  // is the request target, since the host comes from the connection.
  const std::string origin = Utf8(m_settings.api.Origin());
  if (m_strUploadUrl.compare(0, origin.size(), origin) == 0 &&
      (m_strUploadUrl.size() == origin.size() || m_strUploadUrl[origin.size()] == '/' ||
       m_strUploadUrl[origin.size()] == '?'))
    target = Wide(m_strUploadUrl.substr(origin.size()));

  CloseHandles();
  m_hInternet = InternetOpenW(kUploadAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (m_hInternet != nullptr)
    m_hConnect = InternetConnectW(m_hInternet, m_settings.api.strHost, m_settings.api.nPort, nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
  if (m_hConnect == nullptr) return SetResult(8, InternetErrorText());
  if (IsCancelled()) return SetResult(11, cancelledText);
  m_hRequest = HttpOpenRequestW(m_hConnect, u"POST", target, u"HTTP/1.1", nullptr, nullptr, kRequestFlags, 0);
  CString headers;
  headers.Format(u"Host: %s\r\nAuthorization: Bearer %s\r\nConnection: keep-alive\r\nContent-Length: %I64u\r\n"
                 u"Content-Type: video/*\r\n",
                 m_settings.api.Authority().GetString(), Wide(m_strAccessToken).GetString(),
                 static_cast<unsigned long long>(m_nFileLength));
  if (m_hRequest == nullptr ||
      !HttpAddRequestHeadersW(m_hRequest, headers, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
    return SetResult(8, InternetErrorText());

  auto record = std::make_shared<SBeginRecord>();
  record->hRequest = m_hRequest;
  record->buffers.dwStructSize = sizeof(INTERNET_BUFFERSW);
  // This field has 32 bits, so the value is capped here; the Content-Length header above carries
  // the full 64-bit length.
  record->buffers.dwBufferTotal = static_cast<DWORD>(std::min<uint64_t>(m_nFileLength, 0xFFFFFFFFu));
  // HttpSendRequestExW blocks, so it runs on its own thread and can be given a time limit. The
  // thread receives its own shared_ptr copy and deletes it.
  HANDLE thread = CreateThread(nullptr, 0, &UploadBeginThread, new std::shared_ptr<SBeginRecord>(record), 0, nullptr);
  if (thread == nullptr) return SetResult(8, InternetErrorText());
  const bool beganInTime = WaitForSingleObject(thread, kBeginWaitMs) == WAIT_OBJECT_0;
  if (!beganInTime) CloseHandles();  // ends the beginning under way
  // Returns at once if the thread ended in time. Otherwise it waits until the closed request has
  // made the blocked call return, so no thread is using the handles afterwards and bBegun can be
  // read.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (!beganInTime || !record->bBegun) return SetResult(8, InternetErrorText());
  if (IsCancelled()) return SetResult(11, cancelledText);

  std::vector<char> piece;
  // A piece shorter than UPLOAD_CHUNK_SIZE marks the end. A file of two chunks and 100 bytes is
  // sent as full, full, 100; one of exactly two chunks needs a third, empty piece to leave the
  // loop.
  for (uint64_t offset = 0;; offset += UPLOAD_CHUNK_SIZE) {
    if (!ReadChunk(offset, piece)) return false;
    DWORD written = 0;
    if (!InternetWriteFile(m_hRequest, piece.data(), static_cast<DWORD>(piece.size()), &written) ||
        written != piece.size()) {
      return SetResult(GetLastError() == ERROR_INTERNET_CONNECTION_ABORTED ? 13 : 8, InternetErrorText());
    }
    // Reports where the chunk just written starts, so the display trails by one chunk until the
    // last one reports the full length.
    ReportProgress(offset);
    if (piece.size() < UPLOAD_CHUNK_SIZE) {
      ReportProgress(m_nFileLength);
      if (!HttpEndRequestW(m_hRequest, nullptr, 0, 0)) return SetResult(8, InternetErrorText());
      break;
    }
    if (IsCancelled()) return SetResult(11, cancelledText);
  }
  // From here on the whole file has been sent; cancelling now only stops the wait for the answer.
  if (IsCancelled()) return SetResult(11, cancelledText);
  bool cancelled = false;
  const std::string bytes = ReadAnswer(0, true, &cancelled);
  if (cancelled) return SetResult(11, cancelledText);
  if (QueryText(HTTP_QUERY_STATUS_CODE) != u"200") return SetResult(5, u"No response.");
  CString answer;
  if (!bytes.empty()) {
    // The first call measures, the second converts. If nothing can be converted the answer stays
    // empty, and the upload still counts as successful but without a watch link.
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(length, 0)), u'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    answer = wide.c_str();
  }
  if (!answer.IsEmpty()) {
    m_strWatchLink.Empty();
    const std::string text = Utf8(answer);
    const size_t key = text.find("\"id\":");
    if (key != std::string::npos) {
      // The first quoted text after the colon, with or without a space before it.
      const std::string id = QuotedAfter(text, key + 5);
      // 5 is the length of "id": with its quotes and colon, so {"id": "abc"} gives abc.
      if (!id.empty()) m_strWatchLink = m_settings.watch.Origin() + u"/watch?v=" + Wide(UrlEncode(id));
    }
  }
  CloseHandles();
  // Released before the share pages, whose message boxes and pause would otherwise keep the file
  // open.
  CloseFile();
  OpenSharePages();
  return true;
}

void CYoutubeUploader::OpenSharePages() {
  const std::string link = Utf8(m_strWatchLink);
  if (m_bFacebook) {
    if (link.empty()) ShowMessage(GeneralText(u"IDS_SHARE_FACEBOOK_FAILED", u"Failed to share video to Facebook!"));
    OpenPage(m_settings.facebook.Origin() + u"/sharer/sharer.php?u=" + Wide(UrlEncode(link)) + u"&t=" +
             Wide(UrlEncode(m_strTitle)));
  }
  if (m_bTwitter) {
    if (link.empty()) ShowMessage(GeneralText(u"IDS_SHARE_TWITTER_FAILED", u"Failed to share video to Twitter!"));
    // The pause is needed only when the Facebook page has just been opened.
    if (m_bFacebook) PauseBetweenPages();
    // Title and link are joined by a carriage return and encoded as one value, so "My clip" starts
    // it as My%20clip%0D.
    OpenPage(m_settings.twitter.Origin() + u"/?status=" + Wide(UrlEncode(m_strTitle + "\r" + link)));
  }
}
