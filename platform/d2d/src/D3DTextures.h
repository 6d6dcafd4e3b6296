// Direct3D textures of the software device, its immediate context, and the outputs and
// duplications of the X screen.
#pragma once

#include <algorithm>
#include <vector>

#include "D2DInternal.h"
#include "dxgi1_2.h"

namespace d2dsw {

// A 2-D texture in memory (32-bit pixels, rows width x 4 apart), or the desktop image of a
// duplicated output, whose pixels are read from the X screen when it is copied from.
class CSoftwareTexture final : public OrvaneComObject<ID3D11Texture2D, IDXGIResource> {
 public:
  explicit CSoftwareTexture(const D3D11_TEXTURE2D_DESC& desc) : m_desc(desc), m_pitch(desc.Width * 4) {
    m_bits.resize(static_cast<size_t>(m_pitch) * desc.Height);
    std::fill(m_bits.begin(), m_bits.end(), BYTE(0));
  }
  // The desktop image of the output at `screen` (root coordinates).
  static CSoftwareTexture* ForScreen(const RECT& screen);

  void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
    if (desc) *desc = m_desc;
  }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }

  const D3D11_TEXTURE2D_DESC& Desc() const { return m_desc; }
  bool IsScreen() const { return m_screen; }
  const RECT& Screen() const { return m_screenRect; }
  BYTE* Bits() { return m_bits.data(); }
  UINT Pitch() const { return m_pitch; }
  bool m_mapped = false;

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID3D11Resource)) {
      *ppv = static_cast<ID3D11Texture2D*>(this);
      return true;
    }
    if (riid == __uuidof(IDXGIObject)) {
      *ppv = static_cast<IDXGIResource*>(this);
      return true;
    }
    return false;
  }
  D3D11_TEXTURE2D_DESC m_desc;
  UINT m_pitch;
  // A frame's staging texture every frame: its memory comes back from the last one's.
  std::vector<BYTE, RecyclingAllocator<BYTE>> m_bits;
  bool m_screen = false;
  RECT m_screenRect = {0, 0, 0, 0};
};

class CImmediateContext final : public OrvaneComObject<ID3D11DeviceContext> {
 public:
  void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* dst, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ,
                                               ID3D11Resource* src, UINT srcSubresource, const D3D11_BOX* box) override;
  void STDMETHODCALLTYPE CopyResource(ID3D11Resource* dst, ID3D11Resource* src) override;
  HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                D3D11_MAPPED_SUBRESOURCE* mapped) override;
  void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) override;
};

HRESULT CreateSoftwareTexture(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                              ID3D11Texture2D** texture);
// Output `index` of the software adapter: the X screen's outputs; none without an X screen.
HRESULT CreateScreenOutput(UINT index, IDXGIAdapter* adapter, IDXGIOutput** output);
// What GetDeviceRemovedReason answers (a test setting; S_OK by default).
HRESULT DeviceRemovedReason();

}  // namespace d2dsw
