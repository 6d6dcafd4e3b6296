// A clip stand-in for the layer model's tests: a fixed id, a time range, view rectangles and
// scroll offsets, and a record of the removal requests it received.
#pragma once

#include <vector>

#include "LayerPropertyOwner.h"

class CLayerTestOwner : public ILayerPropertyOwner {
public:
  int32_t GetId() const override { return id; }
  void GetBegin(CTimeStamp& out) const override { out = begin; }
  void GetEnd(CTimeStamp& out) const override { out = end; }
  void GetClientRect(RECT& rect) const override { rect = client; }
  void GetVisibleArea(RECT& rect) const override { rect = visible; }
  int32_t GetScrollX() const override { return scrollX; }
  int32_t GetScrollY() const override { return scrollY; }
  void RemoveFilterLayers(const std::vector<CRefHandle<CLayerProperty>>& properties) override {
    removed.push_back(properties);
  }

  int32_t id = 7;
  CTimeStamp begin{0, 0};
  CTimeStamp end{10, 0};
  RECT client{0, 0, 1000, 1000};
  RECT visible{0, 0, 1000, 1000};
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  std::vector<std::vector<CRefHandle<CLayerProperty>>> removed;
};

inline CTimeStamp LayerSeconds(int seconds, int frame = 0) { return CTimeStamp(seconds, frame); }
