/*
 * Shows a small popup with a vertical-travel volume slider and keeps the application volume option
 * in step with it. The slider runs from 0 to 100 against the volume, so position 0 is full volume
 * and 100 is silence. User drags, scroll steps and mute calls all end in WriteVolume, which does
 * the inversion under the options lock. The window m_hOwner hears about mute state by posted
 * message and about the mouse leaving by a sent one.
 */
#include "VolumeControlDlg.h"

#include "AppServices.h"
#include "DpiScale.h"
#include "GenericOptions.h"
#include "MemDC2.h"
#include "Options.h"
#include "PreviewLayered.h"
#include "SkinTables.h"

IMPLEMENT_DYNAMIC(CVolumeControlDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CVolumeControlDlg, CDialogEx)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMessage)
ON_MESSAGE(WM_MX_SLIDER_CHANGED, OnSliderChanged)
END_MESSAGE_MAP()

CVolumeControlDlg::CVolumeControlDlg(CWnd* parent) : CDialogEx(IDD, parent) {}

// The window goes while m_slider still exists; members are destroyed before the base destructor
// runs.
CVolumeControlDlg::~CVolumeControlDlg() {
  if (m_hWnd) DestroyWindow();
}

int CVolumeControlDlg::OnCreate(LPCREATESTRUCT cs) {
  if (CDialogEx::OnCreate(cs) == -1) return -1;
  SKINIMAGE* top = GetSkinImagePlayerVolumeSliderTop();
  SKINIMAGE* bottom = GetSkinImagePlayerVolumeSliderBottom();
  SKINIMAGE* head = GetSkinImagePlayerVolumeSliderHead();
  m_slider.SetSkin(GetSkinColor116(), top ? top->bitmap : nullptr, bottom ? bottom->bitmap : nullptr,
                   head ? head->bitmap : nullptr, head ? head->GetSize() : SIZE{0, 0},
                   top ? top->GetSize() : SIZE{0, 0}, FALSE);
  // A failed creation does not fail the dialog, so the other methods test m_slider.m_hWnd before
  // using the slider.
  if (m_slider.Create(WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, CRect(0, 0, CDpiScale::ScaleX(20), CDpiScale::ScaleY(106)),
                      this, IDC_VOLUME_SLIDER)) {
    m_slider.SetRange(0, 100, FALSE);
    m_slider.SetPos(0);
  }
  return 0;
}

BOOL CVolumeControlDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // The layered style has to be set before the alpha, which Windows applies only to layered
  // windows.
  ModifyStyleEx(0, WS_EX_LAYERED);
  SetLayeredAlpha(m_hWnd, 209, false);
  return TRUE;
}

// TRUE reports the background as done; OnPaint fills the whole client area, so erasing first would
// only flicker.
BOOL CVolumeControlDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CVolumeControlDlg::OnSize(UINT type, int cx, int cy) {
  CDialogEx::OnSize(type, cx, cy);
  if (!m_slider.m_hWnd) return;
  CRect r;
  m_slider.GetWindowRect(&r);
  m_slider.SetWindowPos(nullptr, (cx - r.Width()) / 2, (cy - r.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CVolumeControlDlg::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);
  mem.FillSolidRect(&client, GetSkinColor116());
  const int line = std::max(1, CDpiScale::ScaleX(1));
  const COLORREF frame = GetSkinColor117();
  mem.FillSolidRect(0, 0, client.Width(), line, frame);
  mem.FillSolidRect(client.right - line, 0, line, client.Height(), frame);
  mem.FillSolidRect(0, client.bottom - line, client.Width(), line, frame);
  mem.FillSolidRect(0, 0, line, client.Height(), frame);
}

void CVolumeControlDlg::OnMouseMove(UINT flags, CPoint point) {
  // Windows delivers one leave message per request, so the flag stops repeat requests; if a
  // request fails it stays 0 and the next move tries again.
  if (!m_bTrackingMouse) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 1};
    m_bTrackingMouse = ::TrackMouseEvent(&track) ? 1 : 0;
  }
  CDialogEx::OnMouseMove(flags, point);
}

LRESULT CVolumeControlDlg::OnMouseLeaveMessage(WPARAM, LPARAM) {
  m_bTrackingMouse = 0;
  if (m_hOwner) ::SendMessageW(m_hOwner, WM_MX_VOLUME_POPUP_LEFT, 0, 0);
  return 0;
}

void CVolumeControlDlg::WriteVolume(int position) {
  COptions* options = GetAppOptions();
  if (!options) return;
  CLockedOptionsRef ref = options->GetGenericOptions();
  COptionsLock lock(ref);
  // Position 30 stores volume 70. A position above 100 would wrap to a huge DWORD.
  if (auto* generic = static_cast<CGenericOptions*>(lock.Get())) generic->SetApplicationVolume(DWORD(100 - position));
}

void CVolumeControlDlg::PostMuted(int position) {
  if (m_hOwner) ::PostMessageW(m_hOwner, WM_MX_VOLUME_MUTED, position >= 100 ? 1 : 0, 0);
}

LRESULT CVolumeControlDlg::OnSliderChanged(WPARAM, LPARAM) {
  const int position = m_slider.m_hWnd ? m_slider.GetPos() : 0;
  WriteVolume(position);
  PostMuted(position);
  return 0;
}

void CVolumeControlDlg::ScrollVolume(int delta) {
  if (!m_slider.m_hWnd) return;
  // A positive delta raises the volume: from position 30, delta 10 gives 20, stored as 80.
  int position = m_slider.GetPos() - delta;
  if (position > m_slider.GetRangeMax()) position = m_slider.GetRangeMax();
  if (position < m_slider.GetRangeMin()) position = m_slider.GetRangeMin();
  m_slider.SetPos(position);
  WriteVolume(position);
  PostMuted(position);
}

void CVolumeControlDlg::SetMuted(int mute) {
  if (!m_slider.m_hWnd) return;
  if (mute) {
    // Remembered so that unmuting can restore it; unlike ScrollVolume, this method posts no mute
    // message to the owner.
    m_nSavedPosition = m_slider.GetPos();
    m_slider.SetPos(m_slider.GetRangeMax());
  } else {
    m_slider.SetPos(m_nSavedPosition);
  }
  WriteVolume(m_slider.GetPos());
}
