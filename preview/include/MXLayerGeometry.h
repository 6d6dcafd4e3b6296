// Plain geometry values of the canvas layers: a 3x2 float placement matrix and a float point, laid
// out as the drawing layer's own matrix and point so that they can be handed over by value.
#pragma once

struct MXLayerMatrix {
  float _11 = 1.0f, _12 = 0.0f;
  float _21 = 0.0f, _22 = 1.0f;
  float _31 = 0.0f, _32 = 0.0f;

  static MXLayerMatrix Identity() { return MXLayerMatrix{}; }
  bool IsIdentity() const {
    return _11 == 1.0f && _12 == 0.0f && _21 == 0.0f && _22 == 1.0f && _31 == 0.0f && _32 == 0.0f;
  }
  bool operator==(const MXLayerMatrix& o) const {
    return _11 == o._11 && _12 == o._12 && _21 == o._21 && _22 == o._22 && _31 == o._31 && _32 == o._32;
  }
  bool operator!=(const MXLayerMatrix& o) const { return !(*this == o); }
};
static_assert(sizeof(MXLayerMatrix) == 24, "six floats, row by row");

struct MXLayerPoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct MXLayerSize {
  int width = 0;
  int height = 0;
};
