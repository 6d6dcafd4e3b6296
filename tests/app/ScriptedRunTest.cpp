// A whole session in the editor: start, import two clips through the media bin's dialog, place
// them on the timeline, join them with a dissolve, add a caption, save and open the saved project
// again from the title band's File menu, and produce it to MP4 with the band's Produce button and
// its wizard; the file is then probed and decoded.
// The files are imported with the media bin's Import Media button and dragged from its thumbnail
// view onto the timeline, and the dissolve from the transition page, as a person does it.
#include <cstring>

#include "AppFixture.h"
#include "CanvasDimensionSettings.h"
#include "CaptionLibraryWnd.h"
#include "CaptionInfo.h"
#include "CaptionButtonManager.h"
#include "DlgProduceProcess.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "LibraryPageWnd.h"
#include "LibraryWnd.h"
#include "MXTransitionCompositor.h"
#include "MediaBinSubWnd.h"
#include "MediaBinThumView.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "Options.h"
#include "ProduceOptions.h"
#include "ProduceWizard.h"
#include "QelVideoEngine.h"
#include "TCaption.h"
#include "TabPageItem.h"
#include "TransitionProperty.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TimingOptions.h"
#include "TrackViewer.h"
#include "TransitionItemList.h"

namespace {

const int kRunW = 320, kRunH = 240;

void ClickOn(CWnd& wnd) {
  CRect r;
  wnd.GetWindowRect(&r);
  CUserTestDriver::MouseMove(r.CenterPoint().x, r.CenterPoint().y);
  CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
}

// The popup the last menu loop opened, seen as the frame is told of it.
HMENU g_openedPopup = nullptr;
LRESULT CALLBACK RecordPopup(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_INITMENUPOPUP) g_openedPopup = reinterpret_cast<HMENU>(call->wParam);
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

CProduceWizard* ShownWizard() {
  HWND box = CUserTestDriver::FindDialog();
  auto* wizard = box ? DYNAMIC_DOWNCAST(CProduceWizard, CWnd::FromHandlePermanent(box)) : nullptr;
  return wizard && wizard->IsWindowVisible() ? wizard : nullptr;
}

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

class ScriptedRun : public AppFixture {
 protected:
  // A press on a title-band button; what it opens runs inside the press.
  void ClickBandButton(int id) {
    CRect window;
    Frame()->GetWindowRect(&window);
    const CPoint at = window.TopLeft() + CCaptionButtonManager::GetInstance()->GetButtonRect(id).CenterPoint();
    CUserTestDriver::MouseMove(at.x, at.y);
    CUserTestDriver::Click(at.x, at.y);
    CUserTestDriver::PumpUntilIdle();
  }
  // Opens the band's File menu and clicks the item of the command.
  void ChooseFromFileMenu(UINT command) {
    g_openedPopup = nullptr;
    HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, RecordPopup, nullptr, ::GetCurrentThreadId());
    CTimerSteps steps({[command] {
                        if (!g_openedPopup || !::FindWindowW(u"#32768", nullptr)) return false;
                        for (int n = 0; n < ::GetMenuItemCount(g_openedPopup); ++n) {
                          CRect item;
                          if (::GetMenuItemID(g_openedPopup, n) != command ||
                              !::GetMenuItemRect(nullptr, g_openedPopup, n, &item))
                            continue;
                          CUserTestDriver::MouseMove(item.CenterPoint().x, item.CenterPoint().y);
                          CUserTestDriver::Click(item.CenterPoint().x, item.CenterPoint().y);
                          return true;
                        }
                        ADD_FAILURE() << "no item " << command << " in the File menu";
                        return true;
                      }},
                      [] { ::EndMenu(); });
    ClickBandButton(5);
    ::UnhookWindowsHookEx(hook);
    PumpApp();
    EXPECT_FALSE(steps.FellBack());
  }
};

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
  Document()->GetCanvasSettings()->SetSize(kRunW, kRunH);

  // The bin's Import Media button, its dialog answered with both files.
  auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd());
  ASSERT_NE(library, nullptr);
  auto* bin = DYNAMIC_DOWNCAST(CMediaBinWnd, library->GetPageWindow(CTabPageItem::KindMedia));
  ASSERT_NE(bin, nullptr);
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, u"\"dark.mp4\" \"light.mp4\"", TRUE);
    });
    CTestClock::Advance(1000);
    ClickOn(bin->m_btnImport);
    CUserTestDriver::PumpUntilIdle();
    EXPECT_EQ(answer.Count(), 1);
  }
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_EQ(media->GetCount(0), 2);
  ASSERT_TRUE(WaitUntil([&] { return media->GetItemAt(0)->IsReady() && media->GetItemAt(1)->IsReady(); },
                        [] { CUserTestDriver::PumpFor(20); }));

  // Both selected in the thumbnail view and dragged to the start of the timeline, end to end; the
  // dissolve dragged from the transition page onto the first clip's end, on their joint; a caption
  // over them.
  auto* editPane = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
  ASSERT_NE(editPane, nullptr);
  CTrackViewer* trackViewer = editPane->GetTrackViewer();
  ASSERT_NE(trackViewer, nullptr);
  CTimeline::GetInstance()->SetZoomLevel(40);
  PumpApp();
  CMediaBinSubWnd* thumbnails = bin->GetCurrentView();
  ASSERT_EQ(thumbnails, bin->GetThumbView());
  auto itemAt = [&](int index) {
    CPoint centre = CRect(media->GetItemAt(index)->GetThumbnailItemRect()).CenterPoint();
    centre.y -= thumbnails->GetScrollPosition();
    thumbnails->ClientToScreen(&centre);
    return centre;
  };
  CTestClock::Advance(1000);
  CUserTestDriver::MouseMove(itemAt(0).x, itemAt(0).y);
  CUserTestDriver::Click(itemAt(0).x, itemAt(0).y);
  CTestClock::Advance(1000);
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::Click(itemAt(1).x, itemAt(1).y);
  CUserTestDriver::KeyUp(VK_CONTROL);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(media->GetCount(1), 2);
  CPoint placeAt(0, CTrackViewer::RulerHeight() + Document()->GetTracksHeight() + 10);
  trackViewer->ClientToScreen(&placeAt);
  DragWithMouse(itemAt(1), placeAt);
  PumpApp();
  CTTrack* pictures = Document()->GetTrack(Document()->GetChildCount() - 1);
  ASSERT_NE(pictures, nullptr);
  ASSERT_EQ(pictures->GetChildCount(), 2);
  CTElement* dark = pictures->GetChild(0).Get();
  CTElement* light = pictures->GetChild(1).Get();
  EXPECT_EQ(dark->GetBegin().ToFrames(), 0);
  EXPECT_TRUE(IsSameTimeStamp(dark->GetEnd(), light->GetBegin()));
  // The placed clips stay selected, and a transition dropped on one of several selected clips
  // goes to each: a click on the dark clip leaves it selected alone.
  {
    trackViewer->RelayoutDocument();
    const RECT r = dark->GetClientRect();
    CPoint on((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    trackViewer->ClientToScreen(&on);
    CTestClock::Advance(1000);
    CUserTestDriver::MouseMove(on.x, on.y);
    CUserTestDriver::Click(on.x, on.y);
    CUserTestDriver::PumpUntilIdle();
    PumpApp();
  }
  EXPECT_TRUE(dark->IsSelected());
  EXPECT_FALSE(light->IsSelected());
  {
    // A dissolve of half a second over the joint: the user's default length.
    CLockedOptionsRef ref = GetAppOptions()->GetTimingOptions();
    COptionsLock lock(ref);
    static_cast<CTimingOptions*>(lock.Get())->SetTransitionDuration(0.5);
  }
  library->SelectTab(3);
  CUserTestDriver::PumpUntilIdle();
  auto* transitionPage = static_cast<CLibraryPageWnd*>(library->GetPageWindow(CTabPageItem::KindTransitions));
  ASSERT_NE(transitionPage, nullptr);
  CTransitionItemList* transitions = CTransitionItemList::GetInstance();
  int dissolve = -1;
  for (int i = 0; i < transitions->GetCount(); ++i)
    if (transitions->GetItem(i)->GetType() == MXTransitionFade) dissolve = i;
  ASSERT_GE(dissolve, 0);
  {
    // The wheel over the page brings the dissolve into view.
    CWnd* grid = transitionPage->GetInnerWnd();
    CRect gridClient;
    grid->GetClientRect(&gridClient);
    CPoint wheelAt = gridClient.CenterPoint();
    grid->ClientToScreen(&wheelAt);
    for (int i = 0; i < 20 && CRect(transitions->GetItemRect(dissolve)).bottom > gridClient.bottom; ++i) {
      CUserTestDriver::Wheel(wheelAt.x, wheelAt.y, -120);
      CUserTestDriver::PumpUntilIdle();
    }
    trackViewer->RelayoutDocument();
    const RECT r = dark->GetClientRect();
    CPoint to(r.right - (r.right - r.left) / 6, (r.top + r.bottom) / 2);
    trackViewer->ClientToScreen(&to);
    CPoint from = CRect(transitions->GetItemRect(dissolve)).CenterPoint();
    grid->ClientToScreen(&from);
    CRect inner; transitionPage->GetInnerWnd()->GetClientRect(&inner);
    CRect vc; trackViewer->GetClientRect(&vc);
    DragWithMouse(from, to);
    PumpApp();
  }
  ASSERT_NE(dark->GetTransition(1), nullptr);
  ASSERT_NE(light->GetTransition(0), nullptr);
  EXPECT_EQ(dark->GetTransition(1)->GetType(), MXTransitionFade);
  // The caption with the caption page's Add Caption button, at the playhead.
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

  // File > Save Project: a new project, so the Save As dialog asks where.
  CMontrixFrame* frame = Frame();
  frame->ShowWindow(SW_RESTORE);
  frame->SetWindowPos(nullptr, 100, 50, 1280, 860, SWP_NOZORDER);
  frame->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  CUserTestDriver::PumpUntilIdle();
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_SAVE_FILE);
      ShellDialogAnswer(dialog, WidePath("run"), TRUE);
    });
    ChooseFromFileMenu(ID_FILE_SAVE_PROJECT);
    EXPECT_EQ(answer.Count(), 1);
  }
  EXPECT_FALSE(Document()->IsModified());
  ASSERT_EQ(Document()->GetFilePath(), WidePath("run.mtxpx"));

  // File > Open Project of the saved file: a new document with the same timeline.
  CTDocument* saved = Document();
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
      ShellDialogAnswer(dialog, WidePath("run.mtxpx"), TRUE);
    });
    ChooseFromFileMenu(ID_FILE_OPEN_PROJECT);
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

  // Produce with the band's button: the wizard's MP4 on its first page, a name typed over the
  // proposed one on the second, then the progress window's Finish once the render is complete.
  bool wizardShown = false;
  {
    CTimerSteps steps(
        {[&] {
           CProduceWizard* wizard = ShownWizard();
           if (!wizard) return false;
           wizardShown = true;
           EXPECT_EQ(wizard->GetWelcomePage().GetFormatText(), CString(u"MP4"));
           ClickOn(wizard->GetNextButton());
           return true;
         },
         [&] {
           CProduceWizard* wizard = ShownWizard();
           if (!wizard || wizard->GetPageIndex() != 1 || !wizard->GetSavePage().IsWindowVisible()) return false;
           CXTPEdit& name = wizard->GetSavePage().GetNameEdit();
           ClickOn(name);
           CUserTestDriver::KeyPress(VK_HOME);
           CUserTestDriver::KeyDown(VK_SHIFT);
           CUserTestDriver::KeyPress(VK_END);
           CUserTestDriver::KeyUp(VK_SHIFT);
           CUserTestDriver::TypeText(u"run.mp4");
           ClickOn(wizard->GetNextButton());
           return true;
         }},
        [] {
          if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
        });
    ClickBandButton(14);
    EXPECT_FALSE(steps.FellBack());
  }
  EXPECT_TRUE(wizardShown);
  CDlgProduceProcess* progress = frame->GetProduceProcessDlg();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(m_app->IsProducing());
  EXPECT_FALSE(frame->IsWindowVisible()) << "the editor steps aside while it produces";
  ASSERT_TRUE(WaitUntil(
      [&] { return progress->GetState() == ProduceStateComplete || progress->GetState() == ProduceStateProduceFailed; },
      [] { CUserTestDriver::PumpUntilIdle(); }));
  progress->WaitForTasks();
  ASSERT_EQ(progress->GetState(), ProduceStateComplete);
  const ProduceSettings params = progress->GetJob().settings;
  EXPECT_EQ(params.outputPath.Right(8), CString(u"/run.mp4"));
  ClickOn(progress->GetActionButton());
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_FALSE(m_app->IsProducing());

  QELVE::IQELVideoEngine* engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
  QELVE::QELVEMediaInfo* info = engine->OpenMediaInfo(params.outputPath.GetString(), 0);
  ASSERT_NE(info, nullptr);
  CTimeStamp start, end;
  opened->GetProduceRange(start, end);
  EXPECT_GE(end.ToFrames(), 60);
  EXPECT_NEAR(info->GetDuration(), end.ToFrames() / 30.0, 0.1);
  ASSERT_NE(info->GetVideoInfo(), nullptr);
  EXPECT_EQ(info->GetVideoInfo()->GetWidth(), params.width);
  EXPECT_EQ(info->GetVideoInfo()->GetHeight(), params.height);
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
}
