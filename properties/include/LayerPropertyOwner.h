// What the adjustment-layer model needs of the clip that owns it and of the clip's document,
// without depending on the document model: the clip implements this interface.
#pragma once

#include <cstdint>
#include <vector>

#include "RefHandle.h"
#include "TimeStamp.h"
#include "WinDef.h"

class CLayerProperty;

class ILayerPropertyOwner {
public:
  virtual ~ILayerPropertyOwner() = default;

  // The clip's id; property ids are built as id x 100 + a serial.
  virtual int32_t GetId() const = 0;
  // The clip's time range on the timeline.
  virtual void GetBegin(CTimeStamp& begin) const = 0;
  virtual void GetEnd(CTimeStamp& end) const = 0;
  // The clip's rectangle in view coordinates and the document viewer's visible client area.
  virtual void GetClientRect(RECT& rect) const = 0;
  virtual void GetVisibleArea(RECT& rect) const = 0;
  // The timeline's scroll offsets in pixels (of the clip's document).
  virtual int32_t GetScrollX() const = 0;
  virtual int32_t GetScrollY() const = 0;
  // Removes these properties of the clip as one undoable command.
  virtual void RemoveFilterLayers(const std::vector<CRefHandle<CLayerProperty>>& properties) = 0;
};
