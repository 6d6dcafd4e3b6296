/*
 * Binds the recorder's settings to DWORD values in a registry key under the current user. One
 * table ties each value name to its member and default; Load and Save both expand it, so they
 * cannot disagree, and construction loads at once.
 */
#include "capture/RecordOptions.h"

#include "RegistryValues.h"

namespace Capture {

// A macro because the entries take addresses of members, so it expands only inside a member
// function.
#define RECORD_VALUES                                                                                         \
  {{u"ScreenCaptureDimensionSel", &m_nDimensionSel, 0},           {u"ScreenCaptureLastSrcX", &m_nLastSrcX, 0}, \
   {u"ScreenCaptureLastSrcY", &m_nLastSrcY, 0},                   {u"ScreenCaptureLastRecordWidth", &m_nLastRecordWidth, 0}, \
   {u"ScreenCaptureLastRecordHeight", &m_nLastRecordHeight, 0},   {u"ScreenCaptureIsFullScreen", &m_nIsFullScreen, 1}, \
   {u"ScreenCaptureIsSystemAudio", &m_nIsSystemAudio, 1},         {u"ScreenCaptureIsMicrophone", &m_nIsMicrophone, 1}, \
   {u"ScreenCaptureWndLinkedRegionWnd", &m_nWndLinkedRegionWnd, 0}}

CRecordOptions::CRecordOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CRecordOptions::Load() { LoadDwords(GetRootKey(), GetKeyName(), RECORD_VALUES); }

void CRecordOptions::Save() { SaveDwords(GetRootKey(), GetKeyName(), RECORD_VALUES); }

}  // namespace Capture
