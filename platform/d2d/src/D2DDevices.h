// Devices of the software renderer: the DXGI/Direct3D device pair and its properties.
#pragma once

#include <memory>

#include "D2DBitmap.h"
#include "D3DTextures.h"

namespace d2dsw {

// The adapter and driver a device was made for decide what its device contexts support.
class CSoftwareDevice final : public OrvaneComObject<ID3D11Device1, IDXGIDevice> {
 public:
  CSoftwareDevice(IDXGIAdapter* adapter, bool warp, bool supports16bpc, D3D_FEATURE_LEVEL level)
      : m_adapter(adapter), m_warp(warp), m_16bpc(supports16bpc), m_level(level) {}
  D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return m_level; }
  HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                            ID3D11Texture2D** texture) override {
    // Only the arguments are passed on: a texture made here is told nothing of this device's
    // adapter, feature level or WARP flag.
    return CreateSoftwareTexture(desc, data, texture);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return DeviceRemovedReason(); }
  void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) override {
    if (!context) return;
    // The context is made on the first request. The lock keeps two threads that ask at once from
    // each making one, so every caller gets the same context.
    std::lock_guard<std::mutex> hold(m_contextLock);
    // Attach adds no reference, so the device keeps the one the new object starts with; the AddRef
    // below is the caller's own.
    if (!m_context) m_context.Attach(new CImmediateContext());
    *context = m_context;
    (*context)->AddRef();
  }
  HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override {
    if (!adapter) return E_INVALIDARG;
    return m_adapter.CopyTo(adapter);
  }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override {
    if (!parent) return E_INVALIDARG;
    // The adapter counts as the device's parent, and its QueryInterface decides which interfaces
    // are answered.
    return m_adapter->QueryInterface(riid, parent);
  }
  bool Supports16bpc() const { return m_16bpc; }
  bool IsWarp() const { return m_warp; }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    // ID3D11Device and IDXGIObject are bases of the two interfaces this class lists. Each cast
    // goes through the interface that derives from the one asked for, because the two have
    // separate vtables within the object.
    if (riid == __uuidof(ID3D11Device)) {
      *ppv = static_cast<ID3D11Device1*>(this);
      return true;
    }
    if (riid == __uuidof(IDXGIObject)) {
      *ppv = static_cast<IDXGIDevice*>(this);
      return true;
    }
    return false;
  }
  CComPtr<IDXGIAdapter> m_adapter;
  std::mutex m_contextLock;
  CComPtr<ID3D11DeviceContext> m_context;
  bool m_warp, m_16bpc;
  D3D_FEATURE_LEVEL m_level;
};

// A surface (swap-chain buffer) over a pixel store that bitmaps may share.
class CSoftwareSurface final : public OrvaneComObject<IDXGISurface, ID3D11Texture2D> {
 public:
  explicit CSoftwareSurface(std::shared_ptr<PixelStore> store) : m_store(std::move(store)) {}
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = DXGI_SURFACE_DESC{m_store->width, m_store->height, m_store->format, {1, 0}};
    return S_OK;
  }
  // The same store described as a texture: one mip level, an array of one, one sample of quality
  // 0, default usage (0) and no bind, CPU access or misc flags.
  void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) override {
    if (!desc) return;
    *desc = D3D11_TEXTURE2D_DESC{m_store->width, m_store->height, 1, 1, m_store->format, {1, 0}, 0, 0, 0, 0};
  }
  // No parent is kept, so the request fails for any interface, with the out pointer cleared first.
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  const std::shared_ptr<PixelStore>& Store() const { return m_store; }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(IDXGIObject)) {
      *ppv = static_cast<IDXGISurface*>(this);
      return true;
    }
    if (riid == __uuidof(ID3D11Resource)) {
      *ppv = static_cast<ID3D11Texture2D*>(this);
      return true;
    }
    return false;
  }
  // Shared ownership: the pixels outlive the surface while a bitmap still holds the store.
  std::shared_ptr<PixelStore> m_store;
};

}  // namespace d2dsw
