// The "Edit" class: typing and keys through the input path, selection rules, notifications,
// limits and styles, lines of multi-line controls, undo, the clipboard and a few pixels.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "ControlTestUtil.h"
#include "WinGlobal.h"

namespace {

using Driver = CUserTestDriver;
using Cmd = std::pair<int, int>;

// Asks for the length first and allocates one extra character for the terminator that
// GetWindowTextW writes. The second call returns the count without the terminator, so the final
// resize drops it; an empty control gives an empty string.
std::u16string TextOf(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::u16string s(n + 1, u'\0');
  n = GetWindowTextW(h, s.data(), n + 1);
  s.resize(n);
  return s;
}

// Reads the selection through the two pointers, which carry full 32-bit positions, while the
// message's return value packs them into 16 bits each. The smaller position comes first, so the
// pair does not tell at which end the caret stands; equal values mean a bare caret.
std::pair<int, int> Sel(HWND h) {
  DWORD s = 0, e = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return {(int)s, (int)e};
}

class EditTest : public ControlTest {
 protected:
  // Creates the control, focuses it so that typed keys go there, then pumps and clears the log so
  // that a test counts only what happens afterwards. A second call therefore moves the focus away
  // from the first control and discards its earlier notifications. All controls sit at (10, 10) of
  // the parent unless made another way.
  HWND Edit(DWORD style, const char16_t* text = u"", int w = 200, int h = 24, int id = 50) {
    HWND e = Make(u"Edit", text, style, 10, 10, w, h, id);
    SetFocus(e);
    Driver::PumpUntilIdle();
    CMessageLog::Get().Clear();
    return e;
  }
};

TEST_F(EditTest, TypingAndEditingKeys) {
  HWND e = Edit(ES_AUTOHSCROLL);
  Driver::TypeText(u"hello world");
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"hello world");
  EXPECT_EQ(Sel(e), std::make_pair(11, 11));
  // Each typed character: EN_UPDATE then EN_CHANGE.
  auto cmds = Commands(e);
  // Eleven characters with two notifications each give 22. This is an ASSERT because the next
  // lines index into the vector.
  ASSERT_EQ(cmds.size(), 22u);
  EXPECT_EQ(cmds[0], Cmd(50, EN_UPDATE));
  EXPECT_EQ(cmds[1], Cmd(50, EN_CHANGE));
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));

  // Backspace removes the final "d", Home moves to 0 and Delete removes the "h", so "hello world"
  // becomes "ello worl".
  Driver::KeyPress(VK_BACK);
  Driver::KeyPress(VK_HOME);
  Driver::KeyPress(VK_DELETE);
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"ello worl");
  // Shift+Ctrl+Right selects a word; typing replaces the selection.
  Driver::KeyDown(VK_SHIFT);
  Driver::KeyDown(VK_CONTROL);
  Driver::KeyPress(VK_RIGHT);
  Driver::KeyUp(VK_CONTROL);
  Driver::KeyUp(VK_SHIFT);
  Driver::PumpUntilIdle();
  // The word selection runs up to the start of the next word, so it takes the trailing space too:
  // "ello " is positions 0 to 5. That is why typing X leaves "Xworl" without a space.
  EXPECT_EQ(Sel(e), std::make_pair(0, 5));
  Driver::TypeText(u"X");
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"Xworl");
  // Ctrl+A selects everything; End and Shift+Left select the last character.
  Driver::KeyDown(VK_CONTROL);
  Driver::KeyPress('A');
  Driver::KeyUp(VK_CONTROL);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(0, 5));
  Driver::KeyPress(VK_END);
  // The anchor stays at 5, where End put the caret, and only the caret moves to 4. Shift must
  // still be down when Left arrives, or the selection would collapse.
  Driver::KeyDown(VK_SHIFT);
  Driver::KeyPress(VK_LEFT);
  Driver::KeyUp(VK_SHIFT);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(4, 5));
}

TEST_F(EditTest, SetTextNotifiesByKindAndResetsState) {
  HWND single = Edit(ES_AUTOHSCROLL, u"", 200, 24, 60);
  HWND multi = Edit(ES_MULTILINE, u"", 200, 60, 61);
  // Makes an undoable change first, so that the undo and modify flags are set and the checks after
  // SetWindowTextW prove that they were reset.
  SendMessageW(single, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"abc"));
  EXPECT_TRUE(SendMessageW(single, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageW(single, EM_GETMODIFY, 0, 0));
  // Drops the notifications of the replacement above, leaving only those of the two SetWindowTextW
  // calls.
  CMessageLog::Get().Clear();
  SetWindowTextW(single, u"new text");
  SetWindowTextW(multi, u"new text");
  EXPECT_EQ(Commands(single), (std::vector<Cmd>{{60, EN_UPDATE}, {60, EN_CHANGE}}));
  EXPECT_EQ(Commands(multi), (std::vector<Cmd>{{61, EN_UPDATE}}));  // no EN_CHANGE for multi-line
  EXPECT_EQ(TextOf(single), u"new text");
  EXPECT_EQ(Sel(single), std::make_pair(0, 0));
  EXPECT_FALSE(SendMessageW(single, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(single, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(SendMessageW(single, WM_GETTEXTLENGTH, 0, 0), 8);
  char16_t small[4];
  // The size passed to WM_GETTEXT includes the terminator, so 4 leaves room for "new", and the
  // result counts only the 3 characters copied.
  EXPECT_EQ(SendMessageW(single, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_EQ(std::u16string(small), u"new");
}

TEST_F(EditTest, SelectionRules) {
  HWND e = Edit(ES_AUTOHSCROLL, u"0123456789");
  // The cases run in order on one control of ten characters. An end of -1 stands for the end of
  // the text, and an end beyond 10 is cut to 10.
  struct Case {
    int start, end;
    std::pair<int, int> want;
  } cases[] = {
      {0, -1, {0, 10}},   // all
      {5, 2, {2, 5}},     // reversed
      {3, 3, {3, 3}},     // caret only
      {4, 100, {4, 10}},  // clamped
      {-1, 0, {2, 2}},    // deselects, the caret stays where it was (2 after {2, 8})
  };
  for (auto& c : cases) {
    // Only the case with a negative start depends on an earlier selection. Setting 8 to 2 puts the
    // caret at the second value, 2, though EM_GETSEL reports (2, 8); deselecting then leaves (2,
    // 2) and not (8, 8).
    if (c.start == -1) SendMessageW(e, EM_SETSEL, 8, 2);
    SendMessageW(e, EM_SETSEL, (WPARAM)c.start, (LPARAM)c.end);
    EXPECT_EQ(Sel(e), c.want) << c.start << "," << c.end;
  }
  SendMessageW(e, EM_SETSEL, 2, 4);
  // With null pointers the positions come back only in the return value, start in the low word and
  // end in the high word.
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELRESULT(2, 4));
  // Replaces "23" at positions 2 to 4. The caret lands behind the inserted text, at 2 + 2 = 4, and
  // nothing stays selected.
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"ab"));
  EXPECT_EQ(TextOf(e), u"01ab456789");
  EXPECT_EQ(Sel(e), std::make_pair(4, 4));
}

TEST_F(EditTest, OneLevelUndoOfTypingRunsAndReplacements) {
  HWND e = Edit(ES_AUTOHSCROLL, u"base");
  // Puts the caret behind "base", so the typed run is appended.
  SendMessageW(e, EM_SETSEL, 4, 4);
  Driver::TypeText(u"123");
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"base123");
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(TextOf(e), u"base");  // the whole run of typing goes at once
  // WM_UNDO acts like EM_UNDO here. With one level, an undo stores its own reverse, so a second
  // call swaps the typed run back in.
  SendMessageW(e, WM_UNDO, 0, 0);
  EXPECT_EQ(TextOf(e), u"base123");  // undoing the undo restores it
  // A replacement that cannot be undone empties the buffer.
  SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"!"));
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  // An undoable replacement fills the buffer again, which gives EM_EMPTYUNDOBUFFER something to
  // discard.
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"?"));
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  SendMessageW(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  // Discarding undo data leaves the text alone: both "!" and "?" are still there, each inserted at
  // the caret behind the text before it.
  EXPECT_EQ(TextOf(e), u"base123!?");
}

TEST_F(EditTest, LimitAndInputStyles) {
  HWND e = Edit(ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 30000);
  // A limit of 0 does not block input; it selects the largest limit, which for this single-line
  // control is 0x7FFFFFFE.
  SendMessageW(e, EM_LIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  SendMessageW(e, EM_SETLIMITTEXT, 4, 0);
  Driver::TypeText(u"abcdef");
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"abcd");
  // Four of the six characters fit. "e" and "f" are each refused with their own EN_MAXTEXT, hence
  // 2.
  EXPECT_EQ(CountCode(e, EN_MAXTEXT), 2);
  // The whole text is selected, so its four characters are freed before the limit is applied and
  // "1234" fits out of "123456".
  SendMessageW(e, EM_SETSEL, 0, -1);
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"123456"));
  EXPECT_EQ(TextOf(e), u"1234");  // replacements are cut to the limit
  SetWindowTextW(e, u"longer than four");  // WM_SETTEXT is not limited
  EXPECT_EQ(TextOf(e), u"longer than four");

  // Edit moves the focus to the new control, so the typing below goes to it and not to the one
  // with the limit.
  HWND num = Edit(ES_AUTOHSCROLL | ES_NUMBER, u"", 200, 24, 51);
  Driver::TypeText(u"1a2-3");
  Driver::PumpUntilIdle();
  // ES_NUMBER refuses the letter and the minus sign one by one; the digits around them still go
  // in.
  EXPECT_EQ(TextOf(num), u"123");
  HWND up = Edit(ES_AUTOHSCROLL | ES_UPPERCASE, u"", 200, 24, 52);
  Driver::TypeText(u"MixEd");
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(up), u"MIXED");
  // Without ES_AUTOHSCROLL a single-line control takes only what fits its width.
  HWND narrow = Edit(0, u"", 30, 24, 53);
  Driver::TypeText(u"wwwwwwwwwwwwwwwwwwww");
  Driver::PumpUntilIdle();
  // How many letters fit in 30 pixels depends on the font, so the test only asks that some of the
  // 20 were taken, some refused, and the refusal reported.
  int n = GetWindowTextLengthW(narrow);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 20);
  EXPECT_GT(CountCode(narrow, EN_MAXTEXT), 0);
}

TEST_F(EditTest, ReadOnlyAndPassword) {
  HBRUSH edit = CreateSolidBrush(RGB(0, 0, 255)), stat = CreateSolidBrush(RGB(0, 255, 0));
  // The parent answers the two colour requests with different brushes, blue for editable and green
  // for static, so the background shows which message the control sent. Everything else returns
  // false and is left unhandled.
  CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (h != m_parent) return false;
    if (m == WM_CTLCOLOREDIT) *r = reinterpret_cast<LRESULT>(edit);
    else if (m == WM_CTLCOLORSTATIC) *r = reinterpret_cast<LRESULT>(stat);
    else return false;
    return true;
  };
  HWND e = Edit(ES_AUTOHSCROLL, u"", 200, 24, 70);
  Driver::PumpUntilIdle();
  // The control is empty, so a pixel near its right edge shows plain background. RGB(0, 0, 255) is
  // stored as 0x00FF0000 in a COLORREF, but pixels are read as ARGB, where blue is 0xFF0000FF.
  EXPECT_EQ(Driver::Pixel(e, 190, 20), 0xFF0000FFu);
  EXPECT_TRUE(SendMessageW(e, EM_SETREADONLY, TRUE, 0));
  EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Driver::Pixel(e, 190, 20), 0xFF00FF00u);  // read-only controls ask for the static colour
  // The control still has the focus, so the keys do reach it and are ignored because it is
  // read-only.
  Driver::TypeText(u"abc");
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"");
  SendMessageW(e, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);

  HWND pw = Edit(ES_AUTOHSCROLL | ES_PASSWORD, u"", 200, 24, 71);
  EXPECT_EQ(SendMessageW(pw, EM_GETPASSWORDCHAR, 0, 0), u'*');
  Driver::TypeText(u"secret");
  Driver::PumpUntilIdle();
  // Only the display is masked; reading the text gives the real characters.
  EXPECT_EQ(TextOf(pw), u"secret");
  // The text of a password control never reaches the clipboard.
  OpenClipboard(nullptr);
  // Empties the clipboard first, since text left there earlier would make the format check below
  // fail for the wrong reason.
  EmptyClipboard();
  CloseClipboard();
  SendMessageW(pw, EM_SETSEL, 0, -1);
  SendMessageW(pw, WM_COPY, 0, 0);
  SendMessageW(pw, WM_CUT, 0, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // WM_CUT must not delete either: the text would be lost, as no copy was made.
  EXPECT_EQ(TextOf(pw), u"secret");
  // Setting the mask character to 0 turns masking off and also clears the ES_PASSWORD style bit.
  SendMessageW(pw, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(GetWindowLongW(pw, GWL_STYLE) & ES_PASSWORD);
  // The controls go before the brushes, because the parent hands these brushes out whenever a
  // control asks for its colour.
  DestroyWindow(e);
  DestroyWindow(pw);
  DeleteObject(edit);
  DeleteObject(stat);
}

TEST_F(EditTest, MultiLineLines) {
  // Positions count both characters of a line break. "ab" is 0 and 1 with its break at 2 and 3,
  // "cdef" is 4 to 7 with its break at 8 and 9, and the break at the end opens an empty third line
  // at 10.
  HWND e = Edit(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, u"ab\r\ncdef\r\n", 200, 80);
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 2, 0), 10);
  // Line numbers start at 0, so 3 is one past the last line and has no index.
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 3, 0), -1);
  // Character 5 is the "d" of "cdef", whose length is 4 because the break is left out.
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 5, 0), 4);  // takes a character index
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 10, 0), 0);
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 5, 0), 1);
  // Character 3 is the line feed after "ab"; a break belongs to the line it ends.
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 3, 0), 0);
  char16_t buf[8] = {};
  *reinterpret_cast<WORD*>(buf) = 3;
  // EM_GETLINE reads the buffer size from the first word of the buffer, here 3, so "cdef" is cut
  // to "cde". It adds no terminator, so the string is built with an explicit length.
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf, 3), u"cde");
  // Keys: Enter breaks the line, Up/Down keep the column, Home/End work on the line.
  SendMessageW(e, EM_SETSEL, 6, 6);
  // Position 6 is column 2 of the line starting at 4. Up keeps column 2 on the line starting at 0,
  // giving position 2, just behind "ab".
  Driver::KeyPress(VK_UP);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(2, 2));
  Driver::KeyPress(VK_RETURN);
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"ab\r\n\r\ncdef\r\n");
  // After Enter the caret is at 4, on the new empty line. Down goes to 6, the start of "cdef", and
  // End to 6 + 4 = 10, before the break. Backspace then removes the "f".
  Driver::KeyPress(VK_DOWN);
  Driver::KeyPress(VK_END);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(10, 10));
  Driver::KeyPress(VK_BACK);
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"ab\r\n\r\ncde\r\n");
  // The multi-line control also claims all keys when asked without a message; the single-line one
  // below does not.
  EXPECT_EQ(SendMessageW(e, WM_GETDLGCODE, 0, 0),
            DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
  HWND single = Edit(ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, WordWrapWithoutAutoHScroll) {
  HWND wrap = Edit(ES_MULTILINE, u"", 80, 200);
  // Both controls have the same width, so the ES_AUTOHSCROLL style alone decides whether the text
  // wraps.
  HWND nowrap = Edit(ES_MULTILINE | ES_AUTOHSCROLL, u"", 80, 200);
  const char16_t* text = u"alpha beta gamma delta epsilon";
  SetWindowTextW(wrap, text);
  SetWindowTextW(nowrap, text);
  int lines = (int)SendMessageW(wrap, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 1);
  EXPECT_EQ(SendMessageW(nowrap, EM_GETLINECOUNT, 0, 0), 1);
  // Lines break after spaces; together they cover the text.
  int total = 0;
  // Here total holds the end of the previous line. Each line must start exactly there, so no
  // character is skipped or counted twice, and the space before a soft break counts towards the
  // line it ends.
  for (int i = 0; i < lines; ++i) {
    int start = (int)SendMessageW(wrap, EM_LINEINDEX, i, 0);
    EXPECT_EQ(start, total);
    // The first line has no character before it; start - 1 would be -1.
    if (i > 0) {
      EXPECT_EQ(text[start - 1], u' ');
    }
    total = start + (int)SendMessageW(wrap, EM_LINELENGTH, start, 0);
  }
  // The words have 5 + 4 + 5 + 5 + 7 = 26 characters, and four spaces make 30.
  EXPECT_EQ(total, 30);
  // The text is kept unchanged (soft breaks are not characters).
  EXPECT_EQ(TextOf(wrap), text);
}

TEST_F(EditTest, ClipboardRoundTrip) {
  HWND e = Edit(ES_AUTOHSCROLL, u"copy this");
  HWND single = Edit(ES_AUTOHSCROLL, u"", 200, 24, 51);
  // Positions 5 to 9 are "this". The selection survives WM_COPY, so WM_CUT can act on it next.
  SendMessageW(e, EM_SETSEL, 5, 9);
  SendMessageW(e, WM_COPY, 0, 0);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  SendMessageW(e, WM_CUT, 0, 0);
  EXPECT_EQ(TextOf(e), u"copy ");
  // Each paste leaves the caret behind its text, so the second "this" follows the first.
  SendMessageW(e, WM_PASTE, 0, 0);
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(e), u"copy thisthis");
  SendMessageW(e, EM_SETSEL, 0, 4);
  SendMessageW(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(TextOf(e), u" thisthis");
  // A single-line control pastes the first line of a multi-line text.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
  // "one", the break and "two" are 8 characters; with the terminator that makes 9 of two bytes
  // each, 18 bytes out of the 32 allocated.
  memcpy(GlobalLock(h), u"one\r\ntwo", 18);
  GlobalUnlock(h);
  // After a successful call the memory belongs to the system, so the test must not free it.
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
  SendMessageW(single, WM_PASTE, 0, 0);
  EXPECT_EQ(TextOf(single), u"one");
  // Keyboard: Ctrl+C / Ctrl+V.
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, -1);
  Driver::KeyDown(VK_CONTROL);
  Driver::KeyPress('C');
  Driver::KeyUp(VK_CONTROL);
  Driver::PumpUntilIdle();
  SetFocus(single);
  Driver::PumpUntilIdle();
  // Selects the "one" pasted before, so that Ctrl+V replaces it instead of adding to it.
  SendMessageW(single, EM_SETSEL, 0, -1);
  Driver::KeyDown(VK_CONTROL);
  Driver::KeyPress('V');
  Driver::KeyUp(VK_CONTROL);
  Driver::PumpUntilIdle();
  EXPECT_EQ(TextOf(single), u" thisthis");
}

TEST_F(EditTest, MouseSelectionAndPositions) {
  HWND e = Edit(ES_AUTOHSCROLL, u"abcdefghij", 300, 24);
  LRESULT p0 = SendMessageW(e, EM_POSFROMCHAR, 0, 0), p5 = SendMessageW(e, EM_POSFROMCHAR, 5, 0);
  ASSERT_NE(p0, -1);
  EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 10, 0), -1);  // past the last character
  int x0 = (short)LOWORD(p0), x5 = (short)LOWORD(p5), y = (short)HIWORD(p5);
  EXPECT_GT(x5, x0);
  // One pixel to the right of where character 5 starts is still character 5. A point far to the
  // right of the text gives 10, the position behind the last character.
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(x5 + 1, y + 2))), 5);
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(290, y + 2))), 10);
  // Drag from character 0 to character 5 (client at 10,10 on the screen).
  Driver::MouseDown(10 + x0 + 1, 10 + y + 4);
  // The parent is at the screen origin and the control at (10, 10) without a border, so screen
  // positions are client positions plus 10. The extra pixel keeps the mouse just inside the
  // intended character.
  Driver::MouseMove(10 + x5 + 1, 10 + y + 4);
  Driver::MouseUp(10 + x5 + 1, 10 + y + 4);
  Driver::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(0, 5));
  // The mouse capture taken for the drag must be gone once the button is up, and the caret stays
  // at the end of the drag, the left edge of character 5.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), e);
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, x5);
}

TEST_F(EditTest, FocusNotificationsMarginsAndPixels) {
  HWND other = Make(u"Button", u"b", BS_PUSHBUTTON, 10, 100, 50, 20, 9);
  HWND e = Edit(ES_AUTOHSCROLL, u"WWW", 200, 24, 55);
  SetFocus(other);
  SetFocus(e);
  // Moving the focus to the button and back reports the loss first and then the gain.
  EXPECT_EQ(Commands(e), (std::vector<Cmd>{{55, EN_KILLFOCUS}, {55, EN_SETFOCUS}}));
  SendMessageW(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(6, 4));
  EXPECT_EQ(SendMessageW(e, EM_GETMARGINS, 0, 0), MAKELRESULT(6, 4));
  RECT r;
  SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 6);
  // The control is 200 wide, and the right margin of 4 leaves 196. The left margin of 6 is also
  // where the first character starts.
  EXPECT_EQ(r.right, 196);
  EXPECT_EQ((short)LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)), 6);
  // Selected text is drawn in the highlight colour while focused.
  SendMessageW(e, EM_SETSEL, 0, -1);
  Driver::PumpUntilIdle();
  // Counts pixels of one system colour in the area that holds the text. The limits used below are
  // low because the exact number depends on the font.
  auto count = [&](int index) {
    int n = 0;
    for (int x = 0; x < 60; ++x)
      for (int y = 0; y < 20; ++y)
        if (Driver::Pixel(e, x, y) == SysArgb(index)) ++n;
    return n;
  };
  EXPECT_GT(count(COLOR_HIGHLIGHT), 20);
  SetFocus(other);
  Driver::PumpUntilIdle();
  // Without the focus the selection is still set but no longer drawn as highlighted, and the text
  // returns to the window text colour.
  EXPECT_EQ(count(COLOR_HIGHLIGHT), 0);
  EXPECT_GT(count(COLOR_WINDOWTEXT), 5);
}

TEST_F(EditTest, ClipboardConversionsAndOwnership) {
  EXPECT_FALSE(SetClipboardData(CF_TEXT, nullptr));  // not open
  ASSERT_TRUE(OpenClipboard(m_parent));
  EXPECT_TRUE(EmptyClipboard());
  // EmptyClipboard makes the window that opened the clipboard its owner.
  EXPECT_EQ(GetClipboardOwner(), m_parent);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  // Four characters and the terminator make 5 bytes. Byte 0xE9 becomes U+00E9 when the text is
  // read back as Unicode.
  memcpy(GlobalLock(h), "caf\xE9", 5);  // Windows-1252
  GlobalUnlock(h);
  EXPECT_EQ(SetClipboardData(CF_TEXT, h), h);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(CountClipboardFormats(), 3);  // CF_TEXT and the two made from it
  std::vector<UINT> formats;
  // Passing 0 starts the enumeration and a result of 0 ends it. The format actually set comes
  // before those made from it.
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
  EXPECT_EQ(formats.front(), (UINT)CF_TEXT);
  EXPECT_EQ(formats.size(), 3u);
  HANDLE w = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::u16string((const char16_t*)GlobalLock((HGLOBAL)w)), u"caf\u00E9");
  GlobalUnlock((HGLOBAL)w);
  UINT mine = RegisterClipboardFormatW(u"Orvane Test Format");
  // Registered formats are numbered from 0xC000 up. Their names ignore case, so the second
  // spelling gives the same number.
  EXPECT_GE(mine, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"orvane test format"), mine);
  char16_t name[64];
  EXPECT_GT(GetClipboardFormatNameW(mine, name, 64), 0);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  // Held by another thread: opening fails until it closes.
  std::atomic<int> step{0};
  // The steps keep the threads in order: 1 says the other thread has the clipboard open, 2 tells
  // it to close, 3 says it has closed. The failing open must lie between 1 and 2, and join makes
  // sure the close is done before the last attempt.
  std::thread t([&] {
    OpenClipboard(nullptr);
    step = 1;
    while (step != 2) std::this_thread::yield();
    CloseClipboard();
    step = 3;
  });
  while (step != 1) std::this_thread::yield();
  EXPECT_FALSE(OpenClipboard(nullptr));
  step = 2;
  t.join();
  EXPECT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

}  // namespace

namespace {

class EditScrollTest : public ControlTest {};

TEST_F(EditScrollTest, MultiLineScrollingAndAlignment) {
  HWND e = Make(u"Edit", u"", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 10, 10, 200, 10, 80);
  TEXTMETRICW tm{};
  {
    HDC dc = GetDC(e);
    // A control that was given no font draws with the system font, so its line height is measured
    // with that one. The initial height of 10 is only a placeholder until the measured height is
    // known.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetricsW(dc, &tm);
    ReleaseDC(e, dc);
  }
  SetWindowPos(e, nullptr, 0, 0, 200, tm.tmHeight * 3, SWP_NOMOVE | SWP_NOZORDER);  // three lines show
  SetWindowTextW(e, u"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessageW(e, EM_SETSEL, -2, -1);  // any negative start: the end of the text
  SendMessageW(e, EM_SETSEL, 27, 27);
  SendMessageW(e, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
  EXPECT_TRUE(SendMessageW(e, EM_LINESCROLL, 0, -2));
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
  // The wheel scrolls three lines a notch and reports EN_VSCROLL.
  CMessageLog::Get().Clear();
  // A positive wheel delta scrolls up, so the first line goes from 5 to 2.
  SendMessageW(e, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 20));
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  EXPECT_EQ(CountCode(e, EN_VSCROLL), 1);
  // The low word of the result is the number of lines scrolled, and the first line moves from 2 to
  // 3.
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_SCROLL, SB_LINEDOWN, 0)), 1);
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  // The line shown first is drawn at the top.
  LRESULT p = SendMessageW(e, EM_POSFROMCHAR, SendMessageW(e, EM_LINEINDEX, 3, 0), 0);
  EXPECT_EQ((short)HIWORD(p), 0);

  HWND right = Make(u"Edit", u"abc", ES_RIGHT | ES_AUTOHSCROLL, 10, 100, 200, 24, 81);
  HWND centre = Make(u"Edit", u"abc", ES_CENTER | ES_AUTOHSCROLL, 10, 130, 200, 24, 82);
  int xr = (short)LOWORD(SendMessageW(right, EM_POSFROMCHAR, 0, 0));
  int xc = (short)LOWORD(SendMessageW(centre, EM_POSFROMCHAR, 0, 0));
  // The control is 200 wide. Right-aligned text must start in its last 50 pixels, and centred text
  // left of the middle at 100; the ranges leave room for font widths.
  EXPECT_GT(xr, 150);
  EXPECT_GT(xc, 60);
  EXPECT_LT(xc, 100);
}

TEST_F(EditScrollTest, SingleLineScrollsToTheCaret) {
  HWND e = Make(u"Edit", u"", ES_AUTOHSCROLL, 10, 10, 60, 24, 83);
  SetFocus(e);
  CUserTestDriver::TypeText(u"a long line of text typed into a narrow edit");
  CUserTestDriver::PumpUntilIdle();
  POINT caret{};
  GetCaretPos(&caret);
  EXPECT_GE(caret.x, 0);
  EXPECT_LT(caret.x, 60);  // kept in view
  EXPECT_GT(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // first visible character
  // Home moves the caret to 0, and the view has to follow it back to the first character.
  CUserTestDriver::KeyPress(VK_HOME);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(EditScrollTest, InADialogEnterEscapeAndTabBelongToTheDialog) {
  HWND dlg = CreateWindowExW(0, u"#32770", u"dlg", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(dlg, nullptr);
  HWND plain = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 200, 60, dlg,
                               (HMENU)1, nullptr, nullptr);
  HWND wants = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 10, 80, 200, 60,
                               dlg, (HMENU)2, nullptr, nullptr);
  // Asks the control the way a dialog does, passing the key message along with WM_GETDLGCODE. A
  // non-zero result means the control keeps the key; zero leaves it to the dialog.
  auto code = [](HWND h, UINT vk) {
    MSG m{};
    m.hwnd = h;
    m.message = WM_KEYDOWN;
    m.wParam = vk;
    return SendMessageW(h, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTALLKEYS;
  };
  EXPECT_EQ(code(plain, VK_RETURN), 0);
  EXPECT_NE(code(wants, VK_RETURN), 0);
  EXPECT_EQ(code(wants, VK_ESCAPE), 0);
  EXPECT_EQ(code(wants, VK_TAB), 0);
  EXPECT_NE(code(plain, 'A'), 0);
  // Sends the character directly, past any dialog key handling. Inside a dialog, the control
  // without ES_WANTRETURN ignores it, while the other inserts a break of two characters.
  SendMessageW(plain, WM_CHAR, u'\r', 0);
  SendMessageW(wants, WM_CHAR, u'\r', 0);
  EXPECT_EQ(GetWindowTextLengthW(plain), 0);
  EXPECT_EQ(GetWindowTextLengthW(wants), 2);
  DestroyWindow(dlg);
}

}  // namespace

namespace {

class EditWordTest : public ControlTest {};

TEST_F(EditWordTest, WordMovesDoubleClickAndBackspaceRuns) {
  HWND e = Make(u"Edit", u"one two  three", ES_AUTOHSCROLL, 10, 10, 300, 24, 90);
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, 0);
  std::vector<int> stops;
  // Control stays down through the loop and the Left key after it, so all four presses move by
  // words.
  CUserTestDriver::KeyDown(VK_CONTROL);
  for (int i = 0; i < 3; ++i) {
    CUserTestDriver::KeyPress(VK_RIGHT);
    CUserTestDriver::PumpUntilIdle();
    stops.push_back(Sel(e).second);
  }
  CUserTestDriver::KeyPress(VK_LEFT);
  CUserTestDriver::KeyUp(VK_CONTROL);
  CUserTestDriver::PumpUntilIdle();
  // "one" starts at 0, "two" at 4 and "three" at 9, behind two spaces; the text ends at 14. Going
  // left from 14 returns to 9.
  EXPECT_EQ(stops, (std::vector<int>{4, 9, 14}));  // the starts of the next words, then the end
  EXPECT_EQ(Sel(e), std::make_pair(9, 9));
  // A double click selects the word under the mouse.
  LRESULT p = SendMessageW(e, EM_POSFROMCHAR, 5, 0);
  CUserTestDriver::DoubleClick(10 + (short)LOWORD(p) + 1, 10 + (short)HIWORD(p) + 4);
  CUserTestDriver::PumpUntilIdle();
  // The word alone is selected, 4 to 7, without the spaces behind it, unlike a word selection made
  // with the keyboard.
  EXPECT_EQ(Sel(e), std::make_pair(4, 7));
  // Backspaces in a row are one undo step.
  SendMessageW(e, EM_SETSEL, 14, 14);
  // Removes "e", "e" and "r" from the end. One undo brings back all three and returns the caret to
  // 14.
  for (int i = 0; i < 3; ++i) CUserTestDriver::KeyPress(VK_BACK);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(TextOf(e), u"one two  th");
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(TextOf(e), u"one two  three");
  EXPECT_EQ(Sel(e), std::make_pair(14, 14));
}

}  // namespace
