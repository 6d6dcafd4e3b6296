// (Named to run after the command-line tests, which register the main window's class themselves.)
// In the running editor, a picture on the canvas is moved with the mouse; the move is one undo
// step and the produced video shows the picture where it was put.
#include "MXEditablePreviewWnd.h"
#include "MXMoveTool.h"
#include "ScriptedEditSupport.h"
#include "UndoManager.h"

namespace {

const int kAreaW = 320, kAreaH = 240;

int RedAt(const std::string& path, int x, int y) { return FirstFramePixel(path, kAreaW, kAreaH, x, y)[2]; }

}  // namespace

class ScriptedCanvasEdit : public ScriptedEditFixture {};

TEST_F(ScriptedCanvasEdit, APictureMovedWithTheMouseIsProducedAtItsNewPlace) {
  CTElement* clip = StartWithPicture(kAreaW, kAreaH, RGB(230, 20, 20));
  ASSERT_NE(clip, nullptr);
  const int32_t elementId = clip->GetId();
  CCanvasWnd* canvas = Canvas();
  std::shared_ptr<CMXMultiLayerManager> stack = canvas->GetPreviewController()->GetLayerStack();
  CMXEditablePreviewWnd* view = canvas->GetPreviewWnd();
  ASSERT_TRUE(view->HasMoveTool());
  const RECT area = view->GetDisplayAreaRect();
  ASSERT_GT(area.right - area.left, 40) << "the display area shows in the pane";
  int num = 0, den = 1;
  view->GetZoom(num, den);
  const double zoom = double(num) / den;

  // A click on the picture selects its clip; a drag of its body moves it right by a quarter of
  // the display area (Ctrl: without snapping).
  auto screen = [&](int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(view->m_hWnd, &p);
    return p;
  };
  const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  const int dx = static_cast<int>(kAreaW / 4 * zoom + 0.5);
  POINT p = screen(cx, cy);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::MouseUp(p.x, p.y);
  PumpApp();
  EXPECT_EQ(stack->GetLayerElementId(dynamic_cast<CMXMoveTool*>(view->GetTool())->GetTarget()), elementId);
  const LayerId target = dynamic_cast<CMXMoveTool*>(view->GetTool())->GetTarget();
  const MXLayerMatrix placed = stack->GetLayerMatrix(target);
  const int leftX = area.left + (area.right - area.left) / 8;
  auto redOnCanvas = [&] { return (CUserTestDriver::Pixel(view->m_hWnd, leftX, cy) >> 16) & 0xFF; };
  EXPECT_GT(redOnCanvas(), 160) << "the canvas shows the picture over the whole area";
  const int undoBefore = CUndoManager::GetInstance()->GetUndoCount();
  CTestClock::Advance(1000);
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::MouseMove(p.x, p.y);
  PumpApp();
  CUserTestDriver::MouseDown(p.x, p.y);
  PumpApp();
  CUserTestDriver::MouseMove(p.x + dx / 2, p.y);
  PumpApp();
  CUserTestDriver::MouseMove(p.x + dx, p.y);
  PumpApp();
  CUserTestDriver::MouseUp(p.x + dx, p.y);
  CUserTestDriver::KeyUp(VK_CONTROL);
  PumpApp();
  EXPECT_EQ(CUndoManager::GetInstance()->GetUndoCount(), undoBefore + 1) << "the drag is one undo step";

  const std::string output = Path("moved.mp4");
  EXPECT_EQ(ProduceProject(Document(), output, kAreaW, kAreaH), QELVE::StatusSuccess);
  EXPECT_LT(RedAt(output, 40, kAreaH / 2), 60) << "the left quarter is uncovered";
  EXPECT_GT(RedAt(output, kAreaW - 40, kAreaH / 2), 160) << "the picture lies further right";

  // Its undo puts the placement back, on the canvas too.
  EXPECT_LT(redOnCanvas(), 60) << "the canvas shows the moved picture";
  PressWithControl('Z');  // the undo alone repaints the canvas
  EXPECT_EQ(stack->GetLayerMatrix(target), placed);
  EXPECT_GT(redOnCanvas(), 160);
}
