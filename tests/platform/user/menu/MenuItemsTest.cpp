// Menu objects: items by position and by command, states, item information, destruction,
// menus from templates and resources, menu bars and system menus.
#include <cstring>
#include <string>
#include <vector>

#include "MenuTestUtil.h"

namespace {

// GetMenuStringW returns the length without the terminator, and 0 for a missing item, which gives
// an empty string. Texts longer than 63 characters would be cut.
std::u16string ItemText(HMENU m, UINT item, UINT flags) {
  WCHAR buf[64];
  int n = GetMenuStringW(m, item, buf, 64, flags);
  return std::u16string(buf, static_cast<size_t>(n));
}

class MenuItemsTest : public UserTest {};

TEST_F(MenuItemsTest, ItemsByPositionAndCommandIncludingSubmenus) {
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(sub, MF_STRING, 201, u"&Deep"));
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(m, MF_STRING, 100, u"&Open\tCtrl+O"));
  ASSERT_TRUE(AppendMenuW(m, MF_SEPARATOR, 0, nullptr));
  // With MF_POPUP the id argument carries the submenu handle. From here the submenu belongs to the
  // menu and is destroyed along with it.
  ASSERT_TRUE(AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More"));
  // Taking position 1 pushes the separator to 2 and the popup to 3, the positions used in the rest
  // of the test.
  ASSERT_TRUE(InsertMenuW(m, 1, MF_BYPOSITION | MF_STRING | MF_GRAYED, 101, u"Save"));
  // By command: inserted before 201 inside the submenu.
  ASSERT_TRUE(InsertMenuW(m, 201, MF_BYCOMMAND | MF_STRING, 200, u"Shallow"));
  // A command that is found neither in the menu nor in its submenu gives no place to insert, so
  // nothing is added.
  EXPECT_FALSE(InsertMenuW(m, 999, MF_BYCOMMAND | MF_STRING, 300, u"Nowhere"));

  EXPECT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  EXPECT_EQ(GetMenuItemID(m, 0), 100u);
  EXPECT_EQ(GetMenuItemID(m, 1), 101u);
  EXPECT_EQ(GetMenuItemID(m, 3), static_cast<UINT>(-1));  // a popup
  EXPECT_EQ(GetMenuItemID(m, 9), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(m, 3), sub);
  EXPECT_EQ(GetSubMenu(m, 0), nullptr);
  EXPECT_EQ(ItemText(m, 0, MF_BYPOSITION), u"&Open\tCtrl+O");
  EXPECT_EQ(ItemText(m, 201, MF_BYCOMMAND), u"&Deep");
  EXPECT_EQ(ItemText(m, 200, MF_BYCOMMAND), u"Shallow");
  // A null buffer asks for the length: 5 characters for "&Open", 1 for the tab and 6 for "Ctrl+O"
  // make 12.
  EXPECT_EQ(GetMenuStringW(m, 100, nullptr, 0, MF_BYCOMMAND), 12);
  WCHAR small[4];
  // The size includes the terminator, so a buffer of 4 receives 3 characters.
  EXPECT_EQ(GetMenuStringW(m, 100, small, 4, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::u16string(small), u"&Op");

  EXPECT_EQ(GetMenuState(m, 101, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  // For a popup the state carries the submenu's item count in the second byte, here 2, above the
  // flags in the low byte.
  EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (2 << 8)));
  EXPECT_EQ(GetMenuState(m, 555, MF_BYCOMMAND), static_cast<UINT>(-1));

  // Check and enable return the previous state; a missing item gives -1.
  EXPECT_EQ(CheckMenuItem(m, 201, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(m, 201, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  // MF_BYCOMMAND is zero, so leaving it out still means a lookup by command.
  EXPECT_EQ(CheckMenuItem(m, 555, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(EnableMenuItem(m, 101, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  // The item is changed by position and read back by command 100 on the next line, so both ways
  // must reach the same item. MF_DISABLED alone does not gray it.
  EXPECT_EQ(EnableMenuItem(m, 0, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(m, 100, MF_BYCOMMAND), static_cast<UINT>(MF_DISABLED));
  EXPECT_EQ(EnableMenuItem(m, 555, MF_GRAYED), -1);

  // Modify keeps the place; a replaced submenu is destroyed.
  ASSERT_TRUE(ModifyMenuW(m, 3, MF_BYPOSITION | MF_STRING, 103, u"Plain"));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemID(m, 3), 103u);
  EXPECT_FALSE(ModifyMenuW(m, 777, MF_BYCOMMAND | MF_STRING, 1, u"x"));
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(IsMenu(m));
  EXPECT_FALSE(DestroyMenu(m));
}

TEST_F(MenuItemsTest, DestroyDeleteAndRemoveTreatSubmenusAsDocumented) {
  HMENU inner = CreatePopupMenu();
  AppendMenuW(inner, MF_STRING, 1, u"a");
  HMENU middle = CreatePopupMenu();
  AppendMenuW(middle, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"inner");
  HMENU top = CreateMenu();
  AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(middle), u"middle");
  HMENU kept = CreatePopupMenu();
  AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(kept), u"kept");
  HMENU dropped = CreatePopupMenu();
  AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(dropped), u"dropped");

  // Removing detaches the submenu but leaves it alive, so the test has to destroy it itself later.
  // The item behind it moves up to position 1, which is why the following delete uses the same
  // index.
  EXPECT_TRUE(RemoveMenu(top, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(kept));
  // Unlike removal, deletion destroys the submenu attached to the item.
  EXPECT_TRUE(DeleteMenu(top, 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(dropped));
  EXPECT_FALSE(DeleteMenu(top, 5, MF_BYPOSITION));
  // The error code has to be read straight after the failing call, before another call can replace
  // it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));

  // A menu holding itself (or sharing a submenu) is destroyed once, without looping.
  AppendMenuW(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(middle), u"loop");
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(IsMenu(middle));
  EXPECT_FALSE(IsMenu(inner));
  EXPECT_TRUE(DestroyMenu(kept));
  // Items cannot point at menus that do not exist.
  HMENU m = CreatePopupMenu();
  // The handle of inner went stale when top was destroyed, so the append is refused and the new
  // menu stays empty.
  EXPECT_FALSE(AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"gone"));
  EXPECT_EQ(GetMenuItemCount(m), 0);
  // -1 marks an invalid menu, which differs from the 0 of an empty one.
  EXPECT_EQ(GetMenuItemCount(inner), -1);
  DestroyMenu(m);
}

TEST_F(MenuItemsTest, ItemInformationRoundTrips) {
  HMENU m = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  // A writable array, because dwTypeData is a pointer to non-const characters even when the text
  // is only read.
  WCHAR text[] = u"&Export...";
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_FTYPE;
  mii.fType = MFT_RADIOCHECK;
  mii.fState = MFS_CHECKED | MFS_DEFAULT;
  mii.wID = 42;
  mii.dwItemData = 0x1234;
  mii.dwTypeData = text;
  ASSERT_TRUE(InsertMenuItemW(m, 0, TRUE, &mii));
  // The mask selects the fields that count. The type, state and data left over from the first item
  // are ignored here, so the second item is neither checked nor the default.
  mii.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_ID;
  mii.hSubMenu = sub;
  mii.wID = 43;
  ASSERT_TRUE(InsertMenuItemW(m, 0, TRUE, &mii));  // in front of the first

  MENUITEMINFOW out{};
  out.cbSize = sizeof(out);
  out.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_FTYPE | MIIM_SUBMENU;
  ASSERT_TRUE(GetMenuItemInfoW(m, 42, FALSE, &out));
  EXPECT_EQ(out.wID, 42u);
  EXPECT_EQ(out.fType, static_cast<UINT>(MFT_RADIOCHECK));
  EXPECT_EQ(out.fState, static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT));
  EXPECT_EQ(out.dwItemData, 0x1234u);
  EXPECT_EQ(out.hSubMenu, nullptr);
  // "&Export..." has 10 characters, counting the ampersand and the three dots.
  EXPECT_EQ(out.cch, 10u);  // no buffer: the length
  WCHAR buf[5];
  out.dwTypeData = buf;
  // On input cch is the buffer size with the terminator; on output it is the number of characters
  // copied, so 5 becomes 4.
  out.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(m, 1, TRUE, &out));
  EXPECT_EQ(std::u16string(buf), u"&Exp");
  EXPECT_EQ(out.cch, 4u);
  // cch is still 4 from the previous call, which stays within buf. A query reusing this record
  // must never find a cch larger than the buffer.
  ASSERT_TRUE(GetMenuItemInfoW(m, 0, TRUE, &out));
  EXPECT_EQ(out.hSubMenu, sub);
  // FALSE asks for the command of the default item, TRUE for its position. Item 42 was pushed to
  // position 1 by the second insert.
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 42u);
  EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 1u);
  // A menu has one default item at most, so setting position 0 takes the mark away from item 42.
  EXPECT_TRUE(SetMenuDefaultItem(m, 0, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 0u);
  EXPECT_FALSE(GetMenuState(m, 42, MF_BYCOMMAND) & MF_DEFAULT);

  // A wrong record size and a submenu that is no menu are refused.
  out.cbSize = 12;
  EXPECT_FALSE(GetMenuItemInfoW(m, 0, TRUE, &out));
  MENUITEMINFOW bad{};
  bad.cbSize = sizeof(bad);
  bad.fMask = MIIM_SUBMENU;
  // This value is not a menu handle, so setting it as a submenu must fail.
  bad.hSubMenu = reinterpret_cast<HMENU>(0x5);
  EXPECT_FALSE(SetMenuItemInfoW(m, 0, TRUE, &bad));
  DestroyMenu(m);
}

TEST_F(MenuItemsTest, RadioItemsCheckOneOfARange) {
  HMENU m = CreatePopupMenu();
  // All four items start out checked, so the test can see which marks the radio call clears and
  // which it leaves.
  for (UINT id = 10; id < 14; ++id) AppendMenuW(m, MF_STRING | MF_CHECKED, id, u"r");
  EXPECT_TRUE(CheckMenuRadioItem(m, 10, 12, 11, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(m, 10, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(m, 11, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(m, 12, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(m, 13, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));  // outside the range
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_FTYPE;
  GetMenuItemInfoW(m, 11, FALSE, &mii);
  // The chosen item also gets the radio type, which changes its mark from a tick to a bullet.
  EXPECT_TRUE(mii.fType & MFT_RADIOCHECK);
  // By position, 3 is the item with id 13, so the mark moves there and item 11 loses it.
  EXPECT_TRUE(CheckMenuRadioItem(m, 0, 3, 3, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(m, 11, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // The menu has positions 0 to 3, so a range ending at 9 is refused.
  EXPECT_FALSE(CheckMenuRadioItem(m, 0, 9, 3, MF_BYPOSITION));
  DestroyMenu(m);
}

TEST_F(MenuItemsTest, ScrollBarMenusOfUser32Load) {
  HMODULE user32 = LoadLibraryW(u"user32.dll");
  if (!user32) {
    // The window manager registers the module when its classes are first needed.
    HWND w = Top();
    ASSERT_NE(w, nullptr);
    // The window created above should have brought the module in, so a plain lookup of the loaded
    // module is enough.
    user32 = GetModuleHandleW(u"user32.dll");
  }
  ASSERT_NE(user32, nullptr);
  struct Case {
    WORD id;
    std::vector<std::u16string> texts;
  } cases[] = {
      {64, {u"Scroll Here", u"", u"Left Edge", u"Right Edge", u"", u"Page Left", u"Page Right", u"", u"Scroll Left",
            u"Scroll Right"}},
      {80, {u"Scroll Here", u"", u"Top", u"Bottom", u"", u"Page Up", u"Page Down", u"", u"Scroll Up",
            u"Scroll Down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HMENU m = LoadMenuW(user32, MAKEINTRESOURCEW(c.id));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemCount(m), 1);
    // The loaded menu is a bar with one entry; the commands are in the popup below it.
    HMENU popup = GetSubMenu(m, 0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup), 10);
    // An id of 0 stands for a separator. The text comparison is skipped for those rows, while the
    // id and the separator flag are checked for all ten.
    const UINT ids[] = {4100, 0, 4102, 4103, 0, 4098, 4099, 0, 4096, 4097};
    for (int i = 0; i < 10; ++i) {
      if (ids[i]) {
        EXPECT_EQ(ItemText(popup, i, MF_BYPOSITION), c.texts[static_cast<size_t>(i)]) << i;
      }
      EXPECT_EQ(GetMenuItemID(popup, i), ids[i]) << i;
      EXPECT_EQ((GetMenuState(popup, i, MF_BYPOSITION) & MF_SEPARATOR) != 0, ids[i] == 0) << i;
    }
    DestroyMenu(m);
  }
  EXPECT_EQ(LoadMenuW(user32, MAKEINTRESOURCEW(65)), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(64), RT_MENU), nullptr);  // not the program's
}

// A MENUEX template written by hand: a popup with a checked item and a separator.
std::vector<BYTE> MenuExTemplate() {
  std::vector<BYTE> t;
  // Writes the low byte first, as the template format requires; w32 builds on it with the low word
  // first.
  auto w16 = [&](WORD v) { t.push_back(static_cast<BYTE>(v)); t.push_back(static_cast<BYTE>(v >> 8)); };
  auto w32 = [&](DWORD v) { w16(static_cast<WORD>(v)); w16(static_cast<WORD>(v >> 16)); };
  auto text = [&](const char16_t* s) { for (; *s; ++s) w16(*s); w16(0); };
  // Each item of an extended template starts on a 4-byte boundary. The padding is counted from the
  // start of the vector, which is also the start of the template.
  auto align = [&] { while (t.size() % 4) t.push_back(0); };
  w16(1);
  // The offset counts from the end of this field: 4 bytes skip the help id that follows and lead
  // to the first item.
  w16(4);
  w32(0);
  // In the flag word 0x81, 0x80 marks the last item of its level and 0x01 says that a submenu
  // follows. A popup has an extra help id after its padded text, hence the final w32(0). The comma
  // operator keeps the writes in order from left to right.
  w32(MFT_STRING), w32(0), w32(0), w16(0x81), text(u"&Edit"), align(), w32(0);  // last top item, a popup
  w32(MFT_STRING), w32(MFS_CHECKED), w32(40), w16(0), text(u"Copy"), align();
  w32(MFT_SEPARATOR), w32(0), w32(0), w16(0), text(u""), align();
  // 0x80 without 0x01 ends the popup's item list. Without it a loader would read on past the end
  // of the vector.
  w32(MFT_STRING), w32(MFS_GRAYED), w32(41), w16(0x80), text(u"Paste"), align();
  return t;
}

TEST_F(MenuItemsTest, IndirectTemplatesAndBrokenOnes) {
  std::vector<BYTE> t = MenuExTemplate();
  HMENU m = LoadMenuIndirectW(t.data());
  ASSERT_NE(m, nullptr);
  HMENU edit = GetSubMenu(m, 0);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetMenuItemCount(edit), 3);
  EXPECT_EQ(GetMenuState(edit, 40, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(edit, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  // MFS_GRAYED consists of both the gray and the disabled bit, so the state shows the two flags
  // together.
  EXPECT_EQ(GetMenuState(edit, 41, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_DISABLED));
  DestroyMenu(m);
  // The first word is the template version. Only 0 and 1 are defined, so 7 is rejected before any
  // item is read.
  BYTE bad[] = {7, 0, 0, 0};
  EXPECT_EQ(LoadMenuIndirectW(bad), nullptr);
  EXPECT_EQ(LoadMenuIndirectW(nullptr), nullptr);
}

TEST_F(MenuItemsTest, MenuBarTakesTwentyPixelsOfTopLevelWindowsOnly) {
  HWND w = Top(100, 100, 300, 200);
  RECT before, after;
  GetClientRect(w, &before);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, u"&File");
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  GetClientRect(w, &after);
  // The bar is taken out of the client area: the window keeps its size and the client height
  // shrinks by the bar's 20 pixels.
  EXPECT_EQ(before.bottom - after.bottom, 20);
  EXPECT_TRUE(DrawMenuBar(w));
  HWND child = Child(w, 0, 0, 10, 10);
  // A child window has a control id where a top-level window has its menu, so it cannot take a
  // menu bar.
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CHILD_WINDOW_MENU));
  // Setting no menu detaches the bar without destroying it, so the client area regains its full
  // height and the same handle can be set again below.
  ASSERT_TRUE(SetMenu(w, nullptr));
  GetClientRect(w, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  // A menu bar still set when the window goes is destroyed with it.
  ASSERT_TRUE(SetMenu(w, bar));
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(MenuItemsTest, SystemMenuIsOneCopyPerWindowUntilReverted) {
  HWND w = Top();
  HMENU sys = GetSystemMenu(w, FALSE);
  ASSERT_NE(sys, nullptr);
  // The first call made the window's own copy; a second call must return that copy and not make
  // another.
  EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
  // The count includes separators. SC_CLOSE is the last item, at position 6, and also the default
  // one.
  EXPECT_EQ(GetMenuItemCount(sys), 7);
  EXPECT_EQ(GetMenuItemID(sys, 6), static_cast<UINT>(SC_CLOSE));
  EXPECT_EQ(GetMenuDefaultItem(sys, FALSE, 0), static_cast<UINT>(SC_CLOSE));
  // TRUE throws the window's copy away and returns null, so handles obtained earlier become
  // invalid and must not be kept across a revert.
  EXPECT_EQ(GetSystemMenu(w, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sys));
  EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
}

}  // namespace
