/*
 * Preview window for sound: a player child above a toolbar child, in a frame of fixed size.
 * Creation builds the toolbar and the player, OnInitDialog then strips the sizing styles and
 * places the window, and LayoutClient shares out the client area. Playback traffic runs through
 * the base class; the code here adds the space-key timer, the caption buttons and the painting.
 */
#include "PreviewAudioDialog.h"

#include "DpiScale.h"
#include "MemDC2.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CPreviewAudioDialog, CPreviewDialog)

BEGIN_MESSAGE_MAP(CPreviewAudioDialog, CPreviewDialog)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_NCLBUTTONUP()
ON_WM_NCLBUTTONDBLCLK()
END_MESSAGE_MAP()

CPreviewAudioDialog::CPreviewAudioDialog(const CString& name, const CString& path, double duration)
    : CPreviewDialog(name, path), m_dDuration(duration) {
  // Makes the base class post times in milliseconds and enable just the play control once the file
  // has opened.
  m_bAudio = 1;
}

CPreviewAudioDialog::~CPreviewAudioDialog() = default;

CSize CPreviewAudioDialog::FixedSize() { return CSize(CDpiScale::ScaleXStep(600), CDpiScale::ScaleYStep(90)); }

int CPreviewAudioDialog::OnCreate(LPCREATESTRUCT cs) {
  if (CreateToolbar(m_dDuration)) m_pToolbar->SetAudioMode();
  CreatePlayerWnd(WS_CHILD | WS_VISIBLE);
  return CPreviewDialog::OnCreate(cs);
}

BOOL CPreviewAudioDialog::OnInitDialog() {
  // Calls the grandparent directly, because CPreviewDialog::OnInitDialog would place the window by
  // InitialSize instead of the fixed size.
  CMXDialog::OnInitDialog();
  InitFrame();
  m_btnMaximize.SetVisible(FALSE);
  for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i)
    if (m_arrButtons[i].GetID() == 1) m_arrButtons[i].SetVisible(FALSE);
  ModifyStyle(WS_MAXIMIZEBOX | WS_THICKFRAME, 0);
  // The given point when its box touches a monitor, else the default rectangle's corner; centred
  // only when no point was given.
  const CSize size = FixedSize();
  m_initialSize = size;
  POINT pt{m_rcPlacement2.left, m_rcPlacement2.top};
  if (m_bPointGiven && BoxOnMonitor(m_ptPlacement, size)) pt = m_ptPlacement;
  SetWindowPos(nullptr, pt.x, pt.y, size.cx, size.cy, SWP_NOZORDER);
  if (!m_bPointGiven) CenterWindow();
  return TRUE;
}

void CPreviewAudioDialog::LayoutClient(const CRect& c) {
  const int band = CDpiScale::ScaleYStep(kToolbarHeight);
  // The height is held at 0 when the client area is shorter than the toolbar: a height of 50 with
  // a band of 60 would otherwise give -10.
  if (m_pPlayerWnd && m_pPlayerWnd->m_hWnd)
    m_pPlayerWnd->MoveWindow(c.left, c.top, c.Width(), std::max(0, static_cast<int>(c.bottom - band - c.top)), TRUE);
  if (m_pToolbar && m_pToolbar->m_hWnd) m_pToolbar->MoveWindow(c.left, c.bottom - band, c.Width(), band, TRUE);
}

// Nothing is erased here, since OnPaint fills the whole client rectangle itself.
BOOL CPreviewAudioDialog::OnEraseBkgnd(CDC*) { return FALSE; }

void CPreviewAudioDialog::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);
  mem.FillSolidRect(&client, GetSkinColorLibraryPaneBk());
}

void CPreviewAudioDialog::OnTimer(UINT_PTR id) {
  if (id == kSpaceTimer) {
    OnHoldTimer(kSpaceTimer);
    return;
  }
  CPreviewDialog::OnTimer(id);
}

BOOL CPreviewAudioDialog::PreTranslateMessage(MSG* msg) {
  // Escape is swallowed, as the dialog's default handling would turn it into a cancel.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (HandleSpaceKey(msg, kSpaceTimer)) return TRUE;
  return CPreviewDialog::PreTranslateMessage(msg);
}

void CPreviewAudioDialog::OnNcLButtonUp(UINT, CPoint point) {
  CRect window;
  GetWindowRect(&window);
  const int pressed = GetActiveCaptionButton();
  // Non-client mouse messages carry screen coordinates, so the window origin is taken off before
  // the hit test.
  const int under = HitTestCaptionButton(CPoint(point.x - window.left, point.y - window.top));
  // A button acts only when the release falls on the one that was pressed. The commands are
  // posted, so the reset and repaint below finish first.
  if (pressed >= 0 && under == pressed) {
    if (under == 0) PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    if (under == 2) PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    if (under == 3) PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
  ResetCaptionButtons();
  SendMessage(WM_NCPAINT, 1, 0);
}

// Left empty so that a double click on the caption does not reach the default handling, which
// maximizes or restores.
void CPreviewAudioDialog::OnNcLButtonDblClk(UINT, CPoint) {}
