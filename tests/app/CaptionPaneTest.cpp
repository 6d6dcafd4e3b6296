// The caption pane in the running editor: a caption under the playhead shown in the pane, typed,
// edited, pasted and styled through injected input and the popup's messages, every change an
// undo step and a caption-text notification; the pane's pixels read back.
#include <gtest/gtest.h>

#include <functional>

#include "AppFixture.h"
#include "CaptionMessages.h"
#include "CaptionOptions.h"
#include "CaptionServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionEditOptionDialog.h"
#include "CaptionWnd.h"
#include "DpiScale.h"
#include "Observer.h"
#include "OptionAccess.h"
#include "SkinTables.h"
#include "TCaption.h"
#include "UndoManager.h"
#include "UpdateNotificationData.h"
#include "ScriptedEditSupport.h"
#include "WinEdit.h"
#include "support/DisplayedPixel.h"
#include "support/TestPixels.h"

namespace {

// Counts the document's caption-text notifications (what makes the canvas redraw the caption).
class CCaptionNoticeCounter : public CObserver {
 public:
  void Update(CObservable*, CUpdateNotificationData* data) override {
    if (data && data->m_nKind == CUpdateNotificationData::CaptionTextChanged) ++m_count;
  }
  int m_count = 0;
};

// The style popup as the pane sees it: two colours and a window of its own.
class CFakePopup : public ICaptionStylePopup {
 public:
  explicit CFakePopup(HWND window) : m_window(window) {}
  COLORREF GetTextColor() const override { return m_text; }
  COLORREF GetBkgColor() const override { return m_bkg; }
  HWND GetPopupWindow() const override { return m_window; }
  void Close() override { ++m_closed; }
  HWND m_window;
  COLORREF m_text = RGB(255, 0, 0);
  COLORREF m_bkg = RGB(0, 0, 255);
  int m_closed = 0;
};

bool PixelNear(DWORD argb, COLORREF c, int tolerance) {
  DWORD want = Argb(c);
  for (int shift : {0, 8, 16})
    if (std::abs((int)((argb >> shift) & 0xFF) - (int)((want >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
// Whether a pixel of the window's own in r passes the test; on an X screen the first such pixel
// must also be shown so.
bool AnyPixel(HWND hwnd, const CRect& r, const std::function<bool(DWORD)>& test) {
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  if (!CUserTestDriver::ReadPixels(hwnd, true, pixels, w, h)) return false;
  for (int y = std::max(0, (int)r.top); y < std::min(h, (int)r.bottom); ++y)
    for (int x = std::max(0, (int)r.left); x < std::min(w, (int)r.right); ++x)
      if (test(pixels[(size_t)y * w + x])) return test(DisplayedPixel(hwnd, x, y));
  return false;
}
int CountPixels(HWND hwnd, const CRect& r, const std::function<bool(DWORD)>& test) {
  std::vector<DWORD> pixels;
  int w = 0, h = 0, count = 0;
  if (!CUserTestDriver::ReadPixels(hwnd, true, pixels, w, h)) return 0;
  for (int y = std::max(0, (int)r.top); y < std::min(h, (int)r.bottom); ++y)
    for (int x = std::max(0, (int)r.left); x < std::min(w, (int)r.right); ++x)
      if (test(pixels[(size_t)y * w + x])) ++count;
  return count;
}
bool IsBright(DWORD p) { return ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) > 160; }
bool AnyPixelBright(HWND hwnd, const CRect& r) { return AnyPixel(hwnd, r, IsBright); }
bool AnyPixelNear(HWND hwnd, const CRect& r, COLORREF c, int tolerance) {
  return AnyPixel(hwnd, r, [&](DWORD p) { return PixelNear(p, c, tolerance); });
}

void PutClipboardText(HWND owner, const char16_t* text) {
  ASSERT_TRUE(::OpenClipboard(owner));
  ::EmptyClipboard();
  if (text) {
    size_t n = std::char_traits<char16_t>::length(text) + 1;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, n * sizeof(WCHAR));
    auto* data = static_cast<WCHAR*>(::GlobalLock(block));
    std::copy(text, text + n, data);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_UNICODETEXT, block);
  }
  ::CloseClipboard();
}

class CaptionPaneTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(Start());
    Document()->GetCanvasSettings()->SetSize(1920, 1080);
    CTElementHandle handle;
    Document()->AddCaptionAt(handle, nullptr, CTimeStamp(0, 0, 30), 1);
    m_caption = dynamic_cast<CTCaption*>(handle.Get());
    ASSERT_NE(m_caption, nullptr);
    m_pane = dynamic_cast<CCaptionWnd*>(Frame()->GetCaptionWnd());
    ASSERT_NE(m_pane, nullptr) << "the frame's caption pane is the caption editing pane";
    Frame()->ShowCaptionPane(m_caption, 1);
    CUserTestDriver::PumpUntilIdle();
    Document()->Attach(&m_notices);
  }
  void TearDown() override {
    // On an X screen the test clock does not jump to the save question's answering timer: the
    // changed project is dropped here, as the answer No drops it.
    if (GdiXScreenAvailable() && Document()) Document()->SetModified(0);
    AppFixture::TearDown();
  }
  CCaptionEditWnd* Editor() { return m_pane->GetEditWnd(); }
  CCaptionInfo* Text() { return m_caption->GetCaptionInfo(); }
  int Steps() { return CUndoManager::GetInstance()->GetUndoCount(); }
  void Type(const char16_t* text) {
    CUserTestDriver::TypeText(text);
    PumpApp();
  }
  void Key(UINT vk) {
    CUserTestDriver::KeyPress(vk);
    PumpApp();
  }
  void Char(WCHAR c) {
    Editor()->SendMessage(WM_CHAR, c, 0);
    PumpApp();
  }
  // Ctrl held while the key is handled, as a user holds it.
  void CtrlKey(UINT key) {
    CUserTestDriver::KeyDown(VK_CONTROL);
    CUserTestDriver::KeyPress(key);
    PumpApp();
    CUserTestDriver::KeyUp(VK_CONTROL);
    PumpApp();
  }
  // A step of another kind, so that the next text edit cannot merge into the last one.
  void Separate() { Document()->ModifyCaptionProperty(*Text()); }
  // The caption's paragraphs as text, "|" between them.
  CString Paragraphs() {
    CString all = Text()->GetText(1);
    all.Replace(u"\r\n", u"|");
    return all;
  }

  CTCaption* m_caption = nullptr;
  CCaptionWnd* m_pane = nullptr;
  CCaptionNoticeCounter m_notices;
};

TEST_F(CaptionPaneTest, PaneShowsTheCaptionAndTypingIsOneUndoStepPerRun) {
  ASSERT_TRUE(m_pane->IsWindowVisible());
  EXPECT_EQ(::GetFocus(), Editor()->m_hWnd) << "attached with the focus kept";
  int before = Steps();
  Type(u"Hello");
  EXPECT_EQ(Paragraphs(), CString(u"Hello"));
  EXPECT_EQ(Steps(), before + 1) << "a typed run merges into one step";
  EXPECT_GT(m_notices.m_count, 0) << "the canvas hears of the change";
  Key(VK_RETURN);
  Type(u"World");
  EXPECT_EQ(Paragraphs(), CString(u"Hello|World"));
  EXPECT_EQ(Steps(), before + 2) << "Enter starts a new step";

  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_EQ(Paragraphs(), CString(u"Hello")) << "undo reloads the editor";
  EXPECT_EQ(Editor()->GetCaptionInfo(), Text());
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_EQ(Paragraphs(), CString(u""));
}

TEST_F(CaptionPaneTest, BackspaceDeleteAndEnterAtParagraphEdges) {
  struct Case {
    const char16_t* name;
    int caretParagraph, caretPosition;
    UINT key;  // VK_BACK, VK_DELETE or VK_RETURN
    const char16_t* after;
    bool step;
  } cases[] = {
      {u"Backspace at the very start", 1, 1, VK_BACK, u"ab|cd", true},
      {u"Backspace at a paragraph start joins", 2, 1, VK_BACK, u"abcd", true},
      {u"Backspace at a paragraph end", 1, 3, VK_BACK, u"a|cd", true},
      {u"Delete at a paragraph end never joins", 1, 3, VK_DELETE, u"ab|cd", false},
      {u"Delete at a paragraph start", 2, 1, VK_DELETE, u"ab|d", true},
      {u"Delete at the very end", 2, 3, VK_DELETE, u"ab|cd", false},
      {u"Enter at a paragraph start", 1, 1, VK_RETURN, u"|ab|cd", true},
      {u"Enter at the very end", 2, 3, VK_RETURN, u"ab|cd|", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    Text()->SetTextAndAttributes(u"ab\r\ncd", {});
    Frame()->ShowCaptionPane(m_caption, 1);
    Text()->SetCaret(c.caretParagraph, c.caretPosition);
    Text()->ClearSelection();
    Separate();
    int before = Steps();
    if (c.key == VK_DELETE)
      Key(VK_DELETE);
    else
      Char(c.key == VK_BACK ? 8 : 13);
    EXPECT_EQ(Paragraphs(), CString(c.after));
    EXPECT_EQ(Steps(), before + (c.step ? 1 : 0));
  }
}

TEST_F(CaptionPaneTest, CaretMovesSelectionsAndCtrlA) {
  Type(u"abc");
  Key(VK_HOME);
  EXPECT_EQ(Text()->GetCaretPosition(), 1);
  Key(VK_END);
  EXPECT_EQ(Text()->GetCaretPosition(), 4);
  Key(VK_LEFT);
  EXPECT_EQ(Text()->GetCaretPosition(), 3);
  CtrlKey('A');
  EXPECT_TRUE(Editor()->HasSelection());
  EXPECT_EQ(Text()->GetSelectedText(), CString(u"abc"));
  // Typing over the selection replaces it as one step of its own kind.
  int before = Steps();
  Type(u"z");
  EXPECT_EQ(Paragraphs(), CString(u"z"));
  EXPECT_EQ(Steps(), before + 1);

  // A drag with the mouse from the text's left edge selects.
  Type(u"yyyy");
  CRect r;
  Editor()->GetWindowRect(&r);
  POINT start = Editor()->GetCaretPoint();
  CUserTestDriver::MouseDown(r.left + 1, r.top + start.y + 2);
  CUserTestDriver::MouseMove(r.left + start.x + 1, r.top + start.y + 2);
  CUserTestDriver::MouseUp(r.left + start.x + 1, r.top + start.y + 2);
  PumpApp();
  EXPECT_TRUE(Editor()->HasSelection());
  EXPECT_FALSE(Editor()->IsCaretShown()) << "the caret hides while a drag selects";
}

TEST_F(CaptionPaneTest, ClipboardRoundTrips) {
  struct Case {
    const char16_t* name;
    const char16_t* clipboard;  // null: an empty clipboard
    const char16_t* after;
  } cases[] = {
      {u"CR LF breaks", u"a\r\nb", u"a|b"},
      {u"lone LF breaks too", u"a\nb", u"a|b"},
      {u"lone CR vanishes", u"a\rb", u"ab"},
      {u"empty clipboard", nullptr, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    Text()->SetTextAndAttributes(u"", {});
    Frame()->ShowCaptionPane(m_caption, 1);
    PutClipboardText(Editor()->m_hWnd, c.clipboard);
    Separate();
    int before = Steps();
    CtrlKey('V');
    EXPECT_EQ(Paragraphs(), CString(c.after));
    EXPECT_EQ(Steps(), before + 1) << "Ctrl+V is a step even when nothing came";
  }
  // Pasted characters are plain while the typing style is bold; copy gives CR LF back.
  Text()->SetTextAndAttributes(u"", {});
  Frame()->ShowCaptionPane(m_caption, 1);
  m_pane->SendMessage(WM_MX_CAPTION_BOLD, 1, 0);
  PutClipboardText(Editor()->m_hWnd, u"x\ny");
  CtrlKey('V');
  std::vector<CCaptionTextAttribute> runs;
  Text()->GetAttributeRuns(runs);
  EXPECT_TRUE(runs.empty());
  CtrlKey('A');
  CtrlKey('C');
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  CString copied = data ? CString(static_cast<const WCHAR*>(::GlobalLock(data))) : CString();
  if (data) ::GlobalUnlock(data);
  ::CloseClipboard();
  EXPECT_EQ(copied, CString(u"x\r\ny"));
  // Saved and read back, the text and its runs stay.
  Json::Value object;
  m_caption->WriteCaptionJson(object);
  m_caption->ReadCaptionJson(object);
  EXPECT_EQ(Paragraphs(), CString(u"x|y"));
}

TEST_F(CaptionPaneTest, ScaleOverHeightAndScrolling) {
  CRect text = Editor()->GetTextArea();
  ASSERT_GT(text.Width(), 0);
  Type(u"a");
  EXPECT_NEAR(Editor()->GetScale(), 1920.0 / text.Width(), 1e-9);
  EXPECT_FALSE(m_pane->IsOverHeight());
  for (int i = 0; i < 12; ++i) {
    Key(VK_RETURN);
    Type(u"line");
  }
  EXPECT_TRUE(m_pane->IsOverHeight()) << "the text passed the caption box";
  // The last line was typed: the view follows the caret down.
  EXPECT_GT(Editor()->GetScrollOffset(), 0);
  EXPECT_TRUE(Editor()->GetScrollBar().IsWindowVisible());
  // A small wheel turn does nothing; a full notch scrolls up; the offset never goes negative.
  int offset = Editor()->GetScrollOffset();
  Editor()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
  EXPECT_EQ(Editor()->GetScrollOffset(), offset);
  Editor()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(Editor()->GetScrollOffset(), std::max(0, offset - CDpiScale::ScaleY(20)));
  Editor()->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100000), 0);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  Editor()->GetScrollBar().GetScrollInfo(&info, SIF_ALL);
  EXPECT_EQ(Editor()->GetScrollOffset(), info.nMax - (int)info.nPage) << "the thumb stops at maximum - page";
  Editor()->SendMessage(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(Editor()->GetScrollOffset(), 0);
  // Shortened again, the warning goes.
  CtrlKey('A');
  Key(VK_DELETE);
  EXPECT_FALSE(m_pane->IsOverHeight());
  EXPECT_EQ(Editor()->GetScrollOffset(), 0);
}

TEST_F(CaptionPaneTest, StyleMessagesChangeTheGlobalStyleAndCommitsAreSteps) {
  Type(u"abc");
  auto style = [] {
    CCaptionStyleValues v = GetCaptionStyleValues();
    return v;
  };
  int before = Steps();
  m_pane->SendMessage(WM_MX_CAPTION_APPLY_SIZE, 48, 0);
  EXPECT_EQ(style().fontSize, 48);
  EXPECT_EQ(Steps(), before) << "apply records nothing";
  m_pane->SendMessage(WM_MX_CAPTION_SET_SIZE, 60, 0);
  EXPECT_EQ(style().fontSize, 60);
  EXPECT_EQ(Steps(), before + 1);
  m_pane->SendMessage(WM_MX_CAPTION_SET_ALIGNMENT, 3, 0);
  EXPECT_EQ(style().alignment, 3);
  EXPECT_EQ(Steps(), before + 2);

  // The opacity slider dragged through the same value passes it on once.
  int notices = m_notices.m_count;
  m_pane->SendMessage(WM_MX_CAPTION_APPLY_OPACITY, 50, 0);
  m_pane->SendMessage(WM_MX_CAPTION_APPLY_OPACITY, 50, 0);
  EXPECT_EQ(style().opacity, 50);
  EXPECT_EQ(m_notices.m_count, notices + 1);

  // Bold on a selection is a command; with none, only the typing style.
  CtrlKey('A');
  int steps = Steps();
  m_pane->SendMessage(WM_MX_CAPTION_BOLD, 1, 0);
  EXPECT_TRUE(Editor()->IsSelectionBold());
  EXPECT_EQ(Steps(), steps + 1);
  Key(VK_END);
  Text()->ClearSelection();
  steps = Steps();
  m_pane->SendMessage(WM_MX_CAPTION_ITALIC, 1, 0);
  EXPECT_EQ(Steps(), steps) << "no selection: the typing style only";
  Type(u"d");
  EXPECT_EQ(Editor()->IsItalicAtCaret(), 1);

  // Colours come from the popup; the focus leaving it saves the style and closes it.
  CWnd popupWindow;
  ASSERT_TRUE(popupWindow.CreateEx(0, AfxRegisterWndClass(0), u"popup", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50),
                                   Frame(), 0));
  CFakePopup popup(popupWindow.m_hWnd);
  m_pane->SetPopup(&popup);
  m_pane->SendMessage(WM_MX_CAPTION_SET_TEXTCOLOR, 0, 0);
  EXPECT_EQ(style().textColour, RGB(255, 0, 0));
  popupWindow.SetFocus();
  PumpApp();
  EXPECT_EQ(popup.m_closed, 0) << "the focus moved into the popup";
  Editor()->SetFocus();
  PumpApp();
  EXPECT_EQ(popup.m_closed, 1);
  EXPECT_EQ(m_pane->GetPopup(), nullptr);
  EXPECT_EQ(RegistryDword(u"CaptionFontSize"), 60u);
  EXPECT_EQ(RegistryDword(u"CaptionAlignmentPreset"), 3u);
  EXPECT_EQ(RegistryDword(u"CaptionTextColor"), (DWORD)RGB(255, 0, 0));
  popupWindow.DestroyWindow();
}

TEST_F(CaptionPaneTest, EditorLetsGoOfADeletedCaption) {
  Type(u"abc");
  CUndoManager::GetInstance()->Undo();  // the typing
  CUndoManager::GetInstance()->Undo();  // the caption's creation
  PumpApp();
  if (Document()->FindElementById(m_caption->GetId()).Get() == m_caption) GTEST_SKIP() << "creation not undoable";
  EXPECT_EQ(Editor()->GetCaption(), nullptr);
  Char(u'x');  // ignored, nothing touched
  EXPECT_EQ(Editor()->GetCaptionInfo(), nullptr);
}

TEST_F(CaptionPaneTest, PanePixels) {
  // Placeholder in an unfocused editor, then styled text with the caret.
  Frame()->SetFocus();
  PumpApp();
  HWND pane = m_pane->m_hWnd, editor = Editor()->m_hWnd;
  EXPECT_TRUE(PixelNear(DisplayedPixel(pane, 3, 3), SkinColorAt(89), 2)) << "pane background";
  // The editor's background is the global background colour at full opacity (black by default).
  CRect client;
  Editor()->GetClientRect(&client);
  EXPECT_TRUE(PixelNear(DisplayedPixel(editor, 2, client.bottom - 2), RGB(0, 0, 0), 2));
  CRect text(0, 0, client.right - 17, client.bottom);
  EXPECT_TRUE(AnyPixelBright(editor, text)) << "the placeholder, white italics";
  // The background follows the global background colour.
  WithOptions<CCaptionOptions>(COptions::SlotCaption, [](CCaptionOptions& o) { o.SetBkgColor(RGB(200, 0, 0)); });
  Editor()->RefreshLayout();
  EXPECT_TRUE(PixelNear(DisplayedPixel(editor, 5, client.bottom - 5), RGB(200, 0, 0), 2));
  Editor()->SetFocus();
  Editor()->RefreshLayout();
  EXPECT_FALSE(AnyPixelBright(editor, text)) << "focused: no placeholder";
  Type(u"W");
  EXPECT_TRUE(AnyPixelBright(editor, text)) << "the typed letter";
  const int regularInk = CountPixels(editor, text, IsBright);
  // The caret stands after the letter, on the letter's line.
  POINT caret = Editor()->GetCaretPoint();
  EXPECT_GT(caret.x, 0);
  POINT shown{-1, -1};
  ::GetCaretPos(&shown);
  EXPECT_EQ(shown.x, caret.x);
  // A selection tints the letter's box.
  DWORD unselected = DisplayedPixel(editor, caret.x - 1, caret.y + 1);
  CtrlKey('A');
  DWORD tinted = DisplayedPixel(editor, caret.x - 1, caret.y + 1);
  EXPECT_NE(tinted, unselected);
  EXPECT_GT((tinted >> 8) & 0xFF, (unselected >> 8) & 0xFF) << "the yellow selection colour adds green";
  // Made bold, the letter has more ink.
  m_pane->SendMessage(WM_MX_CAPTION_BOLD, 1, 0);
  PumpApp();
  ASSERT_EQ(Text()->IsSelectionAllBold(), 1);
  EXPECT_GT(CountPixels(editor, text, IsBright), regularInk * 6 / 5) << "the bold letter";
  EXPECT_TRUE(AnyPixelBright(editor, text));
  // Over height: the warning strip above the editor shows yellow text.
  m_pane->SendMessage(WM_MX_CAPTION_OVERHEIGHT, 1, 0);
  EXPECT_TRUE(AnyPixelNear(pane, CRect(17, 0, 350, 28), RGB(198, 169, 9), 60));
  m_pane->SendMessage(WM_MX_CAPTION_OVERHEIGHT, 0, 0);
  EXPECT_FALSE(AnyPixelNear(pane, CRect(17, 0, 350, 28), RGB(198, 169, 9), 60));
}

}  // namespace

namespace {

class CaptionPopupTest : public CaptionPaneTest {
 protected:
  // A click on "Edit Options", as the user makes it.
  CCaptionEditOptionDialog* Open() {
    CRect r;
    m_pane->GetOptionsButton().GetWindowRect(&r);
    CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
    PumpApp();
    return dynamic_cast<CCaptionEditOptionDialog*>(m_pane->GetPopup());
  }
  void ClickButton(CWnd& button) {
    CRect r;
    button.GetWindowRect(&r);
    CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
    PumpApp();
  }
  static CCaptionStyleValues Style() { return GetCaptionStyleValues(); }
};

TEST_F(CaptionPopupTest, FillsFromTheGlobalStyleWithFallbacksAndNoUndoStep) {
  Type(u"abc");
  WithOptions<CCaptionOptions>(COptions::SlotCaption, [](CCaptionOptions& o) {
    o.SetFontSize(13);
    o.SetFontType(u"dejavu sans");
  });
  int steps = Steps();
  CCaptionEditOptionDialog* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsWindowVisible());
  EXPECT_EQ(Steps(), steps) << "filling applies without recording";
  EXPECT_EQ(popup->GetFontSizeValue(), 8) << "a size the list lacks becomes its first";
  EXPECT_EQ(Style().fontSize, 8);
  EXPECT_EQ(Text()->GetFontSize(), 8) << "the edited caption takes it too";
  EXPECT_EQ(Style().fontName.CompareNoCase(u"DejaVu Sans"), 0);
  EXPECT_EQ(popup->GetFontNameValue(), Style().fontName) << "the name as the list writes it";
  EXPECT_TRUE(popup->GetButton(CCaptionEditOptionDialog::IDC_ALIGN_NORMAL).IsSelected());
  EXPECT_TRUE(popup->GetButton(CCaptionEditOptionDialog::IDC_POSITION_BOTTOM).IsSelected());
  HWND focus = ::GetFocus();
  bool inside = false;
  for (HWND w = focus; w; w = ::GetParent(w)) inside = inside || w == popup->m_hWnd;
  EXPECT_TRUE(inside) << "the popup has the focus";
}

TEST_F(CaptionPopupTest, ADefaultProjectKeepsItsFontThroughThePopup) {
  ASSERT_EQ(Style().fontName, CString(u"Tahoma"));
  CCaptionEditOptionDialog* popup = Open();
  ASSERT_NE(popup, nullptr);
  CMXComboBox& fonts = popup->GetFontList();
  ASSERT_GE(fonts.GetCurSel(), 0);
  CString selected;
  fonts.GetLBText(fonts.GetCurSel(), selected);
  EXPECT_EQ(selected, CString(u"Tahoma")) << "the list holds the default family";
  EXPECT_EQ(Style().fontName, CString(u"Tahoma")) << "opening the popup changes nothing";
  EXPECT_EQ(Text()->GetFontName(), CString(u"Tahoma"));
  CRect editor;
  Editor()->GetWindowRect(&editor);
  CUserTestDriver::Click(editor.left + 5, editor.top + 5);
  PumpApp();
  ASSERT_EQ(m_pane->GetPopup(), nullptr);
  EXPECT_EQ(RegistryString(u"CaptionFontType"), CString(u"Tahoma"));
}

TEST_F(CaptionPopupTest, ButtonsListsSliderFieldAndPickers) {
  Type(u"abc");
  CtrlKey('A');
  CCaptionEditOptionDialog* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->GetButton(CCaptionEditOptionDialog::IDC_BOLD).IsSelected());
  // Bold on the selection: one command.
  int steps = Steps();
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_BOLD, BN_CLICKED), 0);
  EXPECT_TRUE(Editor()->IsSelectionBold());
  EXPECT_EQ(Steps(), steps + 1);
  // The selected alignment again sends nothing; another one is a committed change.
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_ALIGN_NORMAL, BN_CLICKED), 0);
  EXPECT_EQ(Steps(), steps + 1);
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_ALIGN_RIGHT, BN_CLICKED), 0);
  EXPECT_EQ(Style().alignment, 3);
  EXPECT_EQ(Steps(), steps + 2);
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_POSITION_TOP, BN_CLICKED), 0);
  EXPECT_EQ(Style().position, 2);
  EXPECT_EQ(Steps(), steps + 3);
  // A size chosen in the list.
  CMXComboBox& sizes = popup->GetSizeList();
  sizes.SetCurSel(sizes.FindStringExact(-1, u"48"));
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_SIZE, CBN_SELCHANGE), (LPARAM)sizes.m_hWnd);
  EXPECT_EQ(Style().fontSize, 48);
  EXPECT_EQ(Steps(), steps + 4);
  // A release away from the thumb commits once; pressing and releasing where the thumb now
  // stands only begins a change.
  CRect slider;
  popup->GetSlider().GetWindowRect(&slider);
  POINT at{slider.left + slider.Width() / 3, slider.CenterPoint().y};
  CUserTestDriver::MouseDown(at.x, at.y);
  CUserTestDriver::MouseUp(at.x, at.y);
  PumpApp();
  EXPECT_EQ(Style().opacity, popup->GetSlider().GetPos());
  EXPECT_EQ(Steps(), steps + 5);
  CUserTestDriver::MouseDown(at.x, at.y);
  CUserTestDriver::MouseUp(at.x, at.y);
  PumpApp();
  EXPECT_EQ(Steps(), steps + 5);
  // The opacity field: 250 is ignored, 40 is taken once.
  int before = Steps();
  popup->GetOpacityField().SetFocus();
  popup->GetOpacityField().SetWindowText(u"250");
  Key(VK_RETURN);
  EXPECT_EQ(Steps(), before);
  EXPECT_NE(m_pane->GetPopup(), nullptr) << "Enter does not close the popup";
  popup->GetOpacityField().SetWindowText(u"40");
  Key(VK_RETURN);
  EXPECT_EQ(Style().opacity, 40);
  EXPECT_EQ(popup->GetSlider().GetPos(), 40);
  EXPECT_EQ(Steps(), before + 1);
  // A picked colour is committed; the same colour again sends nothing.
  popup->GetTextPicker().SetColor(RGB(10, 20, 30));
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_TEXT_COLOR, CPN_XTP_SELENDOK),
                     (LPARAM)popup->GetTextPicker().m_hWnd);
  EXPECT_EQ(Style().textColour, RGB(10, 20, 30));
  EXPECT_EQ(Steps(), before + 2);
  popup->SendMessage(WM_COMMAND, MAKEWPARAM(CCaptionEditOptionDialog::IDC_TEXT_COLOR, CPN_XTP_SELENDOK),
                     (LPARAM)popup->GetTextPicker().m_hWnd);
  EXPECT_EQ(Steps(), before + 2);
  // A click into the editor closes the popup and writes the seven values.
  CRect editor;
  Editor()->GetWindowRect(&editor);
  CUserTestDriver::Click(editor.left + 5, editor.top + 5);
  PumpApp();
  EXPECT_EQ(m_pane->GetPopup(), nullptr);
  EXPECT_EQ(RegistryDword(u"CaptionFontSize"), 48u);
  EXPECT_EQ(RegistryDword(u"CaptionOpacoity"), 40u);
  EXPECT_EQ(RegistryDword(u"CaptionPosition"), 2u);
  EXPECT_EQ(RegistryDword(u"CaptionTextColor"), (DWORD)RGB(10, 20, 30));
}

TEST_F(CaptionPopupTest, PopupPixels) {
  CCaptionEditOptionDialog* popup = Open();
  ASSERT_NE(popup, nullptr);
  HWND h = popup->m_hWnd;
  CRect client;
  popup->GetClientRect(&client);
  EXPECT_EQ(client.Width(), CDpiScale::ScaleXStep(275));
  EXPECT_TRUE(PixelNear(DisplayedPixel(h, 0, 100), SkinColorAt(86), 2)) << "the frame's outer line";
  EXPECT_TRUE(PixelNear(DisplayedPixel(h, 5, 12), SkinColorAt(51), 2)) << "the header band";
  EXPECT_TRUE(PixelNear(DisplayedPixel(h, 5, 40), SkinColorAt(96), 2)) << "the body";
  EXPECT_TRUE(AnyPixelNear(h, CRect(0, 0, client.right, 24), SkinColorAt(97), 40)) << "the header's text";
}

}  // namespace

namespace {

TEST_F(CaptionPaneTest, TypedCaptionWithABoldWordSurvivesSaveAndReopen) {
  Type(u"Hello ");
  m_pane->SendMessage(WM_MX_CAPTION_BOLD, 1, 0);  // the popup's Bold with no selection
  Type(u"bold");
  m_pane->SendMessage(WM_MX_CAPTION_BOLD, 0, 0);
  Key(VK_RETURN);
  Type(u"World");
  m_pane->SendMessage(WM_MX_CAPTION_SET_SIZE, 48, 0);
  std::vector<CCaptionTextAttribute> runs;
  Text()->GetAttributeRuns(runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].name, 1);
  EXPECT_EQ(runs[0].rangeStart, 7);
  EXPECT_EQ(runs[0].rangeEnd, 10);
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("captioned"), TRUE); });
    CtrlKey('S');
    EXPECT_EQ(answer.Count(), 1);
  }
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("captioned.mtxpx"), TRUE); });
    CtrlKey('O');
    EXPECT_EQ(answer.Count(), 1);
  }
  CTElementList captions;
  Document()->CollectCaptions(captions, 0);
  ASSERT_EQ(captions.size(), 1u);
  auto* reopened = dynamic_cast<CTCaption*>(captions[0].Get());
  ASSERT_NE(reopened, nullptr);
  CString text = reopened->GetCaptionInfo()->GetText(1);
  EXPECT_EQ(text, CString(u"Hello bold\r\nWorld"));
  std::vector<CCaptionTextAttribute> back;
  reopened->GetCaptionInfo()->GetAttributeRuns(back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].rangeStart, 7);
  EXPECT_EQ(back[0].rangeEnd, 10);
  EXPECT_EQ(GetCaptionStyleValues().fontSize, 48);
  // The reopened caption is the one the pane shows at the playhead.
  Frame()->ShowCaptionAtPlayhead(0);
  EXPECT_EQ(Editor()->GetCaption(), reopened);

  // Produced small, the first frame shows it.
  const int W = 320, H = 180;
  const std::string output = Path("captioned.mp4");
  ASSERT_EQ(ProduceProject(Document(), output, W, H), QELVE::StatusSuccess);
  const std::vector<uint8_t> frame = ProducedFrameAt(ProduceU16(output), CTimeStamp(0, 0, 30), W, H);
  ASSERT_FALSE(frame.empty());
  // Rows holding the white text: two lines in the bottom quarter, starting at one x (normal
  // alignment), the second ("World") shorter than the first ("Hello bold").
  struct Line {
    int top, bottom, left, right;
  };
  std::vector<Line> lines;
  int lastInked = -2;
  for (int y = 0; y < H; ++y) {
    int left = W, right = -1;
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = &frame[((size_t)y * W + x) * 4];
      if (p[0] > 100 && p[1] > 100 && p[2] > 100) left = std::min(left, x), right = std::max(right, x);
    }
    if (right < 0) continue;
    if (y != lastInked + 1) lines.push_back({y, y, left, right});
    Line& l = lines.back();
    l.bottom = y, l.left = std::min(l.left, left), l.right = std::max(l.right, right);
    lastInked = y;
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_GE(lines[0].top, H * 3 / 4);
  EXPECT_NEAR(lines[0].left, lines[1].left, 2);
  EXPECT_GT(lines[0].right - lines[0].left, (lines[1].right - lines[1].left) * 3 / 2);
}

}  // namespace

namespace {

TEST_F(CaptionPopupTest, APopupWindowDestroyedElsewhereIsForgotten) {
  CCaptionEditOptionDialog* popup = Open();
  ASSERT_NE(popup, nullptr);
  popup->DestroyWindow();  // the popup deletes itself
  EXPECT_EQ(m_pane->GetPopup(), nullptr);
  m_pane->SendMessage(WM_MX_CAPTION_SET_TEXTCOLOR, 0, 0);
  Editor()->SetFocus();
  PumpApp();
  EXPECT_EQ(m_pane->GetPopup(), nullptr);
  EXPECT_NE(Open(), nullptr) << "the next click opens a new one";
}

}  // namespace
