// Toolkit pop-ups run from a test: the popup bar over the window manager's popup menu, the
// colour picker's palette loop and its notifications, and the hyperlink's click and address
// rules. Each modal loop is driven from a thread timer and has a fallback that ends it.
#include <functional>

#include "../../support/TimerSteps.h"
#include "ToolkitTestUtil.h"

namespace {

class PopupsTest : public ToolkitTest {
 protected:
  static std::function<bool()> Key(UINT vk) {
    return [vk] {
      CUserTestDriver::KeyPress(vk);
      return true;
    };
  }
  int Commands(UINT id, UINT code) const {
    int n = 0;
    for (const auto& r : m_parent.m_notify)
      if (r.message == WM_COMMAND && LOWORD(r.wParam) == id && HIWORD(r.wParam) == code) ++n;
    return n;
  }
};

TEST_F(PopupsTest, PopupBarSendsTheChosenCommandToItsTarget) {
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 3001, u"First");
  menu.AppendMenu(MF_STRING, 3002, u"Second");
  CXTPPopupBar* bar = CXTPPopupBar::CreatePopupBar(nullptr);
  ASSERT_TRUE(bar->LoadMenu(&menu));
  EXPECT_EQ(bar->GetControlCount(), 2);
  EXPECT_FALSE(bar->LoadMenu(nullptr));
  {
    CTimerSteps steps({Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)}, [] { ::EndMenu(); });
    EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(bar, 0, 200, 200, &m_parent), (UINT)TRUE);
    EXPECT_FALSE(steps.FellBack());
  }
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Commands(3002, 0), 1);
  {
    // Returning the command sends nothing; dismissing returns 0.
    CTimerSteps steps({Key(VK_DOWN), Key(VK_RETURN)}, [] { ::EndMenu(); });
    EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(&menu, TPM_RETURNCMD, 200, 200, &m_parent), 3001u);
  }
  {
    CTimerSteps steps({Key(VK_ESCAPE)}, [] { ::EndMenu(); });
    EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(&menu, 0, 200, 200, &m_parent), 0u);
  }
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Commands(3001, 0), 0);
  EXPECT_EQ(CXTPCommandBars::TrackPopupMenu((CMenu*)nullptr, 0, 0, 0, &m_parent), 0u);
  bar->InternalRelease();
}

// A command target whose update handlers grey the first entry and check the submenu's.
class CUpdatingOwner : public CTestParent {
 protected:
  afx_msg void OnUpdateFirst(CCmdUI* ui) { ui->Enable(FALSE); }
  afx_msg void OnUpdateInner(CCmdUI* ui) { ui->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdatingOwner, CTestParent)
ON_UPDATE_COMMAND_UI(3001, OnUpdateFirst)
ON_UPDATE_COMMAND_UI(3003, OnUpdateInner)
END_MESSAGE_MAP()

TEST_F(PopupsTest, PopupMenuItemsFollowTheOwnersUpdateHandlers) {
  CUpdatingOwner owner;
  ASSERT_TRUE(owner.CreateParent());
  CMenu menu, inner;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(inner.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 3001, u"First");
  menu.AppendMenu(MF_STRING, 3002, u"Second");
  inner.AppendMenu(MF_STRING, 3003, u"Inner");
  menu.AppendMenu(MF_POPUP, (UINT_PTR)inner.Detach(), u"More");
  {
    // Enter on the greyed first entry chooses nothing; on the second it does.
    CTimerSteps steps({Key(VK_DOWN), Key(VK_RETURN), Key(VK_DOWN), Key(VK_RETURN)}, [] { ::EndMenu(); });
    EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(&menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, 200, 200, &owner), 3002u);
  }
  EXPECT_EQ(menu.GetMenuState(3001, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
  EXPECT_EQ(menu.GetMenuState(3002, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(menu.GetMenuState(3003, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  {
    // WM_CANCELMODE sent to the main window ends the tracking.
    CWnd* main = &owner;
    CTimerSteps steps({[main] {
                        main->SendMessage(WM_CANCELMODE);
                        return true;
                      }},
                      [] { ::EndMenu(); });
    EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(&menu, TPM_RIGHTBUTTON, 200, 200, &owner), 0u);
    EXPECT_FALSE(steps.FellBack());
  }
  owner.DestroyWindow();
}

class ColorPickerTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    ASSERT_TRUE(m_picker.Create(u"Text Color", WS_CHILD | WS_VISIBLE, CRect(20, 20, 80, 42), &m_parent, 2123));
    m_picker.SetTheme(xtpControlThemeVisualStudio2015);
    m_picker.SetColor(RGB(0, 0, 0));
    m_picker.SetDefaultColor(0);
  }
  void TearDown() override {
    m_picker.DestroyWindow();
    PopupsTest::TearDown();
  }
  // Clicks the picker, then runs each palette step once the palette is open, and pumps until the
  // palette has closed again.
  UINT Run(std::vector<std::function<void()>> steps) {
    CPoint pt = ScreenCentre(m_picker, CRect(0, 0, 60, 22));
    std::vector<std::function<bool()>> all = {[pt] {
      CUserTestDriver::Click(pt.x, pt.y);
      return true;
    }};
    for (auto& s : steps)
      all.push_back([this, s] {
        if (!m_picker.IsPaletteOpen()) return false;
        s();
        return true;
      });
    m_parent.m_notify.clear();
    CTimerSteps timed(all, [this] {
      if (m_picker.IsPaletteOpen()) ::PostMessageW(m_picker.GetPaletteWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // The click is posted by the button; the palette loop runs inside its dispatch.
    while (!timed.FellBack() && !(timed.Done() && !m_picker.IsPaletteOpen())) CUserTestDriver::PumpFor(20);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_FALSE(timed.FellBack());
    for (const auto& r : m_parent.m_notify)
      if (r.message == WM_COMMAND && LOWORD(r.wParam) == 2123 && HIWORD(r.wParam) != BN_CLICKED) return HIWORD(r.wParam);
    return 0;
  }
  std::function<void()> ClickCell(int index) {
    return [this, index] {
      CRect rc = CXTPColorPicker::GetCellRect(index);
      CPoint pt = rc.CenterPoint();
      ::ClientToScreen(m_picker.GetPaletteWindow(), &pt);
      CUserTestDriver::Click(pt.x, pt.y);
    };
  }
  CXTPColorPicker m_picker;
};

TEST_F(ColorPickerTest, ChoosingAColourNotifiesAndSetsIt) {
  const auto& colors = CXTPColorPicker::GetPaletteColors();
  EXPECT_EQ(Run({ClickCell(16)}), (UINT)CPN_XTP_SELENDOK);
  EXPECT_EQ(m_picker.GetColor(), colors[16]);
  EXPECT_FALSE(m_picker.IsPaletteOpen());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(Run({ClickCell(16)}), (UINT)CPN_XTP_SELSAMECOLOR);
  EXPECT_EQ(Run({ClickCell(-1)}), (UINT)CPN_XTP_SELENDOK);  // back to the default, black
  EXPECT_EQ(m_picker.GetColor(), RGB(0, 0, 0));
}

TEST_F(ColorPickerTest, EscapeOrAClickOutsideCancels) {
  m_picker.SetColor(RGB(1, 2, 3));
  EXPECT_EQ(Run({[] { CUserTestDriver::KeyPress(VK_ESCAPE); }}), (UINT)CPN_XTP_SELENDCANCEL);
  EXPECT_EQ(Run({[] { CUserTestDriver::Click(5, 5); }}), (UINT)CPN_XTP_SELENDCANCEL);
  EXPECT_EQ(m_picker.GetColor(), RGB(1, 2, 3));
  // Keys choose too: right twice from nothing lands on the second colour.
  EXPECT_EQ(Run({[] { CUserTestDriver::KeyPress(VK_RIGHT); }, [] { CUserTestDriver::KeyPress(VK_RIGHT); },
                 [] { CUserTestDriver::KeyPress(VK_RETURN); }}),
            (UINT)CPN_XTP_SELENDOK);
  EXPECT_EQ(m_picker.GetColor(), CXTPColorPicker::GetPaletteColors()[1]);
}

TEST_F(PopupsTest, HyperLinkNotifiesAndOpensOnlyWebAddresses) {
  struct {
    const char16_t* url;
    bool openable;
  } cases[] = {{u"https://example.org/terms", true}, {u"HTTP://example.org", true}, {u"http://", false},
               {u"file:///etc/passwd", false},      {u"javascript:alert(1)", false}, {u"--help", false},
               {u"https://a b", false},             {u" https://example.org", false}, {u"", false}};
  for (auto& c : cases) EXPECT_EQ(CXTPHyperLink::IsOpenableURL(c.url), c.openable) << (const char*)CStringA(c.url);

  CXTPHyperLink link;
  ASSERT_TRUE(link.Create(u"Show file", WS_CHILD | WS_VISIBLE, CRect(10, 200, 200, 216), &m_parent, 32851));
  EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  link.SetTipText(u"Show file in its folder");
  CPoint pt = ScreenCentre(link, CRect(0, 0, 190, 16));
  CUserTestDriver::MouseMove(pt.x, pt.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(link.IsHot());
  CUserTestDriver::Click(pt.x, pt.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Commands(32851, STN_CLICKED), 1);  // no address: the click only notifies
  EXPECT_FALSE(link.IsVisited());
  link.SetURL(u"javascript:alert(1)");
  EXPECT_FALSE(link.GotoURL());
  link.DestroyWindow();
}

}  // namespace
