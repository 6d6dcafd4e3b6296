// Fast reduced copies for thumbnails and fitted images: box-averaging shrinkers into 24-bit
// BGR, and the resample filter for 32-bit BGRA sources.
#pragma once

#include <vector>

#include "Dib.h"

bool ReduceDIBToSize(const CDIBHandle& source, CDIBHandle& out, SIZE size);
bool ShrinkIntoBGR24(const CDIBHandle& source, const CDIBHandle& destination);
bool ShrinkRGBA64IntoBGR24(const CDIBHandle& source, const CDIBHandle& destination);
// Entry j: the source columns destination column j covers (floor or ceiling of S / D); one spare entry.
std::vector<int32_t> ComputeBoxSizes(int sourceCount, int destinationCount);
void AddPixelRun(const BYTE* row, const RGBQUAD* colorTable, int bitCount, int stride, int first, int count,
                 int32_t* blue, int32_t* green, int32_t* red);
void GetPixelBGR(const BYTE* row, const RGBQUAD* colorTable, int bitCount, int column, BYTE* blue, BYTE* green,
                 BYTE* red);
