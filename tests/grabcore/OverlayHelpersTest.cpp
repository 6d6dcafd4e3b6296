// The overlay helpers: positions on the 3 x 3 grid, the time-stamp text and the integer blend.
#include <gtest/gtest.h>

#include "RecorderView.h"

namespace {

TEST(GrabcoreOverlayHelpers, PositionsSitFivePixelsInOnTheGrid) {
  const int W = 320, H = 240, w = 41, h = 21;
  struct Case {
    int position;
    LONG x, y;
  } cases[] = {{1, 5, 5},
               {2, W / 2 - w / 2, 5},
               {3, W - w - 5, 5},
               {4, 5, H / 2 - h / 2},
               {5, W / 2 - w / 2, H / 2 - h / 2},
               {6, W - w - 5, H / 2 - h / 2},
               {7, 5, H - h - 5},
               {8, W / 2 - w / 2, H - h - 5},
               {9, W - w - 5, H - h - 5},
               {0, 0, 0},
               {10, 0, 0},
               {-1, 0, 0}};
  for (const Case& c : cases) {
    POINT p = GetOverlayPosition(c.position, w, h, W, H);
    EXPECT_EQ(p.x, c.x) << c.position;
    EXPECT_EQ(p.y, c.y) << c.position;
  }
  // Wider than the frame: the centre positions start left of it (halves truncate toward zero).
  EXPECT_EQ(GetOverlayPosition(2, 401, 10, W, H).x, 160 - 200);
}

TEST(GrabcoreOverlayHelpers, TheTimeStampHasLeadingZerosAndTheFullYear) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 2;
  t.wHour = 9;
  t.wMinute = 5;
  t.wSecond = 3;
  EXPECT_EQ(FormatTimeStamp(t), CString(u"2024-03-02 09:05:03"));
  t = SYSTEMTIME{};
  t.wYear = 987;
  t.wMonth = 12;
  t.wDay = 31;
  t.wHour = 23;
  t.wMinute = 59;
  t.wSecond = 10;
  EXPECT_EQ(FormatTimeStamp(t), CString(u"987-12-31 23:59:10"));
}

TEST(GrabcoreOverlayHelpers, BlendingWeighsAlphaByTheOpacityInIntegers) {
  auto blend = [](BYTE frame, BYTE pixel, BYTE alpha, int opacity) {
    BYTE f[4] = {frame, frame, frame, 0x77};
    BYTE p[4] = {pixel, pixel, pixel, alpha};
    BlendImage(f, 1, 1, p, 4, RECT{0, 0, 1, 1}, opacity);
    EXPECT_EQ(f[3], 0x77);  // the frame's fourth byte stays
    return f[0];
  };
  EXPECT_EQ(blend(10, 200, 255, 100), 200);
  EXPECT_EQ(blend(10, 200, 255, 0), 10);
  // 50 % weighs an opaque pixel with 127: (v + 128) x 257 >> 16 of the weighted sum.
  EXPECT_EQ(blend(0, 255, 255, 50), ((255 * 127 + 128) * 257) >> 16);
  EXPECT_EQ(blend(100, 200, 128, 100), ((100 * 127 + 200 * 128 + 128) * 257) >> 16);
  EXPECT_EQ(blend(100, 200, 0, 100), 100);
  // Only the part inside the frame changes.
  std::vector<BYTE> frame(4 * 4 * 4, 0);
  std::vector<BYTE> image(3 * 3 * 4, 255);
  BlendImage(frame.data(), 4, 4, image.data(), 12, RECT{-1, 2, 2, 5}, 100);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame[(y * 4 + x) * 4], (x < 2 && y >= 2) ? 255 : 0) << x << "," << y;
}

}  // namespace
