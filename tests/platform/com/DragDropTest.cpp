// Drag and drop inside the process: the modal loop on injected input, targets found on the window
// under the pointer or its nearest registered ancestor, cancelling, outside file drops as
// CF_HDROP, and the dropped-file block itself.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ShellAPI.h"
#include "ShellExtras.h"
#include "UserTestDriver.h"
#include "WinEdit.h"
#include "WinGlobal.h"
#include "WinUser.h"
#include "ole2.h"
#include "support/TestClock.h"

namespace {

// Called by DragTestProc for each message before default handling. A hook may capture a test's
// locals by reference, so it must be cleared before they go out of scope.
std::function<void(HWND, UINT)> g_onMessage;

LRESULT CALLBACK DragTestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_onMessage) g_onMessage(h, m);
  return DefWindowProcW(h, m, w, l);
}

// Records the calls it gets as "<name> <call>"; answers `answer` to enter and over.
class CRecordingTarget : public OrvaneComObject<IDropTarget> {
 public:
  // The log is borrowed, not owned: several targets write to the same one, which gives a single
  // order of calls across windows, and it must outlive them.
  CRecordingTarget(std::vector<std::string>* log, const char* name, DWORD answer)
      : m_log(log), m_name(name), m_answer(answer) {}
  // The effect arrives as what the source allows and is masked down to what this target accepts:
  // copy and move (3) against an answer of copy (1) leaves 1, and an answer of none leaves 0.
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    Add("enter", pt);
    m_keys = keys;
    // Stored without taking a reference, so it must not be used once the drag is over.
    m_data = data;
    *effect &= m_answer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    Add("over", pt);
    m_keys = keys;
    *effect &= m_answer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    m_log->push_back(m_name + " leave");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    Add("drop", pt);
    m_keys = keys;
    *effect &= m_answer;
    // Runs inside the Drop call, while the data object is still there to be read.
    if (m_onDrop) m_onDrop(data);
    return S_OK;
  }
  // Point of the latest enter, over or drop; a leave carries no point and does not change it.
  POINTL m_last{};
  DWORD m_keys = 0;
  IDataObject* m_data = nullptr;
  std::function<void(IDataObject*)> m_onDrop;

 private:
  void Add(const char* call, POINTL pt) {
    m_last = pt;
    m_log->push_back(m_name + " " + call);
  }
  std::vector<std::string>* m_log;
  std::string m_name;
  DWORD m_answer;
};

// The usual source: Escape or the right button cancels, releasing the left button drops.
class CTestSource : public OrvaneComObject<IDropSource> {
 public:
  // Cancelling is tested before dropping, so Escape wins even when the left button is already up.
  // With neither a cancel nor a release the drag goes on.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    ++m_queries;
    if (escape || (keys & MK_RBUTTON)) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  // Keeps the effect shown after each step, in order, so a test can see what the target's answer
  // left of the allowed effects.
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    m_feedback.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  int m_queries = 0;
  std::vector<DWORD> m_feedback;
};

// Data with nothing in it: the loop never reads it.
class CEmptyData : public OrvaneComObject<IDataObject> {
 public:
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// On the screen A covers x 100 to 249 and C x 250 to 399, both y 100 to 299; B lies inside A from
// (120, 120) to (169, 169). The points used by the tests are chosen from these ranges.
class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RegisterDragDrop needs OLE to be initialized on this thread, so this comes first.
    OleInitialize(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DragTestProc;
    wc.lpszClassName = u"OrvaneDragDropTest";
    RegisterClassW(&wc);
    CUserTestDriver::ResetInput();
    // A frame at (100, 100) with children: A (registered) holding B (not registered), and C.
    m_top = CreateWindowExW(0, u"OrvaneDragDropTest", u"top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    m_a = Child(m_top, 0, 0, 150, 200);
    m_b = Child(m_a, 20, 20, 50, 50);
    m_c = Child(m_top, 150, 0, 150, 200);
    // The fixture keeps the creation reference of both targets and gives it back in TearDown; a
    // registration holds its own.
    m_targetA = new CRecordingTarget(&m_log, "A", DROPEFFECT_COPY);
    m_targetC = new CRecordingTarget(&m_log, "C", DROPEFFECT_COPY | DROPEFFECT_MOVE);
    ASSERT_EQ(RegisterDragDrop(m_a, m_targetA), S_OK);
    ASSERT_EQ(RegisterDragDrop(m_c, m_targetC), S_OK);
    SetActiveWindow(m_top);
    SetFocus(m_top);
    // Clears out the messages caused by creating and activating the windows, so a test starts with
    // only its own input.
    CUserTestDriver::PumpUntilIdle();
  }
  // The hook goes first so that no message sent during teardown reaches a test's locals. Targets
  // are revoked while their windows still exist, and released after that. Some tests have already
  // revoked a target themselves, so the results are not checked.
  void TearDown() override {
    g_onMessage = nullptr;
    RevokeDragDrop(m_a);
    RevokeDragDrop(m_c);
    DestroyWindow(m_top);
    m_targetA->Release();
    m_targetC->Release();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  HWND Child(HWND parent, int x, int y, int w, int h) {
    return CreateWindowExW(0, u"OrvaneDragDropTest", u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr,
                           nullptr);
  }
  // A press on `from` starts a drag from its handler; returns DoDragDrop's answer.
  HRESULT DragFrom(HWND from, CTestSource* source, DWORD ok, DWORD* effect) {
    HRESULT hr = E_FAIL;
    bool started = false;
    g_onMessage = [&](HWND h, UINT m) {
      // `started` keeps a second press on the same window from starting another drag.
      if (h != from || m != WM_LBUTTONDOWN || started) return;
      started = true;
      CEmptyData* data = new CEmptyData;
      hr = DoDragDrop(data, source, ok, effect);
      data->Release();
    };
    CUserTestDriver::PumpUntilIdle();
    // The lambda refers to `hr` and `started` on this stack frame, so it must not outlive the
    // call.
    g_onMessage = nullptr;
    return hr;
  }
  HWND m_top{}, m_a{}, m_b{}, m_c{};
  std::vector<std::string> m_log;
  CRecordingTarget* m_targetA{};
  CRecordingTarget* m_targetC{};
};

TEST_F(DragDropTest, EnterOverLeaveDropFollowThePointerAcrossNestedWindows) {
  CTestClock clock;
  // Left of B, which begins at x 120, so the press goes to A's own window and matches `from` in
  // DragFrom.
  CUserTestDriver::MouseDown(110, 110);      // in A
  CUserTestDriver::MouseMove(130, 130);      // in B: A's target, as B's nearest registered ancestor
  CUserTestDriver::MouseMove(300, 150);      // in C
  CUserTestDriver::MouseUp(310, 160);        // the drop in C
  CTestSource* source = new CTestSource;
  // A value no drop effect uses, so the checks below show that DoDragDrop wrote its answer.
  DWORD effect = 99;
  HRESULT hr = DragFrom(m_a, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  EXPECT_EQ(hr, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  // Moving from A into B counts as an over, not a leave and a new enter, because both points lead
  // to the same target. The release has its own position, which gives C an over before the drop.
  EXPECT_EQ(m_log, (std::vector<std::string>{"A enter", "A over", "A leave", "C enter", "C over", "C drop"}));
  EXPECT_EQ(m_targetC->m_last.x, 310);  // screen coordinates
  EXPECT_EQ(m_targetC->m_last.y, 160);
  EXPECT_EQ(m_targetC->m_keys, 0u);     // the button is up at the drop
  // Feedback after every step; A refuses a move, so only copy shows there.
  ASSERT_EQ(source->m_feedback.size(), 4u);
  EXPECT_EQ(source->m_feedback[0], static_cast<DWORD>(DROPEFFECT_COPY));
  // The four feedback calls match the two enters and two overs in the log, so index 2 is the entry
  // into C, which accepts both effects.
  EXPECT_EQ(source->m_feedback[2], static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  // The loop must give the mouse capture back when it ends.
  EXPECT_EQ(GetCapture(), nullptr);
  source->Release();
}

TEST_F(DragDropTest, EscapeAndTheRightButtonCancelWithALeave) {
  CTestClock clock;
  struct Case {
    const char* name;
    std::function<void()> cancel;
    std::vector<std::string> log;
  } cases[] = {
      {"escape", [] { CUserTestDriver::KeyDown(VK_ESCAPE); }, {"A enter", "A leave", "C enter", "C leave"}},
      {"right button", [] { CUserTestDriver::MouseDown(300, 150, 1); },  // its move comes first
       {"A enter", "A leave", "C enter", "C over", "C leave"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    CUserTestDriver::MouseDown(110, 110);
    CUserTestDriver::MouseMove(300, 150);
    // Queued behind the move, so the cancel is met only after the pointer has entered C. That is
    // why C, not A, hears the final leave.
    c.cancel();
    CTestSource* source = new CTestSource;
    DWORD effect = 99;
    EXPECT_EQ(DragFrom(m_a, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
    // C had accepted the copy, yet a cancelled drag must report no effect.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(m_log, c.log);
    source->Release();
    // Lets go of whatever the case pressed. QueryContinueDrag decides from the key and button
    // state, so a button still held could settle the next case's drag.
    CUserTestDriver::KeyUp(VK_ESCAPE);
    CUserTestDriver::MouseUp(300, 150, 1);
    CUserTestDriver::MouseUp(300, 150);
    CUserTestDriver::PumpUntilIdle();
  }
}

TEST_F(DragDropTest, ADropWhereNoTargetTakesItLeavesAndGivesNoEffect) {
  CTestClock clock;
  RevokeDragDrop(m_c);
  CUserTestDriver::MouseDown(110, 110);
  CUserTestDriver::MouseMove(300, 150);  // C: no longer registered, and the frame is not either
  CUserTestDriver::MouseMove(120, 120);  // back to A
  CUserTestDriver::MouseUp(120, 120);
  // The input queued above is not handled until DragFrom pumps, so this target is in place in time
  // for the first enter and A's usual one logs nothing.
  CRecordingTarget* refusing = new CRecordingTarget(&m_log, "A2", DROPEFFECT_NONE);
  RevokeDragDrop(m_a);
  ASSERT_EQ(RegisterDragDrop(m_a, refusing), S_OK);
  CTestSource* source = new CTestSource;
  DWORD effect = 99;
  // The source's answer was to drop, and that is what is returned; only the effect tells the
  // caller that nobody took the data.
  EXPECT_EQ(DragFrom(m_a, source, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // Passing over C adds no entry but does end the visit to A2, so coming back is a second enter.
  // The release ends in a leave instead of a drop because the accepted effect is none.
  EXPECT_EQ(m_log, (std::vector<std::string>{"A2 enter", "A2 leave", "A2 enter", "A2 over", "A2 leave"}));
  RevokeDragDrop(m_a);
  refusing->Release();
  source->Release();
}

// The refused registrations must not keep a reference to `t`: the last check expects its count to
// fall to zero with one Release.
TEST_F(DragDropTest, RegistrationErrors) {
  CRecordingTarget* t = new CRecordingTarget(&m_log, "T", DROPEFFECT_COPY);
  EXPECT_EQ(RegisterDragDrop(m_a, t), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop(nullptr, t), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(m_b, nullptr), E_INVALIDARG);
  EXPECT_EQ(RevokeDragDrop(m_b), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(m_b, t), S_OK);
  EXPECT_EQ(RevokeDragDrop(m_b), S_OK);
  EXPECT_EQ(t->Release(), 0u);  // the registration's reference went with the revoke
}

TEST_F(DragDropTest, OutsideFileDropArrivesAsCfHdropAtThePointer) {
  std::vector<std::u16string> names;
  POINT dropPt{};
  m_targetC->m_onDrop = [&](IDataObject* data) {
    // Asks for the whole content (index -1) as a global memory block, the form in which
    // DragQueryFileW can read it.
    FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    // A failed ASSERT leaves only this lambda, not the test; `names` then stays empty and the
    // comparison further down fails too.
    ASSERT_EQ(data->GetData(&f, &m), S_OK);
    HDROP drop = reinterpret_cast<HDROP>(m.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      char16_t buf[261];
      DragQueryFileW(drop, i, buf, 261);
      names.push_back(buf);
    }
    DragQueryPoint(drop, &dropPt);
    // Frees the block, so the names and the point have to be copied out before this.
    ReleaseStgMedium(&m);
  };
  std::vector<std::u16string> files{u"/tmp/one clip.mp4", u"/tmp/\u00e9t\u00e9.wav"};
  CUserTestDriver::DropFiles(320, 150, files);  // over C
  CUserTestDriver::PumpUntilIdle();
  // An outside drop comes with a single position, so there is no over between the enter and the
  // drop.
  EXPECT_EQ(m_log, (std::vector<std::string>{"C enter", "C drop"}));
  EXPECT_EQ(names, files);
  EXPECT_EQ(dropPt.x, 70);  // client coordinates of C (at 250, 100 on the screen)
  EXPECT_EQ(dropPt.y, 50);
  // A refusing target hears the leave; a point over no registered window gets nothing.
  m_log.clear();
  RevokeDragDrop(m_c);
  CRecordingTarget* refusing = new CRecordingTarget(&m_log, "C2", DROPEFFECT_NONE);
  RegisterDragDrop(m_c, refusing);
  CUserTestDriver::DropFiles(320, 150, files);
  CUserTestDriver::DropFiles(5, 5, files);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_log, (std::vector<std::string>{"C2 enter", "C2 leave"}));
  RevokeDragDrop(m_c);
  refusing->Release();
}

TEST(DropFilesBlock, RoundTripAndBoundedReads) {
  std::vector<std::u16string> files{u"/a/b.mp4", u"/c/d e.png", u"x"};
  HGLOBAL h = ShellCreateHDrop(files, POINT{7, 9});
  ASSERT_NE(h, nullptr);
  HDROP drop = reinterpret_cast<HDROP>(h);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 3u);
  // With no buffer the call returns the length needed, without the NUL: "/c/d e.png" has 10
  // characters.
  EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 10u);
  char16_t buf[8];
  EXPECT_EQ(DragQueryFileW(drop, 1, buf, 5), 4u);  // cut to the buffer, NUL included
  EXPECT_EQ(std::u16string(buf), u"/c/d");
  // Three files have the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(DragQueryFileW(drop, 3, buf, 8), 0u);
  POINT pt;
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, 7);
  // The bytes: the 20-byte header, then NUL-ended UTF-16 names and a closing NUL.
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  DROPFILES df;
  memcpy(&df, p, sizeof df);
  EXPECT_EQ(df.pFiles, 20u);
  EXPECT_TRUE(df.fWide);
  // The names take 8, 10 and 1 characters plus a NUL each, and one more NUL closes the list: 23
  // characters, 46 bytes, 66 with the header.
  EXPECT_EQ(GlobalSize(h), 20u + 2u * (9 + 11 + 2 + 1));
  GlobalUnlock(h);
  // Frees the block, so neither `h` nor `drop` may be used after it.
  DragFinish(drop);

  // Malformed blocks: names running past the end, a first name beyond the block, a short block.
  struct Bad {
    const char* name;
    std::vector<BYTE> bytes;
    UINT count;
  };
  // Builds a bare 20-byte header with the offset of the first name in its first four bytes.
  // Setting byte 16 alone is enough for a true fWide, as the low byte comes first.
  auto header = [](DWORD pFiles) {
    std::vector<BYTE> b(20, 0);
    memcpy(b.data(), &pFiles, 4);
    b[16] = 1;  // fWide
    return b;
  };
  // Three UTF-16 characters follow the header and the 26 bytes end without any NUL. The reader
  // must stop at the end of the block and still report one name of length 3.
  std::vector<BYTE> unended = header(20);
  for (char c : std::string("abc")) unended.insert(unended.end(), {static_cast<BYTE>(c), 0});
  // The offset 4000 lies far outside the 20 bytes present, so no name may be read and the count is
  // 0.
  std::vector<BYTE> beyond = header(4000);
  Bad cases[] = {{"unended", unended, 1}, {"beyond", beyond, 0}, {"short", std::vector<BYTE>(10, 0xFF), 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    memcpy(GlobalLock(b), c.bytes.data(), c.bytes.size());
    GlobalUnlock(b);
    EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(b), 0xFFFFFFFF, nullptr, 0), c.count);
    if (c.count) {
      EXPECT_EQ(DragQueryFileW(reinterpret_cast<HDROP>(b), 0, nullptr, 0), 3u);
    }
    GlobalFree(b);
  }
}

}  // namespace
