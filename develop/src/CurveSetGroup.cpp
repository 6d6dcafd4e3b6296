/*
 * Holds one curve per channel for either tone or brightness and contrast, with Kind deciding the
 * starting shape. Equality goes by Active, Version and the channels.
 */
#include "CurveSetGroup.h"

#include <algorithm>

#include "DevelopCompare.h"

bool CurveChannel::IsEqual(const CurveChannel& o) const {
  if (NodeCount != o.NodeCount)
    return false;
  // Only nodes in use are compared; the clamp keeps a bad NodeCount from reading past the arrays.
  const size_t n = size_t(std::clamp<int32_t>(NodeCount, 0, MaxNodes));
  return AreDevelopArraysEqual(NodesX, o.NodesX, n) && AreDevelopArraysEqual(NodesY, o.NodesY, n) &&
         BlackPoint == o.BlackPoint && AreDevelopValuesEqual(Gamma, o.Gamma) && WhitePoint == o.WhitePoint;
}

CurveSetGroup::CurveSetGroup(int32_t kind) : Kind(kind) { Reset(); }

void CurveSetGroup::Reset() {
  // Any other Kind leaves the object as it is.
  if (Kind != KindTone && Kind != KindBrightnessContrast)
    return;
  const int32_t kind = Kind;
  Active = 0;
  Version = 9;
  UseLegacyCameraCurve = 0;
  for (CurveChannel& channel : Channels) {
    channel = CurveChannel();
    // Tone curves start with two nodes, the last at (1, 1); the other kind keeps the defaults of
    // CurveChannel.
    if (kind == KindTone) {
      channel.NodeCount = 2;
      channel.NodesX[1] = 1.0;
      channel.NodesY[1] = 1.0;
    }
  }
}

bool CurveSetGroup::IsEqual(const CurveSetGroup& o) const {
  if (Active != o.Active || Version != o.Version)
    return false;
  for (int c = 0; c < ChannelCount; ++c)
    if (!Channels[c].IsEqual(o.Channels[c]))
      return false;
  return true;
}
