// A whole session in the editor: start, import two clips through the Import media dialog, place
// them on the timeline, join them with a dissolve, add a caption, save with Ctrl+S, open the saved
// project again with Ctrl+O and produce it to MP4, which is then probed and decoded.
// Placing, the dissolve and the caption are the document calls the timeline's drops make.
#include <cstring>

#include "AppFixture.h"
#include "CanvasDimensionSettings.h"
#include "CaptionLibraryWnd.h"
#include "CaptionInfo.h"
#include "EngineMediaWriter.h"
#include "LibraryWnd.h"
#include "MediaInfoManager.h"
#include "ProduceParameters.h"
#include "QelVideoEngine.h"
#include "TCaption.h"
#include "TabPageItem.h"
#include "TransitionProperty.h"
#include "TTrack.h"
#include "TestViewer.h"

namespace {

const int kRunW = 320, kRunH = 240;

class CRunCallback : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double, double) override {}
  void OnFinished(int s) override { status = s; }
  bool ShouldContinue() override { return true; }
  int status = -1;
};

// The green level at the middle of the produced frame (at 30 a second); -1 when it cannot be decoded.
int MiddleGreen(const CString& path, int frame) {
  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  const CTimeStamp time(frame / 30, frame % 30, 30);
  int format = QELVE::PixelFormatBGRA;
  QELVE::QELVESize size{0, 0};
  QELVE::QELVEMediaSample* sample = nullptr;
  if (!engine->GetVideoFrame(path.GetString(), &time, &format, &size, &sample) || !sample) return -1;
  int length = 0, green = -1;
  const uint8_t* bits = sample->GetData(&length);
  const int64_t offset = int64_t(sample->GetStride()) * (sample->GetHeight() / 2) + (sample->GetWidth() / 2) * 4 + 1;
  if (bits && sample->GetBitsPerPixel() == 32 && offset < length) green = bits[offset];
  sample->Release();
  return green;
}

}  // namespace

class ScriptedRun : public AppFixture {};

TEST_F(ScriptedRun, ImportPlaceDissolveCaptionSaveOpenAndProduce) {
  ASSERT_TRUE(Start());
  for (auto [name, grey] : {std::pair{"dark", 40}, std::pair{"light", 200}}) {
    const std::string video = Path(name) + "-video.mp4";
    ASSERT_TRUE(testmedia::WriteVideo(video, kRunW, kRunH, 30, [grey = grey](int, uint8_t* bgra, int w, int h) {
      std::memset(bgra, grey, size_t(w) * size_t(h) * 4);
    }));
    ASSERT_TRUE(testmedia::WriteToneWav(Path(name) + ".wav", 1.0, 440, 0.3));
    ASSERT_TRUE(testmedia::MuxVideoWithTone(video, Path(name) + ".wav", Path(name) + ".aac", Path(name) + ".mp4"));
  }
  CTestViewer viewer;  // the timeline pane's stand-in
  Document()->SetViewer(&viewer);
  Document()->GetCanvasSettings()->SetSize(kRunW, kRunH);

  // Import media (command 142), the dialog answered with both files.
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, u"\"dark.mp4\" \"light.mp4\"", TRUE);
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
    EXPECT_EQ(answer.Count(), 1);
  }
  ASSERT_EQ(Document()->GetMediaInfoManager()->GetCount(0), 2);

  // Both dropped at the start of the track, end to end; a dissolve on their joint; a caption over them.
  Document()->InsertDroppedFiles({WidePath("dark.mp4"), WidePath("light.mp4")}, POINT{0, 10000});
  CTTrack* pictures = Document()->GetTrack(Document()->GetChildCount() - 1);
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(pictures->GetChildCount(), 2);
  CTElement* dark = pictures->GetChild(0).Get();
  CTElement* light = pictures->GetChild(1).Get();
  dark->AddTransition(10, 1, CTimeStamp(0, 15, 30));
  dark->MirrorLinkedTransition(10, 1);
  Document()->DropTransition();
  ASSERT_NE(dark->GetTransition(1), nullptr);
  ASSERT_NE(light->GetTransition(0), nullptr);
  // The caption with the caption page's Add Caption button, at the playhead.
  auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd());
  ASSERT_NE(library, nullptr);
  library->SelectTab(1);
  CUserTestDriver::PumpUntilIdle();
  auto* captionPage = DYNAMIC_DOWNCAST(CCaptionLibraryWnd, library->GetPageWindow(CTabPageItem::KindCaptions));
  ASSERT_NE(captionPage, nullptr);
  Document()->SelectAllElements(0);
  Document()->MovePlayhead(1, CTimeStamp(0, 0, 30));
  CRect add;
  captionPage->GetAddButton().GetWindowRect(&add);
  CTestClock::Advance(1000);
  CUserTestDriver::Click(add.CenterPoint().x, add.CenterPoint().y);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(captionPage->GetList()->GetItems().size(), 1u);
  auto* captionClip = dynamic_cast<CTCaption*>(captionPage->GetList()->GetItems()[0].Get());
  ASSERT_NE(captionClip, nullptr);
  EXPECT_EQ(captionClip->GetBegin(), CTimeStamp(0, 0, 30));
  ASSERT_NE(captionClip->GetCaptionInfo(), nullptr);
  captionClip->GetCaptionInfo()->SetTextAndAttributes(u"Hello there", {});
  EXPECT_TRUE(Document()->IsModified());

  // Ctrl+S: a new project, so the Save As dialog asks where.
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_SAVE_FILE);
      ShellDialogAnswer(dialog, WidePath("run"), TRUE);
    });
    PressWithControl('S');
    EXPECT_EQ(answer.Count(), 1);
  }
  EXPECT_FALSE(Document()->IsModified());
  ASSERT_EQ(Document()->GetFilePath(), WidePath("run.mtxpx"));

  // Ctrl+O of the saved file: a new document with the same timeline.
  CTDocument* saved = Document();
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
      ShellDialogAnswer(dialog, WidePath("run.mtxpx"), TRUE);
    });
    PressWithControl('O');
    EXPECT_EQ(answer.Count(), 1);
  }
  CTDocument* opened = Document();
  ASSERT_NE(opened, saved);
  EXPECT_EQ(opened->GetFilePath(), WidePath("run.mtxpx"));
  EXPECT_EQ(opened->GetMediaInfoManager()->GetCount(0), 2);
  EXPECT_EQ(opened->CountClips(), 3);
  pictures = opened->GetTrack(opened->GetChildCount() - 1);
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(pictures->GetChildCount(), 2);
  EXPECT_NE(pictures->GetChild(0)->GetTransition(1), nullptr) << "the dissolve came back";

  // Produce the opened project to MP4.
  opened->SetProduceRange(false);
  ProduceParameters params;
  params.containerName = u"MP4";
  params.videoCodecName = u"H264";
  params.audioCodecName = u"AAC";
  params.frameRate = u"30";
  params.width = kRunW;
  params.height = kRunH;
  params.videoBitRate = 2000;
  params.outputPath = WidePath("run.mp4");
  CRunCallback callback;
  ASSERT_TRUE(opened->Produce(params, &callback));
  EXPECT_EQ(callback.status, QELVE::StatusSuccess);

  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  QELVE::QELVEMediaInfo* info = engine->OpenMediaInfo(params.outputPath.GetString(), 0);
  ASSERT_NE(info, nullptr);
  CTimeStamp start, end;
  opened->GetProduceRange(start, end);
  EXPECT_GE(end.ToFrames(), 60);
  EXPECT_NEAR(info->GetDuration(), end.ToFrames() / 30.0, 0.1);
  ASSERT_NE(info->GetVideoInfo(), nullptr);
  EXPECT_EQ(info->GetVideoInfo()->GetWidth(), kRunW);
  EXPECT_EQ(info->GetVideoInfo()->GetHeight(), kRunH);
  EXPECT_NE(info->GetAudioInfo(), nullptr) << "the clips' sound is mixed in";
  info->Release();
  // Away from the caption at the bottom: the first clip; the dissolve's first half, where the second
  // clip's first frame shows through (the frame cache decodes it) rather than black; its middle;
  // the second clip.
  const int before = MiddleGreen(params.outputPath, 6), firstHalf = MiddleGreen(params.outputPath, 28),
            middle = MiddleGreen(params.outputPath, 30), after = MiddleGreen(params.outputPath, 54);
  EXPECT_NEAR(before, 40, 12);
  EXPECT_GE(firstHalf, before - 4);
  EXPECT_GT(middle, 55);
  EXPECT_LT(middle, 190);
  EXPECT_NEAR(after, 200, 12);
  opened->SetViewer(nullptr);
}
