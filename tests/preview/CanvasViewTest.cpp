/*
 * Checks the snapping arithmetic and the view's coordinate conversions on objects made inside the
 * tests, then drives a complete canvas view with simulated mouse and keyboard input. The fixture
 * tests mix two coordinate systems: mouse points and sampled pixels are client coordinates, while
 * outlines are canvas coordinates, which are 10 smaller on both axes until the view is panned.
 * Select resets the tool and lists the pictures to snap to, so it has to run after a placement is
 * written straight to the stack and before the tool's outline is used. Edits are judged by the
 * outline, the stack's stored placement and the steps the document recorded.
 */
#include <cmath>

#include "CanvasViewFixture.h"
#include "MXImageAligner.h"
#include "SkinTables.h"

namespace {

// Supplies a fixed list of points under a chosen id, so that rows and columns can be placed freely
// without a layer or a view.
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
  // Starts away from zero so that the check after the failed call shows that the offset is
  // cleared, not merely left alone.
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
  // The moving point lies exactly on the alignee with id 7, and the last argument excludes that
  // id. The other two are at least 100 px away, so nothing is found.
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
  // The third point truncates to 199, so its offset is 1 and not 0.1. The last truncates to 510:
  // row 503 is only 7 away, yet the result is -10 to row 500, because that alignee was added
  // first.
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
  // The point truncates to (50, 20): column 50 matches one target, and row 20 matches three
  // targets in two alignees. The assertions stop the test here if the guides indexed below do not
  // exist.
  ASSERT_TRUE(rows.FindGuides({{50.4f, 20.9f}}, guides, -1));
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_EQ(guides[0].horizontal, 1);
  EXPECT_EQ(guides[1].horizontal, 0);
  // The guide carries the target's own coordinate, 50, and not the moving point's 50.4.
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
  // The points are set after the layer was listed, so the snap below also shows that the aligner
  // asks for them when it computes and not when the layer is added.
  stack.GetLayer(MakeLayerId(0, 0))->SetAlignPoints({{30, 40}});
  stack.Clear();  // a rebuild drops the stack's layers while the tool still lists them
  MXLayerPoint offset;
  // 30 - 25 gives 5 and 40 - 45 gives -5, both within the 10 px reach.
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
  // The client edge takes 2 px a side, which leaves 1000 x 600 client pixels for the figures
  // below.
  view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1004, 604), &frame, 1);
  struct Case {
    int num;
    RECT area;
    MXIntPoint scroll;
  } cases[] = {
      {10000, {-460, -240, 1460, 840}, {460, 240}},
      {5000, {20, 30, 980, 570}, {-20, -30}},
  };
  // The area is centred and the scroll is its top-left negated. At 100 %, (1000 - 1920) / 2 = -460
  // and (600 - 1080) / 2 = -240. At 50 % the area is 960 x 540, which leaves margins of 20 and 30.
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
    // The way back, at the far corner: at 50 %, (980 - 20) / 0.5 = 1920 and (570 - 30) / 0.5 =
    // 1080.
    EXPECT_EQ(view.ClientToCanvas(MXIntPoint{c.area.right, c.area.bottom}), (MXIntPoint{1920, 1080}));
  }
  // A zoom of 0 (a pane too small to fit) maps nothing and divides nothing by 0.
  view.SetZoom(0, 10000);
  EXPECT_EQ(view.ClientToCanvas(MXIntPoint{100, 100}), (MXIntPoint{0, 0}));
  EXPECT_EQ(view.ClientToCanvasDistance(MXLayerPoint{5, 5}).x, 0.0f);
  // Without another CenterOnCanvas the area returns to its earlier place, so the zoom of 0 did not
  // spoil the scroll.
  view.SetZoom(5000, 10000);
  EXPECT_EQ(view.GetDisplayAreaRect().left, 20);
  view.DestroyWindow();
  frame.DestroyWindow();
}

TEST_F(CanvasViewTest, PaintsTheComposedPictureWithSurroundBorderAndToolOverlay) {
  // Client (3, 3) lies in the 10 px margin outside the display area. The samples after it are
  // canvas points: (20, 20) is bare background, (140, 90) is in A alone and (270, 170) in B alone.
  const COLORREF surround = SkinColorAt(20);
  EXPECT_TRUE(Near(Pixel(3, 3), surround, 30)) << std::hex << Pixel(3, 3);
  EXPECT_TRUE(Near(Pixel(30, 30), kBackground)) << std::hex << Pixel(30, 30);
  EXPECT_TRUE(Near(Pixel(150, 100), kRed)) << std::hex << Pixel(150, 100);
  EXPECT_TRUE(Near(Pixel(280, 180), kBlue)) << std::hex << Pixel(280, 180);
  EXPECT_TRUE(Near(Pixel(10, 150), SkinColorAt(22), 30)) << "the border: " << std::hex << Pixel(10, 150);
  EXPECT_TRUE(Near(Pixel(150, 60), kRed)) << "no outline while nothing is selected";

  Select(m_a);
  // On A's top edge, between the corner at x = 60 and the edge's middle at x = 160, so that no
  // handle covers the line.
  EXPECT_TRUE(Near(Pixel(100, 60), RGB(0x8E, 0x8E, 0x8E), 20)) << "outline: " << std::hex << Pixel(100, 60);
  EXPECT_TRUE(Near(Pixel(60, 60), RGB(0x37, 0x71, 0xC7), 20)) << "corner handle: " << std::hex << Pixel(60, 60);
  EXPECT_TRUE(Near(Pixel(160, 110), RGB(0x37, 0x71, 0xC7), 20)) << "edge handle: " << std::hex << Pixel(160, 110);

  // Mid-drag of the body, with the picture's top edge snapped to the display area's top: the
  // horizontal guide runs across the view.
  Drag(150, 100, 150, 56, true);
  // The button is still down, since Drag with paintMidway returns before its MouseUp. Moving up 44
  // px would put the top edge at canvas 6, which snaps to 0, client 10.
  Paint();
  EXPECT_NEAR(Corner(0).y, 10.0f, 0.01f);
  // The guide is a one-pixel antialiased line on a row boundary: half of it on each of two rows.
  const DWORD guide = Pixel(5, 10), off = Pixel(5, 30);
  // Both samples are at x = 5, left of the display area, so the line is compared with plain
  // surround. Blue must exceed red by a margin, as a half-covered pixel has no exact colour to
  // test.
  EXPECT_GT(guide & 0xFF, ((guide >> 16) & 0xFF) + 40) << "guide: " << std::hex << guide;
  EXPECT_GT(guide & 0xFF, (off & 0xFF) + 40) << "the surround below it: " << std::hex << off;
  Release(150, 56);
  EXPECT_EQ(m_document.steps.size(), 1u);
}

TEST_F(CanvasViewTest, OutlineFollowsTheLayerAtAnyAngle) {
  Select(m_a);
  const MXLayerPoint* q = Tool()->GetQuad();
  EXPECT_EQ(q[0].x, 50.0f);
  EXPECT_EQ(q[0].y, 50.0f);
  EXPECT_EQ(q[2].x, 250.0f);
  EXPECT_EQ(q[2].y, 150.0f);
  EXPECT_EQ(Tool()->GetAngle(), 0.0f);
  // Canvas (150, 20) is above the unturned picture. After a quarter turn A covers x 100 to 200 and
  // y 0 to 200, and the same pixel is expected red further down.
  EXPECT_TRUE(Near(Pixel(160, 30), kBackground));

  struct Case {
    float angle;
    MXLayerPoint corner0;
  } cases[] = {
      {90.0f, {200.0f, 0.0f}},  // a clockwise quarter turn: corner 0 lies top-right
      {30.0f, {150.0f - 100.0f * std::cos(0.5235988f) + 50.0f * std::sin(0.5235988f),
               100.0f - 100.0f * std::sin(0.5235988f) - 50.0f * std::cos(0.5235988f)}},
  };
  // Corner 0 is (-100, -50) from the centre (150, 100). A clockwise turn with y downwards maps (x,
  // y) to (x cos - y sin, x sin + y cos): at 90 degrees that is (50, -100), so the corner lands on
  // (200, 0). The 0.5235988 in the second case is 30 degrees in radians.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Tool()->SetAngle(c.angle, 0);
    EXPECT_NEAR(Tool()->GetQuad()[0].x, c.corner0.x, 0.05f);
    EXPECT_NEAR(Tool()->GetQuad()[0].y, c.corner0.y, 0.05f);
    // The tool reads the placement it wrote back into the same outline.
    Tool()->Reset();
    EXPECT_NEAR(Tool()->GetAngle(), c.angle, 0.01f);
    EXPECT_NEAR(Tool()->GetQuad()[0].x, c.corner0.x, 0.05f);
    EXPECT_NEAR(Tool()->GetQuad()[0].y, c.corner0.y, 0.05f);
    // Corner 2 mirrors corner 0 through the centre, so their x values add up to 2 * 150 = 300.
    EXPECT_NEAR(Tool()->GetQuad()[2].x, 300.0f - c.corner0.x, 0.05f) << "turned about the centre";
    EXPECT_EQ(m_stack->GetLayerRotation(m_a), c.angle);
    Paint();
  }
  // The loop ended at 30 degrees; the pixel and cursor checks need the quarter turn.
  Tool()->SetAngle(90.0f, 0);
  Paint();
  EXPECT_TRUE(Near(Pixel(160, 30), kRed)) << "the picture is drawn turned: " << std::hex << Pixel(160, 30);
  Move(210, 10);  // corner 0's handle
  EXPECT_EQ(Tool()->GetHitKind(), CMXMoveTool::TopLeft);
  // The handle keeps its name, top-left, but now sits at the top right of the screen, so the
  // cursor must show the other diagonal.
  EXPECT_EQ(Tool()->GetCursorId(), IDC_SIZENESW);
  EXPECT_TRUE(m_document.steps.empty()) << "live changes record nothing";
}

TEST_F(CanvasViewTest, HitTestsHandlesBodyAndRotationHandle) {
  Select(m_a);
  struct Case {
    int x, y, kind;
    LPCWSTR cursor;
  } cases[] = {
      {60, 60, CMXMoveTool::TopLeft, IDC_SIZENWSE},     // exactly on the corner
      {63, 63, CMXMoveTool::TopLeft, IDC_SIZENWSE},     // 3 px inside
      {65, 65, CMXMoveTool::Body, IDC_SIZEALL},         // 5 px inside
      {160, 60, CMXMoveTool::TopEdge, IDC_SIZENS},
      {260, 110, CMXMoveTool::RightEdge, IDC_SIZEWE},
      {260, 160, CMXMoveTool::BottomRight, IDC_SIZENWSE},
      {120, 130, CMXMoveTool::Body, IDC_SIZEALL},
      {196, 110, CMXMoveTool::Rotation, MAKEINTRESOURCEW(203)},  // within 7 px of the knob
      {30, 30, CMXMoveTool::Nothing, IDC_ARROW},
  };
  // HitTest is asked directly first; the real mouse move then checks that the tool stores the same
  // kind and picks the cursor from it. The knob's centre is at client (190, 110), so (196, 110) is
  // 6 px from it.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(Tool()->HitTest(CPoint(c.x, c.y)), c.kind);
    Move(c.x, c.y);
    EXPECT_EQ(Tool()->GetHitKind(), c.kind);
    EXPECT_EQ(Tool()->GetCursorId(), c.cursor);
  }
  // The layers: the top-most picture under the point, never the caption above them.
  EXPECT_EQ(m_view->HitTestLayer(CPoint(230, 130)), m_b);
  EXPECT_EQ(m_view->HitTestLayer(CPoint(100, 100)), m_a);
  // MakeLayerId(-1, -1) is the answer for no layer. The next point, canvas (49, 49), is one pixel
  // outside A's corner and still finds A.
  EXPECT_EQ(m_view->HitTestLayer(CPoint(30, 30)), MakeLayerId(-1, -1));
  EXPECT_EQ(m_view->HitTestLayer(CPoint(59, 59)), m_a) << "a point just beside the picture counts";
}

TEST_F(CanvasViewTest, ClicksSelectTheTopPictureKeepTheSelectionOrClearIt) {
  Press(100, 100);  // A alone
  Release(100, 100);
  // The handler receives element ids, 11 for A and 12 for B, and not layer ids.
  ASSERT_EQ(m_selections, (std::vector<int32_t>{11}));
  EXPECT_TRUE(m_stack->GetLayer(m_a)->IsSelected());
  Select(m_a);
  Press(230, 130);  // inside A, where B lies above it
  Release(230, 130);
  EXPECT_EQ(m_selections.back(), 12);
  EXPECT_TRUE(m_stack->GetLayer(m_b)->IsSelected());
  EXPECT_FALSE(m_stack->GetLayer(m_a)->IsSelected());
  Select(m_b);
  Press(230, 130);  // inside B, only A below: kept
  Release(230, 130);
  // The click on the selected picture did not call the handler again, so the count is still two.
  EXPECT_EQ(m_selections.size(), 2u);
  // The flag is the handler's return value. The handler is called with -1 even when it refuses;
  // only the change of selection depends on its answer.
  m_acceptSelection = false;
  Press(30, 250);  // empty area, refused by the document: nothing changes
  Release(30, 250);
  EXPECT_EQ(m_selections.back(), -1);
  EXPECT_TRUE(m_stack->GetLayer(m_b)->IsSelected());
  m_acceptSelection = true;
  // The same click again, now accepted, clears the selection, so the refusal alone had kept B
  // selected.
  Press(30, 250);
  Release(30, 250);
  EXPECT_FALSE(m_stack->GetLayer(m_b)->IsSelected());
  MSG msg;
  // Both filter bounds name the one message, so other traffic in the queue does not matter, and
  // PM_NOREMOVE only looks.
  EXPECT_FALSE(::PeekMessageW(&msg, m_frame.m_hWnd, WM_MX_LAYER_SELECTED, WM_MX_LAYER_SELECTED, PM_NOREMOVE))
      << "the parent got its notifications";
  EXPECT_TRUE(m_document.steps.empty()) << "clicks are no edits";
}

TEST_F(CanvasViewTest, ResizeDragsKeepTheRatioUnlessShiftAndEndInOneStep) {
  struct Case {
    const char* name;
    int fromX, fromY, dx, dy;
    bool shift;
    int corner;
    MXLayerPoint at;
  } cases[] = {
      {"top-left, ratio", 60, 60, -40, -10, false, 0, {10, 30}},
      {"top-left, shift", 60, 60, -40, -10, true, 0, {10, 40}},
      {"top-right, ratio", 260, 60, 40, 10, false, 1, {290, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts A back at (50, 50) for each case. The matrix counts y up from the area's bottom: 300 -
    // 50 - 100 = 150.
    m_stack->SetLayerMatrix(m_a, MXLayerMatrix(1, 0, 0, 1, 50, 150));
    Select(m_a);
    const size_t before = m_document.steps.size();
    CUserTestDriver::KeyDown(VK_CONTROL);  // no snapping: the arithmetic alone
    if (c.shift) CUserTestDriver::KeyDown(VK_SHIFT);
    // With the ratio kept, the width decides: 40 px wider makes 240, so the height becomes 120 and
    // the top edge goes from 50 to 30, even in the third case, where the pointer moves down. With
    // Shift the corner follows the pointer to (10, 40).
    Drag(c.fromX, c.fromY, c.fromX + c.dx, c.fromY + c.dy);
    if (c.shift) CUserTestDriver::KeyUp(VK_SHIFT);
    CUserTestDriver::KeyUp(VK_CONTROL);
    EXPECT_NEAR(Tool()->GetQuad()[c.corner].x, c.at.x, 0.01f);
    EXPECT_NEAR(Tool()->GetQuad()[c.corner].y, c.at.y, 0.01f);
    // Corners run clockwise from the top left, so two further on is the opposite one: 0 faces 2 at
    // x = 250 and 1 faces 3 at x = 50.
    const int opposite = (c.corner + 2) % 4;
    EXPECT_NEAR(Tool()->GetQuad()[opposite].x, opposite == 2 ? 250.0f : 50.0f, 0.01f) << "the opposite corner stays";
    // The drag makes two mouse moves, at the midpoint and at the end, but has to leave a single
    // step. The assertion also guards the back() calls below.
    ASSERT_EQ(m_document.steps.size(), before + 1);
    EXPECT_FALSE(m_document.steps.back().rotation);
    EXPECT_EQ(m_document.steps.back().elementId, 11);
    EXPECT_EQ(m_document.steps.back().after, m_stack->GetLayerMatrix(m_a));
  }
}

TEST_F(CanvasViewTest, EdgeOfATurnedOutlineMovesAcrossTheLayersAxis) {
  Select(m_a);
  Tool()->SetAngle(90.0f, 0);
  Paint();
  // Corners 1 and 2 lie at (200, 200) and (100, 200): the right edge's handle is (150, 200).
  CUserTestDriver::KeyDown(VK_CONTROL);
  // The pointer moves by (20, 30). The turned right edge faces down the screen, so only the 30
  // counts: y goes from 200 to 230, the 20 sideways is dropped and the opposite edge stays at y =
  // 0.
  Drag(160, 210, 180, 240);
  CUserTestDriver::KeyUp(VK_CONTROL);
  const MXLayerPoint* q = Tool()->GetQuad();
  EXPECT_NEAR(q[1].x, 200.0f, 0.5f);
  EXPECT_NEAR(q[2].x, 100.0f, 0.5f);
  EXPECT_NEAR(q[1].y, 230.0f, 1.01f) << "moved down the screen only";
  EXPECT_NEAR(q[0].y, 0.0f, 0.5f);
  // The one step comes from the drag; turning the picture with SetAngle recorded none.
  EXPECT_EQ(m_document.steps.size(), 1u);
}

TEST_F(CanvasViewTest, BodyMovesSnapToTheDisplayAreaAndToOtherPictures) {
  struct Case {
    const char* name;
    int dx;
    bool ctrl;
    float left;  // A's left edge in canvas pixels after the drag
  } cases[] = {
      {"7 px from the area's edge snaps onto it", -43, false, 0},
      {"11 px does not", -39, false, 11},
      {"Ctrl turns snapping off", -43, true, 7},
      {"the centre onto the other picture's left edge", 45, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_stack->SetLayerMatrix(m_a, MXLayerMatrix(1, 0, 0, 1, 50, 150));
    Select(m_a);
    const size_t before = m_document.steps.size();
    if (c.ctrl) CUserTestDriver::KeyDown(VK_CONTROL);
    // From a left edge of 50, the moves give 7, which snaps to 0, and 11, which is out of reach. A
    // move of 45 gives 95 with the centre at 195; B's left edge at 200 pulls it by 5, so the left
    // edge ends at 100.
    Drag(120, 130, 120 + c.dx, 130);
    if (c.ctrl) CUserTestDriver::KeyUp(VK_CONTROL);
    EXPECT_NEAR(Tool()->GetQuad()[0].x, c.left, 0.01f);
    EXPECT_NEAR(Tool()->GetQuad()[0].y, 50.0f, 0.01f);
    EXPECT_EQ(m_document.steps.size(), before + 1);
    // _31 is the stored x offset, so the snapped position reached the stack and not just the
    // outline.
    EXPECT_NEAR(m_stack->GetLayerMatrix(m_a)._31, c.left, 0.01f);
  }
  // A drag that ends where it began records nothing.
  Select(m_a);
  // Counted afresh, because the cases above have added steps. A still has its left edge at 100,
  // and the press at canvas (110, 120) is inside it.
  const size_t before = m_document.steps.size();
  Drag(120, 130, 120, 130);
  EXPECT_EQ(m_document.steps.size(), before);
}

TEST_F(CanvasViewTest, RotationDragTurnsInFortyFiveDegreeStepsWithShiftAndRecordsARotation) {
  Select(m_a);
  // The knob is 30 px right of the centre (160, 110); straight below the centre is 90 degrees.
  Press(190, 110);
  Move(175, 140);
  Move(160, 160);
  EXPECT_NEAR(Tool()->GetAngle(), 90.0f, 0.01f);
  CUserTestDriver::KeyDown(VK_SHIFT);
  // The pointer is (-9, 49) from the centre, about 100.4 degrees; the nearest multiple of 45 is
  // 90.
  Move(151, 159);  // about 100 degrees
  EXPECT_EQ(Tool()->GetAngle(), 90.0f);
  // The button goes up while Shift is still held, so the release point is judged in steps too and
  // the recorded angle is exactly 90.
  Release(151, 159);
  CUserTestDriver::KeyUp(VK_SHIFT);
  ASSERT_EQ(m_document.steps.size(), 1u);
  EXPECT_TRUE(m_document.steps[0].rotation);
  EXPECT_EQ(m_document.steps[0].oldDegrees, 0.0f);
  EXPECT_EQ(m_document.steps[0].newDegrees, 90.0f);
  EXPECT_EQ(m_stack->GetLayerRotation(m_a), 90.0f);
}

TEST_F(CanvasViewTest, PanModeDragsTheViewAndKeepsTheToolOff) {
  // Pan mode must be on before the tool is enabled, since the check is that the later request does
  // not override it.
  m_view->SetPanMode(1);
  m_view->SetToolEnabled(1);
  EXPECT_EQ(m_view->GetToolEnabled(), 0) << "editing allowed in pan mode keeps the tool off";
  Drag(100, 100, 130, 120);
  EXPECT_EQ(m_view->GetPanOffset(), (MXIntPoint{30, 20}));
  Paint();
  // The area's corner moved from client (10, 10) to (40, 30), so this pixel is 5 px inside it.
  EXPECT_TRUE(Near(Pixel(45, 35), kBackground)) << "the area moved with the pan";
  // The drag began on picture A, where a press outside pan mode would have selected it.
  EXPECT_FALSE(m_stack->GetLayer(m_a)->IsSelected());
  m_view->ResetPan();
  EXPECT_EQ(m_view->GetPanOffset(), (MXIntPoint{0, 0}));
}

TEST_F(CanvasViewTest, LostDeviceIsMadeAgainAndPaintsDuringARebuildEndTheirPaint) {
  // Holding the old context keeps it alive, so the new one cannot be given the same address and
  // the comparison below means something.
  std::shared_ptr<CDirect2DContextWrapper> first = m_view->GetContext();
  ASSERT_TRUE(first);
  // Armed before Paint so that the failure strikes within it; the same call must also bring the
  // new context and the picture.
  OrvaneD2DFailNextEndDraw(D2DERR_RECREATE_TARGET);
  Paint();
  EXPECT_NE(m_view->GetContext(), first) << "a new context after the lost device";
  EXPECT_TRUE(Near(Pixel(150, 100), kRed));

  // With layers off, the view must still validate its window. An update region left behind would
  // make Windows send WM_PAINT again and again.
  m_view->SetDrawLayers(false);
  m_view->InvalidateRect(nullptr, FALSE);
  CUserTestDriver::PumpUntilIdle();
  RECT update;
  EXPECT_FALSE(::GetUpdateRect(m_view->m_hWnd, &update, FALSE)) << "the paint was ended, so it does not repeat";
  m_view->SetDrawLayers(true);
}
