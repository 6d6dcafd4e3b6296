// orvane-capture: the screen recorder.
#include <memory>

#include "AdvancedOptions.h"
#include "AppContext.h"
#include "EngineHardwareEncoderSource.h"
#include "QelVideoEngine.h"
#include "capture/OrvaneCaptureApp.h"

namespace {

Capture::COrvaneCaptureApp theApp;

}  // namespace

int main() {
  // The program's services: the general options ask the recorder's engine for hardware encoders.
  CAppContext context;
  context.Set(AppHardwareEncoderSource, std::make_shared<CEngineHardwareEncoderSource>(
                                            QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)));
  return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
