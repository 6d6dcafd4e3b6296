/*
 * Runs the preview's control bar: play and pause, full-screen buttons, a seek bar and the time
 * text. OnCreate builds the children and then the animation objects; OnSize places the children.
 * User actions swap the buttons and go to the parent as messages, while the parent reports back
 * through setters such as ShowPlayState, ShowTime and SetPos. Slide schedules a change of one
 * animation variable, and the timer's handler calls OnAnimationUpdate, which resizes the bar from
 * that variable's value.
 */
#include "PreviewToolbar.h"

#include <cstdio>
#include <new>

#include "DpiScale.h"
#include "MemDC2.h"
#include "PreviewLayered.h"
#include "SkinLoader.h"
#include "SkinTables.h"

namespace {

int PxStep(int v) { return CDpiScale::ScaleXStep(v); }
int PyStep(int v) { return CDpiScale::ScaleYStep(v); }

}  // namespace

// The animation timer's event handler: moves its toolbar after every update.
class CSCEventHandler : public OrvaneComObject<IUIAnimationTimerEventHandler> {
 public:
  explicit CSCEventHandler(CPreviewToolbar* toolbar) : m_pToolbar(toolbar) {}
  STDMETHODIMP OnPreUpdate() override { return S_OK; }
  STDMETHODIMP OnPostUpdate() override {
    // The pointer is null once ReleaseAnimation has called Detach, so a late update does nothing.
    if (m_pToolbar) m_pToolbar->OnAnimationUpdate();
    return S_OK;
  }
  STDMETHODIMP OnRenderingTooSlow(UINT32) override { return S_OK; }
  // The timer may outlive the toolbar by a reference held elsewhere.
  void Detach() { m_pToolbar = nullptr; }

 private:
  CPreviewToolbar* m_pToolbar;
};

IMPLEMENT_DYNAMIC(CPreviewToolbar, CWnd)

BEGIN_MESSAGE_MAP(CPreviewToolbar, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_COMMAND_RANGE(IDC_PREVIEW_PLAY, IDC_PREVIEW_EXIT_FULLSCREEN, OnButton)
ON_MESSAGE(WM_MX_PROGRESS_CHANGED, OnSeekBarChanged)
END_MESSAGE_MAP()

CString CPreviewToolbar::FormatTime(double s) {
  // Fractions are cut off, not rounded: 3725.9 seconds gives h = 1, m = 2 and sec = 5, shown as
  // 1:02:05.
  const int h = static_cast<int>(s / 3600);
  const int m = static_cast<int>((s - h * 3600) / 60);
  const int sec = static_cast<int>(s - m * 60 - h * 3600);
  CString text;
  text.Format(u"%01d:%02d:%02d", h, m, sec);
  return text;
}

CPreviewToolbar::CPreviewToolbar(double duration) : m_dDuration(duration), m_pFont(SkinFontTahoma15) {
  // The slash is part of the total because OnPaint draws this text directly after the current
  // time's label.
  m_strTotal = CString(u"/") + FormatTime(duration);
}

CPreviewToolbar::~CPreviewToolbar() {
  // The animation goes before the window, so no update can reach a toolbar that is being torn
  // down.
  ReleaseAnimation();
  if (m_hWnd) DestroyWindow();
}

BOOL CPreviewToolbar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, style, rect, parent, id);
}

// Any id without a case of its own gives the play button, so the result is always a valid
// reference.
CRoundButton& CPreviewToolbar::GetButton(UINT id) {
  switch (id) {
    case IDC_PREVIEW_PAUSE: return m_pause;
    case IDC_PREVIEW_FULLSCREEN: return m_fullScreen;
    case IDC_PREVIEW_EXIT_FULLSCREEN: return m_exitFullScreen;
    default: return m_play;
  }
}

int CPreviewToolbar::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // Play and pause share one place, as do the two full-screen buttons, so one of each pair starts
  // hidden.
  struct Spec {
    CRoundButton& button;
    UINT id;
    const char16_t* text;
    SKINIMAGE* image;
    bool shown;
  } specs[] = {{m_play, IDC_PREVIEW_PLAY, u"Play", GetSkinImagePreviewPlay(), true},
               {m_pause, IDC_PREVIEW_PAUSE, u"Pause", GetSkinImagePreviewPause(), false},
               {m_fullScreen, IDC_PREVIEW_FULLSCREEN, u"FullScreen", GetSkinImagePreviewFullScreen(), true},
               {m_exitFullScreen, IDC_PREVIEW_EXIT_FULLSCREEN, u"ExitFullScreen", GetSkinImagePreviewExitFullScreen(),
                false}};
  for (Spec& s : specs) {
    // A button that cannot be created is skipped and the toolbar still opens; later code tests
    // m_hWnd for this reason.
    if (!s.button.Create(s.text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, s.id)) continue;
    s.button.SetImage(FALSE, s.image ? s.image->bitmap : nullptr, s.image ? s.image->GetSize() : SIZE{0, 0},
                      s.image ? s.image->stateCount : 1, s.image ? s.image->horizontal : TRUE,
                      GetSkinColorCaptionButtonBk(), CString(), 0);
    if (!s.shown) s.button.ShowWindow(SW_HIDE);
  }
  SKINIMAGE* left = GetSkinImagePreviewSliderLeft();
  SKINIMAGE* right = GetSkinImagePreviewSliderRight();
  SKINIMAGE* head = GetSkinImagePreviewSliderHead();
  // The skin goes in before Create, so the bitmap sizes are known when the first size message
  // arrives.
  m_seekBar.SetSkin(GetSkinColorCaptionButtonBk(), left ? left->bitmap : nullptr, right ? right->bitmap : nullptr,
                    head ? head->bitmap : nullptr, head ? head->GetSize() : SIZE{0, 0},
                    left ? left->GetSize() : SIZE{0, 0}, TRUE);
  if (m_seekBar.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, 0, 0), this, IDC_PREVIEW_SEEKBAR)) {
    // A provisional range until SetRange supplies the real one.
    m_seekBar.SetRange(0, 100, FALSE);
    m_seekBar.SetPos(0);
  }
  if (m_time.Create(m_strCurrent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_CENTERIMAGE | SS_CENTER,
                    CRect(0, 0, 0, 0), this, IDC_PREVIEW_TIME)) {
    m_time.SetText(m_strCurrent);
    m_time.SetTextFont(m_pFont);
    m_time.SetBkColor(GetSkinColorCaptionButtonBk());
    m_time.SetTextColor(GetSkinColor87());
    m_time.SetAlignment(FALSE, FALSE, TRUE);
  }
  // A failure here does not fail the window: the toolbar works without sliding, and Slide tests
  // HasAnimation first.
  CreateAnimation();
  return 0;
}

void CPreviewToolbar::CreateAnimation() {
  // The calls stop at the first failure. Objects already made stay in their members until
  // ReleaseAnimation frees them.
  if (FAILED(CoCreateInstance(CLSID_UIAnimationManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pManager))) ||
      FAILED(CoCreateInstance(CLSID_UIAnimationTimer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pTimer))) ||
      FAILED(CoCreateInstance(CLSID_UIAnimationTransitionLibrary, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&m_pLibrary))))
    return;
  IUIAnimationTimerUpdateHandler* update = nullptr;
  if (SUCCEEDED(m_pManager->QueryInterface(IID_PPV_ARGS(&update)))) {
    // With the manager as its update handler, the timer advances the animations on each tick, and
    // the idle setting stops it when none is running. The timer holds its own reference, so the
    // local one is released.
    m_pTimer->SetTimerUpdateHandler(update, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
    update->Release();
  }
  if (auto* handler = new (std::nothrow) CSCEventHandler(this)) {
    m_pTimer->SetTimerEventHandler(handler);
    m_pEventHandler = handler;  // keeps the one reference made with it
  }
}

// Detach comes first, so that a handler still referenced elsewhere no longer points here. The
// timer then drops both handlers, which cuts its link to the manager, and the objects are released
// with the manager last. Every pointer ends up null, so a second call does nothing.
void CPreviewToolbar::ReleaseAnimation() {
  if (m_pEventHandler) {
    static_cast<CSCEventHandler*>(m_pEventHandler)->Detach();
    if (m_pTimer) m_pTimer->SetTimerEventHandler(nullptr);
    m_pEventHandler->Release();
    m_pEventHandler = nullptr;
  }
  if (m_pTimer) m_pTimer->SetTimerUpdateHandler(nullptr, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
  for (IUnknown** p : {reinterpret_cast<IUnknown**>(&m_pSlideVariable), reinterpret_cast<IUnknown**>(&m_pLibrary),
                       reinterpret_cast<IUnknown**>(&m_pTimer), reinterpret_cast<IUnknown**>(&m_pManager)}) {
    if (*p) (*p)->Release();
    *p = nullptr;
  }
}

// Both buttons of a pair get the same rectangle, so swapping them needs no new layout. At 100%
// scale and width 800, play takes 0 to 60, full screen 740 to 800 and the current time 619 to 679.
void CPreviewToolbar::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  CRect c;
  GetClientRect(&c);
  const int h = c.Height();
  if (m_play.m_hWnd) m_play.MoveWindow(c.left, c.top, PxStep(60), h);
  if (m_pause.m_hWnd) m_pause.MoveWindow(c.left, c.top, PxStep(60), h);
  if (m_fullScreen.m_hWnd) m_fullScreen.MoveWindow(c.right - PxStep(60), c.top, PxStep(60), h);
  if (m_exitFullScreen.m_hWnd) m_exitFullScreen.MoveWindow(c.right - PxStep(60), c.top, PxStep(60), h);
  const int seekLeft = c.left + PxStep(60) + PxStep(5) + PxStep(1);
  const int seekRight = (c.right - PxStep(60)) - PxStep(1) - PxStep(110);
  // A narrow window can put the right limit left of the start; the width then stops at 0 instead
  // of going negative.
  if (m_seekBar.m_hWnd) m_seekBar.MoveWindow(seekLeft, c.top, std::max(0, seekRight - seekLeft), h);
  if (m_time.m_hWnd)
    m_time.MoveWindow(c.right - PxStep(60) - PxStep(1) - PxStep(120), c.top + (h - PyStep(10)) / 2, PxStep(60),
                      PyStep(10));
  Invalidate();
}

BOOL CPreviewToolbar::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewToolbar::OnPaint() {
  CPaintDC paint(this);
  CRect c;
  GetClientRect(&c);
  if (c.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &c);
  // The colour follows the flag kept by SetFullScreenLook and the full-screen button handlers.
  mem.FillSolidRect(&c, m_bFullScreenLook ? RGB(0, 0, 0) : GetSkinColorCaptionButtonBk());
  mem.FillSolidRect(PxStep(60), 0, PxStep(1), PyStep(50), GetSkinColor85());
  mem.FillSolidRect(c.right - PxStep(60) - PxStep(1), 0, PxStep(1), PyStep(50), GetSkinColor85());
  CFont* old = m_pFont ? mem.SelectObject(m_pFont) : nullptr;
  mem.SetTextColor(GetSkinColor88());
  mem.SetBkMode(TRANSPARENT);
  // The total starts where the current time's label ends: at 100% scale and width 800 that is x =
  // 800 - 121 = 679. The label is right-aligned and this text left-aligned, so the two read as
  // one, such as 0:00:05/0:01:30.
  const int x = c.right - PxStep(60) - PxStep(60) - PxStep(1);
  const int y = c.top + (c.Height() - PyStep(10)) / 2;
  CRect text(x, y, x + PxStep(60), y + PyStep(10));
  mem.DrawText(m_strTotal, &text, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  if (old) mem.SelectObject(old);
}

// Swaps the buttons without telling the parent, unlike OnPlay and OnPause, so the parent can call
// it to show a state without starting a loop of messages.
void CPreviewToolbar::ShowPlayState(int showPlay) {
  if (m_play.m_hWnd) m_play.ShowWindow(showPlay ? SW_SHOW : SW_HIDE);
  if (m_pause.m_hWnd) m_pause.ShowWindow(showPlay ? SW_HIDE : SW_SHOW);
  if (m_hWnd) UpdateWindow();
}

void CPreviewToolbar::ShowTime(double seconds) {
  // The text is stored even without a label, and OnCreate then uses it as the label's first text.
  m_strCurrent = FormatTime(seconds);
  if (!m_time.m_hWnd) return;
  m_time.SetText(m_strCurrent);
  m_time.Redraw();
}

void CPreviewToolbar::SetPos(int pos) {
  if (m_seekBar.m_hWnd) m_seekBar.SetPos(pos);
}

void CPreviewToolbar::SetRange(int min, int max) {
  if (m_seekBar.m_hWnd) m_seekBar.SetRange(min, max, TRUE);
}

void CPreviewToolbar::EnableAll(int enable) {
  for (CRoundButton* b : {&m_play, &m_pause, &m_fullScreen, &m_exitFullScreen})
    if (b->m_hWnd) b->EnableButton(enable);
  if (m_seekBar.m_hWnd) m_seekBar.EnableWindow(enable);
}

// Leaves the full-screen buttons as they are, which is the difference from EnableAll.
void CPreviewToolbar::EnablePlay(int enable) {
  for (CRoundButton* b : {&m_play, &m_pause})
    if (b->m_hWnd) b->EnableButton(enable);
  if (m_seekBar.m_hWnd) m_seekBar.EnableWindow(enable);
}

// The child windows must already exist, since no handle is tested here. Playing and seeking stay
// available while full screen is disabled.
void CPreviewToolbar::SetAudioMode() {
  m_play.EnableButton(TRUE);
  m_pause.ShowWindow(SW_HIDE);
  m_pause.EnableButton(TRUE);
  m_seekBar.EnableWindow(TRUE);
  m_fullScreen.EnableButton(FALSE);
  m_exitFullScreen.EnableButton(FALSE);
  m_exitFullScreen.ShowWindow(SW_HIDE);
}

// The reverse of SetAudioMode: a still picture can go full screen but has nothing to play or seek.
void CPreviewToolbar::SetImageMode() {
  m_play.EnableButton(FALSE);
  m_pause.ShowWindow(SW_HIDE);
  m_pause.EnableButton(FALSE);
  m_seekBar.EnableWindow(FALSE);
  m_fullScreen.EnableButton(TRUE);
  m_exitFullScreen.EnableButton(TRUE);
  m_exitFullScreen.ShowWindow(SW_HIDE);
}

// Passes the background to every child, as each paints its own, and then sets the whole bar's
// opacity: 125 of 255, about half, in full screen and opaque otherwise.
void CPreviewToolbar::SetFullScreenLook(int on) {
  m_bFullScreenLook = on;
  const COLORREF back = on ? RGB(0, 0, 0) : GetSkinColorCaptionButtonBk();
  for (CRoundButton* b : {&m_play, &m_pause, &m_fullScreen, &m_exitFullScreen})
    if (b->m_hWnd) b->SetBkColor(back);
  if (m_seekBar.m_hWnd) m_seekBar.SetBackgroundColor(back);
  if (m_time.m_hWnd) m_time.SetBkColor(back);
  if (m_hWnd) {
    SetLayeredAlpha(m_hWnd, static_cast<BYTE>(on ? 125 : 255), true);
    Invalidate();
  }
}

// The variable holds how many pixels of the bar are hidden. Hiding runs it from 0 to the full
// height and showing runs it back, always from the far end and not from where an earlier slide had
// got to.
void CPreviewToolbar::Slide(int hide) {
  if (!HasAnimation()) return;
  if (m_pSlideVariable) m_pSlideVariable->Release();
  m_pSlideVariable = nullptr;
  if (FAILED(m_pManager->CreateAnimationVariable(hide ? 0.0 : PyStep(50), &m_pSlideVariable))) return;
  m_pSlideVariable->SetLowerBound(0);
  m_pSlideVariable->SetUpperBound(1000);
  IUIAnimationStoryboard* storyboard = nullptr;
  if (FAILED(m_pManager->CreateStoryboard(&storyboard))) return;
  IUIAnimationTransition* transition = nullptr;
  // The change takes 0.7 seconds and speeds up all the way, with no slowing phase.
  if (SUCCEEDED(m_pLibrary->CreateAccelerateDecelerateTransition(0.7, hide ? PyStep(50) : 0.0, 1.0, 0.0, &transition))) {
    storyboard->AddTransition(m_pSlideVariable, transition);
    UI_ANIMATION_SECONDS now = 0;
    // The storyboard starts at the timer's own current time, the clock that the updates run on.
    m_pTimer->GetTime(&now);
    storyboard->Schedule(now, nullptr);
    transition->Release();
  }
  storyboard->Release();
}

void CPreviewToolbar::OnAnimationUpdate() {
  if (!m_pSlideVariable || !m_hWnd) return;
  INT32 d = 0;
  m_pSlideVariable->GetIntegerValue(&d);
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect r;
  GetWindowRect(&r);
  parent->ScreenToClient(&r);
  // The bottom edge stays put while the top moves. With the bottom at 600, a full height of 50 and
  // d = 20, the top is 570 and the height 30.
  const int top = r.bottom + d - PyStep(50);
  // The move itself does not repaint; the next call redraws at once, so each step appears in full.
  MoveWindow(r.left, top, r.Width(), PyStep(50) - d, FALSE);
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CPreviewToolbar::OnButton(UINT id) {
  switch (id) {
    case IDC_PREVIEW_PLAY: OnPlay(); break;
    case IDC_PREVIEW_PAUSE: OnPause(); break;
    case IDC_PREVIEW_FULLSCREEN: OnFullScreen(); break;
    case IDC_PREVIEW_EXIT_FULLSCREEN: OnExitFullScreen(); break;
    default: break;
  }
}

// The buttons swap before the parent is told. SendMessage waits for the parent, so a ShowPlayState
// call made while handling it has the last word.
void CPreviewToolbar::OnPlay() {
  m_play.ShowWindow(SW_HIDE);
  m_pause.ShowWindow(SW_SHOW);
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_PREVIEW_PLAY, 0, 0);
}

void CPreviewToolbar::OnPause() {
  m_pause.ShowWindow(SW_HIDE);
  m_play.ShowWindow(SW_SHOW);
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_PREVIEW_PAUSE, 0, 0);
}

void CPreviewToolbar::OnFullScreen() {
  // Only the flag changes here; SetFullScreenLook applies colours and opacity. The message is
  // posted, so this handler finishes before the parent changes the windows.
  m_bFullScreenLook = 1;
  m_fullScreen.ShowWindow(SW_HIDE);
  m_exitFullScreen.ShowWindow(SW_SHOW);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_PREVIEW_FULLSCREEN, 0, 0);
}

void CPreviewToolbar::OnExitFullScreen() {
  m_bFullScreenLook = 0;
  m_exitFullScreen.ShowWindow(SW_HIDE);
  m_fullScreen.ShowWindow(SW_SHOW);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_MX_PREVIEW_EXIT_FULLSCREEN, 0, 0);
}

// Both parameters are passed on unchanged.
LRESULT CPreviewToolbar::OnSeekBarChanged(WPARAM wParam, LPARAM lParam) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_MX_PREVIEW_SEEK, wParam, lParam);
  return 0;
}
