#include "SoundDevices.h"
#include "dsound.h"

HRESULT WINAPI DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext) {
  if (!pDSEnumCallback) return E_INVALIDARG;
  auto mics = SoundListMicrophones();
  if (mics.empty()) return S_OK;
  if (!pDSEnumCallback(nullptr, u"Primary Sound Capture Driver", u"", pContext)) return S_OK;
  for (auto& d : mics) {
    if (!pDSEnumCallback(&d.guid, d.name.c_str(), u"{0.0.1.00000000}", pContext)) break;
  }
  return S_OK;
}
