/*
 * Shows a skinned modal message with a picture and one or two buttons. The caller sets images,
 * text and button layout first and then runs DoModal; OnInitDialog moves them into the controls
 * and fixes the size, OnSize places everything, and OnPaint draws the frame and the picture.
 */
#include "capture/MyMessageBox.h"

#include "DpiScale.h"
#include "capture/LanguageString.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/Resource.h"

namespace Capture {

IMPLEMENT_DYNAMIC(CMyMessageBox, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CMyMessageBox, CCustomBaseDlg)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMyMessageBox::CMyMessageBox(CWnd* pParent) : CCustomBaseDlg(IDD_MESSAGEBOX, pParent) {}

CMyMessageBox::~CMyMessageBox() = default;

// Without an application object no images are set, and the box still opens.
void CMyMessageBox::SetSkinImages() {
  if (COrvaneCaptureApp* app = GetCaptureApp()) {
    SetCloseImage(app->GetDialogCloseImage());
    SetWarningImage(app->GetWarningImage().bitmap, app->GetWarningImage().size);
    SetErrorImage(app->GetErrorImage().bitmap, app->GetErrorImage().size);
  }
}

void CMyMessageBox::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MSG_TEXT, m_stcMessage);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CMyMessageBox::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(AppString(u"MessageBox", u"IDS_STATIC_MESSAGE_TITLE", u"Orvane Video Recorder 3"));
  m_btnOK.SetWindowText(AppString(u"MessageBox", u"IDS_STATIC_MESSAGE_OK", u"OK"));
  m_btnCancel.SetWindowText(AppString(u"MessageBox", u"IDS_STATIC_MESSAGE_CANCEL", u"Cancel"));
  m_btnOK.SetTheme(xtpControlThemeVisualStudio2015);
  m_btnCancel.SetTheme(xtpControlThemeVisualStudio2015);
  // A value of 2 means OK alone; OnSize then puts OK in the place of the hidden Cancel.
  if (m_nButtons == 2) m_btnCancel.ShowWindow(SW_HIDE);
  m_stcMessage.SetBkColor(kBackground);
  m_stcMessage.SetTextColors(0xB5B0AA /* #AAB0B5 */, 0xB5B0AA);
  m_stcMessage.SetText(m_strMessage);
  // The size change sends WM_SIZE, which lays out the controls. Centring comes after it because it
  // depends on the final size.
  SetWindowPos(nullptr, 0, 0, CDpiScale::ScaleX(366), CDpiScale::ScaleY(154), SWP_NOZORDER | SWP_NOMOVE);
  CenterWindow();
  return TRUE;
}

void CMyMessageBox::OnSize(UINT nType, int cx, int cy) {
  CCustomBaseDlg::OnSize(nType, cx, cy);
  auto X = [](int v) { return CDpiScale::ScaleX(v); };
  auto Y = [](int v) { return CDpiScale::ScaleY(v); };
  // WM_SIZE can arrive before DoDataExchange has attached the controls, hence the handle tests.
  if (m_stcMessage.m_hWnd) m_stcMessage.MoveWindow(X(103), Y(42), X(235), Y(64));
  // Beside Cancel, OK spans 194 to 261 before scaling, which leaves a gap of 17 to Cancel at 278.
  if (m_btnOK.m_hWnd) m_btnOK.MoveWindow(m_nButtons == 1 ? X(194) : X(278), Y(110), X(67), Y(22));
  if (m_btnCancel.m_hWnd) m_btnCancel.MoveWindow(X(278), Y(110), X(67), Y(22));
  m_rcIcon = CRect(X(10), Y(47), X(74), Y(111));
}

// OnPaint covers the background, so erasing it first would only add flicker.
BOOL CMyMessageBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CMyMessageBox::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
  DrawSkinPicture(dc.m_hDC, m_nIconKind ? m_warning : m_error, m_rcIcon.left, m_rcIcon.top, m_rcIcon.Width(),
                  m_rcIcon.Height());
}

}  // namespace Capture
