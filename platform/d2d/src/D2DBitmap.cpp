#include "D2DBitmap.h"

#include <algorithm>
#include <atomic>
#include <immintrin.h>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>

namespace d2dsw {
std::atomic<size_t> g_bitmapBytes{0};
std::atomic<size_t> g_bitmapLimit{0};

bool ReserveBitmapMemory(size_t bytes) {
  size_t limit = g_bitmapLimit.load();
  size_t now = g_bitmapBytes.fetch_add(bytes) + bytes;
  if (limit && now > limit) {
    g_bitmapBytes.fetch_sub(bytes);
    return false;
  }
  return true;
}

void ReleaseBitmapMemory(size_t bytes) { g_bitmapBytes.fetch_sub(bytes); }

UINT32 BytesPerPixel(DXGI_FORMAT format) {
  switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
      return 4;
    case DXGI_FORMAT_R16G16B16A16_UNORM:
      return 8;
    case DXGI_FORMAT_A8_UNORM:
      return 1;
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
      return 16;
    default:
      return 0;
  }
}

PixelStore::~PixelStore() {
  if (m_reserved) ReleaseBitmapMemory(m_reserved);
}

bool PixelStore::Allocate(UINT32 w, UINT32 h, DXGI_FORMAT f) {
  UINT32 bpp = BytesPerPixel(f);
  if (!bpp) return false;
  // Rows of whole 32-bit words, as the vector rasteriser wants them for 8-bit alpha.
  UINT32 rowStride = (w * bpp + 3u) & ~3u;
  size_t total = static_cast<size_t>(rowStride) * h;
  if (total && !ReserveBitmapMemory(total)) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_reserved) ReleaseBitmapMemory(m_reserved);
  m_reserved = total;
  width = w;
  height = h;
  format = f;
  stride = rowStride;
  m_block.reset();
  m_uniform = true;
  std::memset(m_pixel, 0, sizeof m_pixel);
  return true;
}

namespace {

bool HasAlphaBytes(DXGI_FORMAT format) {
  return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_R8G8B8A8_UNORM;
}

// True when every alpha byte of `n` 8-bit four-channel pixels is 255.
bool BitmapRowOpaque(const uint8_t* row, int n) {
  constexpr uint64_t kAlphas = 0xff000000ff000000ull;
  uint64_t all = ~0ull;
  int x = 0;
  for (; x + 2 <= n; x += 2) {
    uint64_t w;
    std::memcpy(&w, row + 4 * x, 8);
    all &= w;
  }
  bool opaque = (all & kAlphas) == kAlphas;
  return opaque && (x == n || row[4 * x + 3] == 255);
}

}  // namespace

void PixelStore::FillRow(uint8_t* row, const uint8_t* pixel, int n) const {
  UINT32 bpp = BytesPerPixel(format);
  if (n <= 0) return;
  bool same = true;
  for (UINT32 i = 1; i < bpp; ++i) same = same && pixel[i] == pixel[0];
  if (same) {
    std::memset(row, pixel[0], static_cast<size_t>(n) * bpp);
    return;
  }
  std::memcpy(row, pixel, bpp);
  // Doubling copies: a few calls for any row length.
  size_t done = bpp, total = static_cast<size_t>(n) * bpp;
  while (done < total) {
    size_t step = std::min(done, total - done);
    std::memcpy(row + done, row, step);
    done += step;
  }
}

// Gives the store a block no other store holds: copied from the shared one when `keep`.
void PixelStore::OwnBlock(bool keep) {
  size_t total = static_cast<size_t>(stride) * height;
  if (m_block && m_block.use_count() == 1) return;
  auto block = std::make_shared<Bytes>();
  block->resize(total);  // left unset: a recycled block holds an old picture
  if (keep && m_block && total) {
    const uint8_t* from = m_block->data();
    uint8_t* to = block->data();
    size_t rowBytes = stride;
    ParallelRows(0, static_cast<int>(height), [&](int y0, int y1) {
      std::memcpy(to + y0 * rowBytes, from + y0 * rowBytes, static_cast<size_t>(y1 - y0) * rowBytes);
    }, 64);
  }
  m_block = std::move(block);
}

void PixelStore::ForRead() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_uniform) return;
  OwnPixelsLocked();  // the pending value written out: still every pixel as it was
}

void PixelStore::ForWrite() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_opaque = false;
  OwnPixelsLocked();
}

void PixelStore::OwnPixelsLocked() {
  if (!m_uniform) {
    OwnBlock(true);
    return;
  }
  OwnBlock(false);
  m_uniform = false;
  int n = static_cast<int>(width);
  uint8_t* bits = m_block->data();
  ParallelRows(0, static_cast<int>(height), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = bits + static_cast<size_t>(y) * stride;
      FillRow(row, m_pixel, n);
      size_t used = static_cast<size_t>(n) * BytesPerPixel(format);
      if (used < stride) std::memset(row + used, 0, stride - used);
    }
  }, 64);
}

bool PixelStore::ForWriteFill(uint8_t* pixel) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_opaque = false;
  if (!m_uniform) {
    OwnBlock(true);
    return false;
  }
  OwnBlock(false);
  m_uniform = false;
  std::memcpy(pixel, m_pixel, sizeof m_pixel);
  return true;
}

void PixelStore::ForOverwrite() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_opaque = false;
  OwnBlock(false);
  m_uniform = false;
  // Row padding is never written by the caller: it reads as zero, as in a fresh store.
  if (stride != width * BytesPerPixel(format)) std::memset(m_block->data(), 0, m_block->size());
}

void PixelStore::Fill(const uint8_t* pixel) {
  std::lock_guard<std::mutex> hold(m_lock);
  std::memset(m_pixel, 0, sizeof m_pixel);
  std::memcpy(m_pixel, pixel, BytesPerPixel(format));
  m_uniform = true;
  m_opaque = HasAlphaBytes(format) && pixel[3] == 255;
  // A block no one else holds is kept for the next write; a shared one is let go.
  if (m_block && m_block.use_count() > 1) m_block.reset();
}

bool PixelStore::IsOpaque() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_opaque;
}

void PixelStore::SetOpaque(bool opaque) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_opaque = opaque && HasAlphaBytes(format);
}

bool PixelStore::PendingFill(uint8_t* pixel) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_uniform) std::memcpy(pixel, m_pixel, sizeof m_pixel);
  return m_uniform;
}

void PixelStore::ShareFrom(PixelStore& other) {
  if (&other == this) return;
  std::scoped_lock hold(m_lock, other.m_lock);
  m_opaque = other.m_opaque;
  if (other.m_uniform) {
    std::memcpy(m_pixel, other.m_pixel, sizeof m_pixel);
    m_uniform = true;
    if (m_block && m_block.use_count() > 1) m_block.reset();
    return;
  }
  m_block = other.m_block;
  m_uniform = false;
}

static inline uint8_t BitmapTo8(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
static inline uint16_t BitmapTo16(float v) { return static_cast<uint16_t>(Clamp01(v) * 65535.0f + 0.5f); }

__attribute__((always_inline)) inline void BitmapBytesBody(const float* __restrict src, int n, uint8_t* __restrict dst) {
  for (int i = 0; i < n; ++i) {
    float v = src[i] * 255.0f + 0.5f;
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    dst[i] = static_cast<uint8_t>(static_cast<int>(v));
  }
}
__attribute__((always_inline)) inline void BitmapFloatsBody(const uint8_t* __restrict src, int n, float* __restrict dst) {
  for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 255.0f);
}
static void BitmapBytesPlain(const float* src, int n, uint8_t* dst) { BitmapBytesBody(src, n, dst); }
// The same sums as the plain loop (multiply, add, clamp, truncate; NaN gives 0), 32 values at a
// time: the compiler's own vectorisation of the narrowing is several times slower.
__attribute__((target("avx2"), always_inline)) inline __m256i BitmapBytesOf8(const float* s) {
  const __m256 scale = _mm256_set1_ps(255.0f);
  __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(s), scale), _mm256_set1_ps(0.5f));
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), scale);  // max first: a NaN becomes 0
  return _mm256_cvttps_epi32(v);
}
__attribute__((target("avx2"))) static void BitmapBytesWide(const float* src, int n, uint8_t* dst) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i ab = _mm256_packus_epi32(BitmapBytesOf8(src + i), BitmapBytesOf8(src + i + 8));
    const __m256i cd = _mm256_packus_epi32(BitmapBytesOf8(src + i + 16), BitmapBytesOf8(src + i + 24));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(ab, cd), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), bytes);
  }
  BitmapBytesBody(src + i, n - i, dst + i);
}
static void BitmapFloatsPlain(const uint8_t* src, int n, float* dst) { BitmapFloatsBody(src, n, dst); }
__attribute__((target("avx2"))) static void BitmapFloatsWide(const uint8_t* src, int n, float* dst) {
  const __m256 scale = _mm256_set1_ps(1.0f / 255.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
    _mm256_storeu_ps(dst + i, _mm256_mul_ps(_mm256_cvtepi32_ps(v), scale));
  }
  BitmapFloatsBody(src + i, n - i, dst + i);
}
static bool BitmapHasWideVectors() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

// Floats keep the channels in B, G, R, A order, the order of the program's 8-bit bitmaps, so
// those convert without moving channels.
void LoadRow(const uint8_t* __restrict src, DXGI_FORMAT format, bool ignoreAlpha, int n, float* __restrict dst) {
  constexpr float k8 = 1.0f / 255.0f;
  constexpr float k16 = 1.0f / 65535.0f;
  switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
      if (BitmapHasWideVectors()) BitmapFloatsWide(src, 4 * n, dst);
      else BitmapFloatsPlain(src, 4 * n, dst);
      if (ignoreAlpha || format == DXGI_FORMAT_B8G8R8X8_UNORM)
        for (int i = 0; i < n; ++i) dst[4 * i + 3] = 1.0f;
      break;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
      for (int i = 0; i < n; ++i) {
        dst[4 * i + 0] = src[4 * i + 2] * k8;
        dst[4 * i + 1] = src[4 * i + 1] * k8;
        dst[4 * i + 2] = src[4 * i + 0] * k8;
        dst[4 * i + 3] = ignoreAlpha ? 1.0f : src[4 * i + 3] * k8;
      }
      break;
    case DXGI_FORMAT_R16G16B16A16_UNORM: {
      const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
      for (int i = 0; i < n; ++i) {
        dst[4 * i + 0] = s[4 * i + 2] * k16;
        dst[4 * i + 1] = s[4 * i + 1] * k16;
        dst[4 * i + 2] = s[4 * i + 0] * k16;
        dst[4 * i + 3] = ignoreAlpha ? 1.0f : s[4 * i + 3] * k16;
      }
      break;
    }
    case DXGI_FORMAT_A8_UNORM:
      for (int i = 0; i < n; ++i) {
        dst[4 * i + 0] = dst[4 * i + 1] = dst[4 * i + 2] = 0.0f;
        dst[4 * i + 3] = src[i] * k8;
      }
      break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT: {
      const float* s = reinterpret_cast<const float*>(src);
      for (int i = 0; i < n; ++i) {
        dst[4 * i + 0] = s[4 * i + 2];
        dst[4 * i + 1] = s[4 * i + 1];
        dst[4 * i + 2] = s[4 * i + 0];
        dst[4 * i + 3] = s[4 * i + 3];
      }
      break;
    }
    default:
      memset(dst, 0, static_cast<size_t>(n) * 16);
  }
}

void StoreRow(const float* __restrict src, DXGI_FORMAT format, int n, uint8_t* __restrict dst) {
  switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM:
      if (BitmapHasWideVectors()) BitmapBytesWide(src, 4 * n, dst);
      else BitmapBytesPlain(src, 4 * n, dst);
      break;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
      for (int i = 0; i < n; ++i) {
        dst[4 * i + 0] = BitmapTo8(src[4 * i + 2]);
        dst[4 * i + 1] = BitmapTo8(src[4 * i + 1]);
        dst[4 * i + 2] = BitmapTo8(src[4 * i + 0]);
        dst[4 * i + 3] = BitmapTo8(src[4 * i + 3]);
      }
      break;
    case DXGI_FORMAT_R16G16B16A16_UNORM: {
      uint16_t* d = reinterpret_cast<uint16_t*>(dst);
      for (int i = 0; i < n; ++i) {
        d[4 * i + 0] = BitmapTo16(src[4 * i + 2]);
        d[4 * i + 1] = BitmapTo16(src[4 * i + 1]);
        d[4 * i + 2] = BitmapTo16(src[4 * i + 0]);
        d[4 * i + 3] = BitmapTo16(src[4 * i + 3]);
      }
      break;
    }
    case DXGI_FORMAT_A8_UNORM:
      for (int i = 0; i < n; ++i) dst[i] = BitmapTo8(src[4 * i + 3]);
      break;
    case DXGI_FORMAT_R32G32B32A32_FLOAT: {
      float* d = reinterpret_cast<float*>(dst);
      for (int i = 0; i < n; ++i) {
        d[4 * i + 0] = src[4 * i + 2];
        d[4 * i + 1] = src[4 * i + 1];
        d[4 * i + 2] = src[4 * i + 0];
        d[4 * i + 3] = src[4 * i + 3];
      }
      break;
    }
    default:
      break;
  }
}

void FImage::Reset(const IRect& area, bool zero) {
  rect = area;
  m_keep.reset();
  size_t n = static_cast<size_t>(area.W()) * area.H() * 4;
  px.resize(n);
  m_base = px.data();
  m_stride = static_cast<size_t>(area.W()) * 4;
  if (zero && n) {
    float* p = px.data();
    size_t row = static_cast<size_t>(area.W()) * 4;
    ParallelRows(0, area.H(), [&](int y0, int y1) { std::fill(p + y0 * row, p + y1 * row, 0.0f); }, 64);
  }
}

void FImage::ResetAround(const IRect& area, const IRect& kept) {
  const IRect inside = kept.Intersect(area);
  Reset(area, inside.Empty());
  if (inside.Empty() || inside == area) return;
  float* p = px.data();
  const size_t row = static_cast<size_t>(area.W()) * 4;
  const size_t left = static_cast<size_t>(inside.l - area.l) * 4, right = static_cast<size_t>(area.r - inside.r) * 4;
  ParallelRows(0, area.H(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* r = p + static_cast<size_t>(y) * row;
      if (y + area.t < inside.t || y + area.t >= inside.b) {
        std::fill(r, r + row, 0.0f);
        continue;
      }
      std::fill(r, r + left, 0.0f);
      std::fill(r + row - right, r + row, 0.0f);
    }
  }, 64);
}

void FImage::View(const FImage& of, const IRect& area, std::shared_ptr<const void> keep) {
  px.clear();
  px.shrink_to_fit();
  rect = area;
  m_stride = of.m_stride;
  m_base = area.Empty() ? nullptr : const_cast<float*>(of.At(area.l, area.t));
  m_keep = std::move(keep);
}

FImage& FImage::operator=(const FImage& other) {
  if (this == &other) return *this;
  if (other.IsView()) {
    px.clear();
    rect = other.rect;
    m_base = other.m_base;
    m_stride = other.m_stride;
    m_keep = other.m_keep;
    return *this;
  }
  rect = other.rect;
  m_keep.reset();
  px = other.px;
  m_base = px.data();
  m_stride = other.m_stride;
  return *this;
}

namespace {

// Blocks of 32 KB and more are kept for reuse when freed (a drawing's band of eight rows of a
// wide picture is a little under 64 KB, and the allocator's own large blocks cost more to take
// and give back): frame-sized ones (1 MB and more) up to 24 blocks and 512 MB, band-sized ones
// up to 48 blocks. The oldest go first when either is full.
// Frame-sized blocks kept and handed out stay within the most bytes ever asked for at once (see
// CBlockRecycler::Take).
constexpr size_t kRecycleMin = size_t(32) << 10;
constexpr size_t kRecycleLarge = size_t(1) << 20;
constexpr size_t kRecycleKeepLarge = 24, kRecycleKeepSmall = 48;
constexpr size_t kRecycleBytes = size_t(512) << 20;
constexpr size_t kSmallPage = size_t(4) << 10;
constexpr size_t kHugePage = size_t(2) << 20;

// A block's memory back to the system (`raw` is its header).
void FreeBlock(void* raw) {
  const size_t mapped = static_cast<size_t*>(raw)[1];
  if (mapped) munmap(raw, mapped);
  else ::operator delete(raw, std::align_val_t(64));
}
void FreeRecycled(void* block) { FreeBlock(static_cast<uint8_t*>(block) - 64); }
size_t* BlockHeader(void* block) { return reinterpret_cast<size_t*>(static_cast<uint8_t*>(block) - 64); }

// `length` bytes (a whole number of small pages) mapped at a huge-page boundary, so that every
// whole 2 MB of it can be a huge page; null when the system has no room.
void* MapHuge(size_t length) {
  void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(mapped, aligned - start);
  if (aligned + length < start + length + kHugePage)
    munmap(reinterpret_cast<void*>(aligned + length), start + length + kHugePage - (aligned + length));
  void* raw = reinterpret_cast<void*>(aligned);
  madvise(raw, length, MADV_HUGEPAGE);
  return raw;
}

// The memory of the mapped blocks among `drop` (kept blocks let go to make room for a new one of
// `length` mapped bytes) made into that new block, and those blocks taken off the list: the
// smallest as large, cut down to size; else the blocks' pages moved (not copied) into a new
// mapping one after another, the largest first, which is fresh only where they fall short. Their
// pages are resident already where fresh ones would be faulted in and cleared, and the memory
// held is what freeing them and mapping the new block would leave. Null (`drop` as it was) when
// none is mapped.
void* ReuseDropped(std::vector<void*>& drop, size_t length) {
  auto mappedOf = [](void* block) { return BlockHeader(block)[1]; };
  std::vector<void*> mapped;
  for (void* block : drop)
    if (mappedOf(block)) mapped.push_back(block);
  if (mapped.empty()) return nullptr;
  std::stable_sort(mapped.begin(), mapped.end(), [&](void* a, void* b) { return mappedOf(a) > mappedOf(b); });
  auto takeOff = [&](void* block) { drop.erase(std::find(drop.begin(), drop.end(), block)); };
  if (mappedOf(mapped.front()) >= length) {
    void* pick = mapped.front();
    for (void* block : mapped)
      if (mappedOf(block) >= length) pick = block;
    uint8_t* raw = reinterpret_cast<uint8_t*>(BlockHeader(pick));
    if (mappedOf(pick) > length) munmap(raw + length, mappedOf(pick) - length);
    takeOff(pick);
    return raw;
  }
  uint8_t* made = static_cast<uint8_t*>(MapHuge(length));
  if (!made) return nullptr;
  size_t filled = 0;
  for (void* block : mapped) {
    if (filled == length) break;
    // Whole huge pages, to huge-page boundaries, so that they stay huge pages (a block's pages
    // otherwise split into small ones, and the passes over it slow down); the part that ends
    // the new block may end anywhere.
    uint8_t* raw = reinterpret_cast<uint8_t*>(BlockHeader(block));
    const size_t size = mappedOf(block);
    const size_t part = length - filled <= size ? length - filled : size / kHugePage * kHugePage;
    if (part == 0) continue;
    if (mremap(raw, part, part, MREMAP_MAYMOVE | MREMAP_FIXED, made + filled) == MAP_FAILED) break;
    if (part < size) munmap(raw + part, size - part);
    filled += part;
    takeOff(block);
  }
  return made;
}

CBlockRecycler& Recycled() {
  static CBlockRecycler* recycler = new CBlockRecycler();
  return *recycler;
}

}  // namespace

void* TakeRecycledBlock(size_t bytes, bool transient) { return Recycled().Take(bytes, transient); }
void GiveRecycledBlock(void* block, size_t) { Recycled().Give(block); }

CBlockRecycler::~CBlockRecycler() {
  for (const Kept& k : m_large) FreeRecycled(k.block);
  for (const Kept& k : m_small) FreeRecycled(k.block);
}

CBlockRecycler::Counts CBlockRecycler::Count() {
  std::lock_guard<std::mutex> hold(m_lock);
  return Counts{m_largeBytes, m_largeHeld, m_largeAskedMost};
}

void* CBlockRecycler::Take(size_t bytes, bool transient) {
  std::vector<void*> drop;  // freed after the lock
  if (bytes >= kRecycleMin) {
    std::lock_guard<std::mutex> hold(m_lock);
    const bool large = bytes >= kRecycleLarge;
    auto& list = large ? m_large : m_small;
    // The smallest block that is large enough and at most a quarter larger than asked.
    size_t best = list.size();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].bytes >= bytes && list[i].bytes - bytes <= bytes / 4 &&
          (best == list.size() || list[i].bytes < list[best].bytes))
        best = i;
    // Where a new block would take the kept and handed-out blocks together past the most ever
    // asked for at once, a larger kept block serves a drawing's own buffer instead: its pages
    // are resident already, and the buffer goes back within the drawing (a bitmap may be kept
    // for long, and would keep the larger block). Otherwise the blocks a drawing's other steps
    // left (a local contrast's planes while its pyramid's smaller levels are made) stay
    // resident beside new ones of other sizes.
    if (best == list.size() && large && transient &&
        m_largeHeld + m_largeBytes + bytes > std::max(m_largeAskedMost, m_largeAsked + bytes))
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].bytes >= bytes && (best == list.size() || list[i].bytes < list[best].bytes)) best = i;
    if (best < list.size()) {
      void* block = list[best].block;
      if (large) {
        m_largeBytes -= list[best].bytes;
        m_largeHeld += list[best].bytes;
        m_largeAsked += bytes;
        m_largeAskedMost = std::max(m_largeAskedMost, m_largeAsked);
      }
      BlockHeader(block)[2] = bytes;
      list.erase(list.begin() + static_cast<long>(best));
      return block;
    }
    // A new frame-sized block takes the place of kept ones too small for it, the oldest first,
    // as many bytes as it has: otherwise the kept blocks grow to the sum of the most each size
    // was ever in use at once (a local contrast's pyramid asks for several sizes in turn), where
    // the most in use of all sizes together is what a drawing needs.
    if (&list == &m_large) {
      size_t freed = 0;
      for (size_t i = 0; i < list.size() && freed < bytes;) {
        if (list[i].bytes < bytes) {
          freed += list[i].bytes;
          m_largeBytes -= list[i].bytes;
          drop.push_back(list[i].block);
          list.erase(list.begin() + static_cast<long>(i));
        } else {
          ++i;
        }
      }
      // The new block counts as handed out; kept ones go, the oldest first, while the two
      // together are more than the most ever asked for at once.
      m_largeAsked += bytes;
      m_largeAskedMost = std::max(m_largeAskedMost, m_largeAsked);
      m_largeHeld += bytes;
      while (!list.empty() && m_largeHeld + m_largeBytes > m_largeAskedMost) {
        m_largeBytes -= list.front().bytes;
        drop.push_back(list.front().block);
        list.erase(list.begin());
      }
    }
  }
  // Blocks remember their size, their mapping and the bytes last asked of them in front of the
  // pixels, 64-byte aligned. Frame-sized ones are mapped on their own in huge pages where the
  // system offers them: a fresh block then faults in once per 2 MB instead of once per page, and
  // one let go can lend its pages to the next (ReuseDropped). The mapping ends at the block's last
  // small page, so the part past its whole huge pages stays in small pages instead of a huge page
  // mostly unused (a 1080p frame's 8.3 MB took 10 MB).
  if (bytes >= kRecycleLarge) {
    const size_t length = (bytes + 64 + kSmallPage - 1) / kSmallPage * kSmallPage;
    void* raw = ReuseDropped(drop, length);
    for (void* old : drop) FreeRecycled(old);
    drop.clear();  // freed: the fallback below must not free them again
    if (!raw) raw = MapHuge(length);
    if (raw) {
      static_cast<size_t*>(raw)[0] = bytes;
      static_cast<size_t*>(raw)[1] = length;
      static_cast<size_t*>(raw)[2] = bytes;
      return static_cast<uint8_t*>(raw) + 64;
    }
  }
  for (void* old : drop) FreeRecycled(old);
  void* raw = ::operator new(bytes + 64, std::align_val_t(64));
  static_cast<size_t*>(raw)[0] = bytes;
  static_cast<size_t*>(raw)[1] = 0;
  static_cast<size_t*>(raw)[2] = bytes;
  return static_cast<uint8_t*>(raw) + 64;
}

void CBlockRecycler::Give(void* block) {
  if (!block) return;
  void* raw = static_cast<uint8_t*>(block) - 64;
  const size_t bytes = BlockHeader(block)[0], asked = BlockHeader(block)[2];
  if (bytes < kRecycleMin) {
    FreeBlock(raw);
    return;
  }
  std::vector<void*> drop;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    const bool large = bytes >= kRecycleLarge;
    if (large) {
      m_largeHeld -= std::min(m_largeHeld, bytes);
      m_largeAsked -= std::min(m_largeAsked, asked);
    }
    if (bytes > kRecycleBytes) {
      drop.push_back(block);
    } else {
      auto& list = large ? m_large : m_small;
      const size_t keep = large ? kRecycleKeepLarge : kRecycleKeepSmall;
      while (!list.empty() && (list.size() >= keep || (large && m_largeBytes + bytes > kRecycleBytes))) {
        drop.push_back(list.front().block);
        if (large) m_largeBytes -= list.front().bytes;
        list.erase(list.begin());
      }
      list.push_back(Kept{block, bytes});
      if (large) m_largeBytes += bytes;
    }
  }
  for (void* old : drop) FreeRecycled(old);
}

IRect OuterRect(float l, float t, float r, float b) {
  auto lo = [](float v) { return static_cast<int>(std::max<double>(-kFar, std::min<double>(kFar, std::floor(v)))); };
  auto hi = [](float v) { return static_cast<int>(std::max<double>(-kFar, std::min<double>(kFar, std::ceil(v)))); };
  IRect x{lo(l), lo(t), hi(r), hi(b)};
  return x.Empty() ? IRect{} : x;
}

void CSoftwareBitmap::GetFactory(ID2D1Factory** factory) {
  if (!factory) return;
  *factory = GetResourceFactory();
  if (*factory) (*factory)->AddRef();
}

bool CSoftwareBitmap::QueryExtra(REFIID riid, void** ppv) {
  if (riid == __uuidof(ID2D1Bitmap) || riid == __uuidof(ID2D1Image) || riid == __uuidof(ID2D1Resource)) {
    *ppv = static_cast<ID2D1Bitmap1*>(this);
    return true;
  }
  return false;
}

void CSoftwareBitmap::Render(const IRect& rect, FImage& out) {
  IRect inside = rect.Intersect(Bounds());
  out.ResetAround(rect, inside);
  if (inside.Empty()) return;
  PixelStore& s = *m_store;
  bool ignore = IgnoresAlpha();
  UINT32 bpp = BytesPerPixel(s.format);
  uint8_t pixel[16];
  if (s.PendingFill(pixel)) {
    // One value everywhere: its floats, repeated, without writing the store out.
    float value[4];
    LoadRow(pixel, s.format, ignore, 1, value);
    ParallelRows(inside.t, inside.b, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* row = out.At(inside.l, y);
        for (int x = 0; x < inside.W(); ++x) std::memcpy(row + 4 * x, value, sizeof value);
      }
    }, 64);
    return;
  }
  s.ForRead();
  ParallelRows(inside.t, inside.b, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      LoadRow(s.Row(static_cast<UINT32>(y)) + static_cast<size_t>(inside.l) * bpp, s.format, ignore, inside.W(),
              out.At(inside.l, y));
  }, 64);
}

void CSoftwareBitmap::Write(const FImage& image, const IRect& rect) {
  IRect area = rect.Intersect(Bounds()).Intersect(image.rect);
  if (area.Empty()) return;
  PixelStore& s = *m_store;
  UINT32 bpp = BytesPerPixel(s.format);
  if (area == Bounds()) s.ForOverwrite();
  else s.ForWrite();
  ParallelRows(area.t, area.b, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      StoreRow(image.At(area.l, y), s.format, area.W(), s.Row(static_cast<UINT32>(y)) + static_cast<size_t>(area.l) * bpp);
  }, 64);
}

HRESULT CSoftwareBitmap::CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) {
  if (!srcData) return E_INVALIDARG;
  PixelStore& s = *m_store;
  D2D1_RECT_U r = dstRect ? *dstRect : D2D1_RECT_U{0, 0, s.width, s.height};
  if (r.left > r.right || r.top > r.bottom || r.right > s.width || r.bottom > s.height) return E_INVALIDARG;
  UINT32 bpp = BytesPerPixel(s.format);
  size_t rowBytes = static_cast<size_t>(r.right - r.left) * bpp;
  if (pitch < rowBytes && r.bottom - r.top > 1) return E_INVALIDARG;
  const uint8_t* src = static_cast<const uint8_t*>(srcData);
  bool whole = r.left == 0 && r.top == 0 && r.right == s.width && r.bottom == s.height;
  if (whole) s.ForOverwrite();
  else s.ForWrite();
  // A whole upload notes whether every pixel is opaque, while its rows are in the caches: an
  // opaque picture drawn over a whole target can then be shared instead of blended.
  bool check = whole && HasAlphaBytes(s.format);
  std::atomic<bool> opaque{check};
  ParallelRows(static_cast<int>(r.top), static_cast<int>(r.bottom), [&](int y0, int y1) {
    bool bandOpaque = check;
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = s.Row(static_cast<UINT32>(y)) + static_cast<size_t>(r.left) * bpp;
      memcpy(row, src + static_cast<size_t>(y - static_cast<int>(r.top)) * pitch, rowBytes);
      if (bandOpaque) bandOpaque = BitmapRowOpaque(row, static_cast<int>(r.right - r.left));
    }
    if (check && !bandOpaque) opaque = false;
  }, 64);
  if (check) s.SetOpaque(opaque);
  return S_OK;
}

HRESULT CSoftwareBitmap::CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap, const D2D1_RECT_U* srcRect) {
  auto* source = dynamic_cast<CSoftwareBitmap*>(bitmap);
  if (!source) return E_INVALIDARG;
  PixelStore& from = source->Store();
  PixelStore& to = *m_store;
  if (from.format != to.format) return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
  D2D1_RECT_U r = srcRect ? *srcRect : D2D1_RECT_U{0, 0, from.width, from.height};
  D2D1_POINT_2U p = destPoint ? *destPoint : D2D1_POINT_2U{0, 0};
  if (r.left > r.right || r.top > r.bottom || r.right > from.width || r.bottom > from.height) return E_INVALIDARG;
  if (p.x + (r.right - r.left) > to.width || p.y + (r.bottom - r.top) > to.height) return E_INVALIDARG;
  // The whole of another store: its pixels are shared until one of the two writes.
  if (&from != &to && p.x == 0 && p.y == 0 && r.left == 0 && r.top == 0 && r.right == from.width &&
      r.bottom == from.height && from.width == to.width && from.height == to.height && from.stride == to.stride) {
    to.ShareFrom(from);
    return S_OK;
  }
  UINT32 bpp = BytesPerPixel(to.format);
  size_t rowBytes = static_cast<size_t>(r.right - r.left) * bpp;
  if (&from != &to) from.ForRead();
  to.ForWrite();
  auto copyRows = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      memmove(to.Row(p.y + static_cast<UINT32>(y) - r.top) + static_cast<size_t>(p.x) * bpp,
              from.Row(static_cast<UINT32>(y)) + static_cast<size_t>(r.left) * bpp, rowBytes);
  };
  // Rows of one store may overlap one another: those copy in order.
  if (&from == &to) copyRows(static_cast<int>(r.top), static_cast<int>(r.bottom));
  else ParallelRows(static_cast<int>(r.top), static_cast<int>(r.bottom), copyRows, 64);
  return S_OK;
}

HRESULT CSoftwareBitmap::Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mapped) {
  if (!mapped) return E_INVALIDARG;
  if (!(m_options & D2D1_BITMAP_OPTIONS_CPU_READ) || !(options & D2D1_MAP_OPTIONS_READ) || m_mapped)
    return E_INVALIDARG;
  m_mapped = true;
  m_store->ForRead();
  mapped->pitch = m_store->stride;
  mapped->bits = m_store->Bits();
  return S_OK;
}

HRESULT CSoftwareBitmap::Unmap() {
  if (!m_mapped) return D2DERR_WRONG_STATE;
  m_mapped = false;
  return S_OK;
}

}  // namespace d2dsw

void OrvaneD2DSetBitmapMemoryLimit(SIZE_T bytes) { d2dsw::g_bitmapLimit.store(bytes); }
SIZE_T OrvaneD2DGetBitmapMemoryInUse() { return d2dsw::g_bitmapBytes.load(); }

HRESULT d2dsw::CSoftwareBitmap::GetSurface(IDXGISurface** surface) {
  if (surface) *surface = nullptr;
  return E_NOINTERFACE;
}
