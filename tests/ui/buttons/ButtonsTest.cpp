// The skin buttons: clicks posted to the parent (and cancelled by a drag off), double clicks,
// hover notifications, check and toggle states, state pictures and colours, and the image/text
// layout of CMXImageTextButton.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CheckButton.h"
#include "MXButton.h"
#include "MXCheckButton.h"
#include "MXImageTextButton.h"
#include "RoundButton.h"
#include "UiControlTestUtil.h"

namespace {

using Driver = CUserTestDriver;

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class SkinButtonTest : public UiControlTest {
 protected:
  const CRect kRect{20, 20, 80, 60};  // 60 x 40 at the screen point (20, 20)
  const CPoint kInside{50, 40}, kOutside{200, 200};
  void Press(CPoint p) {
    Driver::MouseMove(p.x, p.y);
    Driver::MouseDown(p.x, p.y);
    Pump();
  }
  void Release(CPoint p) {
    Driver::MouseMove(p.x, p.y);
    Driver::MouseUp(p.x, p.y);
    Pump();
  }
};

TEST_F(SkinButtonTest, MXButtonClicksOnlyWhenReleasedOverIt) {
  CMXButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 301));
  EXPECT_EQ(b.GetButtonStyle() & BS_TYPEMASK, (UINT)BS_OWNERDRAW);
  b.SetImage(Strip({kState0, kState1}, 20, 20), CSize(40, 20), 2, TRUE, kBk, kHover, kPressed, kChecked, kBorder,
             u"Import");
  EXPECT_EQ(b.GetText(), CString(u"Import"));
  EXPECT_EQ(b.GetStateImageHeight(), 20);
  Press(kInside);
  EXPECT_EQ(GetCapture(), b.m_hWnd);
  Release(kInside);
  ASSERT_EQ(m_parent.Clicks(b.m_hWnd), 1);
  // Posted as the system button words it: the id with BN_CLICKED, the button's window.
  // (A hover notice may come after it when the machine is slow, so look for the command.)
  auto c = std::find_if(m_parent.m_log.rbegin(), m_parent.m_log.rend(),
                        [](const CUiLogged& l) { return l.msg == WM_COMMAND; });
  ASSERT_NE(c, m_parent.m_log.rend());
  EXPECT_EQ(c->wParam, MAKEWPARAM(301, BN_CLICKED));
  EXPECT_EQ(GetCapture(), nullptr);
  Press(kInside);
  Release(kOutside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);  // dragged off: no click
  EXPECT_EQ(GetCapture(), nullptr);
  // A double click is two clicks.
  Driver::DoubleClick(kInside.x, kInside.y);
  Pump();
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 3);
}

TEST_F(SkinButtonTest, EveryKindTakesADoubleClickAsTwoClicks) {
  std::vector<std::unique_ptr<CButton>> buttons;
  buttons.emplace_back(new CMXButton);
  buttons.emplace_back(new CRoundButton);
  buttons.emplace_back(new CCheckButton);
  buttons.emplace_back(new CMXCheckButton);
  buttons.emplace_back(new CMXImageTextButton);
  int id = 400;
  for (auto& b : buttons) {
    ASSERT_TRUE(b->Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, ++id));
    EXPECT_EQ(b->GetButtonStyle() & BS_TYPEMASK, (UINT)BS_OWNERDRAW) << b->GetRuntimeClass()->m_lpszClassName;
    Driver::DoubleClick(kInside.x, kInside.y);
    Pump();
    EXPECT_EQ(m_parent.Clicks(b->m_hWnd), 2) << b->GetRuntimeClass()->m_lpszClassName;
    b->DestroyWindow();
  }
}

TEST_F(SkinButtonTest, MXButtonHoverAndLeaveReachTheOwner) {
  CMXButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 302));
  b.SetImage(Strip({kState0}, 20, 20), CSize(20, 20), 1, TRUE, kBk, kHover, kPressed, kChecked, kBorder, u"tip");
  Pump();
  EXPECT_EQ(Px(b, 2, 2), Argb(kBk));
  Driver::MouseMove(kInside.x, kInside.y);
  Pump(60);
  ASSERT_EQ(m_parent.Count(WM_MX_BUTTON_HOVER), 1);
  for (auto& l : m_parent.m_log) {
    if (l.msg == WM_MX_BUTTON_HOVER) {
      EXPECT_EQ(l.wParam, (WPARAM)&b);
    }
  }
  // The hover look: a border around the hover colour.
  EXPECT_EQ(Px(b, 0, 0), Argb(kBorder));
  EXPECT_EQ(Px(b, 2, 2), Argb(kHover));
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));
  Driver::MouseMove(kOutside.x, kOutside.y);
  Pump(30);
  EXPECT_EQ(m_parent.Count(WM_MX_BUTTON_LEAVE), 1);
  EXPECT_EQ(Px(b, 0, 0), Argb(kBk));
}

TEST_F(SkinButtonTest, MXButtonStateColoursAndPictures) {
  CMXButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 303));
  b.SetImage(Strip({kState0, kState1}, 20, 20), CSize(40, 20), 2, TRUE, kBk, kHover, kPressed, kChecked, kBorder,
             u"");
  b.m_bChecked = TRUE;
  b.Invalidate();
  Pump();
  EXPECT_EQ(Px(b, 2, 2), Argb(kChecked));
  EXPECT_EQ(Px(b, 20, 10), Argb(kState0));  // the picture is centred: (60 - 20) / 2, (40 - 20) / 2
  EXPECT_EQ(Px(b, 19, 10), Argb(kChecked));
  Press(kInside);
  EXPECT_EQ(Px(b, 2, 2), Argb(kPressed));  // pressed wins over checked
  Release(kInside);
  b.EnableButton(FALSE);
  Pump();
  EXPECT_FALSE(b.IsWindowEnabled());
  EXPECT_EQ(Px(b, 30, 20), Argb(kState1));  // the disabled picture
}

TEST_F(SkinButtonTest, RoundButtonTogglesOnPressAndCancelsWhenDraggedOff) {
  CRoundButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 32900));
  b.SetImage(TRUE, Strip({kState0, kState1, kState2, kState3}, 20, 20), CSize(80, 20), 4, TRUE, kBk, u"", 0);
  EXPECT_EQ(b.GetStateImageWidth(), 20);
  EXPECT_EQ(b.GetStateImageHeight(), 20);
  Press(kInside);
  EXPECT_TRUE(b.GetChecked());  // flipped on the press, before any click
  EXPECT_EQ(GetFocus(), b.m_hWnd);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 0);
  Release(kInside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);
  EXPECT_TRUE(b.GetChecked());
  EXPECT_EQ(Px(b, 30, 20), Argb(kState3));  // checked
  // Released off the button: no click, and the press's flip is undone.
  Press(kInside);
  EXPECT_FALSE(b.GetChecked());
  Release(kOutside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);
  EXPECT_TRUE(b.GetChecked());
  b.SetChecked(FALSE);
  Driver::MouseMove(kInside.x, kInside.y);
  Pump(60);
  EXPECT_EQ(m_parent.Count(WM_MX_ROUNDBUTTON_HOVER), 1);
  EXPECT_EQ(Px(b, 30, 20), Argb(kState1));  // hover
  Driver::MouseMove(kOutside.x, kOutside.y);
  Pump(30);
  EXPECT_EQ(m_parent.Count(WM_MX_ROUNDBUTTON_LEAVE), 1);
  b.EnableButton(FALSE);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState2));  // disabled
}

TEST_F(SkinButtonTest, RoundButtonStatesBeyondTheStripFallBackToTheFirst) {
  CRoundButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 32901));
  b.SetImage(FALSE, Strip({kState0, kState1}, 20, 20), CSize(40, 20), 2, TRUE, kBk, u"", 0);
  b.SetChecked(TRUE);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));  // index 3
  b.SetChecked(FALSE);
  b.EnableButton(FALSE);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));  // index 2
  EXPECT_EQ(Px(b, 2, 2), Argb(kBk));
  // Without toggle mode a press does not check.
  b.EnableButton(TRUE);
  Press(kInside);
  Release(kInside);
  EXPECT_FALSE(b.GetChecked());
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);
}

TEST_F(SkinButtonTest, RoundButtonTextNeedsAFont) {
  CRoundButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 60), &m_parent, 32902));
  b.SetImage(FALSE, Strip({kState0}, 100, 40), CSize(100, 40), 1, TRUE, kBk, u"Add Track", 0);
  Pump();
  const RECT all{0, 0, 100, 40};
  EXPECT_EQ(CountColour(b, all, RGB(255, 255, 255)), 0);
  b.SetTextFont(u"", FW_BOLD, 14);
  b.Invalidate();
  Pump();
  EXPECT_GT(CountColour(b, all, RGB(255, 255, 255)), 20);  // white text over the picture
  b.EnableButton(FALSE);
  Pump();
  EXPECT_EQ(CountColour(b, all, RGB(255, 255, 255)), 0);
  EXPECT_GT(CountColour(b, all, RGB(0xBA, 0xC4, 0xCB)), 20);
}

TEST_F(SkinButtonTest, CheckButtonFlipsOnPressAndDrawsItsFrame) {
  CCheckButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 32791));
  b.SetColors(kBk, RGB(1, 2, 3), kHover, kPressed, RGB(255, 255, 255));
  b.SetImage(Strip({kState0, kState1, kState2}, 20, 20), CSize(60, 20), 3, TRUE, kBorder, u"", 0);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));
  EXPECT_EQ(Px(b, 0, 0), Argb(kBk));  // no frame at rest
  Press(kInside);
  EXPECT_TRUE(b.GetChecked());
  Release(kInside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);
  EXPECT_TRUE(b.GetChecked());
  Driver::MouseMove(kOutside.x, kOutside.y);
  Pump(30);
  // Checked: the checked background (the fourth colour of SetColors), picture 2 and the frame.
  EXPECT_EQ(Px(b, 5, 5), Argb(kPressed));
  EXPECT_EQ(Px(b, 30, 20), Argb(kState2));
  for (POINT p : {POINT{10, 0}, POINT{59, 10}, POINT{10, 39}, POINT{0, 10}}) EXPECT_EQ(Px(b, p.x, p.y), Argb(kBorder));
  // Dragged off: no click and the state stays as it was.
  Press(kInside);
  Release(kOutside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);
  EXPECT_TRUE(b.GetChecked());
  b.SetChecked(FALSE);
  b.EnableWindow(FALSE);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState1));
  EXPECT_EQ(Px(b, 5, 5), Argb(RGB(1, 2, 3)));
}

// Beside the picture (placements 0 to 2) or at the right edge (3), the text shows in white.
TEST_F(SkinButtonTest, CheckButtonTextShowsInEveryPlacement) {
  for (int placement : {0, 1, 2, 3}) {
    SCOPED_TRACE(placement);
    CCheckButton b;
    ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 180, 60), &m_parent, 32791));
    b.m_pFont = new CFont;
    b.m_pFont->CreatePointFont(90, u"Tahoma");
    b.m_nTextGap = 4;
    b.SetColors(kBk, kBk, kHover, kPressed, RGB(255, 255, 255));
    b.SetImage(Strip({kState0}, 20, 20), CSize(20, 20), 1, TRUE, kBorder, u"Lock ratio", placement);
    Pump();
    EXPECT_GT(CountColour(b, RECT{0, 0, 160, 40}, RGB(255, 255, 255)), 20);
    b.DestroyWindow();
  }
}

TEST_F(SkinButtonTest, MXCheckButtonStaysCheckedUntilTheOwnerClearsIt) {
  CMXCheckButton b;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 2056));
  b.SetImage(Strip({kState0, kState1}, 20, 20, false), CSize(20, 40), 2, FALSE, kBk, u"Thumbnail View");
  EXPECT_EQ(b.GetStateImageHeight(), 20);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));
  for (int i = 0; i < 2; ++i) {
    Press(kInside);
    EXPECT_NE(GetFocus(), b.m_hWnd);  // the focus stays where it was
    Release(kInside);
    EXPECT_TRUE(b.GetCheck());
  }
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 2);
  EXPECT_EQ(Px(b, 30, 20), Argb(kState1));
  Press(kInside);
  Release(kOutside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 2);
  b.SetCheck(FALSE);
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));
}

TEST_F(SkinButtonTest, ImageTextButtonLayout) {
  CMXImageTextButton b;
  b.m_strText = u"Play";
  b.m_strip.Set(Strip({kState0, kState1, kState2}, 24, 16), CSize(72, 16), 3, TRUE);
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 100, 200, 132), &m_parent, 2100));
  EXPECT_GT(b.m_szText.cx, 0);  // measured at creation
  EXPECT_EQ(Str(b.GetImageRect()), "88,8,112,24");  // laid out by the first WM_SIZE (mode 0)
  b.m_szText = CSize(60, 14);
  struct Case {
    int mode, arrangement, width;
    CRect image, text;
  } cases[] = {
      {2, 0, 200, CRect(54, 8, 78, 24), CRect(86, 9, 146, 23)},   // fits: centred image, gap, text
      {2, 1, 200, CRect(122, 8, 146, 24), CRect(54, 9, 114, 23)},  // fits: text, gap, image
      {2, 0, 100, CRect(12, 8, 36, 24), CRect(44, 9, 88, 23)},     // too narrow: from the margins
      {2, 1, 100, CRect(64, 8, 88, 24), CRect(12, 9, 56, 23)},
      {0, 0, 200, CRect(88, 8, 112, 24), CRect(0, 0, 0, 0)},
      {1, 0, 200, CRect(0, 0, 0, 0), CRect(70, 9, 130, 23)},
      {1, 0, 40, CRect(0, 0, 0, 0), CRect(4, 9, 36, 23)},
  };
  for (auto& c : cases) {
    b.m_nContentMode = c.mode;
    b.m_nArrangement = c.arrangement;
    b.SetWindowPos(nullptr, 0, 0, c.width, 32, SWP_NOMOVE | SWP_NOZORDER);
    b.Layout();  // the modes changed without a new size
    EXPECT_EQ(Str(b.GetImageRect()), Str(c.image)) << c.mode << "/" << c.arrangement << "/" << c.width;
    EXPECT_EQ(Str(b.GetTextRect()), Str(c.text)) << c.mode << "/" << c.arrangement << "/" << c.width;
  }
  // Mode 2 needs both a picture and a text.
  b.m_strText.Empty();
  b.m_nContentMode = 2;
  b.Layout();
  EXPECT_TRUE(b.GetImageRect().IsRectEmpty());
}

TEST_F(SkinButtonTest, ImageTextButtonPicturesAndClicks) {
  CMXImageTextButton b;
  b.m_strip.Set(Strip({kState0, kState1, kState2}, 24, 16), CSize(72, 16), 3, TRUE);
  b.m_clrNormal = kBk;
  b.m_clrPressed = kPressed;
  b.m_clrBorder = kBorder;
  ASSERT_TRUE(b.Create(u"", WS_CHILD | WS_VISIBLE, kRect, &m_parent, 2101));
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState2));  // inactive after construction
  b.m_bInactive = FALSE;
  b.Invalidate();
  Pump();
  EXPECT_EQ(Px(b, 30, 20), Argb(kState0));
  EXPECT_EQ(Px(b, 5, 5), Argb(kBk));
  EXPECT_EQ(Px(b, 30, 0), Argb(kBorder));
  Press(kInside);
  EXPECT_EQ(Px(b, 30, 20), Argb(kState1));
  EXPECT_EQ(Px(b, 5, 5), Argb(kPressed));
  Release(kOutside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 0);  // dragged off: cancelled
  Press(kInside);
  Release(kInside);
  EXPECT_EQ(m_parent.Clicks(b.m_hWnd), 1);
  // The window is shaped: a rounded rectangle over the client area, right and bottom + 1.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(b.m_hWnd, rgn), ERROR);
  RECT box;
  GetRgnBox(rgn, &box);
  EXPECT_EQ(Str(box), "0,0,61,41");
  DeleteObject(rgn);
}

}  // namespace
