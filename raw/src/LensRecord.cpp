/*
 * Copies the lens correction settings field by field into the record form of the lens library,
 * starting from that library's default record.
 */
#include "LensRecord.h"

namespace {

LensFunWrapper::LensText ToText(const CString& s) {
  return LensFunWrapper::MakeText(reinterpret_cast<const char16_t*>(s.GetString()), s.GetLength());
}

}  // namespace

// The four texts are made anew through MakeText, so the caller owns their references and ends with
// ReleaseRecord, as MapLens does. The mapping direction comes from the argument, not from the
// settings.
LensFunWrapper::AutoLensCorrectionParams ToLensRecord(const AutoLensCorrectionParams& a, bool mapToCorrected) {
  LensFunWrapper::AutoLensCorrectionParams r = LensFunWrapper::DefaultRecord();
  r.strCameraMaker = ToText(a.strCameraMaker);
  r.m_strCameraModel = ToText(a.m_strCameraModel);
  r.m_strLensMaker = ToText(a.m_strLensMaker);
  r.m_strLensModel = ToText(a.m_strLensModel);
  r.m_dFocalLength = a.m_dFocalLength;
  r.m_dAperture = a.m_dAperture;
  r.m_dFocalDistance = a.m_dFocalDistance;
  r.m_dScale = a.m_dScale;
  r.m_bMapToCorrected = mapToCorrected;
  r.m_bReserved = a.m_bReserved;
  r.m_eDistModel = a.m_eDistModel;
  for (int i = 0; i < 3; ++i) r.m_dDistortionTerms[i] = a.m_dDistortionTerms[i];
  r.m_bDoTCA = a.m_bDoTCA != 0;
  r.m_eTCAModel = a.m_eTCAModel;
  for (int i = 0; i < 6; ++i) r.m_dTCATerms[i] = a.m_dTCATerms[i];
  return r;
}
