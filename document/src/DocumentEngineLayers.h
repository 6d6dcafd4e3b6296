// The engine layers of a document, shared by the preview and the produce graphs: one layer per
// track but the virtual one, from the bottom track to the top, each with the cells of its usable
// media clips (none on a disabled track).
//
// CollectDocumentLayers is the one walk that decides which tracks get a layer and which of their
// clips are visible: the engine's cells, the produce job's layer stack and the canvas's stack are
// all made from its result, so they cannot disagree (children that are not tracks get nothing).
#pragma once

#include <vector>

#include "QelVideoEngine.h"
#include "TElement.h"
#include "TimeStamp.h"

class CTDocument;
struct CPreviewChildDesc;

struct CDocumentLayer {
  int32_t id = -1;      // the engine layer's index: the track's id
  bool enabled = true;  // a disabled track keeps its layer but shows and plays nothing
  CTElementList clips;  // in track order: enabled clips whose media, if they have any, is present
};

// Every engine layer of the document, bottom track first. The caller holds the tree lock (or is
// the UI thread).
void CollectDocumentLayers(CTDocument& document, std::vector<CDocumentLayer>& out);

struct CDocumentEngineLayers {
  std::vector<QELVE::QELVELayer*> layers;  // one reference each
  std::vector<int32_t> selectedIds;        // selected clips that received a cell
  bool hasVideoOrAudio = false;            // a cell belongs to a "VIDEO" or "AUDIO" clip
  CDocumentEngineLayers() = default;
  CDocumentEngineLayers(const CDocumentEngineLayers&) = delete;
  CDocumentEngineLayers& operator=(const CDocumentEngineLayers&) = delete;
  ~CDocumentEngineLayers() {
    for (QELVE::QELVELayer* layer : layers) layer->Release();
  }
};

// The walk's layers as the layer stack builder (FillLayerStack) takes them. With snapshot, each
// clip's image property, adjustment layers and caption text are copies taken now, under the
// caller's tree lock, and owned by the layers: a produce job's thread then never reads what the
// UI thread may change. Without, the canvas's layers read the clips' own, counted.
void DescribeDocumentLayers(const std::vector<CDocumentLayer>& walked, bool snapshot,
                            std::vector<CPreviewChildDesc>& out);

// The engine layers of the walk's result, each lasting layerDuration.
void BuildDocumentEngineLayers(const std::vector<CDocumentLayer>& walked, const CTimeStamp& layerDuration,
                               CDocumentEngineLayers& out);
