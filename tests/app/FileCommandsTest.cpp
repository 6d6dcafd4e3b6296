// The file commands as a user gives them: Ctrl+S on a new project with the Save As dialog
// answered, Save into a folder that cannot be written, Ctrl+O of a damaged file, the recent list,
// New with its save question, and Import media with its dialog.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "AdvancedOptions.h"
#include "AppFixture.h"
#include "EngineMediaWriter.h"
#include "GenericOptions.h"
#include "LibraryWnd.h"
#include "MediaBinThumView.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "OptionAccess.h"
#include "ShellDialogs.h"
#include "Shlwapi.h"
#include "SkinTables.h"
#include "UndoManager.h"

namespace {

std::vector<CString> RecentProjects() {
  std::vector<CString> list;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) {
    for (INT_PTR i = 0; i < g.GetRecentProjects().GetSize(); ++i) list.push_back(g.GetRecentProjects()[i]);
  });
  return list;
}

}  // namespace

class FileCommands : public AppFixture {};

TEST_F(FileCommands, ControlSSavesANewProjectWhereTheSaveAsDialogSays) {
  ASSERT_TRUE(Start());
  CTDocument* document = Document();
  document->SetModified(1);
  CAnswerer answer([&](HWND dialog, int kind) {
    EXPECT_EQ(kind, SHELL_DIALOG_SAVE_FILE);
    ShellDialogAnswer(dialog, WidePath("first"), TRUE);  // typed without its extension
  });
  PressWithControl('S');
  EXPECT_EQ(answer.Count(), 1);
  EXPECT_TRUE(access(Path("first.mtxpx").c_str(), F_OK) == 0);
  EXPECT_FALSE(document->IsModified());
  EXPECT_FALSE(document->IsUntitled());
  EXPECT_EQ(document->GetFilePath(), WidePath("first.mtxpx"));
  EXPECT_EQ(RecentProjects(), (std::vector<CString>{WidePath("first.mtxpx")}));
  CString title;
  Frame()->GetWindowText(title);
  EXPECT_NE(title.Find(u"first"), -1);
  // Saved once, Ctrl+S asks no more.
  document->SetModified(1);
  PressWithControl('S');
  EXPECT_EQ(answer.Count(), 1);
  EXPECT_FALSE(document->IsModified());
}

TEST_F(FileCommands, AFailedSaveIsReportedAndChangesNothing) {
  ASSERT_TRUE(Start());
  CTDocument* document = Document();
  std::filesystem::create_directories(Path("folder"));
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("folder/kept.mtxpx"), TRUE); });
    PressWithControl('S');
  }
  ASSERT_EQ(document->GetFilePath(), WidePath("folder/kept.mtxpx"));
  ASSERT_TRUE(m_app->AutoSave(TRUE));
  CString copy = m_app->GetAutoSaveFilePath();
  ASSERT_FALSE(copy.IsEmpty());
  // The folder goes away under the project (a file of its name takes its place), so nothing can
  // be written there whoever runs the test.
  std::filesystem::remove_all(Path("folder"));
  std::ofstream(Path("folder")) << "in the way";
  document->SetModified(1);
  CString boxTitle;
  {
    CTimerSteps steps({Press(IDOK, &boxTitle)}, [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_PROJECT, 0);
  }
  EXPECT_EQ(boxTitle, CString(u"Orvane Montrix 3"));
  EXPECT_TRUE(document->IsModified());
  EXPECT_TRUE(::PathFileExistsW(copy));
  EXPECT_EQ(document->GetFilePath(), WidePath("folder/kept.mtxpx"));
  // Closing asks; Yes tries to save, fails, and the window stays.
  {
    CTimerSteps steps({Press(IDYES), Press(IDOK)}, [] {});
    Frame()->SendMessage(WM_CLOSE);
  }
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(::IsWindow(Frame()->m_hWnd));
  document->SetModified(0);
}

TEST_F(FileCommands, ControlOOfADamagedFileKeepsTheOpenProject) {
  ASSERT_TRUE(Start());
  std::ofstream(Path("damaged.mtxpx")) << "{ \"appclient\": [1, 2";
  CTDocument* before = Document();
  CString boxTitle;
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
      ShellDialogAnswer(dialog, WidePath("damaged.mtxpx"), TRUE);
    });
    CTimerSteps steps({Press(IDOK, &boxTitle)}, [] {});
    PressWithControl('O');
  }
  EXPECT_EQ(boxTitle, CString(u"Orvane Montrix 3"));
  EXPECT_EQ(Document(), before);
  EXPECT_TRUE(RecentProjects().empty());
}

TEST_F(FileCommands, OpenRecentNewAndTheirQuestions) {
  ASSERT_TRUE(Start());
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("one.mtxpx"), TRUE); });
    PressWithControl('S');
  }
  // New asks about a modified project; Cancel keeps it and its undo history (two tracks
  // inserted, one of them undone).
  CTDocument* one = Document();
  one->InsertTrack(1, 0);
  one->InsertTrack(1, 0);
  PumpApp();
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  const int32_t undoSteps = CUndoManager::GetInstance()->GetUndoCount();
  ASSERT_GT(undoSteps, 0);
  ASSERT_EQ(CUndoManager::GetInstance()->GetRedoCount(), 1);
  one->SetModified(1);
  {
    CTimerSteps steps({Press(IDCANCEL)}, [] {});
    PressWithControl('N');
  }
  EXPECT_EQ(Document(), one);
  EXPECT_EQ(CUndoManager::GetInstance()->GetUndoCount(), undoSteps);
  EXPECT_EQ(CUndoManager::GetInstance()->GetRedoCount(), 1);
  // No: a new, untitled project without undo history, nothing to undo or redo.
  {
    CTimerSteps steps({Press(IDNO)}, [] {});
    PressWithControl('N');
  }
  ASSERT_NE(Document(), one);
  EXPECT_TRUE(Document()->IsUntitled());
  EXPECT_EQ(CUndoManager::GetInstance()->GetUndoCount(), 0);
  EXPECT_EQ(CUndoManager::GetInstance()->GetRedoCount(), 0);
  // The recent entry opens the project again through the load thread and its dialog.
  Frame()->SendMessage(WM_COMMAND, ID_FILE_RECENT_FIRST, 0);
  EXPECT_EQ(Document()->GetFilePath(), WidePath("one.mtxpx"));
  EXPECT_EQ(m_app->m_pauses, (std::vector<DWORD>{1000, 1000, 100}));  // start-up, then the load thread
  CMenu& recent = Frame()->GetRecentProjectsMenu();
  ASSERT_EQ(recent.GetMenuItemCount(), 1u);
  WCHAR text[64] = {};
  recent.GetMenuString(ID_FILE_RECENT_FIRST, text, 64, MF_BYCOMMAND);
  EXPECT_EQ(CString(text), CString(u"one.mtxpx"));
  // A recent file that went: its message, and the entry stays.
  std::filesystem::remove(Path("one.mtxpx"));
  CString boxTitle;
  {
    CTimerSteps steps({Press(IDOK, &boxTitle)}, [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_RECENT_FIRST, 0);
  }
  EXPECT_EQ(boxTitle, CString(u"Orvane Montrix 3"));
  EXPECT_EQ(RecentProjects().size(), 1u);
}

TEST_F(FileCommands, ImportMediaTakesTheDialogsFilesOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), 0.5, 440, 0.3));
  std::ofstream(Path("notes.txt")) << "no media";
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_OPEN_FILE);
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, u"\"clip.mp4\" \"tone.wav\"", TRUE);
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
  }
  EXPECT_EQ(media->GetCount(0), 2);
  CString folder;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { folder = a.GetImportMediaFolder(); });
  EXPECT_EQ(folder, CString(Utf8ToUtf16(m_folder).c_str()));
  // The same files again: nothing new, nothing asked.
  {
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, u"\"clip.mp4\"", TRUE);
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
  }
  EXPECT_EQ(media->GetCount(0), 2);
}

// A refused import leaves the way in as it was: the next good file shows in the bin, in a new
// project and in one that was opened (whose bin window came over from the project before).
TEST_F(FileCommands, AGoodImportAfterARefusedOneShowsInTheBinOfEveryProject) {
  ASSERT_TRUE(Start());
  for (const char* name : {"first.mp4", "second.mp4"})
    ASSERT_TRUE(testmedia::WriteVideo(Path(name), 64, 48, 15, testmedia::HalvesPainter(40, 200)));
  std::ofstream(Path("refused.mp4")) << "not a video";
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("empty.mtxpx"), TRUE); });
    PressWithControl('S');
  }
  auto import = [&](const char* name) {
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, CString(Utf8ToUtf16(m_folder).c_str()));
      ShellDialogAnswer(dialog, CString(u"\"") + Utf8ToUtf16(name).c_str() + u"\"", TRUE);
    });
    CString boxTitle;
    CTimerSteps steps({Press(IDOK, &boxTitle)}, [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
    CUserTestDriver::PumpUntilIdle();
    return boxTitle;
  };
  struct Case {
    const char* name;
    bool opened;
  } cases[] = {{"new", false}, {"opened", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.opened) {
      CTimerSteps steps({Press(IDNO)}, [] {});  // the new project's import is not kept
      Frame()->SendMessage(WM_COMMAND, ID_FILE_RECENT_FIRST, 0);
      ASSERT_EQ(Document()->GetFilePath(), WidePath("empty.mtxpx"));
    }
    CMediaInfoManager* media = Document()->GetMediaInfoManager();
    ASSERT_EQ(media->GetCount(0), 0);
    EXPECT_EQ(import("refused.mp4"), CString(u"Orvane Montrix 3"));
    EXPECT_EQ(media->GetCount(0), 0);
    EXPECT_EQ(import(c.opened ? "second.mp4" : "first.mp4"), CString());  // no message this time
    ASSERT_EQ(media->GetCount(0), 1);
    auto* library = DYNAMIC_DOWNCAST(CLibraryWnd, Frame()->GetLibraryWnd());
    auto* bin = library ? DYNAMIC_DOWNCAST(CMediaBinWnd, library->GetPageWindow(1)) : nullptr;
    ASSERT_NE(bin, nullptr);
    CMediaBinThumView* view = bin->GetThumbView();
    EXPECT_FALSE(view->GetEmptyButton().IsWindowVisible());
    const CRect cell = media->GetItemAt(0)->GetThumbnailItemRect();
    ASSERT_FALSE(cell.IsRectEmpty());
    const COLORREF pane = GetSkinColorLibraryPaneBk();
    const DWORD shown = CUserTestDriver::Pixel(view->m_hWnd, cell.CenterPoint().x, cell.CenterPoint().y);
    EXPECT_NE(shown & 0xFFFFFF, (DWORD(GetRValue(pane)) << 16) | (DWORD(GetGValue(pane)) << 8) | GetBValue(pane));
  }
}
