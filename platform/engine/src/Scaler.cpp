#include "Scaler.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <thread>

namespace QELVE {

CScaler::~CScaler()
{
    sws_freeContext(m_ctx);
}

SwsContext* CScaler::Get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat)
{
    int key[6] = {srcW, srcH, srcFormat, dstW, dstH, dstFormat};
    if (m_ctx && std::equal(key, key + 6, m_key)) return m_ctx;
    sws_freeContext(m_ctx);
    m_ctx = sws_alloc_context();
    if (!m_ctx) return nullptr;
    // Large pictures are converted in slices on several threads; small ones on one.
    int threads = srcW * srcH >= 640 * 480 ? int(std::min(8u, std::max(1u, std::thread::hardware_concurrency()))) : 1;
    av_opt_set_int(m_ctx, "srcw", srcW, 0);
    av_opt_set_int(m_ctx, "srch", srcH, 0);
    av_opt_set_int(m_ctx, "src_format", srcFormat, 0);
    av_opt_set_int(m_ctx, "dstw", dstW, 0);
    av_opt_set_int(m_ctx, "dsth", dstH, 0);
    av_opt_set_int(m_ctx, "dst_format", dstFormat, 0);
    av_opt_set_int(m_ctx, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m_ctx, "threads", threads, 0);
    if (sws_init_context(m_ctx, nullptr, nullptr) < 0) {
        sws_freeContext(m_ctx);
        m_ctx = nullptr;
        return nullptr;
    }
    std::copy(key, key + 6, m_key);
    return m_ctx;
}

}  // namespace QELVE
