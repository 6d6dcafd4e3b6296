// The player toolbar: its controls, layout, commands, times and the controller's callbacks.
#include "PlayerToolBarWnd.h"

#include "AppServices.h"
#include "DpiScale.h"
#include "MXEditablePreviewController.h"
#include "MemDC2.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "MontrixMessages.h"
#include "MultiLanguage.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "TDocument.h"
#include "TipHelpers.h"
#include "Viewer.h"

namespace {

// Ties a button's command id to its texts and picture. The image is kept as a function, so the
// skin is asked when CreateControls runs and not when the table is initialised.
struct TransportButton {
  int id;
  const char16_t* text;
  const char16_t* key;
  const char16_t* tip;
  SKINIMAGE* (*image)();
};

// Each id minus IDC_PLAYER_PLAY is used as an index into m_tips, and the message map routes the
// range from play to next media to OnButton, so a new id has to fit both.
const TransportButton kTransportButtons[] = {
    {IDC_PLAYER_PLAY, u"Play", u"IDS_PLAYER_BTN_PLAY", u"Play (Spacebar)", GetSkinImagePlayerPlay},
    {IDC_PLAYER_PAUSE, u"Pause", u"IDS_PLAYER_BTN_PAUSE", u"Pause (Spacebar)", GetSkinImagePlayerPause},
    {IDC_PLAYER_PREVIOUS_FRAME, u"Previous Frame", u"IDS_PLAYER_BTN_PREVIOUS_FRAME", u"Previous Frame",
     GetSkinImagePlayerPreviousFrame},
    {IDC_PLAYER_NEXT_FRAME, u"Next Frame", u"IDS_PLAYER_BTN_NEXT_FRAME", u"Next Frame", GetSkinImagePlayerNextFrame},
    {IDC_PLAYER_PREVIOUS_MEDIA, u"Previous Media", u"IDS_PLAYER_BTN_PREVIOUS_MEDIA", u"Previous Media",
     GetSkinImagePlayerPreviousMedia},
    {IDC_PLAYER_NEXT_MEDIA, u"Next Media", u"IDS_PLAYER_BTN_NEXT_MEDIA", u"Next Media", GetSkinImagePlayerNextMedia},
};

// Falls back to the built-in English text when no language object is available.
CString Text(const std::shared_ptr<CMultiLanguage>& language, const char16_t* key, const char16_t* def) {
  return language ? language->GetString(u"PlayerToolBar", key, def) : CString(def);
}

int SxStep(int v) { return CDpiScale::ScaleXStep(v); }
int SyStep(int v) { return CDpiScale::ScaleYStep(v); }

}  // namespace

IMPLEMENT_DYNAMIC(CPlayerToolBarWnd, CWnd)

BEGIN_MESSAGE_MAP(CPlayerToolBarWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_COMMAND_RANGE(IDC_PLAYER_PLAY, IDC_PLAYER_NEXT_MEDIA, OnButton)
ON_MESSAGE(WM_MX_PLAYER_POSITION, OnPlayerPosition)
ON_MESSAGE(WM_MX_PLAYER_STATE, OnPlayerState)
ON_MESSAGE(WM_MX_SLIDER_POS_CHANGED, OnSliderPosChanged)
ON_MESSAGE(WM_MX_SHOW_BUTTON_TIP, OnShowButtonTip)
ON_MESSAGE(WM_MX_HIDE_BUTTON_TIP, OnHideTip)
ON_MESSAGE(WM_MX_SHOW_VOLUME_TIP, OnShowVolumeTip)
ON_MESSAGE(WM_MX_HIDE_VOLUME_TIP, OnHideTip)
END_MESSAGE_MAP()

CPlayerToolBarWnd::CPlayerToolBarWnd() : m_pFont(SkinFontTahoma15) {}

// The controller holds this object as a raw pointer, so its callbacks are emptied before the
// window and the object go.
CPlayerToolBarWnd::~CPlayerToolBarWnd() {
  if (m_controller) m_controller->SetOwnerCallbacks(CPreviewOwnerCallbacks{}, nullptr);
  if (m_hWnd) DestroyWindow();
}

CTDocument* CPlayerToolBarWnd::Document() const {
  CMontrixApp* app = GetMontrixApp();
  return app ? app->GetDocument() : nullptr;
}

// Reads the document's playhead as a frame number, the unit the slider uses; without a document it
// is 0.
int CPlayerToolBarWnd::PlayheadFrames() const {
  CTDocument* document = Document();
  if (!document) return 0;
  CTimeStamp playhead;
  document->GetPlayheadTime(playhead);
  return playhead.ToFrames();
}

// Detaches the old controller before taking the new one, so that only one reports to this toolbar.
// A null controller is accepted and simply leaves the toolbar detached.
void CPlayerToolBarWnd::AttachController(std::shared_ptr<CMXEditablePreviewController> controller) {
  if (m_controller) m_controller->SetOwnerCallbacks(CPreviewOwnerCallbacks{}, nullptr);
  m_controller = std::move(controller);
  if (!m_controller) return;
  CPreviewOwnerCallbacks callbacks;
  callbacks.onPlayStarted = &CPlayerToolBarWnd::OnPlayStartedCallback;
  callbacks.onPaused = &CPlayerToolBarWnd::OnPausedCallback;
  callbacks.onPosition = &CPlayerToolBarWnd::OnPositionCallback;
  m_controller->SetOwnerCallbacks(callbacks, this);
}

int CPlayerToolBarWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CreateControls();
  return 0;
}

// Builds the child windows without placing them: LayoutControls does that on WM_SIZE. A control
// that fails to be created is skipped, which is why the other methods test m_hWnd before they use
// one.
void CPlayerToolBarWnd::CreateControls() {
  SKINIMAGE* left = GetSkinImagePlayerSliderLeft();
  SKINIMAGE* right = GetSkinImagePlayerSliderRight();
  SKINIMAGE* head = GetSkinImagePlayerSliderHead();
  m_slider.SetSkin(GetSkinColorPanelBk(), left ? left->bitmap : nullptr, right ? right->bitmap : nullptr,
                   head ? head->bitmap : nullptr, head ? head->GetSize() : SIZE{0, 0},
                   left ? left->GetSize() : SIZE{0, 0}, TRUE);
  // This size matters although the position does not: LayoutControls reads the slider's client
  // size back and keeps it.
  if (m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS, CRect(0, 0, SxStep(330), SxStep(30)), this,
                      IDC_PLAYER_SLIDER)) {
    // A starting range only; OnPlayerCommand puts the document's duration in frames here once
    // there is content.
    m_slider.SetRange(0, 1000, FALSE);
    m_slider.SetPos(0);
  }
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  for (const TransportButton& spec : kTransportButtons) {
    CRoundButton& button = GetButton(spec.id);
    if (!button.Create(spec.text, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, spec.id)) continue;
    // The translated tip is kept as well as handed to the button, because OnShowButtonTip looks it
    // up by the same index.
    m_tips[spec.id - IDC_PLAYER_PLAY] = Text(language, spec.key, spec.tip);
    SKINIMAGE* image = spec.image();
    // Without a skin image the button gets a null bitmap, a zero size and one state, so a missing
    // picture does not stop the setup.
    button.SetImage(FALSE, image ? image->bitmap : nullptr, image ? image->GetSize() : SIZE{0, 0},
                    image ? image->stateCount : 1, image ? image->horizontal : TRUE, GetSkinColorButtonBk(),
                    m_tips[spec.id - IDC_PLAYER_PLAY], 0);
  }
  // Play and pause share one place in the layout, so the toolbar starts with pause hidden and
  // ShowPlaying swaps them later.
  GetButton(IDC_PLAYER_PAUSE).ShowWindow(SW_HIDE);
  if (m_volume.Create(u"Volume", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_PLAYER_VOLUME)) {
    m_volume.SetBkColor(GetSkinColorButtonBk());
    SKINIMAGE* unmuted = GetSkinImagePlayerVolume();
    SKINIMAGE* muted = GetSkinImagePlayerMute();
    m_volume.SetUnmutedImage(unmuted ? unmuted->bitmap : nullptr, unmuted ? unmuted->GetSize() : SIZE{0, 0},
                             unmuted ? unmuted->stateCount : 1, unmuted ? unmuted->horizontal : TRUE,
                             Text(language, u"IDS_PLAYER_BTN_MUTE", u"Mute"));
    m_volume.SetMutedImage(muted ? muted->bitmap : nullptr, muted ? muted->GetSize() : SIZE{0, 0},
                           muted ? muted->stateCount : 1, muted ? muted->horizontal : TRUE,
                           Text(language, u"IDS_PLAYER_BTN_UNMUTE", u"Unmute"));
  }
  const DWORD labelStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_CENTERIMAGE | SS_CENTER;
  // Holds a reference to the member label, so the loop below sets up the real controls and not
  // copies.
  struct Label {
    CPreviewStatic& label;
    const char16_t* text;
    UINT id;
    COLORREF color;
  } labels[] = {{m_currentTime, u"00:00", IDC_PLAYER_CURRENT_TIME, GetSkinColor87()},
                {m_totalTime, u"/00:00", IDC_PLAYER_TOTAL_TIME, GetSkinColor88()}};
  for (Label& l : labels) {
    if (!l.label.Create(l.text, labelStyle, CRect(0, 0, 0, 0), this, l.id)) continue;
    l.label.SetText(l.text);
    l.label.SetTextFont(m_pFont);
    l.label.SetBkColor(GetSkinColorCaptionButtonBk());
    l.label.SetTextColor(l.color);
  }
  m_totalTime.SetLeftAligned();
  // Everything starts disabled; RefreshButtons turns on what the document allows.
  EnableAll(0);
}

// Reports the background as erased, because OnPaint fills the whole client area and a separate
// erase would flicker.
BOOL CPlayerToolBarWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPlayerToolBarWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);
  mem.FillSolidRect(&client, GetSkinColorToolbarBk());
}

void CPlayerToolBarWnd::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  CWnd::OnLButtonDown(flags, point);
}

// Moves the controls first, then repaints at once instead of waiting for the next paint message.
void CPlayerToolBarWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  LayoutControls();
  Invalidate();
  UpdateWindow();
}

// Lays the controls out around x0, a little left of the centre. The slider and the two times run
// to the right; volume, media buttons, play or pause and frame buttons run to the left. With
// unscaled steps, a client 1000 wide gives x0 = 492; a slider 330 wide then ends at 822, where the
// current time starts, and the total time follows at 877.
void CPlayerToolBarWnd::LayoutControls() {
  CRect client;
  GetClientRect(&client);
  const int x0 = client.Width() / 2 - SxStep(8);
  const int band = SyStep(55), margin = SxStep(4);
  // Centres a control of height h in the band less its two margins. Unscaled, a height of 30 gives
  // (55 - 8 - 30) / 2 = 8 after integer division.
  auto top = [&](int h) { return (band - 2 * margin - h) / 2; };
  auto place = [&](CWnd& wnd, int x, int w, int h) {
    if (wnd.m_hWnd) wnd.SetWindowPos(nullptr, x, top(h), w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  CRect slider(0, 0, 0, 0);
  if (m_slider.m_hWnd) m_slider.GetClientRect(&slider);
  place(m_slider, x0, slider.Width(), slider.Height());
  const int vw = m_volume.GetStateImageWidth(), vh = m_volume.GetStateImageHeight();
  // From here x only moves left: each control subtracts its own width and a gap before it is
  // placed. With an unscaled volume image 24 wide and x0 = 492, volume lands at 432, next media at
  // 398 and previous media at 364.
  int x = x0 - (vw + SxStep(36));
  place(m_volume, x, vw, vh);
  // The media buttons are given the volume image's size, so their pictures need to fit it.
  for (int id : {IDC_PLAYER_NEXT_MEDIA, IDC_PLAYER_PREVIOUS_MEDIA}) {
    x -= vw + SxStep(10);
    place(GetButton(id), x, vw, vh);
  }
  CRoundButton& play = GetButton(IDC_PLAYER_PLAY);
  const int pw = play.GetStateImageWidth(), ph = play.GetStateImageHeight();
  x -= pw + SxStep(10);
  place(play, x, pw, ph);
  // Pause gets exactly the rectangle of play, so swapping the two does not shift anything.
  place(GetButton(IDC_PLAYER_PAUSE), x, pw, ph);
  CRoundButton& next = GetButton(IDC_PLAYER_NEXT_FRAME);
  const int fw = next.GetStateImageWidth(), fh = next.GetStateImageHeight();
  for (int id : {IDC_PLAYER_NEXT_FRAME, IDC_PLAYER_PREVIOUS_FRAME}) {
    x -= fw + SxStep(10);
    place(GetButton(id), x, fw, fh);
  }
  const int tx = x0 + slider.Width();
  if (m_currentTime.m_hWnd)
    m_currentTime.SetWindowPos(nullptr, tx, SyStep(18), SxStep(55), SyStep(11), SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_totalTime.m_hWnd)
    m_totalTime.SetWindowPos(nullptr, tx + SxStep(55), SyStep(18), SxStep(55), SyStep(11),
                             SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPlayerToolBarWnd::OnButton(UINT id) {
  CTDocument* document = Document();
  if (!document) return;
  switch (id) {
    // Play and pause return without the refresh below, since the swap of the two buttons is made
    // in OnPlayerState when the controller reports the change. The step commands break instead, to
    // show the new playhead here.
    case IDC_PLAYER_PLAY: document->Play(); return;
    case IDC_PLAYER_PAUSE: document->StopPlayback(); return;
    case IDC_PLAYER_PREVIOUS_FRAME: document->StepBackFrame(); break;
    case IDC_PLAYER_NEXT_FRAME: document->StepForwardFrame(); break;
    case IDC_PLAYER_PREVIOUS_MEDIA: document->StepToPreviousSnapPoint(); break;
    case IDC_PLAYER_NEXT_MEDIA: document->StepToNextSnapPoint(); break;
    default: return;
  }
  RefreshButtons();
  ShowTime(PlayheadFrames(), 1);
}

// Recomputes the enabled states from the document, so it has to run after anything that moves the
// playhead or changes the content. Without a document all three conditions are false and only
// pause stays enabled; ShowPlaying decides whether pause can be seen.
void CPlayerToolBarWnd::RefreshButtons() {
  CTDocument* document = Document();
  const bool forward = document && document->CanStepForward();
  const bool back = document && document->CanStepBack();
  const bool content = document && document->HasContent();
  auto enable = [](CWnd& wnd, bool on) {
    if (wnd.m_hWnd) wnd.EnableWindow(on);
  };
  auto enableButton = [](CRoundButton& b, bool on) {
    if (b.m_hWnd) b.EnableButton(on);
  };
  enableButton(GetButton(IDC_PLAYER_NEXT_FRAME), forward);
  enableButton(GetButton(IDC_PLAYER_NEXT_MEDIA), forward);
  enableButton(GetButton(IDC_PLAYER_PREVIOUS_FRAME), back);
  enableButton(GetButton(IDC_PLAYER_PREVIOUS_MEDIA), back);
  enableButton(GetButton(IDC_PLAYER_PLAY), content);
  enable(m_slider, content);
  enableButton(GetButton(IDC_PLAYER_PAUSE), true);
}

void CPlayerToolBarWnd::EnableAll(int enable) {
  for (CRoundButton& button : m_buttons)
    if (button.m_hWnd) button.EnableButton(enable != 0);
  if (m_slider.m_hWnd) m_slider.EnableWindow(enable != 0);
}

// Truncates to whole seconds and adds an hour field only above 3600 seconds. 75.9 gives m = 1 and
// s = 15, shown as 01:15; 3725.5 gives h = 1, m = 2 and s = 5, shown as 1:02:05.
CString CPlayerToolBarWnd::FormatTime(double x) {
  CString text;
  if (x > 3600.0) {
    const int h = (int)(x / 3600), m = (int)((x - h * 3600) / 60), s = (int)(x - m * 60 - h * 3600);
    text.Format(u"%01d:%02d:%02d", h, m, s);
  } else {
    const int m = (int)(x / 60), s = (int)(x - m * 60);
    text.Format(u"%02d:%02d", m, s);
  }
  return text;
}

// Sets the current time label and the slider from one frame number, so the two agree. A zero show
// leaves both untouched, which lets a position report pass without being displayed.
void CPlayerToolBarWnd::ShowTime(int frames, int show) {
  if (!show) return;
  const CTimeStamp t = CTimeStamp::FromFrames(frames);
  m_currentTime.SetText(FormatTime(t.ToSeconds()));
  m_currentTime.Redraw();
  if (m_slider.m_hWnd) m_slider.SetPos(frames);
}

// Carries out numbered commands: 13 rereads duration and playhead, 14 to 17 go straight to the
// controller, and 20 brings the controller to the document's playhead. Other numbers are ignored.
void CPlayerToolBarWnd::OnPlayerCommand(int kind) {
  CTDocument* document = Document();
  switch (kind) {
    case 13: {
      if (!document) return;
      if (document->IsEmpty()) {
        // An empty document has no duration to span, so the slider goes back to its starting
        // range.
        if (m_slider.m_hWnd) m_slider.SetRange(0, 1000, TRUE);
        ShowTime(0, 1);
        m_totalTime.SetText(u"/" + FormatTime(0));
        m_totalTime.Redraw();
        m_currentTime.SetText(FormatTime(0));
        m_currentTime.Redraw();
      } else {
        const CTimeStamp d = document->GetDuration();
        m_totalTime.SetText(u"/" + FormatTime(d.ToSeconds()));
        m_totalTime.Redraw();
        // The range is set before ShowTime, because the playhead's frame number is a position
        // within it.
        if (m_slider.m_hWnd) m_slider.SetRange(0, d.ToFrames(), TRUE);
        ShowTime(PlayheadFrames(), 1);
      }
      RefreshButtons();
      return;
    }
    case 14:
      if (m_controller) m_controller->StepForward();
      return;
    case 15:
      if (m_controller) m_controller->StepBackward();
      return;
    case 16:
    case 17:
      if (m_controller) m_controller->ShowPlayhead();
      return;
    case 20: {
      if (!document) return;
      // While this is set, OnPositionCallback drops the controller's reports, so a report of the
      // old place cannot move the slider back during the seek. It has to be cleared after SeekTo,
      // or position updates would stop.
      m_bUpdating = 1;
      ShowTime(PlayheadFrames(), 1);
      CTimeStamp playhead;
      document->GetPlayheadTime(playhead);
      if (m_controller) m_controller->SeekTo(playhead);
      m_bUpdating = 0;
      RefreshButtons();
      return;
    }
    default: return;
  }
}

// Follows a slider move: wParam is the new frame, which goes to the label, the document and then
// the controller. Returns 0 when there is no document to move.
LRESULT CPlayerToolBarWnd::OnSliderPosChanged(WPARAM wParam, LPARAM) {
  CTDocument* document = Document();
  if (!document) return 0;
  const CTimeStamp t = CTimeStamp::FromFrames((int)wParam);
  // The label is set directly and not through ShowTime, which would also set the position of the
  // slider that has just reported it.
  m_currentTime.SetText(FormatTime(t.ToSeconds()));
  m_currentTime.Redraw();
  m_bUpdating = 1;
  document->SetPlayheadTime(t);
  document->RebuildSnapPoints();
  if (IViewer* viewer = document->GetViewer()) viewer->Redraw(RECT{0, 0, 0, 0});
  if (m_controller) m_controller->SeekTo(t);
  m_bUpdating = 0;
  // The step buttons follow the new place (the document does not report this move).
  RefreshButtons();
  return 1;
}

// The controller calls these on its own threads: they only post to the toolbar.
void CPlayerToolBarWnd::OnPlayStartedCallback(void* owner) {
  auto* self = static_cast<CPlayerToolBarWnd*>(owner);
  if (self && self->m_hWnd) ::PostMessageW(self->m_hWnd, WM_MX_PLAYER_STATE, 1, 0);
}

void CPlayerToolBarWnd::OnPausedCallback(void* owner) {
  auto* self = static_cast<CPlayerToolBarWnd*>(owner);
  if (self && self->m_hWnd) ::PostMessageW(self->m_hWnd, WM_MX_PLAYER_STATE, 0, 0);
}

void CPlayerToolBarWnd::OnPositionCallback(void* owner, const CTimeStamp* time, int reportFlag, int endReached) {
  auto* self = static_cast<CPlayerToolBarWnd*>(owner);
  if (!self || !self->m_hWnd || self->m_bUpdating || !time) {
    ::OutputDebugStringW(u"Mx_Debug: abandon update message;\r\n");
    return;
  }
  // The time is turned into a plain number before posting, since the pointer need not outlive this
  // call while the message is handled later.
  const int frames = time->ToFrames();
  // Packs two values into one: the end bit is added to reportFlag, and OnPlayerPosition takes them
  // apart again. reportFlag itself must therefore not use that bit.
  const LPARAM flags = reportFlag | (endReached ? kPositionEndReached : 0);
  // The track viewer is told on the UI thread, where the document may be read.
  ::PostMessageW(self->m_hWnd, WM_MX_PLAYER_POSITION, (WPARAM)frames, flags);
}

// Handles the posted play and pause reports: nonzero wParam puts the controller in mode 2, zero in
// mode 1. Snap points are rebuilt only on a pause.
LRESULT CPlayerToolBarWnd::OnPlayerState(WPARAM wParam, LPARAM) {
  if (m_controller) m_controller->SetMode(wParam ? 2 : 1);
  if (!wParam)
    if (CTDocument* document = Document()) document->RebuildSnapPoints();
  ShowPlaying(wParam != 0);
  return 0;
}

void CPlayerToolBarWnd::ShowPlaying(bool playing) {
  CRoundButton &play = GetButton(IDC_PLAYER_PLAY), &pause = GetButton(IDC_PLAYER_PAUSE);
  if (play.m_hWnd) play.ShowWindow(playing ? SW_HIDE : SW_SHOW);
  if (pause.m_hWnd) pause.ShowWindow(playing ? SW_SHOW : SW_HIDE);
}

LRESULT CPlayerToolBarWnd::OnPlayerPosition(WPARAM wParam, LPARAM lParam) {
  CTDocument* document = Document();
  IViewer* viewer = document ? document->GetViewer() : nullptr;
  const bool end = (lParam & kPositionEndReached) != 0;
  // The viewer's window gets every position that reaches this handler, even one the toolbar itself
  // drops below.
  if (HWND track = viewer ? viewer->GetViewerWindow() : nullptr)
    ::SendMessageW(track, WM_MX_PLAYBACK_POSITION, wParam, end ? 1 : 0);
  // A report posted before a pause can arrive after it and would move the slider again, so it is
  // dropped once the controller is paused. The end report still passes, paused or not.
  if (!end && (!m_controller || m_controller->IsPaused())) return 0;
  // Masking out the end bit leaves the original reportFlag as the show argument: a flag of 0 stays
  // 0 even at the end, and the time is then not changed.
  ShowTime((int)wParam, (int)(lParam & ~kPositionEndReached));
  RefreshButtons();
  return 0;
}

// Shows the text at the sender's lower right corner, in screen coordinates. It does nothing when
// the main window is not the frame, which owns the tip window, or when the sender has no live
// window.
void CPlayerToolBarWnd::ShowTip(CWnd* sender, const CString& text) {
  auto* frame = dynamic_cast<CMontrixFrame*>(AfxGetMainWnd());
  if (!sender || !frame || !::IsWindow(sender->m_hWnd)) return;
  CRect r;
  sender->GetWindowRect(&r);
  ShowTipWindow(frame->GetTipWindow(), CPoint(r.right, r.bottom), text, CString(), 0, 500, 5000, 0, 0);
}

LRESULT CPlayerToolBarWnd::OnShowButtonTip(WPARAM wParam, LPARAM) {
  auto* sender = reinterpret_cast<CWnd*>(wParam);
  // The sender is first compared by address only, so a pointer that is none of the buttons is
  // never followed. m_buttons and m_tips must keep the same order.
  for (int i = 0; i < ButtonCount; ++i)
    if (sender == &m_buttons[i]) ShowTip(sender, m_tips[i]);
  return 1;
}

LRESULT CPlayerToolBarWnd::OnShowVolumeTip(WPARAM, LPARAM) {
  // The text is asked for each time, because the volume control was given separate tips for muted
  // and unmuted.
  ShowTip(&m_volume, m_volume.GetTipText());
  return 1;
}

// Serves both hide messages, as button and volume tips share the frame's one tip window.
LRESULT CPlayerToolBarWnd::OnHideTip(WPARAM, LPARAM) {
  if (auto* frame = dynamic_cast<CMontrixFrame*>(AfxGetMainWnd())) HideTipWindow(frame->GetTipWindow());
  return 1;
}
