/*
 * Runs the options page for the system time stamp: position, font, colours and transparency, with
 * a preview. OnInitDialog prepares the controls, then LoadValues fills the members and the preview
 * from the annotation options. A clicked position is passed on for storing at once, while the
 * other settings wait in members and the check box until Apply writes them.
 */
#include "capture/SystemTimeStampDlg.h"

#include "DpiScale.h"
#include "capture/AnnotationOptions.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

// Builds year-month-day hour:minute:second, with a zero put before single digits: month 3 gives
// -03 and month 11 gives -11. The first Format replaces whatever text held, and the later parts
// are appended.
void FormatTimeStampText(const SYSTEMTIME& local, CString& text) {
  CString part;
  text.Format(u"%d", (int)local.wYear);
  part.Format(local.wMonth < 10 ? u"-0%d" : u"-%d", (int)local.wMonth);
  text += part;
  part.Format(local.wDay < 10 ? u"-0%d " : u"-%d ", (int)local.wDay);
  text += part;
  part.Format(local.wHour < 10 ? u"0%d" : u"%d", (int)local.wHour);
  text += part;
  part.Format(local.wMinute < 10 ? u":0%d" : u":%d", (int)local.wMinute);
  text += part;
  part.Format(local.wSecond < 10 ? u":0%d" : u":%d", (int)local.wSecond);
  text += part;
}

void FormatTimeStampText(CString& text) {
  // One reading, so the fields cannot straddle a second.
  SYSTEMTIME local{};
  GetLocalTime(&local);
  FormatTimeStampText(local, text);
}

IMPLEMENT_DYNAMIC(CSystemTimeStampDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CSystemTimeStampDlg, CDialogEx)
  ON_BN_CLICKED(IDC_TIMESTAMP_FONT, OnFont)
  ON_BN_CLICKED(IDC_TIMESTAMP_BACKGROUND, OnBackground)
  ON_BN_CLICKED(IDC_TIMESTAMP_TRANSPARENT, OnTransparent)
  ON_COMMAND_RANGE(IDC_TIMESTAMP_POSITION_1, IDC_TIMESTAMP_POSITION_1 + 8, OnPositionButton)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

// Fixes the string section for this page, so callers pass only the key and the English fallback.
CString TimeStampText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"SystemTimeStampOptionDlg", key, fallback); }

}  // namespace

CSystemTimeStampDlg::CSystemTimeStampDlg(CWnd* pParent) : CDialogEx(IDD_TIMESTAMP_PAGE, pParent) {}

CSystemTimeStampDlg::~CSystemTimeStampDlg() = default;

void CSystemTimeStampDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TIMESTAMP_GROUP, m_grpTimeStamp);
  DDX_Control(pDX, IDC_TIMESTAMP_POSITION_GROUP, m_grpPosition);
  // The nine position buttons need consecutive resource IDs; the command range in the message map
  // and OnPositionButton count on the same order.
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, IDC_TIMESTAMP_POSITION_1 + i, m_btnPosition[i]);
  DDX_Control(pDX, IDC_TIMESTAMP_TEXT_GROUP, m_grpText);
  DDX_Control(pDX, IDC_TIMESTAMP_FONT, m_btnFont);
  DDX_Control(pDX, IDC_TIMESTAMP_BACKGROUND, m_btnBackground);
  DDX_Control(pDX, IDC_TIMESTAMP_TRANSPARENT, m_chkTransparent);
  DDX_Control(pDX, IDC_TIMESTAMP_PREVIEW, m_preview);
}

BOOL CSystemTimeStampDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members. InitControls and
  // LoadValues use them, so they must come after it.
  CDialogEx::OnInitDialog();
  InitControls();
  LoadValues();
  return TRUE;
}

void CSystemTimeStampDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  // Fallback colours for when there is no app object. A COLORREF holds blue, green, red from high
  // to low, so 0x1D1912 is red 0x12, green 0x19, blue 0x1D.
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpTimeStamp.SetTitle(TimeStampText(u"IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_SYSTEM_TIMESTAMP_GROUP", u"System Time Stamp"),
                          frame, title);
  m_grpPosition.SetTitle(TimeStampText(u"IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_POSITION_GROUP", u"Position"), frame, title);
  m_grpText.SetTitle(TimeStampText(u"IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_TEXT_GROUP", u"Text"), frame, title);
  m_btnFont.SetWindowText(TimeStampText(u"IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_TEXT_FONT", u"Font"));
  m_btnBackground.SetWindowText(TimeStampText(u"IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_TEXT_BACKGROUND", u"Background Color"));
  m_chkTransparent.SetWindowText(
      TimeStampText(u"IDS_STATIC_SYSTEM_TIMESTAMP_OPTION_TEXT_TRANSPARENT", u"Transparent background"));
  for (CXTPButton* button : {&m_btnFont, &m_btnBackground, &m_chkTransparent}) button->SetTheme(xtpControlThemeVisualStudio2015);
  // An auto check box flips its own state before the click is reported, so OnTransparent only has
  // to read it.
  m_chkTransparent.SetButtonStyle(BS_AUTOCHECKBOX);
  InitPositionButtons(m_btnPosition);
  Layout();
}

void CSystemTimeStampDlg::LoadValues() {
  // Used when the options cannot be reached: position 5, the middle of the three by three grid,
  // and an opaque background.
  int position = 5, transparent = 0;
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (!ref.IsEmpty()) {
    position = COptionsAccess<CAnnotationOptions>(ref)->GetTimeStampPosition();
    m_font = COptionsAccess<CAnnotationOptions>(ref)->GetTimeStampLogFont();
    m_crText = COptionsAccess<CAnnotationOptions>(ref)->GetTimeStampFontColor();
    m_crBk = COptionsAccess<CAnnotationOptions>(ref)->GetTimeStampBkColor();
    transparent = COptionsAccess<CAnnotationOptions>(ref)->GetTimeStampBkTransparent();
  }
  SelectPosition(position);
  m_chkTransparent.SetCheck(transparent ? BST_CHECKED : BST_UNCHECKED);
  CString text;
  FormatTimeStampText(text);
  ShowAnnotationLook(m_preview, text, m_font, m_crText, m_crBk, transparent);
}

void CSystemTimeStampDlg::SelectPosition(int position) { SelectPositionButton(m_btnPosition, m_preview, position); }

void CSystemTimeStampDlg::OnPositionButton(UINT nID) {
  // Positions count from 1, so the ID four above the first button gives 5.
  const int position = (int)(nID - IDC_TIMESTAMP_POSITION_1) + 1;
  StoreAnnotationPosition(&CAnnotationOptions::SetTimeStampPosition, position);
  SelectPosition(position);
}

void CSystemTimeStampDlg::ChooseFont() {
  ChooseAnnotationFont(this, m_font, m_crText, m_preview);
}

void CSystemTimeStampDlg::ChooseBackground() {
  ChooseAnnotationBkColor(this, m_crBk, m_preview);
}

// Changes only the preview; Apply reads the check box again when it stores the setting.
void CSystemTimeStampDlg::OnTransparent() { m_preview.SetTransparent(m_chkTransparent.GetCheck() == BST_CHECKED); }

// The position is not written here because OnPositionButton has already passed it on. If the
// options cannot be reached, nothing is written and the caller gets no sign of it.
void CSystemTimeStampDlg::Apply() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (ref.IsEmpty()) return;
  COptionsAccess<CAnnotationOptions>(ref)->SetTimeStampLogFont(m_font);
  COptionsAccess<CAnnotationOptions>(ref)->SetTimeStampFontColor(m_crText);
  COptionsAccess<CAnnotationOptions>(ref)->SetTimeStampBkColor(m_crBk);
  COptionsAccess<CAnnotationOptions>(ref)->SetTimeStampBkTransparent(m_chkTransparent.GetCheck() == BST_CHECKED ? 1 : 0);
}

BOOL CSystemTimeStampDlg::PreTranslateMessage(MSG* pMsg) {
  // In a dialog Enter would normally trigger the default button. Here it acts on the focused
  // control instead, and it is consumed even when none of these three has the focus.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    const HWND focus = ::GetFocus();
    if (focus == m_btnFont.m_hWnd) {
      ChooseFont();
    } else if (focus == m_btnBackground.m_hWnd) {
      ChooseBackground();
    } else if (focus == m_chkTransparent.m_hWnd) {
      m_chkTransparent.SetCheck(m_chkTransparent.GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    }
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CSystemTimeStampDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CSystemTimeStampDlg::Layout() {
  // WM_SIZE can arrive before the control members are attached, and moving a control needs its
  // window.
  if (!m_grpPosition.m_hWnd || !m_grpText.m_hWnd || !m_preview.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left, T = rc.top, R = rc.right;
  const int x0 = L + X(5), y1 = T + Y(5) + Y(23), xp = x0 + X(16);
  m_grpTimeStamp.MoveWindow(x0, T + Y(5), R - X(5) - x0, Y(371));
  m_grpPosition.MoveWindow(xp, y1, X(120), Y(115));
  // Distances are given at 100% scale and scaled piece by piece. A step is one button of 24 plus a
  // gap of 3.
  const int c1 = xp + X(20), step = X(24) + X(3), r1 = y1 + Y(26), rowStep = Y(24) + Y(3);
  // Fills the grid row by row: i 5 is column 2, row 1, so at 100% scale it sits 54 right of and 27
  // below the first button.
  for (int i = 0; i < 9; ++i) m_btnPosition[i].MoveWindow(c1 + (i % 3) * step, r1 + (i / 3) * rowStep, X(24), Y(24));
  // The text group takes the width left beside the fixed position group, and wb is that width less
  // an inner margin of 10 on both sides.
  const int xt = xp + X(120) + X(12), xb = xt + X(10), wb = R - X(21) - X(10) - xb;
  m_grpText.MoveWindow(xt, y1, R - X(21) - xt, Y(115));
  m_btnFont.MoveWindow(xb, y1 + Y(26), wb, Y(24));
  m_btnBackground.MoveWindow(xb, y1 + Y(26) + Y(24) + Y(3), wb, Y(24));
  m_chkTransparent.MoveWindow(xb, y1 + Y(26) + 2 * (Y(24) + Y(3)), wb, Y(20));
  m_preview.MoveWindow(L + X(21), y1 + Y(115) + Y(17), R - Y(21) - X(21) - L, Y(205));
}

// Erasing is skipped because OnPaint draws the page through PaintOptionPage.
BOOL CSystemTimeStampDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CSystemTimeStampDlg::OnPaint() { PaintOptionPage(this); }

HBRUSH CSystemTimeStampDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base handler runs first and its brush is passed along, so the shared helper has the last
  // word on the brush returned.
  return OnOptionPageButtonCtlColor(pDC, nCtlColor, CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
