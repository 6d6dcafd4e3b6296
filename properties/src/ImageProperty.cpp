/*
 * Keeps how an image is blended and placed: opacity, blend mode, rotation, a matrix with the
 * canvas size it belongs to, and zoom and offset values. GetMatrixForCanvas adapts the stored
 * matrix to another canvas size. WriteJson nests its output under attributesImage, whereas
 * ReadJson expects to be handed that inner object.
 */
#include "ImageProperty.h"

#include <algorithm>

// Limits the angle instead of wrapping it: 270 becomes 180, not -90.
void CRotationData::SetAngle(float angle) { m_fAngle = std::clamp(angle, -180.0f, 180.0f); }

CString CImageProperty::GetName() const { return CString(); }

CImageMatrix CImageProperty::GetMatrixForCanvas(int32_t width, int32_t height) const {
  // A size of 0 counts as unknown. The matrix is then returned as stored, which also avoids a
  // division by zero.
  if (width != 0 && height != 0 && m_nMatrixWidth != 0 && m_nMatrixHeight != 0 && width != m_nMatrixWidth &&
      height != m_nMatrixHeight) {
    // The smaller ratio is used for both directions, so proportions are kept. A matrix stored for
    // 1920 by 1080 and asked for at 960 by 720 has ratios 2 and 1.5 and is scaled by 1.5.
    const float s = std::min(static_cast<float>(m_nMatrixWidth) / static_cast<float>(width),
                             static_cast<float>(m_nMatrixHeight) / static_cast<float>(height));
    CImageMatrix m = m_matrix;
    m.m11 *= s;
    m.m12 *= s;
    m.m21 *= s;
    m.m22 *= s;
    return m;
  }
  return m_matrix;
}

void CImageProperty::SetMatrix(const CImageMatrix& matrix, int32_t width, int32_t height) {
  m_matrix = matrix;
  // Without a full size the new matrix is taken but the earlier canvas size stays.
  if (width != 0 && height != 0) {
    m_nMatrixWidth = width;
    m_nMatrixHeight = height;
  }
}

void CImageProperty::Assign(const CImageProperty& source) {
  m_nOpacity = source.m_nOpacity;
  m_nBlendMode = source.m_nBlendMode;
  m_rotation = source.m_rotation;
  m_matrix = source.m_matrix;
  m_nMatrixWidth = source.m_nMatrixWidth;
  m_nMatrixHeight = source.m_nMatrixHeight;
  m_nZoomNum = source.m_nZoomNum;
  m_nZoomDen = source.m_nZoomDen;
  m_nOffsetX = source.m_nOffsetX;
  m_nOffsetY = source.m_nOffsetY;
}

// Unlike Assign, leaves the matrix, its canvas size, the zoom and the offsets alone; a null source
// changes nothing.
void CImageProperty::CopyAppearance(const CImageProperty* source) {
  if (!source) return;
  m_nOpacity = source->m_nOpacity;
  m_nBlendMode = source->m_nBlendMode;
  m_rotation = source->m_rotation;
}

void CImageProperty::WriteJson(Json::Value& element) const {
  Json::Value image(Json::objectValue);
  image["opacity"] = m_nOpacity;
  image["blendmode"] = m_nBlendMode;
  image["rotation"] = static_cast<double>(m_rotation.GetAngle());
  Json::Value transform(Json::objectValue);
  transform["matrix_11"] = static_cast<double>(m_matrix.m11);
  transform["matrix_12"] = static_cast<double>(m_matrix.m12);
  transform["matrix_21"] = static_cast<double>(m_matrix.m21);
  transform["matrix_22"] = static_cast<double>(m_matrix.m22);
  transform["matrix_31"] = static_cast<double>(m_matrix.m31);
  transform["matrix_32"] = static_cast<double>(m_matrix.m32);
  transform["szmatrixwidth"] = m_nMatrixWidth;
  transform["szmatrixheight"] = m_nMatrixHeight;
  image["transform"] = transform;
  Json::Value fit(Json::objectValue);
  fit["internalzoomnum"] = m_nZoomNum;
  fit["internalzoomden"] = m_nZoomDen;
  fit["internaloffsetx"] = m_nOffsetX;
  fit["internaloffsety"] = m_nOffsetY;
  image["internaldefault"] = fit;
  element["attributesImage"] = image;
}

void CImageProperty::ReadJson(const Json::Value& a) {
  // Absent members are null and read as 0. A member of another kind makes the library throw
  // Json::LogicError, which the project reader turns into a failed load.
  m_nOpacity = a["opacity"].asInt();
  m_nBlendMode = a["blendmode"].asInt();
  // Goes through SetAngle, so a saved angle out of range is clamped as well.
  m_rotation.SetAngle(a["rotation"].asFloat());
  // If the transform is missing, t is null and its members read as null too, so the matrix and its
  // canvas size all become 0.
  const Json::Value& t = a["transform"];
  m_matrix.m11 = t["matrix_11"].asFloat();
  m_matrix.m12 = t["matrix_12"].asFloat();
  m_matrix.m21 = t["matrix_21"].asFloat();
  m_matrix.m22 = t["matrix_22"].asFloat();
  m_matrix.m31 = t["matrix_31"].asFloat();
  m_matrix.m32 = t["matrix_32"].asFloat();
  m_nMatrixWidth = t["szmatrixwidth"].asInt();
  m_nMatrixHeight = t["szmatrixheight"].asInt();
  const Json::Value& d = a["internaldefault"];
  m_nZoomNum = d["internalzoomnum"].asInt();
  m_nZoomDen = d["internalzoomden"].asInt();
  m_nOffsetX = d["internaloffsetx"].asInt();
  m_nOffsetY = d["internaloffsety"].asInt();
}
