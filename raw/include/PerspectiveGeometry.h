// The perspective stage's quadrilateral: where the corners of a w x h image go under the develop
// parameters' perspective amounts (and the straighten angle when the rotation group is active),
// shifted so that their bounding box starts at (0, 0), and that box's size.
#pragma once

#include "WinBase.h"

class CDevelopParams;

// The four points (top-left, top-right, bottom-right, bottom-left) moved by the perspective
// group's Vertical, Horizontal, TrapezoidH and TrapezoidV corrections of a w x h image, each
// correction a warp onto a quadrilateral built from the points as they are before it.
void BuildPerspectiveQuad(SIZE size, const CDevelopParams& params, double x[4], double y[4]);
// The four points turned by `angle` degrees about the centre of their bounding box.
void RotateQuad(double x[4], double y[4], double angle);

// corners: top-left, top-right, bottom-right, bottom-left.
void ComputePerspectiveGeometry(SIZE inputSize, const CDevelopParams& params, POINT corners[4], SIZE& outputSize);
