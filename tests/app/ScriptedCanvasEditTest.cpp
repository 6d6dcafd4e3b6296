// (Named to run after the command-line tests, which register the main window's class themselves.)
// In the running editor, a picture on the canvas is moved with the mouse; the move is one undo
// step and the produced video shows the picture where it was put.
#include <cstring>
#include <vector>

#include "AppFixture.h"
#include "CanvasDimensionSettings.h"
#include "CanvasWnd.h"
#include "EngineMediaWriter.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "MXMoveTool.h"
#include "MediaInfoManager.h"
#include "ProduceParameters.h"
#include "QelVideoEngine.h"
#include "TTrack.h"
#include "TestViewer.h"
#include "UndoManager.h"

namespace {

const int kAreaW = 320, kAreaH = 240;

class CEditCallback : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double, double) override {}
  void OnFinished(int s) override { status = s; }
  bool ShouldContinue() override { return true; }
  int status = -1;
};

// The red level of the produced first frame at (x, y), y from the top; -1 when it cannot be read.
int RedAt(const CString& path, int x, int y) {
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  const CTimeStamp time(0, 0, 30);
  int format = QELVE::PixelFormatBGRA;
  QELVE::QELVESize size{0, 0};
  QELVE::QELVEMediaSample* sample = nullptr;
  if (!engine->GetVideoFrame(path.GetString(), &time, &format, &size, &sample) || !sample) return -1;
  int length = 0, red = -1;
  const uint8_t* bits = sample->GetData(&length);
  const int64_t offset = int64_t(sample->GetStride()) * y + x * 4 + 2;
  if (bits && sample->GetBitsPerPixel() == 32 && offset < length) red = bits[offset];
  sample->Release();
  return red;
}

}  // namespace

class ScriptedCanvasEdit : public AppFixture {};

TEST_F(ScriptedCanvasEdit, APictureMovedWithTheMouseIsProducedAtItsNewPlace) {
  ASSERT_TRUE(Start());
  {
    // A 24-bit bottom-up BMP of one red.
    const int stride = kAreaW * 3;
    std::vector<uint8_t> file(54 + size_t(stride) * kAreaH, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kAreaW);
    put32(22, kAreaH);
    file[26] = 1, file[28] = 24;
    for (size_t i = 54; i + 2 < file.size(); i += 3) file[i] = 20, file[i + 1] = 20, file[i + 2] = 230;
    FILE* f = fopen(Path("red.bmp").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
  }
  CTestViewer viewer;
  Document()->SetViewer(&viewer);
  Document()->GetCanvasSettings()->SetSize(kAreaW, kAreaH);
  auto* canvas = dynamic_cast<CCanvasWnd*>(Frame()->GetCanvasWnd());
  ASSERT_NE(canvas, nullptr) << "the canvas pane is the real one";
  canvas->OnDisplaySettingsChanged();
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("red.bmp"), TRUE); });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
  }
  ASSERT_EQ(Document()->GetMediaInfoManager()->GetCount(0), 1);
  Document()->InsertDroppedFiles({WidePath("red.bmp")}, POINT{0, 10000});
  CTTrack* pictures = Document()->GetTrack(Document()->GetChildCount() - 1);
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(pictures->GetChildCount(), 1);
  const int32_t elementId = pictures->GetChild(0)->GetId();

  // The preview's option thread builds the layer from the frame cache's still.
  std::shared_ptr<CMXMultiLayerManager> stack = canvas->GetPreviewController()->GetLayerStack();
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const CRefHandle<CMXLayer>& layer : stack->CollectAllLayers())
          if (layer->GetElementId() == elementId && !layer->GetImage(0).IsNull()) return true;
        return false;
      },
      [&] {
        CTestClock::Advance(20);
        PumpApp();
      }));
  PumpApp();
  CMXEditablePreviewWnd* view = canvas->GetPreviewWnd();
  ASSERT_TRUE(view->HasMoveTool());
  const RECT area = view->GetDisplayAreaRect();
  ASSERT_GT(area.right - area.left, 40) << "the display area shows in the pane";
  int num = 0, den = 1;
  view->GetZoom(num, den);
  const double zoom = double(num) / den;

  // A click on the picture selects its clip; a drag of its body moves it right by a quarter of
  // the display area (Ctrl: without snapping).
  auto screen = [&](int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(view->m_hWnd, &p);
    return p;
  };
  const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  const int dx = static_cast<int>(kAreaW / 4 * zoom + 0.5);
  POINT p = screen(cx, cy);
  CUserTestDriver::MouseMove(p.x, p.y);
  CUserTestDriver::MouseDown(p.x, p.y);
  CUserTestDriver::MouseUp(p.x, p.y);
  PumpApp();
  EXPECT_EQ(stack->GetLayerElementId(dynamic_cast<CMXMoveTool*>(view->GetTool())->GetTarget()), elementId);
  const LayerId target = dynamic_cast<CMXMoveTool*>(view->GetTool())->GetTarget();
  const MXLayerMatrix placed = stack->GetLayerMatrix(target);
  const int leftX = area.left + (area.right - area.left) / 8;
  auto redOnCanvas = [&] { return (CUserTestDriver::Pixel(view->m_hWnd, leftX, cy) >> 16) & 0xFF; };
  EXPECT_GT(redOnCanvas(), 160) << "the canvas shows the picture over the whole area";
  const int undoBefore = CUndoManager::GetInstance()->GetUndoCount();
  CTestClock::Advance(1000);
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::MouseMove(p.x, p.y);
  PumpApp();
  CUserTestDriver::MouseDown(p.x, p.y);
  PumpApp();
  CUserTestDriver::MouseMove(p.x + dx / 2, p.y);
  PumpApp();
  CUserTestDriver::MouseMove(p.x + dx, p.y);
  PumpApp();
  CUserTestDriver::MouseUp(p.x + dx, p.y);
  CUserTestDriver::KeyUp(VK_CONTROL);
  PumpApp();
  EXPECT_EQ(CUndoManager::GetInstance()->GetUndoCount(), undoBefore + 1) << "the drag is one undo step";

  Document()->SetProduceRange(false);
  ProduceParameters params;
  params.containerName = u"MP4";
  params.videoCodecName = u"H264";
  params.audioCodecName = u"AAC";
  params.frameRate = u"30";
  params.width = kAreaW;
  params.height = kAreaH;
  params.videoBitRate = 2000;
  params.outputPath = WidePath("moved.mp4");
  CEditCallback callback;
  ASSERT_TRUE(Document()->Produce(params, &callback));
  EXPECT_EQ(callback.status, QELVE::StatusSuccess);
  EXPECT_LT(RedAt(params.outputPath, 40, kAreaH / 2), 60) << "the left quarter is uncovered";
  EXPECT_GT(RedAt(params.outputPath, kAreaW - 40, kAreaH / 2), 160) << "the picture lies further right";

  // Its undo puts the placement back, on the canvas too.
  EXPECT_LT(redOnCanvas(), 60) << "the canvas shows the moved picture";
  CUndoManager::GetInstance()->Undo();
  view->InvalidateRect(nullptr, FALSE);
  PumpApp();
  EXPECT_EQ(stack->GetLayerMatrix(target), placed);
  EXPECT_GT(redOnCanvas(), 160);
  Document()->SetViewer(nullptr);
}
