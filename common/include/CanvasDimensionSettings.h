// CCanvasDimensionSettings: the open project's display-area size in canvas pixels, the pixels of the
// output frame, with the settings saved beside it in the project: the dimension preset, the
// lock-ratio flag, the background colour and the display scale step of the preview. The caption
// layout wraps at 80 % of the width and keeps its box to a quarter of the height less 40 pixels.
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "windows.h"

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
  int32_t GetDimensionPreset() const { return m_nDimensionPreset; }
  void SetDimensionPreset(int32_t preset) { m_nDimensionPreset = preset; }
  int32_t GetLockRatio() const { return m_bLockRatio; }
  void SetLockRatio(int32_t lock) { m_bLockRatio = lock; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetBackgroundColor(COLORREF colour) { m_crBackground = colour; }
  int32_t IsScaleFit() const { return m_bScaleFit; }
  void SetScaleFit(int32_t fit) { m_bScaleFit = fit; }
  // The scale step: its id, its percentage and the text shown for it.
  int32_t GetScaleType() const { return m_nScaleType; }
  int32_t GetScaleValue() const { return m_nScaleValue; }
  const CString& GetScaleText() const { return m_strScaleText; }
  void SetScale(int32_t type, int32_t value, const CString& text) {
    m_nScaleType = type;
    m_nScaleValue = value;
    m_strScaleText = text;
  }

 private:
  int32_t m_nWidth = 1920;
  int32_t m_nHeight = 1080;
  int32_t m_nDimensionPreset = 1;
  int32_t m_bLockRatio = 0;
  COLORREF m_crBackground = 0;
  int32_t m_bScaleFit = 1;
  int32_t m_nScaleType = 0;
  int32_t m_nScaleValue = 100;
  CString m_strScaleText;
};
