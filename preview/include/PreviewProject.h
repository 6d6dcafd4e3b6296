// What the playback controller asks of the open project and of the canvas window it paints in.
// IPreviewProject is the document as the controller sees it: playhead and play range, the display
// area, and a snapshot of its children (tracks and their clips) for rebuilding the layer stack.
// IPreviewView is the canvas window (invalidation, layer drawing on and off, the move tool).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "MXLayer.h"
#include "MXMultiLayerManager.h"
#include "MXLayerGeometry.h"
#include "PreviewDocument.h"
#include "RefHandle.h"
#include "TimeStamp.h"
#include "afx.h"

class CImageProperty;
class CMXLayerRenderer;
class CPropertyLayer;
class CTransitionProperty;

// One clip of a track as the layer stack needs it.
struct CPreviewClipDesc {
  CString typeName;  // "VIDEO", "IMAGE", "CAPTION", "AUDIO", ...
  int32_t elementId = -1;
  CTimeStamp begin;
  CTimeStamp duration;
  int32_t enabled = 1;  // a disabled clip is left out of the picture
  int32_t isMedia = 0;
  int32_t mediaUnavailable = 0;
  int32_t mediaId = -1;
  MXLayerSize previewSize;         // the media fitted into the preview's largest picture
  MXLayerSize displayPreviewSize;  // the same after the media's rotation
  MXLayerSize displaySize;         // the media's own size after its rotation
  MXLayerSize sourceSize;          // the media's own size
  // A still the program develops as it decodes it (its media item has develop settings): the
  // layer shows the developed picture, and the engine's frames of the file do not replace it.
  int32_t developed = 0;
  std::vector<CRefHandle<CPropertyLayer>> layerProperties;
  CImageProperty* imageProperty = nullptr;
  CTransitionProperty* beginTransition = nullptr;
  CTransitionProperty* endTransition = nullptr;
  const void* captionSource = nullptr;
  // Keeps what the layer points into (the clip, or the copies a produce job takes of its image
  // property, adjustment layers and caption text) alive for as long as the layer lives.
  std::shared_ptr<void> keepAlive;
};

// One engine layer of the project (a track but the virtual one) with the clips it shows: the
// document's one walk decides which tracks get a layer and which clips are visible, for the
// engine's cells, the produce stack and the canvas alike.
struct CPreviewChildDesc {
  int32_t layerId = -1;  // the engine layer's index (the track's id)
  int32_t enabled = 1;   // a disabled track keeps its layer but shows nothing
  std::vector<CPreviewClipDesc> clips;
};

class IPreviewProject : public IPreviewDocument {
 public:
  // start and end of what Play plays.
  virtual void GetPlayRange(CTimeStamp& start, CTimeStamp& end) = 0;
  // The project's output rectangle in pixels.
  virtual MXLayerSize GetDisplayArea() = 0;
  // The engine layers in the engine's order (the bottom track first), each with its visible clips.
  virtual void CollectPreviewChildren(std::vector<CPreviewChildDesc>& out) = 0;
};

// Fills an empty stack with a group per engine layer (its engine layer id set) and a layer per
// visible picture or caption clip, each placed by the default placement in the display area
// unless its image property already holds a placement. The canvas and a produce job build their
// stacks through it; stillPicture gives an image clip's picture (null: a black one of the clip's
// preview size).
void FillLayerStack(CMXMultiLayerManager& stack, const std::vector<CPreviewChildDesc>& layers,
                    const MXLayerSize& area, const std::function<CDIBHandle(const CPreviewClipDesc&)>& stillPicture);

class IPreviewView {
 public:
  virtual ~IPreviewView() = default;
  virtual void InvalidateView(bool erase) = 0;
  virtual void SetEditingAllowed(bool allowed) = 0;
  virtual void SetDrawLayers(bool draw) = 0;
  virtual bool HasMoveTool() = 0;
  virtual void ResetMoveTool() = 0;
  // Removes the current tool; with enable a new move tool is installed. Then the view re-lays out.
  virtual void SetMoveTool(bool enable) = 0;
  // The move tool's targeting of one layer.
  virtual void TargetLayer(LayerId id) = 0;
  // Replaces the move tool's alignees by these layers; the view adds itself as the last one.
  virtual void SetAlignees(const std::vector<CRefHandle<CMXLayer>>& layers) = 0;
  // A display-area point (y down) in view coordinates.
  virtual MXLayerPoint DisplayToView(const MXLayerPoint& p) = 0;
  // The renderer the view composes its frames with (given once by the controller's Attach).
  virtual void SetRenderer(const std::shared_ptr<CMXLayerRenderer>& renderer) { (void)renderer; }
};
