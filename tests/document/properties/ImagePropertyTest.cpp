/*
 * Checks the image attributes of a clip as plain data, without a document: opacity, blend mode,
 * rotation, matrix with the canvas size it was made for, and internal zoom and offset. The tests
 * follow these values through their setters, the two ways of copying, the rescaling of the matrix
 * to another canvas, and a JSON round trip. Defaults of a new object and values read from absent
 * JSON members are different things here.
 */
#include <gtest/gtest.h>

#include "ImageProperty.h"

namespace {

TEST(ImageProperty, Defaults) {
  CImageProperty p;
  EXPECT_EQ(p.GetOpacity(), 100);
  EXPECT_EQ(p.GetBlendMode(), 0);
  EXPECT_EQ(p.GetRotationData().GetAngle(), 0.0f);
  EXPECT_TRUE(p.GetMatrix() == CImageMatrix{});
  EXPECT_EQ(p.GetMatrixSize().cx, 0);
  int32_t num = 0, den = 0;
  p.GetInternalZoom(num, den);
  EXPECT_EQ(num, 1);
  EXPECT_EQ(den, 1);
  EXPECT_EQ(p.GetInternalOffset().x, 0);
}

// Angles are clamped to -180 to 180, not wrapped: -720 becomes -180, although it is the same
// rotation as 0.
TEST(ImageProperty, AngleIsClamped) {
  struct Row {
    float in, out;
  };
  CImageProperty p;
  for (const Row& r : {Row{200, 180}, Row{-720, -180}, Row{-180, -180}, Row{45.5f, 45.5f}}) {
    p.GetRotationData().SetAngle(r.in);
    EXPECT_EQ(p.GetRotationData().GetAngle(), r.out) << r.in;
  }
}

TEST(ImageProperty, MatrixForCanvasAndStoredSize) {
  CImageProperty p;
  const CImageMatrix m{2, 0, 0, 2, 10, 20};
  p.SetMatrix(m, 1920, 1080);
  struct Row {
    int w, h;
    CImageMatrix want;
  };
  const Row rows[] = {{960, 540, {4, 0, 0, 4, 10, 20}}, {960, 1080, m}, {0, 0, m}, {1920, 540, m}, {3840, 4320, {0.5f, 0, 0, 0.5f, 10, 20}}};
  // The linear part is multiplied by the smaller of stored width / width and stored height /
  // height, while the offsets stay. For 3840 x 4320 the ratios are 0.5 and 0.25, so 2 becomes 0.5.
  // For 960 x 1080 they are 2 and 1, so nothing changes. A zero canvas returns the matrix as it
  // is.
  for (const Row& r : rows) EXPECT_TRUE(p.GetMatrixForCanvas(r.w, r.h) == r.want) << r.w << "x" << r.h;
  // A size with a zero in it does not replace the stored one, even if the other side is given, as
  // with 640 x 0 below.
  p.SetMatrix(CImageMatrix{}, 0, 0);
  EXPECT_EQ(p.GetMatrixSize().cx, 1920);
  p.SetMatrix(CImageMatrix{}, 640, 0);
  EXPECT_EQ(p.GetMatrixSize().cx, 1920);
  CImageProperty unsized;
  unsized.SetMatrix(m, 0, 0);
  // With no stored size there is no ratio to scale by.
  EXPECT_TRUE(unsized.GetMatrixForCanvas(960, 540) == m);
}

TEST(ImageProperty, CopyingAppearanceAndEverything) {
  CImageProperty source;
  source.SetOpacity(40);
  source.SetBlendMode(7);
  source.GetRotationData().SetAngle(30);
  source.SetMatrix(CImageMatrix{3, 0, 0, 3, 1, 1}, 100, 50);
  source.SetInternalZoom(2, 3);
  CImageProperty target;
  // A null source leaves the target untouched.
  target.CopyAppearance(nullptr);
  EXPECT_EQ(target.GetOpacity(), 100);
  target.CopyAppearance(&source);
  EXPECT_EQ(target.GetOpacity(), 40);
  EXPECT_EQ(target.GetBlendMode(), 7);
  EXPECT_EQ(target.GetRotationData().GetAngle(), 30.0f);
  // The matrix belongs to the placement and stays behind. Assign, below, copies it together with
  // its size and the zoom.
  EXPECT_TRUE(target.GetMatrix() == CImageMatrix{});
  CImageProperty all;
  all.Assign(source);
  EXPECT_TRUE(all.GetMatrix() == source.GetMatrix());
  EXPECT_EQ(all.GetMatrixSize().cy, 50);
  int32_t num = 0, den = 0;
  all.GetInternalZoom(num, den);
  // Checks both parts at once: 2 * 10 + 3.
  EXPECT_EQ(num * 10 + den, 23);
}

TEST(ImageProperty, JsonRoundTripAndAbsentMembers) {
  CImageProperty p;
  p.SetOpacity(55);
  p.SetBlendMode(21);
  p.GetRotationData().SetAngle(-12.25f);
  p.SetMatrix(CImageMatrix{0.1f, 0.2f, -0.3f, 1.7f, 12.5f, -8.125f}, 640, 360);
  p.SetInternalZoom(3, 4);
  p.SetInternalOffset(-5, 9);
  Json::Value element(Json::objectValue);
  p.WriteJson(element);
  ASSERT_TRUE(element.isMember("attributesImage"));
  // Through text, as a project file is.
  Json::Value reread;
  Json::Reader().parse(Json::StyledWriter().write(element), reread);
  CImageProperty q;
  // WriteJson adds a named member to the element it is given, whereas ReadJson expects that inner
  // object itself.
  q.ReadJson(reread["attributesImage"]);
  EXPECT_EQ(q.GetOpacity(), 55);
  EXPECT_EQ(q.GetBlendMode(), 21);
  EXPECT_EQ(q.GetRotationData().GetAngle(), -12.25f);
  // Exact equality: values such as 0.1f must survive the trip through decimal text without loss.
  EXPECT_TRUE(q.GetMatrix() == p.GetMatrix());
  EXPECT_EQ(q.GetMatrixSize().cy, 360);
  EXPECT_EQ(q.GetInternalOffset().x, -5);

  Json::Value partial(Json::objectValue);
  partial["opacity"] = 50;
  partial["rotation"] = 270.0;
  CImageProperty r;
  r.ReadJson(partial);
  EXPECT_EQ(r.GetOpacity(), 50);
  EXPECT_EQ(r.GetBlendMode(), 0);
  // Loaded angles are clamped too, 270 to 180.
  EXPECT_EQ(r.GetRotationData().GetAngle(), 180.0f);
  // Absent members read as zero, not as the constructor's defaults: the matrix is not the identity
  // and the zoom is 0 / 0 instead of 1 / 1.
  EXPECT_TRUE(r.GetMatrix() == (CImageMatrix{0, 0, 0, 0, 0, 0}));
  // Starts at 1 so that the zeros below must come from the call.
  int32_t num = 1, den = 1;
  r.GetInternalZoom(num, den);
  EXPECT_EQ(num, 0);
  EXPECT_EQ(den, 0);
}

}  // namespace
