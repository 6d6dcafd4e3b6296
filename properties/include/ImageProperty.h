// CImageProperty: how an image or video clip is laid onto the preview canvas: opacity (0-100),
// blend mode code (0-24, stored unchanged), rotation in degrees (always within [-180, 180]), the
// placement matrix with the bitmap size it was made for, and the canvas's initial fit.
// Saved as "attributesImage" {"opacity", "blendmode", "rotation", "transform" {"matrix_11" ...
// "matrix_32", "szmatrixwidth", "szmatrixheight"}, "internaldefault" {"internalzoomnum",
// "internalzoomden", "internaloffsetx", "internaloffsety"}}; absent members read as 0.
// No lock: changed on the UI thread (or the project-load thread before the tree is shown).
#pragma once

#include <cstdint>

#include "CommonProperty.h"

class CScaleData {
 public:
  virtual ~CScaleData() = default;
  int32_t m_nX = 1;
  int32_t m_nY = 1;
};

class CRotationData {
 public:
  virtual ~CRotationData() = default;
  float GetAngle() const { return m_fAngle; }
  void SetAngle(float angle);

 private:
  float m_fAngle = 0.0f;
};

class CPositionData {
 public:
  virtual ~CPositionData() = default;
  int32_t m_nX = 0;
  int32_t m_nY = 0;
};

// x' = x*m11 + y*m21 + m31, y' = x*m12 + y*m22 + m32.
struct CImageMatrix {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0;
  bool operator==(const CImageMatrix&) const = default;
};

class CImageProperty : public CCommonProperty {
 public:
  explicit CImageProperty(ITimelineElement* owner = nullptr) : CCommonProperty(owner) {}

  // The owner's file path belongs to the media clip; the base knows none.
  CString GetName() const override;
  void WriteJson(Json::Value& element) const override;
  void ReadJson(const Json::Value& attributes) override;

  int32_t GetOpacity() const { return m_nOpacity; }
  void SetOpacity(int32_t opacity) { m_nOpacity = opacity; }
  int32_t GetBlendMode() const { return m_nBlendMode; }
  void SetBlendMode(int32_t mode) { m_nBlendMode = mode; }
  CRotationData& GetRotationData() { return m_rotation; }
  const CRotationData& GetRotationData() const { return m_rotation; }

  CImageMatrix GetMatrix() const { return m_matrix; }
  SIZE GetMatrixSize() const { return SIZE{m_nMatrixWidth, m_nMatrixHeight}; }
  // The matrix for a bitmap of width x height pixels (rescaled when the size differs).
  CImageMatrix GetMatrixForCanvas(int32_t width, int32_t height) const;
  // The size is stored only when both parts are non-zero.
  void SetMatrix(const CImageMatrix& matrix, int32_t width, int32_t height);

  void GetInternalZoom(int32_t& numerator, int32_t& denominator) const {
    numerator = m_nZoomNum;
    denominator = m_nZoomDen;
  }
  void SetInternalZoom(int32_t numerator, int32_t denominator) {
    m_nZoomNum = numerator;
    m_nZoomDen = denominator;
  }
  POINT GetInternalOffset() const { return POINT{m_nOffsetX, m_nOffsetY}; }
  void SetInternalOffset(int32_t x, int32_t y) {
    m_nOffsetX = x;
    m_nOffsetY = y;
  }

  // Everything but the owner.
  void Assign(const CImageProperty& source);
  // Opacity, blend mode and rotation; nothing for a null source.
  void CopyAppearance(const CImageProperty* source);

 private:
  CScaleData m_scale;
  CRotationData m_rotation;
  CPositionData m_position;
  int32_t m_nOpacity = 100;
  int32_t m_nBlendMode = 0;
  CImageMatrix m_matrix;
  int32_t m_nMatrixWidth = 0;
  int32_t m_nMatrixHeight = 0;
  int32_t m_nZoomNum = 1;
  int32_t m_nZoomDen = 1;
  int32_t m_nOffsetX = 0;
  int32_t m_nOffsetY = 0;
};
