// Font objects: LOGFONTW records behind HFONT. Resolution to Pango fonts is in GdiText.cpp.
#include <cstring>

#include "GdiPrivate.h"

// Creates font objects from a LOGFONTW record and copies that record back out on request.
// CreateFontW packs its arguments into a record and hands it to CreateFontIndirectW, which stores
// a copy and registers it. Reading back with a null buffer returns the full size, and a short
// buffer receives just its first bytes.
int CGdiFont::GetObjectRecord(int cb, void* pv) const {
  if (!pv) return sizeof(LOGFONTW);
  if (cb <= 0) return 0;
  int n = cb < (int)sizeof(LOGFONTW) ? cb : (int)sizeof(LOGFONTW);
  std::memcpy(pv, &m_log, (size_t)n);
  return n;
}

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<CGdiFont>();
  f->m_log = *lplf;
  // The caller's name may fill the whole array, so the last slot is forced to be a terminator.
  f->m_log.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(GdiRegisterObject(f));
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  // Zeroing the record also ends the face name, as the copy loop leaves the last slot alone.
  LOGFONTW lf = {};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  // Testing the flag before narrowing matters, since a plain cast to BYTE would turn 256 into 0.
  lf.lfItalic = (BYTE)(bItalic ? 1 : 0);
  lf.lfUnderline = (BYTE)(bUnderline ? 1 : 0);
  lf.lfStrikeOut = (BYTE)(bStrikeOut ? 1 : 0);
  lf.lfCharSet = (BYTE)iCharSet;
  lf.lfOutPrecision = (BYTE)iOutPrecision;
  lf.lfClipPrecision = (BYTE)iClipPrecision;
  lf.lfQuality = (BYTE)iQuality;
  lf.lfPitchAndFamily = (BYTE)iPitchAndFamily;
  if (pszFaceName)
    for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}
