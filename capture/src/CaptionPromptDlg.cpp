/*
 * Asks for the caption text before a recording when the options call for it. PromptIfAsked is the
 * way in: it either lets the caller go on at once or runs the dialog, and its result says whether
 * the user agreed. OnInitDialog offers the earlier captions, and OK puts the text in front of that
 * list through AcceptCaptionText. The Options button opens a further dialog on top with the text
 * typed so far.
 */
#include "capture/CaptionPromptDlg.h"

#include "DpiScale.h"
#include "capture/AnnotationOptions.h"
#include "capture/CaptionDlg.h"
#include "capture/CaptionPromptOptionDlg.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CCaptionPromptDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CCaptionPromptDlg, CCustomBaseDlg)
  ON_BN_CLICKED(IDC_PROMPT_OK, OnOKButton)
  ON_BN_CLICKED(IDC_PROMPT_CANCEL, OnCancelButton)
  ON_BN_CLICKED(IDC_PROMPT_OPTIONS, OnOptions)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

CString PromptText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"CaptionPromptDlg", key, fallback); }

}  // namespace

CCaptionPromptDlg::CCaptionPromptDlg(CWnd* pParent) : CCustomBaseDlg(IDD_CAPTION_PROMPT, pParent) {}

CCaptionPromptDlg::~CCaptionPromptDlg() = default;

// The question is put only when both the prompt and the caption itself are switched on; otherwise,
// or without an annotation group, the answer is TRUE. FALSE means that the dialog ended in some
// way other than OK, a failure to open included.
BOOL CCaptionPromptDlg::PromptIfAsked() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (ref.IsEmpty()) return TRUE;
  const bool asked = COptionsAccess<CAnnotationOptions>(ref)->GetCaptionPrompt() != 0 &&
                     COptionsAccess<CAnnotationOptions>(ref)->GetCaptionAdd() != 0;
  if (!asked) return TRUE;
  CCaptionPromptDlg prompt(nullptr);
  if (COrvaneCaptureApp* app = GetCaptureApp()) prompt.SetCloseImage(app->GetDialogCloseImage());
  return prompt.DoModal() == IDOK;
}

void CCaptionPromptDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROMPT_TEXT, m_cmbCaption);
  DDX_Control(pDX, IDC_PROMPT_OPTIONS, m_btnOptions);
  DDX_Control(pDX, IDC_PROMPT_OK, m_btnOK);
  DDX_Control(pDX, IDC_PROMPT_CANCEL, m_btnCancel);
}

BOOL CCaptionPromptDlg::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(PromptText(u"IDS_STATIC_CAPTION_PROMPT_TITLE", u"Orvane Video Recorder 3"));
  InitCaptionCombo(m_cmbCaption);
  m_btnOptions.SetWindowText(PromptText(u"IDS_STATIC_CAPTION_PROMPT_OPTION", u"Options"));
  m_btnOK.SetWindowText(PromptText(u"IDS_STATIC_CAPTION_PROMPT_OK", u"OK"));
  m_btnCancel.SetWindowText(PromptText(u"IDS_STATIC_CAPTION_PROMPT_CANCEL", u"Cancel"));
  for (CXTPButton* button : {&m_btnOptions, &m_btnOK, &m_btnCancel}) {
    button->SetTheme(xtpControlThemeVisualStudio2015);
    button->SetButtonStyle(BS_PUSHBUTTON);
  }
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  // Kept in m_lines as well as shown, because OnOKButton reorders this list and stores it whole.
  if (!ref.IsEmpty()) COptionsAccess<CAnnotationOptions>(ref)->GetCaptionLines(m_lines);
  FillCaptionCombo(m_cmbCaption, m_lines);
  SetWindowPos(nullptr, 0, 0, CDpiScale::ScaleX(400), CDpiScale::ScaleY(120), SWP_NOZORDER);
  CenterWindow();
  // SetWindowPos sends a size message only if the size really changes, so the layout is also done
  // explicitly.
  Layout();
  return TRUE;
}

void CCaptionPromptDlg::OnOKButton() {
  CString text;
  m_cmbCaption.GetWindowText(text);
  AcceptCaptionText(text, m_lines);
  EndDialog(IDOK);
}

// Passes on the text as typed, though it is not yet accepted. The prompt stays open whatever the
// outcome, and the text enters the caption list only with OK.
void CCaptionPromptDlg::OnOptions() {
  CString text;
  m_cmbCaption.GetWindowText(text);
  CCaptionPromptOptionDlg options(nullptr, text);
  if (COrvaneCaptureApp* app = GetCaptureApp()) options.SetCloseImage(app->GetDialogCloseImage());
  options.DoModal();
}

void CCaptionPromptDlg::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  Layout();
}

void CCaptionPromptDlg::Layout() {
  if (!m_cmbCaption.m_hWnd || !m_btnOptions.m_hWnd || !m_btnOK.m_hWnd || !m_btnCancel.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int W = rc.Width(), row = Y(45), buttons = row + Y(22) + Y(13);
  m_cmbCaption.MoveWindow(X(20), row, X(275), Y(22));
  // With a client width of 400 at a scale of one, the button runs from 305 to 380, which leaves
  // the same margin of 20 as on the left.
  m_btnOptions.MoveWindow(X(20) + X(275) + X(10), row, W - X(325), Y(22));
  // OK, the gap and Cancel take 76 + 10 + 76 = 162; starting at 119 they are centred in a width of
  // 400.
  m_btnOK.MoveWindow(X(119), buttons, X(76), Y(22));
  m_btnCancel.MoveWindow(X(119) + X(76) + X(10), buttons, X(76), Y(22));
}

BOOL CCaptionPromptDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CCaptionPromptDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

}  // namespace Capture
