#include "LoadProgressDlg.h"

#include "SkinLoader.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CLoadProgressDlg, CCustomBaseDlg)

BEGIN_MESSAGE_MAP(CLoadProgressDlg, CCustomBaseDlg)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_MX_LOAD_PROGRESS_SET, OnSetProgressMsg)
END_MESSAGE_MAP()

CLoadProgressDlg::CLoadProgressDlg(CWnd* pParent) : CCustomBaseDlg(IDD_LOAD_PROGRESS, pParent) {
  SetShowCloseButton(0);
}

CLoadProgressDlg::~CLoadProgressDlg() = default;

void CLoadProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CCustomBaseDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LOAD_PROGRESS_TEXT, m_stcStatus);
  DDX_Control(pDX, IDC_LOAD_PROGRESS_BAR, m_progress);
}

BOOL CLoadProgressDlg::OnInitDialog() {
  CCustomBaseDlg::OnInitDialog();
  SetWindowText(LoadText(u"LoadProgressDlg", u"IDS_LOAD_PROGRESS_TITLE", u"Loading Project..."));
  m_stcStatus.SetText(LoadText(u"LoadProgressDlg", u"IDS_LOAD_PROGRESS_LOAD", u"Loading..."));
  m_stcStatus.SetBkColor(GetSkinColorDialogBk());
  m_stcStatus.SetTextColors(GetSkinColorDialogText(), RGB(255, 255, 255));
  m_stcStatus.SetTextFont(SkinFontArial15);
  m_stcStatus.m_bPathEllipsis = TRUE;
  m_progress.SetTheme(xtpControlThemeVisualStudio2015);
  m_progress.SetBarColor(RGB(35, 113, 193));
  m_progress.SetPos(0);
  CenterWindow();
  m_hWndShared = m_hWnd;
  if (m_bReaderDone) PostMessage(WM_CLOSE);  // the reader finished before the window existed
  return TRUE;
}

void CLoadProgressDlg::Close() {
  m_bReaderDone = true;
  HWND hWnd = m_hWndShared;
  if (hWnd != nullptr) ::SendMessageW(hWnd, WM_CLOSE, 0, 0);
}

void CLoadProgressDlg::SetProgress(const CString& strText, int nPos) {
  HWND hWnd = m_hWndShared;
  if (hWnd == nullptr) return;
  // One send: the text and the position change on the UI thread, never under its paint.
  ::SendMessageW(hWnd, WM_MX_LOAD_PROGRESS_SET, (WPARAM)nPos, (LPARAM)&strText);
}

LRESULT CLoadProgressDlg::OnSetProgressMsg(WPARAM wParam, LPARAM lParam) {
  const CString* pText = reinterpret_cast<const CString*>(lParam);
  if (pText != nullptr && m_stcStatus.m_hWnd != nullptr) m_stcStatus.SetText(*pText);
  if (m_progress.m_hWnd != nullptr) m_progress.SendMessage(PBM_SETPOS, wParam, 0);
  return 0;
}

// Enter and Escape: the reader alone ends this dialog.
void CLoadProgressDlg::OnOK() {}

void CLoadProgressDlg::OnCancel() {}

void CLoadProgressDlg::OnClose() {
  // The reader's WM_CLOSE is sent from its own thread. A close asked on the UI thread itself
  // (Alt+F4, a caption command) would end the dialog while the reader still runs.
  if (!m_bReaderDone && !::InSendMessage()) return;
  m_hWndShared = nullptr;
  EndDialog(IDCANCEL);
}

void CLoadProgressDlg::OnPaint() {
  CPaintDC dc(this);
  PaintFrame(this, &dc);
}

BOOL CLoadProgressDlg::OnEraseBkgnd(CDC*) { return TRUE; }
