// The library pane in the running editor: the media page is the bin's window, the Import Media
// button imports through its dialog (files the bin holds are skipped), and clicking the selected
// tab has the frame hide and show the page container.
#include <fstream>

#include "AudioRecorderWnd.h"
#include "EngineMediaWriter.h"
#include "ShellDialogs.h"
#include "LibraryWnd.h"
#include "MediaBinSubWnd.h"
#include "MediaBinWnd.h"
#include "MediaDetailsDialog.h"
#include "MediaInfoManager.h"
#include "TabPage.h"
#include "TabPageItem.h"
#include "TabPageItemContainerWnd.h"
#include "TabPageTitle.h"
#include "app/AppFixture.h"
#include "support/TestToneDevice.h"

namespace {

class EditorLibrary : public AppFixture {
 protected:
  CLibraryWnd* Library() { return DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd()); }
  void ClickAt(CWnd* window, CPoint client) {
    CTestClock::Advance(1000);
    window->ClientToScreen(&client);
    CUserTestDriver::Click(client.x, client.y);
    CUserTestDriver::PumpUntilIdle();
  }
};

}  // namespace

TEST_F(EditorLibrary, ImportButtonAndContainerToggle) {
  ASSERT_TRUE(Start());
  CLibraryWnd* library = Library();
  ASSERT_NE(library, nullptr);
  auto* pane = DYNAMIC_DOWNCAST(CMediaBinWnd, library->GetPageWindow(1));
  ASSERT_NE(pane, nullptr);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  EXPECT_EQ(media->GetBinWindow(), pane->m_hWnd);
  EXPECT_TRUE(pane->IsWindowVisible());

  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  auto import = [&](const char16_t* names) {
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, names, TRUE);
    });
    CRect button;
    pane->m_btnImport.GetClientRect(&button);
    ClickAt(&pane->m_btnImport, button.CenterPoint());
    return answer.Count();
  };
  EXPECT_EQ(import(u"\"clip.mp4\" \"tone.wav\""), 1);
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_EQ(import(u"\"clip.mp4\""), 1);  // held already: skipped
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_TRUE(WaitUntil(
      [&] { return media->GetItemAt(0)->IsReady() && media->GetItemAt(1)->IsReady(); },
      [] { CUserTestDriver::PumpFor(20); }));

  // Details of the video (no sound) and of the tone, read off the dialog and closed with OK.
  auto details = [&](int type, std::vector<std::pair<UINT, CString>> expected) {
    media->SetAllSelected(0);
    for (int i = 0; i < media->GetCount(0); ++i)
      if (media->GetItemAt(i)->GetType() == type) media->GetItemAt(i)->SetSelected(1);
    std::vector<std::pair<UINT, CString>> read;
    CString title;
    CTimerSteps steps({[&] {
                         HWND dialog = CUserTestDriver::FindDialog();
                         if (!dialog) return false;
                         WCHAR text[512];
                         ::GetWindowTextW(dialog, text, 512);
                         title = text;
                         for (auto& [id, value] : expected) {
                           ::GetDlgItemTextW(dialog, id, text, 512);
                           read.push_back({id, CString(text)});
                         }
                         return CUserTestDriver::PressDialogButton(dialog, IDOK) != FALSE;
                       }},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    pane->GetCurrentView()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MEDIABIN_DETAILS, 1), 0);
    EXPECT_EQ(title, CString(u"Media Details"));
    EXPECT_EQ(read, expected);
  };
  details(1, {{325, WidePath("clip.mp4")}, {327, u"0:00:00;15"}, {343, u"64 pixels"}, {345, u"48 pixels"},
              {349, u"30.00 fps"}, {340, u"N/A"}, {334, u"N/A"}, {336, u"N/A"}, {338, u"N/A"}});
  details(2, {{325, WidePath("tone.wav")}, {327, u"0:00:00;15"}, {334, u"44100 Hz"}, {338, u"1 (mono)"}});

  // The selected tab clicked: the frame narrows the pane to the strip and hides the container.
  CTabPage* host = library->GetTabPage();
  CTabPageTitle* strip = host->GetTitle();
  ClickAt(strip, host->GetItems()[0]->m_rcItem.CenterPoint());
  CRect pane1;
  library->GetWindowRect(&pane1);
  EXPECT_EQ(pane1.Width(), CWndLayoutManager::GetInstance()->GetTabPageTitleWidth());
  EXPECT_FALSE(host->GetContainer()->IsWindowVisible());
  // Clicked again: shown at the library width, the media page back.
  ClickAt(strip, host->GetItems()[0]->m_rcItem.CenterPoint());
  library->GetWindowRect(&pane1);
  EXPECT_EQ(pane1.Width(), CWndLayoutManager::GetInstance()->GetLibraryWidth(Frame()->IsZoomed()));
  EXPECT_TRUE(host->GetContainer()->IsWindowVisible());
  EXPECT_TRUE(pane->IsWindowVisible());
}

TEST_F(EditorLibrary, FilesDroppedFromTheFileManagerOnTheBinAreImported) {
  ASSERT_TRUE(Start());
  auto* pane = DYNAMIC_DOWNCAST(CMediaBinWnd, Library()->GetPageWindow(1));
  ASSERT_NE(pane, nullptr);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  {
    std::ofstream notes(Path("notes.txt"));
    notes << "not media";
  }
  auto u16 = [&](const char* name) { return Utf8ToUtf16(Path(name)); };
  CRect view;
  pane->GetCurrentView()->GetWindowRect(&view);
  CPoint at = view.CenterPoint();
  // Only files the bin takes count; a drop of nothing it takes is refused and imports nothing.
  CUserTestDriver::DropFiles(at.x, at.y, {u16("notes.txt")});
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(media->GetCount(0), 0);
  CUserTestDriver::DropFiles(at.x, at.y, {u16("clip.mp4"), u16("notes.txt"), u16("tone.wav")});
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(media->GetCount(0), 2);
  CUserTestDriver::DropFiles(at.x, at.y, {u16("clip.mp4")});  // held already
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_TRUE(WaitUntil([&] { return media->GetItemAt(0)->IsReady() && media->GetItemAt(1)->IsReady(); },
                        [] { CUserTestDriver::PumpFor(20); }));
}

TEST_F(EditorLibrary, AVoiceOverRecordedOnTheAudioRecorderPageLandsInTheBin) {
  CTestToneDevice tone(m_folder, 1000);
  ASSERT_TRUE(Start());
  CTabPage* host = Library()->GetTabPage();
  auto* page = DYNAMIC_DOWNCAST(CAudioRecorderWnd, Library()->GetPageWindow(CTabPageItem::KindAudioRecorder));
  ASSERT_NE(page, nullptr);
  CTabPageItem* tab = host->FindItem(CTabPageItem::KindAudioRecorder);
  ASSERT_NE(tab, nullptr);
  ClickAt(host->GetTitle(), tab->m_rcItem.CenterPoint());
  ASSERT_TRUE(page->IsWindowVisible());
  CAudioRecorderLibrarySubWnd* pane = page->GetSubWnd();
  ASSERT_TRUE(pane->IsMeterOpen());

  auto press = [](CWnd& button) {
    CRect r;
    button.GetClientRect(&r);
    CPoint p = r.CenterPoint();
    button.ClientToScreen(&p);
    CUserTestDriver::Click(p.x, p.y);  // the test clock stays: it times the recording
    CUserTestDriver::PumpUntilIdle();
  };
  press(pane->GetStartButton());
  ASSERT_TRUE(pane->IsRecording());
  for (int t = 0; t < 500; t += 10) {
    CTestClock::Advance(10);
    CUserTestDriver::PumpUntilIdle();
  }
  CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("voice.wav"), TRUE); });
  press(pane->GetStopButton());
  EXPECT_EQ(answer.Count(), 1);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_EQ(media->GetCount(0), 1);
  EXPECT_TRUE(WaitUntil([&] { return media->GetItemAt(0)->IsReady(); }, [] { CUserTestDriver::PumpFor(20); }));
  EXPECT_EQ(media->GetItemAt(0)->GetType(), 2);
  EXPECT_EQ(media->GetItemAt(0)->GetFilePath(), WidePath("voice.wav"));
}
