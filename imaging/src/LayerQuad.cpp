/*
 * Works on quads stored as four consecutive points: copying, clearing, measuring, bounding and
 * transforming them in place. Corners run around the outline, with 0 to 1 the top edge and 0 to 3
 * the left edge.
 */
#include "LayerQuad.h"

#include <algorithm>
#include <cmath>

namespace {
D2D1_POINT_2F Apply(const D2D1_POINT_2F& p, const D2D1_MATRIX_3X2_F& m) {
  // Treats the point as a row vector, with dx and dy as the translation.
  return D2D1_POINT_2F{p.x * m.m11 + p.y * m.m21 + m.dx, p.x * m.m12 + p.y * m.m22 + m.dy};
}
}  // namespace

D2D1_POINT_2F* CopyQuad(D2D1_POINT_2F* destination, const D2D1_POINT_2F* source) {
  std::copy(source, source + 4, destination);
  return destination;
}

D2D1_POINT_2F* ClearQuad(D2D1_POINT_2F* quad) {
  std::fill(quad, quad + 4, D2D1_POINT_2F{0, 0});
  return quad;
}

float GetQuadTopEdge(const D2D1_POINT_2F* q) { return std::sqrt((q[1].x - q[0].x) * (q[1].x - q[0].x) + (q[1].y - q[0].y) * (q[1].y - q[0].y)); }

float GetQuadLeftEdge(const D2D1_POINT_2F* q) { return std::sqrt((q[3].x - q[0].x) * (q[3].x - q[0].x) + (q[3].y - q[0].y) * (q[3].y - q[0].y)); }

RECT* GetLayerQuadBounds(const D2D1_POINT_2F* q, RECT* out) {
  LONG x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    // The cast truncates toward zero, so 10.9 counts as 10 in the bounds.
    x[i] = LONG(q[i].x);
    y[i] = LONG(q[i].y);
  }
  out->left = *std::min_element(x, x + 4);
  out->right = *std::max_element(x, x + 4);
  out->top = *std::min_element(y, y + 4);
  out->bottom = *std::max_element(y, y + 4);
  return out;
}

void TransformQuad(D2D1_POINT_2F* quad, const D2D1_MATRIX_3X2_F& m) {
  for (int i = 0; i < 4; ++i) quad[i] = Apply(quad[i], m);
}

// m must point to four matrices, one for each corner in order.
void TransformQuadCorners(D2D1_POINT_2F* quad, const D2D1_MATRIX_3X2_F* m) {
  for (int i = 0; i < 4; ++i) quad[i] = Apply(quad[i], m[i]);
}
