// Bitmaps of the software renderer and the pixel store they share with DXGI surfaces.
#pragma once

#include <memory>
#include <mutex>

#include "D2DInternal.h"

namespace d2dsw {

// Pixels of a bitmap or surface. A clear is kept as one pixel value until a pixel is needed,
// and a whole-store copy shares the other store's memory until either of them writes: frames
// that are cleared, copied and read back every frame then touch their memory only once.
// Rows are valid only after ForRead, ForWrite, ForWriteFill or ForOverwrite.
struct PixelStore {
  using Bytes = std::vector<uint8_t, RecyclingAllocator<uint8_t>>;
  UINT32 width = 0, height = 0;
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  UINT32 stride = 0;
  ~PixelStore();
  // Sizes the store with every pixel zero; false for an unsupported format or when the memory
  // limit is hit.
  bool Allocate(UINT32 w, UINT32 h, DXGI_FORMAT f);
  uint8_t* Row(UINT32 y) { return m_block->data() + static_cast<size_t>(y) * stride; }
  uint8_t* Bits() { return m_block->data(); }

  // The pixels as they are, for reading.
  void ForRead();
  // The pixels as they are, in memory of this store's own, for changing.
  void ForWrite();
  // As ForWrite, except that a store holding one pending value gets memory of its own without
  // it: then true, with the value in `pixel`, and the caller writes it wherever it reads a pixel
  // it does not overwrite.
  bool ForWriteFill(uint8_t* pixel);
  // Memory of this store's own, contents undefined: the caller writes every pixel.
  void ForOverwrite();
  // Every pixel becomes `pixel` (BytesPerPixel bytes).
  void Fill(const uint8_t* pixel);
  // True, with the value, while every pixel holds one value.
  bool PendingFill(uint8_t* pixel);
  // The pixels of `other` (same size and format), sharing its memory until either store writes.
  void ShareFrom(PixelStore& other);
  // A row's `n` pixels set to `pixel`.
  void FillRow(uint8_t* row, const uint8_t* pixel, int n) const;
  // True when every pixel is known to have alpha 255 (8-bit formats with alpha): set by a whole
  // clear or a whole upload that found it so, lost on any other write.
  bool IsOpaque();
  void SetOpaque(bool opaque);

 private:
  void OwnBlock(bool keep);
  // Pixels in a block of the store's own, the pending value written out.
  void OwnPixelsLocked();
  std::shared_ptr<Bytes> m_block;
  bool m_uniform = true;
  bool m_opaque = false;
  uint8_t m_pixel[16] = {};
  size_t m_reserved = 0;
  std::mutex m_lock;
};

UINT32 BytesPerPixel(DXGI_FORMAT format);

class CSoftwareBitmap final : public OrvaneComObject<ID2D1Bitmap1>, public ImageSource {
 public:
  CSoftwareBitmap(std::shared_ptr<PixelStore> store, D2D1_ALPHA_MODE alpha, D2D1_BITMAP_OPTIONS options, float dpiX,
                  float dpiY)
      : m_store(std::move(store)), m_alpha(alpha), m_options(options), m_dpiX(dpiX), m_dpiY(dpiY) {}

  // ID2D1Resource
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) override;
  // ID2D1Bitmap
  D2D1_SIZE_F STDMETHODCALLTYPE GetSize() override {
    return D2D1_SIZE_F{static_cast<float>(m_store->width) * 96.0f / m_dpiX,
                       static_cast<float>(m_store->height) * 96.0f / m_dpiY};
  }
  D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() override { return D2D1_SIZE_U{m_store->width, m_store->height}; }
  D2D1_PIXEL_FORMAT STDMETHODCALLTYPE GetPixelFormat() override { return D2D1_PIXEL_FORMAT{m_store->format, m_alpha}; }
  void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) override {
    if (dpiX) *dpiX = m_dpiX;
    if (dpiY) *dpiY = m_dpiY;
  }
  HRESULT STDMETHODCALLTYPE CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap,
                                           const D2D1_RECT_U* srcRect) override;
  HRESULT STDMETHODCALLTYPE CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) override;
  // ID2D1Bitmap1
  void STDMETHODCALLTYPE GetColorContext(ID2D1ColorContext** colorContext) override {
    if (colorContext) *colorContext = nullptr;
  }
  D2D1_BITMAP_OPTIONS STDMETHODCALLTYPE GetOptions() override { return m_options; }
  HRESULT STDMETHODCALLTYPE GetSurface(IDXGISurface** surface) override;
  HRESULT STDMETHODCALLTYPE Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mapped) override;
  HRESULT STDMETHODCALLTYPE Unmap() override;
  // ImageSource
  IRect Bounds() override { return IRect{0, 0, static_cast<int>(m_store->width), static_cast<int>(m_store->height)}; }
  void Render(const IRect& rect, FImage& out) override;

  PixelStore& Store() { return *m_store; }
  bool IgnoresAlpha() const { return m_alpha == D2D1_ALPHA_MODE_IGNORE; }
  // Writes float pixels of `image` (clamped, rounded) into the bitmap over rect ∩ bounds.
  void Write(const FImage& image, const IRect& rect);

 private:
  bool QueryExtra(REFIID riid, void** ppv) override;
  std::shared_ptr<PixelStore> m_store;
  D2D1_ALPHA_MODE m_alpha;
  D2D1_BITMAP_OPTIONS m_options;
  float m_dpiX, m_dpiY;
  bool m_mapped = false;
};

// Row conversions between stored pixels and premultiplied floats (n pixels).
void LoadRow(const uint8_t* src, DXGI_FORMAT format, bool ignoreAlpha, int n, float* dst);
void StoreRow(const float* src, DXGI_FORMAT format, int n, uint8_t* dst);

}  // namespace d2dsw
