// CMXMultiLayerManager: the layer stack of one composed picture. One group per timeline track,
// one CMXLayer per visual clip of the track. A group that knows its engine layer's id receives
// that layer's picture of every frame the engine delivers; one that does not, the picture at its
// position. Every operation takes the one recursive stack lock for its
// whole run and hands out counted handles, so a layer stays alive while a caller holds it, even
// across a Clear on another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DibHandle.h"
#include "MXLayer.h"
#include "MXLayerGeometry.h"
#include "RefHandle.h"
#include "TimeStamp.h"
#include "afx.h"

class CImageProperty;
class CLayerProperty;
class CPropertyLayer;
class CTransitionProperty;
class IPreviewDocument;

// Low 32 bits: group position; high 32 bits: position inside the group (both signed).
typedef int64_t LayerId;

inline LayerId MakeLayerId(int32_t group, int32_t index) {
  return static_cast<LayerId>((static_cast<uint64_t>(static_cast<uint32_t>(index)) << 32) |
                              static_cast<uint32_t>(group));
}
inline int32_t LayerIdGroup(LayerId id) { return static_cast<int32_t>(static_cast<uint64_t>(id) & 0xFFFFFFFFu); }
inline int32_t LayerIdIndex(LayerId id) { return static_cast<int32_t>(static_cast<uint64_t>(id) >> 32); }

struct MXLayerPosition {
  int32_t group = -1;
  int32_t index = -1;
  bool operator==(const MXLayerPosition& o) const { return group == o.group && index == o.index; }
};

class CMXLayerGroup {
 public:
  std::vector<CRefHandle<CMXLayer>> layers;
  int32_t trackSlot = -1;  // the index AddGroup was asked for; -1 when AddLayer made the group
  int32_t enabled = 1;
  int32_t layerId = -1;  // the engine layer (its index) whose pictures the group shows; -1: by position
};

struct CMXLayerDesc {
  CDIBHandle image;
  CTimeStamp begin{-1, 0, 30};
  CTimeStamp duration{-1, 0, 30};
  int32_t elementId = -1;
  int32_t zoomNum = 1, zoomDen = 1;
  int32_t offsetX = 0, offsetY = 0;
  int32_t isStill = 0;
  int32_t keepImage = 0;  // the image stays: engine frames do not replace it
  std::vector<CRefHandle<CPropertyLayer>> layerProperties;
  CImageProperty* imageProperty = nullptr;
  CTransitionProperty* beginTransition = nullptr;
  CTransitionProperty* endTransition = nullptr;
  const void* captionSource = nullptr;
  // Kept by the layer for its whole life: the owner of what the raw pointers above point into.
  std::shared_ptr<void> keepAlive;
};

class CMXMultiLayerManager {
 public:
  // The document answers playhead and caption questions and runs the commit commands; without
  // one those answers are neutral (time 0, nothing shown, no undo step).
  explicit CMXMultiLayerManager(IPreviewDocument* document = nullptr);
  CMXMultiLayerManager(const CMXMultiLayerManager&) = delete;
  CMXMultiLayerManager& operator=(const CMXMultiLayerManager&) = delete;
  virtual ~CMXMultiLayerManager();

  void SetDocument(IPreviewDocument* document);

  // Building and clearing.
  int32_t AddGroup(int index);
  int32_t AddLayer(const CMXLayerDesc& desc, int groupIndex, int framePending);
  // Pairs a group with its engine layer (QELVELayer::GetIndex), so pictures find it by id.
  void SetGroupLayerId(int group, int32_t layerId);
  // The engine layers' ids in the order the engine delivers their pictures (a produce job's merge
  // option); the position of a picture then names its layer.
  void SetEngineLayerIds(const std::vector<int32_t>& ids);
  int32_t GetEngineLayerId(size_t position);
  void Clear();
  CString MakeLayerName();

  // Handles and enumeration.
  CRefHandle<CMXLayerGroup> GetGroup(int index);
  CRefHandle<CMXLayer> GetLayer(LayerId id);
  std::vector<CRefHandle<CMXLayer>> CollectAllLayers();
  std::vector<CRefHandle<CMXLayer>> CollectLayersAtPlayhead();
  int CountGroups();
  bool IsGroupEnabled(int index);

  // Time lookups inside one group; the first active layer in group order wins.
  int FindActiveLayerAt(int group, const CTimeStamp& t);
  int FindActiveLayerAtPlayhead(int group);
  CRefHandle<CMXLayer> GetActiveLayerAt(int group, const CTimeStamp& t);
  CRefHandle<CMXLayer> GetActiveLayerAtPlayhead(int group);
  bool IsLayerActiveAt(LayerId id, const CTimeStamp& t);

  // Per-layer reads; neutral results for an invalid id.
  CDIBHandle GetLayerImage(LayerId id, int variant);
  MXLayerSize GetLayerImageSize(LayerId id);
  MXLayerMatrix GetLayerMatrix(LayerId id);
  float GetLayerRotation(LayerId id);
  CImageProperty* GetLayerImageProperty(LayerId id);
  const void* GetLayerCaptionSource(LayerId id);
  int32_t GetLayerElementId(LayerId id);
  bool IsLayerStill(LayerId id);
  bool IsCaptionLayer(LayerId id);
  bool IsLayerImageReady(LayerId id);
  // The layer's cached GPU bitmap (a new reference) and, in valid, its cached-bitmap flag.
  CComPtr<ID2D1Bitmap1> GetLayerCachedBitmap(LayerId id, int32_t& valid);
  std::vector<CRefHandle<CLayerProperty>> GetActiveLayerProperties(LayerId id, const CTimeStamp& t);
  bool FindTransitionAt(LayerId id, const CTimeStamp& t, CTransitionProperty*& out);
  bool IsCaptionShownAt(LayerId id, const CTimeStamp& t);

  // The time the canvas shows: the document's playhead (zero without a document), except at the
  // end of the last layer, where it is the frame before that end. The "AtPlayhead" lookups use it.
  CTimeStamp GetPlayheadTime();

  // Search by element and selection.
  MXLayerPosition FindLayerByElementId(int elementId);
  void SelectLayerByElementId(int elementId);
  void ClearSelection();
  MXLayerPosition FindSelectedLayer();

  // Per-layer writes.
  void SetGroupFrameImage(const CDIBHandle& image, int group, const CTimeStamp& t);
  // The picture of the engine layer with that id goes to the group paired with it; without an id
  // (-1), or when no group is paired with it, to the group at the picture's position if that one
  // is paired with none. Otherwise nothing: no group shows that layer.
  void SetLayerFrameImage(const CDIBHandle& image, int32_t layerId, int position, const CTimeStamp& t);
  // The layer keeps its own reference and marks its cache valid; nothing for an invalid id.
  void SetLayerCachedBitmap(LayerId id, CComPtr<ID2D1Bitmap1> bitmap);
  void SetLayerRotation(LayerId id, float degrees);
  void SetLayerMatrix(LayerId id, const MXLayerMatrix& matrix);
  void SetLayerAlignPoints(LayerId id, const std::vector<MXLayerPoint>& points);
  void CommitLayerRotation(LayerId id, float oldDegrees, float newDegrees);
  void CommitLayerTransform(LayerId id, const MXLayerMatrix& oldMatrix, const MXLayerMatrix& newMatrix);

 private:
  // Callers hold m_lock.
  CRefHandle<CMXLayer> LayerAt(LayerId id) const;
  CTimeStamp PlayheadTime();

  std::recursive_mutex m_lock;
  std::vector<CRefHandle<CMXLayerGroup>> m_groups;
  std::vector<int32_t> m_engineLayerIds;
  IPreviewDocument* m_document;
};
