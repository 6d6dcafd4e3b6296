// Whole-image alpha, fill and statistics operations. New images come from the DIB factory with
// the source's size; no handle is kept after returning.
#pragma once

#include "Dib.h"

// Colour words are 0x00BBGGRR; the fill alpha is 16-bit.
bool FillDIB(const CDIBHandle& image, DWORD color, WORD alpha);
bool SetDIBAlpha(const CDIBHandle& image, float alpha);
bool CopyDIBAlpha(const CDIBHandle& source, const CDIBHandle& destination);
CDIBHandle ExtractAlphaPlane(const CDIBHandle& source);
bool PutAlphaPlane(const CDIBHandle& plane, const CDIBHandle& destination);
CDIBHandle PremultiplyDIB(const CDIBHandle& source);
CDIBHandle UnpremultiplyDIB(const CDIBHandle& source);
CDIBHandle FlattenBGRAOverColour(const CDIBHandle& source, DWORD background);
bool CopyDIBRows(const CDIBHandle& source, const CDIBHandle& destination, int firstRow, int endRow, int firstSourceRow);
// Mean of (R + G + B) / 3 over the pixels the mask covers (all without a mask); -1 for a wrong source.
int GetMeanLuminance64(const CDIBHandle& source, const CDIBHandle& mask);
int GetMeanLuminance24(const CDIBHandle& source, const CDIBHandle& mask);
DWORD GetMeanColour24(const CDIBHandle& source);
