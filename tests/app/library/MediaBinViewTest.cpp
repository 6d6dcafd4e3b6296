// The media bin page in the library pane: its layout and view switch, selection by mouse as a
// person makes it, keyboard navigation, scrolling, the empty state, the context menu per
// selection, delete with an item in use, the location command and the bin's late messages.
#include <fstream>
#include <set>

#include "BinMenuTexts.h"
#include "DragDropRecord.h"
#include "DragDropState.h"
#include "LibraryFixture.h"
#include "MediaBinListView.h"
#include "MediaBinThumView.h"
#include "MediaBinWnd.h"
#include "MediaDetailsDialog.h"
#include "MediaInfoManager.h"
#include "MediaItemLook.h"
#include "ShellExtras.h"
#include "SkinTables.h"
#include "TabPage.h"
#include "TabPageItem.h"
#include "XTPThemeColors.h"
#include "support/DisplayedPixel.h"
#include "support/TestPixels.h"
#include "support/TimerSteps.h"

namespace {

// An item with the state the test gives it; never queued for validation.
class CTestBinItem : public CMediaInfo {
 public:
  // The given id becomes the media id. Tests that pass the list index as id can then compare ids,
  // file names and positions directly, as long as nothing has been removed.
  CTestBinItem(const CString& path, int id, int state) : CMediaInfo(path) {
    m_nMediaId = id;
    m_nState = state;
    m_nChecked = 1;
    m_nMediaType = 1;
  }
  void RenderDragImage(HDC, int, int) override {}
  // The tip shows this text, so the screenshot test can expect plain "item00.mp4" whatever the
  // item's state.
  CString GetInfoText() override { return GetFileName(); }
};

// Records what the bin asks of its document and passes adds and removals straight back to the bin,
// so an item count read afterwards shows the real effect. It holds a reference to the bin, and the
// bin is given a raw pointer to it. A test that attaches one therefore detaches it with
// SetDocument(nullptr) before the local object goes away.
class CBinDocument : public IMediaBinDocument {
 public:
  explicit CBinDocument(CMediaInfoManager& bin) : m_bin(bin) {}
  void AddMediaInfo(const CMediaInfoVector& items) override { m_bin.AddItems(items); }
  // The recorded vector holds counted handles, so an item removed by this route stays alive as
  // long as this document does. A test that needs an item really freed has to remove it on the bin
  // directly.
  void RemoveMediaInfo(const CMediaInfoVector& items) override {
    removed.push_back(items);
    m_bin.RemoveItems(items);
  }
  // The match is on the whole path, character for character. An entry in the used set must be
  // spelled as the item was created, such as "/media/item01.mp4", not just the file name.
  bool IsMediaPathUsed(const CString& path) override { return used.count(std::u16string(path.GetString())) != 0; }
  void RefreshMediaClips(const CString& path) override { refreshed.push_back(path.GetString()); }
  std::set<std::u16string> used;
  std::vector<std::u16string> refreshed;
  std::vector<CMediaInfoVector> removed;

 private:
  CMediaInfoManager& m_bin;
};

// Puts a bin page inside a real library window and connects it to a bin that the test owns. The
// helpers below work on whichever of the two views is current, so the same test code can run
// against thumbnails and list.
class MediaBinView : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    // The sort key and direction are read back through static functions, so they outlive one bin
    // object. Setting them here keeps a test that changes the sort order from deciding the item
    // order of the next one.
    m_bin.SetSortKey(CMediaInfoManager::SortByName, 0, 1);
    CreateLibrary(600);
    // The cast is unchecked: page 1 of the library has to be the media bin page, and reordering
    // the pages would break every test here.
    m_pane = static_cast<CMediaBinWnd*>(m_library.GetPageWindow(1));
    m_pane->SetModel(&m_bin);
  }
  void TearDown() override {
    // The bin lets go of its window before the base class tears the library down, so it no longer
    // refers to a page that is going away. The workers are stopped last, while the bin itself, a
    // member of the fixture, still exists.
    m_bin.SetBinWindow(nullptr);
    LibraryFixture::TearDown();
    m_bin.StopWorkers();
  }
  // Items "item00" .. in name order; states by index (default ready).
  void AddItems(int count, std::vector<int> states = {}) {
    CMediaInfoVector items;
    for (int i = 0; i < count; ++i) {
      CString name;
      // The two-digit padding makes name order equal number order: item02 sorts before item10.
      // Beyond 100 items a third digit would break that, and with it the rule that index, id and
      // name agree.
      name.Format(u"/media/item%02d.mp4", i);
      // A states list shorter than the count is fine: with two states and four items, items 2 and
      // 3 become ready.
      int state = size_t(i) < states.size() ? states[size_t(i)] : CMediaInfo::StateReady;
      items.push_back(CRefHandle<CMediaInfo>(new CTestBinItem(name, i, state)));
    }
    m_bin.AddItems(items);
    // Pending messages are handled before returning, so tests read positions and selection from a
    // settled view.
    CUserTestDriver::PumpUntilIdle();
  }
  // The indexes come out in ascending list order, whatever order the items were clicked in, so
  // expected values are written sorted.
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int i = 0; i < m_bin.GetCount(0); ++i)
      if (m_bin.GetItemAt(i)->GetSelected()) out.push_back(i);
    return out;
  }
  CMediaBinSubWnd* View() { return m_pane->GetCurrentView(); }
  // The centre of item i in the current view's client coordinates.
  CPoint ItemCentre(int i) {
    CRefHandle<CMediaInfo> item = m_bin.GetItemAt(i);
    // A nonzero kind means the list view, the reverse of GetViewMode, where 1 means thumbnails.
    // Mixing the two up would take the rectangle of the view that is not shown.
    CRect r = View()->GetKind() ? item->GetListRow() : item->GetThumbnailItemRect();
    CPoint c = r.CenterPoint();
    // Item rectangles are in content coordinates, so the scroll position comes off: a centre at
    // content y 300 in a view scrolled by 100 is at client y 200.
    c.y -= View()->GetScrollPosition();
    return c;
  }
  void Command(UINT id) {
    // A high word of 1 marks the command as coming from an accelerator key, so commands arrive the
    // way a shortcut sends them.
    View()->SendMessage(WM_COMMAND, MAKEWPARAM(id, 1), 0);
    CUserTestDriver::PumpUntilIdle();
  }

  CMediaInfoManager m_bin;
  CMediaBinWnd* m_pane = nullptr;
};

UINT KeyFor(const char* keys) {
  std::string k = keys;
  return k == "ctrl" ? VK_CONTROL : k == "shift" ? VK_SHIFT : 0;
}

}  // namespace

TEST_F(MediaBinView, LayoutAndViewSwitch) {
  CRect client;
  m_pane->GetClientRect(&client);
  EXPECT_EQ(m_pane->GetBandRect(), CRect(0, client.bottom - 30, client.right, client.bottom));
  CRect view;
  m_pane->GetThumbView()->GetWindowRect(&view);
  // The window rectangle is in screen coordinates. Only after this conversion can it be compared
  // with the page's own layout: 40 pixels kept free at the top and the 30 pixel band at the
  // bottom.
  m_pane->ScreenToClient(&view);
  EXPECT_EQ(view, CRect(0, 40, client.right, client.bottom - 30));
  // Thumbnails first, their button checked.
  EXPECT_EQ(m_pane->GetViewMode(), 1);
  EXPECT_TRUE(m_pane->m_btnThumbView.GetCheck());
  EXPECT_FALSE(m_pane->m_btnListView.GetCheck());
  EXPECT_TRUE(m_pane->GetThumbView()->IsWindowVisible());
  EXPECT_FALSE(m_pane->GetListView()->IsWindowVisible());
  // Thumbnail button at x 10, List View right of it, Delete at the right edge.
  CRect button;
  m_pane->m_btnThumbView.GetWindowRect(&button);
  m_pane->ScreenToClient(&button);
  EXPECT_EQ(button.left, 10);
  CRect del;
  m_pane->m_btnDelete.GetWindowRect(&del);
  m_pane->ScreenToClient(&del);
  EXPECT_EQ(del.right, client.right - 10);
  Click(&m_pane->m_btnListView, CPoint(3, 3));
  EXPECT_EQ(m_pane->GetViewMode(), 0);
  EXPECT_EQ(View(), m_pane->GetListView());
  EXPECT_TRUE(m_pane->m_btnListView.GetCheck());
  EXPECT_FALSE(m_pane->m_btnThumbView.GetCheck());
  EXPECT_FALSE(m_pane->GetThumbView()->IsWindowVisible());
}

// The steps form one sequence: each starts from the selection and current item the step before
// left, so a row cannot be moved or dropped alone. The current item is the anchor for Shift. With
// 3 current, Shift on 0 takes 0 to 3 and leaves 3 current; with 2 current, Ctrl+Shift on 5 takes 2
// to 5. A right click changes the selection but leaves the current item where it was.
TEST_F(MediaBinView, MouseSelectionRules) {
  AddItems(7);
  ASSERT_EQ(m_bin.GetColumns(), 2);  // 296 - 17 pixels wide: two cells of 132
  struct Step {
    const char* what;
    const char* keys;  // "", "ctrl", "shift", "ctrl+shift"
    int button;        // 0 left, 1 right
    int item;          // -1: empty space
    std::vector<int> selected;
    int current;
  } steps[] = {
      {"plain click", "", 0, 1, {1}, 1},
      {"ctrl click adds", "ctrl", 0, 3, {1, 3}, 3},
      {"ctrl click on a selected item removes it", "ctrl", 0, 3, {1}, 3},
      {"shift click selects the range to the current item", "shift", 0, 0, {0, 1, 2, 3}, 3},
      {"plain click on a selected item leaves it alone on release", "", 0, 2, {2}, 2},
      {"ctrl+shift click adds the range", "ctrl+shift", 0, 5, {2, 3, 4, 5}, 2},
      {"right click on a selected item keeps the selection", "", 1, 4, {2, 3, 4, 5}, 2},
      {"right click on another item selects it alone", "", 1, 6, {6}, 2},
      {"ctrl click on empty space changes nothing", "ctrl", 0, -1, {6}, 2},
      {"plain click on empty space clears", "", 0, -1, {}, -1},
      {"shift click with no current item selects it", "shift", 0, 4, {4}, 4},
  };
  // Empty space: right of the last item in the last row.
  const CRect last = m_bin.GetItemAt(6)->GetThumbnailItemRect();
  // Seven items in two columns leave item 6 alone in the fourth row, so 60 pixels past its right
  // edge lies where an eighth item would be.
  const CPoint empty(last.right + 60, last.CenterPoint().y);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::string keys = s.keys;
    const bool ctrl = keys.find("ctrl") != std::string::npos, shift = keys.find("shift") != std::string::npos;
    if (ctrl) CUserTestDriver::KeyDown(VK_CONTROL);
    if (shift) CUserTestDriver::KeyDown(VK_SHIFT);
    // Two steps in a row press item 3. The second of clock time between them keeps the pair from
    // counting as a double click.
    CTestClock::Advance(1000);
    CPoint p = Screen(View(), s.item < 0 ? empty : ItemCentre(s.item));
    {
      // A right click opens the context menu: closed from its loop.
      CTimerSteps close({[] {
                          ::EndMenu();
                          return true;
                        }},
                        [] { ::EndMenu(); });
      // The closing step has to be armed before the click, because an open context menu runs its
      // own message loop and holds up the test until it ends. After a left click there is no menu,
      // and EndMenu has nothing to do.
      CUserTestDriver::Click(p.x, p.y, s.button);
      CUserTestDriver::PumpUntilIdle();
    }
    // The modifiers are released only after the pump, so they are still down while the view
    // handles the click.
    if (shift) CUserTestDriver::KeyUp(VK_SHIFT);
    if (ctrl) CUserTestDriver::KeyUp(VK_CONTROL);
    // Selection and current item are checked separately because they can part: after Ctrl removes
    // item 3, only item 1 is selected but 3 stays current.
    EXPECT_EQ(Selected(), s.selected);
    EXPECT_EQ(m_bin.GetCurrentIndex(), s.current);
  }
  (void)KeyFor;
}

TEST_F(MediaBinView, RubberBandSelectsWhatItTouchesAndScrollsAbove) {
  AddItems(30);
  CRect client;
  View()->GetClientRect(&client);
  ASSERT_TRUE(View()->IsScrollBarShown());
  // Start on empty space at the grid's left margin, two rows down, and drag up across items.
  View()->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  const int bottom = View()->GetScrollPosition();
  ASSERT_GT(bottom, 0);
  // At x 2 the press misses the cells. A press on an item would change the selection or prepare a
  // drag instead of starting the band.
  CPoint from = Screen(View(), CPoint(2, client.Height() / 2));
  CTestClock::Advance(1000);
  CUserTestDriver::MouseDown(from.x, from.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(View()->IsRubberBandActive());
  CPoint above = Screen(View(), CPoint(client.Width() / 2, -50));
  CUserTestDriver::MouseMove(above.x, above.y);
  CUserTestDriver::PumpUntilIdle();
  // One move scrolls by as far as the pointer is above the view: y is -50, so the position drops
  // by 50. The earlier check that the bottom position is above 0 shows there was something to
  // scroll.
  EXPECT_EQ(View()->GetScrollPosition(), bottom - 50);
  EXPECT_FALSE(Selected().empty());
  // Taken before the release, so the later comparison shows that letting go neither clears nor
  // extends the selection.
  const std::vector<int> during = Selected();
  CUserTestDriver::MouseUp(above.x, above.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Selected(), during);  // the release keeps what the band took
  EXPECT_FALSE(View()->IsRubberBandActive());
}

TEST_F(MediaBinView, KeyboardStepsPerView) {
  // A pane wide enough for three columns: Up and Down step by a whole row.
  CWndLayoutManager::GetInstance()->SetLibraryWidth(160 + 430, FALSE, FALSE);
  // Of the 430 pixels, 17 go to the scroll bar and 413 remain. Three cells of 132 need 396 and
  // fit; a fourth would need 528. The column count checked below is what makes a vertical step
  // three items long.
  m_library.MoveWindow(0, 0, 160 + 431, 600);
  AddItems(7);
  ASSERT_EQ(m_bin.GetColumns(), 3);
  struct Step {
    UINT command;
    int from;
    int to;
  } thumb[] = {
      {ID_MEDIABIN_KEY_UP, 1, 0},    // clamped at the top
      {ID_MEDIABIN_KEY_DOWN, 0, 3},  // the item below
      {ID_MEDIABIN_KEY_UP, 4, 1},
      {ID_MEDIABIN_KEY_DOWN, 5, 6},  // clamped at the last item
      {ID_MEDIABIN_KEY_LEFT, 2, 1},
      {ID_MEDIABIN_KEY_RIGHT, 6, 6},
  };
  for (const Step& s : thumb) {
    SCOPED_TRACE(testing::Message() << s.command << " from " << s.from);
    m_bin.SetAllSelected(0);
    // Both the selected item and the current index are set, since a step starts from the current
    // index but does nothing when no item is selected.
    m_bin.GetItemAt(s.from)->SetSelected(1);
    m_bin.SetCurrentIndex(s.from);
    Command(s.command);
    // Vertical steps are clamped into the list: up from 1 would be -2 and gives 0, down from 5
    // would be 8 and gives 6.
    EXPECT_EQ(Selected(), std::vector<int>{s.to});
    EXPECT_EQ(m_bin.GetCurrentIndex(), s.to);
  }
  m_pane->SetViewMode(0);
  Step list[] = {{ID_MEDIABIN_KEY_LEFT, 3, 3}, {ID_MEDIABIN_KEY_RIGHT, 3, 3}, {ID_MEDIABIN_KEY_DOWN, 3, 4},
                 {ID_MEDIABIN_KEY_UP, 0, 0}, {ID_MEDIABIN_KEY_DOWN, 6, 6}};
  for (const Step& s : list) {
    SCOPED_TRACE(testing::Message() << "list " << s.command << " from " << s.from);
    // All items start selected here, so each step must also reduce the selection to its target.
    // Left and Right do not move in the list, yet they still leave only item 3 selected.
    m_bin.SetAllSelected(1);
    m_bin.SetCurrentIndex(s.from);
    Command(s.command);
    EXPECT_EQ(Selected(), std::vector<int>{s.to});
  }
  // Ctrl+A's command selects everything; with nothing selected a step selects nothing.
  Command(ID_MEDIABIN_SELECT_ALL);
  EXPECT_EQ(Selected().size(), 7u);
  m_bin.SetAllSelected(0);
  Command(ID_MEDIABIN_KEY_DOWN);
  EXPECT_TRUE(Selected().empty());
}

TEST_F(MediaBinView, WheelAndScrollCodes) {
  AddItems(30);
  CMediaBinSubWnd* view = View();
  auto wheel = [&](int delta) {
    // The signed distance travels in the high word of the parameter, so -240 is sent as 0xFF10 and
    // has to be read back as a signed 16-bit value.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), 0);
    return view->GetScrollPosition();
  };
  EXPECT_EQ(wheel(-119), 0);
  // Each full 120 of wheel travel scrolls 20 pixels: -240 gives 40, the following -360 adds 60 to
  // reach 100, and +120 goes back to 80. A message of 119 in either direction does not move the
  // view here.
  EXPECT_EQ(wheel(-240), 40);
  EXPECT_EQ(wheel(-360), 100);
  EXPECT_EQ(wheel(119), 100);
  EXPECT_EQ(wheel(120), 80);
  view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  CRect client;
  view->GetClientRect(&client);
  EXPECT_EQ(view->GetScrollPosition(), view->GetContentHeight() - client.Height());
  view->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  // One more line down at the end must not go past the limit, which is the content height less the
  // visible height.
  EXPECT_EQ(view->GetScrollPosition(), view->GetContentHeight() - client.Height());
  // Content that fits: the bar hidden and SB_BOTTOM stays at 0.
  m_pane->SetViewMode(0);
  m_bin.SetAllSelected(1);
  int32_t inUse = 0;
  // With every item selected and no document attached this empties the bin, so the three items
  // added next are the whole content.
  m_bin.RemoveSelected(1, &inUse);
  AddItems(3);
  // Three rows of 30 and a fixed 40 make 130 pixels, well below the height of the view, so there
  // is no scroll range at all.
  EXPECT_EQ(View()->GetContentHeight(), 3 * 30 + 40);
  View()->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(View()->GetScrollPosition(), 0);
  EXPECT_FALSE(View()->IsScrollBarShown());
}

TEST_F(MediaBinView, EmptyStateOfTheThumbnailView) {
  CMediaBinThumView* thumb = m_pane->GetThumbView();
  thumb->Relayout();
  EXPECT_FALSE(thumb->GetEmptyImageRect().IsRectEmpty());
  EXPECT_FALSE(thumb->GetEmptyTextRect().IsRectEmpty());
  EXPECT_TRUE(thumb->GetEmptyButton().IsWindowVisible());
  // Image, text and button centred as one block.
  CRect client;
  thumb->GetClientRect(&client);
  // The tolerance of 1 covers centring an image and a view whose widths differ by an odd number of
  // pixels.
  EXPECT_NEAR(thumb->GetEmptyImageRect().CenterPoint().x, client.CenterPoint().x, 1);
  EXPECT_EQ(thumb->GetEmptyTextRect().top, thumb->GetEmptyImageRect().bottom + 28);
  // A short view drops the text first, then the image; the button is centred alone.
  thumb->LayoutEmptyState(CRect(0, 0, 296, 60));
  EXPECT_TRUE(thumb->GetEmptyTextRect().IsRectEmpty());
  EXPECT_TRUE(thumb->GetEmptyImageRect().IsRectEmpty());
  // Importing hides it.
  m_pane->SendMessage(WM_MX_MEDIABIN_IMPORTING);
  EXPECT_FALSE(thumb->GetEmptyButton().IsWindowVisible());
}

TEST_F(MediaBinView, ContextMenuPerSelection) {
  // The fourth item gets the bare state 4. As the expected menus show, such an item offers its
  // file location but cannot be added to the timeline, previewed or shown in details.
  AddItems(4, {CMediaInfo::StateReady, CMediaInfo::StateReady, CMediaInfo::StateMissing, 4});
  auto texts = [&](std::vector<int> selected) {
    // The selection is rebuilt for each call, so these checks do not depend on their order.
    m_bin.SetAllSelected(0);
    for (int i : selected) m_bin.GetItemAt(i)->SetSelected(1);
    return BinMenuTexts(View());
  };
  using L = std::vector<std::u16string>;
  EXPECT_EQ(texts({}), (L{u"Import Media...", u"-", u"Remove media not on Timeline", u"-", u"Sort By"}));
  EXPECT_EQ(texts({2}), (L{u"-", u"Remove from Media Bin\tDelete", u"Remove media not on Timeline", u"-", u"Sort By"}));
  EXPECT_EQ(texts({3}), (L{u"-", u"Remove from Media Bin\tDelete", u"Remove media not on Timeline", u"-",
                           u"Open File Location...\tCtrl+Alt+O", u"Sort By"}));
  EXPECT_EQ(texts({0}), (L{u"Add to Timeline at Playhead\tAlt+A", u"Preview\tAlt+P", u"Details...\tAlt+T", u"-",
                           u"Remove from Media Bin\tDelete", u"Remove media not on Timeline", u"-",
                           u"Open File Location...\tCtrl+Alt+O", u"Sort By"}));
  // Two ready items can still be added together, but Preview, Details and Open File Location need
  // exactly one selected item and disappear.
  EXPECT_EQ(texts({0, 1}), (L{u"Add to Timeline at Playhead\tAlt+A", u"-", u"Remove from Media Bin\tDelete",
                              u"Remove media not on Timeline", u"-", u"Sort By"}));
  // One missing file in the selection is enough to take away the add command, even though item 0
  // alone would offer it.
  EXPECT_EQ(texts({0, 2}), (L{u"-", u"Remove from Media Bin\tDelete", u"Remove media not on Timeline", u"-", u"Sort By"}));
  // "File Size" while sorted descending keeps descending; the submenu checks both.
  m_bin.SetSortKey(CMediaInfoManager::SortByName, 1, 1);
  Command(ID_MEDIABIN_SORT_SIZE);
  EXPECT_EQ(CMediaInfoManager::GetSortKey(), CMediaInfoManager::SortBySize);
  EXPECT_EQ(CMediaInfoManager::GetSortDescending(), 1);
  CMenu menu, sort;
  ASSERT_TRUE(View()->BuildContextMenu(menu, sort));
  // GetMenuState returns a word of several flags, so the check mark is masked out before
  // comparing.
  EXPECT_EQ(sort.GetMenuState(ID_MEDIABIN_SORT_SIZE, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  EXPECT_EQ(sort.GetMenuState(ID_MEDIABIN_SORT_DESCEND, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  EXPECT_EQ(sort.GetMenuState(ID_MEDIABIN_SORT_NAME, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(sort.GetMenuState(ID_MEDIABIN_SORT_ASCEND, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // Choosing a direction changes only the direction: the key stays at size, just as choosing a key
  // above left the direction alone.
  Command(ID_MEDIABIN_SORT_ASCEND);
  EXPECT_EQ(CMediaInfoManager::GetSortDescending(), 0);
  EXPECT_EQ(CMediaInfoManager::GetSortKey(), CMediaInfoManager::SortBySize);
}

TEST_F(MediaBinView, DeleteWithAnItemInUseRemovesTheRestAndSaysSoOnce) {
  CBinDocument document(m_bin);
  m_bin.SetDocument(&document);
  AddItems(3);
  document.used.insert(u"/media/item01.mp4");
  m_bin.SetAllSelected(1);
  int boxes = 0;
  {
    // The message box keeps Command from returning until it is answered, so the answer must be
    // armed first. The step returns false while no box is found, so that it is tried again, and
    // returns true once OK has been pressed.
    CTimerSteps answer({[&] {
                          HWND box = CUserTestDriver::FindDialog();
                          if (!box) return false;
                          ++boxes;
                          return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                        }},
                       [] {
                         // Closes a box that is still open when the step does not succeed, so that
                         // Command can return and the test can report its result.
                         if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                       });
    Command(ID_MEDIABIN_REMOVE);
  }
  EXPECT_EQ(boxes, 1);
  ASSERT_EQ(m_bin.GetCount(0), 1);
  EXPECT_EQ(m_bin.GetItemAt(0)->GetFileName(), CString(u"item01.mp4"));
  // The removal reaches the document as one call with both free items, not one call per item. Of
  // three selected items, the one in use is held back, which leaves two.
  ASSERT_EQ(document.removed.size(), 1u);
  EXPECT_EQ(document.removed[0].size(), 2u);
  // The document is a local object, while the bin is still used in TearDown, so the pointer has to
  // go first.
  m_bin.SetDocument(nullptr);
}

TEST_F(MediaBinView, OpenFileLocationStartsTheFileManagerOnTheFolder) {
  // A space and quotes in the folder name would show up any step that builds a command line as
  // text: the folder has to arrive as one argument with its characters unchanged.
  const std::string folder = m_folder + "/with space \"quoted\"";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/clip.mp4";
  { std::ofstream(file) << "x"; }
  // The item is built by hand because AddItems makes up its paths, while this test needs the file
  // just written to disk.
  CMediaInfoVector items{CRefHandle<CMediaInfo>(new CTestBinItem(CString(Utf8ToUtf16(file).c_str()), 0, 5))};
  m_bin.AddItems(items);
  std::vector<std::vector<std::u16string>> launches;
  ShellSetLaunchHook([&](const std::vector<std::u16string>& argv, const std::u16string&) {
    launches.push_back(argv);
    return TRUE;
  });
  Command(ID_MEDIABIN_LOCATION);  // nothing selected: nothing
  EXPECT_TRUE(launches.empty());
  m_bin.GetItemAt(0)->SetSelected(1);
  Command(ID_MEDIABIN_LOCATION);
  // The hook captures the local list by reference, so it must be taken out before the test ends.
  ShellSetLaunchHook(nullptr);
  ASSERT_EQ(launches.size(), 1u);
  ASSERT_EQ(launches[0].size(), 2u);
  // The second argument is the folder that holds the clip, not the clip itself. The first, the
  // program, is left unchecked.
  EXPECT_EQ(launches[0][1], Utf8ToUtf16(folder));
}

TEST_F(MediaBinView, ADecodedItemRepaintsItsCellAndClipsAndLateMessagesOfRemovedItemsDoNothing) {
  AddItems(3);
  CBinDocument document(m_bin);
  m_bin.SetDocument(&document);
  // Both views of the truth start out equal: the cells are painted unselected, so any later
  // difference on screen comes from a repaint and not from an old paint still pending.
  View()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  CUserTestDriver::PumpUntilIdle();
  // Two items change their look behind the view's back; the decoded one's cell alone is repainted.
  const DWORD selection = Argb(GetMediaItemLook()->selection);
  // Samples the cell's left edge at half height, where the selection frame is drawn, and reads the
  // window's own pixels without causing a paint.
  auto leftEdge = [&](int i) {
    const CRect r = m_bin.GetItemAt(i)->GetThumbnailItemRect();
    return CUserTestDriver::Pixel(View()->m_hWnd, r.left, r.CenterPoint().y - View()->GetScrollPosition());
  };
  ASSERT_NE(leftEdge(2), selection);
  m_bin.GetItemAt(1)->SetSelected(1);
  m_bin.GetItemAt(2)->SetSelected(1);
  // The message carries the media id and the item's pointer. Items 1 and 2 are both selected by
  // now without a repaint, so item 1 still shows its old edge afterwards: that proves only the
  // cell of item 2 was redrawn.
  EXPECT_EQ(m_pane->SendMessage(WM_MX_MEDIA_DECODED, 2, (LPARAM)m_bin.GetItemAt(2).Get()), 1);
  EXPECT_EQ(leftEdge(2), selection);
  EXPECT_NE(leftEdge(1), selection);
  EXPECT_EQ(document.refreshed, std::vector<std::u16string>{u"/media/item02.mp4"});
  document.refreshed.clear();
  CRefHandle<CMediaInfo> gone = m_bin.GetItemAt(1);
  CMediaInfo* pointer = gone.Get();
  // Removed on the bin itself, not through the document, whose record would hold a handle and keep
  // the item alive. After the next line the pointer is only a number to compare and must not be
  // followed.
  m_bin.RemoveItems(CMediaInfoVector{gone});
  gone = CRefHandle<CMediaInfo>();  // freed
  EXPECT_EQ(m_pane->SendMessage(WM_MX_MEDIA_DECODED, 1, (LPARAM)pointer), 1);
  // A known id with another pointer is not that item either.
  EXPECT_EQ(m_pane->SendMessage(WM_MX_MEDIA_DECODED, 0, (LPARAM)pointer), 1);
  CRefHandle<CMediaInfo> kept = m_bin.GetItemAt(0);
  EXPECT_TRUE(document.refreshed.empty());
  // The item still held: its clips on the timeline are refreshed.
  EXPECT_EQ(m_pane->SendMessage(WM_MX_MEDIA_DECODED, 0, (LPARAM)kept.Get()), 1);
  EXPECT_EQ(document.refreshed, std::vector<std::u16string>{u"/media/item00.mp4"});
  m_bin.SetDocument(nullptr);
}

// Also checked as an X server shows the windows (MediaBinOnDisplay).
TEST_F(MediaBinView, ShotsOfBothViewsWithAMissingASelectedAndAHoveredItem) {
  AddItems(3, {CMediaInfo::StateReady, CMediaInfo::StateMissing, CMediaInfo::StateReady});
  m_bin.GetItemAt(2)->SetSelected(1);
  m_pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  CUserTestDriver::PumpUntilIdle();
  // Rows 3 and 39 both lie in the 40 pixels above the view: the first is background, the last is
  // the separator line that touches the view.
  EXPECT_EQ(DisplayedPixel(m_pane->m_hWnd, 3, 3), Argb(SkinColorAt(38)));
  EXPECT_EQ(DisplayedPixel(m_pane->m_hWnd, 3, 39), Argb(GetSkinColorSeparator()));
  CRect client;
  m_pane->GetClientRect(&client);
  EXPECT_EQ(DisplayedPixel(m_pane->m_hWnd, 40, client.bottom - 1), Argb(GetSkinColorLibraryListBk()));
  // The tab strip: the selected media tab's bar at its right.
  CWnd* strip = (CWnd*)m_library.GetTabPage()->GetTitle();
  EXPECT_EQ(DisplayedPixel(strip->m_hWnd, 160 - 3, 20), Argb(SkinColorAt(32)));
  EXPECT_EQ(DisplayedPixel(strip->m_hWnd, 150, 45 + 3), Argb(SkinColorAt(27)));
  const std::string shots = TestProgramFolder() + "/library-shots";
  std::filesystem::create_directories(shots);
  const CMediaItemLook& look = *GetMediaItemLook();
  struct Shot {
    int mode;
    const char* file;
  } shotsPerView[] = {{1, "media-thumbnails.png"}, {0, "media-list.png"}};
  for (const Shot& shot : shotsPerView) {
    SCOPED_TRACE(shot.file);
    m_pane->SetViewMode(shot.mode);
    CMediaBinSubWnd* view = View();
    // The mouse rests on item 0: hovered, and after 300 ms its tip shows its text at the cursor.
    const CPoint rest = Screen(view, ItemCentre(0));
    CUserTestDriver::MouseMove(rest.x, rest.y);
    CUserTestDriver::PumpUntilIdle();
    // The first pump lets the view see the mouse and start waiting. Only then is the clock moved
    // on, and the second pump lets the tip appear. With the clock moved first, the waiting time
    // would begin after the jump.
    CTestClock::Advance(300);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_TRUE(m_bin.GetItemAt(0)->GetHovered());
    ASSERT_TRUE(m_tip.IsWindowVisible());
    EXPECT_EQ(m_tip.GetText(), CString(u"item00.mp4"));
    CRect tip;
    m_tip.GetWindowRect(&tip);
    EXPECT_EQ(tip.TopLeft(), rest);
    m_tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(DisplayedPixel(m_tip.m_hWnd, 0, tip.Height() / 2), Argb(XTPGetThemeColors().clrTipBorder));
    // Two pixels in from the bottom right corner is inside the border, so this reads the tip's
    // background.
    EXPECT_EQ(DisplayedPixel(m_tip.m_hWnd, tip.Width() - 2, tip.Height() - 2), Argb(XTPGetThemeColors().clrTipBack));
    CUserTestDriver::SavePng(m_tip.m_hWnd, shots + "/tip-" + shot.file);
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CUserTestDriver::PumpUntilIdle();
    // Reads a pixel at an offset from the item's top left corner in whichever view is shown, so
    // the checks below can use small fixed offsets.
    auto pixel = [&](int item, int dx, int dy) {
      CRect r = shot.mode ? m_bin.GetItemAt(item)->GetThumbnailItemRect() : m_bin.GetItemAt(item)->GetListRow();
      r.OffsetRect(0, -view->GetScrollPosition());
      return DisplayedPixel(view->m_hWnd, r.left + dx, r.top + dy);
    };
    // The rectangle is the page's, and the view is 70 pixels shorter (40 above, 30 below). Height
    // less 80 is therefore 10 pixels above the view's bottom edge, well below the three items.
    EXPECT_EQ(DisplayedPixel(view->m_hWnd, 2, client.Height() - 80), Argb(GetSkinColorLibraryPaneBk()));
    if (shot.mode) {
      // The frames: selected in the selection colour, hovered lighter, plain none.
      EXPECT_EQ(pixel(2, 0, 40), Argb(look.selection));
      EXPECT_NE(pixel(0, 0, 40), Argb(look.selection));
      EXPECT_NE(pixel(0, 0, 40), Argb(look.itemFrame));
      EXPECT_EQ(pixel(2, 10, 40), Argb(look.itemFrame));  // no picture inside
      // The missing file's picture area shows its mark; the ready items' stay plain (the window's
      // own pixels: the display's are checked above).
      auto marked = [&](int item) {
        // Counts the sampled pixels that differ from the plain picture colour, taking every second
        // pixel in both directions. The 4 pixel inset keeps the frame out of the count, and the
        // lowest 28 pixels are left out as well. A plain ready item must give exactly 0, while the
        // mark must give more than 20.
        CRect box = m_bin.GetItemAt(item)->GetThumbnailItemRect();
        box.OffsetRect(0, -view->GetScrollPosition());
        int n = 0;
        for (int y = box.top + 4; y < box.bottom - 28; y += 2)
          for (int x = box.left + 4; x < box.right - 4; x += 2)
            n += CUserTestDriver::Pixel(view->m_hWnd, x, y) != Argb(look.itemFrame);
        return n;
      };
      EXPECT_GT(marked(1), 20);
      EXPECT_EQ(marked(2), 0);
    } else {
      EXPECT_EQ(pixel(2, 3, 3), Argb(look.itemBackground));  // selected row
      EXPECT_EQ(pixel(0, 3, 3), Argb(look.rowHighlight));    // hovered row
      EXPECT_EQ(pixel(1, 3, 3), Argb(look.paneBackground));  // plain row
      // Rows are 30 pixels high, so offset 29 is the last line of the row, where the separator
      // runs.
      EXPECT_EQ(pixel(1, 3, 29), Argb(look.separator));
    }
    CUserTestDriver::SavePng(m_frame.m_hWnd, shots + "/" + shot.file, true);
    // Away from the items the hover and the tip go.
    const CPoint away = Screen(view, CPoint(2, client.Height() - 80));
    CUserTestDriver::MouseMove(away.x, away.y);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_FALSE(m_bin.GetItemAt(0)->GetHovered());
    EXPECT_FALSE(m_tip.IsWindowVisible());
    // Out of the view, onto the tool band, before the other view is shown.
    const CPoint band = Screen(m_pane, CPoint(100, client.bottom - 15));
    CUserTestDriver::MouseMove(band.x, band.y);
    CUserTestDriver::PumpUntilIdle();
  }
}

TEST_F(MediaBinView, DragPayloadOfTheSelectionPerView) {
  AddItems(4);
  EXPECT_EQ(m_bin.CreateDragPayload(1), nullptr);  // nothing selected: no drag
  for (int i : {0, 2, 3}) m_bin.GetItemAt(i)->SetSelected(1);
  struct Case {
    int viewFlag;
    // The flag is 1 for the list and 0 for thumbnails, while the record stores 2 and 1 for them.
    int kind;
  } cases[] = {{1, 2}, {0, 1}};
  for (const Case& c : cases) {
    HGLOBAL block = m_bin.CreateDragPayload(c.viewFlag);
    ASSERT_NE(block, nullptr);
    // Five 32-bit fields make 20 bytes: the kind, the number of items, then one media id for each.
    // Ids 0, 2 and 3 from the list view read back as 2, 3, 0, 2, 3.
    ASSERT_EQ(GlobalSize(block), 20u);
    const int32_t* fields = static_cast<const int32_t*>(GlobalLock(block));
    // The fields are copied out while the block is locked. The test owns the block and frees it
    // before comparing.
    const std::vector<int32_t> read(fields, fields + 5);
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_EQ(read, (std::vector<int32_t>{c.kind, 3, 0, 2, 3}));
  }
  EXPECT_NE(CMediaInfoManager::GetDragDropFormat(), 0u);
  // Registering the same name again returns the same format number, which is how a separate drop
  // target can find this data.
  EXPECT_EQ(CMediaInfoManager::GetDragDropFormat(), RegisterClipboardFormatW(u"MX_DRAGDROP"));
}

TEST(MediaDetailsFormats, DurationsChannelsColoursAndRates) {
  EXPECT_EQ(CMediaDetailsDialog::FormatDuration(65.5), CString(u"0:01:05;15"));
  // The part after the semicolon counts frames, 15 for half a second. It is cut off, not rounded:
  // 0.999 seconds stays at frame 29 and does not become a full second.
  EXPECT_EQ(CMediaDetailsDialog::FormatDuration(0.999), CString(u"0:00:00;29"));
  EXPECT_EQ(CMediaDetailsDialog::FormatChannels(1), CString(u"1 (mono)"));
  EXPECT_EQ(CMediaDetailsDialog::FormatChannels(2), CString(u"2 (stereo)"));
  EXPECT_EQ(CMediaDetailsDialog::FormatChannels(6), CString(u"6"));
  EXPECT_EQ(CMediaDetailsDialog::FormatColors(24), CString(u"24b"));
  // Low depths are shown as a number of colours, 2 to the power of the bits: 8 gives 256 and 1
  // gives 2. A depth of 24 is shown as bits.
  EXPECT_EQ(CMediaDetailsDialog::FormatColors(8), CString(u"256"));
  EXPECT_EQ(CMediaDetailsDialog::FormatColors(1), CString(u"2"));
  // Divided by 1000 and cut off: 705.6 becomes 705.
  EXPECT_EQ(CMediaDetailsDialog::FormatKbps(705600), CString(u"705 kbps"));
}

// A window beside the library that takes library drags and keeps the record of the drop.
class CDropRecorder : public CWnd {
 public:
  COleDropTargetEx m_target;
  CDragDropRecord m_record;
  // Starts at -1, which is not one of the kinds, so a drag that never entered the window cannot
  // pass for one that did.
  int32_t m_kindDuring = -1;
  int m_drops = 0;
};

TEST_F(MediaBinView, DraggingTheSelectionOutCarriesItsRecordPerView) {
  AddItems(4);
  CDropRecorder recorder;
  // The window covers x 1000 to 1300 and y 100 to 300, so the drag's last move to (1100, 150) and
  // its release at (1110, 160) both land inside.
  ASSERT_TRUE(recorder.CreateEx(0, AfxRegisterWndClass(0), u"timeline", WS_POPUP | WS_VISIBLE, 1000, 100, 300, 200,
                                nullptr, nullptr));
  recorder.m_target.onDragEnter = [&](CWnd*, COleDataObject*, DWORD, CPoint) -> DROPEFFECT {
    // The kind is read while the drag is still under way, because the shared drag state is
    // expected to be idle again after the drop.
    recorder.m_kindDuring = CDragDropState::GetInstance()->GetKind();
    return DROPEFFECT_COPY;
  };
  // Enter and over both have to accept a copy: a target that answers "none" gets no drop when the
  // button is released.
  recorder.m_target.onDragOver = [](CWnd*, COleDataObject*, DWORD, CPoint) -> DROPEFFECT { return DROPEFFECT_COPY; };
  recorder.m_target.onDropEx = [&](CWnd*, COleDataObject* data, DROPEFFECT, DROPEFFECT, CPoint) -> DROPEFFECT {
    ++recorder.m_drops;
    // The handle returned here belongs to the caller, so it is unlocked and freed after the record
    // has been read out of it.
    HGLOBAL h = data->GetGlobalData(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()));
    if (!h) return DROPEFFECT_NONE;
    ReadDragDropRecord(GlobalLock(h), GlobalSize(h), CDragDropLimits{}, recorder.m_record);
    GlobalUnlock(h);
    GlobalFree(h);
    return DROPEFFECT_COPY;
  };
  ASSERT_TRUE(recorder.m_target.Register(&recorder));
  struct Case {
    const char* view;
    int32_t kind;
  } cases[] = {{"thumbnails", 1}, {"list", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    if (c.kind == 2) Click(&m_pane->m_btnListView, CPoint(3, 3));
    // Reset for each view, so the count of 1 below belongs to this drag alone.
    recorder.m_drops = 0;
    // Select items 1 and 3, then press on 3 (already selected, so the selection stays) and drag.
    Click(View(), ItemCentre(1));
    CTestClock::Advance(1000);
    CPoint three = Screen(View(), ItemCentre(3));
    CUserTestDriver::KeyDown(VK_CONTROL);
    CUserTestDriver::Click(three.x, three.y);
    CUserTestDriver::KeyUp(VK_CONTROL);
    CUserTestDriver::PumpUntilIdle();
    ASSERT_EQ(Selected(), (std::vector<int>{1, 3}));
    // The press lands on the same point as the Ctrl click before it. The second in between keeps
    // it from being taken as a double click.
    CTestClock::Advance(1000);
    CUserTestDriver::MouseDown(three.x, three.y);
    CUserTestDriver::MouseMove(three.x + 2, three.y);  // within the threshold: no drag yet
    CUserTestDriver::MouseMove(three.x + 6, three.y);  // the drag starts
    CUserTestDriver::MouseMove(1100, 150);
    CUserTestDriver::MouseUp(1110, 160);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(recorder.m_drops, 1);
    EXPECT_EQ(recorder.m_kindDuring, c.kind);
    EXPECT_EQ(recorder.m_record.kind, c.kind);
    EXPECT_EQ(recorder.m_record.values, (std::vector<int32_t>{1, 3}));  // media ids in list order
    EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));  // the drag kept the selection
  }
  // The target is unregistered while its window still exists, since the registration is tied to
  // that window.
  recorder.m_target.Revoke();
  recorder.DestroyWindow();
}

// Right after an import the item is still being checked when a person presses on it: the drag
// starts with the first move past the threshold at which it is ready, and never once it is refused.
TEST_F(MediaBinView, AnItemStillBeingCheckedAtThePressDragsOnceItIsReady) {
  struct Case {
    const char* what;
    int atPress;
    int later;
    bool drags;
  } cases[] = {
      {"new, then ready", CMediaInfo::StateNew, CMediaInfo::StateReady, true},
      {"validating, then ready", CMediaInfo::StateValidating, CMediaInfo::StateReady, true},
      {"validating, then unsupported", CMediaInfo::StateValidating, CMediaInfo::StateUnsupported, false},
  };
  AddItems(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_bin.SetAllSelected(0);
    m_bin.GetItemAt(1)->SetSelected(1);
    m_bin.GetItemAt(2)->SetSelected(1);
    // Set again for every case, because the case before leaves the item in its later state.
    m_bin.GetItemAt(2)->SetState(c.atPress);
    const CPoint at = Screen(View(), ItemCentre(2));
    CTestClock::Advance(1000);
    CUserTestDriver::MouseDown(at.x, at.y);
    // Ten pixels is well past the threshold, so only the state of the item can be holding the drag
    // back here.
    CUserTestDriver::MouseMove(at.x + 10, at.y);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
    // The state changes while the button is still down, as when checking finishes during a press.
    // The next move has to look at the state anew and not rely on what it was at the press.
    m_bin.GetItemAt(2)->SetState(c.later);
    CUserTestDriver::MouseMove(at.x + 20, at.y);
    CUserTestDriver::MouseUp(at.x + 20, at.y);
    CUserTestDriver::PumpUntilIdle();
    // A drag keeps the selection; a press and release without one leaves the pressed item alone.
    EXPECT_EQ(Selected(), c.drags ? (std::vector<int>{1, 2}) : std::vector<int>{2});
    EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
  }
}

TEST_F(MediaBinView, ADragStartsPastThreePixelsAndNeverFromAMissingFile) {
  AddItems(4, {CMediaInfo::StateReady, CMediaInfo::StateReady, CMediaInfo::StateReady, CMediaInfo::StateMissing});
  // Items 1 and the pressed one are selected: a press keeps both, a release without a drag leaves
  // the pressed item alone, and a drag keeps both.
  struct Case {
    // The first two rows sit on either side of the limit: 3 pixels is still a click, 4 is a drag.
    // The missing file is moved 20 pixels, so distance cannot be the reason it stays.
    const char* what;
    int pressed;
    int moved;
    bool drags;
  } cases[] = {
      {"three pixels", 2, 3, false},
      {"four pixels", 2, 4, true},
      {"a missing file", 3, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_bin.SetAllSelected(0);
    // Both items are selected directly and not by mouse, so the press always lands on an item that
    // is already selected, the one case in which the decision waits for the release.
    m_bin.GetItemAt(1)->SetSelected(1);
    m_bin.GetItemAt(c.pressed)->SetSelected(1);
    const CPoint at = Screen(View(), ItemCentre(c.pressed));
    CTestClock::Advance(1000);
    CUserTestDriver::MouseDown(at.x, at.y);
    CUserTestDriver::MouseMove(at.x + c.moved, at.y);
    CUserTestDriver::MouseUp(at.x + c.moved, at.y);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(Selected(), c.drags ? (std::vector<int>{1, c.pressed}) : std::vector<int>{c.pressed});
    EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
  }
}
