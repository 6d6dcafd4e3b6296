// File codecs of CImage that GDI+ does not cover as CImage needs them. The decoder returns false
// and leaves the image empty on failure.
#pragma once

#include <cstddef>
#include <string>

#include "windows.h"

class CImage;

// A PNG with an alpha channel or a transparency chunk becomes 32 bits with straight alpha, any
// other 24 bits.
bool ImageDecodePng(const std::string& path, CImage& image);
bool ImageDecodePngBytes(const BYTE* data, size_t size, CImage& image);
bool ImageEncodePng(const std::string& path, const CImage& image);
