// The toolbars' time label: its background, and text only under exactly one alignment.
#include <gtest/gtest.h>

#include "PreviewStatic.h"
#include "UserTestDriver.h"
#include "afxwin.h"
#include "support/TestPixels.h"

TEST(PreviewStaticTest, DrawsTextOnlyWithExactlyOneAlignment) {
  CWnd owner;
  // The label is a child window and needs a parent. The owner is therefore created first and
  // destroyed last.
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 100, nullptr,
                             nullptr));
  CFont font;
  font.CreateFont(20, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
  CPreviewStatic label;
  ASSERT_TRUE(label.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), &owner, 2132));
  const COLORREF back = RGB(20, 30, 40), text = RGB(250, 250, 250);
  label.SetBkColor(back);
  label.SetTextColor(text);
  // The label is given a pointer to the font, which is declared before it and so outlives it.
  label.SetTextFont(&font);
  label.SetText(u"88:88");
  // Counts the pixels that are not the background.
  auto inked = [&] {
    label.Redraw();
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(CUserTestDriver::ReadPixels(label.m_hWnd, true, pixels, w, h));
    int n = 0;
    // The top byte is masked off on both sides, so alpha cannot make a background pixel count as
    // ink.
    for (DWORD p : pixels) n += (p & 0xFFFFFF) != (Argb(back) & 0xFFFFFF);
    return n;
  };
  const struct {
    BOOL centre, left, right;
    bool drawn;
  } cases[] = {{FALSE, FALSE, TRUE, true},  {FALSE, TRUE, FALSE, true},  {TRUE, FALSE, FALSE, true},
               {FALSE, TRUE, TRUE, false},  {FALSE, FALSE, FALSE, false}, {TRUE, TRUE, TRUE, false}};
  for (const auto& c : cases) {
    label.SetAlignment(c.centre, c.left, c.right);
    // More than 20 inked pixels count as text, which leaves room for a few stray ones.
    EXPECT_EQ(inked() > 20, c.drawn) << c.centre << c.left << c.right;
  }
  // The last case left all three alignments set, so text appears here only if this call also
  // clears the other two.
  label.SetLeftAligned();
  EXPECT_GT(inked(), 20);
  label.DestroyWindow();
  owner.DestroyWindow();
}
