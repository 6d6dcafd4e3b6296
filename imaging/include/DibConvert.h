// Pixel-format conversion between DIB format codes: the cost table, the dispatcher, the dedicated
// converters between the 8- and 16-bit-per-channel formats, the raw converters to 5-5-5, 24-bit,
// grey and palettised targets, the in-place depth reduction, quantisation and the opacity test.
// Results are new images from the DIB factory; sources are never changed.
#pragma once

#include "Dib.h"

int GetDIBConversionCost(int sourceFormat, int targetFormat, int* lossy = nullptr);
// The code of `formats` with the lowest non-negative cost (the later one among equals), or -1.
int FindNearestDIBFormat(int sourceFormat, const int* formats, int count);

// `targetTable` and `colorCount` apply to the targets 132 and 136 only.
CDIBHandle ConvertDIBFormat(const CDIBHandle& source, int targetFormat, DIBProgressCallback progress = nullptr,
                            void* progressData = nullptr, const RGBQUAD* targetTable = nullptr, int colorCount = 0);
CDIBHandle ConvertDIBToRGBA(const CDIBHandle& source);
bool ReduceDIBTo8BitsPerChannel(CDIBHandle& handle, DIBProgressCallback progress = nullptr, void* progressData = nullptr);
CDIBHandle QuantizeDIB(const CDIBHandle& source, int ditherKind, int targetBitCount, int colorCount,
                       const RGBQUAD* fixedPalette = nullptr);
bool IsDIBAlphaOpaque(const CDIBHandle& image);

// Dedicated converters (source, progress callback, callback data).
CDIBHandle ConvertBGR24ToBGRA32(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertBGRA32ToBGR24(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertBGRA32ToGrey8(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertGrey8ToBGRA32(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertGrey16ToBGRA32(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertGrey16ToBGR24(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertGrey16ToRGBA64(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertGrey16ToGrey8(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertGrey8ToGrey16(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertRGBA64ToBGRA32(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertRGBA64ToBGR24(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertBGRA32ToRGBA64(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertBGR24ToRGBA64(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertRGBA64ToGrey16(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);
CDIBHandle ConvertBGR24ToGrey16(const CDIBHandle& source, DIBProgressCallback progress = nullptr, void* data = nullptr);

// Raw conversion of a contiguous pixel block into a new header (AllocDIBHeader) and block
// (AllocDIBMemory) for CDIBFactory::CreateFromHeader. Targets 37, 40, 65, 68, 72, 129, 132, 136.
bool ConvertDIBBits(int sourceFormat, const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits, int targetFormat,
                    BITMAPINFOHEADER** outHeader, BYTE** outBits, DIBProgressCallback progress, void* progressData,
                    const RGBQUAD* targetTable, int colorCount);
