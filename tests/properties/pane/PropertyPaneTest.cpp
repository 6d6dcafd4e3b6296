/*
 * Drives a properties pane, 320 by 600 in a host window at the screen origin, and checks which
 * pages it shows, how it scrolls, what the close button does to a layer and which colours reach
 * the display. Select marks clips, announces the selection and pumps messages; the pane answers by
 * stacking its pages, which Stack reads back as "kind@top". The image page is 230 high, and the
 * expected tops, scroll limits and pixel positions build on that and on the panel heights below
 * it. The steps of a test share one pane, so a step starts from the state the former one left.
 */
#include <functional>

#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyImageWnd.h"
#include "PropertyPaneTestSupport.h"
#include "SkinTables.h"
#include "support/DisplayedPixel.h"
#include <algorithm>

namespace {
std::string Text(const CString& text) { return CommandTestText(text); }
}  // namespace

TEST_F(PropertyPaneTest, PagesFollowTheSelection) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool hint;
    // What Stack() must return, with a space after the last page too; empty when no page is
    // visible.
    std::string stack;
    std::vector<std::pair<int, std::string>> titles;  // kind, title
  };
  CTElement* a = ImageClip(0, 10);
  CTElement* b = ImageClip(10, 20);
  CTElement* layered = ImageClip(20, 30);
  // Row order is the clip's layer list: black and white first, then blur.
  Bar(layered, 105, 20, 22);
  // The three bars of kind 105 share one row and so one page, whose title counts them: "Black &
  // White (3)". The blur row has a single bar and its title carries no number.
  Bar(layered, 105, 23, 25);
  Bar(layered, 105, 26, 28);
  CFilterProperty* blur = Bar(layered, 110, 20, 30);
  const std::vector<Case> cases{
      {"nothing selected", [&] { Select({}); }, true, "", {}},
      {"two clips", [&] { Select({a, b}); }, true, "", {}},
      {"an image clip without layers", [&] { Select({a}); }, false, "1@0 ", {}},
      {"layers in list order below the image page",
       [&] { Select({layered}); },
       false,
       "1@0 105@230 110@395 ",
       {{105, "Black & White (3)"}, {110, "Blur"}}},
      {"selected bars of a clip not selected",
       [&] {
         // Clears the clip selection first, so that the bar is the one thing selected. SetElement
         // then hands the clip to the pane directly, and the image page has to stay away: the blur
         // page stands at 0.
         Select({});
         blur->SetSelected(1);
         doc->NotifySelectionChanged(1);
         Pump();
         m_pane.SetElement(layered, 1);
       },
       false,
       "110@0 ",
       {{110, "Blur"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(m_pane.GetHint().IsWindowVisible() != FALSE, c.hint);
    EXPECT_FALSE(m_pane.GetScrollBar().IsWindowVisible());
    EXPECT_EQ(Stack(), c.stack);
    for (auto& [kind, title] : c.titles) EXPECT_EQ(Title(m_pane.FindPage(kind)), title) << kind;
  }
  EXPECT_EQ(Text(m_pane.GetHint().GetText()), "Click an object on the Timeline or Display Area to show its Properties.");
  // Scope 0 counts only the selected bars of a row.
  CRefHandle<CPropertyLayer> row = layered->GetLayerController()->FindLayer(105);
  std::vector<CRefHandle<CLayerProperty>> bars;
  row->GetProperties(bars);
  // The blur bar is still selected from the last case, so its page stays in the stack below the
  // 165 high black-and-white page. The bar between these two is left unselected, which makes the
  // title count 2, not 3.
  bars[0]->SetSelected(1);
  bars[2]->SetSelected(1);
  m_pane.SetElement(layered, 1);
  EXPECT_EQ(Stack(), "105@0 110@165 ");
  EXPECT_EQ(Title(m_pane.FindPage(105)), "Black & White (2)");
  EXPECT_EQ(m_pane.GetScope(), 0);
}

TEST_F(PropertyPaneTest, ScrollsWhileThePagesAreTallerThanThePane) {
  CTElement* clip = ImageClip();
  for (int kind : {105, 113, 114}) Bar(clip, kind, 0, 5);  // 230 + 3 x 165 = 725 > 600
  Select({clip});
  ASSERT_TRUE(m_pane.GetScrollBar().IsWindowVisible());
  EXPECT_EQ(m_pane.GetContentHeight(), 725);
  CRect page;
  m_pane.FindPage(105)->GetWindowRect(&page);
  // The separator takes 1 pixel and the scroll bar 17; the pages share what is left.
  EXPECT_EQ(page.Width(), 320 - 1 - 17);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  m_pane.GetScrollBar().GetScrollInfo(&info, SIF_ALL);
  // The range is the content height and the page size the pane height, so the last position is 725
  // - 600 = 125.
  EXPECT_EQ(info.nMax, 725);
  EXPECT_EQ(static_cast<int>(info.nPage), kPaneHeight);

  struct Step {
    // A full notch of 120 moves the content by 20: -360 goes from 0 to 60. The 60 and the -119 are
    // less than a notch and move nothing. From 40, -1200 would lead to 240 but stops at the limit
    // of 125, and 480 then goes back by 80 to 45.
    int wheel;
    int pos;
  } steps[] = {{-360, 60}, {60, 60}, {-119, 60}, {120, 40}, {-1200, 125}, {480, 45}};
  m_pane.SetFocus();  // as after a click into the pane
  for (const Step& s : steps) {
    CUserTestDriver::Wheel(10, 300, s.wheel);  // over a page, beside its sliders
    Pump();
    EXPECT_EQ(m_pane.GetScrollPos(), s.pos) << s.wheel;
  }
  CRect top;
  m_pane.FindPage(1)->GetWindowRect(&top);
  // The host stands at the screen origin, so the first page's screen top is the negated scroll
  // position.
  EXPECT_EQ(top.top, -45);
  m_pane.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(m_pane.GetScrollPos(), 125);

  // Grown until everything fits: no scroll bar, back at the top, and the wheel does nothing.
  m_pane.SetWindowPos(nullptr, 0, 0, 320, 800, SWP_NOZORDER | SWP_NOMOVE);
  Pump();
  // A height of 800 holds all 725, so the old position of 125 must be dropped too; otherwise the
  // pages would stay shifted up with no bar to bring them back.
  EXPECT_FALSE(m_pane.GetScrollBar().IsWindowVisible());
  EXPECT_EQ(m_pane.GetScrollPos(), 0);
  CUserTestDriver::Wheel(10, 300, -240);
  Pump();
  EXPECT_EQ(m_pane.GetScrollPos(), 0);
  m_pane.FindPage(1)->GetWindowRect(&top);
  EXPECT_EQ(top.top, 0);
  m_pane.FindPage(105)->GetWindowRect(&page);
  EXPECT_EQ(page.Width(), 320 - 1);

  // A rebuild starts at the top.
  m_pane.SetWindowPos(nullptr, 0, 0, 320, kPaneHeight, SWP_NOZORDER | SWP_NOMOVE);
  m_pane.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  // The position has to be away from 0 here, or the check after the rebuild would prove nothing.
  ASSERT_EQ(m_pane.GetScrollPos(), 125);
  m_pane.SetElement(clip, 1);
  EXPECT_EQ(m_pane.GetScrollPos(), 0);
}

TEST_F(PropertyPaneTest, CloseButtonRemovesTheLayerAsOneUndoStep) {
  CTElement* clip = ImageClip();
  Bar(clip, 105, 0, 2);
  Bar(clip, 105, 3, 5);
  Bar(clip, 110, 0, 5);
  Select({clip});
  ASSERT_EQ(Stack(), "1@0 105@230 110@395 ");
  // Taken once the bars exist, so the difference below comes from the click alone.
  const int before = Undo()->GetUndoCount();
  ClickWindow(m_pane.FindPage(105)->GetCloseButton());
  EXPECT_EQ(Undo()->GetUndoCount(), before + 1);
  EXPECT_TRUE(clip->GetLayerController()->FindLayer(105).IsNull());
  // With the 165 high page gone, the blur page moves up from 395 to 230.
  EXPECT_EQ(Stack(), "1@0 110@230 ");
  Undo()->Undo();
  Pump();
  // Undo has to put the row back between the other two, not at the end, and with both of its bars.
  EXPECT_EQ(Stack(), "1@0 105@230 110@395 ");
  EXPECT_EQ(Title(m_pane.FindPage(105)), "Black & White (2)");
  // The image page has no close button.
  EXPECT_FALSE(m_pane.FindPage(1)->GetCloseButton().IsWindowVisible());
}

TEST_F(PropertyPaneTest, PaintsHintPagesAndScrolledPages) {
  Pump();
  m_pane.UpdateWindow();
  HWND pane = m_pane.m_hWnd;
  // The pixel holds red in bits 16 to 23 while a COLORREF holds it in the lowest byte, so the two
  // cannot be compared as numbers. Each channel may differ by 2.
  auto near = [](DWORD pixel, COLORREF want) {
    return std::abs(int((pixel >> 16) & 0xFF) - int(GetRValue(want))) <= 2 &&
           std::abs(int((pixel >> 8) & 0xFF) - int(GetGValue(want))) <= 2 &&
           std::abs(int(pixel & 0xFF) - int(GetBValue(want))) <= 2;
  };
  // Pumps before reading, so that queued paint messages have been handled.
  auto at = [&](int x, int y) {
    Pump();
    return DisplayedPixel(pane, x, y);
  };
  // The hint on the pane's colour, with the separator along the left edge.
  EXPECT_TRUE(near(at(0, 10), GetSkinColorSeparator()));
  EXPECT_TRUE(near(at(10, 10), GetSkinColor98()));
  bool text = false;
  // Where the glyphs fall depends on the font, so a band around the middle of the pane is searched
  // until one pixel differs from the background.
  for (int x = 30; x < 290 && !text; ++x)
    for (int y = 275; y < 325 && !text; ++y) text = !near(at(x, y), GetSkinColor98());
  EXPECT_TRUE(text) << "the hint's text";

  CTElement* clip = ImageClip();
  Bar(clip, 105, 0, 5);
  Bar(clip, 107, 0, 5);
  Bar(clip, 113, 0, 5);  // 230 + 165 + 140 + 165 = 700: scrolls
  Select({clip});
  m_pane.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Header strips and bodies of the image page and the panels below it.
  EXPECT_TRUE(near(at(5, 5), GetSkinColor91()));
  EXPECT_TRUE(near(at(5, 100), GetSkinColorDialogBk()));
  // Samples lie 5 pixels below a page's top for its header: 230 + 5 and 395 + 5. The one at 450 is
  // 55 into the RGB page and hits its body.
  EXPECT_TRUE(near(at(5, 235), GetSkinColor91()));
  EXPECT_TRUE(near(at(5, 400), GetSkinColor91()));
  EXPECT_TRUE(near(at(5, 450), GetSkinColorDialogBk()));
  EXPECT_TRUE(near(at(0, 400), GetSkinColorSeparator()));
  // Scrolled by 100: the black-and-white header now stands at 130, the RGB one at 295.
  for (int i = 0; i < 5; ++i) m_pane.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  m_pane.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Five line steps of 20 make 100, which is also the limit for 700 of content in a height of 600.
  EXPECT_EQ(m_pane.GetScrollPos(), 100);
  EXPECT_TRUE(near(at(5, 135), GetSkinColor91()));
  EXPECT_TRUE(near(at(5, 300), GetSkinColor91()));
  // Now 200 down in the image page, still above its end at 230.
  EXPECT_TRUE(near(at(5, 100), GetSkinColorDialogBk()));
}
