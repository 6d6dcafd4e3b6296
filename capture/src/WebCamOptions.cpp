/*
 * Keeps the ScreenCapture webcam position and size under a current-user registry key, loading them
 * on construction.
 */
#include "capture/WebCamOptions.h"

#include "RegistryValues.h"

namespace Capture {

CWebCamOptions::CWebCamOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CWebCamOptions::Load() {
  LoadDwords(GetRootKey(), GetKeyName(),
             {{u"ScreenCaptureWebCamPosition", &m_nPosition, 4}, {u"ScreenCaptureWebCamSize", &m_nSize, 10}});
}

// Value names must match those in Load, or saved settings are not found again.
void CWebCamOptions::Save() {
  SaveDwords(GetRootKey(), GetKeyName(),
             {{u"ScreenCaptureWebCamPosition", &m_nPosition, 4}, {u"ScreenCaptureWebCamSize", &m_nSize, 10}});
}

}  // namespace Capture
