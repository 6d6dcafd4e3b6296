// orvane-capture: the screen recorder.
#include "EngineHardwareEncoderSource.h"
#include "QelVideoEngine.h"
#include "capture/OrvaneCaptureApp.h"

namespace {

Capture::COrvaneCaptureApp theApp;

}  // namespace

int main() {
  // The general options ask the recorder's engine which hardware encoders there are.
  CEngineHardwareEncoderSource encoders(QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder));
  SetHardwareEncoderSource(&encoders);
  int code = AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
  SetHardwareEncoderSource(nullptr);
  return code;
}
