// ChooseColorW: a modal dialog with 48 basic and 16 custom colour cells, the red, green and blue
// values, a swatch of the colour chosen now, "Add to Custom Colors", OK and Cancel. It always
// opens fully; CC_PREVENTFULLOPEN leaves out the values and the add button.
#include <cstdlib>
#include <string>

#include "CommDlg.h"
#include "ShellDialogPrivate.h"
#include "ShellDialogWindow.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinButton.h"
#include "WinDialog.h"
#include "WinEdit.h"
#include "WinGdi.h"
#include "WinOwnerDraw.h"
#include "WinUser.h"

using namespace ShellDialog;

namespace {

// Row by row, eight a row: light, full, dark and darker hues, then greys.
const COLORREF kBasic[48] = {
    0x8080FF, 0x80FFFF, 0x80FF80, 0x80FF00, 0xFFFF80, 0xFF8000, 0xC080FF, 0xFF80FF,
    0x0000FF, 0x00FFFF, 0x80FF00, 0x40FF00, 0xFFFF00, 0xC08000, 0xC08080, 0xFF00FF,
    0x404080, 0x4080FF, 0x00FF00, 0x808000, 0x804000, 0xFF8080, 0x400080, 0x8000FF,
    0x000080, 0x0080FF, 0x008000, 0x408000, 0xFF0000, 0xA00000, 0x800080, 0xFF0080,
    0x000040, 0x004080, 0x004000, 0x404000, 0x800000, 0x400000, 0x400040, 0x800040,
    0x000000, 0x008080, 0x408080, 0x808080, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF,
};

// One modal run of the colour dialog. Run builds the template and blocks until the dialog ends.
// Cell clicks, typed values, the add button and a text answer then change the colour through
// Choose, which keeps the mark, the swatch and the three edits in step. The caller's structure is
// used in place, so it must outlive the run.
class CColorDialog final : public CDialogWindow {
 public:
  explicit CColorDialog(LPCHOOSECOLORW cc) : m_cc(cc) {}
  BOOL Run();

 private:
  void OnInit() override;
  void OnOK() override;
  void OnCommand(int id, int code) override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  bool Full() const { return !(m_cc->Flags & CC_PREVENTFULLOPEN); }
  // The id must be a cell's own, since nothing checks the range: 0x3795 reads lpCustColors[5]. A
  // custom entry comes back unmasked; Choose cuts it to 24 bits.
  COLORREF CellColor(int id) const {
    return id < SHELL_IDC_COLOR_CUSTOM ? kBasic[id - SHELL_IDC_COLOR_BASIC] : m_cc->lpCustColors[id - SHELL_IDC_COLOR_CUSTOM];
  }
  // The colour chosen now; the cell it came from stays marked (0: none).
  void Choose(COLORREF color, int cell);
  void ShowValues();
  void DrawCell(const DRAWITEMSTRUCT& item) const;

  // Custom colours are written here as soon as "Add" is pressed, so they stay after Cancel;
  // rgbResult is written by OnOK alone.
  LPCHOOSECOLORW m_cc;
  COLORREF m_color = 0;
  // A control id, not an index, so it can be compared with CtlID and SHELL_IDC_COLOR_CUSTOM
  // directly.
  int m_cell = 0;
  int m_nextCustom = 0;  // the custom cell "Add" fills when none is marked
  // Set while the code itself writes the edits, so that OnCommand ignores the EN_CHANGE this
  // causes.
  bool m_filling = false;
};

BOOL CColorDialog::Run() {
  if (m_cc->lStructSize != sizeof(CHOOSECOLORW)) {
    LastDialogError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (m_cc->hwndOwner != nullptr && !IsWindow(m_cc->hwndOwner)) {
    LastDialogError() = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  // The array is required because OnInit, CellColor and the add button index its 16 entries
  // without a check.
  if (m_cc->lpCustColors == nullptr) {
    LastDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  LastDialogError() = 0;
  // The top byte is dropped so that OnInit can compare the colour with the cells; without
  // CC_RGBINIT the start is black.
  m_color = (m_cc->Flags & CC_RGBINIT) ? (m_cc->rgbResult & 0xFFFFFF) : 0;

  CTemplate t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, Full() ? 262 : 130, 156, u"Color");
  t.Add(0x82, 0xFFFF, SS_LEFT, 7, 7, 110, 9, u"&Basic colors:");
  // Eight cells a row, 14 units apart across and 12 down: i = 10 lands at x 7 + 2 * 14 = 35, y 17
  // + 12 = 29. WS_GROUP on the first cell alone makes the block one group for the arrow keys.
  for (int i = 0; i < 48; ++i)
    t.Add(0x80, static_cast<WORD>(SHELL_IDC_COLOR_BASIC + i), BS_OWNERDRAW | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
          static_cast<short>(7 + (i % 8) * 14), static_cast<short>(17 + (i / 8) * 12), 12, 10);
  t.Add(0x82, 0xFFFF, SS_LEFT, 7, 93, 110, 9, u"&Custom colors:");
  for (int i = 0; i < 16; ++i)
    t.Add(0x80, static_cast<WORD>(SHELL_IDC_COLOR_CUSTOM + i), BS_OWNERDRAW | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
          static_cast<short>(7 + (i % 8) * 14), static_cast<short>(103 + (i / 8) * 12), 12, 10);
  if (Full()) {
    t.Add(0x82, SHELL_IDC_COLOR_SWATCH, SS_OWNERDRAW, 135, 17, 120, 40);
    const char16_t* labels[3] = {u"&Red:", u"&Green:", u"Bl&ue:"};
    // The edits' ids must stay consecutive in the order red, green, blue, as OnCommand also reads
    // them by index. Each label comes just before its edit so that its mnemonic moves the focus
    // there.
    for (int i = 0; i < 3; ++i) {
      t.Add(0x82, 0xFFFF, SS_LEFT, 135, static_cast<short>(64 + i * 15), 40, 9, labels[i]);
      t.Add(0x81, static_cast<WORD>(SHELL_IDC_COLOR_RED + i), ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP,
            175, static_cast<short>(62 + i * 15), 30, 13);
    }
    t.Add(0x80, SHELL_IDC_COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 135, 110, 120, 14, u"&Add to Custom Colors");
  }
  // Right edge of the buttons: 255 puts OK at 150 and Cancel at 205, 123 puts them at 18 and 73.
  short right = Full() ? 255 : 123;
  t.Add(0x80, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, static_cast<short>(right - 105), 135, 50, 14, u"OK");
  t.Add(0x80, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, static_cast<short>(right - 50), 135, 50, 14, u"Cancel");
  Trace("ChooseColorW flags %#x", m_cc->Flags);
  INT_PTR r = RunModal(t, m_cc->hwndOwner);
  if (r == -1) LastDialogError() = CDERR_DIALOGFAILURE;
  return r == IDOK;
}

// Marks the first cell holding the initial colour, basic cells before custom ones. 0x400040 is in
// the table twice, at 38 and 46, and marks 38.
void CColorDialog::OnInit() {
  int cell = 0;
  for (int i = 0; i < 48 && cell == 0; ++i)
    if (kBasic[i] == m_color) cell = SHELL_IDC_COLOR_BASIC + i;
  for (int i = 0; i < 16 && cell == 0; ++i)
    if ((m_cc->lpCustColors[i] & 0xFFFFFF) == m_color) cell = SHELL_IDC_COLOR_CUSTOM + i;
  Choose(m_color, cell);
  // Posted, not called directly, so that the answerer runs from the message loop after this
  // initialisation is done.
  PostMessageW(m_hwnd, WM_SHELL_ANSWER, 0, 0);
}

// Both the old and the new cell are redrawn, since one loses the black frame and the other gains
// it. The swatch and edits exist only in the full layout.
void CColorDialog::Choose(COLORREF color, int cell) {
  int old = m_cell;
  m_color = color & 0xFFFFFF;
  m_cell = cell;
  for (int id : {old, cell})
    if (id != 0) InvalidateRect(GetDlgItem(m_hwnd, id), nullptr, FALSE);
  if (Full()) {
    InvalidateRect(GetDlgItem(m_hwnd, SHELL_IDC_COLOR_SWATCH), nullptr, FALSE);
    ShowValues();
  }
}

void CColorDialog::ShowValues() {
  m_filling = true;
  SetDlgItemInt(m_hwnd, SHELL_IDC_COLOR_RED, GetRValue(m_color), FALSE);
  SetDlgItemInt(m_hwnd, SHELL_IDC_COLOR_GREEN, GetGValue(m_color), FALSE);
  SetDlgItemInt(m_hwnd, SHELL_IDC_COLOR_BLUE, GetBValue(m_color), FALSE);
  m_filling = false;
}

void CColorDialog::OnOK() {
  m_cc->rgbResult = m_color;
  EndDialog(m_hwnd, IDOK);
}

void CColorDialog::OnCommand(int id, int code) {
  if (m_filling) return;
  if (id >= SHELL_IDC_COLOR_BASIC && id < SHELL_IDC_COLOR_CUSTOM + 16 && (code == BN_CLICKED || code == BN_DOUBLECLICKED)) {
    if (id >= SHELL_IDC_COLOR_BASIC + 48 && id < SHELL_IDC_COLOR_CUSTOM) return;
    Choose(CellColor(id), id);
    // Remembered for when the mark is lost: click custom cell 5, type a new red value, and "Add"
    // still fills cell 5.
    if (id >= SHELL_IDC_COLOR_CUSTOM) m_nextCustom = id - SHELL_IDC_COLOR_CUSTOM;
    if (code == BN_DOUBLECLICKED) OnOK();
  } else if (id >= SHELL_IDC_COLOR_RED && id <= SHELL_IDC_COLOR_BLUE && code == EN_CHANGE) {
    // Values past 255 are taken as 255 and shown so.
    BOOL ok = FALSE;
    UINT v[3];
    // The colour is rebuilt from all three edits, whichever changed; an empty one counts as 0.
    for (int i = 0; i < 3; ++i) {
      v[i] = GetDlgItemInt(m_hwnd, SHELL_IDC_COLOR_RED + i, &ok, FALSE);
      if (!ok) v[i] = 0;
      if (v[i] > 255) v[i] = 255;
    }
    COLORREF color = RGB(v[0], v[1], v[2]);
    // Must be read before Choose, which rewrites the edits with values already limited to 255.
    bool clamp = GetDlgItemInt(m_hwnd, id, &ok, FALSE) > 255;
    Choose(color, 0);
    if (!clamp) return;
    m_filling = true;
    SetDlgItemInt(m_hwnd, id, 255, FALSE);
    m_filling = false;
  } else if (id == SHELL_IDC_COLOR_ADD && code == BN_CLICKED) {
    // A marked custom cell is overwritten; otherwise the remembered slot is filled. After slot 5
    // the next is 6, after 15 it is 0.
    int slot = m_cell >= SHELL_IDC_COLOR_CUSTOM ? m_cell - SHELL_IDC_COLOR_CUSTOM : m_nextCustom;
    m_cc->lpCustColors[slot] = m_color;
    m_nextCustom = (slot + 1) % 16;
    Choose(m_color, SHELL_IDC_COLOR_CUSTOM + slot);
  }
}

// Paints from the outside in. The face colour covers the whole cell first, which also removes an
// old black frame, as Choose invalidates without erasing.
void CColorDialog::DrawCell(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  RECT rc = item.rcItem;
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  // The marked cell has a black frame around its grey one.
  if (static_cast<int>(item.CtlID) == m_cell) {
    HBRUSH black = CreateSolidBrush(0);
    FrameRect(dc, &rc, black);
    DeleteObject(black);
  }
  InflateRect(&rc, -1, -1);
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&rc, -2, -2);
  HBRUSH fill = CreateSolidBrush(CellColor(static_cast<int>(item.CtlID)));
  FillRect(dc, &rc, fill);
  DeleteObject(fill);
}

INT_PTR CColorDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item.CtlID == SHELL_IDC_COLOR_SWATCH) {
      HBRUSH fill = CreateSolidBrush(m_color);
      RECT rc = item.rcItem;
      FillRect(item.hDC, &rc, fill);
      DeleteObject(fill);
      FrameRect(item.hDC, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      DrawCell(item);
    }
    return TRUE;
  }
  if (msg == WM_SHELL_ANSWER) {
    ShowAndAnswer(SHELL_DIALOG_CHOOSE_COLOR);
    return TRUE;
  }
  if (msg == WM_SHELL_ANSWER_TEXT) {
    if (!wParam) {
      EndDialog(m_hwnd, IDCANCEL);
      return TRUE;
    }
    std::u16string text = reinterpret_cast<LPCWSTR>(lParam);
    // The text has red first while a COLORREF has it in the low byte: "#FF8000" becomes 0x0080FF.
    // Text of another length or without '#' keeps the current colour, and OK still follows.
    if (text.size() == 7 && text[0] == u'#') {
      std::string hex = Utf16ToUtf8(text.substr(1));
      char* end = nullptr;
      unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
      if (end != nullptr && *end == 0) Choose(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), 0);
    }
    OnOK();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc) {
  if (lpcc == nullptr) {
    ShellDialog::LastDialogError() = CDERR_INITIALIZATION;
    return FALSE;
  }
  CColorDialog dialog(lpcc);
  return dialog.Run();
}
