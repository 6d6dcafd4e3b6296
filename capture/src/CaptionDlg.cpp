/*
 * Runs the options page for the caption: its text with the earlier ones in a drop-down list, font,
 * colours, position and the prompt setting, with a live preview. LoadValues copies the annotation
 * group into members and controls, and ApplyOptions writes them back; in between, changes live in
 * the page and its preview. A position click is the exception and is handed to
 * StoreAnnotationPosition at once. The three free functions at the top also serve the caption
 * prompt, so both dialogs keep and show the list of captions in the same way.
 */
#include "capture/CaptionDlg.h"

#include "DpiScale.h"
#include "capture/AnnotationOptions.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

// Makes the text the newest entry without duplicates: accepting B with the list A, B, C gives B,
// A, C. The comparison is exact, so a change of case makes a new entry. The text must not refer to
// an element of lines, because the removal would destroy it before it is inserted. Without an
// annotation group only the caller's list changes.
void AcceptCaptionText(const CString& text, CStringArray& lines) {
  // Runs backwards because RemoveAt shifts the later entries down; a forward loop would skip the
  // one after each removal.
  for (INT_PTR i = lines.GetSize() - 1; i >= 0; --i)
    if (lines[i] == text) lines.RemoveAt(i);
  lines.InsertAt(0, text);
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (!ref.IsEmpty()) COptionsAccess<CAnnotationOptions>(ref)->SetCaptionLines(lines);
}

void InitCaptionCombo(CXTPComboBox& combo) {
  combo.SetTheme(xtpControlThemeVisualStudio2015);
  // For a combo box, index -1 is the selection field and 0 sets the rows of the list, so both
  // calls are needed for equal heights.
  combo.SetItemHeight(-1, CDpiScale::ScaleY(16));
  combo.SetItemHeight(0, CDpiScale::ScaleY(16));
}

// Only appends, so the combo has to be empty. The first line, the newest caption, becomes the
// selected one; an empty list leaves no selection.
void FillCaptionCombo(CXTPComboBox& combo, const CStringArray& lines) {
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) combo.AddString(lines[i]);
  if (lines.GetSize() > 0) combo.SetCurSel(0);
}

IMPLEMENT_DYNAMIC(CCaptionDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CCaptionDlg, CDialogEx)
  ON_BN_CLICKED(IDC_CAPTION_FONT, OnFont)
  ON_BN_CLICKED(IDC_CAPTION_BACKGROUND, OnBackground)
  ON_BN_CLICKED(IDC_CAPTION_TRANSPARENT, OnTransparent)
  ON_COMMAND_RANGE(IDC_CAPTION_POSITION_1, IDC_CAPTION_POSITION_1 + 8, OnPositionButton)
  ON_CBN_EDITCHANGE(IDC_CAPTION_TEXT, OnCaptionEditChange)
  ON_CBN_SELCHANGE(IDC_CAPTION_TEXT, OnCaptionSelChange)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

CString CaptionText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"CaptionOptionDlg", key, fallback); }

}  // namespace

CCaptionDlg::CCaptionDlg(CWnd* pParent) : CDialogEx(IDD_CAPTION_PAGE, pParent) {}

CCaptionDlg::~CCaptionDlg() = default;

void CCaptionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CAPTION_GROUP, m_grpCaption);
  DDX_Control(pDX, IDC_CAPTION_TEXT, m_cmbCaption);
  DDX_Control(pDX, IDC_CAPTION_POSITION_GROUP, m_grpPosition);
  // The nine button IDs must be consecutive and in order: index i is position i + 1. The message
  // map's command range and OnPositionButton rest on the same numbering.
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, IDC_CAPTION_POSITION_1 + i, m_btnPosition[i]);
  DDX_Control(pDX, IDC_CAPTION_TEXT_GROUP, m_grpText);
  DDX_Control(pDX, IDC_CAPTION_FONT, m_btnFont);
  DDX_Control(pDX, IDC_CAPTION_BACKGROUND, m_btnBackground);
  DDX_Control(pDX, IDC_CAPTION_TRANSPARENT, m_chkTransparent);
  DDX_Control(pDX, IDC_CAPTION_PREVIEW, m_preview);
  DDX_Control(pDX, IDC_CAPTION_PROMPT, m_chkPrompt);
}

BOOL CCaptionDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the members to their windows; InitControls and
  // LoadValues work on those windows and have to follow.
  CDialogEx::OnInitDialog();
  InitControls();
  LoadValues();
  return TRUE;
}

void CCaptionDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpCaption.SetTitle(CaptionText(u"IDS_STATIC_CAPTION_OPTION_CAPTION_GROUP", u"Caption"), frame, title);
  m_grpPosition.SetTitle(CaptionText(u"IDS_STATIC_CAPTION_OPTION_POSITION_GROUP", u"Position"), frame, title);
  m_grpText.SetTitle(CaptionText(u"IDS_STATIC_CAPTION_OPTION_TEXT_GROUP", u"Text"), frame, title);
  m_btnFont.SetWindowText(CaptionText(u"IDS_STATIC_CAPTION_OPTION_TEXT_FONT", u"Font"));
  m_btnBackground.SetWindowText(CaptionText(u"IDS_STATIC_CAPTION_OPTION_TEXT_BACKGROUND", u"Background Color"));
  m_chkTransparent.SetWindowText(CaptionText(u"IDS_STATIC_CAPTION_OPTION_TEXT_TRANSPARENT", u"Transparent background"));
  m_chkPrompt.SetWindowText(CaptionText(u"IDS_STATIC_CAPTION_OPTION_TEXT_PROMPT", u"Prompt before recording"));
  for (CXTPButton* button : {&m_btnFont, &m_btnBackground, &m_chkTransparent, &m_chkPrompt})
    button->SetTheme(xtpControlThemeVisualStudio2015);
  // An auto check box flips its own state on a click, so OnTransparent already reads the new one.
  for (CXTPButton* box : {&m_chkTransparent, &m_chkPrompt}) box->SetButtonStyle(BS_AUTOCHECKBOX);
  InitCaptionCombo(m_cmbCaption);
  InitPositionButtons(m_btnPosition);
  // Size messages that came before the controls were bound did nothing in Layout, so the first
  // placing is done here.
  Layout();
}

void CCaptionDlg::LoadValues() {
  // These stand when there is no annotation group: centre position, opaque background, no prompt.
  int position = 5, transparent = 0, prompt = 0;
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CAnnotationOptions>(ref)->GetCaptionLines(m_lines);
    position = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionPosition();
    transparent = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionBkTransparent();
    m_font = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionLogFont();
    m_crText = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionFontColor();
    m_crBk = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionBkColor();
    prompt = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionPrompt();
  }
  FillCaptionCombo(m_cmbCaption, m_lines);
  SelectCaptionPosition(position);
  m_chkTransparent.SetCheck(transparent ? BST_CHECKED : BST_UNCHECKED);
  CString text;
  // Read back from the combo after it is filled, so the preview shows the line that was just
  // selected.
  m_cmbCaption.GetWindowText(text);
  ShowAnnotationLook(m_preview, text, m_font, m_crText, m_crBk, transparent);
  m_chkPrompt.SetCheck(prompt ? BST_CHECKED : BST_UNCHECKED);
}

void CCaptionDlg::SelectCaptionPosition(int position) { SelectPositionButton(m_btnPosition, m_preview, position); }

void CCaptionDlg::OnPositionButton(UINT nID) {
  // The first button's ID gives 1 and the ninth, eight higher, gives 9.
  const int position = (int)(nID - IDC_CAPTION_POSITION_1) + 1;
  StoreAnnotationPosition(&CAnnotationOptions::SetCaptionPosition, position);
  SelectCaptionPosition(position);
}

void CCaptionDlg::OnCaptionEditChange() {
  CString text;
  m_cmbCaption.GetWindowText(text);
  m_preview.SetText(text);
}

// At this notification the edit field still holds the previous text, so the new one is taken from
// the chosen row of the list; GetWindowText, as used in OnCaptionEditChange, would lag one choice
// behind.
void CCaptionDlg::OnCaptionSelChange() {
  const int row = m_cmbCaption.GetCurSel();
  // GetCurSel gives -1 when no row is selected, which is no valid index for GetLBText.
  if (row < 0) return;
  CString text;
  m_cmbCaption.GetLBText(row, text);
  m_preview.SetText(text);
}

void CCaptionDlg::ChooseFont() {
  ChooseAnnotationFont(this, m_font, m_crText, m_preview);
}

void CCaptionDlg::ChooseBackground() {
  ChooseAnnotationBkColor(this, m_crBk, m_preview);
}

// Changes the preview only; ApplyOptions reads the check box itself.
void CCaptionDlg::OnTransparent() { m_preview.SetTransparent(m_chkTransparent.GetCheck() == BST_CHECKED); }

void CCaptionDlg::ApplyOptions() {
  CString text;
  m_cmbCaption.GetWindowText(text);
  // This takes its own reference to the group and releases it on return, before the one below is
  // taken. It also moves the text to the front of m_lines, so a second Apply with the same text
  // changes nothing in the list.
  AcceptCaptionText(text, m_lines);
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (ref.IsEmpty()) return;
  COptionsAccess<CAnnotationOptions>(ref)->SetCaptionLogFont(m_font);
  COptionsAccess<CAnnotationOptions>(ref)->SetCaptionFontColor(m_crText);
  COptionsAccess<CAnnotationOptions>(ref)->SetCaptionBkColor(m_crBk);
  COptionsAccess<CAnnotationOptions>(ref)->SetCaptionBkTransparent(m_chkTransparent.GetCheck() == BST_CHECKED ? 1 : 0);
  COptionsAccess<CAnnotationOptions>(ref)->SetCaptionPrompt(m_chkPrompt.GetCheck() == BST_CHECKED ? 1 : 0);
}

// Handles Enter here because the dialog would otherwise treat it as its default button, which can
// close the page. The key acts on the focused button or check box and is swallowed in any case, so
// with the focus elsewhere it does nothing.
BOOL CCaptionDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    if (focus == m_btnFont.m_hWnd) {
      ChooseFont();
    } else if (focus == m_btnBackground.m_hWnd) {
      ChooseBackground();
    } else {
      // A key press does not trigger the automatic flip of a click, so the state is flipped by
      // hand.
      for (CXTPButton* box : {&m_chkTransparent, &m_chkPrompt})
        if (focus == box->m_hWnd) box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    }
    return TRUE;
  }
  // The page never closes on Escape: the key goes on without the dialog keys.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CCaptionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CCaptionDlg::Layout() {
  // Size messages can come before the controls are bound; nothing can be placed until then.
  if (!m_grpCaption.m_hWnd || !m_grpPosition.m_hWnd || !m_grpText.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int W = rc.Width();
  // Each top is a sum of separately scaled steps.
  const int top = Y(5), combo = top + Y(33), groups = combo + Y(22) + Y(14);
  m_grpCaption.MoveWindow(X(5), top, W - X(10), Y(371));
  m_cmbCaption.MoveWindow(X(21), combo, W - X(42), Y(22));
  m_grpPosition.MoveWindow(X(21), groups, X(120), Y(110));
  const int row1 = groups + Y(26), step = X(24) + X(3), rowStep = Y(24) + Y(3);
  // Three to a row: i = 5 (position 6) is column 2, row 1, so at a scale of one it stands at x =
  // 41 + 2 * 27 = 95 and 27 below the first row.
  for (int i = 0; i < 9; ++i)
    m_btnPosition[i].MoveWindow(X(41) + (i % 3) * step, row1 + (i / 3) * rowStep, X(24), Y(24));
  m_grpText.MoveWindow(X(153), groups, W - X(174), Y(110));
  m_btnFont.MoveWindow(X(163), groups + Y(24), W - X(194), Y(22));
  m_btnBackground.MoveWindow(X(163), groups + Y(24) + Y(25), W - X(194), Y(24));
  m_chkTransparent.MoveWindow(X(163), groups + Y(24) + Y(25) + Y(27), W - X(194), Y(20));
  const int preview = groups + Y(110) + Y(17);
  m_preview.MoveWindow(X(21), preview, W - X(42), Y(130));
  m_chkPrompt.MoveWindow(X(21), preview + Y(130) + Y(12), X(158), Y(15));
}

// Reports the background as erased so that Windows does not clear it first; the painting is left
// to OnPaint, which avoids flicker.
BOOL CCaptionDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionDlg::OnPaint() { PaintOptionPage(this); }

HBRUSH CCaptionDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return OnOptionPageButtonCtlColor(pDC, nCtlColor, CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
