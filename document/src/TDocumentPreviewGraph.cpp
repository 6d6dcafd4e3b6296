// The canvas preview's engine graph: the layer play option built from the tracks and clips, and
// the refresh that rebuilds it when media files come and go.
#include "DocumentEngineLayers.h"
#include "MXEditablePreviewController.h"
#include "MediaInfo.h"
#include "TDocument.h"
#include "TMedia.h"
#include "TTrack.h"

// Turns the document's tracks into engine layers in two steps: a walk that picks the clips taking
// part, then a build that makes a layer per track and a cell per media clip. The produce job uses
// the same two steps, so a change to either affects preview and output alike. For the preview,
// BuildPreviewOption joins them and StartPreview hands the result to the controller.
// RefreshMediaAvailability updates the clips' flags that the walk reads, then starts the preview
// again.
void CollectDocumentLayers(CTDocument& document, std::vector<CDocumentLayer>& out) {
  out.clear();
  // Runs from the last track to the first: with the virtual track at 0 and tracks 1 to 3, the
  // layers come out as 3, 2, 1.
  for (int32_t i = document.GetChildCount() - 1; i >= 0; --i) {
    CTElementHandle child = document.GetChild(i);
    auto* track = dynamic_cast<CTTrack*>(child.Get());
    if (!track || track->IsVirtual()) continue;
    CDocumentLayer layer;
    layer.id = track->GetId();
    layer.enabled = track->IsEnabled() != 0;
    if (layer.enabled) {
      for (int32_t c = 0; c < track->GetChildCount(); ++c) {
        CTElementHandle clip = track->GetChild(c);
        // A disabled clip is the user leaving it out: it neither shows, plays nor produces.
        if (!clip || !clip->IsEnabled()) continue;
        auto* media = dynamic_cast<CTMedia*>(clip.Get());
        if (media && media->IsMediaUnavailable()) continue;
        layer.clips.push_back(clip);
      }
    }
    // A disabled track still yields its layer, only without clips.
    out.push_back(std::move(layer));
  }
}

void BuildDocumentEngineLayers(const std::vector<CDocumentLayer>& walked, const CTimeStamp& layerDuration,
                               CDocumentEngineLayers& out) {
  for (const CDocumentLayer& walkedLayer : walked) {
    QELVE::QELVELayer* layer = QELVE::CreateLayer();
    if (!layer) continue;
    out.layers.push_back(layer);
    layer->SetIndex(walkedLayer.id);
    layer->SetDuration(&layerDuration);
    std::vector<QELVE::QELVECell*> cells;
    for (const CTElementHandle& clip : walkedLayer.clips) {
      // A clip that is not media gets no cell and cannot become the focus, but it stays in the
      // walked list, which the produce job also describes to its compositor.
      if (!clip->IsMedia()) continue;
      QELVE::QELVECell* cell = QELVE::CreateCell();
      if (!cell) continue;
      cells.push_back(cell);
      clip->FillEngineCell(cell);
      if (clip->IsSelected()) out.selectedIds.push_back(clip->GetId());
      if (clip->IsType(u"VIDEO") || clip->IsType(u"AUDIO")) out.hasVideoOrAudio = true;
    }
    layer->SetCells(cells);
    // Drops the references from CreateCell, which must wait until SetCells has received the cells.
    for (QELVE::QELVECell* cell : cells) cell->Release();
  }
}

// The caller must release the returned option; null means the engine made none. The focus is the
// id of the selected media clip if exactly one is selected, and -1 for none or several.
QELVE::QELVELayerPlayOption* CTDocument::BuildPreviewOption(int32_t& focusElementId) {
  focusElementId = -1;
  QELVE::QELVELayerPlayOption* option = QELVE::CreateLayerPlayOption();
  if (!option) return nullptr;
  option->SetWidth(1920);
  option->SetHeight(1920);
  option->SetFrameRate(30);
  option->SetPixelFormat(QELVE::PixelFormatBGRA);
  option->SetAspectX(16);
  option->SetAspectY(9);
  option->SetBitsPerSample(16);
  option->SetChannels(2);
  option->SetSampleRate(44100);
  const CTimeStamp duration = GetDuration();
  option->SetDuration(&duration);
  std::vector<CDocumentLayer> walked;
  CollectDocumentLayers(*this, walked);
  CDocumentEngineLayers built;
  BuildDocumentEngineLayers(walked, duration, built);
  option->SetLayers(built.layers);
  if (built.selectedIds.size() == 1) focusElementId = built.selectedIds[0];
  return option;
}

bool CTDocument::StartPreview() {
  std::shared_ptr<CMXEditablePreviewController> controller =
      RequireAppService(AppPreviewController, u"TDocument::StartPreview");
  if (!controller) return false;
  int32_t focus = -1;
  QELVE::QELVELayerPlayOption* option = BuildPreviewOption(focus);
  if (!option) return false;
  controller->SetPlayOption(option, focus);
  option->Release();
  return true;
}

void CTDocument::RefreshMediaAvailability() {
  CTElementList clips;
  CollectElements(clips);
  bool changed = false;
  for (const CTElementHandle& clip : clips) {
    auto* media = dynamic_cast<CTMedia*>(clip.Get());
    if (!media) continue;
    CMediaInfo* item = media->GetMediaInfo();
    const int32_t missing = (!item || item->GetState() == CMediaInfo::StateMissing) ? 1 : 0;
    // Every clip's flag is brought up to date before the preview is rebuilt, since the rebuild
    // leaves out clips marked unavailable.
    if (media->SetMediaUnavailable(missing)) changed = true;
  }
  if (!changed) return;
  StartPreview();
  if (m_pViewer) m_pViewer->Redraw(RECT{0, 0, 0, 0});
}
