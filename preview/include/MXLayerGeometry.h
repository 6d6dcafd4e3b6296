// Plain geometry values of the canvas layers: the drawing layer's 3x2 float matrix (with the
// identity as its default and value comparison) and a float point.
#pragma once

#include <d2dbasetypes.h>

struct MXLayerMatrix : D2D1_MATRIX_3X2_F {
  MXLayerMatrix() : D2D1_MATRIX_3X2_F{{{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}}} {}
  MXLayerMatrix(float m11, float m12, float m21, float m22, float dx, float dy)
      : D2D1_MATRIX_3X2_F{{{m11, m12, m21, m22, dx, dy}}} {}
  MXLayerMatrix(const D2D1_MATRIX_3X2_F& m) : D2D1_MATRIX_3X2_F(m) {}  // NOLINT: same six values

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
