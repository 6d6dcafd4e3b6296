// Device contexts: the drawing frame, state and drawing calls. Every call works out the device
// rectangle it touches, a coverage for it (full, from the vector rasteriser, or from an opacity
// mask), the brush's paint over it, and blends paint times coverage into the target.
#include <immintrin.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "CustomEffect.h"
#include "D2DDevices.h"
#include "D2DEffect.h"
#include "D2DResources.h"
#include "DirectWrite.h"

namespace d2dsw {

HRESULT TakeEndDrawFailure();
HRESULT CreateDeviceContextObject(ID2D1Device* device, bool supports16bpc, ID2D1DeviceContext** out);

namespace {

// Rows of a band of an image's last node drawn over inputs made whole (RenderImageInBands): its
// floats and the rows it reads stay in the workers' own caches.
constexpr int kImageBandRows = 8;

bool IsTranslation(const D2D1_MATRIX_3X2_F& m) { return m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1; }
bool IsIntegral(float v) { return std::floor(v) == v; }

D2D1_MATRIX_3X2_F Multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  D2D1_MATRIX_3X2_F r;
  r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
  r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
  r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
  r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
  return r;
}

bool Invert(const D2D1_MATRIX_3X2_F& m, D2D1_MATRIX_3X2_F& inv) {
  double det = static_cast<double>(m.m11) * m.m22 - static_cast<double>(m.m12) * m.m21;
  if (det == 0.0 || !std::isfinite(det)) return false;
  inv.m11 = static_cast<float>(m.m22 / det);
  inv.m12 = static_cast<float>(-m.m12 / det);
  inv.m21 = static_cast<float>(-m.m21 / det);
  inv.m22 = static_cast<float>(m.m11 / det);
  inv.dx = -(m.dx * inv.m11 + m.dy * inv.m21);
  inv.dy = -(m.dx * inv.m12 + m.dy * inv.m22);
  return true;
}

IRect DeviceBounds(const D2D1_MATRIX_3X2_F& m, float l, float t, float r, float b) {
  float xs[4] = {l, r, l, r}, ys[4] = {t, t, b, b};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int i = 0; i < 4; ++i) {
    float x = xs[i] * m.m11 + ys[i] * m.m21 + m.dx, y = xs[i] * m.m12 + ys[i] * m.m22 + m.dy;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  return OuterRect(x0, y0, x1, y1);
}

void SampleImage(const FImage& src, float u, float v, bool nearest, const IRect& clampTo, float* out) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (src.rect.Empty() || clampTo.Empty()) return;
  auto at = [&](int x, int y, float w) {
    x = std::min(std::max(x, clampTo.l), clampTo.r - 1);
    y = std::min(std::max(y, clampTo.t), clampTo.b - 1);
    if (x < src.rect.l || x >= src.rect.r || y < src.rect.t || y >= src.rect.b) return;
    const float* q = src.At(x, y);
    out[0] += w * q[0], out[1] += w * q[1], out[2] += w * q[2], out[3] += w * q[3];
  };
  if (nearest) {
    at(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)), 1.0f);
    return;
  }
  float fx = u - 0.5f, fy = v - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float ax = fx - x0, ay = fy - y0;
  at(x0, y0, (1 - ax) * (1 - ay));
  if (ax > 0) at(x0 + 1, y0, ax * (1 - ay));
  if (ay > 0) at(x0, y0 + 1, (1 - ax) * ay);
  if (ax > 0 && ay > 0) at(x0 + 1, y0 + 1, ax * ay);
}

// SampleImage's taps along one axis at coordinate c: the two pixels (clamped to [lo, hi)), whether
// each lies in the source ([have, haveEnd)) and counts, and the second one's weight.
struct AxisTaps {
  int i0 = 0, i1 = 0;
  bool has0 = false, has1 = false;
  float a = 0.0f, rest = 1.0f;  // the weights of tap 1 and tap 0
};

AxisTaps MakeAxisTaps(float c, bool nearest, int lo, int hi, int have, int haveEnd) {
  AxisTaps t;
  auto clamp = [&](int i) { return std::min(std::max(i, lo), hi - 1); };
  if (nearest) {
    t.i0 = clamp(static_cast<int>(std::floor(c)));
    t.has0 = t.i0 >= have && t.i0 < haveEnd;
    return t;
  }
  const float f = c - 0.5f;
  const int i = static_cast<int>(std::floor(f));
  t.a = f - static_cast<float>(i);
  t.rest = 1 - t.a;
  t.i0 = clamp(i);
  t.i1 = clamp(i + 1);
  t.has0 = t.i0 >= have && t.i0 < haveEnd;
  t.has1 = t.a > 0 && t.i1 >= have && t.i1 < haveEnd;
  return t;
}

// The samples of `src` on a grid whose columns and rows do not mix (a move and a scale, mirrored
// or not): the values SampleImage gives at each point, with each column's and row's taps made
// once. `cols` holds a row's taps; `out` takes cols.size() pixels.
void SampleGridRow(const FImage& src, const std::vector<AxisTaps>& cols, const AxisTaps& row, bool nearest,
                   float* out) {
  const size_t n = cols.size();
  if (src.rect.Empty()) {
    std::fill(out, out + 4 * n, 0.0f);
    return;
  }
  // The four channels at once: the same multiplies and adds, in the same order, as one by one.
  auto add = [](__m128 o, const float* q, float w) {
    return _mm_add_ps(o, _mm_mul_ps(_mm_set1_ps(w), _mm_loadu_ps(q)));
  };
  const float* r0 = row.has0 ? src.Row(row.i0) - static_cast<ptrdiff_t>(src.rect.l) * 4 : nullptr;
  const float* r1 = row.has1 ? src.Row(row.i1) - static_cast<ptrdiff_t>(src.rect.l) * 4 : nullptr;
  for (size_t k = 0; k < n; ++k) {
    const AxisTaps& c = cols[k];
    __m128 o = _mm_setzero_ps();
    if (nearest) {
      if (c.has0 && r0) o = add(o, r0 + 4 * c.i0, 1.0f);
    } else {
      if (c.has0 && r0) o = add(o, r0 + 4 * c.i0, c.rest * row.rest);
      if (c.has1 && r0) o = add(o, r0 + 4 * c.i1, c.a * row.rest);
      if (c.has0 && r1) o = add(o, r1 + 4 * c.i0, c.rest * row.a);
      if (c.has1 && r1) o = add(o, r1 + 4 * c.i1, c.a * row.a);
    }
    _mm_storeu_ps(out + 4 * k, o);
  }
}

void SourceOverRow(const float* __restrict p, float* __restrict d, int n) {
  for (int x = 0; x < n; ++x) {
    float keep = 1.0f - p[4 * x + 3];
    d[4 * x + 0] = p[4 * x + 0] + d[4 * x + 0] * keep;
    d[4 * x + 1] = p[4 * x + 1] + d[4 * x + 1] * keep;
    d[4 * x + 2] = p[4 * x + 2] + d[4 * x + 2] * keep;
    d[4 * x + 3] = p[4 * x + 3] + d[4 * x + 3] * keep;
  }
}

// Source-over of 8-bit premultiplied pixels in integers. The float path's exact result,
// s + d * (255 - sa) / 255, never lies within 0.5/255 of a rounding tie, so rounding it here gives
// the same bytes the float path stores.
inline unsigned OverByte(unsigned s, unsigned d, unsigned keep) {
  unsigned t = d * keep + 128u;
  unsigned v = s + ((t + (t >> 8)) >> 8);
  return v > 255u ? 255u : v;
}

// OverByte on eight pixels at a time, the same sums in 16-bit lanes; blocks of opaque source
// pixels are stored as they are. Returns the pixels done (a multiple of 8).
__attribute__((target("avx2"))) int SourceOverBytesWide(const uint8_t* __restrict s, uint8_t* __restrict d,
                                                         bool targetOpaque, int n) {
  const __m256i alphaOf = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7,
                                           7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
    __m256i alphas = _mm256_and_si256(p, alphaBytes);
    if (_mm256_testc_si256(alphas, alphaBytes)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x), p);
      continue;
    }
    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * x));
    __m256i keep = _mm256_xor_si256(_mm256_shuffle_epi8(p, alphaOf), ones);  // 255 - alpha, per channel
    __m256i tl = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), _mm256_unpacklo_epi8(keep, zero)), half);
    __m256i th = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), _mm256_unpackhi_epi8(keep, zero)), half);
    tl = _mm256_srli_epi16(_mm256_add_epi16(tl, _mm256_srli_epi16(tl, 8)), 8);
    th = _mm256_srli_epi16(_mm256_add_epi16(th, _mm256_srli_epi16(th, 8)), 8);
    __m256i v = _mm256_adds_epu8(p, _mm256_packus_epi16(tl, th));
    if (targetOpaque) v = _mm256_or_si256(v, alphaBytes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x), v);
  }
  return x;
}

bool DrawingHasWideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

// One row of `n` target pixels from source pixels read at `step` bytes apart (4, or -4 when the
// source is mirrored). Alpha of an alpha-ignoring side counts as opaque. Runs of opaque source
// pixels are plain copies.
void SourceOverBytesRow(const uint8_t* __restrict s, int step, bool sourceOpaque, uint8_t* __restrict d,
                        bool targetOpaque, bool copy, int n) {
  int x = 0;
  if (!copy && !sourceOpaque && step == 4 && DrawingHasWideVectors()) x = SourceOverBytesWide(s, d, targetOpaque, n);
  while (x < n) {
    int run = x;
    if (copy || sourceOpaque) {
      run = n;
    } else {
      if (step == 4) {
        // Four pixels at a time while every alpha byte is 255.
        constexpr uint64_t kAlphas = 0xff000000ff000000ull;
        for (; run + 4 <= n; run += 4) {
          uint64_t w0, w1;
          memcpy(&w0, s + 4 * run, 8);
          memcpy(&w1, s + 4 * run + 8, 8);
          if ((w0 & w1 & kAlphas) != kAlphas) break;
        }
      }
      while (run < n && s[static_cast<ptrdiff_t>(run) * step + 3] == 255) ++run;
    }
    if (run > x) {
      if (step == 4) {
        memcpy(d + 4 * x, s + 4 * x, static_cast<size_t>(run - x) * 4);
      } else {
        for (int i = x; i < run; ++i) memcpy(d + 4 * i, s + static_cast<ptrdiff_t>(i) * step, 4);
      }
      if (sourceOpaque)
        for (int i = x; i < run; ++i) d[4 * i + 3] = 255;
      x = run;
      continue;
    }
    const uint8_t* p = s + static_cast<ptrdiff_t>(x) * step;
    uint8_t* q = d + 4 * x;
    unsigned keep = 255u - p[3];
    q[0] = static_cast<uint8_t>(OverByte(p[0], q[0], keep));
    q[1] = static_cast<uint8_t>(OverByte(p[1], q[1], keep));
    q[2] = static_cast<uint8_t>(OverByte(p[2], q[2], keep));
    q[3] = static_cast<uint8_t>(targetOpaque ? 255u : OverByte(p[3], q[3], keep));
    ++x;
  }
}

bool IsBgra8(DXGI_FORMAT f) { return f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_B8G8R8X8_UNORM; }

// True when every pixel's alpha of the row is a finite number.
bool FiniteAlphas(const float* p, int n) {
  int finite = 1;
  for (int x = 0; x < n; ++x) finite &= static_cast<int>(p[4 * x + 3] - p[4 * x + 3] == 0.0f);
  return finite != 0;
}

// True when every alpha byte of n pixels of an 8-bit four-channel row is 255.
bool RowAlphasOpaque(const uint8_t* row, int n) {
  __m128i all = _mm_set1_epi32(-1);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * static_cast<size_t>(x)));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * static_cast<size_t>(x) + 16));
    all = _mm_and_si128(all, _mm_and_si128(a, b));
  }
  bool opaque = (_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi32(-1))) & 0x8888) == 0x8888;
  for (; x < n; ++x) opaque = opaque && row[4 * static_cast<size_t>(x) + 3] == 255;
  return opaque;
}

// Collects whether a drawing over a whole 8-bit target with alpha left every pixel opaque, so
// that the target's store can say so (a later draw of it over another whole target then shares
// its pixels instead of blending them).
struct OpaqueDrawing {
  bool watched = false;  // the drawing covers the whole target, of 8-bit channels with alpha
  std::atomic<bool> opaque{true};
};

void SourceOverRowScaled(const float* __restrict p, float* __restrict d, int n, float k) {
  for (int x = 0; x < n; ++x) {
    float keep = 1.0f - p[4 * x + 3] * k;
    d[4 * x + 0] = p[4 * x + 0] * k + d[4 * x + 0] * keep;
    d[4 * x + 1] = p[4 * x + 1] * k + d[4 * x + 1] * keep;
    d[4 * x + 2] = p[4 * x + 2] * k + d[4 * x + 2] * keep;
    d[4 * x + 3] = p[4 * x + 3] * k + d[4 * x + 3] * keep;
  }
}

class CSoftwareContext final : public CResource<ID2D1DeviceContext> {
 public:
  CSoftwareContext(ID2D1Device* device, bool supports16bpc) : m_device(device), m_16bpc(supports16bpc) {}

  HRESULT STDMETHODCALLTYPE CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch,
                                         const D2D1_BITMAP_PROPERTIES1* props, ID2D1Bitmap1** bitmap) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!bitmap) return E_POINTER;
    *bitmap = nullptr;
    if (!props) return E_INVALIDARG;
    DXGI_FORMAT format = props->pixelFormat.format;
    if (!BytesPerPixel(format) || (format == DXGI_FORMAT_R16G16B16A16_UNORM && !m_16bpc))
      return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    if (size.width > kMaxBitmap || size.height > kMaxBitmap) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    bool cpuRead = (props->bitmapOptions & D2D1_BITMAP_OPTIONS_CPU_READ) != 0;
    bool cannotDraw = (props->bitmapOptions & D2D1_BITMAP_OPTIONS_CANNOT_DRAW) != 0;
    if ((cpuRead && !cannotDraw) || (cpuRead && (props->bitmapOptions & D2D1_BITMAP_OPTIONS_TARGET))) return E_INVALIDARG;
    auto store = std::make_shared<PixelStore>();
    if (!store->Allocate(size.width, size.height, format)) return E_OUTOFMEMORY;
    D2D1_ALPHA_MODE alpha = props->pixelFormat.alphaMode;
    if (alpha == D2D1_ALPHA_MODE_UNKNOWN) alpha = D2D1_ALPHA_MODE_PREMULTIPLIED;
    float dpiX = props->dpiX > 0 ? props->dpiX : 96.0f, dpiY = props->dpiY > 0 ? props->dpiY : 96.0f;
    CComPtr<CSoftwareBitmap> made;
    made.Attach(new CSoftwareBitmap(store, alpha, props->bitmapOptions, dpiX, dpiY));
    if (data) {
      HRESULT hr = made->CopyFromMemory(nullptr, data, pitch);
      if (FAILED(hr)) return hr;
    }
    *bitmap = made.Detach();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* props,
                                                        ID2D1Bitmap1** bitmap) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!bitmap) return E_POINTER;
    *bitmap = nullptr;
    auto* s = dynamic_cast<CSoftwareSurface*>(surface);
    if (!s) return E_INVALIDARG;
    D2D1_ALPHA_MODE alpha = props ? props->pixelFormat.alphaMode : D2D1_ALPHA_MODE_PREMULTIPLIED;
    D2D1_BITMAP_OPTIONS options = props ? props->bitmapOptions : D2D1_BITMAP_OPTIONS_NONE;
    if (props && props->pixelFormat.format != DXGI_FORMAT_UNKNOWN && props->pixelFormat.format != s->Store()->format)
      return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    float dpiX = props && props->dpiX > 0 ? props->dpiX : 96.0f, dpiY = props && props->dpiY > 0 ? props->dpiY : 96.0f;
    *bitmap = new CSoftwareBitmap(s->Store(), alpha, options, dpiX, dpiY);
    return S_OK;
  }

  // Effects are made without the context's lock: a custom effect makes effects when it is
  // prepared, which may be on a worker drawing a band while the drawing thread holds the lock and
  // waits for that band. Creation reads only the device, fixed at construction.
  HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID effectId, ID2D1Effect** effect) override {
    HRESULT hr = CreateBuiltinEffect(effectId, effect);
    if (auto* made = SUCCEEDED(hr) && *effect ? dynamic_cast<CSoftwareEffect*>(*effect) : nullptr)
      made->SetClassId(effectId);
    if (hr != D2DERR_EFFECT_IS_NOT_REGISTERED) return hr;
    return CreateCustomEffect(this, effectId, effect);
  }

  HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* props,
                                                  ID2D1SolidColorBrush** brush) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!brush) return E_POINTER;
    *brush = nullptr;
    if (!color) return E_INVALIDARG;
    auto* b = new CSolidBrush(*color);
    if (props) {
      b->m_opacity = props->opacity;
      b->m_transform = props->transform;
    }
    *brush = b;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateImageBrush(ID2D1Image* image, const D2D1_IMAGE_BRUSH_PROPERTIES* imageProps,
                                             const D2D1_BRUSH_PROPERTIES* props, ID2D1ImageBrush** brush) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!brush) return E_POINTER;
    *brush = nullptr;
    if (!imageProps) return E_INVALIDARG;
    auto* b = new CImageBrush();
    b->m_image = image;
    b->m_source = imageProps->sourceRectangle;
    b->m_extendX = imageProps->extendModeX;
    b->m_extendY = imageProps->extendModeY;
    b->m_interpolation = imageProps->interpolationMode;
    if (props) {
      b->m_opacity = props->opacity;
      b->m_transform = props->transform;
    }
    *brush = b;
    return S_OK;
  }

  // Unlocked like CreateEffect (an effect context asks it too); the answer is fixed at construction.
  BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION precision) override {
    switch (precision) {
      case D2D1_BUFFER_PRECISION_8BPC_UNORM:
      case D2D1_BUFFER_PRECISION_32BPC_FLOAT:
        return TRUE;
      case D2D1_BUFFER_PRECISION_16BPC_UNORM:
        return m_16bpc ? TRUE : FALSE;
      default:
        return FALSE;
    }
  }
  UINT32 STDMETHODCALLTYPE GetMaximumBitmapSize() override { return kMaxBitmap; }
  void STDMETHODCALLTYPE GetDevice(ID2D1Device** device) override {  // unlocked: see CreateEffect
    if (device) m_device.CopyTo(device);
  }

  void STDMETHODCALLTYPE SetTarget(ID2D1Image* image) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_target = image;
    m_targetBitmap = nullptr;
    if (!image) return;
    auto* bitmap = dynamic_cast<CSoftwareBitmap*>(image);
    if (!bitmap || !(bitmap->GetOptions() & D2D1_BITMAP_OPTIONS_TARGET)) {
      Fail(D2DERR_INVALID_TARGET);
      return;
    }
    m_targetBitmap = bitmap;
  }
  void STDMETHODCALLTYPE GetTarget(ID2D1Image** image) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (image) m_target.CopyTo(image);
  }
  void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (transform) m_transform = *transform;
  }
  void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (transform) *transform = m_transform;
  }
  void STDMETHODCALLTYPE SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) override { m_antialias = mode; }
  D2D1_ANTIALIAS_MODE STDMETHODCALLTYPE GetAntialiasMode() override { return m_antialias; }
  void STDMETHODCALLTYPE SetUnitMode(D2D1_UNIT_MODE mode) override { m_unitMode = mode; }
  D2D1_UNIT_MODE STDMETHODCALLTYPE GetUnitMode() override { return m_unitMode; }
  D2D1_SIZE_F STDMETHODCALLTYPE GetSize() override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    D2D1_SIZE_U s = GetPixelSize();
    return D2D1_SIZE_F{static_cast<float>(s.width), static_cast<float>(s.height)};
  }
  D2D1_SIZE_U STDMETHODCALLTYPE GetPixelSize() override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_targetBitmap ? m_targetBitmap->GetPixelSize() : D2D1_SIZE_U{0, 0};
  }

  void STDMETHODCALLTYPE BeginDraw() override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_drawing) Fail(D2DERR_WRONG_STATE);
    m_drawing = true;
  }
  HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    HRESULT hr = m_drawing ? m_error : D2DERR_WRONG_STATE;
    m_drawing = false;
    m_error = S_OK;
    HRESULT injected = TakeEndDrawFailure();
    if (SUCCEEDED(hr) && FAILED(injected)) hr = injected;
    return hr;
  }

  void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* color) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready()) return;
    float c[4] = {0, 0, 0, 0};
    if (color) {
      float a = Clamp01(color->a);
      c[0] = Clamp01(color->b) * a, c[1] = Clamp01(color->g) * a, c[2] = Clamp01(color->r) * a, c[3] = a;
    }
    PixelStore& s = m_targetBitmap->Store();
    if (m_targetBitmap->IgnoresAlpha()) c[3] = 1.0f;
    // The whole target takes one value: it is written out when a drawing or a read needs it.
    uint8_t packed[16] = {};
    StoreRow(c, s.format, 1, packed);
    s.Fill(packed);
  }

  void STDMETHODCALLTYPE DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* imageRect,
                                   D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready()) return;
    if (!AsSource(image)) {
      Fail(E_INVALIDARG);
      return;
    }
    IRect bounds = ImageBounds(image);
    IRect region = bounds;
    float ox = offset ? offset->x : 0.0f, oy = offset ? offset->y : 0.0f;
    float rl = 0, rt = 0;
    if (imageRect) {
      region = region.Intersect(OuterRect(imageRect->left, imageRect->top, imageRect->right, imageRect->bottom));
      rl = imageRect->left, rt = imageRect->top;
    }
    // Image space to device: the rectangle's corner lands on the offset, then the world transform.
    D2D1_MATRIX_3X2_F place = IdentityTransform();
    place.dx = ox - rl;
    place.dy = oy - rt;
    D2D1_MATRIX_3X2_F m = Multiply(place, m_transform);
    DrawRegion(image, region, m, interpolation == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, 1.0f, composite);
  }

  void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity,
                                    D2D1_INTERPOLATION_MODE interpolation, const D2D1_RECT_F* source,
                                    const D2D1_MATRIX_4X4_F*) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready()) return;
    auto* b = dynamic_cast<CSoftwareBitmap*>(bitmap);
    if (!b || (b->GetOptions() & D2D1_BITMAP_OPTIONS_CANNOT_DRAW)) {
      Fail(b ? D2DERR_BITMAP_CANNOT_DRAW : E_INVALIDARG);
      return;
    }
    D2D1_SIZE_U size = b->GetPixelSize();
    D2D1_RECT_F s = source ? *source : D2D1_RECT_F{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    D2D1_RECT_F d = dest ? *dest : D2D1_RECT_F{0, 0, s.right - s.left, s.bottom - s.top};
    if (s.right <= s.left || s.bottom <= s.top || d.right <= d.left || d.bottom <= d.top) return;
    // Source rectangle onto the destination rectangle, then the world transform.
    D2D1_MATRIX_3X2_F fit = IdentityTransform();
    fit.m11 = (d.right - d.left) / (s.right - s.left);
    fit.m22 = (d.bottom - d.top) / (s.bottom - s.top);
    fit.dx = d.left - s.left * fit.m11;
    fit.dy = d.top - s.top * fit.m22;
    IRect region = b->Bounds().Intersect(OuterRect(s.left, s.top, s.right, s.bottom));
    DrawRegion(b, region, Multiply(fit, m_transform), interpolation == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
               opacity, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }

  void STDMETHODCALLTYPE FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !rect || !brush) return;
    const D2D1_RECT_F& r = *rect;
    if (IsTranslation(m_transform) && IsIntegral(r.left + m_transform.dx) && IsIntegral(r.top + m_transform.dy) &&
        IsIntegral(r.right + m_transform.dx) && IsIntegral(r.bottom + m_transform.dy)) {
      IRect area = OuterRect(r.left + m_transform.dx, r.top + m_transform.dy, r.right + m_transform.dx,
                             r.bottom + m_transform.dy);
      Fill(area, nullptr, brush);
      return;
    }
    // A mirrored image on whole pixels: every pixel of the rectangle is covered fully, so the
    // coverage pass can be skipped when the bytes can be drawn directly.
    const D2D1_MATRIX_3X2_F& t = m_transform;
    auto* imageBrush = dynamic_cast<CImageBrush*>(brush);
    if (imageBrush && t.m12 == 0 && t.m21 == 0 && std::fabs(t.m11) == 1 && std::fabs(t.m22) == 1 &&
        m_targetBitmap->Store().format == DXGI_FORMAT_B8G8R8A8_UNORM && !m_targetBitmap->IgnoresAlpha()) {
      float x0 = r.left * t.m11 + t.dx, x1 = r.right * t.m11 + t.dx;
      float y0 = r.top * t.m22 + t.dy, y1 = r.bottom * t.m22 + t.dy;
      if (IsIntegral(x0) && IsIntegral(x1) && IsIntegral(y0) && IsIntegral(y1) && x0 != x1 && y0 != y1) {
        IRect area = OuterRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1))
                         .Intersect(TargetRect());
        if (area.Empty() || FillBitmapBytes(imageBrush, area)) return;
      }
    }
    RasterFill([&](cairo_t* cr) { cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); }, false, 0,
               nullptr, brush);
  }

  void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width,
                                       ID2D1StrokeStyle* style) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !rect || !brush) return;
    const D2D1_RECT_F& r = *rect;
    RasterFill([&](cairo_t* cr) { cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top); }, true,
               width, style, brush);
  }

  void STDMETHODCALLTYPE DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width,
                                  ID2D1StrokeStyle* style) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !brush) return;
    RasterFill([&](cairo_t* cr) {
      cairo_move_to(cr, p0.x, p0.y);
      cairo_line_to(cr, p1.x, p1.y);
    }, true, width, style, brush);
  }

  void STDMETHODCALLTYPE FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush*) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !brush) return;
    GeometryShape* shape = AsShape(geometry);
    if (!shape) {
      Fail(E_INVALIDARG);
      return;
    }
    RasterFill([&](cairo_t* cr) { shape->AddPath(cr); }, false, 0, nullptr, brush);
  }

  void STDMETHODCALLTYPE DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width,
                                      ID2D1StrokeStyle* style) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !brush) return;
    GeometryShape* shape = AsShape(geometry);
    if (!shape) {
      Fail(E_INVALIDARG);
      return;
    }
    RasterFill([&](cairo_t* cr) { shape->AddPath(cr); }, true, width, style, brush);
  }

  void STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, const D2D1_RECT_F* dest,
                                         const D2D1_RECT_F* source) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !brush) return;
    auto* m = dynamic_cast<CSoftwareBitmap*>(mask);
    if (!m) {
      Fail(E_INVALIDARG);
      return;
    }
    D2D1_SIZE_U size = m->GetPixelSize();
    D2D1_RECT_F s = source ? *source : D2D1_RECT_F{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    D2D1_RECT_F d = dest ? *dest : s;
    if (s.right <= s.left || s.bottom <= s.top || d.right <= d.left || d.bottom <= d.top) return;
    D2D1_MATRIX_3X2_F inv;
    if (!Invert(m_transform, inv)) return;
    IRect area = DeviceBounds(m_transform, d.left, d.top, d.right, d.bottom).Intersect(TargetRect());
    if (area.Empty()) return;
    FImage maskPixels;
    IRect maskRect = m->Bounds().Intersect(OuterRect(s.left, s.top, s.right, s.bottom).Inflate(1, 1));
    RenderImage(m, maskRect, maskPixels);
    float kx = (s.right - s.left) / (d.right - d.left), ky = (s.bottom - s.top) / (d.bottom - d.top);
    bool aliased = m_antialias == D2D1_ANTIALIAS_MODE_ALIASED;
    std::vector<float> cover(static_cast<size_t>(area.W()) * area.H());
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = area.l; x < area.r; ++x) {
          float px = x + 0.5f, py = y + 0.5f;
          float u = px * inv.m11 + py * inv.m21 + inv.dx, v = px * inv.m12 + py * inv.m22 + inv.dy;
          float c = 0.0f;
          if (u >= d.left && u < d.right && v >= d.top && v < d.bottom) {
            float sample[4];
            SampleImage(maskPixels, s.left + (u - d.left) * kx, s.top + (v - d.top) * ky, aliased && false,
                        maskRect, sample);
            c = sample[3];
          }
          cover[static_cast<size_t>(y - area.t) * area.W() + (x - area.l)] = c;
        }
    });
    Fill(area, &cover, brush);
  }

  void STDMETHODCALLTYPE DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* textLayout, ID2D1Brush* brush,
                                        D2D1_DRAW_TEXT_OPTIONS) override {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!Ready() || !brush) return;
    TextLayoutSource* text = AsTextLayout(textLayout);
    if (!text) {
      Fail(E_INVALIDARG);
      return;
    }
    float w = 0, h = 0;
    text->GetBox(&w, &h);
    // Glyphs may reach a little beyond their logical box (italics, underlines).
    float pad = 4.0f + h * 0.25f;
    IRect area = DeviceBounds(m_transform, origin.x - pad, origin.y - pad, origin.x + w + pad, origin.y + h + pad)
                     .Intersect(TargetRect());
    if (area.Empty()) return;
    cairo_surface_t* maskSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, area.W(), area.H());
    cairo_surface_set_device_offset(maskSurface, -area.l, -area.t);
    cairo_t* mc = cairo_create(maskSurface);
    cairo_matrix_t world = ToCairo(m_transform);
    cairo_set_matrix(mc, &world);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    text->DrawOn(mc, origin.x, origin.y);
    cairo_destroy(mc);
    cairo_surface_flush(maskSurface);
    const uint8_t* bits = cairo_image_surface_get_data(maskSurface);
    int stride = cairo_image_surface_get_stride(maskSurface);
    std::vector<float> cover(static_cast<size_t>(area.W()) * area.H());
    for (int y = 0; y < area.H(); ++y)
      for (int x = 0; x < area.W(); ++x) cover[static_cast<size_t>(y) * area.W() + x] = bits[y * stride + x] / 255.0f;
    cairo_surface_destroy(maskSurface);
    Fill(area, &cover, brush);
  }

 private:
  static constexpr UINT32 kMaxBitmap = 16384;

  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Resource)) {
      *ppv = static_cast<ID2D1DeviceContext*>(this);
      return true;
    }
    return false;
  }

  void Fail(HRESULT hr) {
    if (SUCCEEDED(m_error)) m_error = hr;
  }
  bool Ready() {
    if (!m_drawing) {
      Fail(D2DERR_WRONG_STATE);
      return false;
    }
    if (!m_targetBitmap) {
      Fail(m_target ? D2DERR_INVALID_TARGET : D2DERR_WRONG_STATE);
      return false;
    }
    return true;
  }
  IRect TargetRect() { return m_targetBitmap->Bounds(); }
  // Makes the target's pixels writable for drawing over `area`. True, with the value in `fill`,
  // when the target held one value and the area covers it whole: the caller then writes that
  // value into each row before drawing over it, instead of the whole target being written first.
  bool PrepareTarget(const IRect& area, uint8_t* fill) {
    PixelStore& store = m_targetBitmap->Store();
    if (area == TargetRect()) return store.ForWriteFill(fill);
    store.ForWrite();
    return false;
  }

  // A drawing over the whole of an 8-bit target with alpha is watched for opaque pixels.
  void WatchOpaque(const IRect& area, OpaqueDrawing& opaque) {
    const DXGI_FORMAT f = m_targetBitmap->Store().format;
    opaque.watched = area == TargetRect() && !m_targetBitmap->IgnoresAlpha() &&
                     (f == DXGI_FORMAT_B8G8R8A8_UNORM || f == DXGI_FORMAT_R8G8B8A8_UNORM);
  }
  void NoteOpaque(const OpaqueDrawing& opaque) {
    if (opaque.watched && opaque.opaque.load()) m_targetBitmap->Store().SetOpaque(true);
  }

  // The rows of ForBands' bands over `area` for an image of reach `halo`; the area's height or
  // more when it is drawn whole.
  static int BandRows(const IRect& area, int halo) {
    if (static_cast<size_t>(area.W()) * area.H() < 65536) return area.H();
    bool wide = halo > 8 && OrvaneD2DGetThreadCount() > 1;
    // Images that read only their own pixels go in short bands: their buffers then stay in the
    // nearest caches.
    return wide ? area.H() : (halo == 0 ? 8 : std::max(32, 8 * halo));
  }

  // Draws `want` of `image` as it is over device `area` (the same size) when ForBands would draw
  // it whole (its reach is far): what the image's last node reads is made whole, and that node
  // then in bands blended as they come where it allows (RenderImageInBands), so its floats over
  // the whole area are never written out and read back. False (nothing drawn) otherwise.
  bool DrawInBands(ID2D1Image* image, const IRect& want, const IRect& area, int halo, float opacity,
                   D2D1_COMPOSITE_MODE mode, OpaqueDrawing& opaque) {
    if (BandRows(area, halo) < area.H() || static_cast<size_t>(area.W()) * area.H() < 65536) return false;
    uint8_t fill[16];
    const uint8_t* held = nullptr;
    // The target takes its memory when the first band comes, once what the image's last node
    // reads has been made (a local contrast's pyramid), not beside it.
    std::once_flag prepared;
    const int dx = area.l - want.l, dy = area.t - want.t;
    RenderImageInBands(image, want, kImageBandRows, [&](const IRect& rows, FImage& pixels) {
      std::call_once(prepared, [&] { held = PrepareTarget(area, fill) ? fill : nullptr; });
      const IRect band{rows.l + dx, rows.t + dy, rows.r + dx, rows.b + dy};
      pixels.rect = band;  // the same pixels, in device coordinates
      Blend(band, pixels, nullptr, opacity, mode, held, &opaque);
    });
    return true;
  }

  // Splits a large area into bands of rows drawn in parallel, so that each band's buffers stay in
  // the caches. With several workers, images that read far around each pixel (blurs) are pulled
  // whole instead: their own passes run in parallel, and bands would compute overlaps twice.
  // Either way every pixel comes out the same. fn(band, held): `held` is the one value the band's
  // rows still hold and the caller writes before drawing over them (Blend does), or null.
  template <class Fn>
  void ForBands(const IRect& area, int halo, Fn fn) {
    const int band = BandRows(area, halo);
    // A target that held one value gets it band by band, just before the band is drawn over.
    uint8_t fill[16];
    bool fillRows = PrepareTarget(area, fill);
    auto run = [&](const IRect& rows) { fn(rows, fillRows ? fill : nullptr); };
    if (band >= area.H()) {
      run(area);
      return;
    }
    int count = (area.H() + band - 1) / band;
    ParallelRows(0, count, [&](int i0, int i1) {
      for (int i = i0; i < i1; ++i) run(IRect{area.l, area.t + i * band, area.r, std::min(area.b, area.t + (i + 1) * band)});
    }, 1);
  }

  // Draws device `area` straight from the bytes of an 8-bit bitmap where the float path would
  // store the same bytes: source-over or copy at full opacity, each device pixel on one source
  // pixel. (sx, sy) is the source pixel of the area's top-left pixel; mx, my are +1, or -1 where
  // the picture is mirrored.
  bool BlendBitmapBytes(CSoftwareBitmap* bitmap, const IRect& area, int sx, int sy, int mx, int my, float opacity,
                        D2D1_COMPOSITE_MODE mode) {
    if (!bitmap || area.Empty() || opacity != 1.0f ||
        (mode != D2D1_COMPOSITE_MODE_SOURCE_OVER && mode != D2D1_COMPOSITE_MODE_SOURCE_COPY))
      return false;
    PixelStore& from = bitmap->Store();
    PixelStore& to = m_targetBitmap->Store();
    if (&from == &to || !IsBgra8(from.format) || !IsBgra8(to.format)) return false;
    int ex = sx + mx * (area.W() - 1), ey = sy + my * (area.H() - 1);
    if (std::min(sx, ex) < 0 || std::max(sx, ex) >= static_cast<int>(from.width) || std::min(sy, ey) < 0 ||
        std::max(sy, ey) >= static_cast<int>(from.height))
      return false;
    bool sourceOpaque = bitmap->IgnoresAlpha() || from.format == DXGI_FORMAT_B8G8R8X8_UNORM;
    bool targetOpaque = m_targetBitmap->IgnoresAlpha() || to.format == DXGI_FORMAT_B8G8R8X8_UNORM;
    bool copy = mode == D2D1_COMPOSITE_MODE_SOURCE_COPY;
    // An opaque picture covering the whole target as it is: the target takes its pixels, shared.
    if (area == TargetRect() && sx == 0 && sy == 0 && mx == 1 && my == 1 && from.format == to.format &&
        from.width == to.width && from.height == to.height && from.stride == to.stride && from.IsOpaque()) {
      to.ShareFrom(from);
      return true;
    }
    from.ForRead();
    uint8_t fill[16];
    // A target that held one value gets it row by row, just before the row is drawn over.
    bool fillRows = PrepareTarget(area, fill) && !copy && !sourceOpaque;
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const uint8_t* s = from.Row(static_cast<UINT32>(sy + my * (y - area.t))) + static_cast<size_t>(sx) * 4;
        uint8_t* d = to.Row(static_cast<UINT32>(y)) + static_cast<size_t>(area.l) * 4;
        if (fillRows) to.FillRow(d, fill, area.W());
        SourceOverBytesRow(s, 4 * mx, sourceOpaque, d, targetOpaque, copy, area.W());
      }
    }, 64);
    return true;
  }

  // An image brush's bitmap over device `area` without coverage, through BlendBitmapBytes when
  // the brush puts whole source pixels (plain or mirrored) on the device pixels, all inside its
  // source rectangle.
  bool FillBitmapBytes(CImageBrush* brush, const IRect& area) {
    auto* bitmap = dynamic_cast<CSoftwareBitmap*>(brush->m_image.p);
    if (!bitmap || brush->m_opacity != 1.0f) return false;
    const D2D1_RECT_F& src = brush->m_source;
    IRect region = bitmap->Bounds().Intersect(OuterRect(src.left, src.top, src.right, src.bottom));
    D2D1_MATRIX_3X2_F inv;
    if (region.Empty() || !Invert(Multiply(brush->m_transform, m_transform), inv)) return false;
    inv.dx += src.left;
    inv.dy += src.top;
    if (inv.m12 != 0 || inv.m21 != 0 || std::fabs(inv.m11) != 1 || std::fabs(inv.m22) != 1 || !IsIntegral(inv.dx) ||
        !IsIntegral(inv.dy) || std::fabs(inv.dx) > kFar || std::fabs(inv.dy) > kFar)
      return false;
    int mx = inv.m11 > 0 ? 1 : -1, my = inv.m22 > 0 ? 1 : -1;
    int dx = static_cast<int>(inv.dx), dy = static_cast<int>(inv.dy);
    // The centre of device pixel x lands in source pixel x + dx, or dx - 1 - x when mirrored.
    int sx = mx > 0 ? area.l + dx : dx - 1 - area.l, sy = my > 0 ? area.t + dy : dy - 1 - area.t;
    int ex = sx + mx * (area.W() - 1), ey = sy + my * (area.H() - 1);
    if (std::min(sx, ex) < region.l || std::max(sx, ex) >= region.r || std::min(sy, ey) < region.t ||
        std::max(sy, ey) >= region.b)
      return false;
    return BlendBitmapBytes(bitmap, area, sx, sy, mx, my, 1.0f, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }

  // Blends `paint` (premultiplied, over `area`) times coverage into the target. `held`: the one
  // value the area's rows still hold (ForBands), written here before they are drawn over.
  void Blend(const IRect& area, const FImage& paint, const std::vector<float>* cover, float opacity,
             D2D1_COMPOSITE_MODE mode, const uint8_t* held = nullptr, OpaqueDrawing* opaque = nullptr) {
    PixelStore& s = m_targetBitmap->Store();
    bool ignore = m_targetBitmap->IgnoresAlpha();
    UINT32 bpp = BytesPerPixel(s.format);
    int W = area.W();
    uint8_t fill[16];
    if (PrepareTarget(area, fill)) held = fill;
    // Rows that hold transparent black, drawn over at full opacity without coverage: p + 0 (1 - pa)
    // is p wherever pa is finite, so those rows store the paint as it is (integer formats, where
    // -0 and 0 store alike).
    bool clear = held && !ignore && !cover && opacity == 1.0f && mode == D2D1_COMPOSITE_MODE_SOURCE_OVER &&
                 s.format != DXGI_FORMAT_R32G32B32A32_FLOAT;
    for (UINT32 i = 0; clear && i < bpp; ++i) clear = held[i] == 0;
    const bool watch = opaque && opaque->watched && bpp == 4;
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      thread_local std::vector<float> row;
      row.resize(static_cast<size_t>(W) * 4);
      // Each row as stored: the last row's check is made once the loop has moved on.
      uint8_t* stored = nullptr;
      auto check = [&] {
        if (watch && stored && !RowAlphasOpaque(stored, W)) opaque->opaque.store(false, std::memory_order_relaxed);
      };
      for (int y = y0; y < y1; ++y) {
        check();
        uint8_t* dst = s.Row(static_cast<UINT32>(y)) + static_cast<size_t>(area.l) * bpp;
        stored = dst;
        const float* p = paint.At(area.l, y);
        const float* c = cover ? cover->data() + static_cast<size_t>(y - area.t) * W : nullptr;
        if (clear && FiniteAlphas(p, W)) {
          StoreRow(p, s.format, W, dst);
          continue;
        }
        if (mode == D2D1_COMPOSITE_MODE_SOURCE_COPY && !c && opacity == 1.0f) {
          StoreRow(p, s.format, W, dst);
          continue;
        }
        if (held) s.FillRow(dst, held, W);
        LoadRow(dst, s.format, ignore, W, row.data());
        float* d = row.data();
        if (mode == D2D1_COMPOSITE_MODE_SOURCE_COPY) {
          for (int x = 0; x < W; ++x) {
            float k = (c ? c[x] : 1.0f) * opacity;
            for (int i = 0; i < 4; ++i) d[4 * x + i] = p[4 * x + i] * k + d[4 * x + i] * (1.0f - k);
          }
        } else if (mode == D2D1_COMPOSITE_MODE_PLUS) {
          for (int x = 0; x < W; ++x) {
            float k = (c ? c[x] : 1.0f) * opacity;
            for (int i = 0; i < 4; ++i) d[4 * x + i] = std::min(1.0f, d[4 * x + i] + p[4 * x + i] * k);
          }
        } else if (!c && opacity == 1.0f) {
          SourceOverRow(p, d, W);
        } else if (!c) {
          SourceOverRowScaled(p, d, W, opacity);
        } else {
          for (int x = 0; x < W; ++x) {
            float k = c[x] * opacity;
            float keep = 1.0f - p[4 * x + 3] * k;
            d[4 * x + 0] = p[4 * x + 0] * k + d[4 * x + 0] * keep;
            d[4 * x + 1] = p[4 * x + 1] * k + d[4 * x + 1] * keep;
            d[4 * x + 2] = p[4 * x + 2] * k + d[4 * x + 2] * keep;
            d[4 * x + 3] = p[4 * x + 3] * k + d[4 * x + 3] * keep;
          }
        }
        if (ignore)
          for (int x = 0; x < W; ++x) d[4 * x + 3] = 1.0f;
        StoreRow(d, s.format, W, dst);
      }
      check();
    });
  }

  // A bitmap mirrored on whole pixels (a picture stored bottom-up shown top-down): each device
  // pixel of `area` is one source pixel as it is, so the bytes go over without sampling.
  bool DrawMirroredBitmapBytes(ID2D1Image* image, const IRect& region, const D2D1_MATRIX_3X2_F& m, const IRect& area,
                               float opacity, D2D1_COMPOSITE_MODE mode) {
    auto* bitmap = dynamic_cast<CSoftwareBitmap*>(image);
    if (!bitmap || m.m12 != 0 || m.m21 != 0 || std::fabs(m.m11) != 1 || std::fabs(m.m22) != 1 || !IsIntegral(m.dx) ||
        !IsIntegral(m.dy) || std::fabs(m.dx) > kFar || std::fabs(m.dy) > kFar)
      return false;
    const int mx = m.m11 > 0 ? 1 : -1, my = m.m22 > 0 ? 1 : -1;
    const int dx = static_cast<int>(m.dx), dy = static_cast<int>(m.dy);
    // The centre of device pixel x lands in source pixel x - dx, or dx - 1 - x when mirrored.
    const int sx = mx > 0 ? area.l - dx : dx - 1 - area.l, sy = my > 0 ? area.t - dy : dy - 1 - area.t;
    const int ex = sx + mx * (area.W() - 1), ey = sy + my * (area.H() - 1);
    if (std::min(sx, ex) < region.l || std::max(sx, ex) >= region.r || std::min(sy, ey) < region.t ||
        std::max(sy, ey) >= region.b)
      return false;
    return BlendBitmapBytes(bitmap, area, sx, sy, mx, my, opacity, mode);
  }

  // Draws `region` of an image through the image-to-device matrix `m`.
  void DrawRegion(ID2D1Image* image, const IRect& region, const D2D1_MATRIX_3X2_F& m, bool nearest, float opacity,
                  D2D1_COMPOSITE_MODE mode) {
    if (region.Empty()) return;
    if (IsTranslation(m) && IsIntegral(m.dx) && IsIntegral(m.dy)) {
      int dx = static_cast<int>(m.dx), dy = static_cast<int>(m.dy);
      IRect area = IRect{region.l + dx, region.t + dy, region.r + dx, region.b + dy}.Intersect(TargetRect());
      if (area.Empty()) return;
      if (BlendBitmapBytes(dynamic_cast<CSoftwareBitmap*>(image), area, area.l - dx, area.t - dy, 1, 1, opacity, mode))
        return;
      OpaqueDrawing opaque;
      WatchOpaque(area, opaque);
      const int halo = ImageHalo(image);
      if (DrawInBands(image, IRect{area.l - dx, area.t - dy, area.r - dx, area.b - dy}, area, halo, opacity, mode, opaque)) {
        NoteOpaque(opaque);
        return;
      }
      ForBands(area, halo, [&](const IRect& band, const uint8_t* held) {
        FImage pixels;
        RenderImage(image, IRect{band.l - dx, band.t - dy, band.r - dx, band.b - dy}, pixels);
        pixels.rect = band;  // the same pixels, in device coordinates
        Blend(band, pixels, nullptr, opacity, mode, held, &opaque);
      });
      NoteOpaque(opaque);
      return;
    }
    D2D1_MATRIX_3X2_F inv;
    if (!Invert(m, inv)) return;
    IRect area = DeviceBounds(m, static_cast<float>(region.l), static_cast<float>(region.t),
                              static_cast<float>(region.r), static_cast<float>(region.b))
                     .Intersect(TargetRect());
    if (area.Empty()) return;
    if (DrawMirroredBitmapBytes(image, region, m, area, opacity, mode)) return;
    IRect need = DeviceBounds(inv, static_cast<float>(area.l), static_cast<float>(area.t), static_cast<float>(area.r),
                              static_cast<float>(area.b))
                     .Inflate(2, 2)
                     .Intersect(region);
    if (DrawGrid(image, region, need, inv, area, nearest, opacity, mode)) return;
    FImage pixels;
    RenderImage(image, need, pixels);
    FImage paint;
    paint.Reset(area, false);
    std::vector<float> cover(static_cast<size_t>(area.W()) * area.H());
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = area.l; x < area.r; ++x) {
          float px = x + 0.5f, py = y + 0.5f;
          float u = px * inv.m11 + py * inv.m21 + inv.dx, v = px * inv.m12 + py * inv.m22 + inv.dy;
          bool inside = u >= region.l && u < region.r && v >= region.t && v < region.b;
          float* p = paint.At(x, y);
          if (inside) SampleImage(pixels, u, v, nearest, region, p);
          else p[0] = p[1] = p[2] = p[3] = 0.0f;
          cover[static_cast<size_t>(y - area.t) * area.W() + (x - area.l)] = inside ? 1.0f : 0.0f;
        }
    });
    Blend(area, paint, &cover, opacity, mode);
  }

  // DrawRegion's sampling where the image's columns and rows do not mix: the image covers a
  // rectangle of whole device pixels, which alone are drawn, without coverage. A bitmap is read
  // in bands of the rows each band of the drawing samples, never made floats whole; any other
  // image is rendered over `need` first. False (nothing drawn) for a turned or slanted image, or
  // while the reference paths are asked for.
  bool DrawGrid(ID2D1Image* image, const IRect& region, const IRect& need, const D2D1_MATRIX_3X2_F& inv,
                const IRect& area, bool nearest, float opacity, D2D1_COMPOSITE_MODE mode) {
    if (inv.m12 != 0 || inv.m21 != 0 || UseReferencePaths()) return false;
    auto columnAt = [&](int x) { return (x + 0.5f) * inv.m11 + 0.5f * inv.m21 + inv.dx; };
    auto rowAt = [&](int y) { return 0.5f * inv.m12 + (y + 0.5f) * inv.m22 + inv.dy; };
    // The device pixels whose centres land in the region: u and v move one way along each axis,
    // so they are a run of columns and a run of rows.
    int l = area.r, r = area.l, t = area.b, b = area.t;
    for (int x = area.l; x < area.r; ++x) {
      const float u = columnAt(x);
      if (u >= region.l && u < region.r) l = std::min(l, x), r = std::max(r, x + 1);
    }
    for (int y = area.t; y < area.b; ++y) {
      const float v = rowAt(y);
      if (v >= region.t && v < region.b) t = std::min(t, y), b = std::max(b, y + 1);
    }
    const IRect inside{l, t, r, b};
    if (inside.Empty()) return true;
    std::vector<AxisTaps> cols(static_cast<size_t>(inside.W()));
    for (int x = inside.l; x < inside.r; ++x) {
      const float u = columnAt(x);
      if (!(u >= region.l && u < region.r)) return false;  // not one run after all
      cols[static_cast<size_t>(x - inside.l)] = MakeAxisTaps(u, nearest, region.l, region.r, need.l, need.r);
    }
    std::vector<AxisTaps> rows(static_cast<size_t>(inside.H()));
    for (int y = inside.t; y < inside.b; ++y) {
      const float v = rowAt(y);
      if (!(v >= region.t && v < region.b)) return false;
      rows[static_cast<size_t>(y - inside.t)] = MakeAxisTaps(v, nearest, region.t, region.b, need.t, need.b);
    }
    auto sample = [&](const FImage& pixels, int y0, int y1, FImage& paint) {
      for (int y = y0; y < y1; ++y)
        SampleGridRow(pixels, cols, rows[static_cast<size_t>(y - inside.t)], nearest, paint.At(inside.l, y));
    };
    if (!dynamic_cast<CSoftwareBitmap*>(image)) {
      FImage pixels;
      RenderImage(image, need, pixels);
      FImage paint;
      paint.Reset(inside, false);
      ParallelRows(inside.t, inside.b, [&](int y0, int y1) { sample(pixels, y0, y1, paint); });
      Blend(inside, paint, nullptr, opacity, mode);
      return true;
    }
    ForBands(inside, 0, [&](const IRect& band, const uint8_t* held) {
      // The source rows the band's taps read.
      int s0 = need.b, s1 = need.t;
      for (int y = band.t; y < band.b; ++y) {
        const AxisTaps& row = rows[static_cast<size_t>(y - inside.t)];
        if (row.has0) s0 = std::min(s0, row.i0), s1 = std::max(s1, row.i0 + 1);
        if (row.has1) s0 = std::min(s0, row.i1), s1 = std::max(s1, row.i1 + 1);
      }
      FImage pixels;
      if (s0 < s1) RenderImage(image, IRect{need.l, s0, need.r, s1}, pixels);
      FImage paint;
      paint.Reset(band, false);
      sample(pixels, band.t, band.b, paint);
      Blend(band, paint, nullptr, opacity, mode, held);
    });
    return true;
  }

  // Whether the brush puts each pixel of its image on one device pixel (a move by whole pixels).
  bool BrushOnWholePixels(CImageBrush* image) {
    D2D1_MATRIX_3X2_F inv;
    if (!Invert(Multiply(image->m_transform, m_transform), inv)) return false;
    return IsTranslation(inv) && IsIntegral(inv.dx + image->m_source.left) && IsIntegral(inv.dy + image->m_source.top);
  }

  // The image pixels (`want`) an image brush paints over device `area` as they are: true when the
  // brush moves its image by whole pixels and `want` lies within `region`, the part it shows.
  bool BrushImageRect(CImageBrush* image, const IRect& region, const IRect& area, IRect& want) {
    // Device to brush space, then onto the image (the source rectangle's corner is the origin).
    D2D1_MATRIX_3X2_F inv;
    if (!Invert(Multiply(image->m_transform, m_transform), inv)) return false;
    inv.dx += image->m_source.left;
    inv.dy += image->m_source.top;
    if (!IsTranslation(inv) || !IsIntegral(inv.dx) || !IsIntegral(inv.dy)) return false;
    const int dx = static_cast<int>(inv.dx), dy = static_cast<int>(inv.dy);
    want = IRect{area.l + dx, area.t + dy, area.r + dx, area.b + dy};
    return region.l <= want.l && region.t <= want.t && region.r >= want.r && region.b >= want.b;
  }

  // The brush's premultiplied paint over a device rectangle.
  bool Paint(ID2D1Brush* brush, const IRect& area, FImage& paint) {
    if (auto* solid = dynamic_cast<CSolidBrush*>(brush)) {
      const D2D1_COLOR_F& c = solid->m_color;
      float a = Clamp01(c.a);
      float v[4] = {Clamp01(c.b) * a, Clamp01(c.g) * a, Clamp01(c.r) * a, a};
      paint.Reset(area, false);
      for (size_t i = 0; i < paint.px.size(); i += 4)
        for (int k = 0; k < 4; ++k) paint.px[i + k] = v[k];
      return true;
    }
    auto* image = dynamic_cast<CImageBrush*>(brush);
    if (!image || !image->m_image) return false;
    const D2D1_RECT_F& src = image->m_source;
    IRect region = ImageBounds(image->m_image).Intersect(OuterRect(src.left, src.top, src.right, src.bottom));
    if (region.Empty()) {
      paint.Reset(area);
      return true;
    }
    IRect want;
    if (BrushImageRect(image, region, area, want)) {
      RenderImage(image->m_image, want, paint);
      paint.rect = area;
      return true;
    }
    // Device to brush space, then onto the image (the source rectangle's corner is the origin).
    D2D1_MATRIX_3X2_F toDevice = Multiply(image->m_transform, m_transform), inv;
    if (!Invert(toDevice, inv)) return false;
    inv.dx += src.left;
    inv.dy += src.top;
    IRect need = DeviceBounds(inv, static_cast<float>(area.l), static_cast<float>(area.t), static_cast<float>(area.r),
                              static_cast<float>(area.b))
                     .Inflate(2, 2)
                     .Intersect(region);
    FImage pixels;
    RenderImage(image->m_image, need, pixels);
    bool nearest = image->m_interpolation == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
    paint.Reset(area, false);
    if (inv.m12 == 0 && inv.m21 == 0 && !region.Empty() && !UseReferencePaths()) {
      // Columns and rows that do not mix: each column's and row's taps made once.
      std::vector<AxisTaps> cols(static_cast<size_t>(area.W()));
      for (int x = area.l; x < area.r; ++x) {
        float u = (x + 0.5f) * inv.m11 + 0.5f * inv.m21 + inv.dx;
        u = std::min(std::max(u, region.l + 0.5f), region.r - 0.5f);
        cols[static_cast<size_t>(x - area.l)] =
            MakeAxisTaps(u, nearest, region.l, region.r, pixels.rect.l, pixels.rect.r);
      }
      ParallelRows(area.t, area.b, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          float v = 0.5f * inv.m12 + (y + 0.5f) * inv.m22 + inv.dy;
          v = std::min(std::max(v, region.t + 0.5f), region.b - 0.5f);
          const AxisTaps row = MakeAxisTaps(v, nearest, region.t, region.b, pixels.rect.t, pixels.rect.b);
          SampleGridRow(pixels, cols, row, nearest, paint.At(area.l, y));
        }
      });
      return true;
    }
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        for (int x = area.l; x < area.r; ++x) {
          float px = x + 0.5f, py = y + 0.5f;
          float u = px * inv.m11 + py * inv.m21 + inv.dx, v = px * inv.m12 + py * inv.m22 + inv.dy;
          // Clamp extends the edge pixels of the source rectangle.
          u = std::min(std::max(u, region.l + 0.5f), region.r - 0.5f);
          v = std::min(std::max(v, region.t + 0.5f), region.b - 0.5f);
          SampleImage(pixels, u, v, nearest, region, paint.At(x, y));
        }
    });
    return true;
  }

  void Fill(const IRect& deviceArea, const std::vector<float>* cover, ID2D1Brush* brush) {
    IRect area = deviceArea.Intersect(TargetRect());
    if (area.Empty()) return;
    std::vector<float> clipped;
    if (cover && !(area == deviceArea)) {
      clipped.resize(static_cast<size_t>(area.W()) * area.H());
      for (int y = area.t; y < area.b; ++y)
        for (int x = area.l; x < area.r; ++x)
          clipped[static_cast<size_t>(y - area.t) * area.W() + (x - area.l)] =
              (*cover)[static_cast<size_t>(y - deviceArea.t) * deviceArea.W() + (x - deviceArea.l)];
      cover = &clipped;
    }
    float opacity = 1.0f;
    int halo = 0;
    if (auto* b = dynamic_cast<CBrushBase<ID2D1SolidColorBrush>*>(brush)) opacity = b->m_opacity;
    if (auto* b = dynamic_cast<CImageBrush*>(brush)) {
      opacity = b->m_opacity;
      if (!b->m_image) {
        Fail(E_INVALIDARG);
        return;
      }
      // A brush sampled between pixels reads a little around each; one on whole pixels does not,
      // and its image then goes in the short bands that stay in the nearest caches.
      halo = ImageHalo(b->m_image) + (BrushOnWholePixels(b) ? 0 : 2);
    }
    if (cover) {
      if (auto* solid = dynamic_cast<CSolidBrush*>(brush)) {
        BlendSolid(area, solid->m_color, *cover, opacity);
        return;
      }
      FImage paint;
      if (!Paint(brush, area, paint)) {
        Fail(E_INVALIDARG);
        return;
      }
      Blend(area, paint, cover, opacity, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      return;
    }
    if (auto* b = dynamic_cast<CImageBrush*>(brush))
      if (FillBitmapBytes(b, area)) return;
    OpaqueDrawing opaque;
    WatchOpaque(area, opaque);
    if (auto* b = dynamic_cast<CImageBrush*>(brush)) {
      const D2D1_RECT_F& src = b->m_source;
      const IRect region = ImageBounds(b->m_image).Intersect(OuterRect(src.left, src.top, src.right, src.bottom));
      IRect want;
      if (!region.Empty() && BrushImageRect(b, region, area, want) &&
          DrawInBands(b->m_image, want, area, halo, opacity, D2D1_COMPOSITE_MODE_SOURCE_OVER, opaque)) {
        NoteOpaque(opaque);
        return;
      }
    }
    ForBands(area, halo, [&](const IRect& band, const uint8_t* held) {
      FImage paint;
      if (Paint(brush, band, paint)) {
        Blend(band, paint, nullptr, opacity, D2D1_COMPOSITE_MODE_SOURCE_OVER, held, &opaque);
        return;
      }
      // Nothing painted: the band keeps the value its rows held.
      opaque.opaque = false;
      PixelStore& store = m_targetBitmap->Store();
      if (held)
        for (int y = band.t; y < band.b; ++y)
          store.FillRow(store.Row(static_cast<UINT32>(y)) + static_cast<size_t>(band.l) * BytesPerPixel(store.format),
                        held, band.W());
    });
    NoteOpaque(opaque);
  }

  // A solid colour times coverage (over `area`) into the target, as Blend would draw it, but only
  // the runs of pixels the coverage reaches are read and written: an outline over a large area
  // touches few of its pixels.
  void BlendSolid(const IRect& area, const D2D1_COLOR_F& color, const std::vector<float>& cover, float opacity) {
    const float a = Clamp01(color.a);
    const float v[4] = {Clamp01(color.b) * a, Clamp01(color.g) * a, Clamp01(color.r) * a, a};
    PixelStore& s = m_targetBitmap->Store();
    const bool ignore = m_targetBitmap->IgnoresAlpha();
    const UINT32 bpp = BytesPerPixel(s.format);
    const int W = area.W();
    uint8_t fill[16];
    const uint8_t* held = PrepareTarget(area, fill) ? fill : nullptr;
    ParallelRows(area.t, area.b, [&](int y0, int y1) {
      thread_local std::vector<float> row;
      row.resize(static_cast<size_t>(W) * 4);
      for (int y = y0; y < y1; ++y) {
        uint8_t* dst = s.Row(static_cast<UINT32>(y)) + static_cast<size_t>(area.l) * bpp;
        if (held) s.FillRow(dst, held, W);
        const float* c = cover.data() + static_cast<size_t>(y - area.t) * W;
        for (int x = 0; x < W;) {
          if (c[x] == 0.0f) {
            ++x;
            continue;
          }
          int end = x + 1;
          while (end < W && c[end] != 0.0f) ++end;
          uint8_t* at = dst + static_cast<size_t>(x) * bpp;
          LoadRow(at, s.format, ignore, end - x, row.data());
          for (int i = x; i < end; ++i) {
            float* d = row.data() + 4 * (i - x);
            const float k = c[i] * opacity, keep = 1.0f - v[3] * k;
            for (int j = 0; j < 4; ++j) d[j] = v[j] * k + d[j] * keep;
            if (ignore) d[3] = 1.0f;
          }
          StoreRow(row.data(), s.format, end - x, at);
          x = end;
        }
      }
    });
  }

  // Fills or strokes a path through the vector rasteriser's coverage.
  template <class PathFn>
  void RasterFill(PathFn path, bool stroke, float width, ID2D1StrokeStyle* style, ID2D1Brush* brush) {
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(probe);
    cairo_matrix_t world = ToCairo(m_transform);
    auto setup = [&](cairo_t* c) {
      cairo_set_matrix(c, &world);
      cairo_set_antialias(c, m_antialias == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
      path(c);
      if (stroke) {
        cairo_set_line_width(c, width);
        if (auto* s = dynamic_cast<CStrokeStyle*>(style)) s->Apply(c, width);
        else cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
      }
    };
    setup(cr);
    double x0, y0, x1, y1;
    IRect area;
    if (stroke) {
      cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);  // user space
      area = DeviceBounds(m_transform, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                          static_cast<float>(y1));
    } else {
      cairo_identity_matrix(cr);
      cairo_fill_extents(cr, &x0, &y0, &x1, &y1);  // the path is kept in device space
      area = OuterRect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    area = area.Inflate(1, 1).Intersect(TargetRect());
    if (area.Empty()) return;
    cairo_surface_t* maskSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, area.W(), area.H());
    cairo_surface_set_device_offset(maskSurface, -area.l, -area.t);
    cairo_t* mc = cairo_create(maskSurface);
    setup(mc);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    if (stroke) cairo_stroke(mc);
    else cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(maskSurface);
    const uint8_t* bits = cairo_image_surface_get_data(maskSurface);
    int stride = cairo_image_surface_get_stride(maskSurface);
    std::vector<float> cover(static_cast<size_t>(area.W()) * area.H());
    for (int y = 0; y < area.H(); ++y)
      for (int x = 0; x < area.W(); ++x) cover[static_cast<size_t>(y) * area.W() + x] = bits[y * stride + x] / 255.0f;
    cairo_surface_destroy(maskSurface);
    Fill(area, &cover, brush);
  }

  // Calls on one context are serialised, as a multi-threaded factory does (but for those reading
  // only the two members below, which never change).
  std::recursive_mutex m_lock;
  const CComPtr<ID2D1Device> m_device;
  const bool m_16bpc;
  CComPtr<ID2D1Image> m_target;
  CSoftwareBitmap* m_targetBitmap = nullptr;  // m_target, when it is a bitmap that can be a target
  D2D1_MATRIX_3X2_F m_transform = IdentityTransform();
  D2D1_ANTIALIAS_MODE m_antialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_UNIT_MODE m_unitMode = D2D1_UNIT_MODE_DIPS;
  bool m_drawing = false;
  HRESULT m_error = S_OK;
};

}  // namespace

HRESULT CreateDeviceContextObject(ID2D1Device* device, bool supports16bpc, ID2D1DeviceContext** out) {
  if (!out) return E_POINTER;
  *out = new CSoftwareContext(device, supports16bpc);
  return S_OK;
}

}  // namespace d2dsw
