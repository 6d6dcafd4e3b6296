// The lens record of the automatic lens correction: camera and lens names, shooting values and the
// distortion and transverse chromatic aberration models and terms of the lens profile. The develop
// settings keep it in the LensDistortion group ("LensDistortion.AutoLensCorrectionParams." keys);
// the lens-profile modifier is made from it.
#pragma once

#include <cstdint>

#include "afx.h"

struct AutoLensCorrectionParams {
  CString strCameraMaker;
  CString m_strCameraModel;
  CString m_strLensMaker;
  CString m_strLensModel;
  double m_dFocalLength = 0.0;
  double m_dAperture = 0.0;
  double m_dFocalDistance = 1000.0;
  double m_dScale = 0.0;
  bool m_bMapToCorrected = false;  // the modifier maps source positions to corrected ones
  bool m_bReserved = true;
  int32_t m_eDistModel = 0;
  double m_dDistortionTerms[3] = {0.0, 0.0, 0.0};
  int32_t m_bDoTCA = 0;
  int32_t m_eTCAModel = 0;
  double m_dTCATerms[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

  // Every field exactly: texts case-sensitively, doubles bit for bit.
  bool IsEqual(const AutoLensCorrectionParams& other) const;
};
