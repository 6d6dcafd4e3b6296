// Region set operations and clipping of drawing.
#include <gtest/gtest.h>

#include "Canvas.h"
#include "GdiTestColors.h"

namespace {

// Checks region arithmetic, clipping through a DC and the lifetime of GDI objects. The region
// tests build shapes from coordinates and judge them by the returned region type, by point tests
// and by the area, which is summed from the rectangles GetRegionData reports. The clipping tests
// set a clip on a canvas DC, fill more than it allows and count the pixels that got through. Right
// and bottom edges are exclusive throughout.
int Area(HRGN r) {
  // Called without a buffer, GetRegionData only returns the size it needs; the second call fills
  // the buffer.
  DWORD size = GetRegionData(r, 0, nullptr);
  std::vector<BYTE> buf(size);
  RGNDATA* d = reinterpret_cast<RGNDATA*>(buf.data());
  GetRegionData(r, size, d);
  const RECT* rc = reinterpret_cast<const RECT*>(d->Buffer);
  int a = 0;
  // The rectangles of a region don't overlap, so their areas can simply be added.
  for (DWORD i = 0; i < d->rdh.nCount; ++i) a += (rc[i].right - rc[i].left) * (rc[i].bottom - rc[i].top);
  return a;
}
}  // namespace

TEST(Regions, CombineModes) {
  // Two 4 by 4 squares share a 2 by 2 corner. AND gives 4, OR 16 + 16 - 4 = 28, XOR 28 - 4 = 24
  // and DIFF 16 - 4 = 12, while COPY takes only the first square, 16.
  struct Case {
    int mode;
    int area;
    int result;
  } cases[] = {{RGN_AND, 4, SIMPLEREGION}, {RGN_OR, 28, COMPLEXREGION}, {RGN_XOR, 24, COMPLEXREGION},
               {RGN_DIFF, 12, COMPLEXREGION}, {RGN_COPY, 16, SIMPLEREGION}};
  for (const Case& c : cases) {
    // CombineRgn writes into a region that must already exist, so out starts as an empty one.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.result) << c.mode;
    EXPECT_EQ(Area(out), c.area) << c.mode;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(out);
  }
  HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(5, 5, 6, 6), out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), NULLREGION);
  // Touching rectangles merge into one.
  HRGN left = CreateRectRgn(0, 0, 2, 3), right = CreateRectRgn(2, 0, 5, 3);
  EXPECT_EQ(CombineRgn(out, left, right, RGN_OR), SIMPLEREGION);
  HRGN whole = CreateRectRgn(0, 0, 5, 3);
  EXPECT_TRUE(EqualRgn(out, whole));
  RECT box;
  // The merged (0,0)-(5,3) becomes (10,20)-(15,23), so x = 14 is the last column inside and x = 15
  // is already out.
  EXPECT_EQ(OffsetRgn(out, 10, 20), SIMPLEREGION);
  GetRgnBox(out, &box);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 23);
  EXPECT_TRUE(PtInRegion(out, 14, 22));
  EXPECT_FALSE(PtInRegion(out, 15, 22));
  for (HRGN h : {a, b, out, left, right, whole}) DeleteObject(h);
}

TEST(Regions, RoundAndEllipticShapes) {
  HRGN round = CreateRoundRectRgn(0, 0, 10, 10, 4, 4);
  EXPECT_FALSE(PtInRegion(round, 0, 0));
  EXPECT_TRUE(PtInRegion(round, 5, 0));
  EXPECT_TRUE(PtInRegion(round, 0, 5));
  EXPECT_FALSE(PtInRegion(round, 10, 5));
  HRGN ell = CreateEllipticRgn(0, 0, 10, 6);
  RECT box;
  EXPECT_EQ(GetRgnBox(ell, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 6);
  // The rows hold 3, 2 and 1 pixels, 6 in total.
  POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
  HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_EQ(Area(poly), 6);  // centres with x + y < 3
  DeleteObject(round);
  DeleteObject(ell);
  DeleteObject(poly);
}

TEST(Clipping, SelectIntersectExcludeAndSaveRestore) {
  CCanvas c(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all = {0, 0, 10, 10};
  HRGN clip = CreateRectRgn(2, 2, 8, 8);
  EXPECT_EQ(SelectClipRgn(c.dc(), clip), SIMPLEREGION);
  DeleteObject(clip);  // the DC keeps a copy
  // The saved state includes the clip region, so RestoreDC brings back the full 6 by 6 square
  // without the hole cut next.
  int saved = SaveDC(c.dc());
  EXPECT_EQ(ExcludeClipRect(c.dc(), 4, 4, 6, 6), COMPLEXREGION);
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.Count(kRed), 36 - 4);
  EXPECT_EQ(c.At(4, 4), kWhite);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(GetPixel(c.dc(), 4, 4), CLR_INVALID);  // outside the clip
  EXPECT_TRUE(RestoreDC(c.dc(), saved));
  // Fill writes the bitmap memory directly, so it whitens the pixels outside the clip as well.
  c.Fill(kWhite);
  // The restored clip starts at (2,2) and this rectangle ends before (3,3), which leaves one
  // pixel.
  EXPECT_EQ(IntersectClipRect(c.dc(), 0, 0, 3, 3), SIMPLEREGION);
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.Count(kRed), 1);
  // Clearing the clip region draws everywhere again.
  EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  // A result of 0 means that the DC has no clip region, and probe is left as it was.
  EXPECT_EQ(GetClipRgn(c.dc(), probe), 0);
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.Count(kRed), 100);
  // Clip regions are in device coordinates; rectangle calls are logical.
  c.Fill(kWhite);
  SetViewportOrgEx(c.dc(), 3, 0, nullptr);
  // The rectangle goes through the viewport origin, so logical x 0 to 2 clips device x 3 to 5.
  // PtVisible below takes logical coordinates too: x = 5 is device 8, outside the clip.
  IntersectClipRect(c.dc(), 0, 0, 2, 10);
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.InkBox(kWhite).left, 3);
  EXPECT_EQ(c.InkBox(kWhite).right, 5);
  EXPECT_TRUE(RectVisible(c.dc(), &all));
  EXPECT_FALSE(PtVisible(c.dc(), 5, 5));
  DeleteObject(probe);
  DeleteObject(red);
}

TEST(Clipping, FillAndFrameRegions) {
  CCanvas c(8, 8);
  HBRUSH red = CreateSolidBrush(kRed);
  HRGN r = CreateRectRgn(1, 1, 7, 7);
  // A one pixel frame of the 6 by 6 region leaves a 4 by 4 inside, so 36 - 16 = 20 pixels are red.
  FrameRgn(c.dc(), r, red, 1, 1);
  EXPECT_EQ(c.Count(kRed), 20);
  EXPECT_EQ(c.At(3, 3), kWhite);
  FillRgn(c.dc(), r, red);
  EXPECT_EQ(c.Count(kRed), 36);
  DeleteObject(r);
  DeleteObject(red);
}

TEST(Objects, StockAndLifetime) {
  // The count is taken first and compared relatively, since objects from elsewhere may already
  // exist.
  size_t before = GdiObjectCount();
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(GetObjectType(pen), (DWORD)OBJ_PEN);
  EXPECT_EQ(GetObjectType(brush), (DWORD)OBJ_BRUSH);
  EXPECT_EQ(GdiObjectCount(), before + 2);
  LOGPEN lp;
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), (int)sizeof(LOGPEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  // Deleting a handle a second time must fail and must not lower the count again.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GdiObjectCount(), before);
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock: ignored
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), (DWORD)OBJ_BRUSH);
  // No stock object has the index 9.
  EXPECT_EQ(GetStockObject(9), nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_MEMDC);
  // A new memory DC starts with these stock objects, which is why selecting them again frees a
  // test's own pen or brush for deletion.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  DeleteDC(dc);
}
