// CMediaInfo: one media file of the media bin. Only what the project model uses so far (its id,
// path, file name, kind and state); probing, thumbnails, drawing and saving come with the media bin.
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "windows.h"

// Progress of a project load: (context, text, percent).
typedef void (*MediaLoadProgressCallback)(void* context, LPCWSTR text, int percent);

class CMediaInfo {
 public:
  explicit CMediaInfo(const CString& fullPath);
  virtual ~CMediaInfo() = default;
  CMediaInfo(const CMediaInfo&) = delete;
  CMediaInfo& operator=(const CMediaInfo&) = delete;

  int32_t GetMediaId() const { return m_nMediaId; }
  void SetMediaId(int32_t id) { m_nMediaId = id; }
  int32_t GetState() const { return m_nState; }
  void SetState(int32_t state) { m_nState = state; }
  // 1 video, 2 audio, 3 image; 0 in the base.
  int32_t GetType() const { return m_nMediaType; }
  CString GetFilePath() const { return m_strPath; }
  CString GetFileName() const { return m_strFileName; }
  double GetDuration() const { return m_dDuration; }

 protected:
  int32_t m_nMediaId = -1;
  CString m_strPath;
  CString m_strFileName;
  double m_dDuration = 0;
  int32_t m_nMediaType = 0;
  int32_t m_nState = 0;
};
