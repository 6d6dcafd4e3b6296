// CMXImageAlignee: something the alignment guides can snap to: an id and the points it offers.
#pragma once

#include <cstdint>
#include <vector>

#include "MXLayerGeometry.h"

class CMXImageAlignee {
 public:
  virtual ~CMXImageAlignee() = default;
  virtual int32_t GetAlignId() const { return -1; }
  virtual std::vector<MXLayerPoint> GetAlignPoints() const { return {}; }
};
