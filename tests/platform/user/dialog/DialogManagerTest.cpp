// Dialogs from templates, DefDlgProcW, keyboard navigation and the dialog-item helpers.
#include "DialogTestUtil.h"

namespace {

// Creates modeless dialogs from a template resource or from templates built in memory, drives them
// with keys and messages, and compares the result with the log of messages their windows received.
// TemplateDialogTest supplies the resource dialog, and NavigationTest shows it and empties the log
// so that a test starts with the focus in the first edit. Because the log keeps growing, tests
// clear it before the step whose commands they count. Expected pixel sizes are worked out
// separately from the font, so they hold at other screen resolutions too.
const WORD IDD_TEMPLATE = 200;
// These must match the ids in the template resource. IDC_LOW and IDC_HIGH are neighbours because
// CheckRadioButton takes a first and a last id.
const int IDC_NAMELABEL = 201, IDC_NAME = 202, IDC_APPLY = 203, IDC_LOW = 210, IDC_HIGH = 211, IDC_KEYS = 220;

// Computes the base units the dialog manager should get from a font: average letter width and text
// height. A horizontal dialog unit is a quarter of the width, a vertical one an eighth of the
// height.
SIZE ExpectedBaseUnits(int pointSize, const char16_t* face) {
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  // A negative height asks for character height without internal leading. For 8 points at 96 dpi
  // it is -MulDiv(8, 96, 72) = -11.
  lf.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  // The copy leaves out the terminator, which the zeroed lf supplies as long as the name is
  // shorter than lfFaceName.
  std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE sz{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &sz);
  // The font must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  // Rounds the average over 52 letters to the nearest pixel: an extent of 338 gives 338 / 26 = 13,
  // then (13 + 1) / 2 = 7, for a true average of 6.5.
  return SIZE{(sz.cx / 26 + 1) / 2, tm.tmHeight};
}

// The zeroed buffer makes the result an empty string when the call writes nothing, as with a null
// window.
UString ClassOf(HWND h) {
  char16_t buf[64] = {};
  GetClassNameW(h, buf, 64);
  return buf;
}

HWND Item(HWND hDlg, int id) { return GetDlgItem(hDlg, id); }

class TemplateDialogTest : public DialogTest {
 protected:
  // Passes 77 as the creation parameter, which the first test expects back as the lParam of
  // WM_INITDIALOG.
  HWND Create(HWND owner) {
    HWND h = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_TEMPLATE), owner, LoggingDlgProc, 77);
    return Keep(h);
  }
};

TEST_F(TemplateDialogTest, TemplateSizesFontControlsAndFirstFocus) {
  HWND owner = Owner();
  HWND hDlg = Create(owner);
  ASSERT_NE(hDlg, nullptr);
  EXPECT_EQ(ClassOf(hDlg), UString(u"#32770"));
  EXPECT_EQ(GetWindow(hDlg, GW_OWNER), owner);

  // Dialog units through the template font's base units.
  SIZE base = ExpectedBaseUnits(8, u"MS Shell Dlg");
  EXPECT_EQ(LOWORD(GetDialogBaseUnits()) > 0, true);
  RECT client;
  GetClientRect(hDlg, &client);
  // The template is 200 by 100 units. With base units of 6 by 13 that is 300 by 163 pixels, since
  // MulDiv rounds 162.5 up.
  EXPECT_EQ(client.right, MulDiv(200, base.cx, 4));
  EXPECT_EQ(client.bottom, MulDiv(100, base.cy, 8));
  // The name edit's place in the template, in dialog units: 100 wide and 12 high at (50, 5).
  // MapDialogRect turns it into pixels in place.
  RECT du{50, 5, 150, 17};
  ASSERT_TRUE(MapDialogRect(hDlg, &du));
  RECT edit;
  GetWindowRect(Item(hDlg, IDC_NAME), &edit);
  // Treats the RECT as two points and converts them from screen to dialog client coordinates, the
  // system that MapDialogRect's result uses.
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&edit), 2);
  EXPECT_EQ(edit.left, du.left);
  EXPECT_EQ(edit.top, du.top);
  EXPECT_EQ(edit.right - edit.left, du.right - du.left);
  EXPECT_EQ(edit.bottom - edit.top, du.bottom - du.top);
  // Placed from the owner's client origin.
  POINT origin{0, 0};
  ClientToScreen(owner, &origin);
  RECT win;
  GetWindowRect(hDlg, &win);
  // The template puts the dialog at (10, 20) units, so the offset scales with the font like the
  // sizes do.
  EXPECT_EQ(win.left, origin.x + MulDiv(10, base.cx, 4));
  EXPECT_EQ(win.top, origin.y + MulDiv(20, base.cy, 8));

  // Controls in template order with their ids, classes and texts; each got the dialog's font.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hDlg, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  const struct {
    int id;
    const char16_t* cls;
    const char16_t* text;
  } expected[] = {{IDC_NAMELABEL, u"DlgTestStatic", u"&Name:"}, {IDC_NAME, u"DlgTestEdit", u""},
                  {IDC_APPLY, u"DlgTestButton", u"&Apply"},     {IDOK, u"DlgTestButton", u"OK"},
                  {IDCANCEL, u"DlgTestButton", u"Cancel"},      {IDC_LOW, u"DlgTestButton", u"&Low"},
                  {IDC_HIGH, u"DlgTestButton", u"&High"},       {IDC_KEYS, u"DlgTestKeys", u"Keys"}};
  // Walks the children in sibling order, which is also the tab order, so a control out of place
  // fails here before the keyboard tests depend on it.
  HWND child = GetWindow(hDlg, GW_CHILD);
  for (auto& e : expected) {
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), e.id);
    EXPECT_EQ(ClassOf(child), UString(e.cls));
    char16_t text[32] = {};
    GetWindowTextW(child, text, 32);
    EXPECT_EQ(UString(text), UString(e.text));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)), font);
    // The template does not have to ask for this style; the dialog manager adds it to the controls
    // it creates.
    EXPECT_TRUE(GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
    child = GetWindow(child, GW_HWNDNEXT);
  }

  // WM_SETFONT to the dialog came before WM_INITDIALOG, which carried the parameter and the first
  // tab stop; answering TRUE gave that edit the focus with its text selected.
  std::vector<UINT> order;
  CDlgEvent init{};
  // The log also holds messages of the controls, so it is filtered down to the dialog's own.
  for (auto& e : DlgEvents())
    if (e.hwnd == hDlg) {
      order.push_back(e.msg);
      if (e.msg == WM_INITDIALOG) init = e;
    }
  // Stops the test before order[0] and order[1] are read from too short a list.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[0], (UINT)WM_SETFONT);
  EXPECT_EQ(order[1], (UINT)WM_INITDIALOG);
  EXPECT_EQ(init.lParam, 77);
  EXPECT_EQ(reinterpret_cast<HWND>(init.wParam), Item(hDlg, IDC_NAME));
  EXPECT_EQ(GetFocus(), Item(hDlg, IDC_NAME));
  EXPECT_EQ(CountEvents(Item(hDlg, IDC_NAME), EM_SETSEL), 1);
  // The template's BS_DEFPUSHBUTTON is the default id.
  EXPECT_EQ(SendMessageW(hDlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  EXPECT_FALSE(IsWindowVisible(hDlg));  // the template has no WS_VISIBLE
}

TEST_F(TemplateDialogTest, InitDialogAnsweringFalseKeepsItsOwnFocus) {
  // Must be set before Create, because WM_INITDIALOG is sent while the dialog is being created.
  // FALSE tells the dialog manager to leave the focus alone and not to select the edit's text.
  InitResult() = FALSE;
  HWND hDlg = Create(nullptr);
  ASSERT_NE(hDlg, nullptr);
  EXPECT_NE(GetFocus(), Item(hDlg, IDC_NAME));
  EXPECT_EQ(CountEvents(Item(hDlg, IDC_NAME), EM_SETSEL), 0);
}

TEST_F(TemplateDialogTest, HugeSizesFailTheDialogAndNothingElse) {
  // The first three cases are too large in dialog units: with a base width of 6, 32767 units are
  // about 49150 pixels. The last two have modest sizes but huge fonts; 2000 points at 96 dpi is
  // about 2667 pixels, so 300 units of height come to roughly 100000.
  struct Case {
    short cx, cy;
    WORD pointSize;
  } cases[] = {{32767, 32767, 8}, {32767, 20, 8}, {5000, 5000, 8}, {400, 300, 2000}, {400, 300, 0xFFFF}};
  for (const Case& c : cases) {
    CDialogTemplate t(DS_SETFONT | WS_POPUP, 0, 0, c.cx, c.cy, u"", c.pointSize);
    t.Control(0x0082, u"Label", 12, 0, 0, 0, 40, 10);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, LoggingDlgProc, 0), nullptr) << c.pointSize;
  }
  // Plain windows: creation beyond the largest surface fails; a later resize keeps the window.
  EXPECT_EQ(CreateWindowExW(0, u"DlgTestStatic", u"", WS_POPUP, 0, 0, 100000, 100000, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  // Read straight after the failed creation, before another call can replace the error code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HWND w = CreateWindowExW(0, u"DlgTestStatic", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 100000, 10, SWP_NOZORDER));
  // Forces a paint at the oversized width, and the DestroyWindow below confirms that the window is
  // still valid afterwards.
  UpdateWindow(w);
  EXPECT_TRUE(DestroyWindow(w));
  // The dialog of a sane template still comes up.
  CDialogTemplate fine(DS_SETFONT | WS_POPUP, 0, 0, 100, 40);
  EXPECT_NE(Keep(CreateDialogIndirectParamW(nullptr, fine.Get(), nullptr, LoggingDlgProc, 0)), nullptr);
}

TEST_F(TemplateDialogTest, OrdinalClassesAndFailedControls) {
  WNDCLASSW wc;
  // The contents of wc don't matter; the calls just make sure that both standard classes are there
  // before a template names them by ordinal.
  ASSERT_TRUE(GetClassInfoW(nullptr, u"Button", &wc) && GetClassInfoW(nullptr, u"Static", &wc));
  CDialogTemplate t(DS_SETFONT | WS_POPUP, 0, 0, 100, 40);
  // Templates may name standard classes by number: 0x0080 is Button and 0x0082 is Static.
  t.Control(0x0080, u"Push", 11, BS_PUSHBUTTON, 0, 0, 40, 14).Control(0x0082, u"Label", 12, 0, 0, 20, 40, 10);
  HWND hDlg = Keep(CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, LoggingDlgProc, 0));
  ASSERT_NE(hDlg, nullptr);
  // Window class names are not case sensitive, so the comparison ignores case.
  EXPECT_TRUE(SameNoCase(ClassOf(Item(hDlg, 11)), u"Button"));
  EXPECT_TRUE(SameNoCase(ClassOf(Item(hDlg, 12)), u"Static"));

  // A control of an unknown class fails the dialog unless DS_NOFAILCREATE.
  CDialogTemplate bad(WS_POPUP, 0, 0, 100, 40);
  // The unknown class comes first and a valid control second, so the tolerant variant below also
  // shows that creation goes on after the failure.
  bad.Control(u"NoSuchClass", u"", 13, 0, 0, 0, 10, 10).Control(u"DlgTestStatic", u"", 14, 0, 0, 0, 10, 10);
  EXPECT_EQ(CreateDialogIndirectParamW(nullptr, bad.Get(), nullptr, LoggingDlgProc, 0), nullptr);
  CDialogTemplate tolerant(WS_POPUP | DS_NOFAILCREATE, 0, 0, 100, 40);
  tolerant.Control(u"NoSuchClass", u"", 13, 0, 0, 0, 10, 10).Control(u"DlgTestStatic", u"", 14, 0, 0, 0, 10, 10);
  HWND ok = Keep(CreateDialogIndirectParamW(nullptr, tolerant.Get(), nullptr, LoggingDlgProc, 0));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(Item(ok, 13), nullptr);
  EXPECT_NE(Item(ok, 14), nullptr);
}

TEST_F(DialogTest, TemplateMenuBar) {
  HWND hDlg = Keep(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(301), nullptr, LoggingDlgProc, 0));
  ASSERT_NE(hDlg, nullptr);
  HMENU menu = GetMenu(hDlg);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  SIZE base = ExpectedBaseUnits(8, u"MS Shell Dlg");
  RECT client;
  GetClientRect(hDlg, &client);
  EXPECT_EQ(client.bottom, MulDiv(60, base.cy, 8));  // the bar comes on top of the template's size
}

TEST_F(DialogTest, StylesCenterAndBackground) {
  // DS_CENTER centres in the work area; DS_CONTROL drops the caption and makes a control parent;
  // DS_MODALFRAME gives the modal frame.
  CDialogTemplate t(DS_CENTER | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 120, 60, u"Centre");
  HWND hDlg = Keep(CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, LoggingDlgProc, 0));
  ASSERT_NE(hDlg, nullptr);
  EXPECT_TRUE(IsWindowVisible(hDlg));
  EXPECT_TRUE(GetWindowLongW(hDlg, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  RECT rc;
  GetWindowRect(hDlg, &rc);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromWindow(hDlg, MONITOR_DEFAULTTOPRIMARY), &mi);
  // One pixel of tolerance covers the integer halving when the dialog and the work area differ in
  // parity.
  EXPECT_NEAR((rc.left + rc.right) / 2, (mi.rcWork.left + mi.rcWork.right) / 2, 1);
  EXPECT_NEAR((rc.top + rc.bottom) / 2, (mi.rcWork.top + mi.rcWork.bottom) / 2, 1);
  // Painted with COLOR_BTNFACE through WM_CTLCOLORDLG.
  UpdateWindow(hDlg);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  DWORD px = CUserTestDriver::Pixel(hDlg, 10, 10) & 0xFFFFFF;
  // COLORREF keeps red in the low byte while the pixel has it in the high one, so the channels are
  // swapped before comparing.
  EXPECT_EQ(px, (DWORD)((GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face)));

  CDialogTemplate c(DS_CONTROL | WS_CHILD | WS_CAPTION | WS_SYSMENU, 5, 5, 50, 20);
  // Not passed to Keep: as a child window it is destroyed together with hDlg.
  HWND inner = CreateDialogIndirectParamW(nullptr, c.Get(), hDlg, LoggingDlgProc, 0);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(GetParent(inner), hDlg);
  // WS_CAPTION combines two style bits, and the test requires both to be gone.
  EXPECT_FALSE(GetWindowLongW(inner, GWL_STYLE) & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongW(inner, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

// ---- keyboard ----

class NavigationTest : public TemplateDialogTest {
 protected:
  // The template has no WS_VISIBLE, and hidden controls are skipped in navigation, so the dialog
  // is shown first. Clearing the log last keeps creation messages out of the tests' counts.
  void SetUp() override {
    TemplateDialogTest::SetUp();
    m_dlg = Create(nullptr);
    ASSERT_NE(m_dlg, nullptr);
    ShowWindow(m_dlg, SW_SHOW);
    Pump(m_dlg);
    DlgEvents().clear();
  }
  int FocusId() { return GetDlgCtrlID(GetFocus()); }
  // Asks the button itself how it is drawn. This is separate from DM_GETDEFID: the default look
  // follows the focus among push buttons, while the dialog's default id stays the same.
  bool LooksDefault(int id) { return (SendMessageW(Item(m_dlg, id), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0; }
  HWND m_dlg = nullptr;
};

TEST_F(NavigationTest, TabCyclesTabStopsAndMovesTheDefaultLook) {
  ASSERT_EQ(FocusId(), IDC_NAME);
  // Tab stops in order; the radio group is entered at its first button while none is checked.
  const int forward[] = {IDC_APPLY, IDOK, IDCANCEL, IDC_LOW, IDC_KEYS};
  // IDC_HIGH is missing from the list because Tab enters the radio group at one button and then
  // leaves the group.
  for (int id : forward) {
    Key(m_dlg, VK_TAB);
    EXPECT_EQ(FocusId(), id);
    if (id == IDC_APPLY) {
      EXPECT_TRUE(LooksDefault(IDC_APPLY));  // a focused push button looks default
      EXPECT_FALSE(LooksDefault(IDOK));
    }
    if (id == IDC_LOW) {
      EXPECT_TRUE(LooksDefault(IDOK));  // back to the dialog's default button
      EXPECT_FALSE(LooksDefault(IDCANCEL));
    }
  }
  // DLGC_WANTALLKEYS keeps the Tab: the control gets it.
  Key(m_dlg, VK_TAB);
  EXPECT_EQ(FocusId(), IDC_KEYS);
  EXPECT_EQ(CountEvents(Item(m_dlg, IDC_KEYS), WM_KEYDOWN), 1);
  // Shift+Tab goes back and wraps; Tab from outside a radio group enters it at its checked button;
  // disabled and hidden controls are skipped.
  CheckRadioButton(m_dlg, IDC_LOW, IDC_HIGH, IDC_HIGH);
  // With Cancel disabled, the step back from IDC_LOW further down must land on IDOK.
  EnableWindow(Item(m_dlg, IDCANCEL), FALSE);
  SetFocus(Item(m_dlg, IDC_APPLY));
  Key(m_dlg, VK_TAB, VK_SHIFT);
  EXPECT_EQ(FocusId(), IDC_NAME);
  // The name edit is the first tab stop, so going back from it wraps round to the last one.
  Key(m_dlg, VK_TAB, VK_SHIFT);
  EXPECT_EQ(FocusId(), IDC_KEYS);
  SendMessageW(m_dlg, WM_NEXTDLGCTL, 1, 0);  // the control keeps Tab keys: step by message
  EXPECT_EQ(FocusId(), IDC_HIGH);
  // Inside the group, Shift+Tab goes to the previous button, not straight out; the checked button
  // matters just on entry.
  Key(m_dlg, VK_TAB, VK_SHIFT);
  EXPECT_EQ(FocusId(), IDC_LOW);
  Key(m_dlg, VK_TAB, VK_SHIFT);
  EXPECT_EQ(FocusId(), IDOK);
  ShowWindow(Item(m_dlg, IDC_APPLY), SW_HIDE);
  Key(m_dlg, VK_TAB, VK_SHIFT);
  EXPECT_EQ(FocusId(), IDC_NAME);
  // With no starting control the search gives the first tab stop going forward and the last one
  // going back.
  EXPECT_EQ(GetNextDlgTabItem(m_dlg, nullptr, FALSE), Item(m_dlg, IDC_NAME));
  EXPECT_EQ(GetNextDlgTabItem(m_dlg, nullptr, TRUE), Item(m_dlg, IDC_KEYS));
}

TEST_F(NavigationTest, NestedControlParentsAreTabbedThrough) {
  // The panel has no WS_TABSTOP and takes no focus itself; WS_EX_CONTROLPARENT makes the search go
  // into its children.
  HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, u"DlgTestStatic", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                               m_dlg, (HMENU)300, nullptr, nullptr);
  HWND a = CreateWindowExW(0, u"DlgTestEdit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, panel,
                           (HMENU)301, nullptr, nullptr);
  HWND b = CreateWindowExW(0, u"DlgTestEdit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 10, panel,
                           (HMENU)302, nullptr, nullptr);
  // Tab order follows sibling order, so the bottom place puts the panel after IDC_KEYS. The next
  // call does the same for b, behind a; the flags leave position, size and activation alone.
  SetWindowPos(panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetFocus(Item(m_dlg, IDC_KEYS));
  // Sent as a message because IDC_KEYS would keep a real Tab key. A wParam of 0 means the next
  // control.
  SendMessageW(m_dlg, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(CountEvents(a, EM_SETSEL), 1);  // selected on tab-in
  SendMessageW(m_dlg, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(GetFocus(), b);
  SendMessageW(m_dlg, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(FocusId(), IDC_NAME);  // wrapped
  EXPECT_EQ(GetNextDlgTabItem(m_dlg, b, TRUE), a);
}

TEST_F(NavigationTest, ArrowsMoveInsideGroupsAndCheckRadios) {
  SetFocus(Item(m_dlg, IDC_LOW));
  Key(m_dlg, VK_DOWN);
  EXPECT_EQ(FocusId(), IDC_HIGH);
  EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_HIGH), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_LOW), (UINT)BST_UNCHECKED);
  // Arriving with the arrow clicks the radio button, so the owner hears exactly one command, from
  // the button moved to.
  EXPECT_EQ(Commands(m_dlg), std::vector<int>{IDC_HIGH});
  Key(m_dlg, VK_DOWN);  // wraps inside the group, never to the next group
  EXPECT_EQ(FocusId(), IDC_LOW);
  Key(m_dlg, VK_UP);
  EXPECT_EQ(FocusId(), IDC_HIGH);
  // Among push buttons the arrows move too (Apply starts their group).
  SetFocus(Item(m_dlg, IDOK));
  Key(m_dlg, VK_RIGHT);
  EXPECT_EQ(FocusId(), IDCANCEL);
  // Cancel is the last button before the radio group starts, so the arrow wraps back to Apply.
  Key(m_dlg, VK_RIGHT);
  EXPECT_EQ(FocusId(), IDC_APPLY);
  // An edit keeps its arrows.
  SetFocus(Item(m_dlg, IDC_NAME));
  Key(m_dlg, VK_DOWN);
  EXPECT_EQ(FocusId(), IDC_NAME);
  // The helper wraps the same way as the keys: next after the last radio button is the first, and
  // previous before Apply is Cancel.
  EXPECT_EQ(GetNextDlgGroupItem(m_dlg, Item(m_dlg, IDC_HIGH), FALSE), Item(m_dlg, IDC_LOW));
  EXPECT_EQ(GetNextDlgGroupItem(m_dlg, Item(m_dlg, IDC_APPLY), TRUE), Item(m_dlg, IDCANCEL));
}

TEST_F(NavigationTest, EnterAndEscape) {
  struct {
    int focus;       // control with the focus
    UINT defId;      // DM_SETDEFID, 0 to keep the template's
    bool disableDef; // the default button disabled
    UINT key;
    std::vector<int> commands;
  } cases[] = {
      {IDC_NAME, 0, false, VK_RETURN, {IDOK}},          // the template's default button
      {IDC_NAME, IDC_APPLY, false, VK_RETURN, {IDC_APPLY}},  // DM_SETDEFID
      {IDCANCEL, 0, false, VK_RETURN, {IDCANCEL}},      // a focused push button is pressed
      {IDC_NAME, 0, true, VK_RETURN, {}},               // disabled default: nothing
      {IDC_KEYS, 0, false, VK_RETURN, {}},              // DLGC_WANTALLKEYS keeps Enter
      {IDC_NAME, 0, false, VK_ESCAPE, {IDCANCEL}},
      {IDC_APPLY, 0, false, VK_ESCAPE, {IDCANCEL}},
  };
  for (auto& c : cases) {
    // Sent in every case, with IDOK for 0, so a default id set by an earlier case does not carry
    // over.
    SendMessageW(m_dlg, DM_SETDEFID, c.defId ? c.defId : IDOK, 0);
    EnableWindow(Item(m_dlg, c.defId ? c.defId : IDOK), !c.disableDef);
    SetFocus(Item(m_dlg, c.focus));
    // Cleared after the setup calls, so that the comparison sees just what the key caused.
    DlgEvents().clear();
    Key(m_dlg, c.key);
    EXPECT_EQ(Commands(m_dlg), c.commands) << "focus " << c.focus << " key " << c.key;
    // Undoes a disabled default button before the next case.
    EnableWindow(Item(m_dlg, c.defId ? c.defId : IDOK), TRUE);
  }
  // With no default id at all, Enter sends IDOK.
  CDialogTemplate t(WS_POPUP | WS_VISIBLE, 0, 0, 50, 20);
  t.Control(u"DlgTestEdit", u"", 5, WS_TABSTOP, 0, 0, 20, 10);
  HWND plain = Keep(CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, LoggingDlgProc, 0));
  ASSERT_NE(plain, nullptr);
  // Zero means that not even the DC_HASDEFID flag is set, yet Enter still produces a command
  // below.
  EXPECT_EQ(SendMessageW(plain, DM_GETDEFID, 0, 0), 0);
  DlgEvents().clear();
  Key(plain, VK_RETURN);
  EXPECT_EQ(Commands(plain), std::vector<int>{IDOK});
}

TEST_F(NavigationTest, Mnemonics) {
  SetFocus(Item(m_dlg, IDOK));
  Key(m_dlg, 'A', VK_MENU);  // Alt+A presses Apply
  EXPECT_EQ(Commands(m_dlg), std::vector<int>{IDC_APPLY});
  DlgEvents().clear();
  Key(m_dlg, 'A');  // a plain letter works while the focus control wants no characters
  EXPECT_EQ(Commands(m_dlg), std::vector<int>{IDC_APPLY});
  DlgEvents().clear();
  SetFocus(Item(m_dlg, IDC_NAME));
  Key(m_dlg, 'A');  // the edit wants characters: it gets the letter
  // No command here means that the letter was not taken as Apply's mnemonic.
  EXPECT_TRUE(Commands(m_dlg).empty());
  EXPECT_EQ(CountEvents(Item(m_dlg, IDC_NAME), WM_CHAR), 1);
  SetFocus(Item(m_dlg, IDOK));
  Key(m_dlg, 'N', VK_MENU);  // a static's mnemonic goes to the control after it
  EXPECT_EQ(FocusId(), IDC_NAME);
  Key(m_dlg, 'H', VK_MENU);  // a radio button gets the focus and is clicked
  EXPECT_EQ(FocusId(), IDC_HIGH);
  EXPECT_EQ(IsDlgButtonChecked(m_dlg, IDC_HIGH), (UINT)BST_CHECKED);
}

TEST_F(NavigationTest, FocusComesBackOnActivation) {
  SetFocus(Item(m_dlg, IDCANCEL));
  HWND other = Owner();
  // Deactivation is the moment the dialog has to remember which control had the focus;
  // reactivation puts it back there instead of on the first tab stop.
  SetActiveWindow(other);
  EXPECT_EQ(GetFocus(), other);
  SetActiveWindow(m_dlg);
  EXPECT_EQ(FocusId(), IDCANCEL);
  // WM_CLOSE is the Cancel button's command.
  DlgEvents().clear();
  SendMessageW(m_dlg, WM_CLOSE, 0, 0);
  // The Cancel command can arrive through the message queue, so the queue is run before commands
  // are read.
  Pump(m_dlg);
  EXPECT_EQ(Commands(m_dlg), std::vector<int>{IDCANCEL});
  // WM_CLOSE just reports the command; ending the dialog is left to its procedure.
  EXPECT_TRUE(IsWindow(m_dlg));
}

// ---- items ----

TEST_F(TemplateDialogTest, ItemTextsNumbersAndChecks) {
  HWND hDlg = Create(nullptr);
  ASSERT_NE(hDlg, nullptr);
  // Signed values run from -2147483648 to 2147483647, unsigned ones from 0 to 4294967295. One step
  // outside, a stray character or no digits gives 0 with translated FALSE. Surrounding blanks are
  // accepted, and negative results come back as their unsigned bit pattern, so -2147483648 is
  // 0x80000000.
  struct {
    const char16_t* text;
    BOOL bSigned;
    UINT value;
    BOOL translated;
  } cases[] = {
      {u"42", TRUE, 42, TRUE},           {u"  42  ", TRUE, 42, TRUE},        {u"-5", TRUE, (UINT)-5, TRUE},
      {u"-5", FALSE, 0, FALSE},          {u"12a", TRUE, 0, FALSE},           {u"", TRUE, 0, FALSE},
      {u"-", TRUE, 0, FALSE},            {u"4294967295", FALSE, 4294967295u, TRUE},
      {u"4294967296", FALSE, 0, FALSE},  {u"2147483647", TRUE, 2147483647u, TRUE},
      {u"2147483648", TRUE, 0, FALSE},   {u"-2147483648", TRUE, 0x80000000u, TRUE},
      {u"99999999999999999999", FALSE, 0, FALSE},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(SetDlgItemTextW(hDlg, IDC_NAME, c.text));
    // Neither TRUE nor FALSE, so the check below fails if the call leaves the variable untouched.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(hDlg, IDC_NAME, &translated, c.bSigned), c.value) << Narrow(c.text);
    EXPECT_EQ(translated, c.translated) << Narrow(c.text);
  }
  char16_t buf[16];
  ASSERT_TRUE(SetDlgItemInt(hDlg, IDC_NAME, (UINT)-17, TRUE));
  GetDlgItemTextW(hDlg, IDC_NAME, buf, 16);
  EXPECT_EQ(UString(buf), UString(u"-17"));
  // The same bits read as unsigned are 4294967296 - 17 = 4294967279, which has ten digits.
  ASSERT_TRUE(SetDlgItemInt(hDlg, IDC_NAME, (UINT)-17, FALSE));
  EXPECT_EQ(GetDlgItemTextW(hDlg, IDC_NAME, buf, 16), 10u);
  EXPECT_EQ(UString(buf), UString(u"4294967279"));
  EXPECT_EQ(GetDlgItemTextW(hDlg, IDC_NAME, buf, 4), 3u);  // cut to the buffer
  EXPECT_EQ(GetDlgItemTextW(hDlg, 999, buf, 16), 0u);
  // The buffer still held the cut number from before, so a missing item must empty it and not just
  // return 0.
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(SetDlgItemTextW(hDlg, 999, u"x"));
  // The null pointer is allowed here: the caller then cannot tell a failure from a real 0.
  EXPECT_EQ(GetDlgItemInt(hDlg, 999, nullptr, TRUE), 0u);

  ASSERT_TRUE(CheckRadioButton(hDlg, IDC_LOW, IDC_HIGH, IDC_LOW));
  EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_LOW), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_HIGH), (UINT)BST_UNCHECKED);
  ASSERT_TRUE(CheckRadioButton(hDlg, IDC_LOW, IDC_HIGH, IDC_HIGH));
  EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_LOW), (UINT)BST_UNCHECKED);
  // Sets the state of this one button directly, without the group handling of CheckRadioButton.
  ASSERT_TRUE(CheckDlgButton(hDlg, IDC_LOW, BST_INDETERMINATE));
  EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_LOW, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  EXPECT_FALSE(CheckDlgButton(hDlg, 999, BST_CHECKED));
  EXPECT_EQ(SendDlgItemMessageW(hDlg, 999, BM_GETCHECK, 0, 0), 0);
}

TEST_F(DialogTest, MessageResultAndDialogProcedure) {
  // A dialog procedure answers through DWLP_MSGRESULT; WM_CTLCOLOR* results come back directly.
  static HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // The lambda has no captures, so it converts to a plain dialog procedure pointer; it can use
  // brush because that is static.
  auto proc = [](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_APP) {
      // TRUE as the return value just says that the message was handled. The sender receives the
      // stored 1234.
      SetWindowLongPtrW(h, DWLP_MSGRESULT, 1234);
      return TRUE;
    }
    if (m == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(brush);
    // TRUE for WM_INITDIALOG, and FALSE for other messages, which leaves them to the default
    // handling.
    return m == WM_INITDIALOG;
  };
  CDialogTemplate t(WS_POPUP, 0, 0, 50, 20);
  HWND hDlg = Keep(CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, proc, 0));
  ASSERT_NE(hDlg, nullptr);
  EXPECT_EQ(SendMessageW(hDlg, WM_APP, 0, 0), 1234);
  EXPECT_EQ(SendMessageW(hDlg, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(brush));
  SetWindowLongPtrW(hDlg, DWLP_USER, 55);
  EXPECT_EQ(GetWindowLongPtrW(hDlg, DWLP_USER), 55);
  EXPECT_EQ(GetWindowLongPtrW(hDlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(+proc));
}

}  // namespace

namespace {

// The same navigation with the standard controls, as the editor's dialogs use them.
TEST_F(DialogTest, StandardControlsNavigate) {
  WNDCLASSW wc;
  ASSERT_TRUE(GetClassInfoW(nullptr, u"Button", &wc) && GetClassInfoW(nullptr, u"Edit", &wc));
  CDialogTemplate t(DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 135, 75, u"Rename");
  // Template order is tab order: the edit (0x0081) comes first and gets the initial focus, then
  // OK, Cancel and the check box, although the check box sits at the top of the dialog.
  t.Control(0x0081, u"", 10040, WS_BORDER | WS_TABSTOP, 14, 28, 106, 14)
      .Control(0x0080, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 14, 52, 50, 14)
      .Control(0x0080, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 70, 52, 50, 14)
      .Control(0x0080, u"&Loud", 10041, BS_AUTOCHECKBOX | WS_TABSTOP, 14, 5, 50, 10);
  HWND hDlg = Keep(CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, LoggingDlgProc, 0));
  ASSERT_NE(hDlg, nullptr);
  Pump(hDlg);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), 10040);
  EXPECT_EQ(SendMessageW(hDlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  Key(hDlg, VK_TAB);
  Key(hDlg, VK_TAB);
  // Two steps from the edit: OK, then Cancel.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
  EXPECT_TRUE(SendDlgItemMessageW(hDlg, IDCANCEL, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  EXPECT_FALSE(SendDlgItemMessageW(hDlg, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  DlgEvents().clear();
  Key(hDlg, VK_RETURN);
  // The focused Cancel button wins over OK, which is still the dialog's default id.
  EXPECT_EQ(Commands(hDlg), std::vector<int>{IDCANCEL});
  Key(hDlg, 'L', VK_MENU);  // the check box's mnemonic checks it
  EXPECT_EQ(IsDlgButtonChecked(hDlg, 10041), (UINT)BST_CHECKED);
  // Writes the number into the real edit control and reads it back, so both conversions are tested
  // against its text handling.
  SetDlgItemInt(hDlg, 10040, 250, FALSE);
  BOOL ok = FALSE;
  EXPECT_EQ(GetDlgItemInt(hDlg, 10040, &ok, FALSE), 250u);
  EXPECT_TRUE(ok);
}

}  // namespace
