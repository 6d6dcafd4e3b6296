/*
 * Lets the user choose how a caption looks and where it sits, with a preview inside the dialog.
 * LoadValues copies the annotation options into members, controls and preview; the font, color and
 * transparency handlers then work on the members, the check box and the preview, and OnOKButton
 * writes the result back. The position takes another path: a click hands it to
 * StoreAnnotationPosition right away, without waiting for OK. Layout places the controls by hand,
 * both at start and on each size change.
 */
#include "capture/CaptionPromptOptionDlg.h"

#include "DpiScale.h"
#include "capture/AnnotationOptions.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CCaptionPromptOptionDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CCaptionPromptOptionDlg, CCustomBaseDlg)
  ON_BN_CLICKED(IDC_PROMPT_OPTION_OK, OnOKButton)
  ON_BN_CLICKED(IDC_PROMPT_OPTION_CANCEL, OnCancelButton)
  ON_BN_CLICKED(IDC_PROMPT_OPTION_FONT, OnFont)
  ON_BN_CLICKED(IDC_PROMPT_OPTION_BACKGROUND, OnBackground)
  ON_BN_CLICKED(IDC_PROMPT_OPTION_TRANSPARENT, OnTransparent)
  ON_COMMAND_RANGE(IDC_PROMPT_OPTION_POSITION_1, IDC_PROMPT_OPTION_POSITION_1 + 8, OnPositionButton)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

CString OptionText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"CaptionPromptOptionDlg", key, fallback); }

}  // namespace

// The text is there to be shown in the preview; nothing here changes it or writes it to the
// options.
CCaptionPromptOptionDlg::CCaptionPromptOptionDlg(CWnd* pParent, const CString& text)
    : CCustomBaseDlg(IDD_CAPTION_PROMPT_OPTIONS, pParent), m_strText(text) {}

CCaptionPromptOptionDlg::~CCaptionPromptOptionDlg() = default;

void CCaptionPromptOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROMPT_OPTION_POSITION_GROUP, m_grpPosition);
  // The nine controls need consecutive IDs. Index i stands for position i + 1, and both the
  // command range in the message map and OnPositionButton count on the same numbering.
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, IDC_PROMPT_OPTION_POSITION_1 + i, m_btnPosition[i]);
  DDX_Control(pDX, IDC_PROMPT_OPTION_TEXT_GROUP, m_grpText);
  DDX_Control(pDX, IDC_PROMPT_OPTION_FONT, m_btnFont);
  DDX_Control(pDX, IDC_PROMPT_OPTION_BACKGROUND, m_btnBackground);
  DDX_Control(pDX, IDC_PROMPT_OPTION_TRANSPARENT, m_chkTransparent);
  DDX_Control(pDX, IDC_PROMPT_OPTION_PREVIEW, m_preview);
  DDX_Control(pDX, IDC_PROMPT_OPTION_OK, m_btnOK);
  DDX_Control(pDX, IDC_PROMPT_OPTION_CANCEL, m_btnCancel);
}

BOOL CCaptionPromptOptionDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the members to their windows. Before it
  // InitControls would talk to controls that have no window yet.
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_TITLE", u"Caption Options"));
  InitControls();
  LoadValues();
  SetWindowPos(nullptr, 0, 0, CDpiScale::ScaleX(438), CDpiScale::ScaleY(404), SWP_NOZORDER);
  CenterWindow();
  // Layout also runs from OnSize; this call places the controls even when the resize above brought
  // no WM_SIZE.
  Layout();
  return TRUE;
}

void CCaptionPromptOptionDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  // The fallback colors serve when there is no application object. A COLORREF holds blue in the
  // high byte, so 0x1D1912 is #12191D.
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpPosition.SetTitle(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_POSITION_GROUP", u"Position"), frame, title);
  m_grpText.SetTitle(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_GROUP", u"Text"), frame, title);
  m_btnFont.SetWindowText(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_FONT", u"Font"));
  m_btnBackground.SetWindowText(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_BACKGROUND", u"Background Color"));
  m_chkTransparent.SetWindowText(
      OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_TRANSPARENT", u"Transparent background"));
  m_btnOK.SetWindowText(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_OK", u"OK"));
  m_btnCancel.SetWindowText(OptionText(u"IDS_STATIC_CAPTION_PROMPT_OPTION_CANCEL", u"Cancel"));
  for (CXTPButton* button : {&m_btnFont, &m_btnBackground, &m_chkTransparent, &m_btnOK, &m_btnCancel})
    button->SetTheme(xtpControlThemeVisualStudio2015);
  for (CXTPButton* button : {&m_btnFont, &m_btnBackground, &m_btnOK, &m_btnCancel}) button->SetButtonStyle(BS_PUSHBUTTON);
  // An auto check box flips its own mark before BN_CLICKED arrives, so OnTransparent can read the
  // new state straight from GetCheck.
  m_chkTransparent.SetButtonStyle(BS_AUTOCHECKBOX);
  InitPositionButtons(m_btnPosition);
}

void CCaptionPromptOptionDlg::LoadValues() {
  // These values stand when the options group is empty: an opaque background and position 5, the
  // middle of the 3 x 3 grid. The font and the two colors then keep what the members already hold.
  int position = 5, transparent = 0;
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (!ref.IsEmpty()) {
    position = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionPosition();
    transparent = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionBkTransparent();
    m_font = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionLogFont();
    m_crBk = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionBkColor();
    m_crText = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionFontColor();
  }
  SelectCaptionPosition(position);
  m_chkTransparent.SetCheck(transparent ? BST_CHECKED : BST_UNCHECKED);
  ShowAnnotationLook(m_preview, m_strText, m_font, m_crText, m_crBk, transparent);
}

void CCaptionPromptOptionDlg::SelectCaptionPosition(int position) {
  SelectPositionButton(m_btnPosition, m_preview, position);
}

void CCaptionPromptOptionDlg::OnPositionButton(UINT nID) {
  // Turns the control ID into a position from 1 to 9: the fifth button lies 4 above the first ID
  // and gives 4 + 1 = 5.
  const int position = (int)(nID - IDC_PROMPT_OPTION_POSITION_1) + 1;
  // Stored at the click, which is why OnOKButton has no position to write.
  StoreAnnotationPosition(&CAnnotationOptions::SetCaptionPosition, position);
  SelectCaptionPosition(position);
}

void CCaptionPromptOptionDlg::OnFont() {
  ChooseAnnotationFont(this, m_font, m_crText, m_preview);
}

void CCaptionPromptOptionDlg::OnBackground() {
  ChooseAnnotationBkColor(this, m_crBk, m_preview);
}

// Changes nothing but the preview. The choice has no member of its own: OnOKButton reads the check
// box again.
void CCaptionPromptOptionDlg::OnTransparent() {
  m_preview.SetTransparent(m_chkTransparent.GetCheck() == BST_CHECKED);
}

// Writes the members and the check box back, then ends the dialog itself. With an empty options
// group the writing is skipped and the dialog still closes with IDOK.
void CCaptionPromptOptionDlg::OnOKButton() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CAnnotationOptions>(ref)->SetCaptionLogFont(m_font);
    COptionsAccess<CAnnotationOptions>(ref)->SetCaptionBkColor(m_crBk);
    COptionsAccess<CAnnotationOptions>(ref)->SetCaptionFontColor(m_crText);
    COptionsAccess<CAnnotationOptions>(ref)->SetCaptionBkTransparent(m_chkTransparent.GetCheck() == BST_CHECKED ? 1 : 0);
  }
  EndDialog(IDOK);
}

void CCaptionPromptOptionDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  Layout();
}

void CCaptionPromptOptionDlg::Layout() {
  // WM_SIZE can arrive before DoDataExchange has bound the controls. OK and Cancel are bound last
  // there, so once they have windows the others have theirs too.
  if (!m_grpPosition.m_hWnd || !m_grpText.m_hWnd || !m_btnOK.m_hWnd || !m_btnCancel.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int W = rc.Width();
  // Each top is a sum of separately scaled steps.
  const int groups = Y(34), row1 = groups + Y(33), rowStep = Y(24) + Y(3), step = X(24) + X(3);
  m_grpPosition.MoveWindow(X(20), groups, X(136), Y(136));
  // The remainder gives the column and the quotient the row. With unscaled sizes, i = 5 is column
  // 2, row 1: x = 49 + 2 * 27 = 103 and y = 67 + 27 = 94.
  for (int i = 0; i < 9; ++i)
    m_btnPosition[i].MoveWindow(X(49) + (i % 3) * step, row1 + (i / 3) * rowStep, X(24), Y(24));
  // Widths are taken from W so that the right margin stays at 20 units: the group starts at 180
  // and is W - 200 wide, which ends at W - 20.
  m_grpText.MoveWindow(X(180), groups, W - X(200), Y(136));
  m_btnFont.MoveWindow(X(222), row1, W - X(270), Y(24));
  m_btnBackground.MoveWindow(X(222), row1 + rowStep, W - X(270), Y(24));
  m_chkTransparent.MoveWindow(X(222), row1 + 2 * rowStep, W - X(270), Y(24));
  const int preview = groups + Y(136) + Y(17);
  m_preview.MoveWindow(X(20), preview, W - X(40), Y(159));
  const int buttons = preview + Y(159) + Y(14);
  m_btnOK.MoveWindow(X(263), buttons, X(76), Y(22));
  // Takes up what is left of the row. Unscaled and with W = 438 it starts at 263 + 76 + 6 = 345
  // and is 73 wide, ending at 418.
  m_btnCancel.MoveWindow(X(263) + X(76) + X(6), buttons, W - X(365), Y(22));
}

// PaintFrame fills the whole client area in OnPaint; erasing first would only add flicker.
BOOL CCaptionPromptOptionDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionPromptOptionDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

HBRUSH CCaptionPromptOptionDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return OnOptionPageButtonCtlColor(pDC, nCtlColor, CCustomBaseDlg::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
