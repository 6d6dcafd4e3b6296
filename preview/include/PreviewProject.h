// What the playback controller asks of the open project and of the canvas window it paints in.
// IPreviewProject is the document as the controller sees it: playhead and play range, the display
// area, and a snapshot of its children (tracks and their clips) for rebuilding the layer stack.
// IPreviewView is the canvas window (invalidation, layer drawing on and off, the move tool).
#pragma once

#include <cstdint>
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
  std::vector<CRefHandle<CPropertyLayer>> layerProperties;
  CImageProperty* imageProperty = nullptr;
  CTransitionProperty* beginTransition = nullptr;
  CTransitionProperty* endTransition = nullptr;
  const void* captionSource = nullptr;
  // Keeps the clip (and so its properties and transitions) alive while a layer points into it.
  std::shared_ptr<void> keepAlive;
};

// One child of the document: a track with its clips, or something else.
struct CPreviewChildDesc {
  int32_t isTrack = 0;
  int32_t isVirtual = 0;  // the empty row for a new track: no engine layer, no group
  int32_t enabled = 1;
  std::vector<CPreviewClipDesc> clips;
};

class IPreviewProject : public IPreviewDocument {
 public:
  // start and end of what Play plays.
  virtual void GetPlayRange(CTimeStamp& start, CTimeStamp& end) = 0;
  // The project's output rectangle in pixels.
  virtual MXLayerSize GetDisplayArea() = 0;
  // Every child of the document in its order (the first is the virtual track).
  virtual void CollectPreviewChildren(std::vector<CPreviewChildDesc>& out) = 0;
};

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
