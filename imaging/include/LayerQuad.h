// Layer quads of the canvas move tool: the four corners of a layer rectangle after scaling,
// rotation and translation, in the order top-left, top-right, bottom-right, bottom-left.
#pragma once

#include "DibTypes.h"

#if __has_include("d2d1.h")
#include "d2d1.h"
#endif

#if !defined(ORVANE_D2D_BASIC_TYPES) && !__has_include("d2d1.h")
typedef struct D2D_POINT_2F {
  FLOAT x;
  FLOAT y;
} D2D1_POINT_2F;

typedef struct D2D_MATRIX_3X2_F {
  union {
    struct {
      FLOAT m11, m12, m21, m22, dx, dy;
    };
    struct {
      FLOAT _11, _12, _21, _22, _31, _32;
    };
  };
} D2D1_MATRIX_3X2_F;
#endif

D2D1_POINT_2F* CopyQuad(D2D1_POINT_2F* destination, const D2D1_POINT_2F* source);
D2D1_POINT_2F* ClearQuad(D2D1_POINT_2F* quad);
float GetQuadTopEdge(const D2D1_POINT_2F* quad);
float GetQuadLeftEdge(const D2D1_POINT_2F* quad);
// Corner coordinates truncated toward zero, then the smallest and largest of each.
RECT* GetLayerQuadBounds(const D2D1_POINT_2F* quad, RECT* out);
void TransformQuad(D2D1_POINT_2F* quad, const D2D1_MATRIX_3X2_F& m);
void TransformQuadCorners(D2D1_POINT_2F* quad, const D2D1_MATRIX_3X2_F* m);
