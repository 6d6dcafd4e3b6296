// File decoders and encoders of CImage. Each returns false and leaves the image empty on failure.
#pragma once

#include <string>

class CImage;

bool ImageDecodePng(const std::string& path, CImage& image);
bool ImageDecodeJpeg(const std::string& path, CImage& image);
bool ImageEncodePng(const std::string& path, const CImage& image);
