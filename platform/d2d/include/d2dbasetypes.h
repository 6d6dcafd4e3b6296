// Geometry values shared by the drawing interfaces: points, sizes, rectangles, colours, matrices.
#pragma once

#include <windows.h>

// Plain value structs with public fields and no behaviour, passed between the drawing interfaces
// and filled by brace initialisation, so field order is part of their contract.
typedef struct D2D_POINT_2U {
  UINT32 x;
  UINT32 y;
} D2D1_POINT_2U;

typedef struct D2D_POINT_2F {
  FLOAT x;
  FLOAT y;
} D2D1_POINT_2F;

typedef struct D2D_VECTOR_2F {
  FLOAT x;
  FLOAT y;
} D2D1_VECTOR_2F;

typedef struct D2D_VECTOR_3F {
  FLOAT x;
  FLOAT y;
  FLOAT z;
} D2D1_VECTOR_3F;

typedef struct D2D_VECTOR_4F {
  FLOAT x;
  FLOAT y;
  FLOAT z;
  FLOAT w;
} D2D1_VECTOR_4F;

typedef struct D2D_RECT_F {
  FLOAT left;
  FLOAT top;
  FLOAT right;
  FLOAT bottom;
} D2D1_RECT_F;

typedef struct D2D_RECT_U {
  UINT32 left;
  UINT32 top;
  UINT32 right;
  UINT32 bottom;
} D2D1_RECT_U;

typedef struct D2D_RECT_L {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} D2D1_RECT_L;

typedef struct D2D_SIZE_F {
  FLOAT width;
  FLOAT height;
} D2D1_SIZE_F;

typedef struct D2D_SIZE_U {
  UINT32 width;
  UINT32 height;
} D2D1_SIZE_U;

typedef struct D2D_COLOR_F {
  FLOAT r;
  FLOAT g;
  FLOAT b;
  FLOAT a;
} D2D1_COLOR_F;

// Row vectors: (x, y) maps to (x m11 + y m21 + dx, x m12 + y m22 + dy).
typedef struct D2D_MATRIX_3X2_F {
  // Three views of the same six floats, stored row by row: dx, _31 and m[2][0] name one value, so
  // a write through one view changes the others.
  union {
    struct {
      FLOAT m11, m12, m21, m22, dx, dy;
    };
    struct {
      FLOAT _11, _12, _21, _22, _31, _32;
    };
    FLOAT m[3][2];
  };
} D2D1_MATRIX_3X2_F;

typedef struct D2D_MATRIX_4X4_F {
  FLOAT m[4][4];
} D2D1_MATRIX_4X4_F;

typedef struct D2D_MATRIX_5X4_F {
  FLOAT m[5][4];
} D2D1_MATRIX_5X4_F;

// Stops the build if padding or a wider FLOAT changes these layouts: six floats make 24 bytes,
// four make 16.
static_assert(sizeof(D2D1_MATRIX_3X2_F) == 24 && sizeof(D2D1_RECT_F) == 16 && sizeof(D2D1_COLOR_F) == 16);
