/*
 * Runs the YouTube sign-in as a modal dialog around an embedded browser and keeps the
 * authorization code for its creator. OnInitDialog creates the browser control and sends it to the
 * consent page; the control later posts WM_MX_YOUTUBE_CODE to this window, whose handler stores
 * the code and ends the dialog. The creator reads the code after DoModal has returned, while the
 * dialog object still exists.
 */
#include "YoutubeLoginDlg.h"

#include "ProduceHelpers.h"
#include "YoutubeUploader.h"

BEGIN_MESSAGE_MAP(CYoutubeLoginDlg, CDialog)
  ON_MESSAGE(WM_MX_YOUTUBE_CODE, OnCodeReceived)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CYoutubeLoginDlg::CYoutubeLoginDlg(YoutubeUploadSettings settings, CWnd* pParent)
    : CDialog(IDD_YOUTUBE_LOGIN, pParent), m_settings(std::move(settings)) {}

CYoutubeLoginDlg::~CYoutubeLoginDlg() = default;

BOOL CYoutubeLoginDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(produce::Text(u"UploadYoutube", u"IDS_YOUTUBE_LOGIN_TITLE", u"YouTube - Login"));
  if (HICON icon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128))) {
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
  }
  RegisterHtmlCtrlClass(AfxGetInstanceHandle());
  m_pWebCtrl = std::make_unique<CYoutubeWebCtrl>(m_settings.auth, m_hWnd);
  HWND host = m_pWebCtrl->CreateHostWindow(m_hWnd, SW_SHOW);
  m_pWebCtrl->SetNavigationMode(0);
  CRect client;
  GetClientRect(&client);
  if (host != nullptr) {
    ::MoveWindow(host, 0, 0, client.Width(), client.Height(), TRUE);
    ::ShowWindow(host, SW_SHOW);
  }
  m_pWebCtrl->Navigate(CYoutubeUploader::ConsentUrl(m_settings));
  HDC screen = ::GetDC(nullptr);
  // 96 dpi is 100% scaling, so at 120 dpi, which is 125%, the browser zoom is switched on.
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  if (dpi != 96) m_pWebCtrl->SetDpiZoom(1);
  return FALSE;  // the focus stays where the browser put it
}

void CYoutubeLoginDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // WM_SIZE can arrive while the dialog is still being created, before OnInitDialog has made the
  // control, hence both checks.
  if (m_pWebCtrl && m_pWebCtrl->GetHostWindow() != nullptr) ::MoveWindow(m_pWebCtrl->GetHostWindow(), 0, 0, cx, cy, TRUE);
}

BOOL CYoutubeLoginDlg::PreTranslateMessage(MSG* pMsg) {
  if (m_pWebCtrl && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP)) {
    if (m_pWebCtrl->TranslateAccelerator(pMsg)) return TRUE;
    // The browser has had first call on the key; an Enter press or Space release it did not take
    // ends here.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) return TRUE;
    if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_SPACE) return TRUE;
  }
  // No dialog-key processing: Escape does not end the sign-in.
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CYoutubeLoginDlg::OnCodeReceived(WPARAM, LPARAM) {
  if (m_pWebCtrl) m_strCode = m_pWebCtrl->GetCode();
  EndDialog(IDOK);
  return 0;
}
