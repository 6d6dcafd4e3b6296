// CMenu: handle maps, ownership, tracking through the wrapper, owner-drawn items of a permanent
// menu, and the frame's ON_UPDATE_COMMAND_UI pass when a popup opens.
#include "afxwin.h"
#include "MenuTestUtil.h"

namespace {

using D = CUserTestDriver;

class MfcMenuTest : public UserTest {};

TEST_F(MfcMenuTest, PermanentMenusOwnTheirHandleTemporaryOnesDoNot) {
  // Declared outside the block so that the handle can be tested after its wrapper has gone.
  HMENU raw;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    raw = menu.GetSafeHmenu();
    EXPECT_EQ(CMenu::FromHandle(raw), &menu);
    EXPECT_EQ(CMenu::FromHandlePermanent(raw), &menu);
    EXPECT_FALSE(menu.CreatePopupMenu()) << "already holds a menu";
    menu.AppendMenu(MF_STRING, 7, u"Seven");
    CString text;
    // The result is the length without the terminator: five for "Seven".
    EXPECT_EQ(menu.GetMenuString(7, text, MF_BYCOMMAND), 5);
    EXPECT_EQ(text, CString(u"Seven"));
  }
  EXPECT_FALSE(IsMenu(raw)) << "destroyed with its permanent wrapper";

  HMENU other = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(other, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"sub");
  CMenu* temp = CMenu::FromHandle(other);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CMenu::FromHandlePermanent(other), nullptr);
  // A second lookup finds the same temporary wrapper, so FromHandle does not create one per call
  // while the map keeps it.
  EXPECT_EQ(CMenu::FromHandle(other), temp);
  EXPECT_EQ(temp->GetSubMenu(0)->GetSafeHmenu(), sub);
  EXPECT_EQ(temp->GetSubMenu(5), nullptr);
  // Deletes the temporary wrappers, so temp must not be used after this line. The menu behind it
  // lives on, since a temporary wrapper does not own its handle.
  CMenu::DeleteTempMap();
  EXPECT_TRUE(IsMenu(other));
  {
    CMenu attached;
    attached.Attach(other);
    // Detach gives ownership back. Without it the destructor at the end of the block would destroy
    // the menu.
    EXPECT_EQ(attached.Detach(), other);
  }
  EXPECT_TRUE(IsMenu(other));
  EXPECT_EQ(CMenu::FromHandle(nullptr), nullptr);
  // No wrapper owns this handle, so it is freed by hand, and sub goes with it.
  DestroyMenu(other);
}

// Records which items it is asked to draw and counts the measure requests. It paints nothing, so a
// test can check the routing but not the pixels.
class COwnerDrawMenu : public CMenu {
public:
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    mis->itemWidth = 120;
    mis->itemHeight = 26;
    ++measured;
  }
  std::vector<UINT> drawn;
  int measured = 0;
};

class CUpdateFrame : public CFrameWnd {
public:
  int updates = 0;
  bool enableSave = false;

protected:
  // Disabling and checking together let the test see both effects in one state: grayed, disabled
  // and checked.
  afx_msg void OnUpdateSave(CCmdUI* pCmdUI) {
    ++updates;
    pCmdUI->Enable(enableSave);
    pCmdUI->SetCheck(1);
  }
  afx_msg void OnUpdateRename(CCmdUI* pCmdUI) { pCmdUI->SetText(u"Re&name now"); }
  // Does nothing, but its entry in the message map is what keeps item 10 enabled during the update
  // pass.
  afx_msg void OnOpen() {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdateFrame, CFrameWnd)
  ON_UPDATE_COMMAND_UI(11, OnUpdateSave)
  ON_UPDATE_COMMAND_UI(13, OnUpdateRename)
  ON_COMMAND(10, OnOpen)
END_MESSAGE_MAP()

TEST_F(MfcMenuTest, FrameUpdatesPopupItemsAndPermanentMenusDrawTheirItems) {
  // Allocated with new and never deleted here: a CFrameWnd deletes itself once its window has been
  // destroyed.
  auto* frame = new CUpdateFrame;
  ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 500, 400)));
  CMenu popup;
  popup.CreatePopupMenu();
  popup.AppendMenu(MF_STRING, 10, u"&Open");        // a command handler: stays enabled
  popup.AppendMenu(MF_STRING, 11, u"&Save");        // its update handler decides
  popup.AppendMenu(MF_STRING, 12, u"&Close");       // no handler at all: disabled
  popup.AppendMenu(MF_STRING, 13, u"&Rename");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, SC_CLOSE, u"System");  // system ids are left alone
  // Starts at 1 so that the expected 0 has to come from the call.
  UINT got = 1;
  {
    CMenuScript script({[] { D::KeyPress(VK_ESCAPE); }});
    got = popup.TrackPopupMenu(TPM_RETURNCMD, 200, 200, frame);
  }
  EXPECT_EQ(got, 0u);
  // One opening means one pass over the items, hence a single call for Save.
  EXPECT_EQ(frame->updates, 1);
  EXPECT_EQ(popup.GetMenuState(10, MF_BYCOMMAND) & MF_GRAYED, 0u);
  // Compares the whole state, not one bit, so an extra flag would fail as well.
  EXPECT_EQ(popup.GetMenuState(11, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_DISABLED | MF_CHECKED));
  EXPECT_EQ(popup.GetMenuState(12, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(popup.GetMenuState(SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  CString text;
  popup.GetMenuString(13, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Re&name now"));

  COwnerDrawMenu drawn;
  drawn.CreatePopupMenu();
  drawn.AppendMenu(MF_OWNERDRAW, 21, reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(1)));
  {
    // The empty step keeps the menu open one step longer before Escape, as the checks below need
    // at least one draw.
    CMenuScript script({[] {}, [] { D::KeyPress(VK_ESCAPE); }});
    drawn.TrackPopupMenu(TPM_RETURNCMD, 200, 200, frame);
  }
  EXPECT_EQ(drawn.measured, 1);
  ASSERT_FALSE(drawn.drawn.empty());
  EXPECT_EQ(drawn.drawn[0], 21u);
  frame->DestroyWindow();
}

TEST_F(MfcMenuTest, WindowMenuAndSystemMenuThroughCWnd) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 500, 400)));
  CMenu bar;
  bar.CreateMenu();
  bar.AppendMenu(MF_STRING, 1, u"&Go");
  EXPECT_TRUE(frame->SetMenu(&bar));
  // The bar has a permanent wrapper, so the very same object comes back and not a temporary one.
  EXPECT_EQ(frame->GetMenu(), &bar);
  // FALSE asks for the window's own copy of the system menu; TRUE would reset it to the default.
  CMenu* sys = frame->GetSystemMenu(FALSE);
  ASSERT_NE(sys, nullptr);
  // Restore, Move, Size, Minimize, Maximize, a separator and Close.
  EXPECT_EQ(sys->GetMenuItemCount(), 7u);
  // Detached first, otherwise both the window and the bar's destructor would destroy the same
  // menu.
  frame->SetMenu(nullptr);
  frame->DestroyWindow();
}

}  // namespace
