/*
 * Checks the per-pixel image operations: filling, alpha handling, premultiplying, flattening, row
 * copies and means. Tests build images through the fixture's Make, put known values in, run an
 * operation and read channels back by their offset in a stored row. 24- and 32-bit rows hold blue,
 * green, red and, at 32 bits, alpha bytes; 64-bit rows hold red, green, blue, alpha words; colour
 * arguments carry red in the low byte. Unsupported input has to come back as false, a null handle
 * or a fixed value such as -1.
 */
#include "DibConvert.h"
#include "DibOps.h"
#include "DibTestBase.h"

TEST_F(DibTest, FillByDepth) {
  CDIBHandle w = Make(3, 2, 64);
  ASSERT_TRUE(FillDIB(w, 0x0000FF, 65535));
  const uint16_t* p = reinterpret_cast<const uint16_t*>(w->GetScanLine(1));
  EXPECT_EQ(p[8], 65535);
  EXPECT_EQ(p[9], 0);
  EXPECT_EQ(p[11], 65535);
  // The 64-bit fill truncates after scaling: 33 gives 8480, one less than 33 * 257 = 8481.
  FillDIB(w, 33, 0);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(w->GetScanLine(0))[0], 8480);
  CDIBHandle b = Make(3, 2, 32);
  // The alpha argument is a 16-bit value even for 32-bit images, which keep its high byte: 0x80FF
  // is stored as 0x80.
  FillDIB(b, 0x332211, 0x80FF);
  EXPECT_EQ(b->GetScanLine(1)[8], 0x33);
  EXPECT_EQ(b->GetScanLine(1)[10], 0x11);
  EXPECT_EQ(b->GetScanLine(1)[11], 0x80);
  CDIBHandle g = Make(3, 2, 8);
  FillDIB(g, 0x77, 0);
  for (int i = 0; i < g->GetStride(); ++i) EXPECT_EQ(g->GetScanLine(1)[i], 0x77);  // padding too
  CDIBHandle c = Make(5, 3, 24);
  FillDIB(c, 0x030201, 0);
  EXPECT_EQ(c->GetScanLine(2)[12], 3);
  EXPECT_EQ(c->GetScanLine(2)[14], 1);
  CDIBHandle s = Make(2, 2, 16, nullptr, 0, TRUE);
  // Grey-16 pixels repeat the byte exactly, 2 * 257 = 514, unlike the 64-bit case above.
  FillDIB(s, 2, 0);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(s->GetScanLine(1))[1], 514);
  EXPECT_FALSE(FillDIB(Make(8, 1, 1), 1, 0));
  EXPECT_FALSE(FillDIB(CDIBHandle(), 1, 0));
}

TEST_F(DibTest, AlphaSetCopyExtractPut) {
  CDIBHandle b = Make(2, 2, 32), w = Make(2, 2, 64);
  struct Case {
    float alpha;
    int byte, word;
  } cases[] = {{1.5f, 255, 65535}, {-0.2f, 0, 0}, {0.5f, 127, 32767}};
  // Alpha is clamped to 0..1 and then truncated, not rounded: 0.5 * 255 = 127.5 gives 127. Index 7
  // is the alpha of pixel 1 in both layouts, counted in bytes or in words.
  for (const Case& c : cases) {
    SetDIBAlpha(b, c.alpha);
    SetDIBAlpha(w, c.alpha);
    EXPECT_EQ(b->GetScanLine(1)[7], c.byte);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(w->GetScanLine(1))[7], c.word);
  }
  EXPECT_FALSE(SetDIBAlpha(Make(2, 2, 24), 1));
  CDIBHandle b2 = Make(2, 2, 32);
  b->GetScanLine(0)[3] = 9;
  EXPECT_TRUE(CopyDIBAlpha(b, b2));
  EXPECT_EQ(b2->GetScanLine(0)[3], 9);
  // Depth and size must both match; alpha is not converted between 8 and 16 bits here.
  EXPECT_FALSE(CopyDIBAlpha(b, w));
  EXPECT_FALSE(CopyDIBAlpha(b, Make(3, 2, 32)));

  CDIBHandle plane = ExtractAlphaPlane(b);
  ASSERT_TRUE(plane.Get());
  EXPECT_EQ(plane->GetFormat(), 72);
  EXPECT_EQ(plane->GetScanLine(0)[0], 9);
  EXPECT_EQ(ExtractAlphaPlane(w)->GetFormat(), 80);
  EXPECT_TRUE(ExtractAlphaPlane(Make(2, 2, 24)).IsNull());

  CDIBHandle p16 = Make(2, 2, 16, nullptr, 0, TRUE);
  uint16_t* v = reinterpret_cast<uint16_t*>(p16->GetScanLine(0));
  v[0] = 65535;
  v[1] = 257;
  // PutAlphaPlane does convert between depths: 257 shrinks to 1 here, and 2 grows to 2 * 257 = 514
  // below.
  EXPECT_TRUE(PutAlphaPlane(p16, b));
  EXPECT_EQ(b->GetScanLine(0)[3], 255);
  EXPECT_EQ(b->GetScanLine(0)[7], 1);
  CDIBHandle p8 = Make(2, 2, 8);
  p8->GetScanLine(1)[1] = 2;
  EXPECT_TRUE(PutAlphaPlane(p8, w));
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(w->GetScanLine(1))[7], 514);
  EXPECT_FALSE(PutAlphaPlane(Make(2, 2, 24), b));
}

TEST_F(DibTest, PremultiplyAndBack) {
  CDIBHandle s = Make(4, 1, 32);
  BYTE px[16] = {100, 50, 10, 0, 200, 0, 0, 100, 255, 128, 64, 255, 3, 2, 1, 2};
  std::memcpy(s->GetScanLine(0), px, 16);
  // Zero alpha has no colour to recover, so the first pixel becomes black. In the second, 200 *
  // 255 / 100 = 510 exceeds a byte and is held at 255.
  CDIBHandle u = UnpremultiplyDIB(s);
  const BYTE* r = u->GetScanLine(0);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(r[4], 255);  // capped
  EXPECT_EQ(r[8], 255);
  CDIBHandle p = PremultiplyDIB(s);
  const BYTE* q = p->GetScanLine(0);
  EXPECT_EQ(q[4], int(200 * (100 / 255.0f)));
  EXPECT_EQ(q[7], 100);
  EXPECT_EQ(q[9], 128);
  // The last pixel's blue 3 at alpha 2 premultiplies to 3 * 2 / 255, truncated to 0, so dividing
  // again cannot bring it back.
  CDIBHandle back = UnpremultiplyDIB(p);
  EXPECT_NE(back->GetScanLine(0)[12], 3);  // small alpha loses precision both ways
  EXPECT_TRUE(PremultiplyDIB(Make(2, 2, 24)).IsNull());
  CDIBHandle w = Make(1, 1, 64);
  uint16_t wp[4] = {60000, 30000, 10, 32768};
  std::memcpy(w->GetScanLine(0), wp, 8);
  CDIBHandle wp2 = PremultiplyDIB(w);
  const uint16_t* wq = reinterpret_cast<const uint16_t*>(wp2->GetScanLine(0));
  EXPECT_EQ(wq[0], int(60000 * (32768 * (1.0f / 65535))));
  EXPECT_EQ(wq[3], 32768);
}

TEST_F(DibTest, FlattenOverBackground) {
  CDIBHandle s = Make(2, 1, 32);
  BYTE px[8] = {1, 2, 3, 0, 10, 20, 30, 255};
  std::memcpy(s->GetScanLine(0), px, 8);
  CDIBHandle f = FlattenBGRAOverColour(s, 0x0000FF);
  ASSERT_TRUE(f.Get());
  EXPECT_EQ(f->GetFormat(), 40);
  const BYTE* r = f->GetScanLine(0);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[2], 255);  // transparent shows red
  EXPECT_EQ(r[3], 10);
  EXPECT_EQ(r[5], 30);
  EXPECT_TRUE(FlattenBGRAOverColour(Make(2, 1, 24), 0).IsNull());
}

TEST_F(DibTest, CopyRows) {
  CDIBHandle s = Make(3, 4, 24), d = Make(3, 4, 24);
  Pattern(s);
  struct Case {
    int first, end, source;
    bool ok;
  } cases[] = {{1, 3, 2, true}, {2, 2, 0, true}, {-1, 2, 0, false}, {0, 5, 0, false}, {0, 3, 2, false}};
  for (const Case& c : cases) EXPECT_EQ(CopyDIBRows(s, d, c.first, c.end, c.source), c.ok);
  // Compared after the refused calls too, so those must not have written to rows 1 and 2. Nine
  // bytes leave out the padding.
  EXPECT_EQ(std::memcmp(d->GetScanLine(1), s->GetScanLine(2), 9), 0);
  EXPECT_EQ(std::memcmp(d->GetScanLine(2), s->GetScanLine(3), 9), 0);
}

TEST_F(DibTest, MeansAndLuminance) {
  CDIBHandle w = Make(4, 3, 64);
  uint16_t px[4] = {30000, 30000, 30000, 0};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) std::memcpy(w->GetScanLine(y) + 8 * x, px, 8);
  EXPECT_EQ(GetMeanLuminance64(w, CDIBHandle()), 30000);
  CDIBHandle mask = Make(4, 3, 8);
  FillDIB(mask, 0, 0);
  EXPECT_EQ(GetMeanLuminance64(w, mask), 0);
  mask->GetScanLine(0)[0] = 1;
  // Just one pixel is selected now, and the channels weigh the same: (0 + 30000 + 30000) / 3 =
  // 20000.
  reinterpret_cast<uint16_t*>(w->GetScanLine(0))[0] = 0;
  EXPECT_EQ(GetMeanLuminance64(w, mask), 20000);
  EXPECT_EQ(GetMeanLuminance64(Make(4, 3, 24), CDIBHandle()), -1);
  EXPECT_EQ(GetMeanLuminance64(w, Make(2, 2, 8)), -1);  // a smaller mask is refused

  CDIBHandle c = Make(3, 1, 24);
  BYTE row[9] = {0, 0, 0, 0, 0, 0, 6, 9, 255};
  std::memcpy(c->GetScanLine(0), row, 9);
  DWORD mean = GetMeanColour24(c);
  EXPECT_EQ(mean & 0xFF, 85u);
  EXPECT_EQ((mean >> 8) & 0xFF, 3u);
  EXPECT_EQ(mean >> 16, 2u);
  EXPECT_EQ(GetMeanLuminance24(c, CDIBHandle()), (0 + 0 + 90) / 3);
  EXPECT_EQ(GetMeanColour24(Make(3, 1, 32)), 0u);
}

TEST_F(DibTest, MeanLuminance24DoesNotOverflow) {
  // 3000 x 3000 white pixels: the signed 32-bit sum of the original overflows here.
  CDIBHandle c = Make(3000, 3000, 24);
  // 9,000,000 pixels * 255 = 2,295,000,000, above the signed 32-bit maximum of 2,147,483,647.
  FillDIB(c, 0xFFFFFF, 0);
  EXPECT_EQ(GetMeanLuminance24(c, CDIBHandle()), 255);
}
