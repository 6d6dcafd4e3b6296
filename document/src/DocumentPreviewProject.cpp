#include "DocumentPreviewProject.h"

#include "LayerPropertyController.h"

#include "CanvasDimensionSettings.h"
#include "MediaInfoManager.h"
#include "TCaption.h"
#include "TransitionProperty.h"
#include "TDocument.h"
#include "TMedia.h"
#include "TTrack.h"
#include "VideoInfo.h"

namespace {

MXLayerSize PreviewProjectSize(const SIZE& s) { return MXLayerSize{static_cast<int>(s.cx), static_cast<int>(s.cy)}; }

CRefHandle<CMediaInfo> PreviewProjectItem(CTDocument* document, int mediaIndex) {
  CMediaInfoManager* bin = document ? document->GetMediaInfoManager() : nullptr;
  return bin ? bin->FindById(mediaIndex) : CRefHandle<CMediaInfo>();
}

CPreviewClipDesc PreviewProjectClip(const CTElementHandle& clip) {
  CPreviewClipDesc desc;
  desc.typeName = clip->GetTypeName();
  desc.elementId = clip->GetId();
  desc.begin = clip->GetBegin();
  desc.duration = clip->GetDuration();
  desc.isMedia = clip->IsMedia();
  desc.enabled = clip->IsEnabled();
  desc.mediaId = clip->GetMediaId();
  if (auto* media = dynamic_cast<CTMedia*>(clip.Get())) {
    desc.mediaUnavailable = media->IsMediaUnavailable();
    SIZE s{0, 0};
    media->GetPreviewSize(s);
    desc.previewSize = PreviewProjectSize(s);
    media->GetDisplayPreviewSize(s);
    desc.displayPreviewSize = PreviewProjectSize(s);
    media->GetDisplaySize(s);
    desc.displaySize = PreviewProjectSize(s);
    media->GetSourceSize(s);
    desc.sourceSize = PreviewProjectSize(s);
  }
  if (CLayerPropertyController* controller = clip->GetLayerController()) controller->GetLayers(desc.layerProperties);
  desc.imageProperty = clip->GetImageProperty();
  desc.beginTransition = clip->GetTransition(0);
  desc.endTransition = clip->GetTransition(1);
  if (auto* caption = dynamic_cast<CTCaption*>(clip.Get())) desc.captionSource = caption->GetCaptionInfo();
  // The layer keeps plain pointers into the clip: the handle keeps it alive as long as they do.
  CTElementHandle held = clip;
  desc.keepAlive = std::shared_ptr<void>(nullptr, [held](void*) mutable { held = CTElementHandle(); });
  return desc;
}

// The clip a transition joins, when it is an image or a video.
CPrefetchNeighbour PreviewProjectNeighbour(CTransitionProperty* transition) {
  CPrefetchNeighbour out;
  if (!transition) return out;
  auto* other = dynamic_cast<CTElement*>(transition->GetConnectedElement());
  auto* media = dynamic_cast<CTMedia*>(other);
  if (!media || !(other->IsType(u"IMAGE") || other->IsType(u"VIDEO"))) return out;
  out.present = 1;
  out.isImage = other->IsType(u"IMAGE") ? 1 : 0;
  out.mediaId = other->GetMediaId();
  out.internalBegin = other->GetInternalBegin();
  out.internalEnd = other->GetInternalEnd();
  SIZE s{0, 0};
  media->GetPreviewSize(s);
  out.previewSize = PreviewProjectSize(s);
  return out;
}

}  // namespace

bool CTDocumentPreviewProject::ReadTransitionNeighbour(const ITimelineElement* element,
                                                       MXTransitionNeighbourInfo& out) {
  out = MXTransitionNeighbourInfo();
  const auto* clip = dynamic_cast<const CTElement*>(element);
  if (!clip || !dynamic_cast<const CTMedia*>(clip)) return false;
  if (!(clip->IsType(u"IMAGE") || clip->IsType(u"VIDEO"))) return false;
  out.mediaId = clip->GetMediaId();
  out.isImage = clip->IsType(u"IMAGE");
  return true;
}

std::vector<CTransitionPrefetchClip>* CTDocumentPreviewProject::MakeTransitionPrefetchList(const CTElementList& clips) {
  auto* list = new std::vector<CTransitionPrefetchClip>;
  for (const CTElementHandle& clip : clips) {
    CTransitionPrefetchClip entry;
    if (clip) {
      entry.beginNeighbour = PreviewProjectNeighbour(clip->GetTransition(0));
      entry.endNeighbour = PreviewProjectNeighbour(clip->GetTransition(1));
    }
    list->push_back(entry);
  }
  return list;
}

CString CTDocumentPreviewProject::GetMediaFilePath(int mediaIndex) {
  CRefHandle<CMediaInfo> item = PreviewProjectItem(m_document, mediaIndex);
  return item ? item->GetFilePath() : CString();
}

int32_t CTDocumentPreviewProject::GetMediaType(int mediaIndex) {
  CRefHandle<CMediaInfo> item = PreviewProjectItem(m_document, mediaIndex);
  return item ? item->GetType() : 0;
}

int32_t CTDocumentPreviewProject::GetMediaRotation(int mediaIndex) {
  CRefHandle<CMediaInfo> item = PreviewProjectItem(m_document, mediaIndex);
  auto* video = dynamic_cast<CVideoInfo*>(item.Get());
  return video ? video->GetRotation() : 0;
}

CTimeStamp CTDocumentPreviewProject::GetPlayheadTime() {
  CTimeStamp t(0, 0, 30);
  if (m_document) m_document->GetPlayheadTime(t);
  return t;
}

bool CTDocumentPreviewProject::IsCaptionShownAt(int elementId, const CTimeStamp& time) {
  return m_document && m_document->IsCaptionShownAt(elementId, time);
}

// The undoable image commands belong to the command library; until it offers them through the
// document's command sink a drag on the canvas changes nothing.
void CTDocumentPreviewProject::UpdateImageRotation(int, float, float) {}
void CTDocumentPreviewProject::UpdateImageTransform(int, const MXLayerMatrix&, const MXLayerMatrix&) {}

void CTDocumentPreviewProject::GetPlayRange(CTimeStamp& start, CTimeStamp& end) {
  start = end = CTimeStamp(0, 0, 30);
  if (m_document) m_document->GetPlayRange(start, end);
}

MXLayerSize CTDocumentPreviewProject::GetDisplayArea() {
  CCanvasDimensionSettings* settings = m_document ? m_document->GetCanvasSettings() : nullptr;
  return settings ? MXLayerSize{settings->GetWidth(), settings->GetHeight()} : MXLayerSize{1920, 1080};
}

void CTDocumentPreviewProject::CollectPreviewChildren(std::vector<CPreviewChildDesc>& out) {
  out.clear();
  if (!m_document) return;
  auto lock = m_document->LockTreeForRead();
  for (int32_t i = 0; i < m_document->GetChildCount(); ++i) {
    CTElementHandle child = m_document->GetChild(i);
    CPreviewChildDesc desc;
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (track) {
      desc.isTrack = 1;
      desc.isVirtual = track->IsVirtual();
      desc.enabled = track->IsEnabled();
      for (int32_t c = 0; c < track->GetChildCount(); ++c)
        if (CTElementHandle clip = track->GetChild(c)) desc.clips.push_back(PreviewProjectClip(clip));
    }
    out.push_back(std::move(desc));
  }
}
