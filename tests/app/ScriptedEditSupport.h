// Pieces of the editor's end-to-end edits: a one-colour picture file to import, the whole project
// produced, and the first frame's pixels read back.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AppFixture.h"
#include "AppTestHelpers.h"
#include "CanvasDimensionSettings.h"
#include "CanvasWnd.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "MediaInfoManager.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TestViewer.h"
#include "document/ProduceTestSupport.h"

// A 24-bit BMP of one colour.
inline bool WriteSolidBmp(const std::string& path, int width, int height, COLORREF colour) {
  return WriteBmp24(path, width, height, [colour](int, int) { return colour; });
}

// Produces the whole project as a small MP4; the engine's final status (-1 when it did not start).
inline int ProduceProject(CTDocument* document, const std::string& path, int width, int height) {
  document->SetProduceRange(false);
  CProduceTestCallback callback;
  if (!document->Produce(Mp4ProduceParameters(width, height, 2000, path), &callback)) return -1;
  return callback.status;
}

// B, G, R, A of the produced first frame at (x, y), y from the top; all -1 when it cannot be read.
inline std::array<int, 4> FirstFramePixel(const std::string& path, int width, int height, int x, int y) {
  const std::vector<uint8_t> frame = ProducedFrameAt(ProduceU16(path), CTimeStamp(0, 0, 30), width, height);
  if (frame.empty()) return {-1, -1, -1, -1};
  const uint8_t* p = &frame[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The editor started on a canvas of the picture's size, with one picture clip of one colour
// imported through the menu and put on the timeline.
class ScriptedEditFixture : public AppFixture {
 protected:
  void TearDown() override {
    if (Document()) Document()->SetViewer(nullptr);
    AppFixture::TearDown();
  }
  CCanvasWnd* Canvas() const { return dynamic_cast<CCanvasWnd*>(Frame()->GetCanvasWnd()); }
  // The clip once the canvas holds its layer's picture; null (with a failure) when it does not.
  CTElement* StartWithPicture(int width, int height, COLORREF colour) {
    if (!Start() || !WriteSolidBmp(Path("picture.bmp"), width, height, colour)) return Fail("start");
    Document()->SetViewer(&m_viewer);
    Document()->GetCanvasSettings()->SetSize(width, height);
    CCanvasWnd* canvas = Canvas();
    if (!canvas) return Fail("the canvas pane is the real one");
    canvas->OnDisplaySettingsChanged();
    {
      CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("picture.bmp"), TRUE); });
      Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
    }
    if (Document()->GetMediaInfoManager()->GetCount(0) != 1) return Fail("import");
    Document()->InsertDroppedFiles({WidePath("picture.bmp")}, POINT{0, 10000});
    CTTrack* pictures = Document()->GetTrack(Document()->GetChildCount() - 1);
    if (!pictures || pictures->GetChildCount() != 1) return Fail("the clip on the timeline");
    CTElement* clip = pictures->GetChild(0).Get();
    // The preview's option thread builds the layer from the frame cache's still, then shows the
    // engine's picture at the playhead and lets the canvas draw its layers again.
    std::shared_ptr<CMXMultiLayerManager> stack = canvas->GetPreviewController()->GetLayerStack();
    CMXEditablePreviewWnd* view = canvas->GetPreviewWnd();
    const bool built = WaitUntil(
        [&] {
          bool layered = false;
          for (const CRefHandle<CMXLayer>& layer : stack->CollectAllLayers())
            if (layer->GetElementId() == clip->GetId() && !layer->GetImage(0).IsNull()) layered = true;
          const RECT area = view->GetDisplayAreaRect();
          const DWORD centre =
              CUserTestDriver::Pixel(view->m_hWnd, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
          return layered && std::abs(int((centre >> 16) & 0xFF) - GetRValue(colour)) <= 8 &&
                 std::abs(int((centre >> 8) & 0xFF) - GetGValue(colour)) <= 8 &&
                 std::abs(int(centre & 0xFF) - GetBValue(colour)) <= 8;
        },
        [&] {
          CTestClock::Advance(20);
          PumpApp();
        });
    if (!built) return Fail("the canvas layer");
    PumpApp();
    return clip;
  }

 private:
  static CTElement* Fail(const char* what) {
    ADD_FAILURE() << what;
    return nullptr;
  }
  CTestViewer m_viewer;
};
