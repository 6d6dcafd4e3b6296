// Library drags end to end on injected input: the record of each kind carried by a data source to
// a drop target's callbacks, a forwarding target's messages, foreign formats stored by SetData,
// and the drag image shown, centred, let through and removed by the drop source.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DragDropRecord.h"
#include "DragDropRender.h"
#include "DragDropState.h"
#include "DragDropWnd.h"
#include "OleDataSourceEx.h"
#include "OleDropSourceEx.h"
#include "OleDropTargetEx.h"
#include "UserTestDriver.h"
#include "afx.h"
#include "support/TestClock.h"

namespace {

// Stands in for both the library pane and the viewer. A left press runs m_onPress, and the drag
// messages go to m_onMessage if one is set; everything else takes the normal CWnd route.
class CPressWnd : public CWnd {
 public:
  std::function<void()> m_onPress;
  std::function<LRESULT(UINT, WPARAM, LPARAM)> m_onMessage;

 protected:
  afx_msg void OnLButtonDown(UINT, CPoint) {
    // The function is copied before the call because a drag runs inside it, and the member could
    // be replaced while that copy is still executing.
    if (auto f = m_onPress) f();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The range check needs the drag messages to keep consecutive numbers from WM_MX_DRAGENTER to
    // WM_MX_DROPEX.
    if (m_onMessage && message >= WM_MX_DRAGENTER && message <= WM_MX_DROPEX) return m_onMessage(message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPressWnd, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Paints its drag image in one colour and remembers how it was asked.
class CSolidItem : public IDragDropRender {
 public:
  void RenderDragImage(HDC dc, int viewFlag, int itemCount) override {
    m_viewFlag = viewFlag;
    m_count = itemCount;
    // Larger than the 40 x 30 images used here, so the whole image gets the colour whatever part
    // is sampled.
    RECT r{0, 0, 400, 400};
    HBRUSH b = CreateSolidBrush(RGB(200, 30, 40));
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // Minus one means that no paint has happened yet, which keeps a missing paint apart from view
  // flag 0.
  int m_viewFlag = -1;
  int m_count = -1;
};

// Registering the same name again returns the same format number, so the source and target sides
// can each call this.
UINT DragFormat() { return RegisterClipboardFormatW(u"MX_DRAGDROP"); }

// Copies the bytes into a movable global block, which has to be locked to get a pointer. The
// caller owns the result until it hands it to a data source or frees it.
HGLOBAL RecordBlock(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// The record a target reads from the drag's data, as the viewer and the headers do.
bool ReadRecord(COleDataObject* data, CDragDropRecord& out) {
  // GetGlobalData hands over a block that the reader must free, so the record is parsed while it
  // is locked and the block is released whether or not the parse succeeds. Missing data counts as
  // a refusal.
  HGLOBAL h = data ? data->GetGlobalData(static_cast<CLIPFORMAT>(DragFormat())) : nullptr;
  if (!h) return false;
  const void* p = GlobalLock(h);
  // The three limits bound the indices: the tests have 19 accepted for kind 4 and 6 refused for
  // kind 5, whose last valid index is 5.
  bool ok = ReadDragDropRecord(p, GlobalSize(h), CDragDropLimits{10, 20, 6}, out);
  GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

// Runs whole drags between two popup windows. The library covers x 0 to 100 and the viewer x 300
// to 500, both from y 0, so screen point (350, 50) is (50, 50) inside the viewer. A test sets the
// target's callbacks, registers it on the viewer, then injects mouse input; the press handler
// starts the drag.
class LibraryDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_source.CreateEx(0, nullptr, u"library", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(m_viewer.CreateEx(0, nullptr, u"viewer", WS_POPUP | WS_VISIBLE, 300, 0, 200, 100, nullptr, nullptr));
    // Focus is placed on the library explicitly so that a test can check that the drag image never
    // takes it.
    m_source.SetFocus();
  }
  void TearDown() override {
    // The target is revoked while its window still exists, and the drag window is destroyed before
    // the state object that holds it. Pumping afterwards drains what the destroyed windows left in
    // the queue, so the next test starts with no stray messages.
    m_target.Revoke();
    m_source.DestroyWindow();
    m_viewer.DestroyWindow();
    CDragDropState::GetInstance()->DestroyDragWindow();
    CDragDropState::DestroyInstance();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  // The press on the library starts the drag of the record the way the library panes do.
  void StartDragOnPress(int32_t kind, const std::vector<int32_t>& values) {
    // The kind and values are captured by copy because the press is handled after this function
    // has returned and its arguments are gone.
    m_source.m_onPress = [this, kind, values] {
      CDragDropState* state = CDragDropState::GetInstance();
      // The item's rectangle sets the size of the drag image, 40 x 30, and the item paints it.
      // Both must be in place before a target asks for the image.
      state->SetItemRect(RECT{0, 0, 40, 30});
      state->SetItem(&m_item);
      COleDataSourceEx* data = new COleDataSourceEx;
      // The block is not freed here: once cached, it belongs to the data source.
      data->CacheGlobalData(static_cast<CLIPFORMAT>(DragFormat()), RecordBlock(WriteDragDropRecord(kind, values)));
      // The kind is recorded before the drag starts because a target callback reads it back with
      // GetKind to create the image.
      state->BeginDrag(kind);
      CRect empty(0, 0, 0, 0);
      // This call returns only when the drag is over, so the target's callbacks run inside it and
      // the clean-up below follows the drop.
      m_effect = DoOleDragDrop(data, DROPEFFECT_COPY, &empty);
      data->InternalRelease();
      state->EndDrag();
    };
  }
  CPressWnd m_source;
  CPressWnd m_viewer;
  COleDropTargetEx m_target;
  CSolidItem m_item;
  // No test expects 99, so a drag that never ran fails the effect check instead of passing as
  // DROPEFFECT_NONE.
  DROPEFFECT m_effect = 99;
};

// Sends one record of each kind through a complete drag, reading it on entry and again on the
// drop. Neighbouring cases have different kinds, so a record left from the case before would fail
// the comparison.
TEST_F(LibraryDrag, EveryKindReachesTheCallbacksAndTheDropReadsItBack) {
  CTestClock clock;
  struct Case {
    int32_t kind;
    std::vector<int32_t> values;
  } cases[] = {{1, {11, 12, 13}}, {2, {5, 6, 7}}, {3, {4}}, {4, {19}}, {5, {0}}};
  std::vector<std::string> log;
  CDragDropRecord entered, dropped;
  CPoint dropPoint;
  m_target.onDragEnter = [&](CWnd*, COleDataObject* data, DWORD, CPoint) -> DROPEFFECT {
    log.push_back("enter");
    return ReadRecord(data, entered) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  };
  m_target.onDragOver = [&](CWnd*, COleDataObject*, DWORD, CPoint) -> DROPEFFECT {
    log.push_back("over");
    return DROPEFFECT_COPY;
  };
  m_target.onDropEx = [&](CWnd*, COleDataObject* data, DROPEFFECT, DROPEFFECT list, CPoint point) -> DROPEFFECT {
    log.push_back("drop-ex");
    EXPECT_EQ(list, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    dropPoint = point;
    return ReadRecord(data, dropped) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  };
  m_target.onDragLeave = [&](CWnd*) { log.push_back("leave"); };
  ASSERT_TRUE(m_target.Register(&m_viewer));
  for (auto& c : cases) {
    SCOPED_TRACE(c.kind);
    log.clear();
    StartDragOnPress(c.kind, c.values);
    CUserTestDriver::MouseDown(10, 10);
    CUserTestDriver::MouseMove(350, 50);
    CUserTestDriver::MouseUp(360, 60);
    CUserTestDriver::PumpUntilIdle();
    // Moves the test clock on between cases, because their presses all land on the same point,
    // (10, 10).
    CTestClock::Advance(1000);
    EXPECT_EQ(m_effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
    // The move into the viewer gives an enter and an over, and the release gives one more over
    // before the drop. No leave is logged, since the drop ends the drag on the target.
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "over", "over", "drop-ex"}));
    EXPECT_EQ(entered.kind, c.kind);
    EXPECT_EQ(dropped.kind, c.kind);
    EXPECT_EQ(dropped.values, c.values);
    // The drop point is in the viewer's client coordinates: 360 - 300 = 60 across, and 60 down
    // because the viewer's top is 0.
    EXPECT_EQ(dropPoint, CPoint(60, 60));
    EXPECT_EQ(m_target.GetAllowedEffects(), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_FALSE(CDragDropState::GetInstance()->IsDragging());
  }
}

TEST_F(LibraryDrag, RecordsTheReaderRefuses) {
  CTestClock clock;
  // Kind 0, no values, an unknown kind, an index past its list, and a count beyond the block.
  std::vector<uint8_t> pastTheBlock = WriteDragDropRecord(1, {1, 2});
  // Byte 4 belongs to the record's count, which now claims 9 values while the block still holds 2.
  pastTheBlock[4] = 9;
  std::vector<std::vector<uint8_t>> blocks{WriteDragDropRecord(0, {1}), WriteDragDropRecord(3, {}),
                                           WriteDragDropRecord(6, {1}), WriteDragDropRecord(5, {6}), pastTheBlock};
  int refused = 0;
  m_target.onDragEnter = [&](CWnd*, COleDataObject* data, DWORD, CPoint) -> DROPEFFECT {
    CDragDropRecord r;
    if (ReadRecord(data, r)) return DROPEFFECT_COPY;
    ++refused;
    return DROPEFFECT_NONE;
  };
  // Both callbacks share the counter through the captured reference, so an entry and each later
  // over add to it. The check below therefore asks for at least one refusal, not an exact number.
  m_target.onDragOver = m_target.onDragEnter;
  bool dropped = false;
  m_target.onDropEx = [&](CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) -> DROPEFFECT {
    dropped = true;
    return DROPEFFECT_COPY;
  };
  ASSERT_TRUE(m_target.Register(&m_viewer));
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    refused = 0;
    // The index is captured by value and the rest by reference. This drag leaves CDragDropState
    // alone, as only the data matters here.
    m_source.m_onPress = [&, i] {
      COleDataSourceEx* data = new COleDataSourceEx;
      data->CacheGlobalData(static_cast<CLIPFORMAT>(DragFormat()), RecordBlock(blocks[i]));
      CRect empty(0, 0, 0, 0);
      m_effect = DoOleDragDrop(data, DROPEFFECT_COPY, &empty);
      data->InternalRelease();
    };
    CUserTestDriver::MouseDown(10, 10);
    CUserTestDriver::MouseUp(350, 50);
    CUserTestDriver::PumpUntilIdle();
    CTestClock::Advance(1000);
    EXPECT_EQ(m_effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    // Without this, a drag that never reached the viewer would also end in DROPEFFECT_NONE and
    // look like a refusal.
    EXPECT_GE(refused, 1);
    EXPECT_FALSE(dropped);
  }
}

TEST_F(LibraryDrag, AForwardingTargetSendsItsWindowTheEventRecords) {
  CTestClock clock;
  std::vector<UINT> messages;
  std::vector<MX_DROP_EVENT> records;
  m_viewer.m_onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    auto* data = reinterpret_cast<COleDataObject*>(wParam);
    EXPECT_TRUE(data && data->IsDataAvailable(static_cast<CLIPFORMAT>(DragFormat())));
    messages.push_back(message);
    // The event is copied during the message, so the checks after the drag do not depend on the
    // sender's record still existing.
    records.push_back(*reinterpret_cast<const MX_DROP_EVENT*>(lParam));
    return message == WM_MX_DROPEX ? DROPEFFECT_NONE : DROPEFFECT_COPY;  // the frame's drop gives nothing
  };
  // With this flag the target turns its events into window messages, so no callback is set and the
  // viewer's return values decide the effect.
  m_target.forwardAsMessages = 1;
  ASSERT_TRUE(m_target.Register(&m_viewer));
  StartDragOnPress(3, {2});
  CUserTestDriver::MouseDown(10, 10);
  // Control goes down before the pointer reaches the viewer, so the enter record must already
  // carry it along with the left button.
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::MouseMove(350, 50);
  CUserTestDriver::MouseUp(360, 60);
  CUserTestDriver::KeyUp(VK_CONTROL);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
  ASSERT_EQ(messages, (std::vector<UINT>{WM_MX_DRAGENTER, WM_MX_DRAGOVER, WM_MX_DRAGOVER, WM_MX_DROPEX}));
  EXPECT_EQ(records[0].keyState, static_cast<uint32_t>(MK_LBUTTON | MK_CONTROL));
  EXPECT_EQ(records[0].x, 50);
  EXPECT_EQ(records[0].dropList, 0u);
  // The drop record has key state 0 although Control is still held at the release. It carries the
  // effects in dropDefault and dropList instead, while the enter record has an empty dropList.
  EXPECT_EQ(records[3].keyState, 0u);
  EXPECT_EQ(records[3].x, 60);
  EXPECT_EQ(records[3].dropDefault, static_cast<uint32_t>(DROPEFFECT_COPY));
  EXPECT_EQ(records[3].dropList, static_cast<uint32_t>(DROPEFFECT_COPY));
}

TEST_F(LibraryDrag, TheDragImageFollowsThePointerWithoutHidingTheTargetAndGoesWithTheDrag) {
  CTestClock clock;
  CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 1, 1, m_source.GetSafeHwnd(), nullptr, nullptr, nullptr);
  HWND shownAt = nullptr;
  bool visible = false;
  CRect where;
  DWORD exStyle = 0;
  int overs = 0;
  m_target.onDragEnter = [&](CWnd*, COleDataObject*, DWORD, CPoint) -> DROPEFFECT {
    CDragDropState* state = CDragDropState::GetInstance();
    // The image is created when the drag enters the target, not when it starts, and is shown only
    // if creation worked. That needs the item and rectangle set by the press handler.
    if (state->CreateDragWindow(nullptr, state->GetKind(), 3)) state->ShowDragWindow(SW_SHOW);
    return DROPEFFECT_COPY;
  };
  m_target.onDragOver = [&](CWnd* wnd, COleDataObject*, DWORD, CPoint point) -> DROPEFFECT {
    ++overs;
    CDragDropState* state = CDragDropState::GetInstance();
    // The callback gets client coordinates while the image is placed on the screen, so the point
    // is converted first.
    wnd->ClientToScreen(&point);
    state->MoveDragWindow(point);
    // (The drop asks once more, after the source removed the image.)
    if (CDragDropWnd* image = state->GetDragWindow()) {
      shownAt = image->GetSafeHwnd();
      visible = ::IsWindowVisible(shownAt);
      ::GetWindowRect(shownAt, &where);
      exStyle = static_cast<DWORD>(::GetWindowLongW(shownAt, GWL_EXSTYLE));
    }
    return DROPEFFECT_COPY;
  };
  ASSERT_TRUE(m_target.Register(&m_viewer));
  struct Case {
    const char* name;
    std::function<void()> end;
  } cases[] = {
      {"released", [] { CUserTestDriver::MouseUp(410, 60); }},
      {"escape", [] { CUserTestDriver::KeyDown(VK_ESCAPE); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    overs = 0;
    shownAt = nullptr;
    StartDragOnPress(1, {1, 2, 3});
    CUserTestDriver::MouseDown(10, 10);
    CUserTestDriver::MouseMove(350, 50);
    CUserTestDriver::MouseMove(400, 60);  // the image is under the pointer now
    CUserTestDriver::MouseMove(410, 60);
    c.end();
    CUserTestDriver::PumpUntilIdle();
    // If the image caught the pointer itself, the viewer would stop getting over events once the
    // image lay beneath it.
    EXPECT_GE(overs, 2);  // the target kept the drag under its image
    ASSERT_NE(shownAt, nullptr);
    EXPECT_TRUE(visible);
    // Half of 40 x 30 is 20 x 15, so around the pointer at (410, 60) the rectangle runs from (390,
    // 45) to (430, 75).
    EXPECT_EQ(where, CRect(390, 45, 430, 75));  // the item's 40 x 30, centred on the pointer
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_FALSE(::IsWindow(shownAt));  // removed with the drag's end
    EXPECT_EQ(CDragDropState::GetInstance()->GetDragWindow(), nullptr);
    EXPECT_EQ(::GetFocus(), m_source.GetSafeHwnd());  // the image never took the focus
    // Escape ends the drag with the mouse button still down, so key and button are both released
    // before the next case presses again.
    CUserTestDriver::KeyUp(VK_ESCAPE);
    CUserTestDriver::MouseUp(420, 60);
    CUserTestDriver::PumpUntilIdle();
    CTestClock::Advance(1000);
  }
}

TEST(LibraryDragImage, PaintsTheItemAndNeedsOne) {
  CSolidItem item;
  CDragDropWnd none;
  // With no item there is nothing to paint, so Create returns 0 and makes no window.
  EXPECT_EQ(none.Create(RECT{0, 0, 20, 20}, nullptr, nullptr, 1, 1), 0);
  EXPECT_EQ(none.GetSafeHwnd(), nullptr);
  CDragDropWnd image;
  ASSERT_EQ(image.Create(RECT{500, 500, 540, 530}, nullptr, &item, 2, 4), 1);
  EXPECT_TRUE(::IsWindowVisible(image.GetSafeHwnd()));
  EXPECT_NE(::GetActiveWindow(), image.GetSafeHwnd());
  // The item is painted while messages are pumped, so its recorded arguments are checked only
  // after this.
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(item.m_viewFlag, 0);  // kind 2: the list view
  EXPECT_EQ(item.m_count, 4);
  // The point is the centre of the 40 x 30 image. Pixel returns red in the high byte, so RGB(200,
  // 30, 40) reads as C8 1E 28, the reverse of a COLORREF; the mask drops the top byte.
  EXPECT_EQ(CUserTestDriver::Pixel(image.GetSafeHwnd(), 20, 15) & 0xFFFFFF, 0xC81E28u);
  image.DestroyWindow();
}

// Stores a block under a registered format through IDataObject, reads it back, then tries a
// predefined format, which must be refused.
TEST(LibraryDragData, ForeignRegisteredFormatsAreKeptStandardOnesRefused) {
  COleDataSourceEx* source = new COleDataSourceEx;
  IDataObject* data = static_cast<IDataObject*>(source->GetInterface(&IID_IDataObject));
  CLIPFORMAT foreign = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"OrvaneForeignDragImage"));
  HGLOBAL block = RecordBlock({1, 2, 3});
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = block;
  FORMATETC f{foreign, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->SetData(&f, &m, FALSE), S_OK);  // kept as a copy: the caller still owns its block
  // Freeing the caller's block before reading back proves that the data comes from the source's
  // own copy.
  GlobalFree(block);
  EXPECT_EQ(data->QueryGetData(&f), S_OK);
  STGMEDIUM out{};
  ASSERT_EQ(data->GetData(&f, &out), S_OK);
  EXPECT_EQ(GlobalSize(out.hGlobal), 3u);
  // GetData gave this block to the caller, who has to release it.
  ReleaseStgMedium(&out);
  FORMATETC standard{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->SetData(&standard, &m, FALSE), DV_E_FORMATETC);
  // GetInterface added no reference, so this one release brings the count to 0 and ends the
  // source.
  EXPECT_EQ(source->InternalRelease(), 0u);
}

}  // namespace
