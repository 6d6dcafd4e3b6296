// The perspective stage's quadrilateral: where the corners of a w x h image go under the develop
// parameters' perspective amounts (and the straighten angle when the rotation group is active),
// shifted so that their bounding box starts at (0, 0), and that box's size.
#pragma once

#include "WinBase.h"

class CDevelopParams;

// corners: top-left, top-right, bottom-right, bottom-left.
void ComputePerspectiveGeometry(SIZE inputSize, const CDevelopParams& params, POINT corners[4], SIZE& outputSize);
