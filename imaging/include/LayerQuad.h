// Layer quads of the canvas move tool: the four corners of a layer rectangle after scaling,
// rotation and translation, in the order top-left, top-right, bottom-right, bottom-left.
#pragma once

#include "DibTypes.h"

#include <d2dbasetypes.h>

D2D1_POINT_2F* CopyQuad(D2D1_POINT_2F* destination, const D2D1_POINT_2F* source);
D2D1_POINT_2F* ClearQuad(D2D1_POINT_2F* quad);
float GetQuadTopEdge(const D2D1_POINT_2F* quad);
float GetQuadLeftEdge(const D2D1_POINT_2F* quad);
// Corner coordinates truncated toward zero, then the smallest and largest of each.
RECT* GetLayerQuadBounds(const D2D1_POINT_2F* quad, RECT* out);
void TransformQuad(D2D1_POINT_2F* quad, const D2D1_MATRIX_3X2_F& m);
void TransformQuadCorners(D2D1_POINT_2F* quad, const D2D1_MATRIX_3X2_F* m);
