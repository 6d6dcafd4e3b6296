/*
 * Shows the progress of a save, with one button that has two roles. While the save runs the button
 * asks the parent to cancel; after ShowFailure it closes the dialog. The saving side drives the
 * dialog through SetProgress and finishes with EndSave or ShowFailure, and m_bFinished records
 * which role the button has.
 */
#include "capture/DlgProduceProcess.h"

#include "DpiScale.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CDlgProduceProcess, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CDlgProduceProcess, CCustomBaseDlg)
  ON_BN_CLICKED(IDC_SAVE_CANCEL, OnButton)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgProduceProcess::CDlgProduceProcess(CWnd* pParent) : CCustomBaseDlg(IDD_SAVE_PROGRESS, pParent) {
  // Has to be set before the base OnInitDialog, which creates the close button unless this is 0.
  SetShowCloseButton(0);
}

CDlgProduceProcess::~CDlgProduceProcess() = default;

void CDlgProduceProcess::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SAVE_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_SAVE_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_SAVE_FAILED, m_stcFailed);
}

BOOL CDlgProduceProcess::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(AppString(u"About", u"IDS_ABOUT_PRODUCT_NAME", u"Orvane Montrix 3"));
  m_stcFailed.SetRedrawFlag(TRUE);
  m_stcFailed.SetText(AppString(u"ProduceDlg", u"IDS_PRODUCE_FAILED", u"Producing Failed!"));
  m_stcFailed.SetBkColor(0x322B21);
  m_stcFailed.SetTextColors(0xB5B0AA, 0xFFFFFF);
  m_stcFailed.SetCenterSingleLine(TRUE);
  // The failure text is made ready here and stays hidden until ShowFailure needs it.
  m_stcFailed.ShowWindow(SW_HIDE);
  m_btnCancel.SetWindowText(AppString(u"ProduceDlg", u"IDS_PRODUCE_CANCEL", u"Cancel"));
  m_btnCancel.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnCancel.Invalidate();
  m_progress.SetTheme(xtpControlThemeVisualStudio2015);
  m_progress.SetBarColor(0xC17123);
  m_progress.SetPos(0);
  // Comes after the controls are bound: the resize leads to OnSize, the one place that positions
  // them.
  SetWindowPos(nullptr, 0, 0, CDpiScale::ScaleX(430), CDpiScale::ScaleY(135), SWP_NOZORDER);
  CenterWindow();
  return TRUE;
}

void CDlgProduceProcess::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  if (!m_btnCancel.m_hWnd || !m_progress.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  // Centers the bar: unscaled, a client width of 430 gives (430 - 395) / 2 = 17. The button starts
  // at 65 + 25 + 10 = 100 from the top.
  const int x = (cx - X(395)) / 2;
  m_progress.MoveWindow(x, Y(65), X(395), Y(25));
  if (m_stcFailed.m_hWnd) m_stcFailed.MoveWindow(x, Y(30), X(395), Y(35));
  m_btnCancel.MoveWindow((cx - X(76)) / 2, Y(65) + Y(25) + Y(10), X(76), Y(22));
}

void CDlgProduceProcess::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

BOOL CDlgProduceProcess::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgProduceProcess::SetProgress(int percent) {
  // A report may come while the dialog has no window; it is then dropped.
  if (m_progress.GetSafeHwnd()) m_progress.SetPos(percent);
}

// The result reaches the caller as the return value of DoModal.
void CDlgProduceProcess::EndSave(bool succeeded) { EndDialog(succeeded ? IDOK : IDCANCEL); }

// Leaves the dialog open so that the message can be read; the next press of the button ends it.
void CDlgProduceProcess::ShowFailure() {
  if (!GetSafeHwnd()) return;
  m_stcFailed.ShowWindow(SW_SHOW);
  m_btnCancel.SetWindowText(AppString(u"ProduceDlg", u"IDS_PRODUCE_FINISH", u"Finish"));
  m_bFinished = 1;
}

// During the save this sends WM_CANCEL_SAVE and keeps the dialog open. SendMessage returns once
// the parent has handled the message.
void CDlgProduceProcess::OnButton() {
  if (!m_bFinished) {
    // The save ends when the controller says so; the dialog waits for that report.
    if (CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent()) parent->SendMessage(WM_CANCEL_SAVE);
    return;
  }
  // Cleared so that the button starts as Cancel if the same object is shown again.
  m_bFinished = 0;
  EndDialog(IDCANCEL);
}

}  // namespace Capture
