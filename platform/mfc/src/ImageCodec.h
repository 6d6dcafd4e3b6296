// File codecs of CImage that GDI+ does not cover. Decoders return false and leave the image empty
// on failure.
#pragma once

#include <string>

class CImage;

// What a PNG file declares about transparency, read from its header.
enum class PngAlpha { NotPng, Opaque, WithAlpha };
PngAlpha ImageProbePng(const std::string& path);
// A PNG that declares alpha, as a 32-bit image with straight (not premultiplied) alpha.
bool ImageDecodePngAlpha(const std::string& path, CImage& image);
bool ImageEncodePng(const std::string& path, const CImage& image);
