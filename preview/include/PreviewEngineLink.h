// CPreviewEngineLink: the preview's way into the video engine. For now only the one-frame decode
// that the frame cache uses on a miss.
#pragma once

#include "QelVideoEngine.h"
#include "TimeStamp.h"

class CPreviewEngineLink {
 public:
  // Without an engine the process's editor engine is taken.
  explicit CPreviewEngineLink(QELVE::IQELVideoEngine* engine = nullptr);

  // One frame of a file at a time, fitted into *size (0 = native); *size receives its size.
  bool GetVideoFrame(const char16_t* path, const CTimeStamp& time, int pixelFormat, QELVE::QELVESize* size,
                     QELVE::QELVEMediaSample** sample);

 private:
  QELVE::IQELVideoEngine* m_engine;
};
