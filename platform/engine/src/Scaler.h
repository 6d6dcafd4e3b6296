// A pixel-format converter and scaler whose work is split over threads, remade only when its
// sizes or formats change.
#pragma once

extern "C" {
struct SwsContext;
}

namespace QELVE {

class CScaler {
public:
    ~CScaler();
    // The converter for these sizes and formats (AVPixelFormat values); null on failure.
    SwsContext* Get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat);

private:
    SwsContext* m_ctx = nullptr;
    int m_key[6] = {0, 0, -1, 0, 0, -1};
};

}  // namespace QELVE
