#include "PreviewEngineLink.h"

CPreviewEngineLink::CPreviewEngineLink(QELVE::IQELVideoEngine* engine)
    : m_engine(engine ? engine : QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor)) {}

bool CPreviewEngineLink::GetVideoFrame(const char16_t* path, const CTimeStamp& time, int pixelFormat,
                                       QELVE::QELVESize* size, QELVE::QELVEMediaSample** sample) {
  if (!m_engine || !path || !size || !sample) return false;
  *sample = nullptr;
  int format = pixelFormat;
  return m_engine->GetVideoFrame(path, &time, &format, size, sample) && *sample;
}
