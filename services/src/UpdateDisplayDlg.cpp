/*
 * Shows one update and passes the user's answer to the controller, which outlives the window and
 * is where the caller reads it. Start-up posts a message to itself to begin loading the change
 * log; the text comes back later as a posted message whose array this window must free.
 */
#include "UpdateDisplayDlg.h"

#include "ServiceResources.h"
#include "WinGdi.h"

BEGIN_MESSAGE_MAP(UpdateDisplayDlg, CDialog)
  ON_MESSAGE(WM_UPDATE_LOAD_CHANGE_LOG, OnLoadChangeLog)
  ON_MESSAGE(WM_UPDATE_CHANGE_LOG_TEXT, OnChangeLogText)
  ON_BN_CLICKED(IDC_UPDATE_DOWNLOAD, OnDownload)
  ON_BN_CLICKED(IDC_UPDATE_REMIND_LATER, OnRemindLater)
  ON_BN_CLICKED(IDC_UPDATE_IGNORE, OnIgnore)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

UpdateDisplayDlg::UpdateDisplayDlg(UpdateDisplayController* controller, CWnd* parent)
    : CDialog(IDD_UPDATE_DISPLAY, parent), m_controller(controller) {}

// Run from CDialog::OnInitDialog, so the three controls are attached before OnInitDialog sets
// their text and picture.
void UpdateDisplayDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_UPDATE_BANNER, m_picture);
  DDX_Control(pDX, IDC_UPDATE_DESCRIPTION, m_description);
  DDX_Control(pDX, IDC_UPDATE_CHANGE_LOG, m_changeLog);
}

// Picks the image folder at or below the screen's scale, with 100 as the least: 120 pixels an inch
// is 1.25 and gives "125", 192 is 2 and gives "200".
std::u16string UpdateDisplayDlg::BannerPath(int pixelsPerInch) {
  double scale = pixelsPerInch / 96.0;
  const char16_t* folder = scale < 1.25 ? u"100" : scale < 1.5 ? u"125" : scale < 2 ? u"150" : scale < 2.5 ? u"200" : u"250";
  WCHAR module[520] = {};
  DWORD length = GetModuleFileNameW(nullptr, module, 520);
  // A length of 520 means the path was cut off. It is dropped then, and the banner is looked for
  // relative to the current folder.
  std::u16string path(module, length < 520 ? length : 0);
  size_t slash = path.find_last_of(u"/\\");
  path = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
  return path + u"UIConfig/images/" + folder + u"/update_banner.bmp";
}

BOOL UpdateDisplayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Posted, not called, so the fetch starts only after this initialisation has returned to the
  // message loop.
  PostMessage(WM_UPDATE_LOAD_CHANGE_LOG, 0, 0);
  SetWindowText((LPCWSTR)LoadServiceString(IDS_UPDATE_CAPTION).c_str());
  std::u16string description = ReplaceFirstPlaceholder(LoadServiceString(IDS_UPDATE_DESCRIPTION), m_controller->GetAppName());
  m_description.SetWindowText((LPCWSTR)description.c_str());
  HDC screen = ::GetDC(nullptr);
  int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  // A missing or unreadable banner is no error; the dialog opens without it.
  if (SUCCEEDED(m_banner.Load((LPCWSTR)BannerPath(dpi).c_str()))) m_picture.SetBitmap((HBITMAP)m_banner);
  return TRUE;
}

LRESULT UpdateDisplayDlg::OnLoadChangeLog(WPARAM, LPARAM) {
  m_controller->LoadChangeLog(m_hWnd);
  return 0;
}

// Takes over the array that LoadChangeLog allocated with new[]. SetWindowText copies the text, so
// it can be freed right after.
LRESULT UpdateDisplayDlg::OnChangeLogText(WPARAM, LPARAM lParam) {
  auto* text = reinterpret_cast<char16_t*>(lParam);
  if (text) m_changeLog.SetWindowText((LPCWSTR)text);
  delete[] text;
  return 0;
}

// Has to run while m_hWnd is still valid, as the queue is searched by window. Posts that fail
// because the window is gone are freed by the sender.
void UpdateDisplayDlg::OnDestroy() {
  // A text still on its way belongs to this window: it goes with it.
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, WM_UPDATE_CHANGE_LOG_TEXT, WM_UPDATE_CHANGE_LOG_TEXT, PM_REMOVE))
    delete[] reinterpret_cast<char16_t*>(msg.lParam);
  CDialog::OnDestroy();
}

// The choice is recorded before EndDialog; the dialog's own result does not tell the buttons
// apart.
void UpdateDisplayDlg::OnDownload() {
  m_controller->ChooseDownload();
  EndDialog(1);
}

void UpdateDisplayDlg::OnRemindLater() {
  m_controller->ChooseRemindLater();
  EndDialog(1);
}

void UpdateDisplayDlg::OnIgnore() {
  m_controller->ChooseIgnore();
  EndDialog(1);
}

// Esc and the close box count as "remind later", so the offer comes back.
void UpdateDisplayDlg::OnCancel() {
  m_controller->ChooseRemindLater();
  CDialog::OnCancel();
}
