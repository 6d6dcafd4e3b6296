// The image libraries called directly, for the host's decode to be measured against.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A width x height picture of smooth gradients with some detail, written as JPEG or PNG.
bool WriteBenchJpeg(const std::string& path, int width, int height);
bool WriteBenchPng(const std::string& path, int width, int height);
// Reads the file and decodes it to BGR rows in a new buffer (not cleared first); returns the pixel count (0 on failure).
int64_t DecodeJpegDirectly(const std::string& path, std::unique_ptr<uint8_t[]>& pixels);
int64_t DecodePngDirectly(const std::string& path, std::unique_ptr<uint8_t[]>& pixels);
