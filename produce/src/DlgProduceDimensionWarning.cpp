/*
 * Asks the user to confirm an output size that differs from the display area, or to go back.
 * OnInitDialog fills and styles the controls, then sizes the window; the size change arrives in
 * OnSize, which places the controls through LayoutControls. Button clicks end the dialog through
 * the base class's OnOK or through OnCancel, while Enter on a focused button ends it directly with
 * IDOK or IDCANCEL.
 */
#include "DlgProduceDimensionWarning.h"

#include "DpiScale.h"
#include "ProduceResource.h"
#include "ProduceHelpers.h"
#include "SkinTables.h"

using namespace produce;

namespace {

CString WarningText(LPCWSTR key, LPCWSTR defaultText) {
  return CCustomBaseDlg::LoadText(u"ProduceDimensionWarning", key, defaultText);
}


}  // namespace

IMPLEMENT_DYNAMIC(CDlgProduceDimensionWarning, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CDlgProduceDimensionWarning, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_BN_CLICKED(IDC_DIMENSION_CONTINUE, OnContinue)
  ON_BN_CLICKED(IDC_DIMENSION_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CDlgProduceDimensionWarning::CDlgProduceDimensionWarning(CWnd* pParent)
    : CCustomBaseDlg(IDD_PRODUCE_DIMENSION_WARNING, pParent) {}

CDlgProduceDimensionWarning::~CDlgProduceDimensionWarning() = default;

void CDlgProduceDimensionWarning::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DIMENSION_CONTINUE, m_btnContinue);
  DDX_Control(pDX, IDC_DIMENSION_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_DIMENSION_MESSAGE, m_stcMessage);
}

// Joins four separately looked-up sentences. The line breaks are added here, so the stored texts
// need not carry them.
CString CDlgProduceDimensionWarning::BuildMessage() {
  return WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_MESSAGE1",
                     u"If the Display Area Dimensions are larger than your chosen output size, the video will be "
                     u"automatically scaled down during production.") +
         u"\n" +
         WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_MESSAGE2",
                     u"If the Display Area Dimensions are smaller than your chosen output size, the video will be "
                     u"automatically upscaled during production.") +
         u"\n" +
         WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_MESSAGE3",
                     u"Please note that scaling up will not result in a better quality output.") +
         u"\n\n" +
         WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_MESSAGE4",
                     u"Click \"Continue\" to proceed with your selected size, or click \"Cancel\" to discard the "
                     u"changes.");
}

BOOL CDlgProduceDimensionWarning::OnInitDialog() {
  // The base call has to come first: it runs DoDataExchange, which binds the control members that
  // InitControls uses.
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_TITLE", u"Warning"));
  InitControls();
  MoveWindow(0, 0, SX(500), SY(250));
  CenterWindow();
  return TRUE;
}

void CDlgProduceDimensionWarning::InitControls() {
  m_btnContinue.SetWindowText(WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_CONTINUE", u"Continue"));
  m_btnCancel.SetWindowText(WarningText(u"IDS_PRODUCE_DIMENSION_WARNING_CANCEL", u"Cancel"));
  for (CXTPButton* button : {&m_btnContinue, &m_btnCancel}) {
    button->SetTheme(xtpControlThemeVisualStudio2015);
    button->SetPushButtonStyle(xtpButtonNormal);
    button->Invalidate();
  }
  m_stcMessage.SetText(BuildMessage());
  m_stcMessage.SetBkColor(GetSkinColorDialogBk());
  m_stcMessage.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
}

BOOL CDlgProduceDimensionWarning::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    // The null test matters because a button without a window also has a null handle, and two
    // nulls would otherwise match.
    if (focus != nullptr && focus == m_btnContinue.m_hWnd) {
      EndDialog(IDOK);
      return TRUE;
    }
    if (focus != nullptr && focus == m_btnCancel.m_hWnd) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
  }
  // Enter with the focus anywhere else, and every other key, keeps the base class's handling.
  return CCustomBaseDlg::PreTranslateMessage(pMsg);
}

void CDlgProduceDimensionWarning::OnContinue() { CCustomBaseDlg::OnOK(); }
void CDlgProduceDimensionWarning::OnCancelButton() { OnCancel(); }

void CDlgProduceDimensionWarning::LayoutControls() {
  // WM_SIZE can arrive while the dialog is still being created, before the controls are bound;
  // moving them then would use null handles.
  if (m_btnContinue.m_hWnd == nullptr || m_btnCancel.m_hWnd == nullptr || m_stcMessage.m_hWnd == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  const int W = rc.Width(), H = rc.Height();
  // Worked from the bottom right corner. With a 500 by 250 client area and a scale of 1, y is 250
  // - 12 - 20 = 218, Cancel starts at x 401 and Continue at 314, and the message gets 452 by 153
  // from (24, 50).
  const int y = H - SY(12) - SY(20);
  m_btnCancel.MoveWindow(W - SX(24) - SX(75), y, SX(75), SY(20));
  m_btnContinue.MoveWindow(W - SX(24) - SX(75) - SX(12) - SX(75), y, SX(75), SY(20));
  m_stcMessage.MoveWindow(SX(24), SY(50), W - SX(24) - SX(24), y - SY(15) - SY(50));
}

void CDlgProduceDimensionWarning::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

// Reporting the background as erased stops Windows from filling it first, which would flicker
// before OnPaint draws the frame.
BOOL CDlgProduceDimensionWarning::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgProduceDimensionWarning::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  LayoutControls();
}
