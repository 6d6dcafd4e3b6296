// Every conversion the engine hands to libswscale, through a table of source and target sizes and
// formats: the picture lands whole in the caller's memory (every row, every last pixel, in the
// asked orientation) and nothing is written past it. Destinations end at an inaccessible page, so
// a store past the end crashes even where the sanitizers cannot see into the library.
#include "EngineTestMedia.h"
#include "MediaSource.h"
#include "Scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QELVE;

namespace {

// bytes of memory ending right at a page that may not be touched.
class CGuardedBuffer {
public:
    explicit CGuardedBuffer(size_t bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_mapped = (bytes + page - 1) / page * page + page;
        void* base = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        m_base = static_cast<uint8_t*>(base);
        mprotect(m_base + m_mapped - page, page, PROT_NONE);
        m_data = m_base + m_mapped - page - bytes;
        std::memset(m_data, 0xA5, bytes);
    }
    ~CGuardedBuffer()
    {
        if (m_base) munmap(m_base, m_mapped);
    }
    uint8_t* Data() const { return m_data; }

private:
    size_t m_mapped = 0;
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
};

// Grey of source row y of h: dark at the top, bright at the bottom.
int ScalerTestLevel(int y, int h) { return h > 1 ? 40 + 160 * y / (h - 1) : 120; }

// A frame of the format whose rows each hold one grey (neutral chroma).
AVFrame* ScalerTestFrame(AVPixelFormat format, int w, int h)
{
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = w;
    f->height = h;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const bool rgb = d->flags & AV_PIX_FMT_FLAG_RGB;
    const bool deep = d->comp[0].depth > 8;
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const int rows = p == 1 || p == 2 ? AV_CEIL_RSHIFT(h, d->log2_chroma_h) : h;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = f->data[p] + size_t(y) * f->linesize[p];
            const int level = ScalerTestLevel(p == 0 || rgb ? y : y << d->log2_chroma_h, h);
            if (rgb) {
                std::memset(row, level, size_t(f->linesize[p]));
                if (d->nb_components == 4)
                    for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
            } else if (deep) {
                auto* words = reinterpret_cast<uint16_t*>(row);
                for (int x = 0; x < f->linesize[p] / 2; ++x) words[x] = uint16_t((p == 0 ? level : 128) << 2);
            } else {
                std::memset(row, p == 0 ? level : 128, size_t(f->linesize[p]));
            }
        }
    }
    return f;
}

// Checks a converted w x h picture whose top row starts at top and whose rows are stride bytes
// apart: opaque everywhere, each row one colour, the rows not darkening downwards (and getting
// brighter when the source had more than one row).
void ExpectWholeGradedPicture(const uint8_t* top, ptrdiff_t stride, int w, int h, int srcH)
{
    int previous = -1, badRows = 0, notOpaque = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = top + y * stride;
        bool uniform = true;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 4;
            if (p[3] != 255) ++notOpaque;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(row[c])) > 1) uniform = false;
        }
        if (!uniform || row[1] + 2 < previous) {
            if (badRows == 0) ADD_FAILURE() << "first bad row " << y << " of " << h;
            ++badRows;
        }
        previous = row[1];
    }
    EXPECT_EQ(notOpaque, 0) << "pixels left unwritten";
    EXPECT_EQ(badRows, 0) << "rows not whole or out of order";
    if (h > 2 && srcH > 2) {
        EXPECT_LT(int(top[1]), int(top[(h - 1) * stride + 1])) << "the top row is the source's top";
    }
}

struct ScalerCase {
    AVPixelFormat format;
    int srcW, srcH, w, h;
};

const ScalerCase kScalerCases[] = {
    {AV_PIX_FMT_YUVJ420P, 6000, 4000, 1620, 1080},  // a camera still fitted to 1080 rows
    {AV_PIX_FMT_YUVJ420P, 3248, 2160, 1624, 1080},
    {AV_PIX_FMT_YUVJ420P, 3000, 1688, 1920, 1080},
    {AV_PIX_FMT_YUVJ420P, 600, 400, 600, 400},
    {AV_PIX_FMT_YUVJ420P, 3000, 2000, 3000, 2000},
    {AV_PIX_FMT_YUV420P, 1620, 1080, 1620, 1080},
    {AV_PIX_FMT_YUV420P, 1920, 1080, 1920, 1080},
    {AV_PIX_FMT_YUV420P, 1281, 721, 1281, 721},  // odd sides
    {AV_PIX_FMT_YUV420P, 1284, 720, 1284, 720},  // widths a multiple of 4, 8 and 16 but not 32
    {AV_PIX_FMT_YUV420P, 1288, 720, 1288, 720},
    {AV_PIX_FMT_YUV420P, 1296, 720, 1296, 720},
    {AV_PIX_FMT_YUV420P, 1280, 720, 427, 240},
    {AV_PIX_FMT_YUV420P, 1, 1, 1, 1},
    {AV_PIX_FMT_YUV420P, 2, 2, 1, 1},
    {AV_PIX_FMT_YUV420P, 8192, 4, 8192, 4},
    {AV_PIX_FMT_YUV420P, 8192, 6, 8191, 3},
    {AV_PIX_FMT_YUV420P, 6, 2000, 3, 1000},  // tall and narrow
    {AV_PIX_FMT_YUVJ444P, 601, 401, 601, 401},
    {AV_PIX_FMT_YUV422P, 1622, 1080, 1622, 1080},
    {AV_PIX_FMT_NV12, 1626, 1080, 813, 540},
    {AV_PIX_FMT_YUV420P10LE, 1618, 1080, 1618, 1080},
    {AV_PIX_FMT_GRAY8, 603, 401, 603, 401},
    {AV_PIX_FMT_RGB24, 1283, 721, 1920, 1080},
    {AV_PIX_FMT_BGRA, 1283, 721, 1283, 721},
    {AV_PIX_FMT_BGRA, 1920, 1080, 1283, 721},  // a composed frame scaled to the stream size
    {AV_PIX_FMT_BGRA, 1, 1, 7, 5},
};

std::string ScalerCaseName(const ScalerCase& c)
{
    return std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.srcW) + "x" + std::to_string(c.srcH) +
           " -> " + std::to_string(c.w) + "x" + std::to_string(c.h);
}

}  // namespace

TEST(EngineScaler, FramesConvertWholeIntoExactlySizedMemoryBothWaysUp)
{
    av_log_set_level(AV_LOG_QUIET);
    for (const ScalerCase& c : kScalerCases) {
        SCOPED_TRACE(ScalerCaseName(c));
        AVFrame* src = ScalerTestFrame(c.format, c.srcW, c.srcH);
        ASSERT_NE(src, nullptr);
        const int stride = c.w * 4;
        const size_t bytes = size_t(stride) * c.h;
        CFrameConverter converter;
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
            CGuardedBuffer out(bytes);
            ASSERT_NE(out.Data(), nullptr);
            ASSERT_TRUE(converter.Convert(src, c.w, c.h, out.Data(), bottomUp ? -stride : stride));
            if (bottomUp) {
                ExpectWholeGradedPicture(out.Data() + bytes - stride, -stride, c.w, c.h, c.srcH);
            } else {
                ExpectWholeGradedPicture(out.Data(), stride, c.w, c.h, c.srcH);
            }
        }
        av_frame_free(&src);
    }
}

TEST(EngineScaler, BottomUpPicturesScaleIntoTopDownMemory)
{
    // The produce path: a composed frame (bottom-up, rows tightly packed) scaled to the stream size;
    // the library neither reads nor writes past the caller's pictures.
    av_log_set_level(AV_LOG_QUIET);
    struct Size {
        int srcW, srcH, w, h;
    } sizes[] = {{1621, 1081, 1920, 1080}, {1920, 1080, 1622, 912}, {3, 3, 2, 2}, {8191, 3, 8190, 2}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.srcW) + "x" + std::to_string(s.srcH));
        AVFrame* frame = ScalerTestFrame(AV_PIX_FMT_BGRA, s.srcW, s.srcH);
        ASSERT_NE(frame, nullptr);
        // The same picture stored bottom-up with no row padding, as a compositor hands it over.
        CGuardedBuffer composed(size_t(s.srcW) * s.srcH * 4);
        for (int y = 0; y < s.srcH; ++y)
            std::memcpy(composed.Data() + size_t(s.srcH - 1 - y) * s.srcW * 4, frame->data[0] + size_t(y) * frame->linesize[0],
                        size_t(s.srcW) * 4);
        av_frame_free(&frame);
        CGuardedBuffer out(size_t(s.w) * s.h * 4);
        CScaler scaler;
        ASSERT_TRUE(scaler.ScaleBgra(composed.Data() + size_t(s.srcH - 1) * s.srcW * 4, -ptrdiff_t(s.srcW) * 4, s.srcW,
                                     s.srcH, s.w, s.h, out.Data(), s.w * 4));
        ExpectWholeGradedPicture(out.Data(), s.w * 4, s.w, s.h, s.srcH);
    }
}

TEST(EngineScaler, StillsDecodeWholeAtEveryRotationAndFit)
{
    // Through the file reader: the upright picture and the turned ones, fitted into boxes. The
    // picture is one colour to its last column (an odd width of packed RGB once tinted the edge).
    const std::string path = enginetest::TempDir() + "/scaler-still.bmp";
    ASSERT_TRUE(enginetest::WriteBmp(path, 1621, 1083, 30, 90, 200));
    CVideoSource source;
    ASSERT_TRUE(source.Open(path));
    struct Case {
        int box, rotation;
        bool bottomUp;
    } cases[] = {{0, 0, true}, {0, 90, false}, {1000, 90, true}, {1000, 180, false}, {613, 270, true}, {613, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " " + std::to_string(c.rotation));
        std::vector<uint8_t> picture;
        int w = 0, h = 0;
        ASSERT_TRUE(source.PictureAt(0.0, c.box, c.box, c.rotation, c.bottomUp, picture, w, h));
        const bool turned = c.rotation == 90 || c.rotation == 270;
        const CFitSize fit = turned ? FitInto(1083, 1621, c.box, c.box) : FitInto(1621, 1083, c.box, c.box);
        EXPECT_EQ(w, fit.width);
        EXPECT_EQ(h, fit.height);
        ASSERT_EQ(picture.size(), size_t(w) * h * 4);
        size_t wrong = 0;
        for (size_t i = 0; i < picture.size(); i += 4)
            if (std::abs(picture[i] - 30) > 2 || std::abs(picture[i + 1] - 90) > 2 || std::abs(picture[i + 2] - 200) > 2 ||
                picture[i + 3] != 255) {
                if (wrong == 0) ADD_FAILURE() << "first wrong pixel " << (i / 4) % w << ", " << (i / 4) / w;
                ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(EngineScaler, PicturesWrittenStraightIntoTheCallersMemoryMatchThePaddedPath)
{
    // Widths of a multiple of 16 go straight into the caller's rows; the bytes must be those of
    // the scaler's own padded rows, in both orientations, converted or scaled, on pictures with
    // detail in every channel (a grey gradient would hide a chroma or column mix-up).
    av_log_set_level(AV_LOG_QUIET);
    const ScalerCase cases[] = {
        {AV_PIX_FMT_YUV420P, 1920, 1080, 1920, 1080}, {AV_PIX_FMT_YUVJ420P, 1920, 1080, 1920, 1080},
        {AV_PIX_FMT_YUV420P, 1280, 720, 1280, 720},   {AV_PIX_FMT_YUV420P, 1296, 721, 1296, 721},
        {AV_PIX_FMT_NV12, 1920, 1080, 1920, 1080},    {AV_PIX_FMT_YUV420P10LE, 1920, 1080, 1920, 1080},
        {AV_PIX_FMT_YUV420P, 3840, 2160, 1920, 1080}, {AV_PIX_FMT_YUV420P, 1283, 721, 1920, 1080},
        {AV_PIX_FMT_BGRA, 1920, 1080, 1280, 720},     {AV_PIX_FMT_YUV420P, 16, 2, 16, 2},
    };
    for (const ScalerCase& c : cases) {
        SCOPED_TRACE(ScalerCaseName(c));
        AVFrame* src = av_frame_alloc();
        src->format = c.format;
        src->width = c.srcW;
        src->height = c.srcH;
        ASSERT_GE(av_frame_get_buffer(src, 0), 0);
        uint32_t seed = 12345;
        for (int p = 0; p < 4 && src->data[p]; ++p) {
            const int rows = p == 0 || c.format == AV_PIX_FMT_BGRA ? c.srcH : (c.srcH + 1) / 2;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < src->linesize[p]; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    src->data[p][size_t(y) * src->linesize[p] + x] = uint8_t(seed >> 24);
                }
        }
        if (c.format == AV_PIX_FMT_YUV420P10LE)  // ten bits in each 16-bit word
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < (p == 0 ? c.srcH : (c.srcH + 1) / 2); ++y)
                    for (int x = 0; x < src->linesize[p] / 2; ++x)
                        reinterpret_cast<uint16_t*>(src->data[p] + size_t(y) * src->linesize[p])[x] &= 0x3FF;
        const size_t row = size_t(c.w) * 4, bytes = row * c.h;
        std::vector<uint8_t> reference(bytes);
        CScaler padded;
        const uint8_t* rows = padded.ToPaddedBgra(src->data, src->linesize, c.srcW, c.srcH, c.format, c.w, c.h);
        ASSERT_NE(rows, nullptr);
        for (int y = 0; y < c.h; ++y) std::memcpy(&reference[y * row], rows + size_t(y) * padded.Stride(), row);
        CScaler straight;
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
            CGuardedBuffer out(bytes);
            ASSERT_TRUE(straight.ToBgra(src->data, src->linesize, c.srcW, c.srcH, c.format, c.w, c.h, out.Data(),
                                        bottomUp ? -ptrdiff_t(row) : ptrdiff_t(row)));
            size_t differing = 0;
            for (int y = 0; y < c.h; ++y) {
                const uint8_t* got = out.Data() + (bottomUp ? size_t(c.h - 1 - y) : size_t(y)) * row;
                if (std::memcmp(got, &reference[y * row], row) != 0) ++differing;
            }
            EXPECT_EQ(differing, 0u) << "rows that differ from the padded path";
        }
        EXPECT_EQ(straight.Stride(), 0) << "the scaler made a padded buffer of its own";
        av_frame_free(&src);
    }
}
