/*
 * Runs a small popup for editing a caption's text style: it creates and lays out its own controls,
 * paints its background and reports each choice to the window in m_hNotify by sent messages.
 * Values travel two ways. The Set methods take a value from the program, show it in the controls
 * and send an APPLY message, while user input arrives through OnCommand, the slider handlers or
 * the Enter key and ends in a message for a user change. An opacity drag announces a change,
 * applies values while it moves and sets the final one at release. The dialog deletes itself once
 * its window is gone, so it must be allocated with new.
 */
#include "CaptionEditOptionDialog.h"

#include <algorithm>

#include "AfxGdi.h"
#include "AppNames.h"
#include "CaptionMessages.h"
#include "DpiScale.h"
#include "MemDC2.h"
#include "MXButtonCanvas.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "gdiplus.h"

namespace {

int PopupSx(int v) { return CDpiScale::ScaleXStep(v); }
int PopupSy(int v) { return CDpiScale::ScaleYStep(v); }

struct StyleButtonSpec {
  int id;
  const char16_t* text;
  int image;  // skin image member
};
// Row i becomes m_buttons[i], so the order has to agree with ButtonIndex: the seven style and
// alignment buttons first, then the three position buttons. The last number picks the skin image.
const StyleButtonSpec kStyleButtons[10] = {
    {2113, u"Bold", 124},         {2114, u"Italic", 125},       {2115, u"Underline", 126},
    {2116, u"Normal Align", 130}, {2117, u"Left Align", 131},   {2118, u"Center Align", 132},
    {2119, u"Right Align", 133},  {2127, u"Bottom", 134},       {2128, u"Middle", 135},
    {2129, u"Top", 136},
};

// SetFontSize looks a size up by its text in the list made from this table, and falls back to the
// first entry when it is not there.
const int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

CString PopupText(const char16_t* key, const char16_t* english) { return AppText(u"CAPTIONEDITDLG", key, english); }

// An index of -1, which a combo box returns when nothing is selected, gives an empty string
// instead of a failed read.
CString ComboText(CComboBox& combo, int index) {
  CString text;
  if (index >= 0) combo.GetLBText(index, text);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CCaptionEditOptionDlgButton

IMPLEMENT_DYNAMIC(CCaptionEditOptionDlgButton, CMXButton)

void CCaptionEditOptionDlgButton::SetLook(HBITMAP bitmap, SIZE size, int stateCount, BOOL horizontal, COLORREF normal,
                                          COLORREF hover, COLORREF pressed, COLORREF selected, COLORREF border,
                                          const CString& text) {
  // The base class gets the whole look, but DrawItem paints the background itself and needs its
  // own copy of these four colours.
  SetImage(bitmap, size, stateCount, horizontal, normal, hover, pressed, selected, border, text);
  m_crNormal = normal;
  m_crHover = hover;
  m_crPressed = pressed;
  m_crBorder = border;
}

// May be called before the window exists; the flag is then simply kept for the first paint. With a
// window, the button is redrawn at once.
void CCaptionEditOptionDlgButton::SetSelected(BOOL selected) {
  m_bSelected = selected;
  if (m_hWnd) {
    Invalidate(FALSE);
    UpdateWindow();
  }
}

void CCaptionEditOptionDlgButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, TRUE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int w = canvas.m_cx, h = canvas.m_cy;
  canvas.Fill(m_crNormal);
  // A press takes precedence over hovering. Selection does not alter the background; it shows only
  // in the image chosen below.
  if (m_tracker.m_bHover || m_tracker.m_bPressed) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_crBorder);
    HBRUSH brush = ::CreateSolidBrush(m_tracker.m_bPressed ? m_crPressed : m_crHover);
    HGDIOBJ op = ::SelectObject(mem, pen), ob = ::SelectObject(mem, brush);
    ::Rectangle(mem, 0, 0, w, h);
    ::SelectObject(mem, op);
    ::SelectObject(mem, ob);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
  }
  // Image 1 is the selected look. A strip with a single image stays at 0, which keeps the index in
  // range.
  m_strip.DrawCentred(mem, m_bSelected && m_strip.StateCount() > 1 ? 1 : 0, w, h);
}

// ---------------------------------------------------------------------------------------------
// CCaptionEditOpacitySlider

IMPLEMENT_DYNAMIC(CCaptionEditOpacitySlider, CMXProgress)

BEGIN_MESSAGE_MAP(CCaptionEditOpacitySlider, CMXProgress)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CCaptionEditOpacitySlider::OnLButtonDown(UINT, CPoint) {
  // A press does not move the thumb. It records the position for the comparison in OnLButtonUp,
  // and the capture keeps mouse messages coming when the pointer leaves the slider.
  if (m_bDragging) return;
  m_bDragging = 1;
  SetCapture();
  m_nPressPos = GetPos();
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_SLIDER_PRESSED, 0, 0);
}

void CCaptionEditOpacitySlider::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return;
  // The parent is told only when SetPosFromPoint returns nonzero, not for every mouse move.
  if (SetPosFromPoint(point))
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_SLIDER_TRACKING, GetPos(), 0);
}

void CCaptionEditOpacitySlider::OnLButtonUp(UINT, CPoint point) {
  if (!m_bDragging) return;
  m_bDragging = 0;
  ReleaseCapture();
  BOOL changed = SetPosFromPoint(point);
  // Both tests are needed. After a drag from 100 to 40 the button may come up at the last tracked
  // point, so changed is FALSE, but 40 differs from the 100 stored at the press and the release is
  // still reported. A click that changes nothing sends no release message.
  if (changed || GetPos() != m_nPressPos) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_SLIDER_RELEASED, GetPos(), 0);
    UpdateWindow();
  }
}

// ---------------------------------------------------------------------------------------------
// CCaptionEditOptionDialog

IMPLEMENT_DYNAMIC(CCaptionEditOptionDialog, CDialogEx)

BEGIN_MESSAGE_MAP(CCaptionEditOptionDialog, CDialogEx)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_MX_SLIDER_PRESSED, OnSliderPressed)
ON_MESSAGE(WM_MX_SLIDER_TRACKING, OnSliderTracking)
ON_MESSAGE(WM_MX_SLIDER_RELEASED, OnSliderReleased)
END_MESSAGE_MAP()

CCaptionEditOptionDialog::CCaptionEditOptionDialog() : CDialogEx(IDD) {}

// Maps a control id to its slot in m_buttons. The position ids do not follow on from the others,
// so they are counted from slot 7: IDC_POSITION_BOTTOM + 2 gives 9, while IDC_BOLD + 4 gives 4.
// Other ids would index outside the array.
int CCaptionEditOptionDialog::ButtonIndex(int id) { return id >= IDC_POSITION_BOTTOM ? 7 + id - IDC_POSITION_BOTTOM : id - IDC_BOLD; }

// SendMessageW returns only after the receiver has handled the message, so a string pointer passed
// in wParam is valid just for that time. Without a notify window the dialog still works and the
// result is 0.
LRESULT CCaptionEditOptionDialog::Send(UINT message, WPARAM wParam) {
  return m_hNotify ? ::SendMessageW(m_hNotify, message, wParam, 0) : 0;
}

int CCaptionEditOptionDialog::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  ModifyStyle(WS_CAPTION, 0);
  ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);
  // The children are made during WM_CREATE so that they exist when OnInitDialog resizes the dialog
  // and OnSize places them.
  CreateControls();
  return CDialogEx::OnCreate(lpCreateStruct);
}

void CCaptionEditOptionDialog::CreateControls() {
  for (int i = 0; i < 10; ++i) {
    CCaptionEditOptionDlgButton& button = m_buttons[i];
    // A control that already has a window is not created again. The empty rectangles are
    // temporary, as OnSize gives the buttons their places.
    if (button.m_hWnd) continue;
    button.Create(kStyleButtons[i].text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kStyleButtons[i].id);
    // Without a skin bitmap SetLook is skipped, but the button still exists and keeps its id.
    if (SKINIMAGE* image = SkinImageAt(kStyleButtons[i].image); image && image->bitmap)
      button.SetLook(image->bitmap, image->GetSize(), image->stateCount, image->horizontal, RGB(0x20, 0x2B, 0x32),
                      RGB(0x1A, 0x24, 0x29), RGB(0x18, 0x20, 0x24), RGB(0x1C, 0x1F, 0x21), RGB(0x2D, 0x36, 0x3D),
                      kStyleButtons[i].text);
  }
  // The three toggles start from the stored flags. Slots 3 and 7, Normal Align and Bottom, are the
  // starting choices of their groups.
  m_buttons[0].SetSelected(m_nBold != 0);
  m_buttons[1].SetSelected(m_nItalic != 0);
  m_buttons[2].SetSelected(m_nUnderline != 0);
  m_buttons[3].SetSelected(TRUE);
  m_buttons[7].SetSelected(TRUE);

  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  for (CMXComboBox* list : {&m_fontList, &m_sizeList}) {
    if (list->m_hWnd) continue;
    list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                 CRect(0, 0, 0, 0), this, list == &m_fontList ? IDC_FONT : IDC_SIZE);
    if (arrow && arrow->bitmap) list->SetArrowImage(arrow->bitmap, arrow->GetSize(), arrow->stateCount, arrow->horizontal);
    list->SetBkColor(GetSkinColorButtonBk());
    list->SetReadOnly();
    // An index of -1 sets the height of the combo box's selection field, not of a list row.
    list->SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, CDpiScale::ScaleY(16));
  }
  // The installed families, in the collection's order.
  {
    Gdiplus::InstalledFontCollection installed;
    INT count = installed.GetFamilyCount();
    std::vector<Gdiplus::FontFamily> families((size_t)std::max(0, count));
    INT found = 0;
    // GetFamilies reports how many entries it really filled in, and the loop runs to that number,
    // not to the requested count.
    if (count > 0) installed.GetFamilies(count, families.data(), &found);
    for (INT i = 0; i < found; ++i) {
      WCHAR name[LF_FACESIZE] = {};
      families[(size_t)i].GetFamilyName(name);
      int index = m_fontList.AddString(name);
      m_fontList.SetItemHeight(index, CDpiScale::ScaleY(20));
    }
  }
  // Emptied first so that the sizes are not listed twice if this runs again.
  m_sizeList.ResetContent();
  for (int size : kFontSizes) {
    CString text;
    text.Format(u"%d", size);
    int index = m_sizeList.AddString(text);
    m_sizeList.SetItemHeight(index, CDpiScale::ScaleY(14));
  }

  struct PickerSpec {
    CXTPColorPicker* picker;
    int id;
    const char16_t* text;
    COLORREF colour;
  } pickers[] = {{&m_textPicker, IDC_TEXT_COLOR, u"Text Color", m_crText},
                 {&m_bkgPicker, IDC_BKG_COLOR, u"Background Color", m_crBkg}};
  for (const PickerSpec& p : pickers) {
    if (p.picker->m_hWnd) continue;
    p.picker->Create(p.text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, p.id);
    p.picker->SetTheme(xtpControlThemeVisualStudio2015);
    p.picker->SetColor(p.colour);
    p.picker->SetDefaultColor(0);
  }

  if (!m_slider.m_hWnd) {
    SKINIMAGE* left = SkinImageAt(128);
    SKINIMAGE* right = SkinImageAt(129);
    SKINIMAGE* head = SkinImageAt(127);
    // Without the theme's images the slider keeps its geometry (a plain thumb and channel).
    bool skinned = left && right && head && head->bitmap;
    SIZE thumb = skinned ? head->GetSize() : SIZE{PopupSx(8), PopupSy(16)};
    // The channel takes what the thumb leaves of the slider's width, and at least 1 pixel.
    // Unscaled, a thumb 8 wide gives 106 - 8 = 98.
    SIZE channel{std::max(1, (int)(PopupSx(106) - thumb.cx)), std::max(1, skinned ? (int)left->height : PopupSy(4))};
    m_slider.SetSkin(GetSkinColorButtonBk(), skinned ? left->bitmap : nullptr, skinned ? right->bitmap : nullptr,
                     skinned ? head->bitmap : nullptr, thumb, channel, TRUE);
    m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, PopupSx(106), PopupSy(20)), this, IDC_SLIDER);
    // With a range of 0 to 100 the slider position is the opacity percentage itself, so no handler
    // has to convert it.
    m_slider.SetRange(0, 100);
    m_slider.SetPos(100);
  }
  if (!m_opacityField.m_hWnd) {
    // ES_NUMBER keeps typed input to digits but not to a range; the limit of 100 is checked in
    // PreTranslateMessage.
    m_opacityField.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER | ES_RIGHT, CRect(0, 0, 0, 0), this, IDC_OPACITY);
    m_opacityField.SetTheme(xtpControlThemeVisualStudio2015);
    if (SkinFontTahoma14) m_opacityField.SetFont(SkinFontTahoma14);
  }
}

BOOL CCaptionEditOptionDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // The size change triggers OnSize, which does the real layout. m_ptCorner has to be set before
  // the dialog is created.
  SetWindowPos(nullptr, m_ptCorner.x, m_ptCorner.y, PopupSx(275), PopupSy(286), SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CCaptionEditOptionDialog::PostNcDestroy() {
  CDialogEx::PostNcDestroy();
  // The object ends here, so nothing may touch a member afterwards and a pointer kept by the
  // creator is no longer valid.
  delete this;
}

void CCaptionEditOptionDialog::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  // The controls start at 80, just right of the labels, which OnPaint draws up to 75.
  const int x0 = PopupSx(80), step = PopupSx(24), side = PopupSy(24);
  // WM_SIZE can arrive before a control has its window, so such controls are skipped.
  auto place = [](CWnd& w, int x, int y, int width, int height) {
    if (w.m_hWnd) w.MoveWindow(x, y, width, height);
  };
  for (int i = 0; i < 3; ++i) place(m_buttons[i], x0 + i * step, PopupSy(28), PopupSx(24), side);
  place(m_fontList, x0, PopupSy(89), PopupSx(125), PopupSy(20));
  int pickerLeft = x0 + PopupSx(125) + PopupSx(10);
  // The colour pickers take the width that is left. Unscaled, with a client 275 wide, they start
  // at 80 + 125 + 10 = 215 and are 275 - 15 - 215 = 45 wide.
  int pickerWidth = client.right - PopupSx(15) - pickerLeft;
  place(m_textPicker, pickerLeft, PopupSy(89), pickerWidth, PopupSy(20));
  place(m_sizeList, x0, PopupSy(126), PopupSx(45), PopupSy(20));
  place(m_bkgPicker, pickerLeft, PopupSy(126), pickerWidth, PopupSy(20));
  // The alignment row, the slider and the position row hang from the bottom edge, the other
  // controls from the top. Unscaled, with a client 286 high, alignment starts at 286 - 54 - 24 =
  // 208, the slider at 167 and the position row at 250.
  int alignTop = client.bottom - PopupSy(54) - side;
  place(m_slider, x0, alignTop - PopupSy(21) - PopupSy(20), PopupSx(106), PopupSy(20));
  place(m_opacityField, x0 + PopupSx(106) + PopupSx(10), PopupSy(169), PopupSx(30), PopupSy(20));
  for (int i = 0; i < 4; ++i) place(m_buttons[3 + i], x0 + i * step, alignTop, PopupSx(24), side);
  for (int i = 0; i < 3; ++i) place(m_buttons[7 + i], x0 + i * step, client.bottom - PopupSy(12) - side, PopupSx(24), side);
}

// Claims the background as erased, because OnPaint fills the whole client area; erasing first
// would cause flicker.
BOOL CCaptionEditOptionDialog::OnEraseBkgnd(CDC*) { return TRUE; }

// A click on the empty area takes the focus away from a child such as the opacity field.
void CCaptionEditOptionDialog::OnLButtonDown(UINT, CPoint) { SetFocus(); }

void CCaptionEditOptionDialog::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 memory(&paint, &client);
  memory.FillSolidRect(&client, SkinColorAt(96));
  // Header bands and separator lines, each size scaled by itself.
  int y = 0;
  // Each call moves down by the gap, fills the band and leaves y below it. Unscaled, the headers
  // cover 0 to 24 and 58 to 82, and the lines fall at 116, 155, 198 and 241. The tops and bottoms
  // in the label table below repeat these figures, so change both together.
  auto band = [&](int gap, int height) {
    y += PopupSy(gap);
    memory.FillSolidRect(0, y, client.Width(), PopupSy(height), SkinColorAt(51));
    y += PopupSy(height);
  };
  band(0, 24);
  band(34, 24);
  for (int gap : {34, 38, 42, 42}) band(gap, 1);
  CFont* oldFont = SkinFontTahoma15 ? memory.SelectObject(SkinFontTahoma15) : nullptr;
  memory.SetTextColor(SkinColorAt(97));
  memory.SetBkMode(TRANSPARENT);
  struct Label {
    const char16_t* key;
    const char16_t* english;
    int top, bottom;
    bool header;
  } labels[] = {
      {u"IDS_CAPTION_EDIT_TEXT_STYLE", u"Text Style", 0, 24, true},
      {u"IDS_CAPTION_EDIT_STYLE", u"Style", 24, 58, false},
      {u"IDS_CAPTION_EDIT_GLOBAL_PROPERTY", u"Global Properties", 58, 82, true},
      {u"IDS_CAPTION_EDIT_FONT", u"Fonts:", 82, 116, false},
      {u"IDS_CAPTION_EDIT_SIZE", u"Size:", 117, 155, false},
      {u"IDS_CAPTION_EDIT_OPACITY", u"Opacity:", 156, 198, false},
      {u"IDS_CAPTION_EDIT_ALIGN", u"Alignment:", 199, 241, false},
      {u"IDS_CAPTION_EDIT_POSITION", u"Position:", 242, 284, false},
  };
  for (const Label& l : labels) {
    CString text = PopupText(l.key, l.english);
    // A header is centred over the full width; the other labels are right-aligned against 75, next
    // to their controls.
    CRect r = l.header ? CRect(0, PopupSy(l.top), client.right, PopupSy(l.bottom))
                       : CRect(0, PopupSy(l.top), PopupSx(75), PopupSy(l.bottom));
    memory.DrawText(text, &r, (l.header ? DT_CENTER : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE);
  }
  // Ends at 125 + 85 = 210 unscaled, 5 short of the background colour picker.
  CRect fill(PopupSx(125), PopupSy(117), PopupSx(125) + PopupSx(85), PopupSy(155));
  memory.DrawText(PopupText(u"IDS_CAPTION_EDIT_FILL", u"Fill:"), &fill, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (oldFont) memory.SelectObject(oldFont);
  // The two-pixel frame: lit from the top left.
  int w = client.Width(), h = client.Height();
  // Drawn last so that the bands cannot cover it. The outer and inner rings use the two colours in
  // opposite order, and the bottom and right edges come after the top and left ones, so they own
  // the corners they share.
  memory.FillSolidRect(0, 0, w, 1, SkinColorAt(86));
  memory.FillSolidRect(0, 0, 1, h, SkinColorAt(86));
  memory.FillSolidRect(1, 1, w - 2, 1, SkinColorAt(2));
  memory.FillSolidRect(1, 1, 1, h - 2, SkinColorAt(2));
  memory.FillSolidRect(0, h - 1, w, 1, SkinColorAt(2));
  memory.FillSolidRect(w - 1, 0, 1, h, SkinColorAt(2));
  memory.FillSolidRect(1, h - 2, w - 2, 1, SkinColorAt(86));
  memory.FillSolidRect(w - 2, 1, 1, h - 2, SkinColorAt(86));
}

// --- fill operations ---------------------------------------------------------------------------

void CCaptionEditOptionDialog::SetFontName(const CString& name) {
  // Searches without regard to case. A name that is not in the list is replaced by the first
  // entry, and the field takes the list's spelling, so the message carries the font actually
  // shown. With an empty list the given name is kept and sent.
  m_strFontName = name;
  int found = -1;
  for (int i = 0; i < m_fontList.GetCount() && found < 0; ++i)
    if (ComboText(m_fontList, i).CompareNoCase(name) == 0) found = i;
  if (found < 0 && m_fontList.GetCount() > 0) found = 0;
  if (found >= 0) {
    m_fontList.SetCurSel(found);
    m_strFontName = ComboText(m_fontList, found);
  }
  Send(WM_MX_CAPTION_APPLY_FONT, (WPARAM)m_strFontName.GetString());
}

// Before the picker exists the colour is only stored, and CreateControls hands it over later; no
// message goes out then. The message itself carries no colour.
void CCaptionEditOptionDialog::SetBkgColor(COLORREF colour) {
  m_crBkg = colour;
  if (!m_bkgPicker.m_hWnd) return;
  m_bkgPicker.SetColor(colour);
  Send(WM_MX_CAPTION_APPLY_BKGCOLOR);
}

void CCaptionEditOptionDialog::SetTextColor(COLORREF colour) {
  m_crText = colour;
  if (!m_textPicker.m_hWnd) return;
  m_textPicker.SetColor(colour);
  Send(WM_MX_CAPTION_APPLY_TEXTCOLOR);
}

// Compares sizes as text. A size of 13 is not in the list, so entry 0 is selected and m_nFontSize
// becomes 8, which is also what is sent. Only an empty list leaves 13 in place.
void CCaptionEditOptionDialog::SetFontSize(int size) {
  m_nFontSize = size;
  CString wanted;
  wanted.Format(u"%d", size);
  int found = -1;
  for (int i = 0; i < m_sizeList.GetCount() && found < 0; ++i)
    if (ComboText(m_sizeList, i).CompareNoCase(wanted) == 0) found = i;
  if (found < 0 && m_sizeList.GetCount() > 0) {
    found = 0;
    m_nFontSize = _wtoi(ComboText(m_sizeList, 0));
  }
  if (found >= 0) m_sizeList.SetCurSel(found);
  Send(WM_MX_CAPTION_APPLY_SIZE, (WPARAM)m_nFontSize);
}

// The percentage is stored and sent as given, so the caller must keep it within the slider's 0 to
// 100.
void CCaptionEditOptionDialog::SetOpacity(int percent) {
  m_nOpacity = percent;
  if (m_slider.m_hWnd) m_slider.SetPos(percent);
  CString text;
  text.Format(u"%d", percent);
  if (m_opacityField.m_hWnd) m_opacityField.SetWindowText(text);
  Send(WM_MX_CAPTION_APPLY_OPACITY, (WPARAM)percent);
}

// Makes the buttons from first to last act as one radio group. The ids must be consecutive and
// belong to a single group, since each is turned into a slot by ButtonIndex.
void CCaptionEditOptionDialog::SelectOnly(int first, int last, int id) {
  for (int i = first; i <= last; ++i) m_buttons[ButtonIndex(i)].SetSelected(i == id);
}

// The preset is the offset from the Normal button: 2 selects Center, and a value outside 1 to 3,
// such as 7, becomes 0 for Normal.
void CCaptionEditOptionDialog::SetAlignment(int preset) {
  if (preset < 1 || preset > 3) preset = 0;
  SelectOnly(IDC_ALIGN_NORMAL, IDC_ALIGN_RIGHT, IDC_ALIGN_NORMAL + preset);
  Send(WM_MX_CAPTION_APPLY_ALIGNMENT, (WPARAM)preset);
}

// Here 0 is Bottom, 1 Middle and 2 Top; other values become 0.
void CCaptionEditOptionDialog::SetPosition(int preset) {
  if (preset < 1 || preset > 2) preset = 0;
  SelectOnly(IDC_POSITION_BOTTOM, IDC_POSITION_TOP, IDC_POSITION_BOTTOM + preset);
  Send(WM_MX_CAPTION_APPLY_POSITION, (WPARAM)preset);
}

// --- user actions ------------------------------------------------------------------------------

BOOL CCaptionEditOptionDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id >= IDC_BOLD && id <= IDC_UNDERLINE && code == BN_CLICKED) {
    CCaptionEditOptionDlgButton& button = m_buttons[ButtonIndex(id)];
    button.SetSelected(!button.IsSelected());
    // The order must match the ids from IDC_BOLD on, because the id's offset is the index.
    static const UINT messages[] = {WM_MX_CAPTION_BOLD, WM_MX_CAPTION_ITALIC, WM_MX_CAPTION_UNDERLINE};
    Send(messages[id - IDC_BOLD], button.IsSelected() ? 1 : 0);
    return TRUE;
  }
  if (((id >= IDC_ALIGN_NORMAL && id <= IDC_ALIGN_RIGHT) || (id >= IDC_POSITION_BOTTOM && id <= IDC_POSITION_TOP)) &&
      code == BN_CLICKED) {
    // Clicking the chosen button neither clears it nor sends anything, so a group cannot end up
    // without a selection.
    if (m_buttons[ButtonIndex(id)].IsSelected()) return TRUE;
    bool alignment = id <= IDC_ALIGN_RIGHT;
    if (alignment) {
      SelectOnly(IDC_ALIGN_NORMAL, IDC_ALIGN_RIGHT, id);
      Send(WM_MX_CAPTION_SET_ALIGNMENT, (WPARAM)(id - IDC_ALIGN_NORMAL));
    } else {
      SelectOnly(IDC_POSITION_BOTTOM, IDC_POSITION_TOP, id);
      Send(WM_MX_CAPTION_SET_POSITION, (WPARAM)(id - IDC_POSITION_BOTTOM));
    }
    return TRUE;
  }
  if (id == IDC_FONT && code == CBN_SELCHANGE) {
    CString name = ComboText(m_fontList, m_fontList.GetCurSel());
    // A vertical-writing entry names its family after an at sign.
    int at = name.Find(u'@');
    // An entry such as "@Name" is stored and sent as "Name". Choosing it when "Name" is already
    // the current font therefore sends nothing.
    if (at >= 0) name = name.Mid(at + 1);
    if (name.CompareNoCase(m_strFontName) != 0) {
      m_strFontName = name;
      Send(WM_MX_CAPTION_SET_FONT, (WPARAM)m_strFontName.GetString());
    }
    return TRUE;
  }
  if (id == IDC_SIZE && code == CBN_SELCHANGE) {
    int size = _wtoi(ComboText(m_sizeList, m_sizeList.GetCurSel()));
    // Picking the current size again is not reported as a change.
    if (size != m_nFontSize) {
      m_nFontSize = size;
      Send(WM_MX_CAPTION_SET_SIZE, (WPARAM)size);
    }
    return TRUE;
  }
  if ((id == IDC_TEXT_COLOR || id == IDC_BKG_COLOR) && code == CPN_XTP_SELENDOK) {
    bool text = id == IDC_TEXT_COLOR;
    COLORREF chosen = text ? m_textPicker.GetColor() : m_bkgPicker.GetColor();
    // A reference, so the same lines serve both colours. The field is updated before the send
    // because the message carries no colour.
    COLORREF& stored = text ? m_crText : m_crBkg;
    if (chosen != stored) {
      stored = chosen;
      Send(text ? WM_MX_CAPTION_SET_TEXTCOLOR : WM_MX_CAPTION_SET_BKGCOLOR);
    }
    return TRUE;
  }
  return CDialogEx::OnCommand(wParam, lParam);
}

LRESULT CCaptionEditOptionDialog::OnSliderPressed(WPARAM, LPARAM) {
  Send(WM_MX_CAPTION_BEGIN_CHANGE);
  return 0;
}

// While the thumb moves, the field and the receiver follow it, but m_nOpacity keeps its old value
// until OnSliderReleased.
LRESULT CCaptionEditOptionDialog::OnSliderTracking(WPARAM wParam, LPARAM) {
  CString text;
  text.Format(u"%d", (int)wParam);
  m_opacityField.SetWindowText(text);
  Send(WM_MX_CAPTION_APPLY_OPACITY, wParam);
  return 0;
}

LRESULT CCaptionEditOptionDialog::OnSliderReleased(WPARAM wParam, LPARAM) {
  CString text;
  text.Format(u"%d", (int)wParam);
  m_opacityField.SetWindowText(text);
  // Stored before the send, so code that the receiver runs during the message already finds the
  // new value.
  m_nOpacity = (int)wParam;
  Send(WM_MX_CAPTION_SET_OPACITY, wParam);
  return 0;
}

BOOL CCaptionEditOptionDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    if (m_opacityField.m_hWnd && ::GetFocus() == m_opacityField.m_hWnd) {
      CString text;
      m_opacityField.GetWindowText(text);
      int value = _wtoi(text);
      // Sends the same begin and set pair as a slider drag. A value such as 150 is ignored and its
      // text stays in the field; an empty field reads as 0.
      if (value >= 0 && value <= 100) {
        Send(WM_MX_CAPTION_BEGIN_CHANGE);
        UpdateData(TRUE);
        m_nOpacity = value;
        // Moving the thumb from code does not pass through OnLButtonUp, so the new value has to be
        // sent explicitly below.
        m_slider.SetPos(value);
        Send(WM_MX_CAPTION_SET_OPACITY, (WPARAM)value);
      }
    }
    // Enter neither closes the popup nor reaches a control.
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}
