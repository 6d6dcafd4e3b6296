// CImageProperty: the placement, opacity, blend mode and rotation of one visual clip, as the layer
// stack and the canvas layers read and write them. The clip element owns it; layers only point to it.
#pragma once

#include <cstdint>

#include "MXLayerGeometry.h"

class CImageProperty {
 public:
  int32_t opacity = 100;   // percent
  int32_t blendMode = 0;   // 0 normal

  void GetInternalOffset(int32_t& x, int32_t& y) const { x = m_offsetX; y = m_offsetY; }
  void SetInternalOffset(int32_t x, int32_t y) { m_offsetX = x; m_offsetY = y; }
  void GetInternalZoom(int32_t& num, int32_t& den) const { num = m_zoomNum; den = m_zoomDen; }
  void SetInternalZoom(int32_t num, int32_t den) { m_zoomNum = num; m_zoomDen = den; }

  // The stored matrix; with a size (non-zero on both sides) that differs from the matrix's own
  // canvas size, the linear part and the translation are scaled by the smaller of the two ratios.
  void GetMatrixForCanvas(MXLayerMatrix& out, const MXLayerSize* canvas) const {
    out = m_matrix;
    if (!canvas || canvas->width == 0 || canvas->height == 0) return;
    if (m_canvas.width == 0 || m_canvas.height == 0) return;
    if (canvas->width == m_canvas.width && canvas->height == m_canvas.height) return;
    float rx = static_cast<float>(canvas->width) / static_cast<float>(m_canvas.width);
    float ry = static_cast<float>(canvas->height) / static_cast<float>(m_canvas.height);
    float r = rx < ry ? rx : ry;
    out._11 *= r; out._12 *= r; out._21 *= r; out._22 *= r; out._31 *= r; out._32 *= r;
  }
  // Stores the matrix and, when both sides are non-zero, the size as the matrix's canvas size.
  void SetMatrix(const MXLayerMatrix& matrix, const MXLayerSize& canvas) {
    m_matrix = matrix;
    if (canvas.width != 0 && canvas.height != 0) m_canvas = canvas;
  }
  MXLayerSize GetMatrixCanvasSize() const { return m_canvas; }

  float GetRotation() const { return m_rotation; }
  // Degrees, clamped to [-180, 180].
  void SetRotation(float degrees) {
    m_rotation = degrees < -180.0f ? -180.0f : (degrees > 180.0f ? 180.0f : degrees);
  }

 private:
  MXLayerMatrix m_matrix;
  MXLayerSize m_canvas;
  int32_t m_offsetX = 0, m_offsetY = 0;
  int32_t m_zoomNum = 1, m_zoomDen = 1;
  float m_rotation = 0.0f;
};
