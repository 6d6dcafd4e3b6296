// The engine layers of a document, shared by the preview and the produce graphs: one layer per
// track but the virtual one, from the bottom track to the top, each with the cells of its usable
// media clips (none on a disabled track).
#pragma once

#include <vector>

#include "QelVideoEngine.h"
#include "TimeStamp.h"

class CTDocument;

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

void BuildDocumentEngineLayers(CTDocument& document, const CTimeStamp& layerDuration, CDocumentEngineLayers& out);
