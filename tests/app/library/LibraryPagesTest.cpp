// The transition, filter and audio-effect library pages as a person uses them: the grids for pane
// widths, scrolling, the hover highlight, the drag payload of every item as the drag loop receives
// it, the filters' drag threshold and the transition preview on the test clock.
#include <cstring>

#include "AudioEffectLibraryWnd.h"
#include "Dib.h"
#include "DibFactory.h"
#include "DragDropState.h"
#include "ImageFilterLibraryWnd.h"
#include "LibraryDrag.h"
#include "LibraryFixture.h"
#include "SkinTables.h"
#include "TabPageItem.h"
#include "TransitionItemList.h"
#include "TransitionLibraryWnd.h"
#include "afxole.h"
#include "support/DisplayedPixel.h"
#include "support/TestPixels.h"

namespace {

// What one drag loop received: the block's fields and the drag state while it ran.
struct CDragSeen {
  int32_t kind = 0, count = 0, value = -1;
  int32_t stateKind = 0;
  bool hadItem = false;
  CSize itemSize;
  UINT format = 0;
};

CDIBHandle Solid(BYTE r, BYTE g, BYTE b) {
  CDIBHandle dib;
  CDIBFactory::GetInstance()->GetDIB(dib, 120, 90, 32);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      BYTE* p = dib->GetScanLine(y) + x * 4;
      p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
    }
  return dib;
}

COLORREF FirstPixel(const CDIBHandle& dib) {
  const BYTE* p = dib->GetScanLine(0);
  return RGB(p[2], p[1], p[0]);
}

class LibraryPages : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    m_ownFactory = !CDIBFactory::GetInstance();
    CDIBFactory::CreateInstance();
    // Known pictures: the still grey, the run from red to blue.
    m_still = Solid(128, 128, 128);
    CTransitionItemList::GetInstance()->Fill(Solid(255, 0, 0), Solid(0, 0, 255), std::vector<CDIBHandle>(13, m_still));
    SetLibraryDragRunner([this](HGLOBAL block, UINT format) -> DWORD {
      CDragSeen seen;
      const auto* fields = static_cast<const int32_t*>(GlobalLock(block));
      EXPECT_EQ(GlobalSize(block), 12u);
      seen.kind = fields[0], seen.count = fields[1], seen.value = fields[2];
      GlobalUnlock(block);
      GlobalFree(block);
      CDragDropState* state = CDragDropState::GetInstance();
      seen.stateKind = state->GetKind();
      seen.hadItem = state->GetItem() != nullptr;
      seen.itemSize = CRect(state->GetItemRect()).Size();
      seen.format = format;
      m_drags.push_back(seen);
      return 1;  // copied
    });
    CreateLibrary(600);
  }
  void TearDown() override {
    SetLibraryDragRunner(nullptr);
    LibraryFixture::TearDown();
    CTransitionItemList::DestroyInstance();
    // The filter page's thumbnails live until the library object goes, after this: released
    // without the factory they registered with, they would stay in its lost registry.
    CImageFilterRender::Destroy();
    m_still = CDIBHandle();
    if (m_ownFactory) CDIBFactory::DestroyInstance();
  }
  // Shows the page of a kind and gives its inner window the size asked.
  CWnd* ShowPage(int position, int kind, CSize size) {
    m_library.SelectTab(position);
    CUserTestDriver::PumpUntilIdle();
    auto* page = static_cast<CLibraryPageWnd*>(m_library.GetPageWindow(kind));
    EXPECT_TRUE(page && page->IsWindowVisible());
    CWnd* inner = page->GetInnerWnd();
    inner->MoveWindow(0, page->GetTitleBandHeight(), size.cx, size.cy, TRUE);
    CUserTestDriver::PumpUntilIdle();
    return inner;
  }
  CTransitionLibrarySubWnd* Transitions(CSize size = CSize(296, 555)) {
    return static_cast<CTransitionLibrarySubWnd*>(ShowPage(3, CTabPageItem::KindTransitions, size));
  }
  CImageFilterLibrarySubWnd* Filters(CSize size = CSize(296, 560)) {
    return static_cast<CImageFilterLibrarySubWnd*>(ShowPage(5, CTabPageItem::KindFilters, size));
  }
  CAudioEffectLibrarySubWnd* Effects(CSize size = CSize(296, 560)) {
    return static_cast<CAudioEffectLibrarySubWnd*>(ShowPage(4, CTabPageItem::KindAudioEffects, size));
  }
  // Press at a client point, move by (dx, dy) with the button held, release there.
  void Drag(CWnd* window, CPoint from, CSize by) {
    CPoint a = Screen(window, from), b = a + by;
    CUserTestDriver::MouseMove(a.x, a.y);
    CUserTestDriver::MouseDown(a.x, a.y);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::MouseMove(b.x, b.y);
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::MouseUp(b.x, b.y);
    CUserTestDriver::PumpUntilIdle();
  }
  void MoveTo(CWnd* window, CPoint client) {
    CPoint p = Screen(window, client);
    CUserTestDriver::MouseMove(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  static CPoint Centre(const RECT& r) { return CRect(r).CenterPoint(); }
  // Scrolls a grid by lines until the rectangle rect() gives is inside its visible part.
  template <class Rect>
  void Reveal(CLibraryGridWnd* grid, Rect rect) {
    CRect client;
    grid->GetClientRect(&client);
    for (int i = 0; i < 100 && CRect(rect()).bottom > client.bottom; ++i)
      grid->SendMessage(WM_VSCROLL, SB_LINEDOWN, LPARAM(grid->GetScrollBar().m_hWnd));
    for (int i = 0; i < 100 && CRect(rect()).top < 0; ++i)
      grid->SendMessage(WM_VSCROLL, SB_LINEUP, LPARAM(grid->GetScrollBar().m_hWnd));
    CUserTestDriver::PumpUntilIdle();
  }

  bool m_ownFactory = false;
  CDIBHandle m_still;
  std::vector<CDragSeen> m_drags;
};

TEST_F(LibraryPages, PagesReplaceTheirPlaceholdersWithTheirTitles) {
  struct Case {
    int kind, position;
    CRuntimeClass* cls;
    const char16_t* title;
  } cases[] = {{CTabPageItem::KindTransitions, 3, RUNTIME_CLASS(CTransitionLibraryWnd), u"Transitions"},
               {CTabPageItem::KindFilters, 5, RUNTIME_CLASS(CImageFilterLibraryWnd), u"Filters"},
               {CTabPageItem::KindAudioEffects, 4, RUNTIME_CLASS(CAudioEffectLibraryWnd), u"Audio Effects"}};
  for (const Case& c : cases) {
    CTabPageItemBaseWnd* page = m_library.GetPageWindow(c.kind);
    ASSERT_TRUE(page && page->IsKindOf(c.cls)) << c.kind;
    CString title;
    page->GetWindowText(title);
    EXPECT_EQ(title, CString(c.title));
  }
  // The page lays out its inner window: the transition grid at Y(45), the others below the title band.
  for (const Case& c : cases) {
    m_library.SelectTab(c.position);
    CUserTestDriver::PumpUntilIdle();
    auto* page = static_cast<CLibraryPageWnd*>(m_library.GetPageWindow(c.kind));
    CRect outer, inner;
    page->GetWindowRect(&outer);
    ASSERT_GT(outer.Height(), 100);
    page->GetInnerWnd()->GetWindowRect(&inner);
    const int top = c.kind == CTabPageItem::KindTransitions ? 45 : page->GetTitleBandHeight();
    EXPECT_EQ(inner.top - outer.top, top) << c.kind;
    EXPECT_EQ(inner.Height(), outer.Height() - top) << c.kind;
    EXPECT_EQ(inner.Width(), outer.Width()) << c.kind;
  }
}

TEST_F(LibraryPages, TransitionGridColumnsAndScrollBarForPaneSizes) {
  struct Case {
    int width, height, columns;
    bool bar;
  } cases[] = {
      {296, 555, 2, true},    // 7 rows of 126 + 12 = 894 > 555
      {149, 555, 1, true},    // X(17) + X(132): still one column
      {100, 555, 1, true},    // narrower: one column all the same
      {600, 1000, 4, false},  // 4 rows: 516 fit, no bar
  };
  for (const Case& c : cases) {
    CTransitionLibrarySubWnd* grid = Transitions(CSize(c.width, c.height));
    CTransitionItemList* list = CTransitionItemList::GetInstance();
    EXPECT_EQ(list->GetColumns(), c.columns) << c.width;
    EXPECT_EQ(grid->IsScrollBarShown() != FALSE, c.bar) << c.width;
    EXPECT_EQ(grid->GetScrollBar().IsWindowVisible() != FALSE, c.bar) << c.width;
    // Item 1 sits in the second column or row, from the content's corner (12, 6) plus the cell margin.
    RECT first = list->GetItemRect(0);
    EXPECT_EQ(first.left, 12 + 6 - 1);
    EXPECT_EQ(first.top, 6 + 6 - 1);
    RECT second = list->GetItemRect(1);
    if (c.columns > 1)
      EXPECT_EQ(second.left - first.left, 132);
    else
      EXPECT_EQ(second.top - first.top, 126);
  }
}

TEST_F(LibraryPages, TransitionWheelScrollsByLinesAndATallPaneResetsTheOffset) {
  CTransitionLibrarySubWnd* grid = Transitions(CSize(296, 400));
  const CPoint at = Screen(grid, CPoint(100, 100));
  struct Step {
    int delta, offset;
  } steps[] = {{-360, 60}, {60, 60}, {120, 40}, {-120, 60}};
  for (const Step& s : steps) {
    CUserTestDriver::Wheel(at.x, at.y, s.delta);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(grid->GetScrollOffset(), s.offset) << s.delta;
  }
  // The items move up with the offset.
  EXPECT_EQ(CTransitionItemList::GetInstance()->GetItemRect(0).top, 11 - 60);
  // The end of the range: content 894 in a window of 400.
  grid->SendMessage(WM_VSCROLL, SB_BOTTOM, LPARAM(grid->GetScrollBar().m_hWnd));
  EXPECT_EQ(grid->GetScrollOffset(), 894 - 400);
  grid->MoveWindow(0, 45, 600, 1000, TRUE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(grid->GetScrollOffset(), 0);
  EXPECT_FALSE(grid->GetScrollBar().IsWindowVisible());
}

TEST_F(LibraryPages, TransitionDragCarriesEachItemsIndex) {
  CTransitionLibrarySubWnd* grid = Transitions();
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  const UINT format = RegisterClipboardFormatW(u"MX_DRAGDROP");
  for (int i = 0; i < list->GetCount(); ++i) {
    m_drags.clear();
    Reveal(grid, [&] { return list->GetItemRect(i); });
    // No distance threshold: one pixel of movement with the button held starts the drag.
    Drag(grid, Centre(list->GetItemRect(i)), CSize(1, 0));
    ASSERT_EQ(m_drags.size(), 1u) << i;
    const CDragSeen& d = m_drags[0];
    EXPECT_EQ(d.kind, 3);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.value, i);
    EXPECT_EQ(d.stateKind, 3);
    EXPECT_TRUE(d.hadItem);
    EXPECT_EQ(d.itemSize, CRect(list->GetItemRect(i)).Size());
    EXPECT_EQ(d.format, format);
  }
  EXPECT_EQ(list->GetItem(10)->GetType(), CTransitionItem::TypeFade);
  // After the drag the state is idle again.
  EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
  EXPECT_EQ(CDragDropState::GetInstance()->GetItem(), nullptr);
}

// The hover checks also run on an X display (LibraryPagesOnDisplay), read back from the server.
TEST_F(LibraryPages, TransitionHoverHighlightsTheItemAtKnownPixels) {
  CTransitionLibrarySubWnd* grid = Transitions();
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  const RECT r = list->GetItemRect(3);
  MoveTo(grid, Centre(r));
  EXPECT_TRUE(list->GetItem(3)->IsSelected());
  grid->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // Between the items the pane's background; the still picture in the thumbnail.
  EXPECT_EQ(DisplayedPixel(grid->m_hWnd, 5, 5), Argb(GetSkinColorLibraryPaneBk()));
  const RECT thumb = list->GetItem(3)->GetThumbnailRect();
  EXPECT_EQ(DisplayedPixel(grid->m_hWnd, thumb.left + 10, thumb.top + 10), Argb(RGB(128, 128, 128)));
  MoveTo(grid, CPoint(5, 5));
  EXPECT_FALSE(list->GetItem(3)->IsSelected());
}

TEST_F(LibraryPages, TransitionPreviewRunsHoldsRestartsAndStopsOnTheTestClock) {
  CTransitionLibrarySubWnd* grid = Transitions();
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  CTransitionItem* fade = list->GetItem(10);
  Reveal(grid, [&] { return list->GetItemRect(10); });
  MoveTo(grid, Centre(list->GetItemRect(10)));
  CTestClock::Advance(400);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(grid->IsPreviewRunning()) << "the pointer rests 500 ms first";
  CTestClock::Advance(100);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_TRUE(grid->IsPreviewRunning());
  EXPECT_EQ(grid->GetPreviewIndex(), 10);
  // Frame by frame to the end of the run: the to picture is held.
  auto frameAt = [&](DWORD elapsed) {
    while (GetTickCount() < elapsed) ASSERT_TRUE(CTestClock::AdvanceToNextWait());
    // The frame of this step is set once the thread waits again.
    ASSERT_TRUE(CTestClock::AdvanceToNextWait());
  };
  const DWORD start = GetTickCount();
  frameAt(start + 750);
  const COLORREF middle = FirstPixel(fade->GetCurrentFrame());
  EXPECT_NE(middle, RGB(255, 0, 0));
  EXPECT_NE(middle, RGB(0, 0, 255));
  frameAt(start + 2000);
  EXPECT_EQ(FirstPixel(fade->GetCurrentFrame()), RGB(0, 0, 255));
  // Past 2.5 s the run starts again from the from picture.
  frameAt(start + 2560);
  const COLORREF again = FirstPixel(fade->GetCurrentFrame());
  EXPECT_GT(GetRValue(again), 200) << "close to the start of the run";
  // Another item stops this preview: the still image is back, one preview at a time.
  MoveTo(grid, Centre(list->GetItemRect(11)));
  EXPECT_FALSE(grid->IsPreviewRunning());
  EXPECT_EQ(FirstPixel(fade->GetCurrentFrame()), RGB(128, 128, 128));
  CTestClock::Advance(500);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(grid->GetPreviewIndex(), 11);
  // Leaving the window ends it.
  MoveTo(&m_frame, CPoint(800, 650));
  EXPECT_FALSE(grid->IsPreviewRunning());
  EXPECT_EQ(grid->GetPreviewIndex(), -1);
}

TEST_F(LibraryPages, TransitionStopRightAfterTheStartWaitsForTheThread) {
  CTransitionLibrarySubWnd* grid = Transitions();
  CTransitionItemList* list = CTransitionItemList::GetInstance();
  for (int round = 0; round < 20; ++round) {
    MoveTo(grid, Centre(list->GetItemRect(round % 2)));
    CTestClock::Advance(500);
    CUserTestDriver::PumpUntilIdle();
    ASSERT_TRUE(grid->IsPreviewRunning());
    grid->StopPreview();  // before the thread has run a frame
    EXPECT_FALSE(grid->IsPreviewRunning());
    EXPECT_EQ(grid->GetPreviewIndex(), -1);
  }
}

TEST_F(LibraryPages, FilterGridRowsForWidths) {
  struct Case {
    int width, columns, rows;
  } cases[] = {{17 + 3 * 132, 3, 4}, {17 + 4 * 132, 4, 3}, {17 + 10 * 132, 10, 1}, {17 + 12 * 132, 12, 1}, {120, 1, 10}};
  for (const Case& c : cases) {
    CImageFilterLibrarySubWnd* grid = Filters(CSize(c.width, 560));
    EXPECT_EQ(grid->GetRender()->GetColumns(), c.columns) << c.width;
    const std::vector<FILTER_ITEM>& items = *CImageFilterRender::GetItems();
    EXPECT_EQ(items.back().m_rcItem.top - items.front().m_rcItem.top, (c.rows - 1) * 126) << c.width;
  }
}

TEST_F(LibraryPages, TheFilterListLastsAsLongAsAnyRenderObject) {
  Filters();
  { CImageFilterRender other; }
  ASSERT_NE(CImageFilterRender::GetItems(), nullptr);
  EXPECT_EQ(CImageFilterRender::GetItems()->size(), 10u);
}

TEST_F(LibraryPages, FilterDragStartsPastThreePixelsWithTheFilterNumber) {
  CImageFilterLibrarySubWnd* grid = Filters();
  const std::vector<FILTER_ITEM>& items = *CImageFilterRender::GetItems();
  ASSERT_EQ(items.size(), 10u);
  Reveal(grid, [&] { return items[8].m_rcItem; });
  const CPoint vignette = items[8].m_rcItem.CenterPoint();
  struct Case {
    CSize by;
    bool drags;
  } cases[] = {{CSize(3, 0), false}, {CSize(0, -3), false}, {CSize(3, 3), false}, {CSize(4, 0), true}, {CSize(0, 4), true}};
  for (const Case& c : cases) {
    m_drags.clear();
    Drag(grid, vignette, c.by);
    ASSERT_EQ(m_drags.size(), c.drags ? 1u : 0u) << c.by.cx << "," << c.by.cy;
    if (!c.drags) continue;
    EXPECT_EQ(m_drags[0].kind, 4);
    EXPECT_EQ(m_drags[0].count, 1);
    EXPECT_EQ(m_drags[0].value, 11);
    EXPECT_EQ(m_drags[0].stateKind, 4);
  }
  // Every item carries its own number.
  const int numbers[] = {1, 3, 2, 4, 6, 8, 9, 10, 11, 12};
  for (size_t i = 0; i < items.size(); ++i) {
    m_drags.clear();
    Reveal(grid, [&] { return items[i].m_rcItem; });
    Drag(grid, items[i].m_rcItem.CenterPoint(), CSize(6, 0));
    ASSERT_EQ(m_drags.size(), 1u);
    EXPECT_EQ(m_drags[0].value, numbers[i]);
  }
  // A press beside the items arms nothing.
  m_drags.clear();
  Drag(grid, CPoint(3, items[0].m_rcItem.top + 20), CSize(40, 0));
  EXPECT_TRUE(m_drags.empty());
}

TEST_F(LibraryPages, FindByFilterNumberOverTheNumbers) {
  Filters();
  const char16_t* names[] = {nullptr, u"Black & White", u"Exposure", u"RGB", u"Photo Effect", nullptr, u"Blur", nullptr,
                             u"Tonal Lift", u"Sharpen", u"Vibrance", u"Vignette", u"White Balance", nullptr};
  for (int n = 0; n <= 13; ++n) {
    FILTER_ITEM* item = CImageFilterRender::FindByFilterNumber(n);
    if (!names[n]) {
      EXPECT_EQ(item, nullptr) << n;
      continue;
    }
    ASSERT_NE(item, nullptr) << n;
    EXPECT_EQ(item->m_strName, CString(names[n]));
  }
}

TEST_F(LibraryPages, FilterHoverFramesTheItemInTheSelectionColour) {
  CImageFilterLibrarySubWnd* grid = Filters(CSize(296, 560));
  const std::vector<FILTER_ITEM>& items = *CImageFilterRender::GetItems();
  const CRect r = items[1].m_rcItem;
  MoveTo(grid, r.CenterPoint());
  EXPECT_TRUE(items[1].m_bHighlighted);
  EXPECT_FALSE(items[0].m_bHighlighted);
  grid->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The 2-pixel selection frame over the item's edge; the other item keeps its frame colour.
  const int y = r.top + 100;  // beside the name, below the picture
  EXPECT_EQ(DisplayedPixel(grid->m_hWnd, r.left, y), Argb(GetSkinColorSelection()));
  EXPECT_EQ(DisplayedPixel(grid->m_hWnd, r.left + 1, y), Argb(GetSkinColorSelection()));
  EXPECT_EQ(DisplayedPixel(grid->m_hWnd, r.left + 3, y), Argb(GetSkinColorMediaItemFrame()));
  const CRect o = items[0].m_rcItem;
  EXPECT_EQ(DisplayedPixel(grid->m_hWnd, o.left, y), Argb(GetSkinColorMediaItemFrame()));
}

TEST_F(LibraryPages, AudioEffectLayoutForWidths) {
  struct Case {
    int width, columns, rows;
  } cases[] = {{300, 2, 1}, {200, 1, 2}, {100, 1, 2}};
  for (const Case& c : cases) {
    CAudioEffectLibrarySubWnd* pane = Effects(CSize(c.width, 400));
    EXPECT_EQ(pane->GetColumns(), c.columns) << c.width;
    EXPECT_EQ(pane->GetRows(), c.rows) << c.width;
  }
  CAudioEffectLibrarySubWnd* pane = Effects(CSize(300, 400));
  const CRect item = pane->GetItems()[0]->m_rcItem, image = pane->GetItems()[0]->m_rcImage;
  EXPECT_EQ(item, CRect(17, 11, 17 + 122, 11 + 116));
  EXPECT_EQ(image, CRect(18, 12, 18 + 120, 12 + 90));
  EXPECT_EQ(pane->GetItems()[1]->m_strName, CString(u"Fade Out"));
}

TEST_F(LibraryPages, AudioEffectDragStartsWhenAHeldButtonReachesAnItem) {
  CAudioEffectLibrarySubWnd* pane = Effects(CSize(300, 400));
  const CRect fadeOut = pane->GetItems()[1]->m_rcItem;
  // Pressed beside the items, then moved onto Fade Out with the button held.
  const CPoint beside(fadeOut.CenterPoint().x, fadeOut.bottom + 20);
  Drag(pane, beside, CSize(0, fadeOut.CenterPoint().y - beside.y));
  ASSERT_EQ(m_drags.size(), 1u);
  EXPECT_EQ(m_drags[0].kind, 5);
  EXPECT_EQ(m_drags[0].count, 1);
  EXPECT_EQ(m_drags[0].value, 1);
  EXPECT_EQ(m_drags[0].stateKind, 5);
  EXPECT_EQ(m_drags[0].itemSize, fadeOut.Size());
  // Hovering frames the item 1 pixel inside its cell in the selection colour.
  MoveTo(pane, pane->GetItems()[0]->m_rcItem.CenterPoint());
  EXPECT_TRUE(pane->GetItems()[0]->m_bSelected);
  pane->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const CRect fadeIn = pane->GetItems()[0]->m_rcItem;
  EXPECT_EQ(DisplayedPixel(pane->m_hWnd, fadeIn.left + 1, fadeIn.bottom - 20), Argb(GetSkinColorSelection()));
  EXPECT_EQ(DisplayedPixel(pane->m_hWnd, fadeOut.left + 1, fadeOut.bottom - 20), Argb(GetSkinColorLibraryItemBk()));
  EXPECT_EQ(DisplayedPixel(pane->m_hWnd, 5, 5), Argb(GetSkinColorLibraryPaneBk()));
}

// A drop target of the test's: keeps the "MX_DRAGDROP" block dropped on it.
class CRecordingDropTarget : public COleDropTarget {
 public:
  std::vector<int32_t> m_record;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override {
    HGLOBAL h = data->GetGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"MX_DRAGDROP")));
    if (!h) return FALSE;
    const auto* p = static_cast<const int32_t*>(GlobalLock(h));
    m_record.assign(p, p + GlobalSize(h) / 4);
    GlobalUnlock(h);
    GlobalFree(h);
    return TRUE;
  }
};

TEST_F(LibraryPages, TheDragLoopDropsEachPagesRecordOnATarget) {
  SetLibraryDragRunner(nullptr);
  CWnd target;
  ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), u"target", WS_POPUP | WS_VISIBLE, 1000, 100, 200, 200, nullptr,
                              nullptr));
  CRecordingDropTarget drop;
  ASSERT_TRUE(drop.Register(&target));
  auto dragTo = [&](CWnd* window, CPoint from, CSize threshold) {
    drop.m_record.clear();
    const CPoint a = Screen(window, from);
    CUserTestDriver::MouseMove(a.x, a.y);
    CUserTestDriver::MouseDown(a.x, a.y);
    CUserTestDriver::MouseMove(a.x + threshold.cx, a.y + threshold.cy);
    CUserTestDriver::MouseMove(1100, 200);
    CUserTestDriver::MouseUp(1100, 200);
    CUserTestDriver::PumpUntilIdle();
    return drop.m_record;
  };
  CTransitionLibrarySubWnd* transitions = Transitions();
  EXPECT_EQ(dragTo(transitions, Centre(CTransitionItemList::GetInstance()->GetItemRect(1)), CSize(1, 0)),
            (std::vector<int32_t>{3, 1, 1}));
  CImageFilterLibrarySubWnd* filters = Filters();
  EXPECT_EQ(dragTo(filters, (*CImageFilterRender::GetItems())[1].m_rcItem.CenterPoint(), CSize(5, 0)),
            (std::vector<int32_t>{4, 1, 3}));
  CAudioEffectLibrarySubWnd* effects = Effects(CSize(300, 400));
  EXPECT_EQ(dragTo(effects, effects->GetItems()[0]->m_rcItem.CenterPoint(), CSize(1, 0)), (std::vector<int32_t>{5, 1, 0}));
  EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
  drop.Revoke();
  target.DestroyWindow();
}

}  // namespace
