// Effect registration XML (RegisterEffectFromString's reader): the input, read as UTF-16 text, is
// parsed without bindings and with a binding for a property "Gain".
#include <cstdint>
#include <cstring>
#include <vector>

#include "CustomEffect.h"

namespace {

HRESULT STDMETHODCALLTYPE FuzzSetGain(IUnknown*, const BYTE*, UINT32) { return S_OK; }
HRESULT STDMETHODCALLTYPE FuzzGetGain(const IUnknown*, BYTE*, UINT32, UINT32*) { return S_OK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> text(size / 2 + 1, 0);
  std::memcpy(text.data(), data, size / 2 * 2);
  const D2D1_PROPERTY_BINDING bindings[] = {{u"Gain", &FuzzSetGain, &FuzzGetGain}};
  for (UINT32 count = 0; count < 2; ++count) {
    d2dsw::CustomEffectRegistration registration;
    d2dsw::ParseEffectRegistration(reinterpret_cast<PCWSTR>(text.data()), bindings, count, registration);
  }
  return 0;
}
