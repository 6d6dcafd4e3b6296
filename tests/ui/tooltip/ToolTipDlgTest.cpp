// CToolTipDlg on template 33888: the text split into label and value columns, the size from the
// measured text, the clamping into the monitor, the painting, and the three free helpers.
#include "ToolTipDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "UserTestDriver.h"

namespace {

DWORD Rgb(COLORREF c) { return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c); }

class ToolTipDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    CDpiScale::OverrideDpi(96, 96);
    InitSkinColors();
    CreateSkinFonts();
    m_pTip = std::make_unique<CToolTipDlg>();
    ASSERT_TRUE(m_pTip->Create(IDD_TOOL_TIP, nullptr));
    m_cxScreen = ::GetSystemMetrics(SM_CXSCREEN);
    m_cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
  }
  void TearDown() override {
    if (m_pTip->GetSafeHwnd() != nullptr) m_pTip->DestroyWindow();
    m_pTip.reset();
    CUserTestDriver::PumpUntilIdle();
    CWnd::DeleteTempMap();
    DeleteSkinFonts();
    CUserTestDriver::ResetInput();
  }

  // The extent of a text in the theme's Tahoma 14, measured on the screen.
  static CSize Extent(const CString& text) {
    HDC hdc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(hdc, SkinFontTahoma14->m_hObject);
    SIZE size{};
    ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &size);
    ::SelectObject(hdc, old);
    ::ReleaseDC(nullptr, hdc);
    return size;
  }
  CRect WindowRect() const {
    CRect rc;
    m_pTip->GetWindowRect(&rc);
    return rc;
  }
  // Client pixels as 0xRRGGBB.
  std::vector<DWORD> Pixels(int& w, int& h) const {
    std::vector<DWORD> px;
    EXPECT_TRUE(CUserTestDriver::ReadPixels(m_pTip->m_hWnd, true, px, w, h));
    for (DWORD& p : px) p &= 0xFFFFFF;
    return px;
  }
  // Whether any pixel in columns [x0, x1) and rows [y0, y1) differs from the background.
  bool InkIn(int x0, int x1, int y0, int y1) const {
    int w = 0, h = 0;
    std::vector<DWORD> px = Pixels(w, h);
    for (int y = y0; y < y1 && y < h; ++y)
      for (int x = x0; x < x1 && x < w; ++x)
        if (px[(size_t)y * w + x] != Rgb(GetSkinColor119())) return true;
    return false;
  }

  std::unique_ptr<CToolTipDlg> m_pTip;
  int m_cxScreen = 0;
  int m_cyScreen = 0;
};

TEST_F(ToolTipDlgTest, ValuesStartInOneColumnAfterTheWiderLabel) {
  m_pTip->SetText(u"In:  0:00:12:05.25 (long value)\nDuration of the clip:  5s");
  const auto& lines = m_pTip->GetLines();
  ASSERT_EQ(lines.size(), 2u);
  // One space of the separator stays with each column.
  EXPECT_EQ(lines[0].label, CString(u"In: "));
  EXPECT_EQ(lines[0].value, CString(u" 0:00:12:05.25 (long value)"));
  EXPECT_EQ(lines[1].label, CString(u"Duration of the clip: "));
  EXPECT_EQ(lines[1].value, CString(u" 5s"));

  const int labelWidth = Extent(u"Duration of the clip: ").cx;
  const int valueWidth = Extent(u" 0:00:12:05.25 (long value)").cx;
  const int lineHeight = Extent(u"In: ").cy;
  EXPECT_EQ(m_pTip->GetLabelWidth(), labelWidth);
  EXPECT_EQ(m_pTip->GetWidth(), labelWidth + valueWidth + 2 * 5);

  m_pTip->ShowAt(CPoint(100, 100));
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(WindowRect(), CRect(100, 100, 100 + m_pTip->GetWidth(), 100 + 2 * lineHeight + 2 * 5));
  // First line: the short label, a gap up to the value column, then the long value.
  const int top = 5, valueX = 5 + labelWidth;
  EXPECT_TRUE(InkIn(5, 5 + Extent(u"In:").cx, top, top + lineHeight));
  EXPECT_FALSE(InkIn(5 + Extent(u"In: ").cx, valueX, top, top + lineHeight));
  EXPECT_TRUE(InkIn(valueX, valueX + valueWidth, top, top + lineHeight));
  // The value ends where the right margin begins (the last column is the border).
  EXPECT_FALSE(InkIn(valueX + valueWidth, m_pTip->GetWidth() - 1, top, top + lineHeight));
}

TEST_F(ToolTipDlgTest, LinesAndSizeOfTextsWithoutColumns) {
  const int h = Extent(u"75%").cy;
  const struct {
    const char16_t* text;
    std::vector<CString> labels;
    int width;
  } cases[] = {
      {u"75%", {u"75%"}, Extent(u"75%").cx},
      {u"75%\n", {u"75%"}, Extent(u"75%").cx},  // a trailing line feed adds no line
      {u"one\n\ntwo words", {u"one", u"", u"two words"}, Extent(u"two words").cx},
      {u"wide label \n", {u"wide label "}, Extent(u"wide label ").cx},  // a single space separates nothing
      {u"", {u""}, 0},
  };
  for (const auto& c : cases) {
    m_pTip->SetText(c.text);
    const auto& lines = m_pTip->GetLines();
    ASSERT_EQ(lines.size(), c.labels.size()) << static_cast<const char*>(CW2A(c.text));
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].label, c.labels[i]);
      EXPECT_TRUE(lines[i].value.IsEmpty());
    }
    EXPECT_EQ(m_pTip->GetWidth(), c.width + 2 * 5) << static_cast<const char*>(CW2A(c.text));
    EXPECT_EQ(m_pTip->GetHeight(), (int)c.labels.size() * h + 2 * 5) << static_cast<const char*>(CW2A(c.text));
  }
}

TEST_F(ToolTipDlgTest, AnEmptyLineKeepsItsPlace) {
  m_pTip->SetText(u"one\n\ntwo");
  m_pTip->ShowAt(CPoint(50, 50));
  CUserTestDriver::PumpUntilIdle();
  const int h = Extent(u"one").cy, w = m_pTip->GetWidth();
  EXPECT_TRUE(InkIn(5, w - 5, 5, 5 + h));
  EXPECT_FALSE(InkIn(5, w - 5, 5 + h, 5 + 2 * h));
  EXPECT_TRUE(InkIn(5, w - 5, 5 + 2 * h, 5 + 3 * h));
}

TEST_F(ToolTipDlgTest, ShowAndMoveStayInsideTheMonitorExceptAtTheTop) {
  m_pTip->SetText(u"Volume:  75%");
  const int w = m_pTip->GetWidth(), h = m_pTip->GetHeight();
  const int cx = m_cxScreen, cy = m_cyScreen;
  const struct {
    CPoint at;
    CPoint expected;
  } cases[] = {
      {{300, 200}, {300, 200}},
      {{cx - w, cy - h}, {cx - w, cy - h}},   // just fits
      {{cx - 3, 200}, {cx - w, 200}},         // ends at the right edge
      {{cx + 40, 200}, {cx - w, 200}},        // beyond the right edge
      {{300, cy - 2}, {300, cy - h}},         // moved up from the bottom
      {{-30, -25}, {0, -25}},                 // no clamp at the top
      {{cx - 1, cy - 1}, {cx - w, cy - h}},
  };
  for (const auto& c : cases) {
    m_pTip->ShowAt(c.at);
    EXPECT_EQ(WindowRect(), CRect(c.expected, CSize(w, h))) << c.at.x << "," << c.at.y;
    m_pTip->MoveTo(CPoint(10, 10));
    m_pTip->MoveTo(c.at);
    EXPECT_EQ(WindowRect(), CRect(c.expected, CSize(w, h))) << "moved to " << c.at.x << "," << c.at.y;
  }
}

TEST_F(ToolTipDlgTest, ShownTopMostWithoutActivationAndMovedWithoutResizing) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                             nullptr, nullptr));
  owner.SetActiveWindow();
  owner.SetFocus();
  m_pTip->SetText(u"a");
  m_pTip->ShowAt(CPoint(20, 20));
  EXPECT_TRUE(m_pTip->IsWindowVisible());
  EXPECT_NE(m_pTip->GetExStyle() & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);
  EXPECT_EQ(::GetFocus(), owner.m_hWnd);
  // A longer text changes the computed size, but a move keeps the window's size.
  m_pTip->SetText(u"a much longer text");
  m_pTip->MoveTo(CPoint(40, 30));
  EXPECT_EQ(WindowRect(), CRect(40, 30, 40 + Extent(u"a").cx + 10, 30 + Extent(u"a").cy + 10));
  m_pTip->Hide();
  EXPECT_FALSE(m_pTip->IsWindowVisible());
  owner.DestroyWindow();
}

TEST_F(ToolTipDlgTest, BorderBackgroundAndImmediateRedraw) {
  m_pTip->SetText(u"Volume:  75%");
  m_pTip->ShowAt(CPoint(200, 200));
  CUserTestDriver::PumpUntilIdle();
  int w = 0, h = 0;
  std::vector<DWORD> px = Pixels(w, h);
  ASSERT_EQ(w, m_pTip->GetWidth());
  ASSERT_EQ(h, m_pTip->GetHeight());
  auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
  const DWORD border = Rgb(GetSkinColor120()), back = Rgb(GetSkinColor119());
  EXPECT_EQ(border, 0x354451u);
  EXPECT_EQ(back, 0x212B32u);
  for (CPoint p : {CPoint(0, 0), CPoint(0, h / 2), CPoint(w / 2, 0), CPoint(w - 1, h / 2), CPoint(w / 2, h - 1),
                   CPoint(w - 1, h - 1), CPoint(0, h - 1)})
    EXPECT_EQ(at(p.x, p.y), border) << p.x << "," << p.y;
  for (CPoint p : {CPoint(1, 1), CPoint(1, h - 2), CPoint(w - 2, 1), CPoint(w - 2, h - 2), CPoint(4, h / 2)})
    EXPECT_EQ(at(p.x, p.y), back) << p.x << "," << p.y;
  // Some pixels of the text are in the text colour.
  bool textColour = false;
  for (DWORD p : px) textColour = textColour || p == Rgb(GetSkinColor121());
  EXPECT_TRUE(textColour);

  // SetText paints at once: the picture changes before any message is pumped.
  m_pTip->SetText(u"");
  std::vector<DWORD> after = Pixels(w, h);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) ASSERT_EQ(after[(size_t)y * w + x], back) << x << "," << y;
}

TEST_F(ToolTipDlgTest, HelpersDoNothingWithoutAWindow) {
  HideToolTip(nullptr);
  ShowToolTipAt(nullptr, CPoint(10, 10));
  MoveToolTipIfVisible(nullptr, CPoint(10, 10));
  CToolTipDlg noWindow;
  noWindow.SetText(u"x");
  HideToolTip(&noWindow);
  ShowToolTipAt(&noWindow, CPoint(10, 10));
  MoveToolTipIfVisible(&noWindow, CPoint(10, 10));
  EXPECT_EQ(noWindow.GetSafeHwnd(), nullptr);
}

TEST_F(ToolTipDlgTest, HelpersShowMoveOnlyWhileVisibleAndHide) {
  m_pTip->SetText(u"75%");
  const CSize size(m_pTip->GetWidth(), m_pTip->GetHeight());
  ASSERT_FALSE(m_pTip->IsWindowVisible());
  CRect hidden = WindowRect();
  MoveToolTipIfVisible(m_pTip.get(), CPoint(300, 300));
  EXPECT_EQ(WindowRect(), hidden);

  ShowToolTipAt(m_pTip.get(), CPoint(m_cxScreen, 120));
  EXPECT_TRUE(m_pTip->IsWindowVisible());
  EXPECT_EQ(WindowRect(), CRect(CPoint(m_cxScreen - size.cx, 120), size));
  MoveToolTipIfVisible(m_pTip.get(), CPoint(300, 310));
  EXPECT_EQ(WindowRect(), CRect(CPoint(300, 310), size));
  // Shown again where it already is visible: still one visible window at the new point.
  ShowToolTipAt(m_pTip.get(), CPoint(320, 330));
  EXPECT_TRUE(m_pTip->IsWindowVisible());
  EXPECT_EQ(WindowRect(), CRect(CPoint(320, 330), size));

  HideToolTip(m_pTip.get());
  EXPECT_FALSE(m_pTip->IsWindowVisible());
  MoveToolTipIfVisible(m_pTip.get(), CPoint(500, 500));
  EXPECT_EQ(WindowRect(), CRect(CPoint(320, 330), size));
}

}  // namespace
