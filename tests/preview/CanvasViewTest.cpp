#include <cmath>

#include "CanvasViewFixture.h"
#include "MXImageAligner.h"
#include "SkinTables.h"

namespace {

class CPointsAlignee : public CMXImageAlignee {
 public:
  CPointsAlignee(int32_t id, std::vector<MXLayerPoint> points) : m_id(id), m_points(std::move(points)) {}
  int32_t GetAlignId() const override { return m_id; }
  std::vector<MXLayerPoint> GetAlignPoints() const override { return m_points; }

 private:
  int32_t m_id;
  std::vector<MXLayerPoint> m_points;
};

}  // namespace

TEST(ImageAligner, SnapOffsetsAndGuides) {
  CMXImageAligner aligner;
  MXLayerPoint offset{5, 5};
  EXPECT_FALSE(aligner.ComputeSnapOffset({{100, 100}}, offset, -1)) << "no alignees";
  EXPECT_EQ(offset.x, 0.0f);

  CPointsAlignee self(7, {{100, 100}});
  CPointsAlignee far(1, {{200, 500}});
  CPointsAlignee near(2, {{205, 503}});
  aligner.AddAlignee(&self);
  aligner.AddAlignee(&far);
  aligner.AddAlignee(&near);
  std::vector<AlignmentGuide> guides;
  EXPECT_FALSE(aligner.FindGuides({{100, 100}}, guides, 7)) << "the moving picture never snaps to itself";

  struct Case {
    MXLayerPoint moving;
    bool snaps;
    MXLayerPoint offset;
  } cases[] = {
      {{190, 0}, true, {10, 0}},      // 10 px left of a column snaps
      {{189, 0}, false, {0, 0}},      // 11 px does not
      {{199.9f, 490}, true, {1, 10}}, // truncated before comparing; the first alignee wins over the nearer one
      {{0, 510.5f}, true, {0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.moving.x << "," << c.moving.y);
    EXPECT_EQ(aligner.ComputeSnapOffset({c.moving}, offset, 7), c.snaps);
    EXPECT_EQ(offset.x, c.offset.x);
    EXPECT_EQ(offset.y, c.offset.y);
  }

  // One moving point on both a row and a column: one guide of each kind; two targets on one row
  // give one horizontal guide.
  CMXImageAligner rows;
  CPointsAlignee a(1, {{50, 20}, {80, 20}}), b(2, {{90, 20}});
  rows.AddAlignee(&a);
  rows.AddAlignee(&b);
  ASSERT_TRUE(rows.FindGuides({{50.4f, 20.9f}}, guides, -1));
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_EQ(guides[0].horizontal, 1);
  EXPECT_EQ(guides[1].horizontal, 0);
  EXPECT_EQ(guides[1].targetPoint.x, 50.0f);
}

TEST(ImageAligner, KeepsTheLayersItListsAlive) {
  CMXMultiLayerManager stack;
  stack.AddGroup(0);
  CMXLayerDesc desc;
  desc.elementId = 5;
  stack.AddLayer(desc, 0, 1);
  CMXImageAligner aligner;
  aligner.AddAlignee(stack.GetLayer(MakeLayerId(0, 0)));
  stack.GetLayer(MakeLayerId(0, 0))->SetAlignPoints({{30, 40}});
  stack.Clear();  // a rebuild drops the stack's layers while the tool still lists them
  MXLayerPoint offset;
  EXPECT_TRUE(aligner.ComputeSnapOffset({{25, 45}}, offset, -1));
  EXPECT_EQ(offset.x, 5.0f);
  EXPECT_EQ(offset.y, -5.0f);
}

TEST(LayerViewGeometry, DisplayAreaAndScrollAtZoom) {
  CTestAppContext app;
  auto settings = std::make_shared<CCanvasDimensionSettings>(1920, 1080);
  app.SetValue(AppCanvasSettingsSource, [settings] { return settings; });
  CWnd frame;
  frame.CreateEx(0, AfxRegisterWndClass(0), u"geometry", WS_POPUP, CRect(0, 0, 1100, 700), nullptr, 0);
  CMXLayerView view;
  view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1004, 604), &frame, 1);
  struct Case {
    int num;
    RECT area;
    MXIntPoint scroll;
  } cases[] = {
      {10000, {-460, -240, 1460, 840}, {460, 240}},
      {5000, {20, 30, 980, 570}, {-20, -30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    view.SetZoom(c.num, 10000);
    view.CenterOnCanvas();
    const RECT r = view.GetDisplayAreaRect();
    EXPECT_EQ(r.left, c.area.left);
    EXPECT_EQ(r.top, c.area.top);
    EXPECT_EQ(r.right, c.area.right);
    EXPECT_EQ(r.bottom, c.area.bottom);
    EXPECT_EQ(view.GetScroll(), c.scroll);
    const MXLayerPoint corner = view.CanvasToClient(MXLayerPoint{0, 0});
    EXPECT_EQ(corner.x, static_cast<float>(c.area.left)) << "the conversions agree with the painted area";
    EXPECT_EQ(view.ClientToCanvas(MXIntPoint{c.area.right, c.area.bottom}), (MXIntPoint{1920, 1080}));
  }
  // A zoom of 0 (a pane too small to fit) maps nothing and divides nothing by 0.
  view.SetZoom(0, 10000);
  EXPECT_EQ(view.ClientToCanvas(MXIntPoint{100, 100}), (MXIntPoint{0, 0}));
  EXPECT_EQ(view.ClientToCanvasDistance(MXLayerPoint{5, 5}).x, 0.0f);
  view.SetZoom(5000, 10000);
  EXPECT_EQ(view.GetDisplayAreaRect().left, 20);
  view.DestroyWindow();
  frame.DestroyWindow();
}

TEST_F(CanvasViewTest, PaintsTheComposedPictureWithSurroundBorderAndToolOverlay) {
  const COLORREF surround = SkinColorAt(20);
  EXPECT_TRUE(Near(Pixel(3, 3), surround, 30)) << std::hex << Pixel(3, 3);
  EXPECT_TRUE(Near(Pixel(30, 30), kBackground)) << std::hex << Pixel(30, 30);
  EXPECT_TRUE(Near(Pixel(150, 100), kRed)) << std::hex << Pixel(150, 100);
  EXPECT_TRUE(Near(Pixel(310, 210), kBlue)) << std::hex << Pixel(310, 210);
  EXPECT_TRUE(Near(Pixel(10, 150), SkinColorAt(22), 30)) << "the border: " << std::hex << Pixel(10, 150);
  EXPECT_TRUE(Near(Pixel(150, 60), kRed)) << "no outline while nothing is selected";

  Select(m_a);
  EXPECT_TRUE(Near(Pixel(100, 60), RGB(0x8E, 0x8E, 0x8E), 20)) << "outline: " << std::hex << Pixel(100, 60);
  EXPECT_TRUE(Near(Pixel(60, 60), RGB(0x37, 0x71, 0xC7), 20)) << "corner handle: " << std::hex << Pixel(60, 60);
  EXPECT_TRUE(Near(Pixel(160, 110), RGB(0x37, 0x71, 0xC7), 20)) << "edge handle: " << std::hex << Pixel(160, 110);

  // Mid-drag of the body, with the picture's top edge snapped to the display area's top: the
  // horizontal guide runs across the view.
  Drag(150, 100, 150, 56, true);
  Paint();
  EXPECT_NEAR(Corner(0).y, 10.0f, 0.01f);
  // The guide is a one-pixel antialiased line on a row boundary: half of it on each of two rows.
  const DWORD guide = Pixel(5, 10), off = Pixel(5, 30);
  EXPECT_GT(guide & 0xFF, ((guide >> 16) & 0xFF) + 40) << "guide: " << std::hex << guide;
  EXPECT_GT(guide & 0xFF, (off & 0xFF) + 40) << "the surround below it: " << std::hex << off;
  Release(150, 56);
  EXPECT_EQ(m_document.steps.size(), 1u);
}
