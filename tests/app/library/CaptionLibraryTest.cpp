// The caption library page in the running editor: captions listed by time with cards as tall as
// their wrapped text, the scroll range as the list is resized, a click that selects the caption
// and moves the playhead (not for a locked one), and Add Caption and Remove Caption as one undo
// step each; the entries' pixels read back (on an X display also as the server shows them).
#include "CaptionLibraryWnd.h"
#include "LibraryWnd.h"
#include "SkinTables.h"
#include "TCaption.h"
#include "TTrack.h"
#include "TabPageItem.h"
#include "UndoManager.h"
#include "app/AppFixture.h"
#include "support/DisplayedPixel.h"
#include "support/TestPixels.h"

namespace {

class CaptionLibrary : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(Start());
    m_library = DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd());
    ASSERT_NE(m_library, nullptr);
    m_library->SelectTab(1);
    PumpApp();
    m_page = DYNAMIC_DOWNCAST(CCaptionLibraryWnd, m_library->GetPageWindow(CTabPageItem::KindCaptions));
    ASSERT_NE(m_page, nullptr);
    ASSERT_TRUE(m_page->IsWindowVisible());
  }
  CCaptionLibrarySubWnd* List() { return m_page->GetList(); }
  CTCaption* Add(CTimeStamp at, const char16_t* text = nullptr) {
    CTElementHandle handle;
    Document()->AddCaptionAt(handle, Document()->GetTrack(1), at, 0);
    auto* caption = static_cast<CTCaption*>(handle.Get());
    if (caption && text) caption->GetCaptionInfo()->SetTextAndAttributes(CString(text), {});
    PumpApp();
    return caption;
  }
  CTCaption* Listed(size_t i) { return static_cast<CTCaption*>(List()->GetItems()[i].Get()); }
  void ClickList(CPoint client) {
    CTestClock::Advance(1000);
    List()->ClientToScreen(&client);
    CUserTestDriver::Click(client.x, client.y);
    PumpApp();
  }
  void ClickButton(CWnd& button) {
    CTestClock::Advance(1000);
    CRect r;
    button.GetWindowRect(&r);
    CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
    PumpApp();
  }
  CTimeStamp Playhead() {
    CTimeStamp t;
    Document()->GetPlayheadTime(t);
    return t;
  }
  int Steps() { return CUndoManager::GetInstance()->GetUndoCount(); }

  CLibraryWnd* m_library = nullptr;
  CCaptionLibraryWnd* m_page = nullptr;
};

}  // namespace

TEST_F(CaptionLibrary, ListsByTimeWithCardsAsTallAsTheirText) {
  Add(CTimeStamp(5, 0));
  Add(CTimeStamp(2, 15), u"A caption long enough to wrap over several lines of the small card font in the list");
  List()->Reload();
  ASSERT_EQ(List()->GetItems().size(), 2u);
  EXPECT_EQ(Listed(0)->GetBegin(), CTimeStamp(2, 15));
  EXPECT_EQ(Listed(1)->GetBegin(), CTimeStamp(5, 0));
  const CRect wrapped = Listed(0)->GetTextRect(), blank = Listed(1)->GetTextRect();
  EXPECT_EQ(wrapped.top, 20);
  EXPECT_GT(wrapped.Height(), 6 + 36) << "the wrapped text makes its card taller";
  EXPECT_EQ(blank.top, wrapped.bottom + 10);
  EXPECT_EQ(blank.Height(), 6 + 36) << "a blank caption's card has the minimum height";
  CRect client;
  List()->GetClientRect(&client);
  EXPECT_EQ(blank.left, 87);
  EXPECT_EQ(blank.right, client.right - 17 - 9);
  EXPECT_EQ(CRect(Listed(1)->GetTimeRect()), CRect(11, blank.top, 11 + 72, blank.top + 19));
  // The time label and card colours at known pixels: the blank caption unselected.
  Document()->SelectAllElements(0);
  List()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(DisplayedPixel(List()->m_hWnd, 13, blank.top + 2), Argb(SkinColorAt(101)));
  EXPECT_EQ(DisplayedPixel(List()->m_hWnd, blank.right - 3, blank.bottom - 3), Argb(SkinColorAt(102)));
  EXPECT_EQ(DisplayedPixel(List()->m_hWnd, 5, 5), Argb(GetSkinColorLibraryPaneBk()));
}

TEST_F(CaptionLibrary, ClickSelectsAndMovesThePlayheadLockedOnesAreSkipped) {
  CTCaption* first = Add(CTimeStamp(2, 0));
  CTCaption* second = Add(CTimeStamp(9, 10));
  List()->Reload();
  // The card of the second caption.
  ClickList(CRect(second->GetTextRect()).CenterPoint());
  EXPECT_TRUE(second->IsSelected());
  EXPECT_FALSE(first->IsSelected());
  EXPECT_EQ(Playhead(), CTimeStamp(9, 10));
  EXPECT_EQ(m_page->ApplySelectedItem(), 1);
  // The time label of the first one, just as well.
  ClickList(CRect(first->GetTimeRect()).CenterPoint());
  EXPECT_TRUE(first->IsSelected());
  EXPECT_FALSE(second->IsSelected());
  EXPECT_EQ(Playhead(), CTimeStamp(2, 0));
  // Selected and current: the time label in the highlight colour.
  List()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(DisplayedPixel(List()->m_hWnd, 13, first->GetTimeRect().top + 2), Argb(SkinColorAt(103)));
  // A locked caption: nothing selected, the current caption deselected, the playhead stays.
  second->SetLocked(1);
  ClickList(CRect(second->GetTextRect()).CenterPoint());
  EXPECT_FALSE(second->IsSelected());
  EXPECT_FALSE(first->IsSelected());
  EXPECT_EQ(Playhead(), CTimeStamp(2, 0));
  EXPECT_EQ(m_page->ApplySelectedItem(), 0);
}

TEST_F(CaptionLibrary, AddAndRemoveAreOneUndoStepEach) {
  const int before = Steps();
  ClickButton(m_page->GetAddButton());
  ASSERT_EQ(List()->GetItems().size(), 1u) << "the page reloads on the document's change";
  EXPECT_EQ(Steps(), before + 1);
  CTCaption* added = Listed(0);
  EXPECT_EQ(added->GetParent(), static_cast<CTElement*>(Document()->GetTrack(1)));
  // With a current caption the next goes right after it, and the playhead follows.
  Document()->SelectAllElements(0);
  added->SetSelected(1);
  ClickButton(m_page->GetAddButton());
  ASSERT_EQ(List()->GetItems().size(), 2u);
  EXPECT_EQ(Listed(1)->GetBegin(), added->GetEnd());
  EXPECT_EQ(Playhead(), added->GetEnd());
  EXPECT_EQ(Steps(), before + 2);
  // Remove takes the selected captions only, in one step.
  Document()->SelectAllElements(0);
  Listed(1)->SetSelected(1);
  ClickButton(m_page->GetRemoveButton());
  ASSERT_EQ(List()->GetItems().size(), 1u);
  EXPECT_EQ(Steps(), before + 3);
  // Nothing selected: nothing removed, no step.
  Document()->SelectAllElements(0);
  ClickButton(m_page->GetRemoveButton());
  EXPECT_EQ(List()->GetItems().size(), 1u);
  EXPECT_EQ(Steps(), before + 3);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_EQ(List()->GetItems().size(), 2u);
}

TEST_F(CaptionLibrary, ScrollRangeFollowsResizeAndTheWheelScrollsWholeLines) {
  for (int i = 0; i < 12; ++i) Add(CTimeStamp(i * 5, 0));
  CRect rect;
  List()->GetWindowRect(&rect);
  m_page->ScreenToClient(&rect);
  List()->MoveWindow(rect.left, rect.top, rect.Width(), 300, TRUE);
  PumpApp();
  // The last one added is selected: the list keeps it in view.
  List()->Reload();
  EXPECT_EQ(List()->GetScrollOffset(), 20 + 12 * 52 - 300);
  List()->SendMessage(WM_VSCROLL, SB_TOP, LPARAM(List()->GetScrollBar().m_hWnd));
  // 12 entries of 42 + 10 below a top of 20: D = 20 + 12 * 52 - 10 + 10.
  const int D = 20 + 12 * 52;
  EXPECT_EQ(Listed(11)->GetTextRect().bottom + 10, D);
  EXPECT_TRUE(List()->GetScrollBar().IsWindowVisible());
  CPoint at(100, 100);
  List()->ClientToScreen(&at);
  struct Step {
    int delta, offset;
  } steps[] = {{-60, 0}, {-240, 40}, {120, 20}};
  for (const Step& s : steps) {
    CUserTestDriver::Wheel(at.x, at.y, s.delta);
    PumpApp();
    EXPECT_EQ(List()->GetScrollOffset(), s.offset) << s.delta;
  }
  List()->SendMessage(WM_VSCROLL, SB_BOTTOM, LPARAM(List()->GetScrollBar().m_hWnd));
  EXPECT_EQ(List()->GetScrollOffset(), D - 300);
  // Taller: no empty space below the last entry.
  List()->MoveWindow(rect.left, rect.top, rect.Width(), 500, TRUE);
  PumpApp();
  EXPECT_EQ(List()->GetScrollOffset(), D - 500);
  // All fits: no bar, no offset.
  List()->MoveWindow(rect.left, rect.top, rect.Width(), D + 50, TRUE);
  PumpApp();
  EXPECT_EQ(List()->GetScrollOffset(), 0);
  EXPECT_FALSE(List()->GetScrollBar().IsWindowVisible());
}
