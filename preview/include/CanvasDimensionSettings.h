// CCanvasDimensionSettings: the open project's display-area size in canvas pixels, the pixels of the
// output frame. The caption layout wraps at 80 % of the width and keeps its box to a quarter of the
// height less 40 pixels.
#pragma once

#include <cstdint>

class CCanvasDimensionSettings {
 public:
  CCanvasDimensionSettings() = default;
  CCanvasDimensionSettings(int32_t width, int32_t height) : m_nWidth(width), m_nHeight(height) {}
  int32_t GetWidth() const { return m_nWidth; }
  int32_t GetHeight() const { return m_nHeight; }
  void SetSize(int32_t width, int32_t height) {
    m_nWidth = width;
    m_nHeight = height;
  }

 private:
  int32_t m_nWidth = 1920;
  int32_t m_nHeight = 1080;
};
