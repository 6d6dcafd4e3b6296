// Resource textures: lookup tables of 1 or 2 dimensions that pixel-shader kernels sample. The
// texels are kept as floats; an update replaces the table, so a drawing in progress keeps the
// one it started with.
#include <mutex>

#include "CustomEffect.h"

namespace d2dsw {
namespace {

constexpr UINT32 kMaxTextureExtent = 16384;

// Holds the current table behind a lock. Update builds a changed copy and swaps it in, while
// Snapshot hands out shared ownership of whichever table is current.
class CResourceTexture final : public OrvaneComObject<ID2D1ResourceTexture> {
 public:
  CResourceTexture(std::shared_ptr<ShaderTexture> texture, UINT32 dimensions, UINT32 bytesPerChannel)
      : m_texture(std::move(texture)), m_dimensions(dimensions), m_bytesPerChannel(bytesPerChannel) {}

  HRESULT STDMETHODCALLTYPE Update(const UINT32* minimumExtents, const UINT32* maximumExtents, const UINT32* strides,
                                   UINT32 dimensions, const BYTE* data, UINT32 dataCount) override {
    if (!minimumExtents || !maximumExtents || !data || dimensions != m_dimensions) return E_INVALIDARG;
    if (dimensions == 2 && !strides) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    const UINT32 extent[2] = {m_texture->width, m_texture->height};
    // Maxima are exclusive. An empty or reversed range is refused, so y1 - y0 - 1 below can't wrap
    // around.
    for (UINT32 d = 0; d < dimensions; ++d)
      if (minimumExtents[d] >= maximumExtents[d] || maximumExtents[d] > extent[d]) return E_INVALIDARG;
    const UINT32 x0 = minimumExtents[0], x1 = maximumExtents[0];
    // A 1-D table is handled as a single row, and its strides are ignored.
    const UINT32 y0 = dimensions == 2 ? minimumExtents[1] : 0, y1 = dimensions == 2 ? maximumExtents[1] : 1;
    const UINT32 rowBytes = (x1 - x0) * m_texture->channels * m_bytesPerChannel;
    const UINT64 stride = dimensions == 2 ? strides[0] : rowBytes;
    // The last row needs only its texels, not a full stride: 3 rows of 12 bytes at stride 16 need
    // 2 * 16 + 12 = 44 bytes. The 64-bit product keeps a large stride from wrapping past the
    // check.
    if (stride < rowBytes || static_cast<UINT64>(y1 - y0 - 1) * stride + rowBytes > dataCount) return E_INVALIDARG;
    // The whole table is copied, so texels outside the updated rectangle keep their values and
    // snapshots already handed out don't change.
    auto next = std::make_shared<ShaderTexture>(*m_texture);
    for (UINT32 y = y0; y < y1; ++y) {
      // Index in channels, not bytes: with width 8 and 4 channels, x0 = 2 in row 1 gives (8 + 2) *
      // 4 = 40. The source starts at the rectangle's own corner, hence y - y0 there.
      const size_t at = (static_cast<size_t>(y) * next->width + x0) * next->channels;
      Convert(data + (y - y0) * stride, x1 - x0, next->texels.data() + at, next->channels, m_bytesPerChannel);
      // The raw copy exists only for 8-bit tables, where one channel is one byte, so the same
      // index serves both arrays.
      if (!next->bytes.empty()) memcpy(next->bytes.data() + at, data + (y - y0) * stride, rowBytes);
    }
    m_texture = std::move(next);
    return S_OK;
  }

  // The lock covers only copying the pointer; the caller's reference then keeps that table alive
  // across later updates.
  std::shared_ptr<const ShaderTexture> Snapshot() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_texture;
  }

  // Here count is in texels. Floats are copied unchanged, while bytes are scaled so that 255
  // becomes 1 and 51 about 0.2.
  static void Convert(const BYTE* src, UINT32 count, float* dst, UINT32 channels, UINT32 bytesPerChannel) {
    const size_t n = static_cast<size_t>(count) * channels;
    if (bytesPerChannel == 4) {
      memcpy(dst, src, n * 4);
      return;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]) * (1.0f / 255.0f);
  }

 private:
  std::mutex m_lock;
  // Guarded by m_lock; replaced as a whole, never written in place.
  std::shared_ptr<const ShaderTexture> m_texture;
  // Set only at construction, so Update may read it before taking the lock.
  UINT32 m_dimensions;
  UINT32 m_bytesPerChannel;
};

}  // namespace

// Null for a null texture or one of another implementation.
std::shared_ptr<const ShaderTexture> TextureSnapshot(ID2D1ResourceTexture* texture) {
  CResourceTexture* ours = texture ? dynamic_cast<CResourceTexture*>(texture) : nullptr;
  return ours ? ours->Snapshot() : nullptr;
}

HRESULT CreateShaderTexture(const D2D1_RESOURCE_TEXTURE_PROPERTIES* p, const BYTE* data, const UINT32* strides,
                            UINT32 dataSize, ID2D1ResourceTexture** texture) {
  if (!texture) return E_POINTER;
  *texture = nullptr;
  if (!p || !p->extents || (p->dimensions != 1 && p->dimensions != 2)) return E_INVALIDARG;
  for (UINT32 d = 0; d < p->dimensions; ++d)
    if (p->extents[d] == 0 || p->extents[d] > kMaxTextureExtent) return E_INVALIDARG;
  // Stays 0 for any other precision, which is refused below.
  UINT32 bytesPerChannel = 0;
  if (p->bufferPrecision == D2D1_BUFFER_PRECISION_8BPC_UNORM) bytesPerChannel = 1;
  if (p->bufferPrecision == D2D1_BUFFER_PRECISION_32BPC_FLOAT) bytesPerChannel = 4;
  const UINT32 channels = p->channelDepth == D2D1_CHANNEL_DEPTH_1 ? 1 : 4;
  if (!bytesPerChannel || (p->channelDepth != D2D1_CHANNEL_DEPTH_DEFAULT && p->channelDepth != D2D1_CHANNEL_DEPTH_1 &&
                           p->channelDepth != D2D1_CHANNEL_DEPTH_4))
    return E_INVALIDARG;
  // Only clamped edges are drawn here.
  if (p->extendModes)
    for (UINT32 d = 0; d < p->dimensions; ++d)
      if (p->extendModes[d] != D2D1_EXTEND_MODE_CLAMP) return E_INVALIDARG;
  auto t = std::make_shared<ShaderTexture>();
  t->width = p->extents[0];
  t->height = p->dimensions == 2 ? p->extents[1] : 1;
  t->channels = channels;
  t->linear = p->filter != D2D1_FILTER_MIN_MAG_MIP_POINT;
  // Texels read as zero until data is supplied, here or by Update.
  t->texels.assign(static_cast<size_t>(t->width) * t->height * channels, 0.0f);
  // Left empty for float tables, which is how Update knows to skip it.
  if (bytesPerChannel == 1) t->bytes.assign(t->texels.size(), 0);
  if (data) {
    const UINT32 rowBytes = t->width * channels * bytesPerChannel;
    if (p->dimensions == 2 && !strides) return E_INVALIDARG;
    const UINT64 stride = p->dimensions == 2 ? strides[0] : rowBytes;
    if (stride < rowBytes || static_cast<UINT64>(t->height - 1) * stride + rowBytes > dataSize) return E_INVALIDARG;
    for (UINT32 y = 0; y < t->height; ++y) {
      const size_t at = static_cast<size_t>(y) * t->width * channels;
      CResourceTexture::Convert(data + y * stride, t->width, t->texels.data() + at, channels, bytesPerChannel);
      if (bytesPerChannel == 1) memcpy(t->bytes.data() + at, data + y * stride, rowBytes);
    }
  }
  *texture = new CResourceTexture(std::move(t), p->dimensions, bytesPerChannel);
  return S_OK;
}

}  // namespace d2dsw
