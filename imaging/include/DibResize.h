// Putting a DIB on a device context, and the DIB-level resize, right-angle rotation and flip.
// Each returns a new image from the DIB factory and leaves the source unchanged.
#pragma once

#include "Dib.h"

// Stretch mode 0 leaves the context's mode; the background is used for 32-bit BGRA images.
bool DrawDIB(const CDIBHandle& image, HDC dc, const RECT& destination, int stretchMode, COLORREF background);
// Through the resample filter (type code 7); empty while no resample filter is registered.
CDIBHandle ResampleDIB(const CDIBHandle& image, SIZE size, int method);
// Methods: 2 resample filter, 3 nearest neighbour, 1 averaging with sharpening, others averaging.
CDIBHandle ResizeDIB(const CDIBHandle& image, SIZE size, int method, DIBProgressCallback progress = nullptr,
                     void* data = nullptr, int resampleMethod = 5, int resampleOption = 1);
CDIBHandle RotateDIB90(const CDIBHandle& image, int angle, DIBProgressCallback progress = nullptr, void* data = nullptr,
                       double start = 0.0, double end = 1.0);
CDIBHandle FlipDIB(const CDIBHandle& image, BOOL mirror, BOOL flip, DIBProgressCallback progress = nullptr,
                   void* data = nullptr, double start = 0.0, double end = 1.0);
