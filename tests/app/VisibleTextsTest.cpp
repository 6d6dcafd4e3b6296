// What the editor shows a person is words: with the frame up, every library page shown in turn,
// every menu of the program's resources and of the title band read, and every dialog and message
// box its commands open, no painted or held text is a raw resource id.
#include <cstring>
#include <filesystem>

#include "AppFixture.h"
#include "EditCommands.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "LibraryWnd.h"
#include "MediaBinSubWnd.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "OptionDlg.h"
#include "TTrack.h"
#include "TabPageItem.h"
#include "TrackViewer.h"
#include "TrackViewerCommands.h"
#include "support/TestBuild.h"
#include "support/VisibleTexts.h"

namespace {

class VisibleTexts : public AppFixture {};

BOOL CALLBACK AddMenuResource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR texts) {
  if (HMENU menu = ::LoadMenuW(module, name)) {
    reinterpret_cast<CVisibleTexts*>(texts)->AddMenu(menu);
    ::DestroyMenu(menu);
  }
  return TRUE;
}

TEST_F(VisibleTexts, EveryPaneAndMenuOfTheEditorShowsWordsOnly) {
  CVisibleTexts texts;
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  auto* library = dynamic_cast<CLibraryWnd*>(frame->GetLibraryWnd());
  ASSERT_NE(library, nullptr);
  for (int tab = 0; tab < 6; ++tab) {
    library->SelectTab(tab);
    CUserTestDriver::PumpUntilIdle();
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CUserTestDriver::PumpUntilIdle();
    texts.AddWindowTexts(frame->m_hWnd);
  }
  ::EnumResourceNamesW(nullptr, RT_MENU, AddMenuResource, reinterpret_cast<LONG_PTR>(&texts));
  // The title band's menus as the frame shows them, with the texts it gives their items.
  for (CMenu* menu : {&frame->GetFileMenu(), &frame->GetEditMenu(), &frame->GetToolsMenu(), &frame->GetHelpMenu(),
                      &frame->GetDisplayScaleMenu()})
    texts.AddMenu(menu->GetSafeHmenu());
  EXPECT_GT(texts.Count(), 40u);
  EXPECT_TRUE(texts.Seen(u"Transitions"));
  EXPECT_TRUE(texts.Seen(u"Your Media Bin is Empty."));
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

// Closes a dialog as its Cancel or OK button does; a dialog of the program's own without either
// ends through its class, whose modal loop a bare ::EndDialog would not stop.
void CloseDialog(HWND box) {
  if (CUserTestDriver::PressDialogButton(box, IDCANCEL) || CUserTestDriver::PressDialogButton(box, IDOK)) return;
  if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(box)))
    dialog->EndDialog(IDCANCEL);
  else
    ::EndDialog(box, IDCANCEL);
}

// Runs `open`, which shows a modal dialog or message box; collects the texts of what it shows
// (and of the pages `inside` shows in it), then cancels it. Answers its title, empty when nothing
// was shown.
CString SeeDialog(CVisibleTexts& texts, const std::function<void()>& open,
                  const std::function<void(HWND)>& inside = {}) {
  CString title;
  CTimerSteps steps({[&] {
                      HWND box = CUserTestDriver::FindDialog();
                      if (!box || !::IsWindowVisible(box)) return false;
                      ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                      texts.AddWindowTexts(box);
                      if (inside) inside(box);
                      WCHAR text[256] = {};
                      ::GetWindowTextW(box, text, 256);
                      title = text[0] ? CString(text) : CString(u"(untitled)");
                      CloseDialog(box);
                      return true;
                    }},
                    [] {
                      if (HWND box = CUserTestDriver::FindDialog()) CloseDialog(box);
                    });
  open();
  CUserTestDriver::PumpUntilIdle();
  return title;
}

TEST_F(VisibleTexts, EveryDialogAndMessageBoxOfTheEditorShowsWordsOnly) {
  CVisibleTexts texts;
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  CTDocument* document = Document();
  auto command = [&](UINT id) { return [frame, id] { frame->SendMessage(WM_COMMAND, id, 0); }; };
  auto see = [&](const char* what, const std::function<void()>& open, const std::function<void(HWND)>& inside = {}) {
    EXPECT_FALSE(SeeDialog(texts, open, inside).IsEmpty()) << what << " showed nothing";
  };
  // Producing an empty timeline is refused with a box.
  see("produce with nothing to produce", command(ID_FILE_PRODUCE));

  // A clip and a picture in the bin and on the timeline, a sound in the bin only.
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 30, [](int, uint8_t* bgra, int w, int h) {
    std::memset(bgra, 90, size_t(w) * size_t(h) * 4);
  }));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 1.0, 440.0, 0.3));
  std::filesystem::copy_file(TestProgramDir() + "/theme/Dark/100/Transitions/Trans_From.png", Path("photo.png"));
  std::vector<CString> placed{WidePath("clip.mp4"), WidePath("photo.png")};
  std::vector<CString> files{WidePath("clip.mp4"), WidePath("tone.wav"), WidePath("photo.png")};
  ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
  Document()->InsertDroppedFiles(placed, POINT{0, 100000});
  PumpApp();
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (media->GetCount(0) != 3) return false;
        for (int i = 0; i < 3; ++i)
          if (!media->GetItemAt(i)->IsReady()) return false;
        return true;
      },
      [] { CUserTestDriver::PumpFor(20); }));

  see("options", command(ID_TOOLS_OPTIONS), [&](HWND box) {
    auto* dialog = dynamic_cast<COptionDlg*>(CWnd::FromHandlePermanent(box));
    ASSERT_NE(dialog, nullptr);
    for (int page : {COptionDlg::PageDuration, COptionDlg::PageAdvanced, COptionDlg::PageDisplayArea,
                     COptionDlg::PageWatermark}) {
      dialog->ShowPage(page);
      dialog->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      texts.AddWindowTexts(box);
    }
  });
  see("about", command(ID_HELP_ABOUT));
  see("project display area", command(10014));
  // The details of each kind of media have a dialog of their own.
  auto* bin = DYNAMIC_DOWNCAST(CMediaBinWnd, dynamic_cast<CLibraryWnd*>(frame->GetLibraryWnd())
                                                 ->GetPageWindow(CTabPageItem::KindMedia));
  ASSERT_NE(bin, nullptr);
  for (int i = 0; i < 3; ++i)
    see("media details", [&] {
      media->SetAllSelected(0);
      media->GetItemAt(i)->SetSelected(1);
      bin->GetCurrentView()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MEDIABIN_DETAILS, 1), 0);
    });
  // The clip on the timeline stays in the bin, with a box that says why.
  see("removing media in use", command(ID_EDIT_REMOVE_ALL_FROM_BIN));
  // The timeline's menus as a right click on the picture builds them, and its own dialogs: the
  // track's name and the picture's duration.
  auto* edit = dynamic_cast<CEditWnd*>(frame->GetEditWnd());
  ASSERT_NE(edit, nullptr);
  CTrackViewer* viewer = edit->GetTrackViewer();
  viewer->RelayoutDocument();
  CTElement* picture = nullptr;
  for (int32_t t = 0; t < Document()->GetChildCount(); ++t)
    for (int32_t i = 0; i < Document()->GetTrack(t)->GetChildCount(); ++i)
      if (CTElement* e = Document()->GetTrack(t)->GetChild(i).Get(); e->IsType(u"IMAGE")) picture = e;
  ASSERT_NE(picture, nullptr);
  const RECT at = picture->GetRect();
  viewer->SetMenuTarget(picture, POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2});
  CMenu trackMenu, elementMenu;
  ASSERT_TRUE(viewer->BuildTrackMenu(trackMenu, FALSE));
  ASSERT_TRUE(viewer->BuildElementMenu(elementMenu));
  texts.AddMenu(trackMenu.m_hMenu);
  texts.AddMenu(elementMenu.m_hMenu);
  for (UINT id : {(UINT)ID_TRACK_RENAME, (UINT)ID_ELEMENT_EDIT_DURATION})
    see("a timeline dialog", [&] {
      document->SelectAllElements(0);
      picture->SetSelected(1);
      viewer->SendMessage(WM_COMMAND, id, 0);
    });
  see("the question before a new project", command(ID_FILE_NEW_PROJECT));
  {
    // The untitled project is saved where the save dialog says before the export's own dialog.
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, u"texts.mtxpx", TRUE);
    });
    see("export as zip", command(ID_FILE_EXPORT_AS_ZIP));
  }
  see("import a zipped project", command(ID_FILE_IMPORT_ZIPPED_PROJECT));
  // A file it cannot read is refused with a box.
  WriteFileBytes(Path("notes.xyz"), "not a medium");
  see("importing a file of no known kind", [&] { m_app->ImportMediaFiles({WidePath("notes.xyz")}, 0, FALSE); });
  // The file dialogs with the kinds of file they offer.
  for (UINT id : {ID_FILE_OPEN_PROJECT, ID_FILE_SAVE_PROJECT_AS, ID_FILE_IMPORT_MEDIA}) see("a file dialog", command(id));
  for (const char16_t* words : {u"About", u"Media Details", u"Image Info", u"Project Display Area Settings",
                                u"Duration Setting", u"Export Project as Zip", u"Files of &type:", u"unsupported file type"})
    EXPECT_TRUE(texts.Seen(words)) << Utf16ToUtf8(words);
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

}  // namespace
