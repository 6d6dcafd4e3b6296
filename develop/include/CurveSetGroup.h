// The curve sets of a develop parameter set: ToneCurves (kind 0, "ToneCurves." keys) and
// BrightnessContrastCurves (kind 1, "BrightnessContrastCurves." or "CameraCurves." keys). Each
// has four channels, RGB, R, G and B, of up to 256 nodes with black point, gamma and white point.
#pragma once

#include <cstdint>

struct CurveChannel {
  enum { MaxNodes = 256 };

  int32_t NodeCount = 0;
  double NodesX[MaxNodes] = {};
  double NodesY[MaxNodes] = {};
  int32_t BlackPoint = 0;
  double Gamma = 1.0;
  int32_t WhitePoint = 255;

  // Nodes compare over the first NodeCount (within the arrays).
  bool IsEqual(const CurveChannel& other) const;
};

struct CurveSetGroup {
  enum { ChannelRGB = 0, ChannelR, ChannelG, ChannelB, ChannelCount };
  enum { KindTone = 0, KindBrightnessContrast = 1 };

  explicit CurveSetGroup(int32_t kind);

  int32_t Active = 0;
  int32_t Version = 9;
  int32_t UseLegacyCameraCurve = 0;
  CurveChannel Channels[ChannelCount];  // RGB, R, G, B
  int32_t Kind = KindTone;

  // Everything but the kind back to the kind's defaults: kind 0 two nodes (0, 0) and (1, 1) per
  // channel, kind 1 none. A record of another kind is left unchanged.
  void Reset();
  // The kind and UseLegacyCameraCurve take no part.
  bool IsEqual(const CurveSetGroup& other) const;
};
