// One output pixel from a source at a fractional position: quarter-pixel and double bilinear,
// per-channel bilinear and bicubic (cubic convolution, a = -1). Round uses the calling
// thread's rounding mode (the lens filters run their rows rounding down). Pure functions.
#pragma once

#include "DibTypes.h"

float CubicWeight(float t);

void SampleBilinearQuarter8(const BYTE* first, int stride, int width, int height, double x, double y, BYTE* out);
void SampleBilinearQuarter24(const BYTE* first, int stride, int width, int height, double x, double y, BYTE* out);
// `row` is row trunc(y); `qy4` the vertical quarter times 4.
void SampleBilinearQuarter24Row(const BYTE* row, int stride, int width, int height, double x, double y, int qy4,
                                BYTE* out);
void SampleBilinear24(const BYTE* first, int stride, int width, int height, double x, double y, BYTE* out);
// `row2` is row Y + 1, or row Y again on the last row.
void SampleBilinear32(const BYTE* row, const BYTE* row2, int width, double x, double y, int Y, BYTE* out);
void SampleBilinear64(const WORD* row, const WORD* row2, int width, double x, double y, int Y, WORD* out);
// `rows` holds every row pointer; one position per colour channel, alpha follows green.
void SampleBilinearPerChannel24(const BYTE* const* rows, int width, int height, double xr, double yr, double xb,
                                double yb, double xg, double yg, BYTE* out);
void SampleBilinearPerChannel32(const BYTE* const* rows, int width, int height, double xr, double yr, double xb,
                                double yb, double xg, double yg, BYTE* out);
void SampleBilinearPerChannel64(const WORD* const* rows, int width, int height, double xr, double yr, double xb,
                                double yb, double xg, double yg, WORD* out);

// Background: 8-bit one byte, 24-bit a colour word 0x00BBGGRR.
void SampleBicubic8(const BYTE* first, int stride, int width, int height, double x, double y, BOOL background,
                    BYTE backgroundValue, BYTE* out);
void SampleBicubic24(const BYTE* first, int stride, int width, int height, double x, double y, BOOL background,
                     DWORD backgroundColour, BYTE* out);
// `rows` are rows Y-1..Y+2 clamped to the image; the background is the pixel value itself.
// Returns 0 without writing when skipping transparent footprints.
int SampleBicubic32(const BYTE* const rows[4], int width, int height, double x, double y, int Y, BOOL background,
                    DWORD backgroundPixel, BOOL skipTransparent, BYTE* out);
int SampleBicubic64(const WORD* const rows[4], int width, int height, double x, double y, int Y, BOOL background,
                    UINT64 backgroundPixel, BOOL skipTransparent, WORD* out);
void SampleBicubicPerChannel24(const BYTE* first, int stride, int width, int height, double xg, double yg, double xr,
                               double yr, double xb, double yb, BOOL background, DWORD backgroundColour, BYTE* out);
void SampleBicubicPerChannel32(const BYTE* const* rows, int width, int height, double xg, double yg, double xr,
                               double yr, double xb, double yb, BOOL background, DWORD backgroundColour, BYTE* out);
void SampleBicubicPerChannel64(const WORD* const* rows, int width, int height, double xg, double yg, double xr,
                               double yr, double xb, double yb, BOOL background, DWORD backgroundColour, WORD* out);
