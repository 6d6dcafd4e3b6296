/*
 * Common base of the preview windows: it owns a toolbar and a player window and carries commands
 * and state between them. Play, pause and seek messages become player calls, while the player's
 * callbacks come back through OnCreateWnd-registered functions that either update the toolbar or
 * post a message whose handler does. Derived dialogs choose which children to create, so each use
 * checks for null. The base also handles window placement, the title, the space key and the switch
 * to and from full screen.
 */
#include "PreviewDialog.h"

#include "AppServices.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "SkinTables.h"

namespace {

// Shared by all preview dialogs; CloseDialog hands it the window's last top-left corner when it is
// set.
void (*g_positionSink)(POINT) = nullptr;

CString PreviewTitleWord() {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(u"PreviewDlg", u"IDS_PREVIEW_TITLE", u"Preview") : CString(u"Preview");
}

}  // namespace

IMPLEMENT_DYNAMIC(CPreviewDialog, CMXDialog)

BEGIN_MESSAGE_MAP(CPreviewDialog, CMXDialog)
ON_WM_CLOSE()
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_MESSAGE(WM_MX_PREVIEW_PLAY, OnPreviewPlay)
ON_MESSAGE(WM_MX_PREVIEW_PAUSE, OnPreviewPause)
ON_MESSAGE(WM_MX_PREVIEW_SEEK, OnPreviewSeek)
ON_MESSAGE(WM_MX_PLAYER_POSITION, OnPlayerPosition)
ON_MESSAGE(WM_MX_PLAYER_RANGE, OnPlayerRange)
ON_MESSAGE(WM_MX_PLAYER_TIME, OnPlayerTime)
ON_MESSAGE(WM_MX_PREVIEW_OPENED, OnPlayerOpened)
ON_MESSAGE(WM_MX_PREVIEW_SHOW_TIME, OnShowTime)
END_MESSAGE_MAP()

CPreviewDialog::CPreviewDialog(const CString& name, const CString& path)
    : CMXDialog(IDD, nullptr), m_strName(name), m_strPath(path) {}

CPreviewDialog::~CPreviewDialog() {
  // The window is destroyed while the child objects still exist. After CloseDialog both pointers
  // are null, and the deletes below do nothing.
  if (m_hWnd) DestroyWindow();
  delete m_pPlayerWnd;
  delete m_pToolbar;
}

BOOL CPreviewDialog::Create(CWnd* parent) {
  return CDialog::Create(IDD, parent ? parent : CWnd::GetDesktopWindow());
}

void CPreviewDialog::SetPositionSink(void (*sink)(POINT)) { g_positionSink = sink; }

CString CPreviewDialog::TitleText() const { return PreviewTitleWord() + u" - " + m_strName; }

BOOL CPreviewDialog::OnInitDialog() {
  CMXDialog::OnInitDialog();
  InitFrame();
  PlaceWindow(InitialSize(), true);
  return TRUE;
}

// The toolbar object stays in m_pToolbar even when its window could not be created, which is why
// layout code tests m_hWnd as well.
bool CPreviewDialog::CreateToolbar(double duration) {
  m_pToolbar = new CPreviewToolbar(duration);
  return m_pToolbar->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, CPreviewToolbar::IDC_PREVIEW_TOOLBAR) != FALSE;
}

void CPreviewDialog::InitFrame() {
  if (HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(128))) {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  SetWindowText(PreviewTitleWord());
}

void CPreviewDialog::DrawTitle(CDC* dc, const CRect& caption) {
  if (caption.IsRectEmpty() || m_strName.IsEmpty()) return;
  const CString text = TitleText();
  CFont* old = dc->SelectObject(&m_fontTitle);
  const CSize extent = dc->GetTextExtent(text);
  CRect r;
  r.left = caption.left + CDpiScale::ScaleXStep(17);
  // The text stops short of the space kept free at the right. With unscaled steps, a caption from
  // 0 to 500 and text 450 wide, the right edge is min(467, 402) = 402, and the text ends in an
  // ellipsis.
  r.right = std::min(static_cast<int>(r.left + extent.cx), static_cast<int>(caption.right - CDpiScale::ScaleXStep(98)));
  if (IsZoomed()) {
    r.top = caption.top + (caption.Height() - extent.cy) / 2;
  } else {
    r.top = caption.top + (CDpiScale::ScaleYStep(kCaptionHeight) - extent.cy) / 2;
  }
  r.bottom = r.top + extent.cy;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSkinColorTitleText());
  dc->DrawText(text, &r, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  dc->SelectObject(old);
}

// Gives the area a window size may be worked out from: the whole monitor nearest the given point,
// or the placement rectangle when there is no point or the monitor query fails.
CSize CPreviewDialog::SizeBasis() const {
  if (m_bPointGiven) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfoW(::MonitorFromPoint(m_ptPlacement, MONITOR_DEFAULTTONEAREST), &mi))
      return CSize(mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top);
  }
  return CSize(m_rcPlacement2.Width(), m_rcPlacement2.Height());
}

// Tests the four corners only. A box 600 wide at x = -300 still counts on a monitor starting at 0,
// because its right corners lie at x = 300.
bool CPreviewDialog::BoxOnMonitor(POINT pt, CSize size) {
  const POINT corners[] = {pt, {pt.x + size.cx, pt.y}, {pt.x, pt.y + size.cy}, {pt.x + size.cx, pt.y + size.cy}};
  for (const POINT& c : corners)
    if (::MonitorFromPoint(c, MONITOR_DEFAULTTONULL)) return true;
  return false;
}

void CPreviewDialog::PlaceWindow(CSize size, bool centreWithoutPoint) {
  m_initialSize = size;
  const POINT pt = m_bPointGiven ? m_ptPlacement : POINT{m_rcPlacement2.left, m_rcPlacement2.top};
  // Records that no corner touches a monitor. With centreWithoutPoint set, the window is then
  // centred and the flag cleared; otherwise the flag stays for the caller.
  m_bOffMonitor = BoxOnMonitor(pt, size) ? 0 : 1;
  SetWindowPos(nullptr, pt.x, pt.y, size.cx, size.cy, SWP_NOZORDER);
  if (centreWithoutPoint && (!m_bPointGiven || m_bOffMonitor)) {
    m_bOffMonitor = 0;
    CenterWindow();
  }
}

// Space pauses on press but resumes on release. A press while playing pauses at once and sets
// m_bSpaceHeld, so its own release does not resume. A press while paused starts a one-second
// timer, and the release resumes only if it comes before that timer fires. Returning true tells
// the caller to swallow the message.
bool CPreviewDialog::HandleSpaceKey(const MSG* msg, UINT holdTimer) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE) {
    if (m_nLastKeyDown == VK_SPACE) return true;  // auto-repeat
    m_nLastKeyDown = VK_SPACE;
    if (m_bPausedByUser) {
      SetTimer(holdTimer, 1000, nullptr);
      m_bSpaceHeld = 0;
    } else {
      if (m_pToolbar) m_pToolbar->OnPause();
      m_bSpaceHeld = 1;
    }
    return true;
  }
  if (msg->message == WM_KEYUP) {
    // Any key's release clears the remembered key, so the next press of space counts as a new one.
    m_nLastKeyDown = -1;
    if (msg->wParam == VK_SPACE && m_bPausedByUser && !m_bSpaceHeld) {
      KillTimer(holdTimer);
      if (m_pToolbar) m_pToolbar->OnPlay();
      return true;
    }
  }
  return false;
}

void CPreviewDialog::OnHoldTimer(UINT holdTimer) {
  // Windows timers repeat until killed, and this one must fire once. Setting the flag makes the
  // coming release of space do nothing.
  KillTimer(holdTimer);
  m_bSpaceHeld = 1;
}

void CPreviewDialog::CloseDialog() {
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_MX_PREVIEW_CLOSED, 0, 0);
  CRect r;
  // The position must be read while the window still exists, that is, before OnClose goes on to
  // the base class.
  GetWindowRect(&r);
  if (g_positionSink) g_positionSink(r.TopLeft());
  // The player goes before the toolbar because its callbacks reach the toolbar through m_pToolbar.
  // Clearing both pointers keeps the destructor from deleting them again.
  delete m_pPlayerWnd;  // shuts the player down
  m_pPlayerWnd = nullptr;
  delete m_pToolbar;
  m_pToolbar = nullptr;
}

void CPreviewDialog::OnClose() {
  CloseDialog();
  CMXDialog::OnClose();
}

// Creates the player window and connects its six notifications, each with this dialog as user
// pointer. The dialog must therefore outlive the player, which CloseDialog and the destructor
// ensure by deleting the player window. Without a player the window stays but nothing is
// connected.
void CPreviewDialog::CreatePlayerWnd(DWORD style) {
  m_pPlayerWnd = new CPreviewPlayerWnd(m_strPath);
  m_pPlayerWnd->Create(style, CRect(0, 0, 0, 0), this, IDC_PLAYER_WND);
  CSDLPreviewPlayer* player = m_pPlayerWnd->GetPlayer();
  if (!player) return;
  SDLPreviewPlayerNotifications table;
  table.OnOpened = &OnOpenedCallback;
  table.OnPlayStarted = &OnPlayStartedCallback;
  table.OnPaused = &OnPausedCallback;
  table.OnRange = &OnRangeCallback;
  table.OnPosition = &OnPositionCallback;
  table.OnTime = &OnTimeCallback;
  player->SetNotifications(table);
  player->SetNotificationUsers(SDLPreviewPlayerNotificationUsers{this, this, this, this, this, this});
}

void CPreviewDialog::OnOpenedCallback(void* user, bool ok) {
  ::PostMessageW(static_cast<CPreviewDialog*>(user)->m_hWnd, WM_MX_PREVIEW_OPENED, ok ? 1 : 0, 0);
}

void CPreviewDialog::OnPlayStartedCallback(void* user) {
  auto* self = static_cast<CPreviewDialog*>(user);
  if (self->m_pToolbar) self->m_pToolbar->ShowPlayState(0);
}

void CPreviewDialog::OnPausedCallback(void* user) {
  auto* self = static_cast<CPreviewDialog*>(user);
  // A pause reported by the player counts like one asked for by the user, so the next press and
  // release of space resumes.
  self->m_bPausedByUser = 1;
  if (self->m_pToolbar) self->m_pToolbar->ShowPlayState(1);
}

void CPreviewDialog::OnRangeCallback(void* user, int first, int last) {
  ::PostMessageW(static_cast<CPreviewDialog*>(user)->m_hWnd, WM_MX_PLAYER_RANGE, static_cast<WPARAM>(first),
                 static_cast<LPARAM>(last));
}

void CPreviewDialog::OnPositionCallback(void* user, int frame, int flag) {
  ::PostMessageW(static_cast<CPreviewDialog*>(user)->m_hWnd, WM_MX_PLAYER_POSITION, static_cast<WPARAM>(frame),
                 static_cast<LPARAM>(flag));
}

void CPreviewDialog::OnTimeCallback(void* user, double seconds) {
  auto* self = static_cast<CPreviewDialog*>(user);
  // Sound is shown to the millisecond, other media in whole seconds. For audio, 1.2346 s is posted
  // as 1235 after rounding; otherwise 12.9 s is posted as 12.
  if (self->m_bAudio) {
    ::PostMessageW(self->m_hWnd, WM_MX_PREVIEW_SHOW_TIME, static_cast<WPARAM>(seconds * 1000.0 + 0.5), 0);
  } else {
    ::PostMessageW(self->m_hWnd, WM_MX_PLAYER_TIME, static_cast<WPARAM>(static_cast<unsigned long long>(seconds)), 0);
  }
}

// Runs for both outcomes of opening: a failure disables the controls, and only a success moves the
// position to 0. In audio mode just the play control is switched.
LRESULT CPreviewDialog::OnPlayerOpened(WPARAM ok, LPARAM) {
  if (!m_pToolbar) return 1;
  m_pToolbar->ShowPlayState(0);
  if (m_bAudio) {
    m_pToolbar->EnablePlay(ok ? 1 : 0);
  } else {
    m_pToolbar->EnableAll(ok ? 1 : 0);
  }
  if (ok) m_pToolbar->SetPos(0);
  return 1;
}

LRESULT CPreviewDialog::OnPlayerPosition(WPARAM frame, LPARAM) {
  if (m_pToolbar) m_pToolbar->SetPos(static_cast<int>(frame));
  return 1;
}

LRESULT CPreviewDialog::OnPlayerRange(WPARAM first, LPARAM last) {
  if (m_pToolbar) m_pToolbar->SetRange(static_cast<int>(first), static_cast<int>(last));
  return 1;
}

LRESULT CPreviewDialog::OnPlayerTime(WPARAM seconds, LPARAM position) {
  if (!m_pToolbar) return 1;
  if (m_bAudio) m_pToolbar->SetPos(static_cast<int>(position));
  m_pToolbar->ShowTime(static_cast<double>(static_cast<unsigned long long>(seconds)));
  return 1;
}

LRESULT CPreviewDialog::OnShowTime(WPARAM milliseconds, LPARAM) {
  if (m_pToolbar) m_pToolbar->ShowTime(static_cast<double>(milliseconds) / 1000.0);
  return 1;
}

LRESULT CPreviewDialog::OnPreviewPlay(WPARAM, LPARAM) {
  // Cleared even when there is no player, so the space key sees the state the user asked for.
  m_bPausedByUser = 0;
  CSDLPreviewPlayer* player = m_pPlayerWnd ? m_pPlayerWnd->GetPlayer() : nullptr;
  if (!player) return 1;
  if (m_pPlayerWnd->IsAtEnd()) {
    // After the end the file plays again from its start.
    player->Open(m_strPath.GetString());
    player->Play();
    m_pPlayerWnd->SetAtEnd(0);
  } else {
    player->Play();
  }
  return 1;
}

LRESULT CPreviewDialog::OnPreviewPause(WPARAM, LPARAM) {
  m_bPausedByUser = 1;
  if (m_pPlayerWnd && m_pPlayerWnd->GetPlayer()) m_pPlayerWnd->GetPlayer()->Stop();
  return 1;
}

LRESULT CPreviewDialog::OnPreviewSeek(WPARAM position, LPARAM) {
  if (m_pPlayerWnd && m_pPlayerWnd->GetPlayer()) m_pPlayerWnd->GetPlayer()->Seek(static_cast<int>(position));
  return 1;
}

void CPreviewDialog::EnterFullScreen() {
  // Set before the style and size change, because the frame handlers test it when SWP_FRAMECHANGED
  // makes Windows recalculate the frame.
  m_bFullScreen = 1;
  // Must be taken before the window is resized; LeaveFullScreen restores exactly this rectangle.
  GetWindowRect(&m_rcSaved);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
  if (m_pToolbar) m_pToolbar->SetFullScreenLook(1);
  ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
  const RECT& m = mi.rcMonitor;
  ::SetWindowPos(m_hWnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

// In full screen the picture takes the whole monitor: the skinned title band and frame go with the
// caption style, as a window without a caption has none.
void CPreviewDialog::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  // Leaving the parameters untouched makes the client area equal to the whole window.
  if (m_bFullScreen) return;
  CMXDialog::OnNcCalcSize(calcValidRects, params);
}

void CPreviewDialog::OnNcPaint() {
  if (m_bFullScreen) return;
  CMXDialog::OnNcPaint();
}

void CPreviewDialog::LeaveFullScreen() {
  // Cleared first, so that the frame recalculation below brings back the title band and border.
  m_bFullScreen = 0;
  if (m_pToolbar) m_pToolbar->SetFullScreenLook(0);
  ModifyStyle(0, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  SetWindowPos(nullptr, m_rcSaved.left, m_rcSaved.top, m_rcSaved.Width(), m_rcSaved.Height(),
               SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED);
  UpdateWindow();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  KillTimer(kHideTimer);
  // Only a cursor this dialog hid is shown again, so the display count stays balanced.
  if (!m_bToolbarShown) ::ShowCursor(TRUE);
  m_bToolbarShown = 1;
  CRect client;
  GetClientRect(&client);
  // Laid out last, when the flag is clear and the window has its old size, so that the normal
  // arrangement applies.
  LayoutClient(client);
}

// ShowCursor changes a counter instead of a state, so each call here needs one matching show. Call
// it only while m_bToolbarShown is set.
void CPreviewDialog::HideToolbar() {
  m_bToolbarShown = 0;
  if (m_pToolbar) m_pToolbar->Slide(1);
  ::ShowCursor(FALSE);
}

// The counterpart of HideToolbar, to be called only while the toolbar is hidden; a second call
// would raise the cursor count too far.
void CPreviewDialog::ShowToolbar(bool arrowCursor) {
  m_bToolbarShown = 1;
  if (m_pToolbar) m_pToolbar->Slide(0);
  if (arrowCursor) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  ::ShowCursor(TRUE);
}

bool CPreviewDialog::MovedFromLastCursor(POINT cursor) const {
  // Ignores small jitter: from (100,100), a move to (103,97) does not count, while one to
  // (104,100) does.
  return std::abs(cursor.x - m_ptLastCursor.x) > 3 || std::abs(cursor.y - m_ptLastCursor.y) > 3;
}
