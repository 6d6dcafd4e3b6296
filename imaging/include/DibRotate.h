// Mirrors, flips and right-angle rotations into a destination the caller allocated (same bit
// count, rotated size), and the matching size and point mapping.
#pragma once

#include "Dib.h"

bool FlipDIBInto(const CDIBHandle& source, const CDIBHandle& destination, BOOL mirror, BOOL flip,
                 DIBProgressCallback progress, void* data, double start, double end);
// 90 turns clockwise, 270 counter-clockwise; other angles than multiples of 90 fail.
bool RotateDIBInto(const CDIBHandle& source, const CDIBHandle& destination, int angle, DIBProgressCallback progress,
                   void* data, double start, double end);
SIZE GetRotatedSize(SIZE size, int angle);
// Top-down picture coordinates of an image of `size` before the rotation.
void RotatePoints(SIZE size, int angle, POINT* points, int count);
