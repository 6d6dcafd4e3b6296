// Textures and the immediate context of the software device.
#include "D3DTextures.h"

#include <algorithm>
#include <cstring>

#include "GdiXScreen.h"

namespace d2dsw {

// Makes a texture that stands for an area of the screen and holds no copy of it. `screen` must
// have right and bottom no smaller than left and top, as the differences are cast to unsigned.
CSoftwareTexture* CSoftwareTexture::ForScreen(const RECT& screen) {
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = static_cast<UINT>(screen.right - screen.left);
  desc.Height = static_cast<UINT>(screen.bottom - screen.top);
  desc.MipLevels = desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.Usage = D3D11_USAGE_DEFAULT;
  D3D11_TEXTURE2D_DESC empty = desc;
  empty.Width = empty.Height = 0;  // the pixels stay on the server
  auto* texture = new CSoftwareTexture(empty);
  // Puts the real size back after construction, so that size checks in the copy methods see the
  // screen's extent. The pitch is set by hand for the same reason: 1920 pixels give 7680 bytes.
  texture->m_desc = desc;
  texture->m_pitch = desc.Width * 4;
  // This flag makes copies read from the screen, and bars the texture as a copy destination and
  // from Map.
  texture->m_screen = true;
  texture->m_screenRect = screen;
  return texture;
}

HRESULT CreateSoftwareTexture(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                              ID3D11Texture2D** texture) {
  // With nowhere to put a texture none is made, and S_FALSE tells a caller that passed a
  // description so.
  if (!texture) return desc ? S_FALSE : E_INVALIDARG;
  *texture = nullptr;
  // One level, one slice and one sample only. MipLevels 0 passes as well and is stored as 1.
  if (!desc || desc->Width == 0 || desc->Height == 0 || desc->Width > 16384 || desc->Height > 16384 ||
      desc->MipLevels > 1 || desc->ArraySize != 1 || desc->SampleDesc.Count != 1)
    return E_INVALIDARG;
  // Both formats take four bytes per pixel, which the row arithmetic throughout relies on.
  if (desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM && desc->Format != DXGI_FORMAT_B8G8R8X8_UNORM) return E_INVALIDARG;
  bool staging = desc->Usage == D3D11_USAGE_STAGING;
  // CPU access and staging usage must come together: a default texture with a CPU flag fails, and
  // so does a staging one without. Staging textures cannot be bound either.
  if (staging != (desc->CPUAccessFlags != 0) || (staging && desc->BindFlags)) return E_INVALIDARG;
  D3D11_TEXTURE2D_DESC d = *desc;
  d.MipLevels = 1;
  auto* t = new CSoftwareTexture(d);
  if (data && data->pSysMem) {
    // A pitch of 0 means packed rows, 400 bytes for a width of 100. Rows are copied singly because
    // the two pitches may differ.
    UINT pitch = data->SysMemPitch ? data->SysMemPitch : d.Width * 4;
    for (UINT y = 0; y < d.Height; ++y)
      std::memcpy(t->Bits() + static_cast<size_t>(y) * t->Pitch(), static_cast<const BYTE*>(data->pSysMem) + static_cast<size_t>(y) * pitch,
                  static_cast<size_t>(d.Width) * 4);
  }
  *texture = t;
  return S_OK;
}

namespace {

// Gives null for a null resource or another kind of object, which the callers treat as an invalid
// argument.
CSoftwareTexture* TextureOf(ID3D11Resource* resource) {
  return resource ? dynamic_cast<CSoftwareTexture*>(resource) : nullptr;
}

}  // namespace

// Reports no errors: an invalid request leaves the destination unchanged. Pixels come from memory
// or, for a screen texture, from a fresh screen read.
void STDMETHODCALLTYPE CImmediateContext::CopySubresourceRegion(ID3D11Resource* dstResource, UINT dstSubresource, UINT dstX,
                                                               UINT dstY, UINT, ID3D11Resource* srcResource,
                                                               UINT srcSubresource, const D3D11_BOX* box) {
  CSoftwareTexture* dst = TextureOf(dstResource);
  CSoftwareTexture* src = TextureOf(srcResource);
  if (!dst || !src || dst->IsScreen() || dstSubresource || srcSubresource) return;
  const D3D11_TEXTURE2D_DESC& sd = src->Desc();
  D3D11_BOX b = box ? *box : D3D11_BOX{0, 0, 0, sd.Width, sd.Height, 1};
  // A box that reaches outside the source, or a copy that does not fit the destination, is dropped.
  if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back || b.right > sd.Width || b.bottom > sd.Height) return;
  UINT w = b.right - b.left, h = b.bottom - b.top;
  // Comparing against the space left avoids unsigned overflow. At width 100, dstX 90 leaves 10, so
  // a 20 wide copy is dropped; dstX 120 must fail first, or 100 - 120 would wrap to a huge number.
  if (dstX > dst->Desc().Width || dstY > dst->Desc().Height || w > dst->Desc().Width - dstX || h > dst->Desc().Height - dstY)
    return;
  if (!src->IsScreen()) {
    for (UINT y = 0; y < h; ++y)
      std::memmove(dst->Bits() + static_cast<size_t>(dstY + y) * dst->Pitch() + static_cast<size_t>(dstX) * 4,
                   src->Bits() + static_cast<size_t>(b.top + y) * src->Pitch() + static_cast<size_t>(b.left) * 4,
                   static_cast<size_t>(w) * 4);
    return;
  }
  const RECT& screen = src->Screen();
  // The box is relative to the texture, while the read wants screen coordinates: with the area
  // starting at 1920, a box left of 10 becomes 1930.
  RECT want = {screen.left + static_cast<LONG>(b.left), screen.top + static_cast<LONG>(b.top),
               screen.left + static_cast<LONG>(b.right), screen.top + static_cast<LONG>(b.bottom)};
  // The desktop image is opaque, as the screen is.
  GdiXScreenRead(want, [&](const BYTE* pixels, ptrdiff_t pitch, const RECT& part) {
    // Each part is placed by its own offset within `want`, so it does not matter how the area is
    // divided. With want.left 1930, part.left 1994 and dstX 5, it lands at column 69.
    size_t x = dstX + static_cast<UINT>(part.left - want.left);
    size_t n = static_cast<size_t>(part.right - part.left);
    for (LONG y = part.top; y < part.bottom; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(dst->Bits() + (dstY + static_cast<size_t>(y - want.top)) * dst->Pitch() + x * 4);
      const auto* in = reinterpret_cast<const uint32_t*>(pixels + (y - part.top) * pitch);
      // Alpha is the top byte of the pixel, so 0x00123456 becomes 0xFF123456.
      for (size_t i = 0; i < n; ++i) out[i] = in[i] | 0xFF000000u;
    }
  });
}

void STDMETHODCALLTYPE CImmediateContext::CopyResource(ID3D11Resource* dst, ID3D11Resource* src) {
  CSoftwareTexture* s = TextureOf(src);
  CSoftwareTexture* d = TextureOf(dst);
  // Sizes must match exactly. Formats are not compared, and the copy moves pixels between the two
  // without conversion.
  if (!s || !d || s->Desc().Width != d->Desc().Width || s->Desc().Height != d->Desc().Height) return;
  CopySubresourceRegion(dst, 0, 0, 0, 0, src, 0, nullptr);
}

HRESULT STDMETHODCALLTYPE CImmediateContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT,
                                                D3D11_MAPPED_SUBRESOURCE* mapped) {
  // Cleared first, so that a failed call leaves a null pointer.
  if (mapped) *mapped = D3D11_MAPPED_SUBRESOURCE{};
  CSoftwareTexture* t = TextureOf(resource);
  // A texture can be mapped once at a time; a second Map fails until Unmap.
  if (!t || !mapped || subresource || t->IsScreen() || t->Desc().Usage != D3D11_USAGE_STAGING || t->m_mapped)
    return E_INVALIDARG;
  bool reads = type == D3D11_MAP_READ || type == D3D11_MAP_READ_WRITE;
  // Everything except a plain read counts as writing, and read-write needs both access flags.
  bool writes = type != D3D11_MAP_READ;
  if ((reads && !(t->Desc().CPUAccessFlags & D3D11_CPU_ACCESS_READ)) ||
      (writes && !(t->Desc().CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)))
    return E_INVALIDARG;
  t->m_mapped = true;
  // Hands out the texture's own memory, so writes take effect at once and Unmap has nothing to
  // copy back.
  mapped->pData = t->Bits();
  mapped->RowPitch = t->Pitch();
  mapped->DepthPitch = t->Pitch() * t->Desc().Height;
  return S_OK;
}

void STDMETHODCALLTYPE CImmediateContext::Unmap(ID3D11Resource* resource, UINT) {
  // Harmless on a texture that is not mapped.
  if (CSoftwareTexture* t = TextureOf(resource)) t->m_mapped = false;
}

}  // namespace d2dsw
