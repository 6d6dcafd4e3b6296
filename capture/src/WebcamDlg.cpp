/*
 * Runs the webcam page of the capture options: nine position buttons, a size slider with its
 * percent text, and a preview that follows both. OnInitDialog first dresses the controls and
 * creates the slider, then LoadValues fills them from the webcam option group. A position click is
 * stored at once, while a slider move changes just the text and the preview until Apply stores the
 * size. The slider counts from 0 and the stored size from 10, so code that crosses between them
 * adds or subtracts 10.
 */
#include "capture/WebcamDlg.h"

#include "DpiScale.h"
#include "capture/LanguageString.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"
#include "capture/WebCamOptions.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CWebcamDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CWebcamDlg, CDialogEx)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
  ON_COMMAND_RANGE(IDC_WEBCAM_POSITION_1, IDC_WEBCAM_POSITION_1 + 8, OnPositionButton)
  ON_MESSAGE(WM_MX_SLIDER_CHANGED, OnSliderPosition)
END_MESSAGE_MAP()

namespace {

// COLORREF keeps its bytes as 0x00BBGGRR, so this is red 0x21, green 0x2B, blue 0x32.
const COLORREF kPageBack = 0x322B21;
const COLORREF kPageText = 0xB5B0AA;

}  // namespace

CWebcamDlg::CWebcamDlg(CWnd* pParent) : CDialogEx(IDD_WEBCAM_PAGE, pParent) {}

CWebcamDlg::~CWebcamDlg() = default;

void CWebcamDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WEBCAM_GROUP, m_grpWebcam);
  DDX_Control(pDX, IDC_WEBCAM_POSITION_GROUP, m_grpPosition);
  // Relies on the nine button ids being consecutive, as do the message map's range and
  // OnPositionButton.
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, IDC_WEBCAM_POSITION_1 + i, m_btnPosition[i]);
  DDX_Control(pDX, IDC_WEBCAM_SIZE_GROUP, m_grpSize);
  DDX_Control(pDX, IDC_WEBCAM_SIZE_TEXT, m_stcSize);
  DDX_Control(pDX, IDC_WEBCAM_PREVIEW, m_preview);
}

BOOL CWebcamDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  InitControls();
  LoadValues();
  return TRUE;
}

void CWebcamDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  const CString language = app ? app->GetLanguageFile() : CString();
  auto text = [&](LPCWSTR key, LPCWSTR fallback) {
    return LoadLanguageString(u"WebcamOptionDlg", key, fallback, language);
  };
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpWebcam.SetTitle(text(u"IDS_STATIC_WEBCAM_OPTION_WEBCAM_GROUP", u"Webcam"), frame, title);
  m_grpPosition.SetTitle(text(u"IDS_STATIC_WEBCAM_OPTION_POSITION_GROUP", u"Position"), frame, title);
  m_grpSize.SetTitle(text(u"IDS_STATIC_WEBCAM_OPTION_SIZE_GROUP", u"Size"), frame, title);
  // Stands in for every picture when there is no app object; being static, it outlives the
  // references bound to it.
  static const CSkinPicture none;
  const CSkinPicture& positions = app ? app->GetWatermarkPositionImage() : none;
  for (CRoundButton& button : m_btnPosition)
    button.SetImage(FALSE, positions.bitmap, positions.size, 4, TRUE, kPageBack, CString(), 0);
  const CSkinPicture& head = app ? app->GetWatermarkSliderHeadImage() : none;
  const CSkinPicture& left = app ? app->GetWatermarkSliderLeftImage() : none;
  const CSkinPicture& right = app ? app->GetWatermarkSliderRightImage() : none;
  m_slider.SetSkin(kPageBack, left.bitmap, right.bitmap, head.bitmap, head.size, left.size, TRUE);
  m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, CDpiScale::ScaleX(89), CDpiScale::ScaleY(14)), this,
                  IDC_WEBCAM_SLIDER);
  // Positions 0 to 40 stand for 10% to 50%.
  m_slider.SetRange(0, 40);
  m_stcSize.SetBkColor(kPageBack);
  m_stcSize.SetTextColors(kPageText, RGB(255, 255, 255));
  m_stcSize.SetCenterSingleLine(TRUE);
  // Layout ignores a WM_SIZE that comes before the slider exists, so the controls are placed here
  // once it does.
  Layout();
}

void CWebcamDlg::LoadValues() {
  // Shown when there is no option group to read.
  int position = 4, size = 10;
  CLockedOptionsRef ref = AppGroup(&COptions::GetWebCamOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CWebCamOptions> webcam(ref);
    position = webcam->GetPosition();
    // A size outside the slider's range starts the page at the smallest.
    if (webcam->GetSize() - 10 < 0 || webcam->GetSize() - 10 > 40) webcam->SetSize(10);
    // Read again because the check may just have replaced the stored value: 60 gives 60 - 10 = 50,
    // beyond 40, and becomes 10 in the options themselves.
    size = webcam->GetSize();
  }
  SelectPosition(position);
  m_slider.SetPos(size - 10);
  CString percent;
  percent.Format(u"%d%%", size);
  m_stcSize.SetText(percent);
  COrvaneCaptureApp* app = GetCaptureApp();
  m_preview.SetImage((app ? app->GetThemeFolder() : CString()) + u"Screen Capture/Screen_Capture_Camera_View.png");
  m_preview.SetImageSize(size);
}

// Checks one button, clears the other eight and moves the preview to match. A number outside 1 to
// 9 shows as 5, the centre, without being written back to the options.
void CWebcamDlg::SelectPosition(int position) {
  if (position < 1 || position > 9) position = 5;
  for (int i = 0; i < 9; ++i) m_btnPosition[i].SetChecked(i + 1 == position);
  m_preview.SetPosition(position);
}

void CWebcamDlg::OnPositionButton(UINT nID) {
  int position = (int)(nID - IDC_WEBCAM_POSITION_1) + 1;
  CLockedOptionsRef ref = AppGroup(&COptions::GetWebCamOptions);
  if (!ref.IsEmpty()) COptionsAccess<CWebCamOptions>(ref)->SetPosition(position);
  SelectPosition(position);
}

// A slider position of 15 shows as 25%.
LRESULT CWebcamDlg::OnSliderPosition(WPARAM wParam, LPARAM) {
  int size = (int)wParam + 10;
  CString percent;
  percent.Format(u"%d%%", size);
  m_stcSize.SetText(percent);
  m_preview.SetImageSize(size);
  return 0;
}

void CWebcamDlg::Apply() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetWebCamOptions);
  // The slider has no window until InitControls has run, so applying a page that was never opened
  // leaves the stored size alone.
  if (!ref.IsEmpty() && m_slider.m_hWnd) COptionsAccess<CWebCamOptions>(ref)->SetSize(m_slider.GetPos() + 10);
}

void CWebcamDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CWebcamDlg::Layout() {
  // WM_SIZE can arrive while the dialog is still being built, before these controls have windows
  // to move.
  if (!m_grpWebcam.m_hWnd || !m_grpPosition.m_hWnd || !m_grpSize.m_hWnd || !m_slider.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left, T = rc.top, R = rc.right;
  int x = L + X(5);
  m_grpWebcam.MoveWindow(x, T + Y(5), R - X(5) - x, Y(370));
  const int gx = L + X(5) + X(16), c = T + Y(5) + Y(22);
  m_grpPosition.MoveWindow(gx, c, X(158), Y(114));
  // Button and gap are scaled separately, so that a step is exactly one button width plus the gap;
  // scaling 27 in one go could round differently.
  const int b = X(24), step = X(3) + X(24);
  // Rows 1 2 3, then 6 5 4 right to left under them, then 7 8 9.
  int row = c + Y(26);
  for (int i = 0; i < 3; ++i) m_btnPosition[i].MoveWindow(gx + X(43) + i * step, row, b, Y(24));
  row += Y(24) + Y(3);
  const int right = gx + X(43) + 2 * step;
  // Index 5 goes to the right column, 4 to the middle and 3 to the left, which puts position 5 in
  // the centre of the grid.
  for (int i = 0; i < 3; ++i) m_btnPosition[5 - i].MoveWindow(right - i * step, row, b, Y(24));
  row += Y(24) + Y(3);
  for (int i = 0; i < 3; ++i) m_btnPosition[6 + i].MoveWindow(right - 2 * step + i * step, row, b, Y(24));
  const int sx = gx + X(158) + X(12);
  m_grpSize.MoveWindow(sx, c, R - X(21) - sx, Y(114));
  m_slider.MoveWindow(sx + X(19), c + Y(51), X(89), Y(14));
  if (m_stcSize.m_hWnd) m_stcSize.MoveWindow(sx + X(19) + X(89) + X(4), c + Y(51), X(26), Y(14));
  if (m_preview.m_hWnd) {
    int px = L + X(21);
    m_preview.MoveWindow(px, c + Y(114) + Y(15), R - X(21) - px, Y(203));
  }
}

// Claims the background is erased so that it is not filled before OnPaint draws the page, which
// would flicker.
BOOL CWebcamDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CWebcamDlg::OnPaint() { PaintOptionPage(this); }

HBRUSH CWebcamDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor == CTLCOLOR_STATIC) {
    // Created once and kept: the dialog still uses the brush after this handler returns, and a new
    // one for each message would pile up GDI objects.
    static HBRUSH brush = CreateSolidBrush(kPageBack);
    pDC->SetBkColor(kPageBack);
    pDC->SetTextColor(kPageText);
    return brush;
  }
  return CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor);
}

}  // namespace Capture
