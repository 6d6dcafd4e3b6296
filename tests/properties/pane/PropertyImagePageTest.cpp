/*
 * Drives the image page of the properties pane as a user would and checks the clip, the controls
 * and the undo stack after each action. Opacity and blend mode are changed by the pane itself,
 * which adds one undo step per finished edit. Rotation instead goes through the canvas, whose fake
 * records the calls, and the pane adds no step for it. Edits are followed by a pump of the message
 * queue, so that queued updates arrive before the checks.
 */
#include "ImageProperty.h"
#include "PropertyImageWnd.h"
#include "PropertyPaneTestSupport.h"

namespace {
std::string Label(CFancySlider& slider) { return CommandTestText(slider.GetLabel()); }
}  // namespace

TEST_F(PropertyPaneTest, ImagePageLoadsTheClip) {
  auto* page = Page<CPropertyImageWnd>(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label(page->GetRotationSlider()), "");  // before any clip
  CTElement* clip = ImageClip();
  Select({clip});
  EXPECT_EQ(page->GetImageProperty(), clip->GetImageProperty());
  EXPECT_EQ(Title(page), CommandTestText(clip->GetImageProperty()->GetName()));
  EXPECT_EQ(page->GetBlendCombo().GetCurSel(), 0);
  CString mode;
  page->GetBlendCombo().GetLBText(0, mode);
  EXPECT_EQ(CommandTestText(mode), "Normal");
  EXPECT_EQ(page->GetBlendCombo().GetCount(), 25);
  EXPECT_EQ(page->GetOpacitySlider().GetValue(), 100);
  // Zero has no direction, so the label leaves out "left" and "right".
  EXPECT_EQ(Label(page->GetRotationSlider()), "0 degrees");

  // The slider takes whole degrees and cuts the fraction towards zero: 30.7 gives 30, not 31, and
  // -0.5 gives 0, so its label carries no side.
  struct Case {
    float angle;
    int slider;
    const char* label;
  } cases[] = {{30.7f, 30, "30 degrees right"}, {-45.0f, -45, "45 degrees left"}, {-0.5f, 0, "0 degrees"}};
  for (const Case& c : cases) {
    clip->GetImageProperty()->GetRotationData().SetAngle(c.angle);
    // Setting the angle on the data does not go through the page, so the clip is handed to the
    // pane again to reload the slider and label.
    m_pane.SetElement(clip, 1);
    EXPECT_EQ(page->GetRotationSlider().GetValue(), c.slider) << c.angle;
    EXPECT_EQ(Label(page->GetRotationSlider()), c.label) << c.angle;
  }
}

TEST_F(PropertyPaneTest, OpacityDragIsLiveAndItsReleaseOneUndoStep) {
  CTElement* clip = ImageClip();
  clip->GetImageProperty()->SetOpacity(50);
  Select({clip});
  auto* page = Page<CPropertyImageWnd>(1);
  ASSERT_EQ(page->GetOpacitySlider().GetValue(), 50);
  const int undo = Undo()->GetUndoCount();
  std::vector<int> seen;
  int repaints = m_canvas.repaints;
  Drag(page->GetOpacitySlider(), {50, 45, 40}, [&] {
    seen.push_back(clip->GetImageProperty()->GetOpacity());
    EXPECT_EQ(Undo()->GetUndoCount(), undo) << "no command while dragging";
    // The first call comes after the press, where the value is still 50 and no repaint is
    // demanded; the moves to 45 and 40 must each raise the count.
    if (seen.size() > 1) {
      EXPECT_GT(m_canvas.repaints, repaints) << "each move repaints the canvas";
    }
    repaints = m_canvas.repaints;
  });
  EXPECT_EQ(seen, (std::vector<int>{50, 45, 40}));
  // The step is added on release and spans the whole drag, so a single undo goes from 40 back to
  // 50 without stopping at 45.
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  EXPECT_EQ(clip->GetImageProperty()->GetOpacity(), 40);
  Undo()->Undo();
  Pump();
  EXPECT_EQ(clip->GetImageProperty()->GetOpacity(), 50);
  EXPECT_EQ(page->GetOpacitySlider().GetValue(), 50);
  // A press and release without a move is its own step, with equal values.
  Drag(page->GetOpacitySlider(), {50});
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  EXPECT_EQ(clip->GetImageProperty()->GetOpacity(), 50);
}

TEST_F(PropertyPaneTest, BlendModeChoiceIsOneCommand) {
  CTElement* clip = ImageClip();
  Select({clip});
  auto* page = Page<CPropertyImageWnd>(1);
  const int undo = Undo()->GetUndoCount();
  CMXComboBox& combo = page->GetBlendCombo();
  combo.SetCurSel(2);  // "Multiply", as the user picks it from the list
  // SetCurSel sends no CBN_SELCHANGE, unlike a choice made by the user, so the notification is
  // sent to the page by hand.
  page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROPERTY_IMAGE_BLEND, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
  Pump();
  EXPECT_EQ(clip->GetImageProperty()->GetBlendMode(), 2);
  EXPECT_EQ(Undo()->GetUndoCount(), undo + 1);
  Undo()->Undo();
  Pump();
  EXPECT_EQ(clip->GetImageProperty()->GetBlendMode(), 0);
  EXPECT_EQ(combo.GetCurSel(), 0);
}

TEST_F(PropertyPaneTest, RotationGoesToTheCanvasAndComesBack) {
  CTElement* clip = ImageClip();
  Select({clip});
  auto* page = Page<CPropertyImageWnd>(1);
  const int undo = Undo()->GetUndoCount();
  // The canvas's rotate handle: the slider and its label follow, nothing goes back to the canvas.
  m_pane.UpdateImagePage(2, 25);
  m_pane.UpdateImagePage(1, 90);  // another kind of feedback
  // Operation 2 is the rotation, so its 25 stays and the 90 sent with operation 1 must not reach
  // this slider.
  EXPECT_EQ(page->GetRotationSlider().GetValue(), 25);
  EXPECT_EQ(Label(page->GetRotationSlider()), "25 degrees right");
  EXPECT_TRUE(m_canvas.tool.empty());
  // Dragging the slider rotates live through the canvas and ends with the final angle.
  Drag(page->GetRotationSlider(), {25, 10, -20});
  // One live call and one final call are the least a drag can give. The assertion also guards
  // front() and back(), which must not be used on an empty vector.
  ASSERT_GE(m_canvas.tool.size(), 2u);
  EXPECT_EQ(m_canvas.tool.front().final, 0);
  EXPECT_EQ(m_canvas.tool.back().operation, 2);
  EXPECT_EQ(m_canvas.tool.back().value, -20);
  // The last call carries the end value with final set to 1, while the first had 0; this is how
  // the canvas can tell the end of the drag from its moves.
  EXPECT_EQ(m_canvas.tool.back().final, 1);
  EXPECT_EQ(Label(page->GetRotationSlider()), "20 degrees left");
  EXPECT_EQ(Undo()->GetUndoCount(), undo) << "the canvas records the rotation";
}
