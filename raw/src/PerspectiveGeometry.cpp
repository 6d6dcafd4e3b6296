/*
 * Finds where the four image corners land after the perspective corrections and the straightening,
 * and how large the result is. The corners run top left, top right, bottom right, bottom left, and
 * are updated in place by four warps in BuildPerspectiveQuad, then by RotateQuad when rotation is
 * active. ComputePerspectiveGeometry finally rounds them and moves their bounding box to the
 * origin.
 */
#include "PerspectiveGeometry.h"

#include <algorithm>
#include <cmath>

#include "DevelopParams.h"
#include "PerspectiveCorrection.h"

namespace {

// Carries the four points through the warp that takes the image rectangle onto (cx, cy).
void Warp(SIZE size, const double cx[4], const double cy[4], double x[4], double y[4]) {
  TransformCoordsPerspective(size, cx, cy, x, y, 4);
}

}  // namespace

void BuildPerspectiveQuad(SIZE inputSize, const CDevelopParams& params, double x[4], double y[4]) {
  const double W = inputSize.cx, H = inputSize.cy;
  const PerspectiveGroup& g = *params.Perspective;
  // Each correction is a quadrilateral of the image frame built from the points as they are, and
  // the points then follow the warp onto it.
  {
    // The sign chooses the edge to shorten: positive the right one, negative the left, while the
    // opposite edge grows slightly through e. For Vertical = 50 and H = 1000, u is 200 and e
    // 16.67, so the right edge runs from 183.33 to 816.67 and the left from -16.67 to 1016.67.
    const double u = g.Vertical * H * 0.004, v = std::min(u, 0.0), e = std::fabs(u / 12), p = std::max(u, 0.0);
    const double cy[4] = {y[0] - v - e, y[1] + p - e, y[2] - p + e, y[3] + v + e};
    const double cx[4] = {x[0], x[1], x[2], x[3]};
    Warp(inputSize, cx, cy, x, y);
  }
  {
    // The same scheme across: positive values narrow the bottom edge, negative ones the top.
    const double a = g.Horizontal * W * 0.004, b = std::min(a, 0.0), e = std::fabs(a / 12), p = std::max(a, 0.0);
    const double cx[4] = {x[0] - b - e, x[1] + b + e, x[2] - p + e, x[3] + p - e};
    const double cy[4] = {y[0], y[1], y[2], y[3]};
    Warp(inputSize, cx, cy, x, y);
  }
  {
    // A shear: the top edge moves by d and the bottom by -d, keeping their lengths.
    const double d = g.TrapezoidH * W * 0.002;
    const double cx[4] = {x[0] + d, x[1] + d, x[2] - d, x[3] - d};
    const double cy[4] = {y[0], y[1], y[2], y[3]};
    Warp(inputSize, cx, cy, x, y);
  }
  {
    const double t = g.TrapezoidV * H * 0.002;
    const double cx[4] = {x[0], x[1], x[2], x[3]};
    const double cy[4] = {y[0] - t, y[1] + t, y[2] + t, y[3] - t};
    Warp(inputSize, cx, cy, x, y);
  }
}

void RotateQuad(double x[4], double y[4], double angle) {
  // The pivot is the centre of the bounding box, which for a skewed quadrilateral can differ from
  // the mean of its corners.
  const double cx = (*std::min_element(x, x + 4) + *std::max_element(x, x + 4)) / 2;
  const double cy = (*std::min_element(y, y + 4) + *std::max_element(y, y + 4)) / 2;
  const double a = angle * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const double dx = x[i] - cx, dy = y[i] - cy;
    x[i] = c * dx - s * dy + cx;
    y[i] = s * dx + c * dy + cy;
  }
}

void ComputePerspectiveGeometry(SIZE inputSize, const CDevelopParams& params, POINT corners[4], SIZE& outputSize) {
  const double W = inputSize.cx, H = inputSize.cy;
  double x[4] = {0, W, W, 0}, y[4] = {0, 0, H, H};
  BuildPerspectiveQuad(inputSize, params, x, y);
  if (params.Rotation->Active) RotateQuad(x, y, params.Rotation->StraightenAngle);
  LONG left = 0, top = 0, right = 0, bottom = 0;
  for (int i = 0; i < 4; ++i) {
    corners[i] = POINT{LONG(std::lround(x[i])), LONG(std::lround(y[i]))};
    // The first corner seeds all four bounds; starting from 0 would be wrong when no corner
    // reaches 0.
    if (i == 0 || corners[i].x < left) left = corners[i].x;
    if (i == 0 || corners[i].y < top) top = corners[i].y;
    if (i == 0 || corners[i].x > right) right = corners[i].x;
    if (i == 0 || corners[i].y > bottom) bottom = corners[i].y;
  }
  for (int i = 0; i < 4; ++i) corners[i].x -= left, corners[i].y -= top;
  // Taken from the rounded corners, so size and corners agree: an unchanged 4000 x 3000 image
  // keeps its size, with its far corner at (4000, 3000).
  outputSize = SIZE{right - left, bottom - top};
}
