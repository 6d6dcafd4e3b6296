// The library pane in the running editor: the media page is the bin's window, the Import Media
// button imports through its dialog (files the bin holds are skipped), and clicking the selected
// tab has the frame hide and show the page container.
#include <fstream>
#include <map>

#include "AudioRecorderWnd.h"
#include "BinMenuTexts.h"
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
#include "SkinTables.h"
#include "TextHelpers.h"
#include "support/DisplayedPixel.h"
#include "support/TestJpeg.h"
#include "support/TestPixels.h"
#include "support/TestToneDevice.h"

namespace {

// Drives the bin through real input and window messages, then checks the document's media manager,
// which holds the resulting state. The helpers follow one order: import, wait until the items are
// ready, select by name, send a command. A test calls Start() first, because the helpers reach the
// library, the bin and the document through the running frame.
class EditorLibrary : public AppFixture {
 protected:
  CLibraryWnd* Library() { return DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd()); }
  // The point is in the client coordinates of the window passed in, so a rectangle from that same
  // window can be used as it is. Pumping until idle means the click's effects are in place when
  // this returns.
  void ClickAt(CWnd* window, CPoint client) {
    // Two clicks on the same spot must not count as a double click; the toggle test clicks one tab
    // twice in a row.
    CTestClock::Advance(1000);
    window->ClientToScreen(&client);
    CUserTestDriver::Click(client.x, client.y);
    CUserTestDriver::PumpUntilIdle();
  }
  CMediaBinWnd* Bin() { return DYNAMIC_DOWNCAST(CMediaBinWnd, Library()->GetPageWindow(1)); }
  // The bin's Import Media button, its dialog answered with the names in the test's folder;
  // returns how many dialogs opened.
  int ImportWithButton(const char16_t* names) {
    // Has to be alive before the click, since the dialog opens and is answered while ClickAt is
    // still pumping. The folder is shown first because the names come without a path, each in
    // quotes and separated by spaces.
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, names, TRUE);
    });
    CRect button;
    Bin()->m_btnImport.GetClientRect(&button);
    ClickAt(&Bin()->m_btnImport, button.CenterPoint());
    return answer.Count();
  }
  // Polls the items and pumps messages between polls, so that work finishing through this thread's
  // messages can complete. An empty bin passes at once, which is why callers also check the item
  // count.
  bool AllReady() {
    return WaitUntil(
        [&] {
          CMediaInfoManager* media = Document()->GetMediaInfoManager();
          for (int i = 0; i < media->GetCount(0); ++i)
            if (!media->GetItemAt(i)->IsReady()) return false;
          return true;
        },
        [] { CUserTestDriver::PumpFor(20); });
  }
  // Compares the file name without its folder. A name the bin does not hold leaves nothing
  // selected, as the old selection is cleared first.
  void SelectOnly(const CString& fileName) {
    CMediaInfoManager* media = Document()->GetMediaInfoManager();
    media->SetAllSelected(0);
    for (int i = 0; i < media->GetCount(0); ++i)
      if (media->GetItemAt(i)->GetFileName() == fileName) media->GetItemAt(i)->SetSelected(1);
  }
  // Sends the command as an accelerator would, with 1 in the high word. SendMessage returns only
  // when the command is done, so a modal dialog runs inside this call: whatever answers it must be
  // set up beforehand.
  void ViewCommand(UINT id) {
    Bin()->GetCurrentView()->SendMessage(WM_COMMAND, MAKEWPARAM(id, 1), 0);
    PumpApp();
  }
};

std::string FileBytes(const std::string& bytes, const std::string& path) {
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the path is returned and a caller imports it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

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
  EXPECT_EQ(ImportWithButton(u"\"clip.mp4\" \"tone.wav\""), 1);
  EXPECT_EQ(media->GetCount(0), 2);
  // The dialog still opens, so a count of 1 shows that the click arrived and that it was the
  // import that left the bin at two items.
  EXPECT_EQ(ImportWithButton(u"\"clip.mp4\""), 1);  // held already: skipped
  EXPECT_EQ(media->GetCount(0), 2);
  EXPECT_TRUE(AllReady());

  // The selected tab clicked: the frame narrows the pane to the strip and hides the container.
  CTabPage* host = library->GetTabPage();
  CTabPageTitle* strip = host->GetTitle();
  // The first tab is the media page's, selected since the start. Its rectangle is in the strip's
  // client coordinates, hence the click goes through the strip.
  ClickAt(strip, host->GetItems()[0]->m_rcItem.CenterPoint());
  CRect pane1;
  library->GetWindowRect(&pane1);
  EXPECT_EQ(pane1.Width(), CWndLayoutManager::GetInstance()->GetTabPageTitleWidth());
  EXPECT_FALSE(host->GetContainer()->IsWindowVisible());
  // Clicked again: shown at the library width, the media page back.
  ClickAt(strip, host->GetItems()[0]->m_rcItem.CenterPoint());
  library->GetWindowRect(&pane1);
  // The library width depends on whether the frame is maximised, so the expected value is asked
  // for the frame's present state.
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
    // The inner scope closes the stream, so the text is on disk before the file is dropped.
    std::ofstream notes(Path("notes.txt"));
    notes << "not media";
  }
  auto u16 = [&](const char* name) { return Utf8ToUtf16(Path(name)); };
  CRect view;
  // The drop is aimed at the view inside the page. A window rectangle is already in screen
  // coordinates, which is what the driver takes.
  pane->GetCurrentView()->GetWindowRect(&view);
  CPoint at = view.CenterPoint();
  // Only files the bin takes count; a drop of nothing it takes is refused and imports nothing.
  CUserTestDriver::DropFiles(at.x, at.y, {u16("notes.txt")});
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(media->GetCount(0), 0);
  // A mixed drop is filtered file by file: of three files the text file is left out and the other
  // two arrive, so the count goes from 0 to 2.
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
  // Created before the editor starts, so that the recorder page finds the test's device when it
  // opens its meter.
  CTestToneDevice tone(m_folder, 1000);
  ASSERT_TRUE(Start());
  CTabPage* host = Library()->GetTabPage();
  auto* page = DYNAMIC_DOWNCAST(CAudioRecorderWnd, Library()->GetPageWindow(CTabPageItem::KindAudioRecorder));
  ASSERT_NE(page, nullptr);
  CTabPageItem* tab = host->FindItem(CTabPageItem::KindAudioRecorder);
  ASSERT_NE(tab, nullptr);
  // The page has to be shown before recording: the checks below expect it visible with its level
  // meter open.
  ClickAt(host->GetTitle(), tab->m_rcItem.CenterPoint());
  ASSERT_TRUE(page->IsWindowVisible());
  CAudioRecorderLibrarySubWnd* pane = page->GetSubWnd();
  ASSERT_TRUE(pane->IsMeterOpen());

  // Does what ClickAt does without its 1000 ms step, which would add a second to the recording.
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
  // 50 steps of 10 ms make 500 ms of recording. Pumping after each step lets the recorder handle
  // the sound piece by piece instead of in one jump of the clock.
  for (int t = 0; t < 500; t += 10) {
    CTestClock::Advance(10);
    CUserTestDriver::PumpUntilIdle();
  }
  // Set up before Stop is pressed, because stopping opens the dialog that asks for the file. The
  // answer is a full path, so no folder has to be shown first.
  CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("voice.wav"), TRUE); });
  press(pane->GetStopButton());
  EXPECT_EQ(answer.Count(), 1);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_EQ(media->GetCount(0), 1);
  EXPECT_TRUE(WaitUntil([&] { return media->GetItemAt(0)->IsReady(); }, [] { CUserTestDriver::PumpFor(20); }));
  EXPECT_EQ(media->GetItemAt(0)->GetType(), 2);
  EXPECT_EQ(media->GetItemAt(0)->GetFilePath(), WidePath("voice.wav"));
}

// Also checked as an X server shows the dialogs (MediaDetailsOnDisplay).
TEST_F(EditorLibrary, DetailsOfEachKindShowTheirValuesInTheirLayout) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  // Takes the two files written above as its inputs, so it must come after them.
  ASSERT_TRUE(testmedia::MuxVideoWithTone(Path("clip.mp4"), Path("tone.wav"), Path("tone.aac"), Path("sound.mp4")));
  FileBytes(TestJpegBytes(64, 48), Path("photo.jpg"));
  EXPECT_EQ(ImportWithButton(u"\"clip.mp4\" \"sound.mp4\" \"tone.wav\" \"photo.jpg\""), 1);
  ASSERT_EQ(Document()->GetMediaInfoManager()->GetCount(0), 4);
  ASSERT_TRUE(AllReady());
  // The encoded size is not fixed, so the expected text is made from the file on disk with the
  // formatter for file sizes.
  auto size = [&](const char* name) { return FormatFileSize(std::filesystem::file_size(Path(name)), true); };
  struct Row {
    UINT valueId;
    CString value;  // empty: any text ending in " kbps"
  };
  // The expected values follow from the media: half a second at 30 frames a second reads
  // 0:00:00;15, and the mono tone's 44100 samples of 16 bits make 705600 bits a second, shown cut
  // to 705 kbps. Only the rows listed are compared; tops holds positions separately, so a control
  // can be checked for place without its text.
  struct Case {
    const char* file;
    int height;  // the dialog's client height
    std::vector<Row> rows;
    std::vector<std::pair<UINT, int>> tops;  // value controls and their tops below the title band
  } cases[] = {
      {"clip.mp4",
       440,
       {{325, WidePath("clip.mp4")}, {327, u"0:00:00;15"}, {329, size("clip.mp4")}, {351, u"h264"},
        {343, u"64 pixels"}, {345, u"48 pixels"}, {349, u"30.00 fps"}, {340, u"N/A"}, {334, u"N/A"}, {336, u"N/A"},
        {338, u"N/A"}},
       {{325, 30}, {331, 90}, {351, 145}, {340, 280}, {338, 340}}},
      {"sound.mp4",
       440,
       {{351, u"h264"}, {340, u"aac"}, {334, u"48000 Hz"}, {336, u""}, {338, u"2 (stereo)"}},
       {{340, 280}, {334, 300}, {336, 320}}},
      {"tone.wav",
       310,
       {{325, WidePath("tone.wav")}, {327, u"0:00:00;15"}, {329, size("tone.wav")}, {334, u"44100 Hz"},
        {336, u"705 kbps"}, {338, u"1 (mono)"}},
       {{340, 145}, {334, 165}, {336, 185}, {338, 205}}},
      {"photo.jpg",
       265,
       {{325, WidePath("photo.jpg")}, {329, size("photo.jpg")}, {356, u"64x48"}, {358, u"24b"}},
       {{325, 30}, {329, 50}, {331, 70}, {360, 125}, {356, 145}, {358, 165}}},
  };
  const std::string shots = ProgramFolder() + "/library-shots";
  std::filesystem::create_directories(shots);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SelectOnly(CString(Utf8ToUtf16(c.file).c_str()));
    CString title;
    std::map<UINT, CString> read;
    std::map<UINT, int> tops;
    CRect client;
    // Starts true so that files without a visible video Rate row pass; only a video can turn it
    // false.
    bool rateUnderBitrate = true;
    std::vector<std::pair<const char*, bool>> pixels;
    // The step runs while the dialog's modal loop holds ViewCommand below, and returns false until
    // the dialog is there. It stores what it reads in the variables above, which are new for each
    // file and compared once the dialog has closed. The second function cancels a dialog left
    // open, so a failed step cannot block the test, and FellBack() tells that this happened.
    CTimerSteps steps({[&] {
                         HWND dialog = CUserTestDriver::FindDialog();
                         if (!dialog) return false;
                         WCHAR text[512];
                         ::GetWindowTextW(dialog, text, 512);
                         title = text;
                         ::GetClientRect(dialog, &client);
                         for (UINT id : {325u, 327u, 329u, 331u, 334u, 336u, 338u, 340u, 343u, 345u, 347u, 349u, 351u,
                                         356u, 358u, 360u}) {
                           HWND control = ::GetDlgItem(dialog, int(id));
                           // Hidden controls are left out of both maps, so a row missing from them
                           // was not shown for this kind of file.
                           if (!control || !::IsWindowVisible(control)) continue;
                           ::GetWindowTextW(control, text, 512);
                           read[id] = text;
                           CRect r;
                           ::GetWindowRect(control, &r);
                           CPoint corner = r.TopLeft();
                           ::ScreenToClient(dialog, &corner);
                           // The expected tops are counted from below the 30-pixel title band: a
                           // control at client y 60 is stored as 30.
                           tops[id] = corner.y - 30;
                         }
                         // The video's Rate row sits under Bitrate, or in its place when there is none.
                         if (tops.count(349)) rateUnderBitrate = tops[349] == (tops.count(347) ? 225 : 205);
                         // The frame, the title band, the dialog's body and the Source group's frame.
                         CUserTestDriver::SavePng(dialog, shots + "/details-" + c.file + ".png");
                         // Read while the dialog is still up; the button press that follows closes
                         // it, so it has to stay the last action of the step.
                         pixels = {
                             {"border", DisplayedPixel(dialog, 0, 100) == Argb(GetSkinColor90())},
                             {"title band", DisplayedPixel(dialog, 300, 3) == Argb(GetSkinColor91())},
                             {"body", DisplayedPixel(dialog, 6, 60) == Argb(GetSkinColorDialogBk())},
                             {"group frame", DisplayedPixel(dialog, 16, 90) == Argb(GetSkinColorGroupBoxBk())},
                         };
                         return CUserTestDriver::PressDialogButton(dialog, IDOK) != FALSE;
                       }},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    ViewCommand(ID_MEDIABIN_DETAILS);
    EXPECT_FALSE(steps.FellBack());
    EXPECT_EQ(title, CString(u"Media Details"));
    EXPECT_EQ(client.Height(), c.height);
    EXPECT_EQ(client.Width(), 480);
    for (const Row& row : c.rows) {
      SCOPED_TRACE(row.valueId);
      // Stops here if the control was not visible; the lookups below would otherwise insert an
      // empty text and compare that.
      ASSERT_TRUE(read.count(row.valueId));
      // The bit rate of the encoded sound is up to the encoder, so only the unit, the last five
      // characters, is compared.
      if (row.value.IsEmpty())
        EXPECT_EQ(read[row.valueId].Right(5), CString(u" kbps"));
      else
        EXPECT_EQ(Utf16ToUtf8(read[row.valueId].GetString()), Utf16ToUtf8(row.value.GetString()));
    }
    // A control that was not visible reads as 0 here, which fails, since every expected top is 30
    // or more.
    for (auto [id, top] : c.tops) EXPECT_EQ(tops[id], top) << id;
    EXPECT_TRUE(rateUnderBitrate);
    for (auto [what, ok] : pixels) EXPECT_TRUE(ok) << what;
  }
  // Details of two items, or of none, open nothing.
  Document()->GetMediaInfoManager()->SetAllSelected(1);
  CTimerSteps none({[] { return CUserTestDriver::FindDialog() != nullptr; }}, [] {});
  // With all four items selected the command has to return without starting a modal loop.
  ViewCommand(ID_MEDIABIN_DETAILS);
  EXPECT_EQ(CUserTestDriver::FindDialog(), nullptr);
}

TEST_F(EditorLibrary, DeletingWithAClipOnTheTimelineRemovesTheRestOnceAndUndoBringsThemBack) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  FileBytes(TestJpegBytes(64, 48), Path("photo.jpg"));
  EXPECT_EQ(ImportWithButton(u"\"clip.mp4\" \"tone.wav\" \"photo.jpg\""), 1);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_EQ(media->GetCount(0), 3);
  ASSERT_TRUE(AllReady());
  // The video on the timeline (Add to Timeline at Playhead), then everything selected and deleted.
  SelectOnly(u"clip.mp4");
  // Acts on the selection, so the video must be the only item selected at this point; the tone and
  // the photo stay unused.
  ViewCommand(ID_MEDIABIN_ADD_TO_TIMELINE);
  ASSERT_TRUE(Document()->HasElementNamed(WidePath("clip.mp4")));
  ViewCommand(ID_MEDIABIN_SELECT_ALL);
  int boxes = 0;
  CString text;
  {
    // Counts and confirms the box while the click on Delete is still being handled. The scope ends
    // the timer before the results are checked.
    CTimerSteps answer({[&] {
                          HWND box = CUserTestDriver::FindDialog();
                          if (!box) return false;
                          ++boxes;
                          return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                        }},
                       [] {
                         if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                       });
    CRect button;
    Bin()->m_btnDelete.GetClientRect(&button);
    ClickAt(&Bin()->m_btnDelete, button.CenterPoint());
    PumpApp();
  }
  EXPECT_EQ(boxes, 1);
  // Three items were selected, but the video is in use on the timeline and stays; the two unused
  // ones go.
  ASSERT_EQ(media->GetCount(0), 1);
  EXPECT_EQ(media->GetItemAt(0)->GetFileName(), CString(u"clip.mp4"));
  // One undo step brings both back.
  PressWithControl('Z');
  // From 1 back to 3 with a single Ctrl+Z, so both removals were recorded together.
  EXPECT_EQ(media->GetCount(0), 3);
  EXPECT_TRUE(media->ContainsPath(WidePath("tone.wav")));
  EXPECT_TRUE(media->ContainsPath(WidePath("photo.jpg")));
}

TEST_F(EditorLibrary, EngineMadeMediaGiveTheMenusOfTheirStates) {
  ASSERT_TRUE(Start());
  // A video with sound and a tone the engine wrote, and a ".mp4" that is no video.
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  ASSERT_TRUE(testmedia::MuxVideoWithTone(Path("clip.mp4"), Path("tone.wav"), Path("tone.aac"), Path("sound.mp4")));
  { std::ofstream(Path("broken.mp4")) << "not a video"; }
  EXPECT_EQ(ImportWithButton(u"\"sound.mp4\" \"tone.wav\""), 1);
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  std::vector<CString> failed;
  // Calls the manager directly to get the list of refused files, which the button's path does not
  // hand back to the test. The refused file is reported by its full path and adds no item.
  media->ImportFiles({WidePath("broken.mp4")}, failed, 0);
  EXPECT_EQ(failed, std::vector<CString>{WidePath("broken.mp4")});
  ASSERT_EQ(media->GetCount(0), 2);
  // Loading has to be finished before the tone is deleted, so that it counts as an imported file
  // gone missing and not as a failed import.
  ASSERT_TRUE(AllReady());
  // The tone deleted after its import: the bin finds it missing.
  std::filesystem::remove(Path("tone.wav"));
  EXPECT_TRUE(media->UpdateMissingFiles(1));
  // Builds the menu for one selected file without opening it. In the texts a tab separates the
  // label from its shortcut, and "-" stands for a separator.
  auto texts = [&](const char16_t* file) {
    SelectOnly(file);
    return BinMenuTexts(Bin()->GetCurrentView());
  };
  using L = std::vector<std::u16string>;
  // With its file missing, the item loses the entries that need the file: adding to the timeline,
  // preview, details and opening its location. Removing and sorting remain, and so does the
  // separator that followed the first group, now at the top.
  EXPECT_EQ(texts(u"tone.wav"), (L{u"-", u"Remove from Media Bin\tDelete", u"Remove media not on Timeline", u"-", u"Sort By"}));
  EXPECT_EQ(texts(u"sound.mp4"), (L{u"Add to Timeline at Playhead\tAlt+A", u"Preview\tAlt+P", u"Details...\tAlt+T", u"-",
                                    u"Remove from Media Bin\tDelete", u"Remove media not on Timeline", u"-",
                                    u"Open File Location...\tCtrl+Alt+O", u"Sort By"}));
}
