// CYoutubeUploader: sends a produced file to the video site. The sign-in code is exchanged for an
// access token, a resumable upload is started, the whole file goes out in one request body
// written in pieces of UPLOAD_CHUNK_SIZE bytes, and the answer's video id gives the watch link.
// Progress, cancellation checks and the one final result go through IUploadFileCallback. One
// object serves one upload, on the calling thread (the share task's); only the beginning of the
// upload request runs on a short-lived thread of its own, waited for at most 30 s.
// The client secret and the access token are never traced or shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ProduceJob.h"
#include "WinInet.h"
#include "YoutubeUploadSettings.h"

constexpr DWORD UPLOAD_CHUNK_SIZE = 10000;

class CYoutubeUploader {
 public:
  explicit CYoutubeUploader(YoutubeUploadSettings settings = YoutubeUploadSettings::Defaults());
  virtual ~CYoutubeUploader();
  CYoutubeUploader(const CYoutubeUploader&) = delete;
  CYoutubeUploader& operator=(const CYoutubeUploader&) = delete;

  // Runs one upload; ends with one OnFinished call when a callback is given. True on success.
  bool UploadFile(YoutubeUploadInfo info, IUploadFileCallback* callback);
  const UploadResult& GetResult() const { return m_result; }

  // The consent page's address for the settings (the sign-in dialog navigates to it).
  static CString ConsentUrl(const YoutubeUploadSettings& settings);
  // Pieces of the requests, exposed for their own checks.
  static std::string FormEncode(const std::string& value);
  static std::string JsonString(const std::string& value);
  static std::vector<std::string> KeywordTags(const std::string& keywords);

 protected:
  // A message box on the calling thread, waiting for the user (the share-page failures).
  virtual void ShowMessage(const CString& text);
  // Opens a page this object built in the default browser.
  virtual void OpenPage(const CString& url);
  // The pause between opening the two share pages.
  virtual void PauseBetweenPages();

 private:
  bool PrepareUpload();
  bool RequestAccessToken();
  bool StartResumableUpload();
  bool Upload();
  bool ReadChunk(uint64_t offset, std::vector<char>& piece);
  void ReportProgress(uint64_t offset);
  bool IsCancelled();
  // Records the first failure; always false.
  bool SetResult(int32_t code, const CString& text);
  // Opens the internet handle, the connection and a POST request with the common flags.
  bool OpenRequest(const YoutubeEndpoint& endpoint, LPCWSTR agent, const CString& target);
  // HttpSendRequestExW, the body in pieces, HttpEndRequestW; false when a piece is not written
  // whole or the request does not end (`begun` tells the two apart).
  bool SendBody(const std::string& body, bool* begun);
  CString QueryText(DWORD level);
  std::string ReadAnswer(DWORD pieceSize, bool checkCancel, bool* cancelled);
  void CloseHandles();
  void CloseFile();
  void OpenSharePages();

  YoutubeUploadSettings m_settings;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  uint64_t m_nFileLength = 0;
  std::string m_strCode;
  std::string m_strTitle;
  std::string m_strDescription;
  std::string m_strCategoryId;
  std::string m_strKeywords;
  CString m_strFilePath;
  int32_t m_bPrivate = 0;
  int32_t m_bFacebook = 0;
  int32_t m_bTwitter = 0;
  std::string m_strAccessToken;
  std::string m_strUploadUrl;
  CString m_strWatchLink;
  IUploadFileCallback* m_pCallback = nullptr;
  UploadResult m_result;
  bool m_bResultSet = false;
  YoutubeUploadInfo m_info;
  HINTERNET m_hInternet = nullptr;
  HINTERNET m_hConnect = nullptr;
  HINTERNET m_hRequest = nullptr;
};
