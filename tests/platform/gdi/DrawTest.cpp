// Fills, lines and shapes with GDI's pixel rules.
#include <gtest/gtest.h>

#include "Canvas.h"
#include "GdiTestColors.h"

// Checks GDI drawing calls by painting on small canvases and comparing the resulting pixels with
// exact maps, counts or bounding boxes. A typical test creates a pen or brush, selects it into the
// canvas DC, draws, and reads back through CCanvas. Before an object is deleted, a stock object or
// the previous one is selected in its place, because the DC would otherwise still hold it. The
// device capability and surface tests use DCs made by the Gdi helpers instead of a canvas.
TEST(Fill, FillRectExcludesRightAndBottomAndClearsAlpha) {
  CCanvas c(6, 5);
  c.bits()[0] = 0xFF123456;
  HBRUSH red = CreateSolidBrush(kRed);
  // Covers x 1 to 3 and y 1 to 2, which is 3 * 2 = 6 pixels.
  RECT r = {1, 1, 4, 3};
  FillRect(c.dc(), &r, red);
  EXPECT_EQ(c.Map(kRed),
            "......\n"
            ".###..\n"
            ".###..\n"
            "......\n"
            "......\n");
  EXPECT_EQ(c.Raw(1, 1), 0x00FF0000u);  // GDI leaves the alpha byte at zero
  // Left equals right, so the width is zero and the red count must stay at 6.
  RECT empty = {3, 3, 3, 5};
  FillRect(c.dc(), &empty, red);
  EXPECT_EQ(c.Count(kRed), 6);
  DeleteObject(red);
}

TEST(Fill, FrameRectAndRectangleOutline) {
  CCanvas c(6, 5);
  HBRUSH red = CreateSolidBrush(kRed);
  // The frame lies inside the rectangle, so its last column is x = 4 and its last row y = 3.
  RECT r = {0, 0, 5, 4};
  FrameRect(c.dc(), &r, red);
  EXPECT_EQ(c.Map(kRed),
            "#####.\n"
            "#...#.\n"
            "#...#.\n"
            "#####.\n"
            "......\n");
  c.Fill(kWhite);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(c.dc(), pen);
  SelectObject(c.dc(), blue);
  // The outline takes x and y from 1 to 4, 12 red pixels, and leaves a 2 by 2 interior for the
  // blue brush.
  Rectangle(c.dc(), 1, 1, 5, 5);
  EXPECT_EQ(c.Map(kRed),
            "......\n"
            ".####.\n"
            ".#..#.\n"
            ".#..#.\n"
            ".####.\n");
  EXPECT_EQ(c.Count(kBlue), 4);
  // With the null pen the filled area loses its last column and row.
  c.Fill(kWhite);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Rectangle(c.dc(), 1, 1, 5, 5);
  EXPECT_EQ(c.Map(kBlue),
            "......\n"
            ".###..\n"
            ".###..\n"
            ".###..\n"
            "......\n");
  // NULL_BRUSH leaves the inside alone.
  c.Fill(kWhite);
  SelectObject(c.dc(), pen);
  SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
  // Of the 3 by 3 box only the centre is interior, so the pen paints 9 - 1 = 8 pixels.
  Rectangle(c.dc(), 0, 0, 3, 3);
  EXPECT_EQ(c.At(1, 1), kWhite);
  EXPECT_EQ(c.Count(kRed), 8);
  // The stock pen and brush push out the last created ones, so the deletes below act on unselected
  // objects.
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(blue);
  DeleteObject(red);
}

TEST(Lines, LastPixelExcludedAndCurrentPositionMoves) {
  CCanvas c(8, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(c.dc(), pen);
  POINT prev;
  MoveToEx(c.dc(), 1, 1, &prev);
  // Each LineTo starts at the current position and leaves it at its own end point. The pixel a
  // segment leaves out is painted as the first pixel of the next one: (5,1) by the vertical line
  // and (5,4) by the diagonal. Only (2,7), the end of the whole path, stays white.
  LineTo(c.dc(), 5, 1);
  LineTo(c.dc(), 5, 4);
  LineTo(c.dc(), 2, 7);  // diagonal
  POINT cur;
  GetCurrentPositionEx(c.dc(), &cur);
  EXPECT_EQ(cur.x, 2);
  EXPECT_EQ(cur.y, 7);
  EXPECT_EQ(c.Map(kRed),
            "........\n"
            ".#####..\n"
            ".....#..\n"
            ".....#..\n"
            ".....#..\n"
            "....#...\n"
            "...#....\n"
            "........\n");
  SelectObject(c.dc(), old);
  DeleteObject(pen);
}

TEST(Lines, DashedCosmeticPenAndOpaqueGaps) {
  CCanvas c(30, 2);
  HPEN pen = CreatePen(PS_DASH, 1, kRed);
  SelectObject(c.dc(), pen);
  SetBkMode(c.dc(), TRANSPARENT);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 30, 0);
  EXPECT_EQ(c.Count(kRed), 18 + 6);  // 18 on, 6 off, then 6 more on
  EXPECT_EQ(c.At(18, 0), kWhite);
  // In opaque mode the gaps are painted with the background colour. The pattern starts again at
  // the new line's first pixel, so x = 20 falls into the gap from 18 to 23.
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), kBlue);
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 30, 1);
  EXPECT_EQ(c.At(20, 1), kBlue);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Lines, GeometricSquareCapsExtendByHalfWidth) {
  CCanvas c(12, 9);
  LOGBRUSH lb = {BS_SOLID, kRed, 0};
  HPEN square = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, 3, &lb, 0, nullptr);
  HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 3, &lb, 0, nullptr);
  ASSERT_NE(square, nullptr);
  // Width 3 around y = 2 covers rows 1 to 3, hence top 1 and an exclusive bottom of 4.
  SelectObject(c.dc(), flat);
  MoveToEx(c.dc(), 3, 2, nullptr);
  LineTo(c.dc(), 8, 2);
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 3);
  EXPECT_EQ(ink.right, 8);  // the centre line runs from pixel 3's centre to pixel 8's, end excluded
  EXPECT_EQ(ink.top, 1);
  EXPECT_EQ(ink.bottom, 4);
  c.Fill(kWhite);
  // Square caps add half the width, 1.5, at both ends. The centre line from 3.5 to 8.5 grows to
  // 2.0 to 10.0, which covers pixels 2 to 9 and gives an exclusive right of 10.
  SelectObject(c.dc(), square);
  MoveToEx(c.dc(), 3, 5, nullptr);
  LineTo(c.dc(), 8, 5);
  ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 2);
  EXPECT_EQ(ink.right, 10);
  EXPECT_EQ(ink.bottom - ink.top, 3);
  // A cosmetic pen must be one pixel wide.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC, 2, &lb, 0, nullptr), nullptr);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(square);
  DeleteObject(flat);
}

TEST(Shapes, EllipseAndRoundRectStayInsideTheirBox) {
  struct Case {
    int kind;  // 0 ellipse, 1 round rect
    RECT box;
  } cases[] = {{0, {1, 1, 9, 7}}, {0, {2, 0, 5, 3}}, {1, {0, 0, 10, 8}}, {1, {3, 2, 9, 5}}};
  for (const Case& k : cases) {
    // A new canvas for each case keeps InkBox from seeing an earlier shape.
    CCanvas c(12, 10);
    HBRUSH blue = CreateSolidBrush(kBlue);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(c.dc(), blue);
    SelectObject(c.dc(), pen);
    if (k.kind == 0)
      Ellipse(c.dc(), k.box.left, k.box.top, k.box.right, k.box.bottom);
    else
      RoundRect(c.dc(), k.box.left, k.box.top, k.box.right, k.box.bottom, 4, 4);
    RECT ink = c.InkBox(kWhite);
    EXPECT_EQ(ink.left, k.box.left);
    EXPECT_EQ(ink.top, k.box.top);
    EXPECT_EQ(ink.right, k.box.right);
    EXPECT_EQ(ink.bottom, k.box.bottom);
    if (k.kind == 1) {
      EXPECT_EQ(c.At(k.box.left, k.box.top), kWhite);  // rounded corner
      // The 4 by 4 corner ellipse has a radius of 2, so the straight part of the top edge begins
      // two pixels in.
      EXPECT_EQ(c.At(k.box.left + 2, k.box.top), kRed);
    }
    // The middle of the top edge belongs to the outline for both kinds; for the first box that is
    // (5, 1).
    EXPECT_EQ(c.At((k.box.left + k.box.right) / 2, k.box.top), kRed);
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
    DeleteObject(pen);
  }
}

TEST(Shapes, PolygonFillRules) {
  CCanvas c(10, 10);
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(c.dc(), blue);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // A pixel (x, y) has its centre at x + 0.5, y + 0.5, so it is inside when x + y < 7. The rows
  // then hold 7, 6, 5, 4, 3, 2 and 1 pixels, 28 in total.
  POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
  Polygon(c.dc(), tri, 3);
  // Pixel centres under the hypotenuse x + y < 8.
  EXPECT_EQ(c.Count(kBlue), 28);
  EXPECT_EQ(c.At(6, 0), kBlue);
  EXPECT_EQ(c.At(7, 0), kWhite);  // centre on the edge: outside
  // A self-overlapping star: the centre is a hole with ALTERNATE and filled with WINDING.
  POINT star[] = {{5, 0}, {8, 9}, {0, 3}, {10, 3}, {2, 9}};
  c.Fill(kWhite);
  // The outline runs twice around the middle of the star. An even number of crossings counts as
  // outside with ALTERNATE, while WINDING fills wherever the winding number isn't zero.
  SetPolyFillMode(c.dc(), ALTERNATE);
  Polygon(c.dc(), star, 5);
  EXPECT_EQ(c.At(5, 5), kWhite);
  c.Fill(kWhite);
  SetPolyFillMode(c.dc(), WINDING);
  Polygon(c.dc(), star, 5);
  EXPECT_EQ(c.At(5, 5), kBlue);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST(Shapes, Rop2AndFocusRectToggle) {
  CCanvas c(6, 6);
  RECT r = {0, 0, 6, 6};
  // The focus rectangle is drawn with XOR, so drawing it a second time restores the canvas. The
  // frame of a 6 by 6 box has 4 * 6 - 4 = 20 pixels.
  DrawFocusRect(c.dc(), &r);
  int changed = 36 - c.Count(kWhite);
  EXPECT_EQ(changed, 10);  // every other pixel of the 20-pixel frame
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.Count(kWhite), 36);
  // R2_NOT inverts what is already there and ignores the brush colour, so white turns black even
  // though the brush is red.
  SetROP2(c.dc(), R2_NOT);
  HBRUSH any = CreateSolidBrush(kRed);
  SelectObject(c.dc(), any);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Rectangle(c.dc(), 0, 0, 3, 3);
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetROP2(c.dc()), R2_NOT);
  SetROP2(c.dc(), R2_COPYPEN);
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(any);
}

TEST(Brushes, HatchPatternAndDcBrush) {
  CCanvas c(8, 8);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, kRed);
  // Transparent mode leaves the pixels between hatch lines alone. The pattern repeats every 8
  // pixels, so this canvas gets a single line of 8 red pixels, in row 4.
  SetBkMode(c.dc(), TRANSPARENT);
  RECT r = {0, 0, 8, 8};
  FillRect(c.dc(), &r, hatch);
  EXPECT_EQ(c.Count(kRed), 8);
  EXPECT_EQ(c.At(0, 4), kRed);
  SetDCBrushColor(c.dc(), kBlue);
  // DC_BRUSH has no colour of its own but uses the one last set on this DC, so the fill covers all
  // 64 pixels in blue.
  FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  EXPECT_EQ(c.Count(kBlue), 64);
  DeleteObject(hatch);
}

TEST(Mapping, OriginsAndScalingReachDevicePixels) {
  CCanvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  // Logical (0,0) now lands on device (5,5), so the 2 by 2 rectangle covers device pixels 5 and 6
  // on both axes.
  SetViewportOrgEx(c.dc(), 5, 5, nullptr);
  RECT r = {0, 0, 2, 2};
  FillRect(c.dc(), &r, red);
  EXPECT_EQ(c.InkBox(kWhite).left, 5);
  EXPECT_EQ(c.InkBox(kWhite).bottom, 7);
  c.Fill(kWhite);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  // The mode has to be set before the extents, because SetWindowExtEx and SetViewportExtEx have no
  // effect in MM_TEXT.
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(c.dc(), 10, 10, nullptr);
  SetViewportExtEx(c.dc(), 20, 20, nullptr);
  SetWindowOrgEx(c.dc(), 1, 1, nullptr);
  FillRect(c.dc(), &r, red);  // logical (1,1)-(2,2) is device (0,0)-(2,2)
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.right, 2);
  POINT p = {3, 3};
  // Device x is (logical x - 1) * 20 / 10, so 3 becomes 4, and DPtoLP takes 4 back to 4 / 2 + 1 =
  // 3.
  LPtoDP(c.dc(), &p, 1);
  EXPECT_EQ(p.x, 4);
  DPtoLP(c.dc(), &p, 1);
  EXPECT_EQ(p.x, 3);
  SIZE e;
  GetViewportExtEx(c.dc(), &e);
  EXPECT_EQ(e.cx, 20);
  // SetMapMode returns the mode that was in force before the call.
  EXPECT_EQ(SetMapMode(c.dc(), MM_TEXT), MM_ANISOTROPIC);
  SetWindowOrgEx(c.dc(), 0, 0, nullptr);
  DeleteObject(red);
}

TEST(DeviceCaps, ScreenValues) {
  HDC screen = GdiCreateScreenDC();
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), GdiDpi());
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), GdiDpi());
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  // GDI reports -1 here for devices with more than 8 bits per pixel.
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
  EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHDIB);
  EXPECT_FALSE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
  EXPECT_TRUE(GdiDeleteSurfaceDC(screen));
  HDC mem = CreateCompatibleDC(nullptr);
  // The refused call must leave the memory DC alive, since DeleteDC still has to succeed on it.
  EXPECT_FALSE(GdiDeleteSurfaceDC(mem));  // only surface DCs
  EXPECT_TRUE(DeleteDC(mem));
}

TEST(SurfaceDc, OriginAndSystemClipAndOpaqueWrites) {
  auto surface = std::make_shared<CGdiSurface>(10, 10);
  HRGN visible = CreateRectRgn(2, 2, 8, 8);
  // Client (0,0) sits at surface (2,3), while the visible region is given in surface coordinates
  // and allows x and y from 2 to 7.
  HDC dc = GdiCreateSurfaceDC(surface, POINT{2, 3}, visible);
  DeleteObject(visible);  // the DC keeps its own copy
  HBRUSH red = CreateSolidBrush(kRed);
  // Reaches past the surface on every side, so only the visible region limits what is painted.
  RECT r = {-5, -5, 20, 20};
  FillRect(dc, &r, red);
  // Reads the surface memory directly as rows of 10 pixels of 32 bits, in surface coordinates
  // rather than client ones.
  auto px = [&](int x, int y) { return reinterpret_cast<const DWORD*>(surface->Bits())[y * 10 + x]; };
  EXPECT_EQ(px(2, 2), 0xFFFF0000u);  // surfaces are opaque
  EXPECT_EQ(px(7, 7), 0xFFFF0000u);
  EXPECT_EQ(px(8, 8), 0u);
  EXPECT_EQ(px(1, 2), 0u);
  // GetClipBox answers in client coordinates, so the right side is 8 - 2 = 6.
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0);   // surface x 2 is client x 0
  EXPECT_EQ(box.top, -1);   // surface y 2 is client y -1
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
  EXPECT_TRUE(GdiDeleteSurfaceDC(dc));
  DeleteObject(red);
}

TEST(Fill, SystemColourIndexBrushes) {
  CCanvas c(2, 2, RGB(0, 0, 0));
  RECT r = {0, 0, 2, 2};
  // A system colour can stand in for a brush handle as its index plus one, which keeps index 0
  // apart from a null handle.
  EXPECT_EQ(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>((uintptr_t)(15 + 1))), 1);  // button face
  EXPECT_EQ(c.At(0, 0), GdiDefaultSysColor(15));
  // The provider returns the same colour for whatever index it is asked, so the pixel shows that
  // the brush got its colour from the provider.
  GdiSetSysColorProvider([](int) -> COLORREF { return RGB(1, 2, 3); });
  FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>((uintptr_t)(5 + 1)));
  EXPECT_EQ(c.At(1, 1), RGB(1, 2, 3));
  GdiSetSysColorProvider(nullptr);
}

TEST(Lines, ClippedLongLinesMatchTheirVisiblePart) {
  // These lines start and end outside the 20 by 20 canvas. Cutting a line at the edge and stepping
  // anew from there could round differently, so the visible part is compared pixel by pixel with
  // the uncut line.
  struct Case {
    POINT a, b;
  } cases[] = {{{-57, -13}, {83, 29}}, {{90, -40}, {-30, 50}}, {{3, -70}, {8, 90}}, {{-100, 5}, {100, 6}}};
  for (const Case& k : cases) {
    // The whole line on a big canvas, and the same line on a small one that sees only part of it.
    CCanvas big(300, 300), small(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(big.dc(), pen);
    SelectObject(small.dc(), pen);
    // Moves the whole line onto the big canvas: (-57,-13) lands on device (83,127), and pixel (x,
    // y) of the small canvas matches (x + 140, y + 140) of the big one.
    SetViewportOrgEx(big.dc(), 140, 140, nullptr);
    MoveToEx(big.dc(), k.a.x, k.a.y, nullptr);
    LineTo(big.dc(), k.b.x, k.b.y);
    MoveToEx(small.dc(), k.a.x, k.a.y, nullptr);
    LineTo(small.dc(), k.b.x, k.b.y);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(small.At(x, y), big.At(x + 140, y + 140)) << x << "," << y;
    SelectObject(big.dc(), GetStockObject(BLACK_PEN));
    SelectObject(small.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  // Shapes far larger than the surface cost only their visible part.
  CCanvas c(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(c.dc(), pen);
  // The line has a slope of exactly 1 and passes through the origin, so it must hit every (i, i)
  // on the canvas.
  MoveToEx(c.dc(), -100000000, -100000000, nullptr);
  LineTo(c.dc(), 100000000, 100000000);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(c.At(i, i), kRed);
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
  // The ellipse is centred on (0,0) with a radius of 100000000, so the whole canvas is interior
  // and all 100 pixels turn black.
  Ellipse(c.dc(), -100000000, -100000000, 100000000, 100000000);
  EXPECT_EQ(c.Count(RGB(0, 0, 0)), 100);
  // The sides are 2000000000 long, which still fits a signed 32-bit integer.
  HRGN huge = CreateEllipticRgn(-1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_NE(huge, nullptr);
  DeleteObject(huge);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
}
