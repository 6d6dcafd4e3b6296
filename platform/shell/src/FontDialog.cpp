// ChooseFontW: a modal dialog with the face, style and size (an edit over a list each), the
// effects (strike-out, underline, colour), a sample drawn in the font, OK and Cancel.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "CommDlg.h"
#include "ShellDialogPrivate.h"
#include "ShellDialogWindow.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinButton.h"
#include "WinDialog.h"
#include "WinEdit.h"
#include "WinGdi.h"
#include "WinListBox.h"
#include "WinOwnerDraw.h"
#include "WinUser.h"

using namespace ShellDialog;

namespace {

// The index works as two bits, 1 for italic and 2 for bold, so 3 is Bold Italic. OnInit adds the
// strings in this order to a list that does not sort, and StyleIndex returns the row as the same
// index, so a new order here would change the weight and slant that Describe writes.
const char16_t* const kStyles[4] = {u"Regular", u"Italic", u"Bold", u"Bold Italic"};
// These are suggestions: a size typed in the edit need not be among them.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

struct SNamedColor {
  const char16_t* name;
  COLORREF color;
};
// A COLORREF keeps red in the low byte, then green, then blue, so 0x0000FF is red and 0xFF0000 is
// blue.
const SNamedColor kColors[] = {
    {u"Black", 0x000000},  {u"Maroon", 0x000080}, {u"Green", 0x008000},   {u"Olive", 0x008080},
    {u"Navy", 0x800000},   {u"Purple", 0x800080}, {u"Teal", 0x808000},    {u"Gray", 0x808080},
    {u"Silver", 0xC0C0C0}, {u"Red", 0x0000FF},    {u"Lime", 0x00FF00},    {u"Yellow", 0x00FFFF},
    {u"Blue", 0xFF0000},   {u"Fuchsia", 0xFF00FF}, {u"Aqua", 0xFFFF00},   {u"White", 0xFFFFFF},
};

// Works on one UTF-16 unit at a time and keeps the length, so two lowered strings can still be
// compared by prefix, as OnCommand does.
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s) c = static_cast<char16_t>(std::towlower(c));
  return s;
}

// The families fontconfig knows, sorted without case, each once.
std::vector<std::u16string> ScreenFonts(bool fixedPitchOnly) {
  std::vector<std::u16string> names;
  FcPattern* pattern = FcPatternCreate();
  if (fixedPitchOnly) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    // The string belongs to the pattern, so it is copied into names before the set is destroyed.
    // Index 0 takes the first family name of a font that has several.
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
      names.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(family)));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) { return Lower(a) < Lower(b); });
  // std::unique drops equal neighbours only, so the sort above must use the same caseless key.
  // With "Arial" and "arial" side by side, one of the two stays.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::u16string& a, const std::u16string& b) { return Lower(a) == Lower(b); }),
              names.end());
  return names;
}

// Run checks the caller's structure, builds the template and enters the modal loop; OnInit then
// fills the controls. OnCommand keeps each edit and its list in step, and OnOK checks the input
// and writes the answer back. The controls themselves hold the current choice: SizeTenths,
// StyleIndex and ChosenColor read it afresh, and Describe turns it into a LOGFONTW for both the
// sample and the result. The caller's structure is used through a pointer, so it must outlive Run.
class CFontDialog final : public CDialogWindow {
 public:
  explicit CFontDialog(LPCHOOSEFONTW cf) : m_cf(cf) {}
  BOOL Run();

 private:
  void OnInit() override;
  void OnOK() override;
  void OnCommand(int id, int code) override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool Effects() const { return (m_cf->Flags & CF_EFFECTS) != 0; }
  // The list row whose text equals the text without case, or -1.
  int FindRow(int list, const std::u16string& text) const;
  // A row of -1, which FindRow gives for no match, clears the selection.
  void SelectRow(int list, int row) const { SendDlgItemMessageW(m_hwnd, list, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }
  std::u16string RowText(int list, int row) const;
  // The size edit in tenths of a point, or -1 when it is not a positive number.
  int SizeTenths() const;
  int StyleIndex() const;
  COLORREF ChosenColor() const;
  // The font the controls describe, at the given pixel height (character height when negative).
  LOGFONTW Describe(LONG height) const;
  int Dpi() const;
  void DrawSample(const DRAWITEMSTRUCT& item) const;
  // The repaint comes back as WM_DRAWITEM, which OnMessage passes to DrawSample.
  void Refresh() const { InvalidateRect(GetDlgItem(m_hwnd, SHELL_IDC_FONT_SAMPLE), nullptr, TRUE); }

  LPCHOOSEFONTW m_cf;
  // A copy of the caller's font, taken in Run when CF_INITTOLOGFONTSTRUCT is set and all zero
  // otherwise. Describe starts from it, so fields without a control keep the caller's values.
  LOGFONTW m_initial{};
  bool m_filling = false;  // the dialog's own edits are not the user's
};

// Measures on the caller's device context when there is one, else on the screen's. Only the
// context obtained here is released; the caller's stays untouched. A resolution of zero or less is
// replaced by 96, which keeps the division in OnInit valid.
int CFontDialog::Dpi() const {
  HDC dc = m_cf->hDC != nullptr ? m_cf->hDC : GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  if (m_cf->hDC == nullptr) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Returns TRUE only when the dialog ends with IDOK. The error is reset to 0 once the checks pass,
// so a caller that gets FALSE can tell a cancel (0) from a failure (a nonzero code).
BOOL CFontDialog::Run() {
  if (m_cf->lStructSize != sizeof(CHOOSEFONTW)) {
    LastDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (m_cf->hwndOwner != nullptr && !IsWindow(m_cf->hwndOwner)) {
    LastDialogError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  if ((m_cf->Flags & CF_LIMITSIZE) && m_cf->nSizeMax < m_cf->nSizeMin) {
    LastDialogError() = CFERR_MAXLESSTHANMIN;
    return FALSE;
  }
  // Needed even without CF_INITTOLOGFONTSTRUCT, since OnOK writes the chosen font through this
  // pointer.
  if (m_cf->lpLogFont == nullptr) {
    LastDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  if (m_cf->Flags & CF_INITTOLOGFONTSTRUCT) m_initial = *m_cf->lpLogFont;
  LastDialogError() = 0;

  // LBS_NOTIFY makes the lists send the selection codes that OnCommand waits for. There is no
  // sorting style, so rows stay in the order they were added, which the style rows and the numeric
  // sizes depend on.
  const DWORD list = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  CTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 270, 200, u"Font");
  t.Add(0x82, 0xFFFF, SS_LEFT, 7, 7, 100, 9, u"&Font:");
  t.Add(0x81, SHELL_IDC_FONT_FACE, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 7, 17, 110, 13);
  t.Add(0x83, SHELL_IDC_FONT_FACES, list, 7, 31, 110, 70);
  t.Add(0x82, 0xFFFF, SS_LEFT, 124, 7, 70, 9, u"Font st&yle:");
  // The style edit is read-only, so its text changes through the list and not by typing; OnCommand
  // therefore has no EN_CHANGE case for it.
  t.Add(0x81, SHELL_IDC_FONT_STYLE, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP | WS_GROUP, 124, 17, 74, 13);
  t.Add(0x83, SHELL_IDC_FONT_STYLES, list, 124, 31, 74, 70);
  t.Add(0x82, 0xFFFF, SS_LEFT, 205, 7, 40, 9, u"&Size:");
  t.Add(0x81, SHELL_IDC_FONT_SIZE, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 205, 17, 58, 13);
  t.Add(0x83, SHELL_IDC_FONT_SIZES, list, 205, 31, 58, 70);
  // These controls exist only with CF_EFFECTS, so other methods test Effects() before they read
  // them.
  if (Effects()) {
    t.Add(0x80, 0xFFFF, BS_GROUPBOX, 7, 106, 98, 70, u"Effects");
    t.Add(0x80, SHELL_IDC_FONT_STRIKEOUT, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 13, 118, 86, 10, u"Stri&keout");
    t.Add(0x80, SHELL_IDC_FONT_UNDERLINE, BS_AUTOCHECKBOX | WS_TABSTOP, 13, 131, 86, 10, u"&Underline");
    t.Add(0x82, 0xFFFF, SS_LEFT, 13, 145, 86, 9, u"&Color:");
    t.Add(0x85, SHELL_IDC_FONT_COLOR, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 13, 155, 86, 120);
  }
  t.Add(0x80, 0xFFFF, BS_GROUPBOX, 112, 106, 151, 70, u"Sample");
  t.Add(0x82, SHELL_IDC_FONT_SAMPLE, SS_OWNERDRAW, 118, 117, 139, 54);
  t.Add(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 158, 181, 50, 14, u"OK");
  t.Add(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 213, 181, 50, 14, u"Cancel");
  Trace("ChooseFontW flags %#x", m_cf->Flags);
  INT_PTR r = RunModal(t, m_cf->hwndOwner);
  if (r == -1) LastDialogError() = CDERR_DIALOGFAILURE;
  return r == IDOK;
}

// m_filling stays set while the controls are loaded, so the EN_CHANGE notices raised by setting
// the edits do not reach the logic in OnCommand.
void CFontDialog::OnInit() {
  m_filling = true;
  for (const std::u16string& name : ScreenFonts((m_cf->Flags & CF_FIXEDPITCHONLY) != 0))
    SendDlgItemMessageW(m_hwnd, SHELL_IDC_FONT_FACES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  for (const char16_t* style : kStyles)
    SendDlgItemMessageW(m_hwnd, SHELL_IDC_FONT_STYLES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
  for (int size : kSizes) {
    if ((m_cf->Flags & CF_LIMITSIZE) && (size < m_cf->nSizeMin || size > m_cf->nSizeMax)) continue;
    std::u16string text = Utf8ToUtf16(std::to_string(size));
    SendDlgItemMessageW(m_hwnd, SHELL_IDC_FONT_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  const bool init = (m_cf->Flags & CF_INITTOLOGFONTSTRUCT) != 0;
  // The search for the terminator ends at LF_FACESIZE, so a name that fills the whole array is not
  // read past its end.
  std::u16string face = init ? std::u16string(m_initial.lfFaceName, std::find(m_initial.lfFaceName, m_initial.lfFaceName + LF_FACESIZE, 0)) : u"";
  SetDlgItemTextW(m_hwnd, SHELL_IDC_FONT_FACE, face.c_str());
  SelectRow(SHELL_IDC_FONT_FACES, FindRow(SHELL_IDC_FONT_FACES, face));

  // A weight of 600 or more counts as bold: weight 700 with italic gives 2 + 1 = 3, Bold Italic,
  // while weight 500 upright gives 0, Regular.
  int style = init ? (m_initial.lfWeight >= 600 ? 2 : 0) + (m_initial.lfItalic ? 1 : 0) : 0;
  // A style name from the caller wins over the weight and slant, but only if it matches a row;
  // otherwise the computed style stands.
  if ((m_cf->Flags & CF_USESTYLE) && m_cf->lpszStyle != nullptr) {
    int row = FindRow(SHELL_IDC_FONT_STYLES, m_cf->lpszStyle);
    if (row >= 0) style = row;
  }
  SetDlgItemTextW(m_hwnd, SHELL_IDC_FONT_STYLE, kStyles[style]);
  SelectRow(SHELL_IDC_FONT_STYLES, style);

  // A height of -16 at 96 dpi gives 16 * 72 / 96 = 12 points, and a tiny height is raised to 1.
  // With height 0 the size edit stays empty and no row is selected.
  if (init && m_initial.lfHeight != 0) {
    // Points from the character height (a cell height is taken as it is).
    int points = static_cast<int>(std::lround(std::abs(m_initial.lfHeight) * 72.0 / Dpi()));
    std::u16string text = Utf8ToUtf16(std::to_string(std::max(points, 1)));
    SetDlgItemTextW(m_hwnd, SHELL_IDC_FONT_SIZE, text.c_str());
    SelectRow(SHELL_IDC_FONT_SIZES, FindRow(SHELL_IDC_FONT_SIZES, text));
  }

  if (Effects()) {
    CheckDlgButton(m_hwnd, SHELL_IDC_FONT_STRIKEOUT, init && m_initial.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hwnd, SHELL_IDC_FONT_UNDERLINE, init && m_initial.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    HWND combo = GetDlgItem(m_hwnd, SHELL_IDC_FONT_COLOR);
    int chosen = -1;
    for (const SNamedColor& c : kColors) {
      // The colour travels with its row as item data, so ChosenColor needs no lookup by name or
      // position.
      int row = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name)));
      SendMessageW(combo, CB_SETITEMDATA, row, c.color);
      if (c.color == (m_cf->rgbColors & 0xFFFFFF)) chosen = row;
    }
    if (chosen < 0) {
      // A colour of the caller's own keeps a row of its own.
      chosen = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Custom")));
      SendMessageW(combo, CB_SETITEMDATA, chosen, m_cf->rgbColors & 0xFFFFFF);
    }
    SendMessageW(combo, CB_SETCURSEL, chosen, 0);
  }
  m_filling = false;
  // Posted, not sent, so it is handled after this method has returned and the controls are filled.
  // OnMessage answers it with ShowAndAnswer.
  PostMessageW(m_hwnd, WM_SHELL_ANSWER, 0, 0);
}

int CFontDialog::FindRow(int list, const std::u16string& text) const {
  // Empty text matches nothing, so clearing an edit also clears the list selection.
  if (text.empty()) return -1;
  int count = static_cast<int>(SendDlgItemMessageW(m_hwnd, list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (Lower(RowText(list, i)) == Lower(text)) return i;
  return -1;
}

std::u16string CFontDialog::RowText(int list, int row) const {
  int length = static_cast<int>(SendDlgItemMessageW(m_hwnd, list, LB_GETTEXTLEN, row, 0));
  if (length < 0) return u"";
  // The extra unit holds the terminator that LB_GETTEXT writes after the text.
  std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
  SendDlgItemMessageW(m_hwnd, list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

int CFontDialog::SizeTenths() const {
  std::u16string text = ItemText(SHELL_IDC_FONT_SIZE);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  while (!text.empty() && text.front() == u' ') text.erase(0, 1);
  // Whole points with at most one decimal.
  int tenths = 0;
  size_t i = 0, digits = 0;
  // Five digits at most keep the value at 99999, or 999990 in tenths, well inside an int. A sixth
  // digit is left unread and fails the check for leftover text at the end.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 5; ++i, ++digits) tenths = tenths * 10 + (text[i] - u'0');
  if (digits == 0) return -1;
  tenths *= 10;
  // "10.5" gives 100 + 5 = 105 and "10." gives 100. "10.55" leaves a digit over and is refused, as
  // is ".5", which has no whole part.
  if (i < text.size() && text[i] == u'.') {
    ++i;
    if (i < text.size() && text[i] >= u'0' && text[i] <= u'9') tenths += text[i++] - u'0';
  }
  if (i != text.size() || tenths <= 0) return -1;
  return tenths;
}

int CFontDialog::StyleIndex() const {
  int row = FindRow(SHELL_IDC_FONT_STYLES, ItemText(SHELL_IDC_FONT_STYLE));
  return row < 0 ? 0 : row;
}

COLORREF CFontDialog::ChosenColor() const {
  HWND combo = GetDlgItem(m_hwnd, SHELL_IDC_FONT_COLOR);
  int row = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  // With no row selected the caller's colour is kept.
  return row < 0 ? m_cf->rgbColors : static_cast<COLORREF>(SendMessageW(combo, CB_GETITEMDATA, row, 0));
}

LOGFONTW CFontDialog::Describe(LONG height) const {
  LOGFONTW lf = (m_cf->Flags & CF_INITTOLOGFONTSTRUCT) ? m_initial : LOGFONTW{};
  if (!(m_cf->Flags & CF_INITTOLOGFONTSTRUCT)) lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = height;
  // Zero lets the font mapper pick the width that suits the height; a width from the caller's old
  // size would distort the new one.
  lf.lfWidth = 0;
  int style = StyleIndex();
  // The caller's weight is not kept: the result is either FW_BOLD or FW_NORMAL, from bit 2 of the
  // style, and the slant comes from bit 1.
  lf.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style & 1) ? 1 : 0;
  // Without the effects controls, underline and strike-out stay as they were in the starting
  // structure.
  if (Effects()) {
    lf.lfUnderline = IsDlgButtonChecked(m_hwnd, SHELL_IDC_FONT_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = IsDlgButtonChecked(m_hwnd, SHELL_IDC_FONT_STRIKEOUT) ? 1 : 0;
  }
  CopyTerminated(ItemText(SHELL_IDC_FONT_FACE), lf.lfFaceName, LF_FACESIZE);
  return lf;
}

// All checks come before the first write, so a refused entry leaves the caller's structure
// unchanged and the dialog open, with the focus on the field to correct.
void CFontDialog::OnOK() {
  std::u16string face = ItemText(SHELL_IDC_FONT_FACE);
  // A typed name that is not in the list is accepted unless CF_FORCEFONTEXIST is set; an empty
  // name is refused either way.
  if (face.empty() || ((m_cf->Flags & CF_FORCEFONTEXIST) && FindRow(SHELL_IDC_FONT_FACES, face) < 0)) {
    MessageBoxW(m_hwnd, u"There is no font with that name.\nChoose a font from the list of fonts.", u"Font",
                MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(m_hwnd, SHELL_IDC_FONT_FACE));
    return;
  }
  int tenths = SizeTenths();
  if (tenths < 0) {
    MessageBoxW(m_hwnd, u"Size must be a number.", u"Font", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(m_hwnd, SHELL_IDC_FONT_SIZE));
    return;
  }
  // Compared in tenths so that fractions count: with a maximum of 12 the limit is 120, and "12.5"
  // gives 125 and is refused.
  if ((m_cf->Flags & CF_LIMITSIZE) && (tenths < m_cf->nSizeMin * 10 || tenths > m_cf->nSizeMax * 10)) {
    std::u16string text = u"Size must be between " + Utf8ToUtf16(std::to_string(m_cf->nSizeMin)) + u" and " +
                          Utf8ToUtf16(std::to_string(m_cf->nSizeMax)) + u" points.";
    MessageBoxW(m_hwnd, text.c_str(), u"Font", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(m_hwnd, SHELL_IDC_FONT_SIZE));
    return;
  }
  *m_cf->lpLogFont = Describe(-static_cast<LONG>(std::lround(tenths * Dpi() / 720.0)));
  // iPointSize is in tenths of a point, while the height above is in pixels and negative to mean
  // character height. At 96 dpi, 105 tenths give 105 * 96 / 720 = 14, so lfHeight is -14.
  m_cf->iPointSize = tenths;
  int style = StyleIndex();
  m_cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (style >= 2 ? BOLD_FONTTYPE : 0) | ((style & 1) ? ITALIC_FONTTYPE : 0) |
                                      (style == 0 ? REGULAR_FONTTYPE : 0));
  if (Effects()) m_cf->rgbColors = ChosenColor();
  // The caller's style buffer is taken to have room for LF_FACESIZE units.
  if ((m_cf->Flags & CF_USESTYLE) && m_cf->lpszStyle != nullptr) CopyTerminated(kStyles[style], m_cf->lpszStyle, LF_FACESIZE);
  EndDialog(m_hwnd, IDOK);
}

void CFontDialog::OnCommand(int id, int code) {
  if (m_filling) return;
  if ((id == SHELL_IDC_FONT_FACES || id == SHELL_IDC_FONT_STYLES || id == SHELL_IDC_FONT_SIZES) &&
      (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    int row = static_cast<int>(SendDlgItemMessageW(m_hwnd, id, LB_GETCURSEL, 0, 0));
    if (row < 0) return;
    // Setting the edit raises EN_CHANGE, which would come back into this method and search the
    // list again for the row just picked.
    m_filling = true;
    // The identifiers come in pairs: a list is its edit's identifier plus one. This line and the
    // typing case below depend on that.
    SetDlgItemTextW(m_hwnd, id - 1, RowText(id, row).c_str());
    m_filling = false;
    Refresh();
  } else if ((id == SHELL_IDC_FONT_FACE || id == SHELL_IDC_FONT_SIZE) && code == EN_CHANGE) {
    // The list follows what is typed: the row of the same text, else the first it begins with.
    std::u16string text = Lower(ItemText(id));
    int list = id + 1, row = FindRow(list, text);
    int count = static_cast<int>(SendDlgItemMessageW(m_hwnd, list, LB_GETCOUNT, 0, 0));
    // Runs only when no row matches exactly. Typing "ari" finds the first row that starts with it,
    // for instance "Arial".
    for (int i = 0; row < 0 && !text.empty() && i < count; ++i)
      if (Lower(RowText(list, i)).compare(0, text.size(), text) == 0) row = i;
    if (row >= 0) SendDlgItemMessageW(m_hwnd, list, LB_SETTOPINDEX, row, 0);
    // A prefix match only scrolls the list. The selection needs the full text, so a half-typed
    // name shows no row as chosen.
    SelectRow(list, FindRow(list, text));
    Refresh();
  } else if ((id == SHELL_IDC_FONT_STRIKEOUT || id == SHELL_IDC_FONT_UNDERLINE) && code == BN_CLICKED) {
    Refresh();
  } else if (id == SHELL_IDC_FONT_COLOR && code == CBN_SELCHANGE) {
    Refresh();
  }
}

void CFontDialog::DrawSample(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  HBRUSH back = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &rc, back);
  int tenths = SizeTenths();
  // While the size cannot be read, the sample is drawn at 10 points.
  if (tenths < 0) tenths = 100;
  // The sample keeps to its box, whatever size is typed.
  LONG height = -std::min<LONG>(std::lround(tenths * Dpi() / 720.0), rc.bottom - rc.top);
  // The height was capped to the box: 72 points at 96 dpi ask for 96 pixels, but in a box 80
  // pixels high the font gets -80.
  LOGFONTW lf = Describe(height);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Effects() ? ChosenColor() : GetSysColor(COLOR_WINDOWTEXT));
  DrawTextW(dc, u"AaBbYyZz", -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

// TRUE marks a message as handled here; FALSE leaves it to the default handling.
INT_PTR CFontDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM && wParam == SHELL_IDC_FONT_SAMPLE) {
    DrawSample(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (msg == WM_SHELL_ANSWER) {
    ShowAndAnswer(SHELL_DIALOG_CHOOSE_FONT);
    return TRUE;
  }
  if (msg == WM_SHELL_ANSWER_TEXT) {
    // A zero wParam means cancel. Otherwise lParam may carry a face name, and the answer goes
    // through OnOK, so it meets the same checks as a click on OK.
    if (!wParam) {
      EndDialog(m_hwnd, IDCANCEL);
      return TRUE;
    }
    LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
    // m_filling is clear here, so the EN_CHANGE this raises also moves the face list to the new
    // name.
    if (text != nullptr && *text != 0) SetDlgItemTextW(m_hwnd, SHELL_IDC_FONT_FACE, text);
    OnOK();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL WINAPI ChooseFontW(LPCHOOSEFONTW lpcf) {
  // Tested before the dialog is built, because Run reads the structure without checking the
  // pointer.
  if (lpcf == nullptr) {
    ShellDialog::LastDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  CFontDialog dialog(lpcf);
  return dialog.Run();
}
