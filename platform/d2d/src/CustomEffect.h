// Custom effects: registrations kept per factory, the pixel-shader descriptors and their CPU
// kernels, and creation of an effect from a registration.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "D2DInternal.h"
#include "D2DShaderKernel.h"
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

// The kernels stand in for compiled pixel shaders (D2DShaderKernel.h).
using PixelShaderRow = OrvaneShaderRow;
using PixelShaderKernel = OrvaneShaderKernel;

// The texels of a resource texture as floats (1 or 4 channels), rows top to bottom; a 1-D
// texture has one row. An 8-bit texture also keeps its bytes (a float texel is its byte / 255).
struct ShaderTexture {
  UINT32 width = 1, height = 1, channels = 4;
  bool linear = true;  // the texture's own filter
  std::vector<float> texels;
  std::vector<uint8_t> bytes;
  void Sample(float u, float v, bool linearFilter, float out[4]) const;
};

// What a row of a kernel sees beyond input 0: every input as rendered for the transform, its
// extent, and the textures by slot.
struct ShaderRowState {
  std::vector<const FImage*> inputs;
  std::vector<IRect> bounds;
  // An input drawn from a clamping border's own input (CCustomDrawNodeImage): its pixels are
  // looked up at the position clamped into `bounds`, inside the rectangle the transform asked for.
  std::vector<char> clamped;
  std::vector<IRect> asked;
  // Inputs converted by the kernel once per drawing: rows of `planes` planes of the input's width.
  struct Converted {
    std::vector<float, RecyclingAllocator<float>> values;
    UINT32 planes = 0;
  };
  std::vector<Converted> converted;
  std::vector<std::shared_ptr<const ShaderTexture>> textures;
};

// The kernels of the transition shaders (TransitionKernels.cpp).
const std::vector<const PixelShaderKernel*>& TransitionShaderKernels();

// Whether a kernel reads input 0 beyond the rectangle its transform asks for, and then the
// rectangle it reads for `area` of an input of the given extent.
bool KernelInputBeyond(const PixelShaderKernel* kernel, const uint8_t* constants, const IRect& area,
                       const IRect& extent, IRect& reads);

// The kernel a descriptor names, or null.
const PixelShaderKernel* FindPixelShaderKernel(const std::string& name);

// Reads a shader descriptor: the lines "ORVANE-PIXEL-SHADER", "version 1", "kernel <name>" and
// "constants <bytes>". Null for a truncated or malformed descriptor, an unknown kernel or a
// constant-buffer size the kernel does not read.
const PixelShaderKernel* ParsePixelShaderDescriptor(const BYTE* bytes, UINT32 count);

// What an effect is when it runs inside a transform graph: its output for inputs given by the
// graph instead of its own (built-in and custom effects both).
class GraphEffect {
 public:
  virtual ~GraphEffect() = default;
  virtual IRect BoundsWith(const std::vector<ID2D1Image*>& inputs) = 0;
  virtual void RenderWith(const std::vector<ID2D1Image*>& inputs, const IRect& rect, FImage& out) = 0;
  virtual int HaloWith(const std::vector<ID2D1Image*>& inputs) = 0;
  // For a drawing's plan (ImageSource): the images RenderWith reads, the part of each it reads
  // for `rect`, and whether its output is exactly its only plan input.
  virtual void PlanInputsWith(const std::vector<ID2D1Image*>& inputs, std::vector<ID2D1Image*>& out) = 0;
  virtual void PlanRectsWith(const std::vector<ID2D1Image*>& inputs, const IRect& rect, std::vector<IRect>& out) = 0;
  virtual bool PlanForwards() const { return false; }
};

// A resource texture made by an effect context; null for a texture of another kind.
std::shared_ptr<const ShaderTexture> TextureSnapshot(ID2D1ResourceTexture* texture);
HRESULT CreateShaderTexture(const D2D1_RESOURCE_TEXTURE_PROPERTIES* properties, const BYTE* data,
                            const UINT32* strides, UINT32 dataSize, ID2D1ResourceTexture** texture);

}  // namespace d2dsw
