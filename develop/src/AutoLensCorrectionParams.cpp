/*
 * Compares two sets of lens correction parameters field by field, with strings, flags and model
 * choices compared by == and numbers by their stored bits.
 */
#include "AutoLensCorrectionParams.h"

#include <cstring>

namespace {

bool SameBits(const double* a, const double* b, size_t count) {
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

}  // namespace

bool AutoLensCorrectionParams::IsEqual(const AutoLensCorrectionParams& o) const {
  return strCameraMaker == o.strCameraMaker && m_strCameraModel == o.m_strCameraModel &&
         m_strLensMaker == o.m_strLensMaker && m_strLensModel == o.m_strLensModel &&
         SameBits(&m_dFocalLength, &o.m_dFocalLength, 1) && SameBits(&m_dAperture, &o.m_dAperture, 1) &&
         SameBits(&m_dFocalDistance, &o.m_dFocalDistance, 1) && SameBits(&m_dScale, &o.m_dScale, 1) &&
         m_bMapToCorrected == o.m_bMapToCorrected && m_bReserved == o.m_bReserved && m_bDoTCA == o.m_bDoTCA &&
         m_eDistModel == o.m_eDistModel && SameBits(m_dDistortionTerms, o.m_dDistortionTerms, 3) &&
         m_eTCAModel == o.m_eTCAModel && SameBits(m_dTCATerms, o.m_dTCATerms, 6);
}
