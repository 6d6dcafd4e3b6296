/*
 * Both listings come from the same capture devices: microphones are reported for recording, and
 * monitor sources stand for the outputs whose sound they carry. A list that isn't empty opens with
 * a null-GUID primary entry, and a FALSE from the callback ends it early, still with S_OK.
 */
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

HRESULT WINAPI DirectSoundEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext) {
  if (!pDSEnumCallback) return E_INVALIDARG;
  std::vector<SoundCaptureDevice> outputs;
  for (auto& d : SoundListCaptureDevices())
    if (d.monitor) outputs.push_back(std::move(d));
  if (outputs.empty()) return S_OK;
  if (!pDSEnumCallback(nullptr, u"Primary Sound Driver", u"", pContext)) return S_OK;
  static const std::u16string kPrefix = u"Monitor of ";
  for (auto& d : outputs) {
    // "Monitor of Speakers" is reported as "Speakers"; a monitor without the prefix keeps its
    // name.
    std::u16string name = d.name.rfind(kPrefix, 0) == 0 ? d.name.substr(kPrefix.size()) : d.name;
    if (!pDSEnumCallback(&d.guid, name.c_str(), u"{0.0.0.00000000}", pContext)) break;
  }
  return S_OK;
}
