#include "D2DEffectPhotoEffect.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>

#include "Dib.h"
#include "Direct2DUtils.h"
#include "PhotoEffectLooks.h"
#include "PhotoEffectResourceSource.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DEffectPhotoEffect::kClassId = {0x6a3c1020, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x20, 0x01}};
const GUID CD2DEffectPhotoEffect::kShaderGuid = {0x6a3c1120, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x20, 0x02}};

namespace {

const char kPhotoEffectFile[] = "D2DEffectPhotoEffect";

// The looks the program ships never change, and an adjustment layer makes its effect afresh for
// every frame: the textures of the last few looks loaded from the program are kept and handed to
// every effect that shows them. The renderer's textures are tables in memory that any context
// may read; a kept one is never updated (an effect moving to another look takes that look's).
class CShippedLookCache {
 public:
  CComPtr<ID2D1ResourceTexture> Find(UINT32 id) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->first == id) {
        // The one shown last goes last, so the one least recently shown is let go first.
        std::rotate(it, it + 1, m_entries.end());
        return m_entries.back().second;
      }
    return nullptr;
  }
  void Keep(UINT32 id, ID2D1ResourceTexture* texture) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_entries)
      if (entry.first == id) return;  // made at the same time by another effect
    if (m_entries.size() >= kKept) m_entries.erase(m_entries.begin());
    m_entries.emplace_back(id, texture);
  }

 private:
  static constexpr size_t kKept = 4;  // 5 MB each: the bytes and their floats
  std::mutex m_lock;
  std::vector<std::pair<UINT32, CComPtr<ID2D1ResourceTexture>>> m_entries;
};
CShippedLookCache& ShippedLooks() {
  static CShippedLookCache* cache = new CShippedLookCache();
  return *cache;
}

const WCHAR kEffectPhotoEffectXml[] =
    u"<?xml version = '1.0'?> <Effect> <!--System Properties--> <Property name = 'DisplayName' type = 'string' value = 'Color Filter'/> <Property name = 'Author' type = 'string' value = 'Orvane Montrix'/> <Property name = 'Category' type = 'string' value = 'Photo'/> <Property name = 'Description' type = 'string' value = 'Applies a color lookup table'/> <Inputs> <Input name = 'Source'/> </Inputs> <!--Custom Properties go here--> <Property name = 'ColorLUTID' type = 'uint32'> <Property name = 'DisplayName' type = 'string' value = 'Color LUT ID'/> </Property> </Effect>";

}  // namespace

CD2DEffectPhotoEffect::CD2DEffectPhotoEffect() : m_resourceSource(std::make_shared<CPhotoEffectResourceSource>()) {}

CD2DEffectPhotoEffect::~CD2DEffectPhotoEffect() {
  m_graph.Release();
  m_lutTexture.Release();
  m_context.Release();
  m_drawInfo.Release();
}

HRESULT CD2DEffectPhotoEffect::BuildLUTTextureBytes(const CDIB* lut, std::vector<uint8_t>& texels, UINT32& width,
                                                    UINT32& height) {
  if (!lut) return E_FAIL;
  const int bitCount = lut->GetBitCount();
  if (bitCount != 24 && bitCount != 32) return E_FAIL;
  const int w = lut->GetWidth(), h = lut->GetHeight();
  // The shader reads the 8 x 8 tiles of 64 levels; any other size would be read out of place.
  if (w != kPhotoEffectLUTSize || h != kPhotoEffectLUTSize) return E_FAIL;
  const int bytesPerPixel = bitCount / 8;
  texels.assign(static_cast<size_t>(w) * h * 4, 0);
  for (int i = 0; i < h; ++i) {
    const BYTE* src = lut->GetScanLine(i);
    if (!src) return E_FAIL;
    uint8_t* dst = texels.data() + static_cast<size_t>(h - 1 - i) * w * 4;
    for (int x = 0; x < w; ++x) {
      const BYTE* p = src + x * bytesPerPixel;
      dst[4 * x + 0] = p[2];
      dst[4 * x + 1] = p[1];
      dst[4 * x + 2] = p[0];
      dst[4 * x + 3] = bytesPerPixel == 4 ? p[3] : 255;
    }
  }
  width = static_cast<UINT32>(w);
  height = static_cast<UINT32>(h);
  return S_OK;
}

HRESULT CD2DEffectPhotoEffect::Register(ID2D1Factory1* factory) {
  if (!factory) return E_INVALIDARG;
  RegisterPhotoEffectShaderKernels();
  static const D2D1_PROPERTY_BINDING bindings[] = {
      {u"ColorLUTID", &CD2DEffectPhotoEffect::SetColorLUTID, &CD2DEffectPhotoEffect::GetColorLUTID},
  };
  const HRESULT hr =
      factory->RegisterEffectFromString(kClassId, kEffectPhotoEffectXml, bindings, 1, &CD2DEffectPhotoEffect::CreateInstance);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kPhotoEffectFile, __LINE__, "CD2DEffectPhotoEffect::Register");
    return hr;
  }
  return S_OK;
}

HRESULT CD2DEffectPhotoEffect::CreateInstance(IUnknown** effect) { return MakeInstance(effect); }

HRESULT CD2DEffectPhotoEffect::SetColorLUTID(IUnknown* effect, const BYTE* data, UINT32 size) {
  uint32_t value;
  HRESULT hr = ReadEffectValue(data, size, value);
  if (SUCCEEDED(hr) && effect) FromUnknown(effect)->m_colorLUTID = value;
  return effect ? hr : E_INVALIDARG;
}

HRESULT CD2DEffectPhotoEffect::GetColorLUTID(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual) {
  return WriteEffectValue(effect ? FromUnknown(effect)->m_colorLUTID : 0u, data, size, actual);
}

HRESULT CD2DEffectPhotoEffect::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  m_context = context;
  m_graph = graph;
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DEffectPhotoEffect.cso");
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kPhotoEffectFile, __LINE__, "CD2DEffectPhotoEffect::Initialize");
  return S_OK;
}

HRESULT CD2DEffectPhotoEffect::PrepareForRender(D2D1_CHANGE_TYPE) {
  SetGraph(m_graph);
  // The same single node keeps its draw info, so a look changed after drawing is loaded here.
  if (m_drawInfo && m_colorLUTID != m_textureLUTID) {
    HRESULT hr = UpdateLUTResourceTexture();
    if (SUCCEEDED(hr) && m_lutTexture) hr = m_drawInfo->SetResourceTexture(1, m_lutTexture);
    if (FAILED(hr)) {
      TraceGraphEffectFailure(hr, kPhotoEffectFile, __LINE__, "CD2DEffectPhotoEffect::PrepareForRender");
      return hr;
    }
  }
  return S_OK;
}

HRESULT CD2DEffectPhotoEffect::SetGraph(ID2D1TransformGraph* graph) {
  return graph ? graph->SetSingleTransformNode(Node()) : E_INVALIDARG;
}

HRESULT CD2DEffectPhotoEffect::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  HRESULT hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (SUCCEEDED(hr)) hr = UpdateLUTResourceTexture();
  if (SUCCEEDED(hr) && m_lutTexture) hr = drawInfo->SetResourceTexture(1, m_lutTexture);
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kPhotoEffectFile, __LINE__, "CD2DEffectPhotoEffect::SetDrawInfo");
    return hr;
  }
  m_drawInfo = drawInfo;
  return S_OK;
}

HRESULT CD2DEffectPhotoEffect::UpdateLUTResourceTexture() {
  const bool shipped = m_resourceSource && typeid(*m_resourceSource) == typeid(CPhotoEffectResourceSource);
  if (shipped) {
    if (CComPtr<ID2D1ResourceTexture> kept = ShippedLooks().Find(m_colorLUTID)) {
      m_lutTexture = kept;
      m_lutTextureKept = true;
      m_textureLUTID = m_colorLUTID;
      return S_OK;
    }
  }
  std::unique_ptr<CDIB> lut = m_resourceSource ? m_resourceSource->LoadLUT(static_cast<int32_t>(m_colorLUTID)) : nullptr;
  std::vector<uint8_t> texels;
  UINT32 width = kPhotoEffectLUTSize, height = kPhotoEffectLUTSize;
  if (FAILED(BuildLUTTextureBytes(lut.get(), texels, width, height))) return E_FAIL;
  // A kept texture is shared: the new look gets a texture of its own instead of changing it.
  if (shipped || m_lutTextureKept) {
    m_lutTexture.Release();
    m_lutTextureKept = false;
  }
  const HRESULT hr = CreateOrUpdateResourceTextureLUT2D4(m_context, width, height, texels.data(), m_lutTexture);
  if (FAILED(hr)) {
    // Without its texture the shader would map every colour to black: the effect draws nothing.
    TraceGraphEffectFailure(hr, kPhotoEffectFile, __LINE__, "CD2DEffectPhotoEffect::UpdateLUTResourceTexture");
    return hr;
  }
  m_textureLUTID = m_colorLUTID;
  if (shipped) {
    ShippedLooks().Keep(m_colorLUTID, m_lutTexture);
    m_lutTextureKept = true;
  }
  return S_OK;
}
