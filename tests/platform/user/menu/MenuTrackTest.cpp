// Popup menus driven by the test driver inside their own modal loop: notifications, mouse,
// keyboard, submenus, placement, cancelling, owner-drawn items and the menu bar.
#include "MenuTestUtil.h"

namespace {

using D = CUserTestDriver;

// Fixture shared by the tests below: a fresh owner window and a five-row popup. By position the
// rows are 0 Cut (101), 1 separator, 2 grayed Paste (102), 3 checked Wrap (103) and 4 the submenu
// with 301 and 302. Mouse steps address rows by position while results are ids, so inserting a row
// shifts the positions used throughout the tests.
class MenuTrackTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    m_owner = Top(100, 100, 400, 300);
    m_sub = CreatePopupMenu();
    AppendMenuW(m_sub, MF_STRING, 301, u"&Near");
    AppendMenuW(m_sub, MF_STRING, 302, u"In&ner two");
    m_menu = CreatePopupMenu();
    AppendMenuW(m_menu, MF_STRING, 101, u"&Cut\tCtrl+X");
    AppendMenuW(m_menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m_menu, MF_STRING | MF_GRAYED, 102, u"&Paste");
    AppendMenuW(m_menu, MF_STRING | MF_CHECKED, 103, u"&Wrap");
    AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_sub), u"&Sub");
  }
  void TearDown() override {
    // Destroying m_menu also destroys m_sub, because MF_POPUP handed the submenu to its parent.
    // Destroying m_sub separately would hit a dead handle.
    DestroyMenu(m_menu);
    UserTest::TearDown();
  }
  // Runs m_menu modally while the steps drive it. With TPM_RETURNCMD the result is the chosen id,
  // or 0 when nothing was chosen. Without that flag it is just the success BOOL, so callers
  // compare with TRUE.
  UINT Track(std::vector<CMenuScript::Step> steps, UINT flags = TPM_RETURNCMD, int x = 200, int y = 150) {
    // The script has to exist before TrackPopupMenu, which does not return until the menu has
    // ended; nothing after that call could feed input to it.
    CMenuScript script(std::move(steps));
    UINT r = static_cast<UINT>(TrackPopupMenu(m_menu, flags, x, y, 0, m_owner, nullptr));
    EXPECT_FALSE(CMenuScript::FellBack()) << "the menu had to be ended by the fallback";
    return r;
  }
  // Counts logged commands by the low word of wParam, so the high word, which tells a menu from an
  // accelerator, plays no part. A posted command shows up after the queue has been pumped.
  int Commands(UINT id) {
    int n = 0;
    for (auto& i : CMessageLog::Get().Items())
      if (i.hwnd == m_owner && i.msg == WM_COMMAND && LOWORD(i.wParam) == id) ++n;
    return n;
  }
  // Builds a step instead of clicking at once, because the row has no screen position until its
  // popup is shown. The menu and position are captured by value since the closure outlives this
  // call.
  std::function<void()> ClickItem(HMENU menu, UINT pos) {
    return [this, menu, pos] {
      POINT p = ItemCentre(m_owner, menu, pos);
      D::Click(p.x, p.y);
    };
  }
  HWND m_owner = nullptr;
  HMENU m_menu = nullptr;
  HMENU m_sub = nullptr;
};

TEST_F(MenuTrackTest, ClickPostsCommandAfterTheNotifications) {
  BOOL r = Track({ClickItem(m_menu, 0)}, TPM_LEFTALIGN);
  EXPECT_EQ(r, TRUE);
  // The loop has ended but the queue has not been pumped, so the command is still waiting there. A
  // count of 1 here would mean it was sent directly.
  EXPECT_EQ(Commands(101), 0) << "posted, not sent";
  D::PumpUntilIdle();
  EXPECT_EQ(Commands(101), 1);
  std::vector<UINT> seen = CMessageLog::Get().Messages(
      m_owner, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND});
  std::vector<UINT> want = {WM_ENTERMENULOOP, WM_INITMENU,     WM_INITMENUPOPUP,
                            WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};
  // Comparing whole vectors checks the number of messages as well as their order: a second
  // WM_INITMENUPOPUP would fail it too.
  EXPECT_EQ(seen, want);
  CLogged sel{};
  ASSERT_TRUE(CMessageLog::Get().Find(m_owner, WM_MENUSELECT, &sel));
  EXPECT_EQ(LOWORD(sel.wParam), 101u);
  EXPECT_TRUE(HIWORD(sel.wParam) & MF_HILITE);
  EXPECT_EQ(sel.lParam, reinterpret_cast<LPARAM>(m_menu));
  // The last WM_MENUSELECT says the menu closed.
  CLogged last{};
  // Each match overwrites the previous one, so the final WM_MENUSELECT is what remains after the
  // loop.
  for (auto& i : CMessageLog::Get().Items())
    if (i.hwnd == m_owner && i.msg == WM_MENUSELECT) last = i;
  // Flags of 0xFFFF together with a null menu handle are the documented form of the closing
  // notification.
  EXPECT_EQ(HIWORD(last.wParam), 0xFFFFu);
  EXPECT_EQ(last.lParam, 0);
  EXPECT_EQ(ShownPopup(), nullptr);
}

TEST_F(MenuTrackTest, ReturnCmdAndNoNotifyPostNothing) {
  EXPECT_EQ(Track({ClickItem(m_menu, 3)}, TPM_RETURNCMD), 103u);
  // Without TPM_RETURNCMD the choice would normally arrive as a command. TPM_NONOTIFY suppresses
  // that as well, so TRUE is the sole result of this run.
  EXPECT_EQ(Track({ClickItem(m_menu, 0)}, TPM_NONOTIFY), static_cast<UINT>(TRUE));
  D::PumpUntilIdle();
  EXPECT_EQ(Commands(103) + Commands(101), 0);
  EXPECT_EQ(CMessageLog::Get().Count(m_owner, WM_INITMENUPOPUP), 1);  // only the first, notified run
}

TEST_F(MenuTrackTest, OutsideClickCancelsAndIsNotPassedOn) {
  // Spans 700 to 900 across and 500 to 700 down, so the click at (800, 600) lands in its middle
  // and far from the popup.
  HWND below = Top(700, 500, 200, 200);
  CMessageLog::Get().Clear();
  EXPECT_EQ(Track({[] { D::Click(800, 600); }}), 0u);
  // Pumping first gives a click that was wrongly passed on the chance to arrive, so the zero
  // counts below mean something.
  D::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(below, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(CMessageLog::Get().Count(below, WM_LBUTTONUP), 0);
  EXPECT_EQ(CMessageLog::Get().Count(m_owner, WM_EXITMENULOOP), 1);
  // The next click reaches the window again.
  D::Click(800, 600);
  D::PumpUntilIdle();
  EXPECT_EQ(CMessageLog::Get().Count(below, WM_LBUTTONDOWN), 1);
}

TEST_F(MenuTrackTest, DisabledItemsAndSeparatorsAreNotChosen) {
  // Clicks the grayed Paste, then the separator. Neither may end the menu, so Escape has to, and
  // the result is 0.
  UINT r = Track({ClickItem(m_menu, 2), ClickItem(m_menu, 1), [] { D::KeyPress(VK_ESCAPE); }});
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(CMenuScript::StepsRun(), 3) << "the menu stayed open after the disabled item";
}

TEST_F(MenuTrackTest, KeyboardMovesSkipsSeparatorsAndChooses) {
  // One key sequence and the id it should return, with 0 for no choice. With nothing selected,
  // Down goes to Cut, the next Down passes the separator to Paste, and a third reaches Wrap. In
  // the S, N, Return case, S opens the submenu on item 301 and N moves on to 302, the other item
  // with that mnemonic.
  struct Case {
    std::vector<UINT> keys;
    UINT want;
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, 101},
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 0},  // the grayed Paste: Enter does nothing, Escape follows
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 103},
      {{VK_UP, VK_RIGHT, VK_RETURN}, 301},  // wraps to Sub, opens it, first item
      {{VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, 302},
      {{VK_UP, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}, 103},  // Escape closes only the submenu
      {{'W'}, 103},                                           // mnemonic
      {{'S', 'N', 'N'}, 0},       // two items share N: the presses move between them
      {{'S', 'N', VK_RETURN}, 302},
      {{'P'}, 0},            // the mnemonic of a grayed item selects it only
  };
  for (const Case& c : cases) {
    std::vector<CMenuScript::Step> steps;
    // The key is copied into the step, which runs later inside Track, when this loop variable is
    // gone.
    for (UINT k : c.keys) steps.push_back([k] { D::KeyPress(k); });
    // Two Escapes cover the deepest case: one closes the submenu and the next the top popup. When
    // a key has already chosen an item, the menu is gone before they are needed.
    steps.push_back([] { D::KeyPress(VK_ESCAPE); });
    steps.push_back([] { D::KeyPress(VK_ESCAPE); });
    // Several cases start with the same key, so the message adds the sequence length to help tell
    // them apart.
    EXPECT_EQ(Track(steps), c.want) << "case starting with key " << c.keys[0] << " of " << c.keys.size();
  }
}

TEST_F(MenuTrackTest, RightButtonChoosesOnlyWithTpmRightButtonAndMenuCharAsksTheOwner) {
  // Same deferred lookup as ClickItem, but with the right button, passed as 1.
  auto rightClick = [&](UINT pos) {
    return [this, pos] {
      POINT p = ItemCentre(m_owner, m_menu, pos);
      D::Click(p.x, p.y, 1);
    };
  };
  // Without TPM_RIGHTBUTTON the right click leaves the menu open, which is why an Escape step
  // follows. The next call needs none, as there the click itself chooses.
  EXPECT_EQ(Track({rightClick(0), [] { D::KeyPress(VK_ESCAPE); }}, TPM_RETURNCMD), 0u);
  EXPECT_EQ(Track({rightClick(0)}, TPM_RETURNCMD | TPM_RIGHTBUTTON), 101u);
  // No item has Z: the owner picks position 3.
  CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    // Returning false leaves a message to its normal handling; returning true makes *r the answer.
    // Anything other than the owner's WM_MENUCHAR has to pass through, or the menu loop would lose
    // its other messages.
    if (h != m_owner || m != WM_MENUCHAR) return false;
    EXPECT_EQ(LOWORD(w), 'Z');
    EXPECT_EQ(reinterpret_cast<HMENU>(l), m_menu);
    *r = MAKELRESULT(3, MNC_EXECUTE);
    return true;
  };
  // The reply carries position 3 in its low word and MNC_EXECUTE in its high word, so Wrap is
  // chosen and its id 103 comes back, not the position.
  EXPECT_EQ(Track({[] { D::KeyPress('Z'); }}), 103u);
  CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (h != m_owner || m != WM_MENUCHAR) return false;
    *r = MAKELRESULT(0, MNC_CLOSE);
    return true;
  };
  EXPECT_EQ(Track({[] { D::KeyPress('Z'); }}), 0u);
  // The handler refers to this fixture, so it is removed before the fixture goes away.
  CurrentHandler() = nullptr;
}

TEST_F(MenuTrackTest, HoverOpensSubmenuAndItsItemIsChosen) {
  // The first step just moves the pointer over row 4, with no click, so the submenu can open by
  // hovering alone. The check sits in a step of its own, after the move has been handled.
  UINT r = Track({[&] {
                    POINT p = ItemCentre(m_owner, m_menu, 4);
                    D::MouseMove(p.x, p.y);
                  },
                  [&] { EXPECT_NE(ShownPopup(1), nullptr) << "submenu open"; }, ClickItem(m_sub, 1)});
  EXPECT_EQ(r, 302u);
  CLogged init{};
  bool found = false;
  // The top popup sends WM_INITMENUPOPUP as well, so the search also matches wParam against the
  // submenu's handle.
  for (auto& i : CMessageLog::Get().Items())
    if (i.hwnd == m_owner && i.msg == WM_INITMENUPOPUP && i.wParam == reinterpret_cast<WPARAM>(m_sub)) {
      init = i;
      found = true;
    }
  ASSERT_TRUE(found);
  EXPECT_EQ(LOWORD(init.lParam), 4u);  // the position of the item that opened it
  // One for the submenu and one for the top popup: each opened popup is also reported closed.
  EXPECT_EQ(CMessageLog::Get().Count(m_owner, WM_UNINITMENUPOPUP), 2);
}

TEST_F(MenuTrackTest, PlacementFollowsAlignmentAndStaysOnTheMonitor) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The first three cases have room on the screen and check exact alignment. The fourth starts 5
  // pixels from the bottom right corner, and the fifth would put the left edge at a negative x if
  // the alignment were followed blindly.
  struct Case {
    UINT flags;
    int x, y;
  } cases[] = {{TPM_LEFTALIGN | TPM_TOPALIGN, 300, 300},
               {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 600, 600},
               {TPM_CENTERALIGN | TPM_VCENTERALIGN, 600, 600},
               {TPM_LEFTALIGN | TPM_TOPALIGN, sw - 5, sh - 5},
               {TPM_RIGHTALIGN, 3, 3}};
  for (const Case& c : cases) {
    RECT r{};
    // The popup window exists only while the loop runs, so its rectangle is taken in a step and
    // kept in r for the checks afterwards.
    Track({[&] { GetWindowRect(ShownPopup(), &r); }, [] { D::KeyPress(VK_ESCAPE); }}, c.flags | TPM_RETURNCMD, c.x,
          c.y);
    SCOPED_TRACE(c.flags);
    // Also catches a rectangle that was never filled in: the zeros from r{} would pass the four
    // bounds checks below.
    EXPECT_GT(r.right - r.left, 60);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, sw);
    EXPECT_LE(r.bottom, sh);
    // The corner case has the same flags, so x tells the two apart.
    if (c.flags == (TPM_LEFTALIGN | TPM_TOPALIGN) && c.x == 300) {
      EXPECT_EQ(r.left, 300);
      EXPECT_EQ(r.top, 300);
    }
    if (c.flags == (TPM_RIGHTALIGN | TPM_BOTTOMALIGN)) {
      EXPECT_EQ(r.right, 600);
      EXPECT_EQ(r.bottom, 600);
    }
    if (c.flags == (TPM_CENTERALIGN | TPM_VCENTERALIGN)) {
      // One pixel of tolerance, since a popup of odd width cannot be centred exactly and the
      // division rounds.
      EXPECT_NEAR((r.left + r.right) / 2, 600, 1);
    }
    // The right edge has to end at the point itself. Merely pushing the popup back onto the screen
    // would put it at sw instead.
    if (c.x == sw - 5) {
      EXPECT_EQ(r.right, sw - 5) << "flipped to the left of the point";
    }
  }
}

TEST_F(MenuTrackTest, EndMenuCancelModeAndSecondTrackEndTheLoop) {
  EXPECT_EQ(Track({[] { EndMenu(); }}), 0u);
  EXPECT_EQ(Track({[&] { SendMessageW(m_owner, WM_CANCELMODE, 0, 0); }}), 0u);
  // Starts as TRUE so that the check below fails if the step never runs.
  BOOL nested = TRUE;
  DWORD error = 0;
  Track({[&] {
    nested = TrackPopupMenu(m_menu, TPM_RETURNCMD, 0, 0, 0, m_owner, nullptr);
    // Read before EndMenu, which could change the last error. EndMenu then ends the outer loop,
    // which the refused nested call leaves running.
    error = GetLastError();
    EndMenu();
  }});
  EXPECT_FALSE(nested);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(0x9), 0, 0, 0, 0, m_owner, nullptr));
  EXPECT_FALSE(TrackPopupMenu(m_menu, 0, 0, 0, 0, nullptr, nullptr));
  // No menu is active any more, so there is nothing to end.
  EXPECT_FALSE(EndMenu());
}

TEST_F(MenuTrackTest, ItemsChangedInInitMenuPopupAreShownAndEmptyMenusEndAtOnce) {
  // Edits the menu while it is being opened, before its rows are laid out, so the popup shows the
  // changes. It returns false so that normal handling still follows.
  CurrentHandler() = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (h == m_owner && m == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(w) == m_menu) {
      EnableMenuItem(m_menu, 102, MF_ENABLED);
      AppendMenuW(m_menu, MF_STRING, 104, u"Added");
    }
    return false;
  };
  EXPECT_EQ(Track({ClickItem(m_menu, 2)}), 102u);
  // The handler appends once per run. The first run puts Added at position 5 and this one puts a
  // second at 6, so position 6 exists only from this run on.
  EXPECT_EQ(Track({ClickItem(m_menu, 6)}), 104u);
  CurrentHandler() = nullptr;
  HMENU empty = CreatePopupMenu();
  CMenuScript script({});
  EXPECT_EQ(TrackPopupMenu(empty, TPM_RETURNCMD, 10, 10, 0, m_owner, nullptr), 0);
  EXPECT_FALSE(CMenuScript::FellBack());
  DestroyMenu(empty);
}

TEST_F(MenuTrackTest, PopupIsPaintedWithMenuAndHighlightColours) {
  DWORD back = 0, hot = 0, grey = 0;
  Track({[&] {
          POINT p = ItemCentre(m_owner, m_menu, 0);
          D::MouseMove(p.x, p.y);
        },
         [&] {
           HWND popup = ShownPopup();
           RECT item{};
           GetMenuItemRect(m_owner, m_menu, 0, &item);
           // Near the right end and just below the top of the row, to stay clear of the label.
           POINT in{item.right - 4, item.top + 2};
           // GetMenuItemRect answers in screen coordinates, while the pixel is read relative to
           // the popup.
           ScreenToClient(popup, &in);
           hot = D::Pixel(popup, in.x, in.y);
           // Wrap is not under the pointer, so its row shows the plain menu background.
           GetMenuItemRect(m_owner, m_menu, 3, &item);
           POINT out{item.right - 4, item.top + 2};
           ScreenToClient(popup, &out);
           back = D::Pixel(popup, out.x, out.y);
           grey = D::Pixel(popup, 1, 1);
         },
         [] { D::KeyPress(VK_ESCAPE); }});
  // The pixel has red in bits 16 to 23, whereas a COLORREF keeps red in the lowest byte. For
  // example 0x00FF8000 becomes 0x000080FF; the top byte is dropped.
  auto rgb = [](DWORD c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
  EXPECT_EQ(rgb(hot), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(rgb(back), GetSysColor(COLOR_MENU));
  EXPECT_EQ(rgb(grey), GetSysColor(COLOR_MENU));
}

TEST_F(MenuTrackTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  HMENU m = CreatePopupMenu();
  // For an owner-drawn item the text argument is a plain value, not a pointer to a string. It
  // comes back as itemData.
  AppendMenuW(m, MF_OWNERDRAW, 501, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0xAB)));
  AppendMenuW(m, MF_OWNERDRAW, 502, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(0xCD)));
  std::vector<DRAWITEMSTRUCT> draws;
  int measured = 0;
  CurrentHandler() = [&](HWND h, UINT msg, WPARAM, LPARAM l, LRESULT* res) {
    if (h != m_owner) return false;
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
      EXPECT_EQ(mis->itemData, mis->itemID == 501 ? 0xABu : 0xCDu);
      mis->itemWidth = 150;
      mis->itemHeight = 30;
      ++measured;
      *res = TRUE;
      return true;
    }
    if (msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      // Copied because the structure belongs to the sender and is valid just during the message.
      // The hDC in the copy must not be used later.
      draws.push_back(*dis);
      HBRUSH b = CreateSolidBrush(dis->itemState & ODS_SELECTED ? RGB(255, 0, 0) : RGB(0, 0, 255));
      FillRect(dis->hDC, &dis->rcItem, b);
      DeleteObject(b);
      *res = TRUE;
      return true;
    }
    return false;
  };
  RECT item{};
  DWORD selected = 0, plain = 0;
  CMenuScript script({[&] {
                        // Stores the rectangle of item 502, which the two later steps reuse
                        // through the reference capture, so this step has to come first.
                        GetMenuItemRect(m_owner, m, 1, &item);
                        D::MouseMove(item.left + 5, item.top + 5);
                      },
                      [&] {
                        HWND popup = ShownPopup();
                        POINT a{item.left + 5, item.top + 5};
                        ScreenToClient(popup, &a);
                        selected = D::Pixel(popup, a.x, a.y);
                        // The rows are 30 high, so 30 pixels up from a point in row 1 is the same
                        // spot in row 0, which is not selected.
                        plain = D::Pixel(popup, a.x, a.y - 30);
                      },
                      [&] { D::Click(item.left + 5, item.top + 5); }});
  UINT r = static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD, 300, 300, 0, m_owner, nullptr));
  // Cleared before the checks, because the handler holds references to draws and measured and a
  // failing ASSERT leaves the test at once.
  CurrentHandler() = nullptr;
  EXPECT_EQ(r, 502u);
  EXPECT_EQ(measured, 2);
  EXPECT_EQ(item.bottom - item.top, 30);
  // A lower bound, as the menu may add its own margin to the 150 asked for.
  EXPECT_GE(item.right - item.left, 150);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].CtlType, static_cast<UINT>(ODT_MENU));
  // For menus hwndItem carries the menu handle, not a window.
  EXPECT_EQ(draws[0].hwndItem, reinterpret_cast<HWND>(m));
  bool sawSelected = false;
  for (auto& d : draws)
    if (d.itemID == 502 && (d.itemState & ODS_SELECTED)) sawSelected = true;
  EXPECT_TRUE(sawSelected);
  EXPECT_EQ(selected & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(plain & 0xFFFFFF, 0x0000FFu);
  DestroyMenu(m);
}

TEST_F(MenuTrackTest, MenuBarClickOpensItsPopupAndPostsTheChoice) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 701, u"&New");
  HMENU edit = CreatePopupMenu();
  AppendMenuW(edit, MF_STRING, 801, u"&Undo");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), u"&Edit");
  ASSERT_TRUE(SetMenu(m_owner, bar));
  D::PumpUntilIdle();
  RECT fileTitle{}, editTitle{};
  ASSERT_TRUE(GetMenuItemRect(m_owner, bar, 0, &fileTitle));
  ASSERT_TRUE(GetMenuItemRect(m_owner, bar, 1, &editTitle));
  EXPECT_EQ(fileTitle.bottom - fileTitle.top, 20);
  EXPECT_EQ(editTitle.left, fileTitle.right);
  CMessageLog::Get().Clear();
  // Open File, slide to Edit, choose Undo.
  CMenuScript script({[&] { D::MouseMove((editTitle.left + editTitle.right) / 2, editTitle.top + 5); },
                      [&] { EXPECT_NE(ShownPopup(), nullptr); },
                      [&] {
                        POINT p = ItemCentre(m_owner, edit, 0);
                        D::Click(p.x, p.y);
                      }});
  // The script is already in place, since handling this press enters the menu loop and the steps
  // run in there.
  D::MouseDown((fileTitle.left + fileTitle.right) / 2, fileTitle.top + 5);
  D::PumpUntilIdle(3000);  // the press runs the menu loop inside the default window procedure
  // Balances the press once the menu has ended, at a point outside the owner window.
  D::MouseUp(10, 10);
  D::PumpUntilIdle();
  EXPECT_FALSE(CMenuScript::FellBack());
  EXPECT_EQ(Commands(801), 1);
  // New sits first in File's popup just as Undo does in Edit's, so a zero here shows that the
  // slide really switched popups.
  EXPECT_EQ(Commands(701), 0);
  CLogged init{};
  ASSERT_TRUE(CMessageLog::Get().Find(m_owner, WM_INITMENU, &init));
  // WM_INITMENU names the bar, while the popups are announced through WM_INITMENUPOPUP: two of
  // them, File on the press and Edit after the slide.
  EXPECT_EQ(init.wParam, reinterpret_cast<WPARAM>(bar));
  EXPECT_EQ(CMessageLog::Get().Count(m_owner, WM_INITMENUPOPUP), 2);

  // The bar is painted in the menu-bar colour; the keyboard moves between its titles.
  std::vector<DWORD> px;
  int w, h;
  ASSERT_TRUE(D::ReadPixels(m_owner, false, px, w, h));
  RECT wr;
  GetWindowRect(m_owner, &wr);
  // Rows are w pixels wide and start at the window's top, hence the subtraction. The column 20
  // pixels from the right edge is past both titles.
  DWORD at = px[static_cast<size_t>(fileTitle.top + 2 - wr.top) * w + (w - 20)];
  EXPECT_EQ(RGB((at >> 16) & 0xFF, (at >> 8) & 0xFF, at & 0xFF), GetSysColor(COLOR_MENUBAR));
  // Resets the count, so the single 801 expected below comes from the keyboard run.
  CMessageLog::Get().Clear();
  {
    // Right moves from File to Edit and Return takes its first item, Undo.
    CMenuScript keys({[] { D::KeyPress(VK_RIGHT); }, [] { D::KeyPress(VK_RETURN); }});
    D::MouseDown((fileTitle.left + fileTitle.right) / 2, fileTitle.top + 5);
    D::PumpUntilIdle(3000);
    D::MouseUp(10, 10);
    D::PumpUntilIdle();
    EXPECT_FALSE(CMenuScript::FellBack());
  }
  EXPECT_EQ(Commands(801), 1);
  // Taken off the window first, because a window destroys the menu still attached to it.
  // DestroyMenu then frees the bar together with both popups.
  SetMenu(m_owner, nullptr);
  DestroyMenu(bar);
}

}  // namespace
