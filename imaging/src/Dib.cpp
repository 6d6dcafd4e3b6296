/*
 * Creates, describes and frees device-independent bitmaps: a header with its colour table, and
 * pixels in one aligned block, in strips, in memory passed in or inside another image's block. The
 * constructor used settles which of these applies, and the destructor undoes just that case. Pixel
 * blocks of 1 MiB and more go through a shared, mutex-guarded cache so that freed ones can be
 * reused. Strides and sizes are worked out from the header on each call, so changing the header
 * changes how rows are addressed. Constructors report failure by throwing the int -1.
 */
#include "Dib.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "WinGdi.h"

namespace {

std::atomic<long> g_liveDibs{0};
// 0 means no limit; otherwise it bounds each single block, not their sum.
std::atomic<size_t> g_allocationLimit{0};

constexpr int64_t kMaxImageBytes = 0x7FFFFFFF;
constexpr int32_t kStripBytes = 4194304;

int64_t RoundUp16(int64_t v) { return (v + 15) & ~int64_t(15); }

[[noreturn]] void Fail() { throw -1; }

}  // namespace

// Multiplies in 64 bits, rounds halves away from zero and returns -1 for a zero denominator or a
// result outside int. 5 * 3 / 2 gives (15 + 1) / 2 = 8, and -5 * 3 / 2 gives -8. A true result of
// -1 looks the same as failure.
int DibMulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  uint64_t a = product < 0 ? uint64_t(-product) : uint64_t(product);
  uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
  uint64_t q = (a + d / 2) / d;
  if (q > 0x7FFFFFFFull + (negative ? 1 : 0)) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}

// Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which gives 8 * 4 = 32 bytes.
int64_t GetDIBStride(int width, int bitCount) {
  int64_t w = width < 0 ? -int64_t(width) : width;
  return ((w * bitCount + 31) / 32) * 4;
}

// 32-bit rows are padded to 16 bytes, so 5 pixels take 32 bytes, not 20. Returns 0 when the row
// would pass the size limit.
int GetStride32(int width) {
  int64_t w = width < 0 ? -int64_t(width) : width;
  int64_t s = RoundUp16(w * 4);
  return s > kMaxImageBytes ? 0 : int(s);
}

// A non-zero biClrUsed wins, even above 8 bits, and is capped at 256; otherwise indexed depths
// have a full table.
int GetHeaderColorCount(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  if (header->biClrUsed != 0) return header->biClrUsed > 256 ? 256 : int(header->biClrUsed);
  if (header->biBitCount <= 8) return 1 << header->biBitCount;
  return 0;
}

// Expects the colour table right behind the header. Grey means equal channels in each used entry;
// their order doesn't matter, so an inverted ramp passes too.
bool IsGreyPalette(const BITMAPINFOHEADER* header) {
  if (!header || header->biBitCount > 8) return false;
  int count = GetHeaderColorCount(header);
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) +
                                                          (header->biSize >= 40 ? header->biSize : 40));
  for (int i = 0; i < count; ++i)
    if (table[i].rgbBlue != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbRed) return false;
  return true;
}

int GetDIBFormatCode(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  // Tested first because the bit count alone can't tell 16-bit grey from 5-5-5 colour.
  if (header->biCompression == BI_DIB_GREY16) return DIB_FORMAT_GREY16;
  switch (header->biBitCount) {
    case 1:
    case 4:
    case 8:
      return (IsGreyPalette(header) ? 64 : 128) + header->biBitCount;
    case 16:
      return DIB_FORMAT_RGB555;
    case 24:
      return DIB_FORMAT_BGR24;
    case 32:
      return DIB_FORMAT_BGRA32;
    case 64:
      return DIB_FORMAT_RGBA64;
    default:
      return 0;
  }
}

namespace {

// Large pixel blocks are kept for reuse after they are freed: a frame-sized image is allocated
// and freed on every preview and produced frame, and fresh pages cost a fault each on first touch.
class BlockCache {
 public:
  static constexpr size_t kMinBytes = size_t(1) << 20;
  static constexpr size_t kMaxCachedBytes = size_t(256) << 20;
  // Enough for a banded run's band results and output besides a frame or two.
  static constexpr size_t kMaxBlocks = 24;

  // Needs an exact size match, so the recorded size stays true for the block. The contents are
  // whatever the last owner left.
  void* Take(size_t rounded) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_free.size(); ++i)
      if (m_free[i].second == rounded) {
        void* p = m_free[i].first;
        m_free.erase(m_free.begin() + std::ptrdiff_t(i));
        m_cachedBytes -= rounded;
        m_live[p] = rounded;
        return p;
      }
    return nullptr;
  }
  void Track(void* p, size_t rounded) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_live[p] = rounded;
  }
  // True when the block was kept.
  bool Give(void* p) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_live.find(p);
    // Blocks under 1 MiB are not tracked, so they end here and the caller frees them.
    if (it == m_live.end()) return false;
    size_t rounded = it->second;
    m_live.erase(it);
    // Evicts the oldest blocks until both limits hold. A block above 256 MiB empties the whole
    // list and is then still refused.
    while (!m_free.empty() && (m_free.size() >= kMaxBlocks || m_cachedBytes + rounded > kMaxCachedBytes)) {
      std::free(m_free.front().first);
      m_cachedBytes -= m_free.front().second;
      m_free.erase(m_free.begin());
    }
    if (rounded > kMaxCachedBytes) return false;
    m_free.emplace_back(p, rounded);
    m_cachedBytes += rounded;
    return true;
  }
  size_t Drop() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& f : m_free) std::free(f.first);
    m_free.clear();
    const size_t dropped = m_cachedBytes;
    m_cachedBytes = 0;
    return dropped;
  }

 private:
  std::mutex m_lock;
  // Sizes of the large blocks in use, needed because freeing is given just a pointer.
  std::unordered_map<void*, size_t> m_live;
  std::vector<std::pair<void*, size_t>> m_free;
  size_t m_cachedBytes = 0;
};

BlockCache& Cache() {
  static BlockCache* cache = new BlockCache;  // outlives images freed by static destructors
  return *cache;
}

}  // namespace

// Returns 64-byte aligned, uncleared memory, or null for zero, oversized or failed requests. The
// size is rounded up to a multiple of 64, which aligned_alloc expects and which lets nearly equal
// requests share cached blocks.
BYTE* AllocDIBMemory(size_t bytes) {
  size_t limit = g_allocationLimit.load();
  if (bytes == 0 || bytes > size_t(kMaxImageBytes) + 64 || (limit && bytes > limit)) return nullptr;
  size_t rounded = (bytes + 63) & ~size_t(63);
  if (rounded >= BlockCache::kMinBytes) {
    if (void* p = Cache().Take(rounded)) return static_cast<BYTE*>(p);
    void* p = std::aligned_alloc(64, rounded);
    if (!p) {
      // The kept blocks may be what exhausts memory, so they are given back before one more try.
      Cache().Drop();
      p = std::aligned_alloc(64, rounded);
    }
    if (p) Cache().Track(p, rounded);
    return static_cast<BYTE*>(p);
  }
  return static_cast<BYTE*>(std::aligned_alloc(64, rounded));
}

void FreeDIBMemory(void* memory) {
  if (memory && !Cache().Give(memory)) std::free(memory);
}

void ReleaseCachedDIBMemory() { Cache().Drop(); }

// The trailing () zeroes header and table. The block is a BYTE array, so it must be released
// through FreeDIBHeader.
BITMAPINFOHEADER* AllocDIBHeader(int colorCount) {
  if (colorCount < 0) colorCount = 0;
  if (colorCount > 256) colorCount = 256;
  size_t bytes = sizeof(BITMAPINFOHEADER) + size_t(colorCount) * sizeof(RGBQUAD);
  BYTE* block = new BYTE[bytes]();
  return reinterpret_cast<BITMAPINFOHEADER*>(block);
}

void FreeDIBHeader(BITMAPINFOHEADER* header) { delete[] reinterpret_cast<BYTE*>(header); }

long CDIB::GetLiveCount() { return g_liveDibs.load(); }
void CDIB::SetAllocationLimit(size_t bytes) { g_allocationLimit = bytes; }
size_t CDIB::GetAllocationLimit() { return g_allocationLimit.load(); }
size_t CDIB::ReleaseKeptMemory() { return Cache().Drop(); }

// Throws before allocating when a dimension is out of range. Later compression tests override
// earlier ones, so a 64-bit image is marked BI_DIB_16BPC even with grey16 set.
void CDIB::BuildHeader(int width, int height, int bitCount, int colorCount, BOOL grey16, bool writeAligned) {
  if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 64) Fail();
  if (colorCount < 0) colorCount = 0;
  if (colorCount > 256) colorCount = 256;
  m_header = AllocDIBHeader(colorCount);
  m_header->biSize = 40;
  m_header->biWidth = width;
  m_header->biHeight = height;
  m_header->biPlanes = 1;
  m_header->biBitCount = WORD(bitCount);
  m_header->biCompression = BI_RGB;
  if (grey16) m_header->biCompression = BI_DIB_GREY16;
  if (bitCount == 48 || bitCount == 64) m_header->biCompression = BI_DIB_16BPC;
  if (bitCount == 32 && writeAligned) m_header->biCompression = BI_DIB_ALIGNED32;
  m_header->biClrUsed = DWORD(colorCount);
  m_header->biClrImportant = DWORD(colorCount);
}

// Without a table it writes an even grey ramp; 16 entries give 0, 17, 34 and so on up to 255. A
// single entry is left alone, since the ramp would divide by colorCount - 1 = 0.
void CDIB::FillColorTable(int colorCount, const RGBQUAD* colorTable) {
  if (colorCount <= 0) return;
  if (colorCount > 256) colorCount = 256;
  RGBQUAD* table = GetColorTable();
  if (!table) return;
  if (colorTable) {
    std::memcpy(table, colorTable, size_t(colorCount) * sizeof(RGBQUAD));
  } else if (colorCount > 1) {
    for (int i = 0; i < colorCount; ++i) {
      BYTE v = BYTE(DibMulDiv(i, 255, colorCount - 1));
      table[i] = RGBQUAD{v, v, v, 0};
    }
  }
}

CDIB::CDIB(int width, int height, int bitCount, int colorCount, const RGBQUAD* colorTable, BYTE* pixels,
           BOOL grey16, BOOL allowStrips, DWORD attributes) {
  // An indexed image without a table gets the full ramp, whatever count was passed.
  if (bitCount <= 8 && bitCount > 0 && !colorTable) colorCount = 1 << bitCount;
  BuildHeader(width, height, bitCount, colorCount, grey16, true);
  m_attributes = attributes;
  if (pixels) {
    m_bits = pixels;
    if (bitCount == 32) m_rowsPadded = GetStride32(width) != 4 * width;
  } else {
    int64_t stride = bitCount == 32 ? GetStride32(width) : GetDIBStride(width, bitCount);
    int64_t bytes = stride * height;
    // If this fails, strips are tried for 48 bits and up, where the caller allows them.
    if (stride > 0 && bytes <= kMaxImageBytes) m_bits = AllocDIBMemory(size_t(bytes));
    if (m_bits) {
      if (bitCount == 32) m_rowsPadded = stride != 4 * int64_t(width);
    } else if (!(allowStrips && bitCount >= 48 && AllocateStrips())) {
      // Freed by hand because the destructor doesn't run for an object whose constructor throws.
      FreeDIBHeader(m_header);
      m_header = nullptr;
      Fail();
    }
  }
  FillColorTable(colorCount, colorTable);
  // Counted last, so a failed construction leaves the count unchanged.
  ++g_liveDibs;
}

CDIB::CDIB(int width, int height, int bitCount, int colorCount, const RGBQUAD* colorTable, BOOL grey16,
           const CDIBHandle& parent, size_t byteOffset) {
  CDIB* p = parent.Get();
  // The view needs one contiguous block to point into, which a parent stored in strips doesn't
  // have.
  if (!p || !p->GetBits()) Fail();
  if (bitCount <= 8 && bitCount > 0 && !colorTable) colorCount = 1 << bitCount;
  BuildHeader(width, height, bitCount, colorCount, grey16, false);
  // A view must lie inside its parent's pixel block.
  int64_t size = (bitCount == 32 ? GetStride32(width) : GetDIBStride(width, bitCount)) * int64_t(height);
  // The first test keeps the offset small enough for the signed cast in the second.
  if (byteOffset > size_t(p->GetImageSize()) || int64_t(byteOffset) + size > p->GetImageSize()) {
    FreeDIBHeader(m_header);
    m_header = nullptr;
    Fail();
  }
  FillColorTable(colorCount, colorTable);
  m_bits = p->GetBits() + byteOffset;
  m_parent = parent;
  if (bitCount == 32) m_rowsPadded = GetStride32(width) != 4 * width;
  ++g_liveDibs;
}

CDIB::CDIB(BITMAPINFOHEADER* header, const CDIBHandle& parent) {
  CDIB* p = parent.Get();
  // Set before the checks because GetImageSize reads it. The image owns the header from here on
  // and frees it even when it throws, so the caller must not.
  m_header = header;
  if (!header || !p || !p->GetBits() || int64_t(GetImageSize()) > p->GetImageSize() || GetImageSize() <= 0) {
    FreeDIBHeader(header);
    m_header = nullptr;
    Fail();
  }
  m_bits = p->GetBits();
  m_rowsPadded = p->m_rowsPadded;
  m_parent = parent;
  ++g_liveDibs;
}

CDIB::CDIB(BITMAPINFOHEADER* header, BYTE* bits) {
  m_header = header;
  m_bits = bits;
  if (header && header->biBitCount == 32) m_rowsPadded = (4 * GetWidth()) % 16 != 0;
  ++g_liveDibs;
}

CDIB::CDIB(HBITMAP bitmap, BOOL takeOwnership) {
  InitFromHBITMAP(bitmap, takeOwnership);
  ++g_liveDibs;
}

CDIB::CDIB(HGLOBAL block, BOOL takeOwnership, BOOL copy) {
  InitFromHGLOBAL(block, takeOwnership, copy);
  ++g_liveDibs;
}

CDIB::~CDIB() {
  // A view owns its header but not the pixels, which belong to the parent.
  if (!m_parent.IsNull()) {
    FreeDIBHeader(m_header);
  } else if (m_global) {
    if (m_ownsMemory) {
      GlobalUnlock(m_global);
      GlobalFree(m_global);
    }
  } else {
    if (m_ownsMemory) {
      if (m_section)
        DeleteObject(m_section);
      else if (m_bits)
        FreeDIBMemory(m_bits);
      else
        FreeStrips();
    }
    FreeDIBHeader(m_header);
  }
  m_strips.clear();
  m_strips.shrink_to_fit();
  --g_liveDibs;
  m_parent.Release();
}

int CDIB::GetWidth() const {
  if (!m_header) return 0;
  return m_header->biWidth < 0 ? -m_header->biWidth : m_header->biWidth;
}

int CDIB::GetHeight() const {
  if (!m_header) return 0;
  return m_header->biHeight < 0 ? -m_header->biHeight : m_header->biHeight;
}

RGBQUAD* CDIB::GetColorTable() const {
  if (!m_header || GetHeaderColorCount(m_header) == 0) return nullptr;
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_header) +
                                    (m_header->biSize >= 40 ? m_header->biSize : 40));
}

int CDIB::GetStride() const {
  if (!m_header) return 0;
  int bits = m_header->biBitCount;
  if (bits == 32) return GetStride32(GetWidth());
  int64_t s = GetDIBStride(GetWidth(), bits);
  // Must match the row padding in AllocateStrips.
  if (!m_strips.empty()) s = RoundUp16(s);
  return s > kMaxImageBytes ? 0 : int(s);
}

// Gives 0 when the total doesn't fit an int, which can happen for a large strip image that is
// otherwise usable.
int CDIB::GetImageSize() const {
  int64_t s = int64_t(GetStride()) * GetHeight();
  return s > kMaxImageBytes ? 0 : int(s);
}

BYTE* CDIB::GetScanLine(int row) const {
  if (!m_header || row < 0 || row >= GetHeight()) return nullptr;
  if (!m_strips.empty()) {
    // All strips but the last hold the same number of rows, so a division finds the strip. With
    // 131 rows each, row 300 is row 38 of strip 2.
    int per = m_strips[0]->rows;
    const DIBStrip* strip = m_strips[size_t(row / per)];
    return strip->pixels + size_t(row % per) * size_t(strip->stride);
  }
  if (!m_bits) return nullptr;
  return m_bits + size_t(row) * size_t(GetStride());
}

// A view at offset 0 has the same key as its parent.
const BYTE* CDIB::GetMemoryKey() const {
  if (m_bits) return m_bits;
  return m_strips.empty() ? nullptr : m_strips[0]->pixels;
}

bool CDIB::HasAlpha() const {
  int f = GetFormat();
  return f == DIB_FORMAT_BGRA32 || f == DIB_FORMAT_RGBA64;
}

bool CDIB::IsHighBitDepth() const {
  int f = GetFormat();
  return f == DIB_FORMAT_RGBA64 || f == DIB_FORMAT_GREY16;
}

bool CDIB::IsGrey() const {
  if (!m_header) return false;
  return m_header->biCompression == BI_DIB_GREY16 || IsGreyPalette(m_header);
}

int CDIB::GetChannelCount() const {
  switch (GetFormat()) {
    // Indexed colour counts as one channel, the index, just like grey.
    case 65: case 68: case 72: case 80: case 129: case 132: case 136:
      return 1;
    case 296: case 48:
      return 4;
    default:
      return 3;
  }
}

double CDIB::GetDiagonal() const {
  double w = GetWidth(), h = GetHeight();
  return std::sqrt(w * w + h * h);
}

bool CDIB::IsSameSize(const CDIBHandle& other) const {
  CDIB* o = other.Get();
  return o && o->GetWidth() == GetWidth() && o->GetHeight() == GetHeight();
}

// Returns black outside the image or for an unknown depth. raw64 is written only at 64 bits and
// raw32 only at 32, so callers need to preset them.
RGBQUAD CDIB::GetPixelColor(int x, int y, UINT64* raw64, DWORD* raw32) const {
  RGBQUAD c{0, 0, 0, 0};
  if (!m_header || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return c;
  // y counts from the top while stored row 0 is the bottom one, so y = 0 reads row height - 1.
  const BYTE* row = GetScanLine(GetHeight() - 1 - y);
  if (!row) return c;
  const RGBQUAD* table = GetColorTable();
  int count = GetColorCount();
  auto fromTable = [&](int index) {
    if (table && index < count) c = RGBQUAD{table[index].rgbBlue, table[index].rgbGreen, table[index].rgbRed, 0};
  };
  switch (GetBitCount()) {
    case 1:
      fromTable((row[x / 8] >> (7 - x % 8)) & 1);
      break;
    case 4:
      fromTable(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
      break;
    case 8:
      fromTable(row[x]);
      break;
    case 16: {
      WORD v;
      std::memcpy(&v, row + 2 * x, 2);
      c = RGBQUAD{BYTE(v << 3), BYTE((v >> 2) & 0xF8), BYTE((v >> 7) & 0xF8), 0};
      break;
    }
    case 24:
      c = RGBQUAD{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
      break;
    case 32:
      c = RGBQUAD{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
      if (raw32) std::memcpy(raw32, row + 4 * x, 4);
      break;
    case 64: {
      const BYTE* p = row + 8 * x;
      c = RGBQUAD{p[5], p[3], p[1], 0};  // high bytes of the blue, green and red words
      if (raw64) std::memcpy(raw64, p, 8);
      break;
    }
    default:
      break;
  }
  return c;
}

bool CDIB::AllocateStrips() {
  int64_t stride = RoundUp16(GetDIBStride(GetWidth(), GetBitCount()));
  int height = GetHeight();
  if (stride <= 0 || stride > kMaxImageBytes || height <= 0) return false;
  // A 64-bit row of 4000 pixels takes 32000 bytes, so 4194304 / 32000 = 131 rows fit a strip. Rows
  // longer than a strip get one each.
  int64_t perStrip = kStripBytes / stride;
  if (perStrip < 1) perStrip = 1;
  int64_t count = height / perStrip + (height % perStrip ? 1 : 0);
  try {
    m_strips.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i) {
      // The last strip takes the remainder: 3000 rows at 131 make 22 full strips and one of 118.
      int rows = int(i == count - 1 && height % perStrip ? height % perStrip : perStrip);
      BYTE* memory = AllocDIBMemory(size_t(rows * stride));
      if (!memory) throw -1;
      m_strips.push_back(new DIBStrip{rows, int32_t(stride), int32_t(rows * stride), memory});
    }
  } catch (...) {
    // Releases the strips made so far, so the constructor has just the header left to free.
    FreeStrips();
    return false;
  }
  return true;
}

void CDIB::FreeStrips() {
  for (DIBStrip* strip : m_strips) {
    FreeDIBMemory(strip->pixels);
    delete strip;
  }
  m_strips.clear();
}
