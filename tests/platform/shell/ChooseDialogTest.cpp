// The font and colour dialogs, answered the way a user would: lists, edits, check boxes, cells.
#include <string>
#include <vector>

#include "AfxFontDialog.h"
#include "CommDlg.h"
#include "ShellDialogTestSupport.h"

namespace {

// Helpers that work the controls from inside an answerer, the callback that runs while
// ChooseFontW, ChooseColorW or DoModal has not yet returned.
class ChooseDialog : public ShellDialogTest {
 protected:
  static int Rows(HWND dialog, int list) { return static_cast<int>(SendDlgItemMessageW(dialog, list, LB_GETCOUNT, 0, 0)); }
  static std::u16string ListRow(HWND dialog, int list, int row) {
    // Zeroed so that the result is an empty string if the message writes nothing, for example for
    // a row that does not exist.
    WCHAR text[256] = {};
    SendDlgItemMessageW(dialog, list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
    return text;
  }
  // A user's click on a list row (the notification a click brings).
  static void ClickRow(HWND dialog, int list, int row) {
    // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE that a
    // real click would cause is sent by hand. Without it the dialog would not learn of the choice.
    SendDlgItemMessageW(dialog, list, LB_SETCURSEL, row, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, list)));
  }
  static void ClickItem(HWND dialog, int id) {
    RECT rc;
    // Window rectangles are in screen coordinates, and the click goes to the centre of the
    // control. Pumping afterwards lets the dialog handle the click before the caller checks its
    // effect.
    GetWindowRect(GetDlgItem(dialog, id), &rc);
    CUserTestDriver::Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    CUserTestDriver::PumpUntilIdle();
  }
  static LOGFONTW Font(const char16_t* face, LONG height, LONG weight, BYTE italic) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    // copy adds no terminator. The zero-initialised structure supplies it, and the limit of
    // LF_FACESIZE - 1 keeps the last unit free for it.
    std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    return lf;
  }
};

}  // namespace

TEST_F(ChooseDialog, FontDialogStartsFromTheLogFontAndReturnsTheChoice) {
  LOGFONTW lf = Font(u"DejaVu Sans", -16, FW_BOLD, 1);
  lf.lfUnderline = 1;
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof(cf);
  cf.lpLogFont = &lf;
  // CF_INITTOLOGFONTSTRUCT makes the dialog start from lf, and CF_EFFECTS brings the underline,
  // strike-out and colour controls that the answerer uses.
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_NOSCRIPTSEL | CF_INITTOLOGFONTSTRUCT;
  // A COLORREF keeps red in its low byte, so this is red, not blue.
  cf.rgbColors = 0x0000FF;
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_CHOOSE_FONT);
    // 16 pixels at 96 DPI are 12 points; the face is listed and selected.
    EXPECT_EQ(Text(dialog, SHELL_IDC_FONT_FACE), u"DejaVu Sans");
    int face = static_cast<int>(SendDlgItemMessageW(dialog, SHELL_IDC_FONT_FACES, LB_GETCURSEL, 0, 0));
    // A failing ASSERT inside the lambda leaves only the lambda. ChooseFontW still has to return
    // before the test body goes on.
    ASSERT_GE(face, 0);
    EXPECT_EQ(ListRow(dialog, SHELL_IDC_FONT_FACES, face), u"DejaVu Sans");
    EXPECT_EQ(Text(dialog, SHELL_IDC_FONT_STYLE), u"Bold Italic");
    EXPECT_EQ(Text(dialog, SHELL_IDC_FONT_SIZE), u"12");
    EXPECT_EQ(IsDlgButtonChecked(dialog, SHELL_IDC_FONT_UNDERLINE), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, SHELL_IDC_FONT_STRIKEOUT), (UINT)BST_UNCHECKED);
    HWND color = GetDlgItem(dialog, SHELL_IDC_FONT_COLOR);
    EXPECT_EQ(SendMessageW(color, CB_GETITEMDATA, SendMessageW(color, CB_GETCURSEL, 0, 0), 0), 0x0000FF);
    // The user picks Italic, 20 points, strike-out, no underline and Blue.
    ClickRow(dialog, SHELL_IDC_FONT_STYLES, 1);
    // Row 8 is the 20-point entry, confirmed by the size edit on the next line, which has to
    // follow the list.
    ClickRow(dialog, SHELL_IDC_FONT_SIZES, 8);
    EXPECT_EQ(Text(dialog, SHELL_IDC_FONT_SIZE), u"20");
    ClickItem(dialog, SHELL_IDC_FONT_STRIKEOUT);
    ClickItem(dialog, SHELL_IDC_FONT_UNDERLINE);
    // Setting the combo box selection sends no notification either, so CBN_SELCHANGE follows by
    // hand. Row 12 is blue, as the returned colour shows.
    SendMessageW(color, CB_SETCURSEL, 12, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_FONT_COLOR, CBN_SELCHANGE), reinterpret_cast<LPARAM>(color));
    // The sample is drawn in the chosen colour on the dialog's face.
    CUserTestDriver::PumpUntilIdle();
    // A picture is saved only when the environment variable names a folder; the checks do not
    // depend on it.
    if (const char* shots = getenv("ORVANE_SHELL_SHOTS")) CUserTestDriver::SavePng(dialog, std::string(shots) + "/font.png");
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(CUserTestDriver::ReadPixels(GetDlgItem(dialog, SHELL_IDC_FONT_SAMPLE), true, pixels, w, h));
    int blue = 0;
    // Pixels come as 0xRRGGBB, the reverse of a COLORREF, so blue is 0x0000FF here and 0xFF0000 in
    // cf.rgbColors. Only pure blue counts, and more than 20 such pixels are taken as drawn text.
    for (DWORD p : pixels) blue += (p & 0xFFFFFF) == 0x0000FF;
    EXPECT_GT(blue, 20);
    const COLORREF back = GetSysColor(COLOR_BTNFACE);
    // The top left pixel lies outside the text. The system colour is reassembled from its parts to
    // match the pixel layout.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, (DWORD)(GetRValue(back) << 16 | GetGValue(back) << 8 | GetBValue(back)));
    CUserTestDriver::PressDialogButton(dialog, IDOK);
  });
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"DejaVu Sans");
  // 20 * 96 / 72 is 26.67, rounded to 27. The minus sign marks a character height, not a cell
  // height.
  EXPECT_EQ(lf.lfHeight, -27);  // 20 points at 96 DPI
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfUnderline, 0);
  // Counted in tenths of a point, so 20 points are 200.
  EXPECT_EQ(cf.iPointSize, 200);
  EXPECT_EQ(cf.rgbColors, 0xFF0000u);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | ITALIC_FONTTYPE);
}

TEST_F(ChooseDialog, FontDialogRefusesBadSizesAndCancelChangesNothing) {
  LOGFONTW lf = Font(u"Arial", -20, FW_NORMAL, 0);
  // A full copy, compared byte for byte after the cancel, so a change to any field would be
  // caught.
  const LOGFONTW before = lf;
  CFontDialog dialogObject(&lf, CF_SCREENFONTS | CF_EFFECTS | CF_NOSCRIPTSEL);
  dialogObject.m_cf.rgbColors = 0x123456;
  // Records how far the answerer got. It ends at 2 only if the IDOK message returned, which needs
  // the message box to be closed.
  int step = 0;
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    // A face that is not installed is kept as typed; no list row is selected for it.
    EXPECT_EQ(Text(dialog, SHELL_IDC_FONT_FACE), u"Arial");
    EXPECT_EQ(SendDlgItemMessageW(dialog, SHELL_IDC_FONT_FACES, LB_GETCURSEL, 0, 0), LB_ERR);
    // A colour of the caller's own is offered as its own row.
    HWND color = GetDlgItem(dialog, SHELL_IDC_FONT_COLOR);
    EXPECT_EQ(SendMessageW(color, CB_GETITEMDATA, SendMessageW(color, CB_GETCURSEL, 0, 0), 0), 0x123456);
    SetDlgItemTextW(dialog, SHELL_IDC_FONT_SIZE, u"big");
    // OK is refused with a message box; answer it, then cancel the dialog.
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
      // Stops the timer first so that it fires once. The callback is delivered by the message loop
      // running under the box, which is why the timer is set before OK is sent.
      KillTimer(nullptr, id);
      HWND box = CUserTestDriver::FindDialog(u"Font");
      if (box != nullptr) CUserTestDriver::PressDialogButton(box, IDOK);
    });
    step = 1;
    // Does not return until the box is answered, since the refusal is shown from within this
    // message.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    step = 2;
    EXPECT_TRUE(IsWindowVisible(dialog));
    ShellDialogAnswer(dialog, nullptr, FALSE);
  });
  EXPECT_EQ(dialogObject.DoModal(), IDCANCEL);
  EXPECT_EQ(step, 2);
  // Zero tells a cancel from a failure; both make the dialog function return false.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(memcmp(&lf, &before, sizeof(lf)), 0);
  EXPECT_EQ(dialogObject.GetColor(), 0x123456u);
}

TEST_F(ChooseDialog, FontDialogErrors) {
  LOGFONTW lf{};
  CHOOSEFONTW cf{};
  cf.lpLogFont = &lf;
  // The structure size is still 0, and that is reported before anything else.
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
  cf.lStructSize = sizeof(cf);
  cf.Flags = CF_LIMITSIZE;
  // The limits count because CF_LIMITSIZE is set. A minimum of 20 above a maximum of 10 leaves no
  // size to choose.
  cf.nSizeMin = 20;
  cf.nSizeMax = 10;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CFERR_MAXLESSTHANMIN);
}

TEST_F(ChooseDialog, ColorDialogCellsValuesAndCustomColors) {
  COLORREF custom[16];
  // White marks a slot as free. Slot 3 gets a colour so that the test can see it survive the
  // addition.
  for (COLORREF& c : custom) c = 0xFFFFFF;
  custom[3] = 0x00AA00;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.lpCustColors = custom;
  cc.rgbResult = 0x00AA00;
  // CC_RGBINIT makes rgbResult the starting colour, hence the green value 0xAA expected when the
  // dialog opens.
  cc.Flags = CC_RGBINIT;
  std::vector<COLORREF> seen;
  ShellSetDialogAnswerer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_CHOOSE_COLOR);
    EXPECT_EQ(GetDlgItemInt(dialog, SHELL_IDC_COLOR_GREEN, nullptr, FALSE), 0xAAu);
    // A basic cell clicked with the mouse.
    ClickItem(dialog, SHELL_IDC_COLOR_BASIC + 8);
    EXPECT_EQ(GetDlgItemInt(dialog, SHELL_IDC_COLOR_RED, nullptr, FALSE), 255u);
    EXPECT_EQ(GetDlgItemInt(dialog, SHELL_IDC_COLOR_BLUE, nullptr, FALSE), 0u);
    // Typed values, a value past 255 taken as 255.
    SetDlgItemInt(dialog, SHELL_IDC_COLOR_RED, 10, FALSE);
    SetDlgItemInt(dialog, SHELL_IDC_COLOR_GREEN, 20, FALSE);
    SetDlgItemInt(dialog, SHELL_IDC_COLOR_BLUE, 300, FALSE);
    // The edit itself is corrected from 300 to 255 at once, before OK.
    EXPECT_EQ(GetDlgItemInt(dialog, SHELL_IDC_COLOR_BLUE, nullptr, FALSE), 255u);
    // Added to the custom colours: the first free slot, then the next.
    ClickItem(dialog, SHELL_IDC_COLOR_ADD);
    // Copied while the dialog is still open, which shows that adding a colour writes to the
    // caller's array immediately and does not wait for OK.
    seen.assign(custom, custom + 16);
    // The swatch shows the colour chosen now.
    CUserTestDriver::PumpUntilIdle();
    RECT rc;
    HWND swatch = GetDlgItem(dialog, SHELL_IDC_COLOR_SWATCH);
    GetClientRect(swatch, &rc);
    // Red 10, green 20 and blue 255 as 0xRRGGBB. The same colour as a COLORREF would be 0xFF140A.
    EXPECT_EQ(CUserTestDriver::Pixel(swatch, rc.right / 2, rc.bottom / 2) & 0xFFFFFF, 0x0A14FFu);
    if (const char* shots = getenv("ORVANE_SHELL_SHOTS")) CUserTestDriver::SavePng(dialog, std::string(shots) + "/color.png");
    CUserTestDriver::PressDialogButton(dialog, IDOK);
  });
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 255));
  ASSERT_EQ(seen.size(), 16u);
  EXPECT_EQ(seen[0], RGB(10, 20, 255));
  EXPECT_EQ(custom[0], RGB(10, 20, 255));
  EXPECT_EQ(custom[3], 0x00AA00u);
}

TEST_F(ChooseDialog, ColorDialogOfTheClassLibraryStartsAtItsColorAndCancelKeepsIt) {
  CColorDialog first(0, 0);
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    // Black, whatever was chosen before.
    for (int id : {SHELL_IDC_COLOR_RED, SHELL_IDC_COLOR_GREEN, SHELL_IDC_COLOR_BLUE})
      EXPECT_EQ(GetDlgItemInt(dialog, id, nullptr, FALSE), 0u);
    // The answer is typed as hexadecimal red, green, blue. TRUE accepts the dialog and FALSE, used
    // further down, cancels it.
    ShellDialogAnswer(dialog, u"#FF8000", TRUE);
  });
  ASSERT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.GetColor(), RGB(0xFF, 0x80, 0x00));
  CColorDialog second(0, 0);
  ShellSetDialogAnswerer([&](HWND dialog, int) { ShellDialogAnswer(dialog, u"#FFFFFF", FALSE); });
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  // White was entered but cancelled, so the object keeps the black it was built with.
  EXPECT_EQ(second.GetColor(), 0u);
}
