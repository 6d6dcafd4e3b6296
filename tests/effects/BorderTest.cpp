#include "Border.h"
#include "EffectsTestBase.h"

class BorderTest : public EffectsTest {
 protected:
  // Canvas pixel from the top-left, B, G, R (and A).
  static std::vector<int> At(const CDIBHandle& h, int x, int y) {
    const BYTE* p = Pixel(h, x, h->GetHeight() - 1 - y);
    return std::vector<int>(p, p + h->GetBitCount() / 8);
  }
  CBorderParams Frame(int style) {
    CBorderParams p;
    p.colour = 0x0000FF;  // red
    p.top = p.bottom = p.left = p.right = 100;  // 11 pixels on a 400 x 300 picture
    p.edgeWidth = 2;                            // 2 pixels
    p.style = style;
    return p;
  }
  CDIBHandle Picture400(int bits, int alpha = 255) {
    CDIBHandle h = Make(400, 300, bits);
    Fill(h, bits == 32 ? std::vector<int>{10, 200, 30, alpha} : std::vector<int>{10, 200, 30});
    return h;
  }
};

TEST_F(BorderTest, PlainFrameAtKnownPixels) {
  EXPECT_DOUBLE_EQ(Lerp(2.0, 6.0, 0.25), 3.0);
  CBorder border;
  CBorderParams p = Frame(0);
  CDIBHandle out = Apply(border, Picture400(24), p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetWidth(), 422);
  EXPECT_EQ(out->GetHeight(), 322);
  EXPECT_EQ(At(out, 2, 2), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(At(out, 420, 319), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(At(out, 211, 161), (std::vector<int>{10, 200, 30}));
  // The picture's edge is soft: its outermost pixel mixes picture and border.
  const std::vector<int> edge = At(out, 11, 161);
  EXPECT_GT(edge[2], 30);
  EXPECT_LT(edge[2], 255);
  // An edge width leaving no inner rectangle hides the picture.
  p.edgeWidth = 130;
  EXPECT_EQ(At(Apply(border, Picture400(24), p), 211, 161), (std::vector<int>{0, 0, 255}));
}

TEST_F(BorderTest, DropShadowFallsBelowAtAngle90) {
  CBorder border;
  CBorderParams p = Frame(1);
  p.top = p.bottom = 200;  // 23 pixels
  p.shadowSoftness = 5;    // 3 pixels
  p.shadowOpacity = 80;
  p.angle = 90;
  p.depth = 0.3;  // 10 pixels
  CDIBHandle out = Apply(border, Picture400(24), p);
  ASSERT_FALSE(out.IsNull());
  const int bottom = 23 + 300;  // first canvas row below the picture
  EXPECT_LT(At(out, 211, bottom + 5)[2], 150);                     // in the shadow
  EXPECT_EQ(At(out, 211, 23 - 8), (std::vector<int>{0, 0, 255}));  // none above
  EXPECT_EQ(At(out, 211, 161), (std::vector<int>{10, 200, 30}));
}

TEST_F(BorderTest, BevelRimAndOpaqueBorderOf32BitPictures) {
  CBorder border;
  CBorderParams p = Frame(2);
  p.bevelSize = 30;  // 9 pixels
  p.embossDepth = 20;
  p.angle = 225;
  p.depth = 0.3;
  p.colorize = 1;
  CDIBHandle out = Apply(border, Picture400(32, 100), p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetBitCount(), 32);
  EXPECT_EQ(At(out, 211, 161), (std::vector<int>{10, 200, 30, 100}));  // picture keeps its alpha
  EXPECT_EQ(At(out, 2, 2)[3], 255);                                    // opaque border
  const std::vector<int> rim = At(out, 13, 161);                       // inside the picture, on the rim
  EXPECT_NE(std::vector<int>(rim.begin(), rim.begin() + 3), (std::vector<int>{10, 200, 30}));
}

TEST_F(BorderTest, TexturesTileAndCachesServeOnlyTheirImageSize) {
  CDIBHandle texture = Make(30, 20, 24);
  Pattern(texture, 9);
  CBorder border;
  CBorderParams p = Frame(0);
  p.textureMode = 1;
  p.texture = texture;
  p.textureReferenceWidth = 400;
  p.textureReferenceHeight = 150;  // only the width ratio counts
  CDIBHandle out = Apply(border, Picture400(24), p);
  ASSERT_FALSE(out.IsNull());
  for (auto [x, y] : {std::pair{3, 4}, std::pair{65, 7}, std::pair{400, 315}}) {
    const BYTE* t = Pixel(texture, x % 30, 19 - y % 20);
    EXPECT_EQ(At(out, x, y), (std::vector<int>{t[0], t[1], t[2]})) << x << "," << y;
  }
  EXPECT_GT(border.GetMasksBuilt(), 0);
  Apply(border, Picture400(24), p);
  EXPECT_EQ(border.GetMasksBuilt(), 0);  // every mask from its cache
  CDIBHandle small = Make(200, 150, 24);
  Fill(small, {10, 200, 30});
  CDIBHandle framed = Apply(border, small, p);
  ASSERT_FALSE(framed.IsNull());
  EXPECT_GT(border.GetMasksBuilt(), 0);  // another size: masks of its own
  EXPECT_EQ(At(framed, framed->GetWidth() / 2, framed->GetHeight() / 2), (std::vector<int>{10, 200, 30}));
  // The same on any number of threads (the sub-filters run teams of their own).
  for (int style : {1, 2}) {
    CBorderParams q = Frame(style);
    q.shadowSoftness = 5;
    q.shadowOpacity = 60;
    q.bevelSize = 20;
    q.depth = 0.4;
    CDIBHandle picture = Make(260, 256, 24);
    Picture(picture);
    ExpectSameOnAnyThreads([&] {
      CBorder b;
      return Apply(b, picture, q);
    });
  }
}
