// The main panel's webcam: the list and its switch, the live view in the picture area, another
// camera chosen in the list, the loss of the camera, and the picture painted into every recorded
// frame (on the recording library's record thread).
#include <algorithm>
#include <cstring>

#include "DpiScale.h"
#include "QelVideoEngine.h"
#include "capture/OrvaneCaptureApp.h"
#include "capture/QELSCDlg.h"
#include "capture/Resource.h"
#include "capture/WebCamOptions.h"

namespace Capture {

namespace {

// Runs the live webcam view and paints its picture into recorded frames. The cameras in m_webcams
// stand in the same order as the list rows, and hint rows come after them, so a row serves as an
// index. The switch state (1 on, 2 off) and m_bWebcamOn are changed together by start-up, the
// switch and the loss of a camera. OnFrameCaptured runs on the recording thread and works out size
// and place anew for each frame before it copies the pixels.
CString NoWebcamSelected() { return AppString(u"OrvaneCapture", u"IDS_NO_SELECTWEBCAM", u"No webcam selected"); }
CString NoWebcam() { return AppString(u"OrvaneCapture", u"IDS_NO_WEBCAM", u"No webcam detected"); }

}  // namespace

void CQELSCDlg::FillWebcamList() {
  // Each at the top, the last first: the list shows them in the order reported.
  for (auto it = m_webcams.rbegin(); it != m_webcams.rend(); ++it) {
    m_cmbWebcam.InsertString(0, it->name);
    m_cmbWebcam.SetItemHeight(0, CDpiScale::ScaleYStep(24));
  }
}

void CQELSCDlg::SetUpWebcam() {
  // The view gets its camera first, as Init and the device listing come after it.
  m_webcamView.SetCamera(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player)->GetCamera());
  m_webcamView.Init(m_wndWebcamPos.m_hWnd);
  m_webcams.clear();
  m_cmbWebcam.ResetContent();
  m_webcamView.EnumDevices(&m_webcams);
  FillWebcamList();
  m_swWebcam.SetState(2);
  m_bWebcamOn = 0;
  if (!m_webcams.empty())
    m_cmbWebcam.SetCurSel(m_cmbWebcam.InsertString(m_cmbWebcam.GetCount(), NoWebcamSelected()));
  else
    m_cmbWebcam.SetCurSel(m_cmbWebcam.AddString(NoWebcam()));
  m_cmbWebcam.EnableWindow(FALSE);
}

void CQELSCDlg::OnWebcamSwitch() {
  const bool on = m_swWebcam.GetState() == 1;
  // Acts only when the switch and m_bWebcamOn differ, so setting the switch back to off after a
  // failure starts nothing further.
  if (on && !m_bWebcamOn) {
    m_cmbWebcam.ResetContent();
    m_webcams.clear();
    // The cameras are listed again at each switch-on, since they may have changed since the last
    // time.
    m_webcamView.EnumDevices(&m_webcams);
    if (m_webcams.empty()) {
      m_cmbWebcam.SetCurSel(m_cmbWebcam.AddString(NoWebcam()));
      m_cmbWebcam.EnableWindow(FALSE);
      ShowNotice(NoWebcam());
      m_swWebcam.SetState(2);
      return;
    }
    FillWebcamList();
    m_webcamView.Init(m_wndWebcamPos.m_hWnd);
    if (m_webcamView.Start(m_webcams.front().device, m_wndWebcamPos.m_hWnd)) {
      m_cmbWebcam.EnableWindow(TRUE);
      m_cmbWebcam.SetCurSel(0);
      m_bWebcamOn = 1;
    } else {
      ShowNotice(AppString(u"OrvaneCapture", u"IDS_WEBCAM_INVALID", u"Selected webcam is invalid"));
      m_swWebcam.SetState(2);
    }
    return;
  }
  if (!on && m_bWebcamOn) {
    m_webcamView.Stop();
    m_webcamView.Shutdown();
    // Added after the last camera, so the rows before it still match m_webcams.
    m_cmbWebcam.SetCurSel(m_cmbWebcam.InsertString(m_cmbWebcam.GetCount(), NoWebcamSelected()));
    m_cmbWebcam.EnableWindow(FALSE);
    m_bWebcamOn = 0;
  }
}

void CQELSCDlg::OnSelchangeWebcam() {
  const int row = m_cmbWebcam.GetCurSel();
  // A hint row lies beyond m_webcams and is ignored here.
  if (row < 0 || row >= (int)m_webcams.size()) return;
  CString open;
  // Choosing the camera that is already open must not restart it; device names are compared
  // without regard to case.
  if (!m_webcamView.IsCameraOpen(&open) || open.CompareNoCase(m_webcams[row].device) == 0) return;
  m_webcamView.Stop();
  if (!m_webcamView.Start(m_webcams[row].device, m_wndWebcamPos.m_hWnd)) m_webcamView.Stop();
}

LRESULT CQELSCDlg::OnWebcamLost(WPARAM, LPARAM) {
  m_webcamView.Stop();
  m_webcamView.Shutdown();
  Invalidate();
  m_webcams.clear();
  m_webcamView.EnumDevices(&m_webcams);
  if (!m_webcams.empty()) {
    m_cmbWebcam.SetCurSel(m_cmbWebcam.InsertString(m_cmbWebcam.GetCount(), NoWebcamSelected()));
  } else {
    m_cmbWebcam.ResetContent();
    m_cmbWebcam.SetCurSel(m_cmbWebcam.AddString(NoWebcam()));
  }
  m_cmbWebcam.EnableWindow(FALSE);
  m_swWebcam.SetState(2);
  // Cleared along with the switch, so the next switch-on starts from a new device list.
  m_bWebcamOn = 0;
  return 0;
}

void CQELSCDlg::ReadWebcamOptions(int* position, int* size) {
  CLockedOptionsRef ref = AppGroup(&COptions::GetWebCamOptions);
  // An empty group leaves the caller's values untouched, so callers must set their defaults first.
  if (ref.IsEmpty()) return;
  COptionsAccess<CWebCamOptions> webcam(ref);
  *position = webcam->GetPosition();
  *size = webcam->GetSize();
}

// Positions 1 to 9 run row by row from the top left. For a 1920 by 1080 frame, a 192 by 108
// picture and a margin of 1, position 9 gives 1920-192-1 = 1727 and 1080-108-1 = 971.
CPoint CQELSCDlg::PlaceWebcamPicture(int position, SIZE frame, SIZE picture, int margin) {
  const int W = frame.cx, H = frame.cy, w = picture.cx, h = picture.cy, m = margin;
  const int cx = W / 2 - w / 2, cy = H / 2 - h / 2;
  const int right = W - w - m, bottom = H - h - m;
  switch (position) {
    case 1: return CPoint(m, m);
    case 2: return CPoint(cx, m);
    case 3: return CPoint(right, m);
    case 4: return CPoint(m, cy);
    case 5: return CPoint(cx, cy);
    case 6: return CPoint(right, cy);
    case 7: return CPoint(m, bottom);
    case 8: return CPoint(cx, bottom);
    case 9: return CPoint(right, bottom);
    default: return CPoint(0, 0);
  }
}

bool CQELSCDlg::WebcamPictureRect(int sizePercent, SIZE frame, SIZE camera, int position, RECT* out) {
  const int W = frame.cx, H = frame.cy, cw = camera.cx, ch = camera.cy;
  if (W <= 0 || H <= 0 || cw <= 0 || ch <= 0) return false;
  // The stored size is a percentage of the frame's width: outside 1-100 it would leave the frame.
  const long long s = std::clamp(sizePercent, 1, 100);
  // The height follows the camera's shape: 10 percent of 1920 is 192, and a 640 by 480 camera then
  // gives 480*192/640 = 144.
  long long w = W * s / 100, h = ch * w / cw;
  // A picture too tall is fitted by height instead. At 100 percent in a 1920 by 1080 frame the
  // same camera would need 1440 rows, so it becomes 1440 by 1080.
  if (h > H) {
    h = H;
    w = std::min<long long>(W, (long long)cw * H / ch);
  }
  // Integer division can reach zero, as 1 percent of a 50 pixel wide frame does; there is then
  // nothing to paint.
  if (w <= 0 || h <= 0) return false;
  // The margin is one pixel, or none where the picture fills the frame in either direction.
  const int m = (int)std::min<long long>({W - w, H - h, 1});
  CPoint at = PlaceWebcamPicture(position, SIZE{W, H}, SIZE{(int)w, (int)h}, m);
  // Every place of the table lies inside the frame; kept so whatever the position holds.
  at.x = std::clamp<int>(at.x, 0, W - (int)w);
  at.y = std::clamp<int>(at.y, 0, H - (int)h);
  *out = RECT{at.x, at.y, at.x + (int)w, at.y + (int)h};
  return true;
}

void CQELSCDlg::OnFrameCaptured(uint8_t* pixels, int width, int height, int bitsPerPixel, void* user) {
  // The copy below counts four bytes a pixel, so other depths are left unpainted.
  if (bitsPerPixel != 32 || !user || !pixels) return;
  auto* dialog = static_cast<CQELSCDlg*>(user);
  if (!dialog->m_webcamView.IsCameraOpen(nullptr)) return;
  int size = 10, position = 4;
  // Read for each frame, so a change of the options shows during the recording.
  ReadWebcamOptions(&position, &size);
  QELVE::QELVECamera* camera = dialog->m_webcamView.GetCamera();
  if (!camera) return;
  const QELVE::QELVESize cameraSize = camera->GetFrameSize();
  RECT place;
  if (!WebcamPictureRect(size, SIZE{width, height}, SIZE{cameraSize.width, cameraSize.height}, position, &place))
    return;
  const int w = place.right - place.left, h = place.bottom - place.top;
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSample(w, h, 32, 1);
  if (!sample) return;
  // Without a current picture the frame stays as captured.
  if (camera->GetCurrentFrame(sample)) {
    const uint8_t* source = sample->GetBuffer() + sample->GetDataOffset();
    // Copied row by row, because the sample's stride and the frame's row length differ. The
    // rectangle lies inside the frame, which keeps the writes within its rows.
    for (int i = 0; i < h; ++i)
      std::memcpy(pixels + ((size_t)(place.top + i) * width + place.left) * 4, source + (size_t)i * sample->GetStride(),
                  (size_t)w * 4);
  }
  sample->Release();
}

}  // namespace Capture
