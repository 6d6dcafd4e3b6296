/*
 * Lets the user pick two key combinations, one that starts, pauses or resumes a recording and one
 * that saves it, each made of three modifier check boxes and a key combo. InitValues copies the
 * stored options into member flags and indexes and from there into the controls. OnCheck and
 * OnKeyChange each take one edit and undo it when CheckConflict finds the two combinations equal.
 * Apply writes what the controls show back to the options, so members and controls have to be kept
 * in agreement.
 */
#include "capture/HotkeyDlg.h"

#include "DpiScale.h"
#include "capture/HotkeyOptions.h"
#include "capture/LanguageString.h"
#include "capture/MyMessageBox.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CHotkeyDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CHotkeyDlg, CDialogEx)
  ON_BN_CLICKED(IDC_HOTKEY_START_CTRL, OnStartCtrl)
  ON_BN_CLICKED(IDC_HOTKEY_START_SHIFT, OnStartShift)
  ON_BN_CLICKED(IDC_HOTKEY_START_ALT, OnStartAlt)
  ON_BN_CLICKED(IDC_HOTKEY_SAVE_CTRL, OnSaveCtrl)
  ON_BN_CLICKED(IDC_HOTKEY_SAVE_SHIFT, OnSaveShift)
  ON_BN_CLICKED(IDC_HOTKEY_SAVE_ALT, OnSaveAlt)
  ON_CBN_SELCHANGE(IDC_HOTKEY_START_KEY, OnStartKey)
  ON_CBN_SELCHANGE(IDC_HOTKEY_SAVE_KEY, OnSaveKey)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CTLCOLOR()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CHotkeyDlg::CHotkeyDlg(CWnd* pParent) : CDialogEx(IDD_HOTKEY_PAGE, pParent) {}

CHotkeyDlg::~CHotkeyDlg() = default;

// Maps a combo position to its text: 0 or less is the none text, 1 to 26 are A to Z, 27 to 36 are
// the digits 0 to 9, and from 37 on come F1, F2 and so forth. For example 3 gives 64 + 3 = 67, the
// letter C, 30 gives the digit 3 and 45 gives F9. InitValues uses this both to fill the combos and
// to look up stored keys, so a change of order reaches both together.
CString CHotkeyDlg::KeyText(int index, const CString& noneText) {
  CString text;
  if (index <= 0)
    text = noneText;
  else if (index <= 26)
    text.Format(u"%c", 64 + index);
  else if (index <= 36)
    text.Format(u"%d", index - 27);
  else
    text.Format(u"F%d", index - 36);
  return text;
}

void CHotkeyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_HOTKEY_START_GROUP, m_grpStart);
  DDX_Control(pDX, IDC_HOTKEY_SAVE_GROUP, m_grpSave);
  // The order matters: InitControls picks the captions by i % 3, and OnSize takes entries 0 to 2
  // for the start group and 3 to 5 for the save group.
  const int labels[6] = {IDC_HOTKEY_START_CTRL_LABEL, IDC_HOTKEY_START_SHIFT_LABEL, IDC_HOTKEY_START_ALT_LABEL,
                         IDC_HOTKEY_SAVE_CTRL_LABEL,  IDC_HOTKEY_SAVE_SHIFT_LABEL,  IDC_HOTKEY_SAVE_ALT_LABEL};
  for (int i = 0; i < 6; ++i) DDX_Control(pDX, labels[i], m_stcLabels[i]);
  DDX_Control(pDX, IDC_HOTKEY_START_CTRL, m_chkStartCtrl);
  DDX_Control(pDX, IDC_HOTKEY_START_SHIFT, m_chkStartShift);
  DDX_Control(pDX, IDC_HOTKEY_START_ALT, m_chkStartAlt);
  DDX_Control(pDX, IDC_HOTKEY_SAVE_CTRL, m_chkSaveCtrl);
  DDX_Control(pDX, IDC_HOTKEY_SAVE_SHIFT, m_chkSaveShift);
  DDX_Control(pDX, IDC_HOTKEY_SAVE_ALT, m_chkSaveAlt);
  DDX_Control(pDX, IDC_HOTKEY_START_KEY, m_cmbStartKey);
  DDX_Control(pDX, IDC_HOTKEY_SAVE_KEY, m_cmbSaveKey);
  DDX_Control(pDX, IDC_HOTKEY_START_TEXT, m_stcStartText);
  DDX_Control(pDX, IDC_HOTKEY_SAVE_TEXT, m_stcSaveText);
}

BOOL CHotkeyDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members, so it has to come
  // before InitControls and InitValues touch them.
  CDialogEx::OnInitDialog();
  InitControls();
  InitValues();
  return TRUE;
}

void CHotkeyDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  // A COLORREF holds blue, green and red from the high byte down, so 0x322B21 is red 0x21, green
  // 0x2B and blue 0x32.
  const COLORREF back = 0x322B21, text = 0xB5B0AA;
  m_grpStart.SetTitle(AppString(u"HotKeyOptionDlg", u"IDS_STATIC_HOTKEY_START_TITLE", u"Start/Resume/Pause"), frame, title);
  m_grpSave.SetTitle(AppString(u"HotKeyOptionDlg", u"IDS_STATIC_HOTKEY_SAVE_TITLE", u"Save"), frame, title);
  const LPCWSTR names[3][2] = {{u"IDS_STATIC_CTRL", u"Ctrl"}, {u"IDS_STATIC_SHIFT", u"Shift"}, {u"IDS_STATIC_ALT", u"Alt"}};
  // Labels 0 and 3 become Ctrl, 1 and 4 Shift, 2 and 5 Alt.
  for (int i = 0; i < 6; ++i) {
    m_stcLabels[i].SetBkColor(back);
    m_stcLabels[i].SetTextColors(text, text);
    m_stcLabels[i].SetText(AppString(u"HotKeyOptionDlg", names[i % 3][0], names[i % 3][1]));
  }
  CMXStatic* descriptions[2] = {&m_stcStartText, &m_stcSaveText};
  m_stcStartText.SetText(AppString(u"HotKeyOptionDlg", u"IDS_STATIC_START_DESCRIPTION",
                                    u"Starts a new recording, or pauses/resumes a recording in progress."));
  m_stcSaveText.SetText(AppString(u"HotKeyOptionDlg", u"IDS_STATIC_SAVE_DESCRIPTION", u"Saves the recording."));
  for (CMXStatic* d : descriptions) {
    d->SetBkColor(back);
    d->SetTextColors(text, text);
  }
  for (CXTPButton* box : {&m_chkStartCtrl, &m_chkStartShift, &m_chkStartAlt, &m_chkSaveCtrl, &m_chkSaveShift,
                          &m_chkSaveAlt}) {
    // The plus sign joins the row to the eye: each modifier box is followed by the next one and
    // the last by the key combo.
    box->SetWindowText(u"     +");
    // An auto check box flips its own state before it reports a click, which is why OnCheck can
    // read the new value straight from the box.
    box->SetButtonStyle(BS_AUTOCHECKBOX);
    box->SetTheme(xtpControlThemeVisualStudio2015);
  }
  // Empty picture for the arrow when there is no application object to ask.
  static const CSkinPicture none;
  const CSkinPicture& arrow = app ? app->GetComboArrowImage() : none;
  for (CMXComboBox* combo : {&m_cmbStartKey, &m_cmbSaveKey}) {
    combo->SetReadOnly();
    combo->SetArrowImage(arrow.bitmap, arrow.size, 3, TRUE);
    combo->SetBkColor(app ? app->m_crFieldBack : 0x29241A);
    if (app) combo->SetTextFont(app->GetTextFont());
    // Index -1 addresses the selection field of the closed combo; the heights of the list items
    // are set in InitValues.
    combo->SetItemHeight(-1, CDpiScale::ScaleY(16));
  }
}

// Falls back to F9 and F10 when no options are available, leaving the modifier flags as they are.
// The members are filled as well as the controls because they are the last accepted state, to
// which OnCheck and OnKeyChange return.
void CHotkeyDlg::InitValues() {
  CString startKey = u"F9", saveKey = u"F10";
  CLockedOptionsRef ref = AppGroup(&COptions::GetHotkeyOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CHotkeyOptions> hotkeys(ref);
    m_bStartCtrl = hotkeys->GetStartCtrl();
    m_bStartShift = hotkeys->GetStartShift();
    m_bStartAlt = hotkeys->GetStartAlt();
    startKey = hotkeys->GetStartKey();
    m_bSaveCtrl = hotkeys->GetSaveCtrl();
    m_bSaveShift = hotkeys->GetSaveShift();
    m_bSaveAlt = hotkeys->GetSaveAlt();
    saveKey = hotkeys->GetSaveKey();
  }
  m_chkStartCtrl.SetCheck(m_bStartCtrl ? BST_CHECKED : BST_UNCHECKED);
  m_chkStartShift.SetCheck(m_bStartShift ? BST_CHECKED : BST_UNCHECKED);
  m_chkStartAlt.SetCheck(m_bStartAlt ? BST_CHECKED : BST_UNCHECKED);
  m_chkSaveCtrl.SetCheck(m_bSaveCtrl ? BST_CHECKED : BST_UNCHECKED);
  m_chkSaveShift.SetCheck(m_bSaveShift ? BST_CHECKED : BST_UNCHECKED);
  m_chkSaveAlt.SetCheck(m_bSaveAlt ? BST_CHECKED : BST_UNCHECKED);
  m_strNone = AppString(u"HotKeyOptionDlg", u"IDS_STATIC_HOTKEY_NONE", u"None");
  for (CMXComboBox* combo : {&m_cmbStartKey, &m_cmbSaveKey}) {
    combo->ResetContent();
    for (int i = 0; i < KeyCount(); ++i) {
      // An item's position is later used as its KeyText index, so the combo must keep the items in
      // the order they are added.
      int index = combo->AddString(KeyText(i, m_strNone));
      combo->SetItemHeight(index, CDpiScale::ScaleY(16));
    }
  }
  // The item whose text is the stored key exactly; none matching: the none item.
  auto indexOf = [&](const CString& key) {
    // The comparison is case-sensitive: F9 is found at 45, while f9 matches nothing and ends as 0.
    for (int i = 0; i < KeyCount(); ++i)
      if (KeyText(i, m_strNone) == key) return i;
    return 0;
  };
  m_nStartKeyIndex = indexOf(startKey);
  m_nSaveKeyIndex = indexOf(saveKey);
  m_cmbStartKey.SetCurSel(m_nStartKeyIndex);
  m_cmbSaveKey.SetCurSel(m_nSaveKeyIndex);
}

// Returns 1 when the combinations differ in at least one modifier or in the key, and 0 after
// telling the user that they are equal. It compares the members, not the controls, so a caller has
// to store the new value first and put the old one back on 0. Two combinations without a key
// conflict too if their modifiers agree. startChanged only picks the wording, which names the
// edited combination first.
int CHotkeyDlg::CheckConflict(int startChanged) {
  if (m_bStartCtrl != m_bSaveCtrl || m_bStartShift != m_bSaveShift || m_bStartAlt != m_bSaveAlt ||
      m_nStartKeyIndex != m_nSaveKeyIndex)
    return 1;
  CMyMessageBox box;
  box.SetSkinImages();
  box.SetText(startChanged ? AppString(u"HotKeyOptionDlg", u"IDS_HOTKEY_CONFLICT_STOPRECORD",
                                        u"Start/Resume/Pause hotkey is in conflict with Save hotkey.")
                           : AppString(u"HotKeyOptionDlg", u"IDS_HOTKEY_CONFLICT_STARTPAUSERECORD",
                                        u"Save hotkey is in conflict with Start/Resume/Pause hotkey."));
  box.DoModal();
  return 0;
}

// Takes a click on one modifier box into its flag. With start at Ctrl+F9 and save at F9, unticking
// Ctrl makes the two equal, so CheckConflict returns 0 and both the flag and the tick are set
// again.
void CHotkeyDlg::OnCheck(CXTPButton& box, int& flag, int start) {
  int before = flag;
  flag = box.GetCheck() == BST_CHECKED ? 1 : 0;
  if (!CheckConflict(start)) {
    flag = before;
    box.SetCheck(before ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The new position is stored, tested and, on a conflict, replaced by the old one. The closing
// SetCurSel is needed for that last case, when the combo still shows the rejected key.
void CHotkeyDlg::OnKeyChange(CMXComboBox& combo, int& index, int start) {
  int before = index;
  index = combo.GetCurSel();
  if (!CheckConflict(start)) index = before;
  combo.SetCurSel(index);
}

// Reads the controls rather than the members, and stores nothing when the options are unavailable.
// A key is saved as its visible text, such as F9, which InitValues searches for the next time.
void CHotkeyDlg::Apply() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetHotkeyOptions);
  if (ref.IsEmpty()) return;
  auto text = [](CMXComboBox& combo) {
    CString value;
    // With nothing selected the text stays empty, and CHotkeyOptions::Load turns an empty key into
    // its default.
    int sel = combo.GetCurSel();
    if (sel >= 0) combo.GetLBText(sel, value);
    return value;
  };
  COptionsAccess<CHotkeyOptions> hotkeys(ref);
  hotkeys->SetStartCtrl(m_chkStartCtrl.GetCheck() == BST_CHECKED);
  hotkeys->SetStartShift(m_chkStartShift.GetCheck() == BST_CHECKED);
  hotkeys->SetStartAlt(m_chkStartAlt.GetCheck() == BST_CHECKED);
  hotkeys->SetStartKey(text(m_cmbStartKey));
  hotkeys->SetSaveCtrl(m_chkSaveCtrl.GetCheck() == BST_CHECKED);
  hotkeys->SetSaveShift(m_chkSaveShift.GetCheck() == BST_CHECKED);
  hotkeys->SetSaveAlt(m_chkSaveAlt.GetCheck() == BST_CHECKED);
  hotkeys->SetSaveKey(text(m_cmbSaveKey));
}

BOOL CHotkeyDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    // Enter ticks the focused check box and never presses a button.
    HWND focus = ::GetFocus();
    for (CXTPButton* box : {&m_chkStartCtrl, &m_chkStartShift, &m_chkStartAlt, &m_chkSaveCtrl, &m_chkSaveShift,
                            &m_chkSaveAlt})
      if (box->m_hWnd == focus) {
        // SetCheck sends no click notification, so the WM_COMMAND below supplies one and the
        // message map runs the same handler as for a mouse click.
        box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        SendMessage(WM_COMMAND, MAKEWPARAM(box->GetDlgCtrlID(), BN_CLICKED), (LPARAM)box->m_hWnd);
      }
    // Reporting the key as handled keeps Enter from reaching the dialog's default button,
    // whichever control has the focus.
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CHotkeyDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  // WM_SIZE can arrive while the dialog is being created, before DoDataExchange has attached the
  // controls, and there is no window to move yet.
  if (!m_grpStart.m_hWnd || !m_grpSave.m_hWnd || !m_cmbSaveKey.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int left = rc.left + X(5), top = rc.top + Y(5), right = rc.right - X(5);
  // Gathers what differs between the two groups so that one loop can place both.
  struct Group {
    CMXGroupBox& box;
    CMXStatic* labels;
    CXTPButton* checks[3];
    CMXComboBox& combo;
    CMXStatic& text;
    int y, height, checkX, textGap, textHeight;
  };
  // In unscaled units the start group begins at 5 and is 156 tall; after a gap of 22 the save
  // group begins at 183.
  Group groups[2] = {{m_grpStart, &m_stcLabels[0], {&m_chkStartCtrl, &m_chkStartShift, &m_chkStartAlt}, m_cmbStartKey,
                      m_stcStartText, top, Y(156), X(27), Y(24), Y(43)},
                     {m_grpSave, &m_stcLabels[3], {&m_chkSaveCtrl, &m_chkSaveShift, &m_chkSaveAlt}, m_cmbSaveKey,
                      m_stcSaveText, top + Y(156) + Y(22), Y(133), X(25), Y(15), Y(28)}};
  const int widths[3] = {X(60), X(51), X(60)};
  for (Group& g : groups) {
    g.box.MoveWindow(left, g.y, right - left, g.height);
    int labelY = g.y + Y(37);
    for (int i = 0; i < 3; ++i) g.labels[i].MoveWindow(left + X(25) + i * X(56), labelY, X(56), Y(16));
    // x runs on across the boxes. In the start group they begin at left + 27 and take 60, 51 and
    // 60, so the combo starts at left + 198 and gets the rest of the row up to 25 before the right
    // edge.
    int checkY = labelY + Y(16), x = left + g.checkX;
    for (int i = 0; i < 3; ++i) {
      g.checks[i]->MoveWindow(x, checkY, widths[i], Y(22));
      x += widths[i];
    }
    g.combo.MoveWindow(x, checkY, right - X(25) - x, Y(22));
    g.text.MoveWindow(left + X(25), checkY + Y(22) + g.textGap, right - X(25) - (left + X(25)), g.textHeight);
  }
}

void CHotkeyDlg::OnPaint() { PaintOptionPage(this); }

// Tells Windows that no erasing is needed, which avoids flicker and leaves the drawing of the page
// to OnPaint.
BOOL CHotkeyDlg::OnEraseBkgnd(CDC*) { return TRUE; }

// The base class supplies its default brush first; the shared option page function receives it and
// decides which brush is returned.
HBRUSH CHotkeyDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return OnOptionPageCtlColor(this, pDC, pWnd, nCtlColor, CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
