/*
 * Supplies the preview canvas with what it draws and answers its questions about the document.
 * CollectPreviewChildren walks the tree under the read lock, and DescribeDocumentLayers turns each
 * walked clip into a descriptor whose keepAlive object holds what its pointers refer to. Look-ups
 * by media or element id go through m_document and fall back to an empty or default value when
 * there is nothing to read. Rotation and matrix changes travel the other way, from the canvas to
 * the command sink.
 */
#include "DocumentPreviewProject.h"

#include "ImageInfo.h"

#include "LayerPropertyController.h"

#include "CaptionInfo.h"
#include "DocumentEngineLayers.h"
#include "EditCommandSink.h"
#include "FilterProperty.h"
#include "ImageProperty.h"
#include "PropertyLayer.h"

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

// Yields an empty handle without a document or a media manager. The getters test the handle, or
// the pointer cast from it, before reading.
CRefHandle<CMediaInfo> PreviewProjectItem(CTDocument* document, int mediaIndex) {
  CMediaInfoManager* bin = document ? document->GetMediaInfoManager() : nullptr;
  return bin ? bin->FindById(mediaIndex) : CRefHandle<CMediaInfo>();
}

// What a snapshot's layer owns: the clip (its transitions stay its own) and the copies it draws.
struct PreviewProjectSnapshot {
  CTElementHandle clip;
  std::shared_ptr<CImageProperty> imageProperty;
  std::vector<CRefHandle<CPropertyLayer>> layerProperties;
  std::shared_ptr<const CCaptionInfo> caption;
  // The layer reads its transitions' times while it paints; an edit can free them (an undone
  // transition goes when the redo list is cleared) before the canvas takes the next project.
  CTransitionList transitions;
};

// Copies of the clip's adjustment layers: each row with copies of its filter properties, whose
// settings objects are copied as well.
std::vector<CRefHandle<CPropertyLayer>> PreviewProjectCopyLayers(const std::vector<CRefHandle<CPropertyLayer>>& rows) {
  // Rows keep their order, but null rows are dropped, so a row's index can be lower in the copy
  // than in the source. A row whose properties are all skipped is still added, with its type and
  // time range.
  std::vector<CRefHandle<CPropertyLayer>> copies;
  for (const CRefHandle<CPropertyLayer>& row : rows) {
    if (!row) continue;
    CRefHandle<CPropertyLayer> copy(new CPropertyLayer(nullptr, row->GetType()));
    CTimeStamp begin, end;
    row->GetTimeRange(begin, end);
    copy->SetTimeRange(begin, end);
    std::vector<CRefHandle<CLayerProperty>> properties;
    row->GetProperties(properties);
    for (const CRefHandle<CLayerProperty>& property : properties) {
      auto* filter = dynamic_cast<CFilterProperty*>(property.Get());
      if (!filter) continue;
      // GetFilterId includes FilterIndexBase while CreateFilterProperty takes the number without
      // it: an id of FilterIndexBase + 3 asks for filter 3. A filter that cannot be made is left
      // out and the rest of the row is still copied.
      CRefHandle<CFilterProperty> made = CreateFilterProperty(filter->GetFilterId() - FilterIndexBase);
      if (!made) continue;
      made->CopyFrom(*filter);
      made->SetSettings(filter->GetSettings());
      copy->AddProperty(CRefHandle<CLayerProperty>(made));
    }
    copies.push_back(copy);
  }
  return copies;
}

// Reads the clip's current values, then settles who owns the objects the descriptor points to. In
// both modes the owned object holds the clip and its transitions; a snapshot adds copies of the
// image property, adjustment layers and caption. Call it with the tree lock held or on the UI
// thread, since it reads the live clip.
CPreviewClipDesc PreviewProjectClip(const CTElementHandle& clip, bool snapshot) {
  CPreviewClipDesc desc;
  desc.typeName = clip->GetTypeName();
  desc.elementId = clip->GetId();
  desc.begin = clip->GetBegin();
  desc.duration = clip->GetDuration();
  desc.isMedia = clip->IsMedia();
  desc.enabled = clip->IsEnabled();
  desc.mediaId = clip->GetMediaId();
  // For a clip that is not CTMedia the sizes, mediaUnavailable and developed keep the descriptor's
  // defaults.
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
    if (auto* image = dynamic_cast<CImageInfo*>(media->GetMediaInfo())) desc.developed = !image->GetDevelopText().empty();
  }
  std::vector<CRefHandle<CPropertyLayer>> layers;
  if (CLayerPropertyController* controller = clip->GetLayerController()) controller->GetLayers(layers);
  // Side 0 is the transition at the clip's begin and side 1 the one at its end, the same numbering
  // MakeTransitionPrefetchList uses.
  desc.beginTransition = clip->GetTransition(0);
  desc.endTransition = clip->GetTransition(1);
  auto* caption = dynamic_cast<CTCaption*>(clip.Get());
  auto owned = std::make_shared<PreviewProjectSnapshot>();
  owned->clip = clip;
  clip->CollectTransitions(owned->transitions, 0);
  if (!snapshot) {
    // The layer reads the clip's own objects: the handle keeps the clip alive as long as it does.
    desc.layerProperties = layers;
    desc.imageProperty = clip->GetImageProperty();
    if (caption) owned->caption = caption->GetSharedCaptionInfo();
  } else {
    desc.layerProperties = owned->layerProperties = PreviewProjectCopyLayers(layers);
    // A clip without an image property leaves desc.imageProperty at its default, so the layer has
    // to cope with that in both modes.
    if (const CImageProperty* property = clip->GetImageProperty()) {
      owned->imageProperty = std::make_shared<CImageProperty>();
      owned->imageProperty->Assign(*property);
      desc.imageProperty = owned->imageProperty.get();
    }
    if (caption && caption->GetCaptionInfo()) {
      auto text = std::make_shared<CCaptionInfo>();
      caption->GetCaptionInfo()->CopyTo(*text);
      owned->caption = text;
    }
  }
  // captionSource is a bare pointer into the owned object, and so is a snapshot's imageProperty.
  // keepAlive must travel with every copy of the descriptor: without it they would dangle as soon
  // as this function returns.
  desc.captionSource = owned->caption.get();
  desc.keepAlive = owned;
  return desc;
}

// The clip a transition joins, when it is an image or a video.
CPrefetchNeighbour PreviewProjectNeighbour(CTransitionProperty* transition) {
  // The default result, with present unset, stands for no usable neighbour: no transition, nothing
  // connected, or a clip of another kind. A null connected element makes both casts null, so the
  // media test has to come before other is used.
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

// Works from the element alone, without a document. The output is reset first, so a false return
// leaves default values and nothing from an earlier call.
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

// The list has one entry per clip, and a null clip gets a default entry, so entry i belongs to
// clips[i]. It is allocated with new and handed over as a bare pointer: the caller has to delete
// it.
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

// Media that is not an image gives the same empty string as an id that is not found.
CString CTDocumentPreviewProject::GetMediaDevelopText(int mediaIndex) {
  CRefHandle<CMediaInfo> item = PreviewProjectItem(m_document, mediaIndex);
  auto* image = dynamic_cast<CImageInfo*>(item.Get());
  return image ? CString(image->GetDevelopText().c_str()) : CString();
}

// Returns 0 when the item is not found, so a caller cannot tell that case from an item whose type
// is 0.
int32_t CTDocumentPreviewProject::GetMediaType(int mediaIndex) {
  CRefHandle<CMediaInfo> item = PreviewProjectItem(m_document, mediaIndex);
  return item ? item->GetType() : 0;
}

int32_t CTDocumentPreviewProject::GetMediaRotation(int mediaIndex) {
  CRefHandle<CMediaInfo> item = PreviewProjectItem(m_document, mediaIndex);
  auto* video = dynamic_cast<CVideoInfo*>(item.Get());
  return video ? video->GetRotation() : 0;
}

// The time starts as zero at rate 30, which is the answer when no document is set.
CTimeStamp CTDocumentPreviewProject::GetPlayheadTime() {
  CTimeStamp t(0, 0, 30);
  if (m_document) m_document->GetPlayheadTime(t);
  return t;
}

bool CTDocumentPreviewProject::IsCaptionShownAt(int elementId, const CTimeStamp& time) {
  return m_document && m_document->IsCaptionShownAt(elementId, time);
}

// The canvas made the change already; the command sink records it as one undo step.
void CTDocumentPreviewProject::UpdateImageRotation(int elementId, float oldDegrees, float newDegrees) {
  // Without a document neither the sink nor the element is looked up. If the clip has left the
  // document since the canvas changed it, nothing is recorded.
  IEditCommandSink* sink = m_document ? CTDocument::GetCommandSink() : nullptr;
  CTElementHandle element = m_document ? m_document->FindElementById(elementId) : CTElementHandle();
  if (sink && element) sink->ImageRotationUpdate(element.Get(), oldDegrees, newDegrees);
}

// The matrices are converted from the canvas's type to the image property's on the way to the
// sink. As with the rotation, both the old and the new value are passed.
void CTDocumentPreviewProject::UpdateImageTransform(int elementId, const MXLayerMatrix& oldMatrix,
                                                    const MXLayerMatrix& newMatrix) {
  IEditCommandSink* sink = m_document ? CTDocument::GetCommandSink() : nullptr;
  CTElementHandle element = m_document ? m_document->FindElementById(elementId) : CTElementHandle();
  if (sink && element) sink->ImageTransformUpdate(element.Get(), ToImageMatrix(oldMatrix), ToImageMatrix(newMatrix));
}

// Both ends are preset to zero at rate 30, so without a document the range is empty and not left
// over from the caller.
void CTDocumentPreviewProject::GetPlayRange(CTimeStamp& start, CTimeStamp& end) {
  start = end = CTimeStamp(0, 0, 30);
  if (m_document) m_document->GetPlayRange(start, end);
}

// 1920 by 1080 is the canvas size used while there is no document or it has no settings.
MXLayerSize CTDocumentPreviewProject::GetDisplayArea() {
  CCanvasDimensionSettings* settings = m_document ? m_document->GetCanvasSettings() : nullptr;
  return settings ? MXLayerSize{settings->GetWidth(), settings->GetHeight()} : MXLayerSize{1920, 1080};
}

// Keeps the order of the walk and makes one descriptor for each layer, even one with no clips, so
// positions in out match positions in walked.
void DescribeDocumentLayers(const std::vector<CDocumentLayer>& walked, bool snapshot,
                            std::vector<CPreviewChildDesc>& out) {
  out.clear();
  for (const CDocumentLayer& layer : walked) {
    CPreviewChildDesc desc;
    desc.layerId = layer.id;
    desc.enabled = layer.enabled;
    for (const CTElementHandle& clip : layer.clips) desc.clips.push_back(PreviewProjectClip(clip, snapshot));
    out.push_back(std::move(desc));
  }
}

// out is cleared before the document test, so without a document the caller gets an empty list.
// The lock lasts until the function returns and so covers both the walk and the reading of the
// clips; the descriptors keep the clips alive after it is released.
void CTDocumentPreviewProject::CollectPreviewChildren(std::vector<CPreviewChildDesc>& out) {
  out.clear();
  if (!m_document) return;
  auto lock = m_document->LockTreeForRead();
  std::vector<CDocumentLayer> walked;
  CollectDocumentLayers(*m_document, walked);
  DescribeDocumentLayers(walked, false, out);
}
