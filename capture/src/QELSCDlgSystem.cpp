// The main panel's system commands: the screen saver and the monitor's power-down held off while
// recording, the panel restored beside the recorded region rather than over it, the expanded
// place kept when minimised, and the About item of the system menu.
#include "DpiScale.h"
#include "capture/GeneralOptions.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/QELSCDlg.h"
#include "capture/Resource.h"

namespace Capture {

namespace {

bool Touches(const RECT& a, const RECT& b) {
  RECT out;
  return IntersectRect(&out, &a, &b) != FALSE;
}

}  // namespace

bool CQELSCDlg::PlaceRestoredPanel(const MonitorList& monitors, const RECT& R, SIZE panel, int gap, POINT* at) {
  const int width = panel.cx, H = panel.cy;
  for (const RECT& m : monitors.monitors) {
    if (Touches(m, R)) continue;
    *at = POINT{m.left + (m.right - m.left - width) / 2, m.top + (m.bottom - m.top - H) / 2};
    return true;
  }
  for (const RECT& M : monitors.monitors) {
    if (R.bottom + gap + H <= M.bottom) {
      *at = POINT{M.right - width, R.bottom + gap};
    } else if (R.top - H - gap >= M.top) {
      *at = POINT{M.right - width, R.top - H - gap};
    } else if (R.bottom - H >= M.top && R.right + width <= M.right) {
      *at = POINT{R.right, R.bottom - H};
    } else if (R.bottom - H >= M.top && R.left - width >= M.left) {
      *at = POINT{R.left - width, R.bottom - H};
    } else {
      continue;
    }
    return true;
  }
  return false;
}

void CQELSCDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  const UINT command = nID & 0xFFF0;
  if ((command == SC_SCREENSAVE || command == SC_MONITORPOWER) && m_nRecordState == 2) {
    CLockedOptionsRef ref = AppGroup(&COptions::GetGeneralOptions);
    if (!ref.IsEmpty() && COptionsAccess<CGeneralOptions>(ref)->GetScreensaver()) return;  // kept off while recording
  } else if (command == SC_RESTORE) {
    RefreshMonitorList();
    const CRect region = GetRegionWindowRect();
    if (m_nRecordState == 2 && Touches(m_rcExpanded, region)) {
      SIZE panel{CDpiScale::ScaleXStep(691) + m_nFrameCx, CDpiScale::ScaleYStep(m_bExpanded ? 410 : 125) + m_nFrameCy};
      POINT at;
      if (PlaceRestoredPanel(GetMonitorList(), region, panel, CDpiScale::ScaleYStep(1), &at)) {
        CXTPDialog::OnSysCommand(nID, lParam);
        SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
      }
    }
  } else if (command == SC_MINIMIZE) {
    GetWindowRect(&m_rcExpanded);
  } else if (command == IDM_ABOUTBOX) {
    OnAbout();
    return;
  }
  CXTPDialog::OnSysCommand(nID, lParam);
}

}  // namespace Capture
