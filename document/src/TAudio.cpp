/*
 * Gives the timeline its audio clip on top of CTAudioStream, which does the volume and waveform
 * work. The constructor makes the volume line at once, so cloning, layout and saving have one to
 * work on. For playback the clip fills an engine cell and hooks in the volume callback. A clip
 * separated from another remembers its source by id and looks it up in the document when asked.
 */
#include "TAudio.h"

#include "AppServices.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "QelVideoEngine.h"
#include "TDocument.h"

CTAudio::CTAudio(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTAudioStream(parent, media) {
  SetTypeName(u"AUDIO");
  m_bHasAudio = 1;
  CreateVolumeLine();
}

CTElementHandle CTAudio::Clone() {
  auto* copy = new CTAudio(m_pParent, m_media);
  CopyTo(*copy);
  // The constructor has already given the copy an empty volume line, so this just fills in the
  // points.
  CopyControlPointsTo(*copy);
  return CTElementHandle(copy);
}

void CTAudio::Layout(const RECT& rect) {
  CTElement::Layout(rect);
  m_rcLabel = RECT{m_nX + CDpiScale::ScaleXStep(10), m_nY + CDpiScale::ScaleYStep(3), m_nX + m_nWidth,
                   m_nY + m_nHeight - CDpiScale::ScaleYStep(3)};
  if (m_pVolumeLine) m_pVolumeLine->UpdatePointPositions();
}

void CTAudio::FillEngineCell(QELVE::QELVECell* cell) {
  if (!cell) return;
  QELVE::QELVECellMedia* media = QELVE::CreateCellMedia();
  if (!media) return;
  cell->SetCellMedia(media);
  media->SetMediaType(3);
  SetVolumeCallbackOn(cell);
  CTMedia::FillEngineCell(cell);
  media->Release();
}

CString CTAudio::GetDisplayTypeName() const {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  const CString type = GetTypeName();
  return language ? language->GetString(u"Common", u"IDS_ELEMENT_TYPE_AUDIO", type.GetString()) : type;
}

void CTAudio::SetSeparatedFrom(const CTAudioStream* source) {
  m_bSeparated = 1;
  // Id 0 means no known source, and GetSeparatedSource then answers with an empty handle.
  m_nSeparatedSourceId = source ? source->GetId() : 0;
}

CTElementHandle CTAudio::GetSeparatedSource() const {
  CTDocument* doc = GetDocument();
  if (!doc || m_nSeparatedSourceId == 0) return {};
  CTElementHandle found = doc->FindElementById(m_nSeparatedSourceId);
  // The id may belong to an element that is not an audio stream, which counts as not found.
  return dynamic_cast<CTAudioStream*>(found.Get()) ? found : CTElementHandle();
}

void CTAudio::WriteAudioJson(Json::Value& object) const {
  object["seperatedFlag"] = m_bSeparated;
  Json::Value points(Json::nullValue);
  if (m_pVolumeLine) m_pVolumeLine->SaveJson(points);
  object["attributesAudioControlPoints"] = points;
}

void CTAudio::ReadAudioJson(const Json::Value& object) {
  // A missing or null list gives a clip without points.
  CreateVolumeLine();
  m_pVolumeLine->LoadJson(object["attributesAudioControlPoints"]);
}
