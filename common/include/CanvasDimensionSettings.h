// CCanvasDimensionSettings: the open project's display-area size in canvas pixels, the pixels of the
// output frame, with the settings saved beside it in the project: the dimension preset, the
// lock-ratio flag, the background colour and how the canvas zooms (fit to the pane, or a fixed
// display scale step). The fit percent is what the canvas last computed in fit mode; it is not
// saved. The caption layout wraps at 80 % of the width and keeps its box to a quarter of the
// height less 40 pixels.
#pragma once

#include <cstdint>

#include "AfxString.h"
#include "DimensionPreset.h"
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
  int32_t IsFitToWindow() const { return m_bFitToWindow; }
  void SetFitToWindow(int32_t fit) { m_bFitToWindow = fit; }
  int32_t GetFitPercent() const { return m_nFitPercent; }
  void SetFitPercent(int32_t percent) { m_nFitPercent = percent; }
  // The fixed scale step: its id, its percentage and the text shown for it.
  int32_t GetScaleType() const { return m_scale.type; }
  int32_t GetScaleValue() const { return m_scale.percent; }
  const CString& GetScaleText() const { return m_scale.text; }
  DisplayScaleStep GetScale() const { return m_scale; }
  void SetScale(const DisplayScaleStep& step) {
    if (&step != &m_scale) m_scale = step;
  }
  void SetScale(int32_t type, int32_t value, const CString& text) { m_scale = DisplayScaleStep{type, value, text}; }
  // The step a zoom in (out) goes to: from fit mode the first step above (last below) the fit
  // percent, else the step after (before) the fixed one.
  DisplayScaleStep GetZoomInStep() const {
    return m_bFitToWindow ? GetDisplayScaleStepAbove(m_nFitPercent) : GetNextDisplayScaleStep(m_scale);
  }
  DisplayScaleStep GetZoomOutStep() const {
    return m_bFitToWindow ? GetDisplayScaleStepBelow(m_nFitPercent) : GetPreviousDisplayScaleStep(m_scale);
  }

 private:
  int32_t m_nWidth = 1920;
  int32_t m_nHeight = 1080;
  int32_t m_nDimensionPreset = 1;
  int32_t m_bLockRatio = 0;
  COLORREF m_crBackground = 0;
  int32_t m_bFitToWindow = 1;
  int32_t m_nFitPercent = 1;
  DisplayScaleStep m_scale{8, 100, CString(u"100%")};
};
