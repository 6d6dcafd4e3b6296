// The modal loop of DialogBox and the message box.
#include <thread>

#include "DialogTestUtil.h"
#include "support/TestClock.h"

namespace {

// Run and the nested test load their template by this id; BadParametersFail uses 4444 as an id
// with no template.
const WORD IDD_MODAL = 300;

// What a modal dialog saw; filled by ModalProc.
struct CModalState {
  HWND owner = nullptr;
  // Both enabled flags start at the opposite of what the tests expect, so a message that never
  // arrives fails the test instead of passing by default.
  BOOL ownerEnabledAtInit = TRUE;
  BOOL ownerEnabledAtDestroy = FALSE;
  bool shown = false;
  // Counts WM_ENTERIDLE and also arms onIdle: the callback runs only when this is 0, so set it
  // back to 0 before running a second dialog.
  int idle = 0;
  std::function<void(HWND)> onIdle;  // once, at the first WM_ENTERIDLE seen by the owner
  std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> handler;
};
// Window procedures have no other way to reach the test's state. It must be set before any dialog
// with ModalProc is created, as ModalProc uses it without a null check.
CModalState* g_state = nullptr;

INT_PTR CALLBACK ModalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  CModalState& s = *g_state;
  switch (m) {
    case WM_INITDIALOG:
      // Recorded before the handler is called, so a test's handler cannot keep these observations
      // from being made.
      s.ownerEnabledAtInit = IsWindowEnabled(s.owner);
      break;
    case WM_SHOWWINDOW:
      if (w) s.shown = true;
      break;
    case WM_DESTROY:
      s.ownerEnabledAtDestroy = IsWindowEnabled(s.owner);
      break;
  }
  if (s.handler) return s.handler(h, m, w, l);
  // Without a handler only WM_INITDIALOG is answered TRUE, which lets the dialog manager set the
  // initial focus.
  return m == WM_INITDIALOG;
}

// The owner's procedure sees WM_ENTERIDLE.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The null check matters because the owner also gets messages during its creation and in
  // TearDown, when no state is set.
  if (m == WM_ENTERIDLE && g_state) {
    LogEvent(h, m, w, l);
    // The count goes up before the callback runs, so another idle message arriving inside the
    // callback does not start it again. lParam carries the dialog's handle.
    if (g_state->idle++ == 0 && g_state->onIdle) g_state->onIdle(reinterpret_cast<HWND>(l));
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// Runs modal dialogs that block the test's own thread. Run enters the loop, the loop's first idle
// message reaches OwnerProc, and onIdle acts from there: it ends the dialog, injects a key or
// starts another thread. Meanwhile ModalProc records what the dialog saw in m_state through
// g_state, and the test checks it once Run returns.
class ModalTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"DlgTestOwner";
    RegisterClassW(&wc);
    m_owner = Keep(CreateWindowExW(0, u"DlgTestOwner", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500,
                                   400, nullptr, nullptr, nullptr, nullptr));
    m_state.owner = m_owner;
    // Set last, so that messages sent while the owner is created go straight to DefWindowProcW.
    g_state = &m_state;
  }
  void TearDown() override {
    // Cleared before the base class destroys the owner, whose procedure still runs during that.
    g_state = nullptr;
    DialogTest::TearDown();
  }
  INT_PTR Run(HWND owner = nullptr) {
    CFailSafe failSafe;
    // A null argument means m_owner, so this helper cannot run a dialog without an owner.
    return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_MODAL), owner ? owner : m_owner, ModalProc, 0);
  }
  HWND m_owner = nullptr;
  CModalState m_state;
};

TEST_F(ModalTest, OwnerDisabledDuringTheLoopAndEndDialogValue) {
  m_state.onIdle = [](HWND hDlg) { EndDialog(hDlg, 42); };
  EXPECT_EQ(Run(), 42);
  EXPECT_FALSE(m_state.ownerEnabledAtInit);
  EXPECT_TRUE(m_state.ownerEnabledAtDestroy);  // enabled again before the dialog goes
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_TRUE(m_state.shown);  // shown when the loop first went idle
  // The number of idle messages depends on how often the queue runs empty, so only a minimum is
  // checked.
  ASSERT_GE(CountEvents(m_owner, WM_ENTERIDLE), 1);
  for (auto& e : DlgEvents())
    if (e.msg == WM_ENTERIDLE) {
      EXPECT_EQ(e.wParam, (WPARAM)MSGF_DIALOGBOX);
    }
  EXPECT_EQ(GetActiveWindow(), m_owner);
  EXPECT_EQ(CUserTestDriver::FindDialog(), nullptr);  // destroyed
}

// Ending the dialog inside WM_INITDIALOG must skip the loop's showing step yet still return 7 and
// leave the owner enabled.
TEST_F(ModalTest, EndDialogDuringInitNeverShows) {
  m_state.handler = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) EndDialog(h, 7);
    return TRUE;
  };
  EXPECT_EQ(Run(), 7);
  EXPECT_FALSE(m_state.shown);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
}

TEST_F(ModalTest, KeysAndCloseEndTheDialog) {
  struct {
    UINT key;  // 0: WM_CLOSE
    INT_PTR result;
  } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}, {0, IDCANCEL}};
  for (auto& c : cases) {
    // m_state is shared by the three runs. Without this reset onIdle would stay silent from the
    // second case on, and the fail-safe would end the dialog with -2.
    m_state.idle = 0;
    m_state.handler = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) EndDialog(h, LOWORD(w));
      return m == WM_INITDIALOG || m == WM_COMMAND;
    };
    UINT key = c.key;
    m_state.onIdle = [key](HWND hDlg) {
      if (key)
        CUserTestDriver::KeyPress(key);
      else
        PostMessageW(hDlg, WM_CLOSE, 0, 0);
    };
    // All three routes arrive as WM_COMMAND: Escape and WM_CLOSE are turned into IDCANCEL by the
    // dialog manager, Enter into IDOK.
    EXPECT_EQ(Run(), c.result) << c.key;
  }
}

TEST_F(ModalTest, NestedDialogsDisableTheirOwners) {
  CTestClock clock;
  // Static, so that the inner handler can use them without captures.
  static HWND outer = nullptr;
  static INT_PTR innerResult = 0;
  static BOOL outerEnabledInside = TRUE;
  m_state.onIdle = [](HWND hDlg) {
    outer = hDlg;
    CModalState inner;
    inner.owner = hDlg;
    inner.handler = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
      // The inner dialog is driven by a timer because its WM_ENTERIDLE goes to its owner, the
      // outer dialog, whose procedure is ModalProc and does not call onIdle.
      if (m == WM_INITDIALOG) SetTimer(h, 1, 10, nullptr);
      if (m == WM_TIMER) {
        outerEnabledInside = IsWindowEnabled(outer);
        EndDialog(h, 5);
      }
      return m == WM_INITDIALOG || m == WM_TIMER;
    };
    CModalState* saved = g_state;
    // While the inner loop runs, messages for the outer dialog also go through ModalProc and so
    // reach the inner handler. The saved pointer is restored before EndDialog so that the outer
    // dialog's WM_DESTROY is recorded in m_state.
    g_state = &inner;
    innerResult = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_MODAL), hDlg, ModalProc, 0);
    g_state = saved;
    // Closing the inner dialog must enable only its own owner; m_owner waits until the outer one
    // ends with 6.
    EXPECT_TRUE(IsWindowEnabled(hDlg));
    EXPECT_FALSE(IsWindowEnabled(saved->owner));  // the outer owner stays disabled
    EndDialog(hDlg, 6);
  };
  EXPECT_EQ(Run(), 6);
  EXPECT_EQ(innerResult, 5);
  EXPECT_FALSE(outerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
}

TEST_F(ModalTest, SendFromAnotherThreadReachesTheDialog) {
  static LRESULT sent = 0;
  m_state.handler = [](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_APP) {
      EndDialog(h, static_cast<INT_PTR>(w));
      SetWindowLongPtrW(h, DWLP_MSGRESULT, 99);  // last: EndDialog's own messages reset it
      // TRUE makes the dialog manager return DWLP_MSGRESULT to the sender, so the sender gets 99
      // while Run returns the 31 passed in wParam.
      return TRUE;
    }
    return m == WM_INITDIALOG;
  };
  std::thread sender;
  m_state.onIdle = [&sender](HWND hDlg) {
    // Started at idle, when the dialog exists and its loop can answer. The callback must not join
    // here: SendMessageW waits for this thread to get back to its loop, so both would wait
    // forever.
    sender = std::thread([hDlg] { sent = SendMessageW(hDlg, WM_APP, 31, 0); });
  };
  EXPECT_EQ(Run(), 31);
  // The join also makes the other thread's write to sent visible before it is read.
  sender.join();
  EXPECT_EQ(sent, 99);
}

TEST_F(ModalTest, QuitInTheLoopEndsItAndIsPostedAgain) {
  m_state.onIdle = [](HWND) { PostQuitMessage(3); };
  EXPECT_EQ(Run(), -1);
  MSG msg;
  // Filtered to WM_QUIT alone, so other messages left in the queue do not matter. The exit code 3
  // has to survive being posted again, or an outer loop would quit with the wrong value.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
}

TEST_F(ModalTest, BadParametersFail) {
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4444), m_owner, ModalProc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(4444), m_owner, ModalProc, 0), nullptr);
  // An invalid owner gives 0, while a missing template gives -1; callers can tell the two failures
  // apart.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_MODAL), reinterpret_cast<HWND>(0x7777), ModalProc, 0), 0);
  EXPECT_FALSE(EndDialog(reinterpret_cast<HWND>(0x7777), 1));
}

// ---- message boxes ----

struct CBoxAnswer {
  std::vector<int> ids;      // the buttons found
  int focus = 0;             // the control with the focus
  // Starts TRUE so that the expected FALSE can only come from AnswerBox having run.
  BOOL ownerEnabled = TRUE;
  UString title;
  UString text;
  std::function<void(HWND)> answer;
};
// Set only while Box is running; AnswerBox does nothing when it is null.
CBoxAnswer* g_box = nullptr;

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = CUserTestDriver::FindDialog();
  // Returns without stopping the timer when the box is not up yet, so the next tick tries again.
  // Once the box is found the timer is killed, and it is answered a single time.
  if (!box || !g_box) return;
  KillTimer(nullptr, id);
  // The ids are collected in this fixed order, not in screen order, so MB_YESNOCANCEL is expected
  // as IDCANCEL, IDYES, IDNO.
  for (int b : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE})
    if (GetDlgItem(box, b)) g_box->ids.push_back(b);
  g_box->focus = GetDlgCtrlID(GetFocus());
  // A box without an owner gives a null window here, so the task-modal test looks at m_owner
  // itself.
  g_box->ownerEnabled = IsWindowEnabled(GetWindow(box, GW_OWNER));
  char16_t title[64] = {};
  GetWindowTextW(box, title, 64);
  g_box->title = title;
  char16_t text[128] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 128);
  g_box->text = text;
  // Comes last because the answer may close the box, after which nothing could be read from it.
  g_box->answer(box);
}

void CALLBACK PressNo(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (HWND box = CUserTestDriver::FindDialog()) CUserTestDriver::PressDialogButton(box, IDNO);
}

int Box(HWND owner, UINT type, CBoxAnswer& answer, const char16_t* caption = u"Caption") {
  g_box = &answer;
  CFailSafe failSafe;
  // Must be set before MessageBoxW, which blocks; the box's own loop dispatches the timer.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, AnswerBox);
  int r = MessageBoxW(owner, u"Something happened.\nWhat now?", caption, type);
  // Has no effect if AnswerBox already killed the timer, but stops it when the box failed or ended
  // before being answered.
  KillTimer(nullptr, timer);
  g_box = nullptr;
  return r;
}

TEST_F(ModalTest, MessageBoxButtonsDefaultsAndResults) {
  struct {
    UINT type;
    std::vector<int> ids;
    // MB_DEFBUTTON counts from the first button: MB_OKCANCEL with MB_DEFBUTTON2 focuses Cancel.
    // MB_DEFBUTTON4 on a box of three buttons falls back to the first, IDCANCEL.
    int focus;  // the default button
    // Differs from the default wherever there is more than one button, so a box that just returned
    // its default would fail.
    int press;
  } cases[] = {
      {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDOK},
      {MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, IDRETRY},
      {MB_YESNOCANCEL | MB_ICONQUESTION, {IDCANCEL, IDYES, IDNO}, IDYES, IDNO},
      {MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, IDYES},
      {MB_RETRYCANCEL, {IDCANCEL, IDRETRY}, IDRETRY, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON4, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL, IDCONTINUE},
  };
  for (auto& c : cases) {
    CBoxAnswer a;
    int press = c.press;
    a.answer = [press](HWND box) { CUserTestDriver::PressDialogButton(box, press); };
    EXPECT_EQ(Box(m_owner, c.type, a), c.press) << std::hex << c.type;
    EXPECT_EQ(a.ids, c.ids) << std::hex << c.type;
    EXPECT_EQ(a.focus, c.focus) << std::hex << c.type;
    EXPECT_FALSE(a.ownerEnabled);
    EXPECT_EQ(a.title, UString(u"Caption"));
    EXPECT_EQ(a.text, UString(u"Something happened.\nWhat now?")) << "the hidden static 0xFFFF holds the text";
    EXPECT_TRUE(IsWindowEnabled(m_owner));
  }
}

TEST_F(ModalTest, MessageBoxKeyboard) {
  CTestClock clock;
  struct {
    UINT type;
    UINT key;
    int result;
  } cases[] = {
      {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
      {MB_OK, VK_ESCAPE, IDOK},          // a lone OK answers Escape
      {MB_YESNO, VK_ESCAPE, IDNO},       // no Cancel: Escape does nothing, then No is pressed
      {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
      {MB_YESNO, 'N', IDNO},             // the mnemonic
      {MB_OKCANCEL, VK_TAB, IDCANCEL},   // Tab to Cancel, then Enter
  };
  for (auto& c : cases) {
    CBoxAnswer a;
    UINT key = c.key;
    a.answer = [key](HWND) {
      // The modal loop handles the keys; a timer (after input) presses No where Escape did nothing.
      CUserTestDriver::KeyPress(key);
      // Tab moves the focus from OK to Cancel, and Enter then presses the focused button, giving
      // IDCANCEL.
      if (key == VK_TAB) CUserTestDriver::KeyPress(VK_RETURN);
      if (key == VK_ESCAPE) SetTimer(nullptr, 0, 30, PressNo);
    };
    EXPECT_EQ(Box(m_owner, c.type, a), c.result) << std::hex << c.type << " key " << c.key;
  }
}

TEST_F(ModalTest, MessageBoxEdgeCases) {
  EXPECT_EQ(MessageBoxW(m_owner, u"x", u"y", 0x0F), 0);  // no such button set
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x7777), u"x", u"y", MB_OK), 0);
  // No caption: "Error"; no owner with MB_TASKMODAL: the thread's windows wait.
  CBoxAnswer a;
  // Holds the state of m_owner, which is not the box's owner here; only MB_TASKMODAL can have
  // disabled it.
  static BOOL ownerEnabled = TRUE;
  a.answer = [this](HWND box) {
    ownerEnabled = IsWindowEnabled(m_owner);
    CUserTestDriver::PressDialogButton(box, IDOK);
  };
  EXPECT_EQ(Box(nullptr, MB_OK | MB_TASKMODAL, a, nullptr), IDOK);
  EXPECT_EQ(a.title, UString(u"Error"));
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  // Zero-filled, so cbSize is 0 and the call must be refused before any box appears.
  MSGBOXPARAMSW bad{};
  EXPECT_EQ(MessageBoxIndirectW(&bad), 0);  // cbSize
  EXPECT_TRUE(MessageBeep(MB_ICONHAND));
}

}  // namespace
