/*
 * Puts a moving picture on the timeline as an audio stream clip that also has a thumbnail, picture
 * sizes and a flag for whether its own sound plays. The flag and the volume line are kept in step
 * through construction, cloning and project loading, and the flag helps choose how the engine cell
 * is filled. Display sizes are the media's, with the sides swapped for sideways footage.
 */
#include "TVideo.h"

#include "AppServices.h"
#include "MediaInfoManager.h"
#include "MultiLanguage.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TImage.h"
#include "TransitionProperty.h"
#include "VideoInfo.h"

CTVideo::CTVideo(CTElement* parent, const CRefHandle<CMediaInfo>& media) : CTAudioStream(parent, media) {
  SetTypeName(u"VIDEO");
  CreateVisualProperties();
  m_bHasAudio = GetAudioMediaInfo() != nullptr ? 1 : 0;
  if (m_bHasAudio) CreateVolumeLine();
}

CTElementHandle CTVideo::Clone() {
  auto* copy = new CTVideo(m_pParent, m_media);
  CopyTo(*copy);
  if (m_bHasAudio && m_pVolumeLine) {
    CopyControlPointsTo(*copy);
    // The constructor took the copy's flag from the media, which may disagree with this clip's own
    // flag.
    copy->m_bHasAudio = 1;
  } else {
    // Separated sound stays with its audio clip: the copy plays none and has no envelope.
    copy->ReleaseVolumeLine();
    copy->m_bHasAudio = 0;
  }
  return CTElementHandle(copy);
}

void CTVideo::Layout(const RECT& rect) {
  CTElement::Layout(rect);
  LayoutThumbnail();
  LayoutLabel();
}

void CTVideo::FillEngineCell(QELVE::QELVECell* cell) {
  if (!cell) return;
  QELVE::QELVECellMedia* media = QELVE::CreateCellMedia();
  if (!media) return;
  cell->SetCellMedia(media);
  // Both tests count: sound can be switched off while the file still has some, and a flag loaded
  // from a project entry can be set without its media.
  if (GetAudioMediaInfo() != nullptr && m_bHasAudio) {
    media->SetMediaType(4);
    SetVolumeCallbackOn(cell);
  } else {
    media->SetMediaType(2);
  }
  cell->SetRotation(GetRotation());
  CTMedia::FillEngineCell(cell);
  media->Release();
}

void CTVideo::OnAttached() {
  CTAudioStream::OnAttached();
  for (int side = 0; side < 2; ++side)
    if (CTransitionProperty* t = GetTransition(side)) t->SyncDurationWithConnected(TRUE);
  RequestThumbnail();
}

// A cached frame ends the work at once. Otherwise the bin is asked for the frame at the in-point,
// provided the media is ready; RefreshMediaClips repeats the attempt.
void CTVideo::RequestThumbnail() {
  if (RefreshThumbnail()) return;
  if (!m_media || m_media->GetState() != CMediaInfo::StateReady) return;
  CTDocument* doc = GetDocument();
  if (CMediaInfoManager* bin = doc ? doc->GetMediaInfoManager() : nullptr)
    bin->RequestThumbnailFrame(m_media->GetMediaId(), m_internalBegin, m_nId);
}

CString CTVideo::GetDisplayTypeName() const {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  const CString type = GetTypeName();
  return language ? language->GetString(u"Common", u"IDS_ELEMENT_TYPE_VIDEO", type.GetString()) : type;
}

void CTVideo::GetSourceSize(SIZE& size) const {
  size = m_media ? SIZE{m_media->GetWidth(), m_media->GetHeight()} : SIZE{0, 0};
}

int32_t CTVideo::GetRotation() const {
  const auto* video = dynamic_cast<const CVideoInfo*>(m_media.Get());
  return video ? video->GetRotation() : 0;
}

void CTVideo::GetDisplaySize(SIZE& size) const {
  GetSourceSize(size);
  if (TurnsSideways(GetRotation())) std::swap(size.cx, size.cy);
}

void CTVideo::GetPreviewSize(SIZE& size) const {
  SIZE source;
  GetSourceSize(source);
  size = CTImage::FitPreviewSize(source);
}

void CTVideo::GetDisplayPreviewSize(SIZE& size) const {
  // The preview is fitted before turning, so a fitted 160 x 90 is reported as 90 x 160.
  GetPreviewSize(size);
  if (TurnsSideways(GetRotation())) std::swap(size.cx, size.cy);
}

CMediaInfo* CTVideo::GetAudioMediaInfo() const {
  const auto* video = dynamic_cast<const CVideoInfo*>(m_media.Get());
  return video ? video->GetAudioInfo().Get() : nullptr;
}

void CTVideo::SetAudioEditing(int32_t mode) {
  // Any non-zero mode becomes 1, so going from 1 to 5 is no change and repaints nothing.
  const int32_t value = mode ? 1 : 0;
  if (value == m_bAudioEditing) return;
  m_bAudioEditing = value;
  if (CTDocument* doc = GetDocument())
    if (IViewer* viewer = doc->GetViewer()) viewer->Invalidate(GetClientRect());
}

void CTVideo::WriteAudioJson(Json::Value& object) const {
  object["audioEnable"] = m_bHasAudio;
  Json::Value points(Json::nullValue);
  if (m_bHasAudio && m_pVolumeLine) m_pVolumeLine->SaveJson(points);
  object["attributesAudioControlPoints"] = points;
}

void CTVideo::ReadAudioJson(const Json::Value& object) {
  const Json::Value& enable = object["audioEnable"];
  // A missing key also reads as null, so such an entry loads as silent.
  if (enable.isNull()) {
    m_bHasAudio = 0;
  } else if (enable.isBool()) {
    m_bHasAudio = enable.asBool() ? 1 : 0;
  } else if (enable.isNumeric()) {
    m_bHasAudio = enable.asDouble() != 0 ? 1 : 0;
  } else {
    m_bHasAudio = 0;
  }
  // Points go only into an existing volume line; LoadJson therefore creates one first when the
  // media is unavailable.
  const Json::Value& points = object["attributesAudioControlPoints"];
  if (!m_bHasAudio)
    ReleaseVolumeLine();
  else if (!points.isNull() && m_pVolumeLine)
    m_pVolumeLine->LoadJson(points);
}
