#include "Scaler.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <sched.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace QELVE {

namespace {

// Room libswscale may use past the end of a B, G, R, A row (it writes at most 8 pixels too many).
constexpr int kRowSlack = 64;

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int PaddedStride(int w) { return (w * 4 + kRowSlack + 63) & ~63; }

// The library's vector loops write B, G, R, A rows in whole steps of 16 pixels: a row of a
// multiple of that width, starting on a 16-byte boundary, is written exactly, so such a picture
// can go straight into the caller's memory.
bool WritesWholeRows(int w, const uint8_t* top, ptrdiff_t stride)
{
    return w > 0 && w % 16 == 0 && reinterpret_cast<uintptr_t>(top) % 16 == 0 && stride % 16 == 0;
}

// A buffer of at least size bytes, reallocated when too small or much too large.
uint8_t* ReserveBuffer(uint8_t*& buffer, size_t& capacity, size_t size)
{
    if (size > capacity || size < capacity / 4) {
        av_free(buffer);
        buffer = static_cast<uint8_t*>(av_malloc(size));
        capacity = buffer ? size : 0;
    }
    return buffer;
}

}  // namespace

CScaler::~CScaler()
{
    sws_freeContext(m_ctx);
    av_free(m_pad);
    av_free(m_srcPad);
}

SwsContext* CScaler::Get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat)
{
    int key[6] = {srcW, srcH, srcFormat, dstW, dstH, dstFormat};
    if (m_ctx && std::equal(key, key + 6, m_key)) return m_ctx;
    sws_freeContext(m_ctx);
    m_ctx = sws_alloc_context();
    if (!m_ctx) return nullptr;
    // Large pictures are converted in slices on several threads (as many as the processors the
    // process may run on, at most 8); small ones on one.
    int threads = srcW * srcH >= 640 * 480 ? std::min(8, UsableProcessors()) : 1;
    av_opt_set_int(m_ctx, "srcw", srcW, 0);
    av_opt_set_int(m_ctx, "srch", srcH, 0);
    av_opt_set_int(m_ctx, "src_format", srcFormat, 0);
    av_opt_set_int(m_ctx, "dstw", dstW, 0);
    av_opt_set_int(m_ctx, "dsth", dstH, 0);
    av_opt_set_int(m_ctx, "dst_format", dstFormat, 0);
    // Full-width chroma from packed RGB input: at half width the last chroma sample of an odd row
    // is taken from past the row's end, which tints the right edge of a scaled picture.
    av_opt_set_int(m_ctx, "sws_flags", SWS_BILINEAR | SWS_FULL_CHR_H_INP, 0);
    av_opt_set_int(m_ctx, "threads", threads, 0);
    if (sws_init_context(m_ctx, nullptr, nullptr) < 0) {
        sws_freeContext(m_ctx);
        m_ctx = nullptr;
        return nullptr;
    }
    std::copy(key, key + 6, m_key);
    return m_ctx;
}

const uint8_t* CScaler::ToPaddedBgra(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH,
                                     int srcFormat, int w, int h)
{
    if (!src || !src[0] || srcW <= 0 || srcH <= 0 || w <= 0 || h <= 0) return nullptr;
    SwsContext* sws = Get(srcW, srcH, srcFormat, w, h, AV_PIX_FMT_BGRA);
    if (!sws) return nullptr;
    const int stride = PaddedStride(w);
    if (!ReserveBuffer(m_pad, m_padSize, size_t(stride) * size_t(h))) return nullptr;
    m_padStride = stride;
    uint8_t* planes[4] = {m_pad, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(sws, src, srcStride, 0, srcH, planes, strides) != h) return nullptr;
    return m_pad;
}

bool CScaler::ToBgra(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH, int srcFormat, int w,
                     int h, uint8_t* dst, ptrdiff_t dstStride)
{
    if (!dst || (dstStride < 0 ? -dstStride : dstStride) < ptrdiff_t(w) * 4) return false;
    // A negative stride names the picture's top row as the last one in memory.
    uint8_t* top = dstStride < 0 ? dst + size_t(h - 1) * size_t(-dstStride) : dst;
    if (WritesWholeRows(w, top, dstStride) && dstStride >= INT_MIN && dstStride <= INT_MAX) {
        if (!src || !src[0] || srcW <= 0 || srcH <= 0 || h <= 0) return false;
        SwsContext* sws = Get(srcW, srcH, srcFormat, w, h, AV_PIX_FMT_BGRA);
        if (!sws) return false;
        uint8_t* planes[4] = {top, nullptr, nullptr, nullptr};
        int strides[4] = {int(dstStride), 0, 0, 0};
        return sws_scale(sws, src, srcStride, 0, srcH, planes, strides) == h;
    }
    const uint8_t* pic = ToPaddedBgra(src, srcStride, srcW, srcH, srcFormat, w, h);
    if (!pic) return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(top + ptrdiff_t(y) * dstStride, pic + size_t(y) * size_t(m_padStride), size_t(w) * 4);
    return true;
}

bool CScaler::PadSource(const uint8_t* top, ptrdiff_t topStride, int w, int h, const uint8_t* planes[4],
                        int strides[4])
{
    if (!top || w <= 0 || h <= 0) return false;
    const int stride = PaddedStride(w);
    if (!ReserveBuffer(m_srcPad, m_srcPadSize, size_t(stride) * size_t(h))) return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(m_srcPad + size_t(y) * size_t(stride), top + ptrdiff_t(y) * topStride, size_t(w) * 4);
    planes[0] = m_srcPad;
    planes[1] = planes[2] = planes[3] = nullptr;
    strides[0] = stride;
    strides[1] = strides[2] = strides[3] = 0;
    return true;
}

bool CScaler::ScaleBgra(const uint8_t* top, ptrdiff_t topStride, int srcW, int srcH, int w, int h, uint8_t* dst,
                        ptrdiff_t dstStride)
{
    const uint8_t* planes[4];
    int strides[4];
    return PadSource(top, topStride, srcW, srcH, planes, strides) &&
           ToBgra(planes, strides, srcW, srcH, AV_PIX_FMT_BGRA, w, h, dst, dstStride);
}

bool CScaler::ConvertBgra(const uint8_t* top, ptrdiff_t topStride, int w, int h, int dstFormat, uint8_t* const dst[4],
                          const int dstStride[4])
{
    const uint8_t* planes[4];
    int strides[4];
    if (!PadSource(top, topStride, w, h, planes, strides)) return false;
    SwsContext* sws = Get(w, h, AV_PIX_FMT_BGRA, w, h, dstFormat);
    return sws && sws_scale(sws, planes, strides, 0, h, dst, dstStride) == h;
}

}  // namespace QELVE
