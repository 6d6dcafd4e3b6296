// The main panel's region choice: the region-size list, the width and height edits with their
// spins and the aspect lock, kept in step with the region window both ways, and the region's
// restore at start-up.
#include <algorithm>
#include <cmath>

#include "CommCtrl.h"
#include "MonitorList.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordOptions.h"
#include "capture/Resource.h"

namespace Capture {

namespace {

// Keeps the size list, the edits and the region window in step through three copies of the size:
// m_nRegion for the edits, m_nPrev for the last accepted size and m_nCapture for recording.
// RestoreRegion creates the window from the stored options, and FinishRegionStartUp then fits the
// controls to it. A list choice goes through OnSelchangeRegionSize, edits and spins through
// ApplyCustomSize, and a change made on the region itself comes back through OnRegionSizeChanged.
// Kind 1 is full screen, 2 to 6 are fixed sizes and 7 is custom.
CLockedOptionsRef RecordGroup() { return AppGroup(&COptions::GetRecordOptions); }

// A rectangle off every monitor still gets the nearest one; if its data cannot be read, the
// primary screen is used.
RECT MonitorOf(const RECT& rc) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &info)) return info.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Leading digits count, so "12x" gives 12. Empty text or text without a number gives 0.
int ReadNumber(const CWnd& edit) {
  CString text;
  edit.GetWindowText(text);
  return text.IsEmpty() ? 0 : (int)wcstol(text.GetString(), nullptr, 10);
}

}  // namespace

int CQELSCDlg::IsFullScreenOption() const {
  CLockedOptionsRef ref = RecordGroup();
  // Without options the region counts as full screen, as in StartRecording.
  return ref.IsEmpty() ? 1 : COptionsAccess<CRecordOptions>(ref)->GetIsFullScreen();
}

void CQELSCDlg::SetFullScreenOption(int fullScreen) {
  CLockedOptionsRef ref = RecordGroup();
  if (!ref.IsEmpty()) COptionsAccess<CRecordOptions>(ref)->SetIsFullScreen(fullScreen);
}

// 0 stands for no usable selection, and SelectSizeKind ignores it.
int CQELSCDlg::SelectedSizeKind() const {
  int sel = m_cmbRegionSize.m_hWnd ? m_cmbRegionSize.GetCurSel() : -1;
  return sel >= 0 && sel < (int)m_regionSizes.size() ? m_regionSizes[sel].kind : 0;
}

void CQELSCDlg::RestoreRegion() {
  const int pw = GetSystemMetrics(SM_CXSCREEN), ph = GetSystemMetrics(SM_CYSCREEN);
  int x = 0, y = 0, w = pw, h = ph, full = 1;
  {
    CLockedOptionsRef ref = RecordGroup();
    if (!ref.IsEmpty()) {
      COptionsAccess<CRecordOptions> record(ref);
      full = record->GetIsFullScreen();
      x = record->GetLastSrcX();
      y = record->GetLastSrcY();
      w = record->GetLastRecordWidth();
      h = record->GetLastRecordHeight();
      if (full) {
        x = y = 0, w = pw, h = ph;
      } else if (MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONULL)) {
        if (x + w > pw || y + h > ph) {
          full = 1;
          x = y = 0, w = pw, h = ph;
          record->SetIsFullScreen(1);
        }
      } else {
        x = y = 0, w = pw, h = ph;
      }
      // The values settled on are written back, so the options agree with the region window from
      // the start.
      record->SetLastSrcX(x);
      record->SetLastSrcY(y);
      record->SetLastRecordWidth(w);
      record->SetLastRecordHeight(h);
    }
  }
  m_rcRegion = RECT{x, y, x + w, y + h};
  m_nCaptureX = x;
  m_nCaptureY = y;
  // The window is created once; a later call keeps the existing one.
  if (!m_regionWnd.m_hWnd && !m_regionWnd.Create(this, &m_rcRegion)) return;
  // The list is refreshed before the region window is given its monitors.
  RefreshMonitorList();
  m_regionWnd.SetMonitors(GetMonitorList().monitors);
  if (full) m_regionWnd.ShowFrame(0);
  m_regionWnd.ShowWindow(SW_SHOWNOACTIVATE);
}

void CQELSCDlg::FinishRegionStartUp() {
  const int full = IsFullScreenOption();
  if (!full) SelectSizeKind(1);
  if (m_regionWnd.m_hWnd) {
    CRect rc(m_regionWnd.GetWindowRect());
    // All copies are taken from the real window, which may differ from the stored numbers.
    m_nRegionWidth = m_nPrevWidth = m_nCaptureWidth = rc.Width();
    m_nRegionHeight = m_nPrevHeight = m_nCaptureHeight = rc.Height();
    if (!full && rc.Width() < 1) ApplySizeKind(3);
    // The ratio is width over height, so 1280 by 720 gives about 1.78. A zero height gives 0,
    // which ApplyCustomSize treats as unlocked.
    m_regionWnd.SetAspectLock(m_bLockRatio, m_nRegionHeight ? (double)m_nRegionWidth / m_nRegionHeight : 0.0);
  }
  if (full) ApplySizeKind(1);
}

// The first entry of that kind wins. If none matches, the selection stays as it was.
void CQELSCDlg::SelectSizeKind(int kind) {
  if (kind == 0 || !m_cmbRegionSize.m_hWnd) return;
  for (size_t i = 0; i < m_regionSizes.size(); ++i) {
    if (m_regionSizes[i].kind != kind) continue;
    m_cmbRegionSize.SetCurSel((int)i);
    m_cmbRegionSize.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return;
  }
}

// Selecting a row in code raises no change notification, so the handler is called directly.
void CQELSCDlg::ApplySizeKind(int kind) {
  SelectSizeKind(kind);
  OnSelchangeRegionSize();
}

// UpdateData(FALSE) copies the members into the edits, so callers must set m_nRegionWidth and
// m_nRegionHeight first. Only the custom kind leaves the edits, spins and lock button usable.
void CQELSCDlg::RefreshSizeControls() {
  m_nPrevWidth = m_nRegionWidth;
  m_nPrevHeight = m_nRegionHeight;
  UpdateData(FALSE);
  const BOOL custom = SelectedSizeKind() == 7;
  for (CWnd* control : {(CWnd*)&m_editWidth, (CWnd*)&m_editHeight, (CWnd*)&m_spinWidth, (CWnd*)&m_spinHeight})
    if (control->m_hWnd) control->EnableWindow(custom);
  if (m_btnLockRatio.m_hWnd) m_btnLockRatio.ShowWindow(custom ? SW_SHOW : SW_HIDE);
}

void CQELSCDlg::OnSelchangeRegionSize() {
  if (m_btnLockRatio.m_hWnd) m_btnLockRatio.ShowWindow(SW_HIDE);
  const int sel = m_cmbRegionSize.GetCurSel();
  if (sel < 0 || sel >= (int)m_regionSizes.size() || !m_regionWnd.m_hWnd) return;
  const REGIONSIZE& entry = m_regionSizes[sel];
  const CRect current(m_regionWnd.GetWindowRect());
  if (entry.kind == 1) {
    if (!IsFullScreenOption()) SetFullScreenOption(1);
    // Full screen means the monitor the region lies on now, which need not be the primary one.
    const RECT monitor = MonitorOf(current);
    m_nRegionWidth = monitor.right - monitor.left;
    m_nRegionHeight = monitor.bottom - monitor.top;
    UpdateData(FALSE);
    m_regionWnd.SetRegionRect(&monitor);
    m_nCaptureX = monitor.left;
    m_nCaptureY = monitor.top;
    m_nCaptureWidth = m_nRegionWidth;
    m_nCaptureHeight = m_nRegionHeight;
    RefreshSizeControls();
  } else if (entry.kind >= 2 && entry.kind <= 6) {
    m_nCaptureWidth = entry.width;
    m_nCaptureHeight = entry.height;
    {
      CLockedOptionsRef ref = RecordGroup();
      if (!ref.IsEmpty()) {
        COptionsAccess<CRecordOptions> record(ref);
        record->SetLastRecordWidth(entry.width);
        record->SetLastRecordHeight(entry.height);
        // A fixed size ends full screen, or the start of a recording would not read the region
        // window.
        if (record->GetIsFullScreen()) record->SetIsFullScreen(0);
      }
    }
    CRect rc(current.left, current.top, current.left + entry.width, current.top + entry.height);
    const RECT bounds = m_regionWnd.GetMonitorBounds();
    // A region past the right or bottom edge is moved back, not shrunk. With a bound of 1920, a
    // left of 1700 and a width of 640 end at 2340, so it shifts by -420 to a left of 1280.
    if (rc.right > bounds.right) rc.OffsetRect(bounds.right - rc.right, 0);
    if (rc.bottom > bounds.bottom) rc.OffsetRect(0, bounds.bottom - rc.bottom);
    m_nRegionWidth = entry.width;
    m_nRegionHeight = entry.height;
    RefreshSizeControls();
    m_regionWnd.SetRegionRect(&rc);
    m_regionWnd.ShowWindow(SW_SHOWNOACTIVATE);
  } else if (entry.kind == 7) {
    // Custom keeps the region where it is and only unlocks the controls.
    if (IsFullScreenOption()) SetFullScreenOption(0);
    RefreshSizeControls();
    m_regionWnd.SetRegionRect(&current);
    m_regionWnd.ShowWindow(SW_SHOWNOACTIVATE);
    if (m_btnLockRatio.m_hWnd) m_btnLockRatio.ShowWindow(SW_SHOW);
  }
  {
    CLockedOptionsRef ref = RecordGroup();
    // The row in the list is stored, not the kind.
    if (!ref.IsEmpty()) COptionsAccess<CRecordOptions>(ref)->SetDimensionSel(sel);
  }
  m_regionWnd.ShowFrame(IsFullScreenOption() ? 0 : 1);
  Invalidate();
}

void CQELSCDlg::OnLockRatio() {
  m_bLockRatio = !m_bLockRatio;
  // The ratio is the one at the moment of the click, so the shape shown then is the shape kept.
  m_regionWnd.SetAspectLock(m_bLockRatio, m_nRegionHeight ? (double)m_nRegionWidth / m_nRegionHeight : 0.0);
}

// The common end of the edits and spins. m_bWidthEdited tells which side leads, and the other
// follows the ratio when the lock is on. The accepted size then goes to the edits, the previous
// and capture copies and the region window.
void CQELSCDlg::ApplyCustomSize() {
  if (!m_regionWnd.m_hWnd) return;
  const int bw = m_regionWnd.GetMonitorBoundsWidth(), bh = m_regionWnd.GetMonitorBoundsHeight();
  const int m = m_regionWnd.m_nMinSize;
  const double r = m_regionWnd.GetRatio();
  // A ratio of a zero height cannot be kept: the size is then taken as unlocked.
  const bool locked = m_bLockRatio && r > 0 && std::isfinite(r);
  int lastWidth = 0;
  {
    CLockedOptionsRef ref = RecordGroup();
    if (!ref.IsEmpty()) lastWidth = COptionsAccess<CRecordOptions>(ref)->GetLastRecordWidth();
  }
  int w = m_nRegionWidth, h = m_nRegionHeight;
  if (locked && lastWidth != 0) {
    if (m_bWidthEdited) {
      w = std::min(m_nRegionWidth, bw);
      // With a ratio of 16 to 9, a width of 1000 gives 562.5, cut to a height of 562.
      h = (int)(w / r);
      // If the following side does not fit the monitor, both go back to the last accepted size,
      // since limiting one alone would break the ratio.
      if (h > bh) w = m_nPrevWidth, h = m_nPrevHeight;
    } else {
      h = std::min(m_nRegionHeight, bh);
      w = (int)(h * r);
      if (w > bw) w = m_nPrevWidth, h = m_nPrevHeight;
    }
    // The minimum is applied to the shorter side, so the longer one meets it too. With a minimum
    // of 100 and a ratio of 0.5 the result is 100 by 200.
    if (r <= 1 && w < m) w = m, h = (int)(m / r);
    if (r > 1 && h < m) w = (int)(m * r), h = m;
  } else if (!locked) {
    // std::clamp needs a low bound no greater than the high one; the inner max holds that even
    // when the monitor is smaller than the minimum.
    w = std::clamp(w, m, std::max(m, bw));
    h = std::clamp(h, m, std::max(m, bh));
  }
  m_nRegionWidth = w;
  m_nRegionHeight = h;
  if (m_editWidth.m_hWnd) UpdateData(FALSE);
  m_nPrevWidth = m_nCaptureWidth = w;
  m_nPrevHeight = m_nCaptureHeight = h;
  const CRect current(m_regionWnd.GetWindowRect());
  const RECT bounds = m_regionWnd.GetMonitorBounds();
  CRect rc(current.left, current.top, current.left + w, current.top + h);
  // Unlike a list choice, which stops at the far edge, an overhanging region here moves to the
  // monitor's left or top edge.
  if (rc.right > bounds.right) rc.OffsetRect(bounds.left - rc.left, 0);
  if (rc.bottom > bounds.bottom) rc.OffsetRect(0, bounds.top - rc.top);
  m_regionWnd.SetRegionRect(&rc);
}

// Only the sign of the delta counts, so each step is one pixel. The upper limit is the width of
// the first list entry; with an empty list the current width is the limit and it cannot grow.
void CQELSCDlg::OnDeltaposSpinWidth(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMUPDOWN* updown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  const int full = m_regionSizes.empty() ? m_nRegionWidth : m_regionSizes.front().width;
  int v = m_nRegionWidth + (updown->iDelta > 0 ? 1 : updown->iDelta < 0 ? -1 : 0);
  m_nRegionWidth = std::clamp(v, m_regionWnd.m_nMinSize, std::max(m_regionWnd.m_nMinSize, full));
  m_bWidthEdited = 1;
  ApplyCustomSize();
  m_bWidthEdited = 0;
  // The edit already shows the value; the spin's own step (in its narrower range) would
  // overwrite it.
  *pResult = 1;
}

void CQELSCDlg::OnDeltaposSpinHeight(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMUPDOWN* updown = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  const int full = m_regionSizes.empty() ? m_nRegionHeight : m_regionSizes.front().height;
  int v = m_nRegionHeight + (updown->iDelta > 0 ? 1 : updown->iDelta < 0 ? -1 : 0);
  m_nRegionHeight = std::clamp(v, m_regionWnd.m_nMinSize, std::max(m_regionWnd.m_nMinSize, full));
  // Makes the height lead in ApplyCustomSize, so a locked width follows it.
  m_bWidthEdited = 0;
  ApplyCustomSize();
  m_bWidthEdited = 1;
  *pResult = 1;
}

// Typing only marks the field. The value is applied when the focus leaves, so a half-typed number
// does not resize the region.
void CQELSCDlg::OnChangeEditWidth() { m_bWidthChanged = 1; }
void CQELSCDlg::OnChangeEditHeight() { m_bHeightChanged = 1; }

void CQELSCDlg::OnKillfocusEditWidth() {
  if (m_bWidthChanged) ApplyEditedSize(1);
}

void CQELSCDlg::OnKillfocusEditHeight() {
  if (m_bHeightChanged) ApplyEditedSize(0);
}

void CQELSCDlg::ApplyEditedSize(int width) {
  m_bWidthEdited = width;
  m_nRegionWidth = ReadNumber(m_editWidth);
  m_nRegionHeight = ReadNumber(m_editHeight);
  ApplyCustomSize();
  // The kind is looked up after ApplyCustomSize, which may have corrected the typed numbers.
  SelectSizeKind(GetSizeKind(m_nRegionWidth, m_nRegionHeight));
  (width ? m_bWidthChanged : m_bHeightChanged) = 0;
}

LRESULT CQELSCDlg::OnRegionSizeChanged(WPARAM, LPARAM) {
  if (!m_regionWnd.m_hWnd || m_regionSizes.empty()) return 1;
  const CRect rc(m_regionWnd.GetWindowRect());
  m_nRegionWidth = m_nPrevWidth = rc.Width();
  m_nRegionHeight = m_nPrevHeight = rc.Height();
  UpdateData(FALSE);
  const int kind = GetSizeKind(rc.Width(), rc.Height());
  const int sel = m_cmbRegionSize.GetCurSel();
  // When a fixed size is first dragged into a custom one, the lock takes its ratio from the entry
  // still selected, so the row must be read before SelectSizeKind changes it.
  if (SelectedSizeKind() != 7 && kind == 7 && sel >= 0) {
    const REGIONSIZE& before = m_regionSizes[sel];
    m_regionWnd.SetAspectLock(m_bLockRatio, before.height ? (double)before.width / before.height : 0.0);
  }
  SelectSizeKind(kind);
  RefreshSizeControls();
  const int full = GetSizeKind(rc.Width(), rc.Height()) == 1;
  SetFullScreenOption(full);
  m_regionWnd.ShowFrame(full ? 0 : 1);
  return 1;
}

void CQELSCDlg::OnMove(int x, int y) {
  CXTPDialog::OnMove(x, y);
  // The first move message is ignored, so it does not overwrite the stored link.
  if (m_bFirstMove) {
    m_bFirstMove = 0;
    return;
  }
  if (!m_regionWnd.m_hWnd) return;
  CRect panel;
  GetWindowRect(&panel);
  // IntersectRect finds nothing for rectangles that merely share an edge; one pixel more on each
  // side makes a panel lying right against the region count as linked.
  panel.InflateRect(1, 1);
  const RECT region = m_regionWnd.GetWindowRect();
  RECT both;
  const int linked = IntersectRect(&both, &panel, &region) ? 1 : 0;
  CLockedOptionsRef ref = RecordGroup();
  if (!ref.IsEmpty()) COptionsAccess<CRecordOptions>(ref)->SetWndLinkedRegionWnd(linked);
}

}  // namespace Capture
