// The produce wizard's result and what the render and the upload work from.
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "ProduceParameters.h"

// What the render needs: container, codecs, output path, frame rate (text), channels, bitrates
// (kbit/s), sample rate and frame size, in the document's produce record.
using ProduceSettings = ProduceParameters;

// What the upload needs; the upload page fills all but the file path.
struct YoutubeUploadInfo {
  CString strCode;  // the sign-in dialog's authorization code
  CString strTitle;
  CString strDescription;
  CString strCategoryId;
  CString strKeywords;
  CString strFilePath;
  int32_t bPrivate = 0;
  int32_t bShareFacebook = 0;
  int32_t bShareTwitter = 0;
};

enum ProduceJobKind : int32_t {
  ProduceJobFile = 0,          // produce a file
  ProduceJobFileAndUpload = 1  // produce a file and upload it
};

struct ProduceJob {
  int32_t nKind = ProduceJobFile;
  ProduceSettings settings;
  YoutubeUploadInfo uploadInfo;  // empty for a file-only job
};

// The upload's final result: status 0 success, 1 failure; on failure a code (11: cancelled) and
// its text; the watch-page link, empty when none was found.
struct UploadResult {
  int32_t nStatus = 0;
  int32_t nCode = 0;
  CString strText;
  CString strLink;
};

// What the uploader reports to, on the share task's thread.
class IUploadFileCallback {
 public:
  virtual void OnProgress(uint32_t percent) = 0;
  virtual bool ShouldContinue() = 0;
  virtual void OnFinished(const UploadResult* result) = 0;

 protected:
  ~IUploadFileCallback() = default;
};

// The leading integer of a text: leading blanks and a sign, then digits up to the first other
// character; 0 without digits ("N/A" 0, "29.97" 29).
int32_t ProduceLeadingInteger(const CString& text);
// 6 for "5.1" (any case), else the leading integer.
int32_t ProduceChannelCount(const CString& text);
