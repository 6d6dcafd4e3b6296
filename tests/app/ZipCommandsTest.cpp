// Export as Zip and Import Zipped Project as a user gives them: the dialogs answered, the
// archive listed with libzip, the project opened from where it was unpacked.
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "AdvancedOptions.h"
#include "AppFixture.h"
#include "GenericOptions.h"
#include "MediaInfoManager.h"
#include "OptionAccess.h"
#include "ScriptedEditSupport.h"

namespace {

// The zip dialogs' controls.
constexpr int kZipExportPath = 10028, kZipImportPath = 10038, kZipImportFolder = 10032, kZipImportOpenAfter = 10035;

// Lists the entries in archive order. An archive that cannot be opened gives an empty list, so a
// caller's comparison fails instead of the helper. The names belong to the archive and are copied
// into strings before it is closed; zip_discard closes it without writing anything back.
std::vector<std::string> ZipEntryNames(const std::string& path) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.emplace_back(zip_get_name(archive, i, 0));
  zip_discard(archive);
  return names;
}

// The "iszip" value of a project file, -1 when there is none.
int ProjectZipFlag(const std::string& path) {
  // A missing file leaves the stream failed and the text empty, which ends in the same -1 as a
  // project without the key.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  size_t at = s.find("\"iszip\"");
  if (at == std::string::npos) return -1;
  // The 7 steps over the key with its two quotes. The first 0 or 1 after it is taken, so "iszip":
  // 1 gives 1 whatever spacing or quoting stands between.
  at = s.find_first_of("01", at + 7);
  return at == std::string::npos ? -1 : s[at] - '0';
}

// Changes the program's stored option, which the next export goes by: with 0 only media used on
// the timeline is packed, with 1 the whole bin. Call it before sending the export command.
void SetIncludeMediaBin(DWORD includeMediaBin) {
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { g.SetExportIncludeMediaBin(includeMediaBin); });
}

// Clicks the middle of a dialog's control as a user does.
void ClickDialogItem(HWND dialog, int id) {
  // GetWindowRect answers in screen coordinates, so the point clicked does not depend on where the
  // dialog stands; edges at 100 and 140 give 120.
  RECT rect{};
  ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
  CUserTestDriver::Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

}  // namespace

// The commands tested here open modal dialogs, so SendMessage returns only once those are closed.
// Each test therefore sets up its helpers first and sends the command last: CAnswerer replies to
// the file dialogs, CTimerSteps works through the program's own dialogs in the order listed. Both
// live in a block of their own, so they are gone before the next command is sent.
class ZipCommands : public AppFixture {
 protected:
  // A step filling a dialog of that title: its edits get the texts, the listed controls are
  // clicked (OK is the next step's, once the clicks have arrived).
  static std::function<bool()> Fill(const char16_t* title, std::vector<std::pair<int, CString>> texts,
                                    std::vector<int> clicks = {}) {
    // Captured by value, because the step runs later from the message loop, when the arguments of
    // Fill no longer exist. It returns false while the dialog is not up yet, so it does not count
    // as done too early.
    return [=] {
      HWND dialog = CUserTestDriver::FindDialog(title);
      if (!dialog) return false;
      for (const auto& [id, text] : texts) ::SetDlgItemTextW(dialog, id, text);
      for (int id : clicks) ClickDialogItem(dialog, id);
      return true;
    };
  }
  // A project with two pictures in its bin, one of them on the timeline, saved as trip.mtxpx.
  void StartWithTwoPictures() {
    ASSERT_TRUE(Start());
    std::filesystem::create_directories(Path("media"));
    ASSERT_TRUE(WriteSolidBmp(Path("media/used.bmp"), 16, 16, RGB(200, 0, 0)));
    ASSERT_TRUE(WriteSolidBmp(Path("media/spare.bmp"), 16, 16, RGB(0, 200, 0)));
    {
      // The folder is shown before the answer because the answer holds bare file names; quoting
      // each one selects both files in a single dialog.
      CAnswerer answer([&](HWND dialog, int) {
        ShellDialogShowFolder(dialog, WidePath("media"));
        ShellDialogAnswer(dialog, u"\"used.bmp\" \"spare.bmp\"", TRUE);
      });
      Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
    }
    ASSERT_EQ(Document()->GetMediaInfoManager()->GetCount(0), 2);
    // Only used.bmp goes on the timeline. The difference between it and spare.bmp is what the
    // tests of the media bin option measure.
    Document()->InsertDroppedFiles({WidePath("media/used.bmp")}, POINT{0, 10000});
    // Set by hand, so that the tests start from a known modified state and can tell whether an
    // export changes it.
    Document()->SetModified(1);
  }
};

TEST_F(ZipCommands, AnUntitledProjectIsSavedFirstAndCancellingTheSaveStopsTheExport) {
  StartWithTwoPictures();
  ASSERT_TRUE(Document()->IsUntitled());
  {
    CAnswerer answer([&](HWND dialog, int kind) {
      EXPECT_EQ(kind, SHELL_DIALOG_SAVE_FILE);
      // FALSE cancels the dialog although a path is given; the last check of the test makes sure
      // no project was written under that name.
      ShellDialogAnswer(dialog, WidePath("never"), FALSE);
    });
    bool exportAsked = false;
    // The step notes whether the export dialog ever appears. The flag is declared before the
    // steps, which hold a reference to it, and stays false when the command stops at the cancelled
    // save.
    CTimerSteps steps({[&] { return exportAsked = CUserTestDriver::FindDialog(u"Export Project as Zip") != nullptr; }},
                      [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
    EXPECT_EQ(answer.Count(), 1);
    EXPECT_FALSE(exportAsked);
  }
  EXPECT_TRUE(Document()->IsUntitled());
  EXPECT_TRUE(Document()->IsModified());
  EXPECT_FALSE(std::filesystem::exists(Path("never.mtxpx")));
}

TEST_F(ZipCommands, ExportPacksTheProjectWithItsMediaAndLeavesItsStateAlone) {
  StartWithTwoPictures();
  SetIncludeMediaBin(0);
  // First export: the Save As dialog names the project; only the picture in use goes along.
  {
    // The name is given without an extension; the checks below expect the project as trip.mtxpx.
    // Later exports in this test need no answerer, since the project then has a file.
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("trip"), TRUE); });
    // The second argument closes a dialog that is still open when the steps do not get through, so
    // that SendMessage can return and the checks can fail normally.
    CTimerSteps steps({Fill(u"Export Project as Zip", {{kZipExportPath, WidePath("trip.zip")}}), Press(IDOK)}, [] {
      if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
  }
  // Compared without sorting: the project comes first, then the one picture in use. spare.bmp is
  // missing because the bin option is 0.
  EXPECT_EQ(ZipEntryNames(Path("trip.zip")), (std::vector<std::string>{"trip.mtxpx", "used.bmp"}));
  // 0 and not -1: the key is present in the saved project but cleared.
  EXPECT_EQ(ProjectZipFlag(Path("trip.mtxpx")), 0) << "the component had the project written back without the flag";
  EXPECT_EQ(Document()->GetFilePath(), WidePath("trip.mtxpx"));
  CString folder;
  WithOptions<CAdvancedOptions>(COptions::SlotAdvanced, [&](CAdvancedOptions& a) { folder = a.GetExportFolder(); });
  // The export remembers the folder of the archive, without the file name.
  EXPECT_EQ(folder, CString(Utf8ToUtf16(m_folder).c_str()));

  // Changed again: an export over the archive asks first; No leaves everything as it was.
  Document()->SetModified(1);
  auto before = std::filesystem::last_write_time(Path("trip.zip"));
  // Switched on before the refused export, so an export that ran in spite of No would also show in
  // the entry count, 3 instead of 2, and not only in the file time.
  SetIncludeMediaBin(1);
  CString question;
  {
    CTimerSteps steps({Fill(u"Export Project as Zip", {{kZipExportPath, WidePath("trip.zip")}}), Press(IDOK), Press(IDNO, &question)},
                      [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
  }
  // The string is filled by the third step; left empty, it would mean that no question came up.
  EXPECT_EQ(question, CString(u"Orvane Montrix 3"));
  EXPECT_EQ(std::filesystem::last_write_time(Path("trip.zip")), before);
  EXPECT_EQ(ZipEntryNames(Path("trip.zip")).size(), 2u);
  // Yes: the whole media bin goes in, and the project stays modified under its own title.
  CString title, titleAfter;
  Frame()->GetWindowText(title);
  {
    CTimerSteps steps({Fill(u"Export Project as Zip", {{kZipExportPath, WidePath("trip.zip")}}), Press(IDOK), Press(IDYES)}, [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
  }
  std::vector<std::string> names = ZipEntryNames(Path("trip.zip"));
  // The project has to stay the first entry, so sorting begins after it; the order of the media
  // entries is left open.
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"trip.mtxpx", "spare.bmp", "used.bmp"}));
  EXPECT_TRUE(Document()->IsModified());
  EXPECT_FALSE(Document()->IsUntitled());
  Frame()->GetWindowText(titleAfter);
  EXPECT_EQ(titleAfter, title);
}

TEST_F(ZipCommands, AnArchiveThatCannotBeWrittenIsReported) {
  StartWithTwoPictures();
  // A folder stands where the archive would be written: the overwrite is agreed to, the
  // component fails, and the user is told.
  std::filesystem::create_directories(Path("trip.zip"));
  CString overwrite, failure;
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("trip"), TRUE); });
    // An existing folder raises the overwrite question just as a file does, so the failure box
    // comes only after Yes, and the steps must keep this order.
    CTimerSteps steps({Fill(u"Export Project as Zip", {{kZipExportPath, WidePath("trip.zip")}}), Press(IDOK),
                       Press(IDYES, &overwrite), Press(IDOK, &failure)},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
  }
  EXPECT_EQ(overwrite, CString(u"Orvane Montrix 3"));
  EXPECT_EQ(failure, CString(u"Orvane Montrix 3"));
  // The failed export has not removed or replaced the folder.
  EXPECT_TRUE(std::filesystem::is_directory(Path("trip.zip")));
}

TEST_F(ZipCommands, ImportUnpacksAndOpensTheProjectOnlyWhenAsked) {
  StartWithTwoPictures();
  SetIncludeMediaBin(1);
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("trip"), TRUE); });
    CTimerSteps steps({Fill(u"Export Project as Zip", {{kZipExportPath, WidePath("trip.zip")}}), Press(IDOK)}, [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
  }
  // One project and two pictures. Asserted, because both imports below unpack this archive.
  ASSERT_EQ(ZipEntryNames(Path("trip.zip")).size(), 3u);
  // With nothing left to save, opening another project has no reason to ask about the current one;
  // the steps below have no answer for such a question.
  Document()->SetModified(0);
  CTDocument* original = Document();

  // The box left cleared: unpacked, the open project stays.
  std::filesystem::create_directories(Path("first"));
  {
    CTimerSteps steps({Fill(u"Import Zipped Project File",
                            {{kZipImportPath, WidePath("trip.zip")}, {kZipImportFolder, WidePath("first")}}), Press(IDOK)},
                      [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_ZIPPED_PROJECT, 0);
  }
  EXPECT_TRUE(std::filesystem::exists(Path("first/trip.mtxpx")));
  EXPECT_TRUE(std::filesystem::exists(Path("first/spare.bmp")));
  // Compared by address: an import that opens nothing keeps the same document object.
  EXPECT_EQ(Document(), original);

  // Ticked: the project opens from the unpacked folder, its media found beside it.
  std::filesystem::create_directories(Path("second"));
  {
    CTimerSteps steps({Fill(u"Import Zipped Project File",
                            {{kZipImportPath, WidePath("trip.zip")}, {kZipImportFolder, WidePath("second")}},
                            {kZipImportOpenAfter}), Press(IDOK)},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_ZIPPED_PROJECT, 0);
  }
  ASSERT_NE(Document(), original);
  EXPECT_EQ(Document()->GetFilePath(), WidePath("second/trip.mtxpx"));
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_EQ(media->GetCount(0), 2);
  std::set<CString> paths{media->GetItemAt(0)->GetFilePath(), media->GetItemAt(1)->GetFilePath()};
  // The original pictures still exist in the media folder, so paths under second show that the
  // imported project took the unpacked copies. A set is used because the order in the bin does not
  // matter.
  EXPECT_EQ(paths, (std::set<CString>{WidePath("second/used.bmp"), WidePath("second/spare.bmp")}));
  EXPECT_TRUE(Document()->HasElementNamed(WidePath("second/used.bmp")));
  std::vector<CString> recent;
  WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { recent.push_back(g.GetRecentProjects()[0]); });
  EXPECT_EQ(recent[0], WidePath("second/trip.mtxpx"));
}

TEST_F(ZipCommands, TwoMediaFilesOfOneNameBothTravelAndTheProjectReopensWithBoth) {
  ASSERT_TRUE(Start());
  std::filesystem::create_directories(Path("a"));
  std::filesystem::create_directories(Path("b"));
  ASSERT_TRUE(WriteSolidBmp(Path("a/same.bmp"), 16, 16, RGB(200, 0, 0)));
  ASSERT_TRUE(WriteSolidBmp(Path("b/same.bmp"), 16, 16, RGB(0, 0, 200)));
  // One dialog shows one folder, so the two files of the same name need a separate import each.
  for (const char* folder : {"a", "b"}) {
    CAnswerer answer([&](HWND dialog, int) {
      ShellDialogShowFolder(dialog, WidePath(folder));
      ShellDialogAnswer(dialog, u"\"same.bmp\"", TRUE);
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_MEDIA, 0);
  }
  // Two entries: a file counts by its full path, so the second same.bmp is not dropped as a
  // duplicate of the first.
  ASSERT_EQ(Document()->GetMediaInfoManager()->GetCount(0), 2);
  // The second folder's picture on the timeline.
  Document()->InsertDroppedFiles({WidePath("b/same.bmp")}, POINT{0, 10000});
  SetIncludeMediaBin(1);
  {
    CAnswerer answer([&](HWND dialog, int) { ShellDialogAnswer(dialog, WidePath("pair"), TRUE); });
    CTimerSteps steps({Fill(u"Export Project as Zip", {{kZipExportPath, WidePath("pair.zip")}}), Press(IDOK)}, [] {});
    Frame()->SendMessage(WM_COMMAND, ID_FILE_EXPORT_AS_ZIP, 0);
  }
  std::vector<std::string> names = ZipEntryNames(Path("pair.zip"));
  std::sort(names.begin() + 1, names.end());
  // The second file of that name gets a number in the archive. "same (2).bmp" sorts first because
  // a space comes before a dot; which picture got which name is left open here.
  EXPECT_EQ(names, (std::vector<std::string>{"pair.mtxpx", "same (2).bmp", "same.bmp"}));
  // The open project still names its files by their own paths.
  EXPECT_EQ(Document()->GetMediaInfoManager()->GetItemAt(0)->GetExportName(),
            Document()->GetMediaInfoManager()->GetItemAt(0)->GetFileName());
  // The new name exists only in the archive; the clip in the open project still refers to the file
  // in folder b.
  EXPECT_TRUE(Document()->HasElementNamed(WidePath("b/same.bmp")));

  std::filesystem::create_directories(Path("unpacked"));
  {
    CTimerSteps steps({Fill(u"Import Zipped Project File",
                            {{kZipImportPath, WidePath("pair.zip")}, {kZipImportFolder, WidePath("unpacked")}},
                            {kZipImportOpenAfter}), Press(IDOK)},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_IMPORT_ZIPPED_PROJECT, 0);
  }
  ASSERT_EQ(Document()->GetFilePath(), WidePath("unpacked/pair.mtxpx"));
  CMediaInfoManager* media = Document()->GetMediaInfoManager();
  ASSERT_EQ(media->GetCount(0), 2);
  std::set<CString> paths{media->GetItemAt(0)->GetFilePath(), media->GetItemAt(1)->GetFilePath()};
  EXPECT_EQ(paths, (std::set<CString>{WidePath("unpacked/same.bmp"), WidePath("unpacked/same (2).bmp")}));
  // The clip shows the second folder's picture, whichever name it was packed under.
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string blue = bytes(Path("b/same.bmp"));
  // The comparison below finds the blue picture by its content, which works only if the two files
  // differ.
  ASSERT_NE(blue, bytes(Path("a/same.bmp")));
  const char* clipName = bytes(Path("unpacked/same.bmp")) == blue ? "unpacked/same.bmp" : "unpacked/same (2).bmp";
  // If neither unpacked file were the blue one, the choice above would fall to "same (2).bmp" and
  // this check would fail, before the clip's name is trusted to mean the right picture.
  EXPECT_EQ(bytes(Path(clipName)), blue);
  EXPECT_TRUE(Document()->HasElementNamed(WidePath(clipName)));
}
