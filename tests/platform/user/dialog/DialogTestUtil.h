// Small control classes for the dialog-manager tests (they answer WM_GETDLGCODE and the button
// and edit messages as the standard controls do), a message log and a fixture.
#pragma once

#include <gtest/gtest.h>

#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "DialogTemplate.h"
#include "UserTestDriver.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

using UString = std::u16string;

inline std::string Narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 128 ? static_cast<char>(*s) : '?';
  return out;
}
// Compares unit by unit after towlower, so the lengths must match first and case pairs that change
// length never compare equal.
inline bool SameNoCase(const UString& a, const UString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The handle is kept as a plain value and may outlive its window; use it for comparison, not for
// calls.
struct CDlgEvent {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// The function-local static in an inline function gives all translation units the same log. It has
// no lock, so code that logs and code that reads must not run at the same time on different
// threads.
inline std::vector<CDlgEvent>& DlgEvents() {
  static std::vector<CDlgEvent> events;
  return events;
}
inline void LogEvent(HWND h, UINT m, WPARAM w, LPARAM l) { DlgEvents().push_back({h, m, w, l}); }
// A null h matches any window, so CountEvents(nullptr, WM_SETFONT) totals the message over all
// logged windows.
inline int CountEvents(HWND h, UINT m) {
  int n = 0;
  for (auto& e : DlgEvents())
    if ((!h || e.hwnd == h) && e.msg == m) ++n;
  return n;
}
// The ids of the WM_COMMANDs a dialog received, in order.
inline std::vector<int> Commands(HWND hDlg) {
  std::vector<int> ids;
  for (auto& e : DlgEvents())
    if (e.hwnd == hDlg && e.msg == WM_COMMAND) ids.push_back(LOWORD(e.wParam));
  // Only the low word is kept; the notification code in the high word is dropped, so BN_CLICKED
  // from control 5 gives just 5.
  return ids;
}

// Font in extra bytes 0..7, check state in GWLP_USERDATA.
inline LRESULT CommonControlMessage(HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) {
  *handled = true;
  // The caller returns at once when *handled is true, so a message added here hides any case for
  // it in the control procedures.
  switch (m) {
    case WM_SETFONT:
      LogEvent(h, m, w, l);
      // Offset 0 needs the LONG_PTR of window extra bytes that RegisterDialogTestClasses asks for;
      // with cbWndExtra at 0 the font could not be stored.
      SetWindowLongPtrW(h, 0, static_cast<LONG_PTR>(w));
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrW(h, 0);
  }
  *handled = false;
  return 0;
}

// Push buttons, check boxes and radio buttons by their BS_ type.
inline LRESULT CALLBACK TestButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  LRESULT r = CommonControlMessage(h, m, w, l, &handled);
  if (handled) return r;
  // Read afresh for each message because BM_SETSTYLE can change the type. The dialog manager moves
  // the default button that way, and the next WM_GETDLGCODE has to report the new state.
  DWORD type = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & BS_TYPEMASK;
  switch (m) {
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case BM_SETSTYLE: {
      LogEvent(h, m, w, l);
      DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
      // Only the type bits are replaced. WS_VISIBLE, WS_TABSTOP and the other style bits have to
      // survive, or the button would drop out of keyboard navigation.
      SetWindowLongW(h, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (static_cast<DWORD>(w) & BS_TYPEMASK)));
      return 0;
    }
    case BM_GETCHECK: return GetWindowLongPtrW(h, GWLP_USERDATA);
    case BM_SETCHECK: SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(w)); return 0;
    case BM_CLICK: {
      LogEvent(h, m, w, l);
      if (type == BS_AUTORADIOBUTTON) {
        // Clears each auto radio button under the same parent without looking at WS_GROUP, so a
        // dialog with two radio groups would lose the check in both. The clicked button is checked
        // afterwards because the loop clears it too.
        for (HWND s = GetWindow(GetParent(h), GW_CHILD); s; s = GetWindow(s, GW_HWNDNEXT))
          if ((static_cast<DWORD>(GetWindowLongW(s, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SetWindowLongPtrW(s, GWLP_USERDATA, 0);
        SetWindowLongPtrW(h, GWLP_USERDATA, BST_CHECKED);
      } else if (type == BS_AUTOCHECKBOX) {
        // The logical not keeps the state at 0 or 1: 0 becomes 1, and any nonzero value becomes 0.
        SetWindowLongPtrW(h, GWLP_USERDATA, !GetWindowLongPtrW(h, GWLP_USERDATA));
      }
      // Sent, not posted, so the parent has handled the command before BM_CLICK returns.
      SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), BN_CLICKED), reinterpret_cast<LPARAM>(h));
      return 0;
    }
  }
  return DefWindowProcW(h, m, w, l);
}

inline LRESULT CALLBACK TestEditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  LRESULT r = CommonControlMessage(h, m, w, l, &handled);
  if (handled) return r;
  switch (m) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_SETSEL:
    case WM_CHAR:
    case WM_KEYDOWN:
      // Keys are logged and swallowed, so a test can tell whether a key reached the edit or was
      // used by the dialog manager.
      LogEvent(h, m, w, l);
      return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

inline LRESULT CALLBACK TestStaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  LRESULT r = CommonControlMessage(h, m, w, l, &handled);
  if (handled) return r;
  if (m == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProcW(h, m, w, l);
}

// Wants every key (DLGC_WANTALLKEYS), as a multi-line edit or a grid does.
inline LRESULT CALLBACK TestKeysProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled;
  LRESULT r = CommonControlMessage(h, m, w, l, &handled);
  if (handled) return r;
  if (m == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  if (m == WM_KEYDOWN) LogEvent(h, m, w, l);
  return DefWindowProcW(h, m, w, l);
}

// Runs before each test. Registering a name that already exists fails and leaves the first class
// in place, so the results are ignored.
inline void RegisterDialogTestClasses() {
  struct {
    const char16_t* name;
    WNDPROC proc;
  } classes[] = {{u"DlgTestButton", TestButtonProc},
                 {u"DlgTestEdit", TestEditProc},
                 {u"DlgTestStatic", TestStaticProc},
                 {u"DlgTestKeys", TestKeysProc}};
  for (auto& c : classes) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpszClassName = c.name;
    RegisterClassW(&wc);
  }
}

// A dialog procedure that logs and answers WM_INITDIALOG with m_initResult.
inline INT_PTR& InitResult() {
  // Handed out by reference so that a test can set FALSE, which tells the dialog manager to leave
  // the focus alone. SetUp puts TRUE back.
  static INT_PTR result = TRUE;
  return result;
}
inline INT_PTR CALLBACK LoggingDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // WM_COMMAND is logged but still answered FALSE, so the dialog's default handling goes on as if
  // nobody had seen it.
  if (m == WM_INITDIALOG || m == WM_COMMAND || m == WM_SETFONT || m == WM_ENTERIDLE) LogEvent(h, m, w, l);
  if (m == WM_INITDIALOG) return InitResult();
  return FALSE;
}

// Base fixture that starts each test with an empty log, fresh input state and the default
// InitResult. Windows passed to Keep or made by Owner are destroyed in TearDown, so a test may
// leave them open even when an assertion stops it early.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogTestClasses();
    CUserTestDriver::ResetInput();
    DlgEvents().clear();
    InitResult() = TRUE;
  }
  void TearDown() override {
    // A window may already be gone, closed by the test or destroyed along with its owner earlier
    // in the list. IsWindow also skips a null that Keep recorded after a failed creation.
    for (HWND h : m_windows)
      if (IsWindow(h)) DestroyWindow(h);
    MSG msg;
    // Removes leftover messages without dispatching them, a pending WM_QUIT included, so that none
    // reaches the next test's loop.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CUserTestDriver::ResetInput();
    DlgEvents().clear();
  }
  HWND Owner() {
    HWND h = CreateWindowExW(0, u"DlgTestStatic", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                             nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(h);
    return h;
  }
  HWND Keep(HWND h) {
    m_windows.push_back(h);
    return h;
  }
  // Input through IsDialogMessageW, as a modeless dialog's message loop does.
  static void Pump(HWND hDlg) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageW(hDlg, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  }
  // The queue is emptied after each step so that the modifier counts as held while vk is
  // processed. Key(hDlg, VK_TAB, VK_SHIFT) is thus seen as Shift+Tab, and the release comes only
  // afterwards.
  static void Key(HWND hDlg, UINT vk, UINT modifier = 0) {
    if (modifier) CUserTestDriver::KeyDown(modifier);
    Pump(hDlg);
    CUserTestDriver::KeyPress(vk);
    Pump(hDlg);
    if (modifier) CUserTestDriver::KeyUp(modifier);
    Pump(hDlg);
  }
  std::vector<HWND> m_windows;
};

// Ends any modal dialog of the thread after a few seconds, so that a broken test cannot hang.
inline void CALLBACK FailSafeTimer(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until killed. The result -2 differs from the -1 of a failed DialogBoxParamW,
  // so a timeout can be told apart.
  KillTimer(nullptr, id);
  if (HWND h = CUserTestDriver::FindDialog()) EndDialog(h, -2);
}
// Must live on the thread that runs the dialog, since the modal loop there dispatches the timer.
// With a null window SetTimer picks the id, which the destructor needs to stop it.
struct CFailSafe {
  CFailSafe() : id(SetTimer(nullptr, 0, 3000, FailSafeTimer)) {}
  ~CFailSafe() { KillTimer(nullptr, id); }
  UINT_PTR id;
};
