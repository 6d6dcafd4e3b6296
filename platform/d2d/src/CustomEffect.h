// Custom effects: registrations kept per factory, the pixel-shader descriptors and their CPU
// kernels, and creation of an effect from a registration.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "D2DInternal.h"
#include "d2d1effectauthor.h"

namespace d2dsw {

// A custom property as the registration text declares it.
struct CustomPropertyDesc {
  std::u16string name;
  D2D1_PROPERTY_TYPE type = D2D1_PROPERTY_TYPE_UNKNOWN;
  std::vector<uint8_t> defaultValue;  // empty without a Default sub-property
  PD2D1_PROPERTY_SET_FUNCTION setter = nullptr;
  PD2D1_PROPERTY_GET_FUNCTION getter = nullptr;
};

struct CustomEffectRegistration {
  std::vector<CustomPropertyDesc> properties;
  UINT32 inputCount = 0;
  PD2D1_EFFECT_FACTORY factory = nullptr;
  UINT32 count = 0;  // how many times the class was registered
};

// Reads a registration text and binds the accessors by property name; E_INVALIDARG for a text that
// is not a well-formed effect description or for a binding naming no declared property.
HRESULT ParseEffectRegistration(PCWSTR xml, const D2D1_PROPERTY_BINDING* bindings, UINT32 bindingsCount,
                                CustomEffectRegistration& out);

class CEffectRegistry {
 public:
  HRESULT Register(REFCLSID clsid, PCWSTR xml, const D2D1_PROPERTY_BINDING* bindings, UINT32 bindingsCount,
                   PD2D1_EFFECT_FACTORY factory);
  // A copy of the registration; false when the class is not registered.
  bool Find(REFCLSID clsid, CustomEffectRegistration& out);
  UINT32 Count(REFCLSID clsid);

 private:
  struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return memcmp(&a, &b, sizeof(GUID)) < 0; }
  };
  std::mutex m_lock;
  std::map<GUID, CustomEffectRegistration, GuidLess> m_classes;
};

// The registry of the factory that made a device (null for a foreign device).
CEffectRegistry* RegistryOfDevice(ID2D1Device* device);

// Creates an instance of a registered class for a device context; D2DERR_EFFECT_IS_NOT_REGISTERED
// when the context's factory does not know the class.
HRESULT CreateCustomEffect(ID2D1DeviceContext* context, REFCLSID clsid, ID2D1Effect** effect);

// A CPU kernel standing in for a compiled pixel shader: it computes output pixels of one row from
// the input's pixels at the same positions (premultiplied B, G, R, A floats), reading the constant
// buffer as the shader would. `bounds` is the input image's extent (shaders see their texture
// coordinates against it).
struct PixelShaderRow {
  const uint8_t* constants;
  IRect bounds;
  int x, y, count;
  const float* in;
  float* out;
};
struct PixelShaderKernel {
  const char* name;
  UINT32 constantSize;
  void (*shade)(const PixelShaderRow& row);
};

// The kernel a descriptor names, or null.
const PixelShaderKernel* FindPixelShaderKernel(const std::string& name);

// Reads a shader descriptor: the lines "ORVANE-PIXEL-SHADER", "version 1", "kernel <name>" and
// "constants <bytes>". Null for a truncated or malformed descriptor, an unknown kernel or a
// constant-buffer size the kernel does not read.
const PixelShaderKernel* ParsePixelShaderDescriptor(const BYTE* bytes, UINT32 count);

}  // namespace d2dsw
