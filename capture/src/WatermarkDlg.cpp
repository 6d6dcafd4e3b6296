/*
 * Runs the watermark page of the capture options: an image path, one of nine positions and an
 * opacity from 0 to 100, with two previews. OnInitDialog attaches and styles the controls, then
 * LoadValues fills them from the annotation options. Choosing a file or moving the slider changes
 * only the controls and previews until Apply writes path and opacity back. A position click is
 * different: it goes to StoreAnnotationPosition at once, so Apply does not handle it.
 */
#include "capture/WatermarkDlg.h"

#include "DpiScale.h"
#include "AfxFileDialog.h"
#include "capture/AnnotationOptions.h"
#include "capture/OptionPage.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CWatermarkDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CWatermarkDlg, CDialogEx)
  ON_BN_CLICKED(IDC_WATERMARK_BROWSE, OnBrowse)
  ON_COMMAND_RANGE(IDC_WATERMARK_POSITION_1, IDC_WATERMARK_POSITION_1 + 8, OnPositionButton)
  ON_MESSAGE(WM_MX_SLIDER_CHANGED, OnSliderPosition)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

CString WatermarkText(LPCWSTR key, LPCWSTR fallback) { return AppString(u"WatermarkOptionDlg", key, fallback); }

}  // namespace

CWatermarkDlg::CWatermarkDlg(CWnd* pParent) : CDialogEx(IDD_WATERMARK_PAGE, pParent) {}

CWatermarkDlg::~CWatermarkDlg() = default;

void CWatermarkDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WATERMARK_GROUP, m_grpWatermark);
  DDX_Control(pDX, IDC_WATERMARK_LABEL, m_stcLabel);
  DDX_Control(pDX, IDC_WATERMARK_PATH, m_editPath);
  DDX_Control(pDX, IDC_WATERMARK_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_WATERMARK_POSITION_GROUP, m_grpPosition);
  // The nine button IDs must stay consecutive, because both this loop and OnPositionButton reach
  // them by offset from the first.
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, IDC_WATERMARK_POSITION_1 + i, m_btnPosition[i]);
  DDX_Control(pDX, IDC_WATERMARK_POSITION_PREVIEW, m_wndPosition);
  DDX_Control(pDX, IDC_WATERMARK_OPACITY_GROUP, m_grpOpacity);
  DDX_Control(pDX, IDC_WATERMARK_OPACITY_TEXT, m_stcOpacity);
  DDX_Control(pDX, IDC_WATERMARK_OPACITY_PREVIEW, m_wndOpacity);
}

// The base call comes first because it runs DoDataExchange, which attaches the members to their
// windows. LoadValues comes last because it needs the slider that InitControls creates.
BOOL CWatermarkDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  InitControls();
  LoadValues();
  return TRUE;
}

void CWatermarkDlg::InitControls() {
  COrvaneCaptureApp* app = GetCaptureApp();
  const COLORREF frame = app ? app->m_crLine : 0x1D1912, title = app ? app->m_crHeading : 0xDFD8CE;
  m_grpWatermark.SetTitle(WatermarkText(u"IDS_STATIC_WATERMARK_OPTION_WATERMARK_GROUP", u"Watermark"), frame, title);
  m_grpPosition.SetTitle(WatermarkText(u"IDS_STATIC_WATERMARK_OPTION_POSITION_GROUP", u"Position"), frame, title);
  m_grpOpacity.SetTitle(WatermarkText(u"IDS_STATIC_WATERMARK_OPTION_OPACITY_GROUP", u"Opacity"), frame, title);
  for (CMXStatic* label : {&m_stcLabel, &m_stcOpacity}) {
    label->SetBkColor(kOptionPageBack);
    label->SetTextColors(kOptionPageText, kOptionPageText);
  }
  m_stcLabel.SetCenterSingleLine(TRUE);
  m_stcLabel.SetText(WatermarkText(u"IDS_STATIC_WATERMARK_OPTION_WATERMARK", u"Watermark:"));
  m_editPath.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnBrowse.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnBrowse.SetWindowText(u"...");
  // Stands in for the slider pictures when there is no app object; static, so the references below
  // stay valid.
  static const CSkinPicture none;
  InitPositionButtons(m_btnPosition);
  m_wndOpacity.SetMode(1);
  const CSkinPicture& head = app ? app->GetWatermarkSliderHeadImage() : none;
  const CSkinPicture& left = app ? app->GetWatermarkSliderLeftImage() : none;
  const CSkinPicture& right = app ? app->GetWatermarkSliderRightImage() : none;
  m_slider.SetSkin(kOptionPageBack, left.bitmap, right.bitmap, head.bitmap, head.size, left.size, TRUE);
  // The slider is created here rather than taken from the dialog template, which is why
  // DoDataExchange has no entry for it.
  m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, CDpiScale::ScaleX(89), CDpiScale::ScaleY(14)), this,
                  IDC_WATERMARK_SLIDER);
  m_slider.SetRange(0, 100);
  // Layout returns early until the slider window exists, so earlier WM_SIZE messages place nothing
  // and this call does the first real placement.
  Layout();
}

void CWatermarkDlg::LoadValues() {
  CString path;
  // These values, with an empty path, are shown when no options object is available. Position 5 is
  // the middle cell of the 3 by 3 grid.
  int position = 5, opacity = 100;
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (!ref.IsEmpty()) {
    COptionsAccess<CAnnotationOptions> annotation(ref);
    path = annotation->GetWatermarkPath();
    position = annotation->GetWatermarkPosition();
    // An out-of-range opacity is corrected in the options object too, not just on screen: a stored
    // 140 becomes 100 and is then read back as 100.
    if (annotation->GetWatermarkOpacity() < 0 || annotation->GetWatermarkOpacity() > 100)
      annotation->SetWatermarkOpacity(100);
    opacity = annotation->GetWatermarkOpacity();
  }
  m_editPath.SetWindowText(path);
  SelectPosition(position);
  m_wndPosition.SetImage(path);
  m_slider.SetPos(opacity);
  m_wndOpacity.SetImage(path);
  ShowOpacity(opacity);
}

// Keeps the percentage label and the opacity preview in step; used for the initial value and for
// each slider message.
void CWatermarkDlg::ShowOpacity(int percent) {
  CString text;
  text.Format(u"%d%%", percent);
  m_stcOpacity.SetText(text);
  m_wndOpacity.SetOpacity(percent);
}

void CWatermarkDlg::SelectPosition(int position) { SelectPositionButton(m_btnPosition, m_wndPosition, position); }

void CWatermarkDlg::OnPositionButton(UINT nID) {
  // Positions count from 1 while ID offsets count from 0, so the button at offset 4 gives position
  // 5.
  const int position = (int)(nID - IDC_WATERMARK_POSITION_1) + 1;
  StoreAnnotationPosition(&CAnnotationOptions::SetWatermarkPosition, position);
  SelectPosition(position);
}

LRESULT CWatermarkDlg::OnSliderPosition(WPARAM wParam, LPARAM) {
  ShowOpacity((int)wParam);
  return 0;
}

// Shows a chosen file in the path box and both previews without storing it. Shortcuts are refused
// in any letter case, leaving the controls as they were and returning FALSE.
BOOL CWatermarkDlg::TakeFile(const CString& path) {
  const int dot = path.ReverseFind(u'.');
  const CString ext = dot >= 0 ? path.Mid(dot + 1) : CString();
  if (ext.CompareNoCase(u"lnk") == 0) return FALSE;
  m_editPath.SetWindowText(path);
  m_wndPosition.SetImage(path);
  m_wndOpacity.SetImage(path);
  return TRUE;
}

void CWatermarkDlg::ChooseFile() {
  const CString filter =
      WatermarkText(u"IDS_STATIC_WATERMARK_OPTION_FORMATS", u"Supported Watermark Formats") + u" (*.png;*.bmp;*.gif)|*.png;*.bmp;*.gif|";
  CFileDialog dialog(TRUE, nullptr, nullptr,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                         OFN_FILEMUSTEXIST | OFN_NODEREFERENCELINKS,
                     filter, this);
  const CString title = WatermarkText(u"IDS_STATIC_WATERMARK_OPTION_FILE_DIALOG_TITLE", u"Choose Watermark File");
  // The dialog keeps raw pointers to the title, buffer and folder, so these locals must outlive
  // DoModal. nMaxFile counts characters, not bytes.
  std::vector<WCHAR> buffer(5200, 0);
  dialog.GetOFN().lpstrTitle = title;
  dialog.GetOFN().lpstrFile = buffer.data();
  dialog.GetOFN().nMaxFile = (DWORD)buffer.size();
  // The folder of the current path (either separator ends it).
  CString current;
  m_editPath.GetWindowText(current);
  // ReverseFind gives -1 for a missing separator, so the larger index is the last one of either
  // kind. "C:/art\logo.png" is cut at 6, giving "C:/art"; a bare file name gives -1 and no initial
  // folder.
  const int cut = std::max(current.ReverseFind(u'\\'), current.ReverseFind(u'/'));
  const CString folder = cut >= 0 ? current.Left(cut) : CString();
  dialog.GetOFN().lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.GetString();
  if (dialog.DoModal() == IDOK) TakeFile(dialog.GetPathName());
}

void CWatermarkDlg::Apply() {
  CLockedOptionsRef ref = AppGroup(&COptions::GetAnnotationOptions);
  if (ref.IsEmpty()) return;
  CString path;
  m_editPath.GetWindowText(path);
  COptionsAccess<CAnnotationOptions> annotation(ref);
  annotation->SetWatermarkPath(path);
  // Without a slider window there is no position to read, so the stored opacity is kept.
  if (m_slider.m_hWnd) annotation->SetWatermarkOpacity(m_slider.GetPos());
}

// Enter is swallowed whichever control has the focus, so it never reaches the dialog's default
// button handling; on the browse button it opens the file chooser instead.
BOOL CWatermarkDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    if (::GetFocus() == m_btnBrowse.m_hWnd) ChooseFile();
    return TRUE;
  }
  return CDialogEx::PreTranslateMessage(pMsg);
}

void CWatermarkDlg::OnSize(UINT nType, int cx, int cy) {
  CDialogEx::OnSize(nType, cx, cy);
  Layout();
}

void CWatermarkDlg::Layout() {
  // WM_SIZE can arrive before the controls are attached, and moving a missing window would fail.
  if (!m_grpWatermark.m_hWnd || !m_grpPosition.m_hWnd || !m_grpOpacity.m_hWnd || !m_slider.m_hWnd) return;
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left, T = rc.top, R = rc.right;
  const int x0 = L + X(5), r0 = R - X(5), y0 = T + Y(5) + Y(29), x1 = x0 + X(20), w1 = r0 - X(20) - x1;
  m_grpWatermark.MoveWindow(x0, T + Y(5), r0 - x0, Y(319));
  m_stcLabel.MoveWindow(x1, y0, X(95), Y(22));
  m_editPath.MoveWindow(x1 + X(95), y0, X(189), Y(22));
  m_btnBrowse.MoveWindow(x1 + X(95) + X(189) + X(3), y0, X(20), Y(22));
  const int g = y0 + Y(22) + Y(15);
  m_grpPosition.MoveWindow(x1, g, w1, Y(113));
  const int c1 = x1 + X(19), step = X(24) + X(3);
  for (int i = 0; i < 9; ++i)
    m_btnPosition[i].MoveWindow(c1 + (i % 3) * step, g + Y(22) + (i / 3) * (Y(24) + Y(3)), X(24), Y(24));
  const int c3 = c1 + 2 * step;
  m_wndPosition.MoveWindow(c3 + X(24) + X(70), g + Y(12), X(132), Y(113) - Y(6) - Y(12));
  const int o = g + Y(113) + Y(15);
  m_grpOpacity.MoveWindow(x1, o, w1, Y(111));
  m_slider.MoveWindow(x1 + X(14), o + Y(52), X(89), Y(14));
  m_stcOpacity.MoveWindow(x1 + X(14) + X(89) + X(8), o + Y(52), X(32), Y(14));
  m_wndOpacity.MoveWindow(x1 + X(14) + X(89) + X(8) + X(32) + X(26), o + Y(12), X(132), Y(111) - Y(6) - Y(12));
}

// Reports the background as erased so Windows does not fill it first; OnPaint does the drawing.
BOOL CWatermarkDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CWatermarkDlg::OnPaint() { PaintOptionPage(this); }

HBRUSH CWatermarkDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The base class runs first, and its brush is passed to the shared page helper.
  return OnOptionPageCtlColor(this, pDC, pWnd, nCtlColor, CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor));
}

}  // namespace Capture
