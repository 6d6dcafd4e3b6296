// CMXImageAligner: the snapping guides of a dragged picture. It keeps a list of alignees (the other
// pictures and the display area) and answers how far a set of moving points must shift to snap
// onto their rows and columns, and which guide lines to draw. All points are view client
// coordinates; coordinates compare as integers (truncated toward zero).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "MXImageAlignee.h"
#include "MXLayer.h"
#include "MXLayerGeometry.h"
#include "RefHandle.h"

struct AlignmentGuide {
  MXLayerPoint movingPoint;
  MXLayerPoint targetPoint;
  int32_t horizontal = 0;  // 1: the points share a row; 0: a column
};

class CMXImageAligner {
 public:
  static constexpr int kSnapDistance = 10;

  CMXImageAligner() = default;
  CMXImageAligner(const CMXImageAligner&) = delete;
  CMXImageAligner& operator=(const CMXImageAligner&) = delete;
  virtual ~CMXImageAligner() = default;

  // An alignee the caller keeps alive while it is listed (the view itself).
  void AddAlignee(CMXImageAlignee* alignee);
  // A layer: the list holds a counted handle, so a rebuild of the stack cannot free it under us.
  void AddAlignee(const CRefHandle<CMXLayer>& layer);
  void ClearAlignees();
  size_t GetAligneeCount();

  bool ComputeSnapOffset(const std::vector<MXLayerPoint>& movingPoints, MXLayerPoint& offset, int32_t excludeId);
  bool FindGuides(const std::vector<MXLayerPoint>& movingPoints, std::vector<AlignmentGuide>& guides,
                  int32_t excludeId);

 private:
  struct Entry {
    CMXImageAlignee* alignee = nullptr;
    CRefHandle<CMXLayer> keep;
  };
  std::vector<Entry> m_alignees;
  std::mutex m_alignLock;
};
