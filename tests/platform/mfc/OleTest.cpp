// The class library's drag and drop: a data source started from a press, the drop source's start,
// drop and cancel rules, and a drop target's handlers with client points and the cached data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "UserTestDriver.h"
#include "afx.h"
#include "afxole.h"
#include "support/TestClock.h"

namespace {

// Runs the function a test stores in m_onPress from inside the button-down handler, which is where
// a program would begin a drag. An instance with no function, such as the fixture's m_target,
// ignores the press.
class CPressWnd : public CWnd {
 public:
  std::function<void()> m_onPress;

 protected:
  afx_msg void OnLButtonDown(UINT, CPoint) {
    if (auto f = m_onPress) f();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPressWnd, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CLogTarget : public COleDropTarget {
 public:
  std::vector<std::string> m_log;
  CPoint m_point;
  std::vector<BYTE> m_dropped;
  CLIPFORMAT m_format = 0;
  DROPEFFECT m_answer = DROPEFFECT_COPY;
  // -1 means that OnDropEx declines and the drop goes on to OnDrop; another value, DROPEFFECT_NONE
  // included, is the final answer.
  DROPEFFECT m_dropEx = static_cast<DROPEFFECT>(-1);

  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) override {
    m_log.push_back(data->IsDataAvailable(m_format) ? "enter with data" : "enter without data");
    m_point = point;
    return m_answer;
  }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint point) override {
    m_log.push_back("over");
    m_point = point;
    return m_answer;
  }
  DROPEFFECT OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) override {
    // Logged only when it answers for itself, so an ordinary drop leaves just "drop" in the log.
    if (m_dropEx != static_cast<DROPEFFECT>(-1)) m_log.push_back("drop-ex");
    return m_dropEx;
  }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) override {
    m_log.push_back("drop");
    m_point = point;
    // The handle returned here belongs to the caller, so the bytes are copied out while it is
    // locked and the block is freed afterwards.
    if (HGLOBAL h = data->GetGlobalData(m_format)) {
      const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
      m_dropped.assign(p, p + GlobalSize(h));
      GlobalUnlock(h);
      GlobalFree(h);
    }
    return TRUE;
  }
  void OnDragLeave(CWnd*) override { m_log.push_back("leave"); }
};

class OleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    // The source covers x 0 to 99 and the target x 200 to 299, both from y 0, so screen point
    // (250, 40) is client point (50, 40) of the target.
    ASSERT_TRUE(m_source.CreateEx(0, nullptr, u"source", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(m_target.CreateEx(0, nullptr, u"target", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr));
    m_format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"OrvaneOleTestFormat"));
    m_drop.m_format = m_format;
    // Registration needs the target's window to exist already.
    ASSERT_TRUE(m_drop.Register(&m_target));
    m_source.SetFocus();
    m_source.m_onPress = [this] {
      // A 12-byte record in moveable memory, handed to the data source.
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 12);
      int32_t record[3] = {3, 1, 7};
      memcpy(GlobalLock(h), record, sizeof record);
      GlobalUnlock(h);
      COleDataSource* data = new COleDataSource;
      // The data source owns the memory from this call on, which is why the block is not freed
      // here.
      data->CacheGlobalData(m_format, h);
      CRect empty(0, 0, 0, 0);
      // DoDragDrop returns once the drag has been dropped or cancelled, so m_drags below counts
      // finished drags.
      m_effect = data->DoDragDrop(DROPEFFECT_COPY, &empty);
      // Gives up the reference that came with new; the object frees itself when its count reaches
      // zero.
      data->InternalRelease();
      ++m_drags;
    };
  }
  void TearDown() override {
    // Revoked while the window still exists, since the registration is tied to its handle.
    m_drop.Revoke();
    m_source.DestroyWindow();
    m_target.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  CPressWnd m_source;
  CPressWnd m_target;
  CLogTarget m_drop;
  CLIPFORMAT m_format = 0;
  // 99 equals neither result the tests expect, so a drag that did not run fails the check.
  DROPEFFECT m_effect = 99;
  int m_drags = 0;
};

TEST_F(OleTest, ADragFromAPressDropsTheCachedRecordAtAClientPoint) {
  CTestClock clock;
  CUserTestDriver::MouseDown(10, 10);
  CUserTestDriver::MouseMove(250, 40);
  CUserTestDriver::MouseUp(260, 50);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(m_drags, 1);
  EXPECT_EQ(m_effect, static_cast<DROPEFFECT>(DROPEFFECT_COPY));
  // Enter where the drag started over the target, over at the release's move, then the drop
  // (asking over once more for the default effect).
  EXPECT_EQ(m_drop.m_log, (std::vector<std::string>{"enter with data", "over", "over", "drop"}));
  // The release at screen (260, 50) less the target's origin (200, 0).
  EXPECT_EQ(m_drop.m_point, CPoint(60, 50));
  int32_t record[3];
  ASSERT_EQ(m_drop.m_dropped.size(), sizeof record);
  memcpy(record, m_drop.m_dropped.data(), sizeof record);
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(record[2], 7);
}

TEST_F(OleTest, CancelsAndRefusalsGiveNoEffect) {
  CTestClock clock;
  struct Case {
    const char* name;
    std::function<void()> input;
    std::vector<std::string> log;
    DROPEFFECT dropEx;
  } cases[] = {
      {"released before moving: the drag never started",
       [] { CUserTestDriver::Click(10, 10); }, {}, static_cast<DROPEFFECT>(-1)},
      {"escape over the target",
       [] {
         CUserTestDriver::MouseDown(10, 10);
         CUserTestDriver::MouseMove(250, 40);
         CUserTestDriver::KeyPress(VK_ESCAPE);
       },
       {"enter with data", "leave"}, static_cast<DROPEFFECT>(-1)},
      {"right button over the target",
       [] {
         CUserTestDriver::MouseDown(10, 10);
         CUserTestDriver::MouseMove(250, 40);
         CUserTestDriver::MouseDown(250, 40, 1);
       },
       {"enter with data", "over", "leave"}, static_cast<DROPEFFECT>(-1)},
      {"the target's drop-ex refuses",
       [] {
         CUserTestDriver::MouseDown(10, 10);
         CUserTestDriver::MouseUp(250, 40);
       },
       {"enter with data", "over", "drop-ex"}, DROPEFFECT_NONE},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the log and the effect are put back before the input is
    // played.
    m_drop.m_log.clear();
    m_drop.m_dropEx = c.dropEx;
    m_effect = 99;
    c.input();
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(m_effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_EQ(m_drop.m_log, c.log);
    // The cancelled cases leave buttons held down; both are released here so that the next press
    // starts with none held.
    CUserTestDriver::MouseUp(250, 40, 1);
    CUserTestDriver::MouseUp(250, 40);
    CUserTestDriver::PumpUntilIdle();
    CTestClock::Advance(1000);  // the next press is no double click
  }
}

TEST(OleDataSourceTest, ReadsCopiesAndStoresOnlyWhatItKnows) {
  CLIPFORMAT cf = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"OrvaneOleTestFormat"));
  COleDataSource* source = new COleDataSource;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(h), "abcd", 4);
  GlobalUnlock(h);
  source->CacheGlobalData(cf, h);
  COleDataObject reader;
  // FALSE keeps the reader from releasing the interface on detach. GetInterface adds no reference,
  // so the source's count stays at the one from new and the last InternalRelease returns 0.
  reader.Attach(static_cast<IDataObject*>(source->GetInterface(&IID_IDataObject)), FALSE);
  EXPECT_TRUE(reader.IsDataAvailable(cf));
  EXPECT_FALSE(reader.IsDataAvailable(CF_HDROP));
  // Each read is the reader's own copy.
  HGLOBAL a = reader.GetGlobalData(cf);
  HGLOBAL b = reader.GetGlobalData(cf);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(memcmp(GlobalLock(a), "abcd", 4), 0);
  GlobalUnlock(a);
  GlobalFree(a);
  GlobalFree(b);
  reader.BeginEnumFormats();
  FORMATETC f;
  ASSERT_TRUE(reader.GetNextFormat(&f));
  EXPECT_EQ(f.cfFormat, cf);
  EXPECT_EQ(f.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
  EXPECT_FALSE(reader.GetNextFormat(&f));
  // Storing a format the source does not handle fails.
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  FORMATETC other{static_cast<CLIPFORMAT>(cf + 1), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(reader.m_lpDataObject->SetData(&other, &m, FALSE), DV_E_FORMATETC);
  reader.Release();
  EXPECT_EQ(source->InternalRelease(), 0u);
}

}  // namespace
