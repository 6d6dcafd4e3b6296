// Pictures as the preview and produce paths take them: 32-bit B, G, R, A DIBs, rows bottom-up.
#pragma once

#include "AfxString.h"
#include "Dib.h"
#include "QelVideoEngine.h"

// A new 32-bit DIB of the size (contents undefined); empty for a size of 0 or less.
CDIBHandle NewPreviewDIB32(int width, int height);

// Decodes a still-image file into a new 32-bit DIB (straight alpha; opaque when the file has no
// alpha); FALSE, with the handle left empty, for a missing or undecodable file.
BOOL LoadImageFileToDIB(const CString& path, CDIBHandle& dib);

// An engine picture (32-bit, rows bottom-up) copied into a DIB of its size; FALSE, with the handle
// left empty, when the sample is not a whole picture.
BOOL VideoSampleToDIB(QELVE::QELVEMediaSample* sample, CDIBHandle& dib);
