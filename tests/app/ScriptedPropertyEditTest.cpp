// In the running editor, a clip's opacity and a black-and-white layer's red are dragged in the
// properties pane; the produced first frame matches the layer renderer's for those values, and two
// undo steps produce the frame from before.
#include "MXEditablePreviewWnd.h"
#include "MontrixMessages.h"
#include "PropertyImageWnd.h"
#include "PropertyWnd.h"
#include "ScriptedEditSupport.h"
#include "UndoManager.h"
#include "properties/pane/PropertyPaneDriving.h"

namespace {

const int kPaneAreaW = 320, kPaneAreaH = 240;
const COLORREF kPaneColour = RGB(200, 120, 40);

// The produced frame's centre against a composed pixel, colour only (the video has no alpha).
testing::AssertionResult SameColour(const CLayerComposer::Pixel& produced, const CLayerComposer::Pixel& composed) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(produced[i] - composed[i]) > 6)
      return testing::AssertionFailure() << "produced B,G,R " << produced[0] << "," << produced[1] << "," << produced[2]
                                         << " against " << composed[0] << "," << composed[1] << "," << composed[2];
  return testing::AssertionSuccess();
}

}  // namespace

class ScriptedPropertyEdit : public ScriptedEditFixture {
 protected:
  CLayerComposer::Pixel ProduceCentre(const char* name) {
    const std::string path = Path(name);
    EXPECT_EQ(ProduceProject(Document(), path, kPaneAreaW, kPaneAreaH), QELVE::StatusSuccess) << name;
    return FirstFramePixel(path, kPaneAreaW, kPaneAreaH, kPaneAreaW / 2, kPaneAreaH / 2);
  }
};

TEST_F(ScriptedPropertyEdit, PaneDragsReachTheProducedFrameAndUndoTakesThemBack) {
  CTElement* clip = StartWithPicture(kPaneAreaW, kPaneAreaH, kPaneColour);
  ASSERT_NE(clip, nullptr);
  AddFilterBar(clip, FilterIdBlackWhite, CTimeStamp(0, 0, 30), CTimeStamp(5, 0, 30));
  Frame()->SendMessage(WM_MX_RELAYOUT_PANES);
  PumpApp();
  CPropertyWnd* pane = Frame()->GetPropertyWnd();
  ASSERT_TRUE(pane != nullptr && pane->IsWindowVisible()) << "the pane is shown";

  // A click on the picture selects its clip, and the pane shows its image page and its panel.
  CMXEditablePreviewWnd* view = Canvas()->GetPreviewWnd();
  const RECT area = view->GetDisplayAreaRect();
  POINT p{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  ::ClientToScreen(view->m_hWnd, &p);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::MouseUp(p.x, p.y);
  PumpApp();
  ASSERT_EQ(pane->GetElement(), clip);
  auto* image = dynamic_cast<CPropertyImageWnd*>(pane->FindPage(1));
  auto* blackWhite = dynamic_cast<CPropertyAdjustmentLayerSettings*>(pane->FindPage(FilterIdBlackWhite));
  ASSERT_TRUE(image && image->IsWindowVisible() && blackWhite && blackWhite->IsWindowVisible());

  CLayerComposer composer(kPaneColour, kPaneAreaW, kPaneAreaH);
  ASSERT_TRUE(composer.IsReady());
  const CLayerComposer::Pixel before = ProduceCentre("before.mp4");
  EXPECT_TRUE(SameColour(before, composer.ComposeReference(100, 30)));

  const int undoBefore = CUndoManager::GetInstance()->GetUndoCount();
  const auto pump = [this] { PumpApp(); };
  DragSlider(image->GetOpacitySlider(), {100, 70, 40}, pump);
  DragSlider(*blackWhite->GetSlider(0), {30, 55, 80}, pump);
  EXPECT_EQ(CUndoManager::GetInstance()->GetUndoCount(), undoBefore + 2) << "one step per drag";
  EXPECT_EQ(clip->GetImageProperty()->GetOpacity(), 40);
  const CLayerComposer::Pixel edited = ProduceCentre("edited.mp4");
  EXPECT_TRUE(SameColour(edited, composer.ComposeReference(40, 80)));
  EXPECT_FALSE(SameColour(edited, composer.ComposeReference(40, 30))) << "the red weight shows";

  CUndoManager::GetInstance()->Undo();
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_TRUE(SameColour(ProduceCentre("undone.mp4"), before));
}
