// Pictures as the preview and produce paths take them: 32-bit B, G, R, A DIBs, rows bottom-up.
#pragma once

#include "AfxString.h"
#include "Dib.h"
#include "MXLayerGeometry.h"
#include "QelVideoEngine.h"

// A new 32-bit DIB of the size (contents undefined); empty for a size of 0 or less.
CDIBHandle NewPreviewDIB32(int width, int height);

// Decodes a still-image file into a new 32-bit DIB (straight alpha; opaque when the file has no
// alpha); FALSE, with the handle left empty, for a missing or undecodable file.
BOOL LoadImageFileToDIB(const CString& path, CDIBHandle& dib);

// The same fitted into the box (scaled down only, keeping its aspect); a side of 0 does not limit.
BOOL LoadImageFileToDIBFitted(const CString& path, const MXLayerSize& box, CDIBHandle& dib);

// An engine picture (32-bit, rows bottom-up) copied into a DIB of its size; FALSE, with the handle
// left empty, when the sample is not a whole picture.
BOOL VideoSampleToDIB(QELVE::QELVEMediaSample* sample, CDIBHandle& dib);

// Top-left corner of a watermark of the size in one of the nine cells of the frame (0 top-left,
// row by row to 8 bottom-right), at least 4 pixels in; {0, 0} for another cell or a size with a
// side of 0 or less.
POINT ComputeWatermarkPosition(int cell, SIZE watermark, SIZE frame);
