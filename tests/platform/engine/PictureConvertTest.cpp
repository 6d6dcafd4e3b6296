// The encoder's BGRA to YUV 4:2:0 conversion: known colours, 2 x 2 chroma means, bottom-up rows,
// and the AVX2 form against the portable one.
#include "PictureConvert.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QELVE;

namespace {

struct PictureConvertPlanes {
    std::vector<uint8_t> y, u, v;
    uint8_t* planes[3];
    int strides[3];
    PictureConvertPlanes(int w, int h) : y(size_t(w) * h, 0xAA), u(size_t(w / 2) * (h / 2), 0xAA), v(u.size(), 0xAA)
    {
        planes[0] = y.data(), planes[1] = u.data(), planes[2] = v.data();
        strides[0] = w, strides[1] = strides[2] = w / 2;
    }
};

TEST(PictureConvert, KnownColoursGiveTheirLimitedRangeValues)
{
    struct Case {
        uint8_t b, g, r;
        int y, u, v;
    } cases[] = {
        {0, 0, 0, 16, 128, 128},      {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
        {0, 0, 255, 81, 90, 240},     {0, 255, 0, 145, 54, 34},       {255, 0, 0, 41, 240, 110},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bgra;
        for (int i = 0; i < 4 * 2; ++i) bgra.insert(bgra.end(), {c.b, c.g, c.r, 255});
        PictureConvertPlanes out(4, 2);
        ASSERT_TRUE(BgraToYuv420(bgra.data(), 16, 4, 2, out.planes, out.strides));
        SCOPED_TRACE(testing::Message() << int(c.b) << "," << int(c.g) << "," << int(c.r));
        EXPECT_EQ(out.y, std::vector<uint8_t>(8, uint8_t(c.y)));
        EXPECT_EQ(out.u, std::vector<uint8_t>(2, uint8_t(c.u)));
        EXPECT_EQ(out.v, std::vector<uint8_t>(2, uint8_t(c.v)));
    }
}

TEST(PictureConvert, ChromaIsTheMeanOfEachBlockAndRowsFollowTheStride)
{
    // A bottom-up 2 x 4 picture: stored rows 2 and 3 (the top of the picture) white but for one
    // red pixel, rows 0 and 1 black.
    std::vector<uint8_t> bgra(2 * 4 * 4, 0);
    for (int i = 16; i < 32; ++i) bgra[i] = 255;
    for (int i = 3; i < 32; i += 4) bgra[i] = 255;
    bgra[28] = 0, bgra[29] = 0;  // stored row 3, pixel 1: red
    PictureConvertPlanes out(2, 4);
    ASSERT_TRUE(BgraToYuv420(bgra.data() + 3 * 8, -8, 2, 4, out.planes, out.strides));
    EXPECT_EQ(out.y, (std::vector<uint8_t>{235, 81, 235, 235, 16, 16, 16, 16}));
    // The top block: three white pixels and a red one.
    EXPECT_EQ(out.u[0], uint8_t((7196 * 765 - 4768 * 765 - 2428 * 1020 + (128 << 16) + (1 << 15)) >> 16));
    EXPECT_EQ(out.v[0], uint8_t((7196 * 1020 - 6026 * 765 - 1170 * 765 + (128 << 16) + (1 << 15)) >> 16));
    EXPECT_EQ(out.u[1], 128);
    EXPECT_EQ(out.v[1], 128);
    // Odd or empty sizes are left to the caller.
    for (auto size : {std::pair{3, 2}, std::pair{2, 3}, std::pair{0, 2}}) {
        PictureConvertPlanes none(4, 4);
        EXPECT_FALSE(BgraToYuv420(bgra.data(), 8, size.first, size.second, none.planes, none.strides));
        EXPECT_EQ(none.y, std::vector<uint8_t>(16, 0xAA));
    }
}

TEST(PictureConvert, Avx2FormGivesThePortableBytes)
{
    if (!PictureConvertUsesAvx2()) GTEST_SKIP() << "no AVX2 here";
    unsigned seed = 5;
    for (int w = 2; w <= 82; w += 2) {
        std::vector<uint8_t> rows(size_t(w) * 8);
        for (uint8_t& b : rows) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        for (int k = 0; k < w * 8; k += 37) rows[k] = k % 2 ? 255 : 0;  // the ends of the range
        std::vector<uint8_t> want(size_t(w) * 3), got(want.size());
        BgraRowPairToYuv420Portable(rows.data(), rows.data() + w * 4, w, want.data(), want.data() + w,
                                    want.data() + 2 * w, want.data() + 2 * w + w / 2);
        BgraRowPairToYuv420Avx2(rows.data(), rows.data() + w * 4, w, got.data(), got.data() + w, got.data() + 2 * w,
                                got.data() + 2 * w + w / 2);
        EXPECT_EQ(got, want) << w;
    }
}

}  // namespace
