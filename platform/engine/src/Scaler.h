// A pixel-format converter and scaler whose work is split over threads, remade only when its
// sizes or formats change.
//
// libswscale's vector loops write whole blocks of pixels: for some widths they store up to a few
// dozen bytes past the end of a row, and with rows packed tightly they leave the last pixels of a
// row unwritten or overwrite the start of the row written before. Pictures in B, G, R, A of a
// width that is not a multiple of 16 pixels (or whose rows do not start on 16-byte boundaries)
// are therefore scaled into a buffer of the scaler's own, with rows 64-byte aligned and 64 bytes
// of slack after each one, and copied from there into the caller's memory; the others (1920,
// 1280, 3840 wide) are written straight into the caller's memory, with the same bytes. The
// library also reads a little past the rows it is given, so a picture in the caller's memory is
// first copied into padded rows as well.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
struct SwsContext;
}

namespace QELVE {

class CScaler {
public:
    CScaler() = default;
    CScaler(const CScaler&) = delete;
    CScaler& operator=(const CScaler&) = delete;
    ~CScaler();
    // The converter for these sizes and formats (AVPixelFormat values); null on failure. Only for
    // destinations the library allocated (AVFrame buffers), which carry the padding it needs.
    SwsContext* Get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat);

    // Scales a picture of any format held in library-allocated planes (a decoded AVFrame) into
    // B, G, R, A of w x h in the scaler's own padded buffer; the result is valid until the next
    // call. Rows are top-down, Stride() bytes apart.
    const uint8_t* ToPaddedBgra(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH,
                                int srcFormat, int w, int h);
    // The same into dst (straight, or through the padded buffer and copied): w x h pixels, rows
    // dstStride bytes apart (negative: the picture's top row is the last row in memory, dst
    // pointing at the first).
    bool ToBgra(const uint8_t* const src[4], const int srcStride[4], int srcW, int srcH, int srcFormat, int w,
                int h, uint8_t* dst, ptrdiff_t dstStride);
    // Scales a B, G, R, A picture in the caller's memory (top row at top, rows topStride bytes
    // apart, negative when the picture is stored bottom-up) into dst as ToBgra does.
    bool ScaleBgra(const uint8_t* top, ptrdiff_t topStride, int srcW, int srcH, int w, int h, uint8_t* dst,
                   ptrdiff_t dstStride);
    // Converts a B, G, R, A picture in the caller's memory into planes the library allocated (an
    // encoder's AVFrame) of the same size.
    bool ConvertBgra(const uint8_t* top, ptrdiff_t topStride, int w, int h, int dstFormat, uint8_t* const dst[4],
                     const int dstStride[4]);
    int Stride() const { return m_padStride; }

private:
    // The picture copied into rows with slack; false when out of memory.
    bool PadSource(const uint8_t* top, ptrdiff_t topStride, int w, int h, const uint8_t* planes[4], int strides[4]);

    SwsContext* m_ctx = nullptr;
    int m_key[6] = {0, 0, -1, 0, 0, -1};
    uint8_t* m_pad = nullptr;
    size_t m_padSize = 0;
    int m_padStride = 0;
    uint8_t* m_srcPad = nullptr;
    size_t m_srcPadSize = 0;
};

}  // namespace QELVE
