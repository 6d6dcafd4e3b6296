// The main panel's layout (sizes, placement by the monitors, the region-size list, every control's
// place and look) and the animation that shows and hides its lower part.
#include <algorithm>

#include "DpiScale.h"
#include "capture/LanguageString.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordOptions.h"
#include "capture/Resource.h"

namespace Capture {

namespace {

int Sx(int v) { return CDpiScale::ScaleXStep(v); }
int Sy(int v) { return CDpiScale::ScaleYStep(v); }

// A control placed at design (x1, y1, x2, y2).
void Place(CWnd& control, int x1, int y1, int x2, int y2) {
  // The size is the difference of the scaled corners, not a scaled width, so controls that share a
  // design edge also share the pixel edge: the width field ends and its spin button starts at
  // Sx(359). A control without a window is skipped.
  if (control.m_hWnd) control.MoveWindow(Sx(x1), Sy(y1), Sx(x2) - Sx(x1), Sy(y2) - Sy(y1));
}

// Rectangles that merely touch along an edge do not count as intersecting.
bool Intersects(const RECT& a, const RECT& b) {
  RECT out;
  return IntersectRect(&out, &a, &b) != FALSE;
}

// A panel 691 wide on a monitor from 0 to 1920 starts at (1920 - 691) / 2 = 614 and ends at 1305.
// Adding the monitor's own origin makes this work for monitors at negative coordinates too.
CRect Centred(const RECT& monitor, SIZE size) {
  int left = monitor.left + (monitor.right - monitor.left - size.cx) / 2;
  int top = monitor.top + (monitor.bottom - monitor.top - size.cy) / 2;
  return CRect(left, top, left + size.cx, top + size.cy);
}

}  // namespace

// Builds the list in the order it is shown. The position of a fixed size depends on the screen,
// while its kind does not: at 1366x768 the 1440x900 entry is left out, so position 2 holds
// 1280x720, kind 3.
std::vector<REGIONSIZE> CQELSCDlg::BuildRegionSizes(int screenWidth, int screenHeight, const CString& languageFile) {
  auto text = [&](LPCWSTR key, LPCWSTR fallback) {
    return LoadLanguageString(u"OrvaneCapture", key, fallback, languageFile);
  };
  const CString wide = text(u"IDS_TYPE_WIDE_SCREEN", u"Wide Screen");
  const CString standard = text(u"IDS_TYPE_STANDARD_SCREEN", u"Standard Screen");
  std::vector<REGIONSIZE> sizes;
  // Full screen has to stay first: GetSizeKind updates the front entry as the full-screen one, and
  // BuildUI falls back to position 0. Custom starts with the same size, so a search from the front
  // finds full screen before it.
  sizes.push_back({1, ID_SIZE_FULL_SCREEN, text(u"IDS_TYPE_FULL_SCREEN", u"Full Screen"), screenWidth, screenHeight});
  sizes.push_back({7, ID_SIZE_CUSTOM, text(u"IDS_TYPE_CUSTOM", u"Custom Dimension"), screenWidth, screenHeight});
  struct Fixed {
    int kind, command, width, height;
    const CString* word;
  };
  const Fixed fixed[] = {{2, ID_SIZE_1440X900, 1440, 900, &wide},
                         {3, ID_SIZE_1280X720, 1280, 720, &wide},
                         {4, ID_SIZE_854X480, 854, 480, &wide},
                         {5, ID_SIZE_1024X768, 1024, 768, &standard},
                         {6, ID_SIZE_640X480, 640, 480, &standard}};
  for (const Fixed& f : fixed) {
    // A size equal to the screen's is kept, so 1024x768 is still offered on a screen 768 high.
    if (screenWidth < f.width || screenHeight < f.height) continue;
    CString label;
    label.Format(u"%dX%d - %s", f.width, f.height, f.word->GetString());
    sizes.push_back({f.kind, f.command, label, f.width, f.height});
  }
  return sizes;
}

// Chooses where the expanded panel opens, preferably clear of the region. With several monitors
// the region is not considered. On a single one, the centre is used unless it overlaps the region,
// and then four places beside the region are tried in turn.
CRect CQELSCDlg::PlaceExpandedPanel(const MonitorList& monitors, const RECT& region, SIZE panel, SIZE beside, int gap) {
  if (monitors.monitors.size() > 1) {
    CRect place;
    // The loop does not stop at the first hit, so the last monitor that differs from the primary
    // one wins.
    for (const RECT& m : monitors.monitors)
      if (!EqualRect(&m, &monitors.primary)) place = Centred(m, panel);
    return place;
  }
  const RECT& screen = monitors.primary;
  CRect place = Centred(screen, panel);
  if (!Intersects(place, region)) return place;
  // Next to the region: below it, above it, right of it, left of it, or centred after all.
  CRect below(region.right - beside.cx, region.bottom + gap, region.right, region.bottom + gap + beside.cy);
  // With a gap of 1 and a panel 410 high, a region ending at 600 puts the panel's bottom at 1011,
  // which fits a screen 1080 high. A region ending at 820 would need 1231, and the place above is
  // tried next.
  if (below.bottom <= screen.bottom) return below;
  CRect above(region.right - beside.cx, region.top - gap - beside.cy, region.right, region.top - gap);
  if (above.top >= screen.top) return above;
  CRect right(region.right, region.bottom - beside.cy, region.right + beside.cx, region.bottom);
  // Beside the region the panel is aligned to its bottom edge, so the top needs a check as well: a
  // region ending at 300 would put a panel 410 high at -110.
  if (right.right <= screen.right && right.top >= screen.top) return right;
  CRect left(region.left - beside.cx, region.bottom - beside.cy, region.left, region.bottom);
  if (left.left >= screen.left && left.top >= screen.top) return left;
  return place;
}

// Maps a size to its kind, with 7 (custom) when nothing matches. It also changes the list: the
// full-screen entry takes the size of the monitor nearest the region, so a region filling a second
// monitor of another size still counts as full screen. If the monitor cannot be read, the earlier
// size stays.
int CQELSCDlg::GetSizeKind(int width, int height) {
  if (m_regionSizes.empty()) return 7;
  CRect region = GetRegionWindowRect();
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromRect(&region, MONITOR_DEFAULTTONEAREST), &info)) {
    REGIONSIZE& full = m_regionSizes.front();
    full.width = info.rcMonitor.right - info.rcMonitor.left;
    full.height = info.rcMonitor.bottom - info.rcMonitor.top;
  }
  for (const REGIONSIZE& entry : m_regionSizes)
    if (entry.width == width && entry.height == height) return entry.kind;
  return 7;
}

void CQELSCDlg::GetRegionMonitorRect(RECT* out) {
  RefreshMonitorList();
  const MonitorList& list = GetMonitorList();
  CRect region = GetRegionWindowRect();
  CRect all;
  // UnionRect ignores an empty rectangle, so starting from an empty one does not pull the origin
  // into the bounds.
  for (const RECT& m : list.monitors) all.UnionRect(&all, &m);
  *out = all;
  for (const RECT& m : list.monitors) {
    if (!Intersects(m, region)) continue;
    // Wholly on that monitor: the monitor; across monitors: the bounds of them all.
    RECT both;
    // The union equals the monitor exactly when the region lies inside it. With monitors at 0-1920
    // and 1920-3840, a region at 100-900 gives the first monitor, while one at 1800-2000 makes a
    // union of 0-2000, so the bounds 0-3840 stay. The first monitor touched decides.
    UnionRect(&both, &m, &region);
    if (EqualRect(&both, &m)) *out = m;
    return;
  }
}

// Builds the panel in steps that lean on one another: sizes before placement, the region list
// before the fields that show its entry, and the level slider before the microphone. The app
// pointer may be null, and colours, fonts and options then have fallbacks.
void CQELSCDlg::BuildUI() {
  COrvaneCaptureApp* app = GetCaptureApp();
  // 1. Panel sizes, with the window's frame.
  m_rcCollapsed = CRect(0, 0, Sx(691), Sy(125));
  m_rcExpanded = CRect(0, 0, Sx(691), Sy(410));
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The design sizes describe the client area, so the frame's height, window minus client, is
  // added to both rectangles.
  m_nFrameCy = window.Height() - client.Height();
  m_nFrameCx = window.Width() - client.Width();
  m_rcCollapsed.OffsetRect(window.left, window.top);
  m_rcExpanded.OffsetRect(window.left, window.top);
  m_rcCollapsed.bottom += m_nFrameCy;
  m_rcExpanded.bottom += m_nFrameCy;

  // 2. Placement of the expanded panel.
  const MonitorList& monitors = GetMonitorList();
  // Two sizes are handed over: panel for centring, without the frame's width, and beside for the
  // places next to the region, with it.
  SIZE panel{Sx(691), Sy(410) + m_nFrameCy};
  SIZE beside{Sx(691) + m_nFrameCx, Sy(410) + m_nFrameCy};
  CRect place = PlaceExpandedPanel(monitors, GetRegionWindowRect(), panel, beside, Sy(1));
  m_rcExpanded = place;
  // The collapsed rectangle shares its top-left corner with the expanded one, so the animation has
  // just the height to change.
  m_rcCollapsed = CRect(place.left, place.top, place.left + m_rcCollapsed.Width(), place.top + m_rcCollapsed.Height());
  MoveWindow(&m_rcExpanded);

  // 3. Region-size list.
  const CSkinPicture& arrow = m_skin.Get(CRecorderSkin::ComboArrow);
  auto styleList = [&](CMXComboBox& list) {
    list.SetReadOnly();
    list.SetBkColor(app ? app->m_crFieldBack : 0x29241A);
    if (app) list.SetTextFont(app->GetTextFont());
    list.SetArrowImage(arrow.bitmap, arrow.size, 3, TRUE);
    // Index -1 sets the height of the closed box; the rows in the dropped list are sized
    // separately.
    list.SetItemHeight(-1, Sy(24));
  };
  styleList(m_cmbRegionSize);
  Place(m_cmbRegionSize, 24, 22, 290, 46);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  m_regionSizes = BuildRegionSizes(screenW, screenH, app ? app->GetLanguageFile() : CString());

  // 4. A stored region larger than this screen goes back to full screen.
  int choice = 0;
  if (app && app->GetOptions()) {
    CLockedOptionsRef ref = app->GetOptions()->GetRecordOptions();
    COptionsAccess<CRecordOptions> record(ref);
    // One dimension too large is enough to reset the whole stored region, so position, size and
    // selection stay consistent. The selection is read after this, so a reset yields 0, the
    // full-screen entry.
    if (screenW < record->GetLastRecordWidth() || screenH < record->GetLastRecordHeight()) {
      record->SetIsFullScreen(1);
      record->SetDimensionSel(0);
      record->SetLastSrcX(0);
      record->SetLastSrcY(0);
      record->SetLastRecordWidth(screenW);
      record->SetLastRecordHeight(screenH);
    }
    choice = record->GetDimensionSel();
  }
  // 5. The entries; a choice stored on a larger screen may lie past the end: the first entry.
  for (size_t i = 0; i < m_regionSizes.size(); ++i) {
    int index = m_cmbRegionSize.AddString(m_regionSizes[i].label);
    m_cmbRegionSize.SetItemHeight(index, Sy(24));
  }
  // All seven entries fit a large screen, where 640x480 is position 6. At 1366x768 there are six,
  // so a stored 6 passes the size check above but lies past the end and becomes 0.
  if (choice < 0 || choice >= (int)m_regionSizes.size()) choice = 0;
  m_cmbRegionSize.SetCurSel(choice);

  // 6. Width and height.
  for (CXTPSpinButtonCtrl* spin : {&m_spinWidth, &m_spinHeight}) {
    spin->SetRange32(52, 4096);
    spin->SetTheme(xtpControlThemeVisualStudio2015);
  }
  m_spinWidth.SetBuddy(&m_editWidth);
  m_spinHeight.SetBuddy(&m_editHeight);
  m_editWidth.SetTheme(xtpControlThemeVisualStudio2015);
  m_editHeight.SetTheme(xtpControlThemeVisualStudio2015);
  Place(m_editWidth, 309, 22, 359, 46);
  Place(m_spinWidth, 359, 22, 379, 46);
  Place(m_editHeight, 309, 50, 359, 74);
  Place(m_spinHeight, 359, 50, 379, 74);
  // The index is valid here, as choice was just brought into range and the list holds at least
  // full screen and custom. The members are set before UpdateData(FALSE), which copies members to
  // controls.
  m_nRegionWidth = m_regionSizes[choice].width;
  m_nRegionHeight = m_regionSizes[choice].height;
  UpdateData(FALSE);

  // 7. Round buttons: four states stacked.
  struct Round {
    CRoundButton& button;
    CRecorderSkin::Image image;
    BOOL toggle;
    COLORREF background;
    int x1, y1, x2, y2;
    int show;  // 1 shown, 0 hidden, -1 shown and disabled
  };
  const COLORREF panelBack = 0x322B21, stripBack = 0x3D362C;  // #212B32, #2C363D
  // Record, resume and pause share one place, as do expand and collapse, so one button of each
  // group is shown at a time. Collapse starts visible because the panel opens expanded.
  Round rounds[] = {{m_btnLockRatio, CRecorderSkin::Lock, TRUE, panelBack, 381, 24, 401, 72, 0},
                    {m_btnSave, CRecorderSkin::Save, FALSE, panelBack, 545, 16, 569, 40, -1},
                    {m_btnDiscard, CRecorderSkin::Discard, FALSE, panelBack, 544, 53, 570, 79, -1},
                    {m_btnRecord, CRecorderSkin::Record, FALSE, panelBack, 621, 23, 671, 73, 1},
                    {m_btnResume, CRecorderSkin::Start, FALSE, panelBack, 621, 23, 671, 73, 0},
                    {m_btnPause, CRecorderSkin::Pause, FALSE, panelBack, 621, 23, 671, 73, 0},
                    {m_btnExpand, CRecorderSkin::Extend, FALSE, stripBack, 333, 100, 359, 121, 0},
                    {m_btnCollapse, CRecorderSkin::Shrink, FALSE, stripBack, 333, 100, 359, 121, 1}};
  for (Round& r : rounds) {
    const CSkinPicture& picture = m_skin.Get(r.image);
    r.button.SetImage(r.toggle, picture.bitmap, picture.size, 4, FALSE, r.background, CString(), 0);
    Place(r.button, r.x1, r.y1, r.x2, r.y2);
    // A show value of -1 is nonzero, so the button is shown here and disabled just below. The
    // lock's 0 is provisional and is settled after the loop.
    r.button.ShowWindow(r.show ? SW_SHOW : SW_HIDE);
    if (r.show < 0) r.button.EnableButton(FALSE);
  }
  // The lock belongs to the custom size only.
  m_btnLockRatio.ShowWindow(m_regionSizes[choice].kind == 7 ? SW_SHOW : SW_HIDE);

  // 8. The clock.
  m_stcClock.SetTextFont(app ? app->GetClockFont() : nullptr);
  m_stcClock.SetBkColor(panelBack);
  m_stcClock.m_clrText = 0xCCC6BB;  // #BBC6CC
  m_stcClock.SetText(u"00:00:00");
  Place(m_stcClock, 419, 33, 521, 65);

  // 9.-12. The source rows: switches with the same three pictures, lists, the level meter.
  const CSkinPicture& off = m_skin.Get(CRecorderSkin::Switch);
  const CSkinPicture& track = m_skin.Get(CRecorderSkin::SwitchBackground);
  const CSkinPicture& knob = m_skin.Get(CRecorderSkin::SwitchSlider);
  for (CMXSwitchButton* sw : {&m_swWebcam, &m_swMicrophone, &m_swSystemAudio})
    sw->SetImages(off.bitmap, off.size, 2, 0, panelBack, track.bitmap, track.size, knob.bitmap, knob.size, 2, 0);
  Place(m_swWebcam, 633, 142, 671, 164);
  styleList(m_cmbWebcam);
  Place(m_cmbWebcam, 445, 167, 670, 197);
  // The slider is created in code, so the check keeps a second call from creating it again. It
  // starts with an empty rectangle and must exist before Place, which skips controls without a
  // window. Its range matches the levels that OnWaveInData computes.
  if (!m_sliderLevel.m_hWnd) {
    const CSkinPicture& left = m_skin.Get(CRecorderSkin::VolumeLeft);
    const CSkinPicture& right = m_skin.Get(CRecorderSkin::VolumeRight);
    m_sliderLevel.SetSkin(panelBack, left.bitmap, right.bitmap, nullptr, SIZE{0, 0}, left.size, TRUE);
    m_sliderLevel.Create(WS_CHILD | WS_VISIBLE | 0x0001, CRect(0, 0, 0, 0), this, IDC_SLIDER_LEVEL);
    m_sliderLevel.SetRange(0, 512);
    m_sliderLevel.SetPos(0);
  }
  Place(m_sliderLevel, 445, 257, 670, 285);
  Place(m_swMicrophone, 633, 228, 671, 250);
  styleList(m_cmbMicrophone);
  Place(m_cmbMicrophone, 445, 289, 670, 319);
  // SetUpMicrophone leaves at least one row, a device or a message, so an empty list means it has
  // not run yet.
  if (m_cmbMicrophone.GetCount() == 0) SetUpMicrophone();
  if (!m_bSystemAudioChecked) SetUpSystemAudio();
  m_swSystemAudio.SetState(m_bSystemAudioOn ? 1 : 2);
  Place(m_swSystemAudio, 633, 346, 671, 368);

  // 13. The webcam picture area.
  const CSkinPicture& camera = m_skin.Get(CRecorderSkin::CameraView);
  m_wndWebcamPos.SetBackground(camera.bitmap, camera.size);
  m_wndWebcamPos.SetMode(0);
  Place(m_wndWebcamPos, 11, 134, 365, 398);
  m_wndWebcamPos.SetLivePicture([this](HDC dc) { return m_webcamView.PaintTo(dc); });
  if (m_cmbWebcam.GetCount() == 0) SetUpWebcam();
}

// ---- The expand and collapse animation ----

HRESULT CQELSCDlg::CreateAnimation() {
  if (m_pAnimationManager) return S_OK;
  m_pHeightVariable.Release();
  HRESULT hr = CoCreateInstance(CLSID_UIAnimationManager, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pAnimationManager));
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_UIAnimationTimer, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_pAnimationTimer));
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(CLSID_UIAnimationTransitionLibrary, nullptr, CLSCTX_INPROC_SERVER,
                          IID_PPV_ARGS(&m_pTransitionLibrary));
  CComPtr<IUIAnimationTimerUpdateHandler> update;
  if (SUCCEEDED(hr)) hr = m_pAnimationManager->QueryInterface(&update);
  // The manager itself is the update handler, so each timer tick advances the animations. The idle
  // setting lets the timer stop ticking when none is running.
  if (SUCCEEDED(hr)) hr = m_pAnimationTimer->SetTimerUpdateHandler(update, UI_ANIMATION_IDLE_BEHAVIOR_DISABLE);
  if (SUCCEEDED(hr)) hr = CreateTimerEventHandler(this, &m_pEventHandler);
  if (SUCCEEDED(hr)) hr = m_pAnimationTimer->SetTimerEventHandler(m_pEventHandler);
  if (FAILED(hr)) {
    m_pAnimationManager.Release();
    m_pAnimationTimer.Release();
    m_pTransitionLibrary.Release();
  }
  return hr;
}

// The animated value is the number of pixels taken off the expanded height: 0 is fully open. Each
// run gets a new variable starting at startValue, which replaces the one from a run still under
// way.
HRESULT CQELSCDlg::StartHeightAnimation(int startValue) {
  if (FAILED(CreateAnimation())) return -1;
  m_pHeightVariable.Release();
  HRESULT hr = m_pAnimationManager->CreateAnimationVariable(startValue, &m_pHeightVariable);
  if (SUCCEEDED(hr)) hr = m_pHeightVariable->SetLowerBound(0);
  // Values are clamped to these bounds, so the height difference, 285 at unscaled size, has to
  // stay within 1000 to be reached in full.
  if (SUCCEEDED(hr)) hr = m_pHeightVariable->SetUpperBound(1000);
  return hr;
}

HRESULT CQELSCDlg::ScheduleHeightTransition(int finalValue) {
  if (!m_pAnimationManager || !m_pHeightVariable) return E_FAIL;
  CComPtr<IUIAnimationStoryboard> storyboard;
  CComPtr<IUIAnimationTransition> transition;
  UI_ANIMATION_SECONDS now = 0;
  HRESULT hr = m_pAnimationManager->CreateStoryboard(&storyboard);
  if (SUCCEEDED(hr)) hr = m_pTransitionLibrary->CreateAccelerateDecelerateTransition(0.2, finalValue, 1.0, 0.0, &transition);
  if (SUCCEEDED(hr)) hr = storyboard->AddTransition(m_pHeightVariable, transition);
  // The start time comes from the same timer that drives the manager, so the storyboard begins now
  // on its clock.
  if (SUCCEEDED(hr)) hr = m_pAnimationTimer->GetTime(&now);
  if (SUCCEEDED(hr)) hr = storyboard->Schedule(now, nullptr);
  return hr;
}

void CQELSCDlg::OnAnimationUpdate() {
  if (!m_hWnd || !m_pHeightVariable) return;
  INT32 value = 0;
  if (FAILED(m_pHeightVariable->GetIntegerValue(&value))) return;
  CRect rc;
  GetWindowRect(&rc);
  // With unscaled heights of 410 and 125, a value of 0 gives 410 and 285 gives 125, plus the frame
  // in both cases. SWP_NOMOVE keeps the corner where the user has put the window.
  SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), m_rcExpanded.Height() - value,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  if (m_bWebcamOn) m_webcamView.Present();
}

void CQELSCDlg::OnExpand() {
  // Both rectangles include the same frame height, so it cancels out. Expanding runs the value
  // from this difference down to 0.
  const int difference = m_rcExpanded.Height() - m_rcCollapsed.Height();
  m_btnExpand.ShowWindow(SW_HIDE);
  m_btnCollapse.ShowWindow(SW_SHOW);
  if (SUCCEEDED(StartHeightAnimation(difference))) ScheduleHeightTransition(0);
  m_bExpanded = 1;
}

void CQELSCDlg::OnCollapse() {
  const int difference = m_rcExpanded.Height() - m_rcCollapsed.Height();
  m_btnCollapse.ShowWindow(SW_HIDE);
  m_btnExpand.ShowWindow(SW_SHOW);
  // The reverse of OnExpand: starting at nothing removed and ending with the whole lower part
  // taken off.
  if (SUCCEEDED(StartHeightAnimation(0))) ScheduleHeightTransition(difference);
  m_bExpanded = 0;
}

}  // namespace Capture
