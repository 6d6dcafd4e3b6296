// The save page: the name keeps the format's extension, the path joins folder and name with one
// separator ('/' or '\'), moving on asks about a missing folder and an existing file, and the old
// file stays in place when the user agrees to replace it (the render replaces it when done).
#include <filesystem>

#include "DefaultFolders.h"
#include "ProduceSavePage.h"
#include "ProduceResource.h"
#include "ProduceTestSupport.h"
#include "ShellDialogs.h"

namespace {

// Opens the protected folder field to the tests, so a path can be joined from folders that do not
// exist on this machine, such as "C:\Work".
class CTestSavePage : public CProduceSavePage {
 public:
  void SetFolder(const CString& folder) { m_strFolder = folder; }
};

class ProduceSavePageTest : public ProduceTest {
 protected:
  void SetUp() override {
    ProduceTest::SetUp();
    m_out = Folder("out");
    // Must come before the first call of Page(), because the page takes its folder from the
    // options.
    WithGeneric([this](CGenericOptions& o) { o.SetOutputFolder(U16(m_out)); });
  }
  // Creates the page on first use. A test can therefore change the options first, and after
  // m_page.reset() the next call builds a new page that reads them again.
  CTestSavePage& Page() {
    if (!m_page) {
      m_page = std::make_unique<CTestSavePage>();
      EXPECT_TRUE(m_page->Create(IDD_PRODUCE_SAVE, &m_owner));
    }
    return *m_page;
  }
  void Type(const CString& name) { Page().GetNameEdit().SetWindowText(name); }
  // Validate with the message boxes answered by the steps (each waits for its box).
  bool ValidateAnswering(std::vector<std::function<bool()>> answers) {
    // Validate blocks while a message box is open, so the answers have to run from a timer that is
    // set up before the call. The second function is the way out when the steps do not get
    // through: it cancels whatever dialog is open so that Validate can return.
    CTimerSteps steps(std::move(answers), [] {
      if (HWND box = CUserTestDriver::FindDialog(nullptr)) CUserTestDriver::PressDialogButton(box, IDCANCEL);
    });
    bool valid = Page().Validate();
    // Both directions are checked: an expected question that never came leaves steps undone, and
    // one that nobody answered needs the fallback. An empty list of answers thus means that no
    // question may appear.
    EXPECT_TRUE(steps.Done()) << "a question was not asked";
    EXPECT_FALSE(steps.FellBack());
    return valid;
  }
  void TearDown() override {
    // The page writes its folder back to the options when it is destroyed, so it has to go while
    // the fixture is still up.
    m_page.reset();
    // An answerer may hold references to locals of the test that has just ended.
    ShellSetDialogAnswerer(nullptr);
    ProduceTest::TearDown();
  }
  std::string m_out;
  std::unique_ptr<CTestSavePage> m_page;
};

TEST_F(ProduceSavePageTest, TheNameTakesTheNewExtensionInPlaceOfItsOwn) {
  // selectedTo is the length of the name before its last dot, so typing replaces the base and
  // keeps the extension: "holiday.old.mp4" selects 7 + 1 + 3 = 11 characters. In "dir.x/clip" the
  // dot belongs to the folder part, so nothing is cut off and the extension is appended; '\'
  // counts as a separator in the same way.
  struct Case {
    const char16_t* typed;
    const char16_t* extension;
    const char16_t* name;
    int selectedTo;
  } cases[] = {
      {u"", u".mp4", u"Untitled.mp4", 8},
      {u"holiday.old.mov", u".mp4", u"holiday.old.mp4", 11},
      {u"noext", u".webm", u"noext.webm", 5},
      {u"dir.x/clip", u".mp4", u"dir.x/clip.mp4", 10},
      {u"dir.x\\clip", u".mp4", u"dir.x\\clip.mp4", 10},
  };
  for (const Case& c : cases) {
    Type(c.typed);
    Page().SetExtension(c.extension);
    CString shown;
    Page().GetNameEdit().GetWindowText(shown);
    EXPECT_EQ(shown, CString(c.name)) << U8(c.typed);
    // Starts at -1 so that a selection that was never filled in cannot pass for 0.
    int start = -1, end = -1;
    Page().GetNameEdit().GetSel(start, end);
    EXPECT_EQ(start, 0) << U8(c.typed);
    EXPECT_EQ(end, c.selectedTo) << U8(c.typed) << ": up to the last dot";
  }
}

TEST_F(ProduceSavePageTest, ThePathJoinsFolderAndNameWithOneSeparator) {
  // A closing '/' or '\' is kept and nothing is added; otherwise '/' is put in, even after
  // "C:\Work". An empty folder gives the bare name, without a leading separator that would point
  // to the root.
  struct Case {
    const char16_t* folder;
    const char16_t* path;
  } cases[] = {{u"/videos/", u"/videos/a.mp4"}, {u"/videos", u"/videos/a.mp4"}, {u"C:\\Work\\", u"C:\\Work\\a.mp4"},
               {u"C:\\Work", u"C:\\Work/a.mp4"}, {u"", u"a.mp4"}};
  Type(u"a");
  Page().SetExtension(u".mp4");
  for (const Case& c : cases) {
    Page().SetFolder(c.folder);
    EXPECT_EQ(Page().GetOutputPath(), CString(c.path)) << U8(c.folder);
  }
}

TEST_F(ProduceSavePageTest, ANameWithoutABaseIsRefused) {
  // The extension is set before the names are typed, so Validate meets them as the user left them.
  // With the order reversed, SetExtension would turn an empty name into "Untitled.mp4".
  Page().SetExtension(u".mp4");
  for (const char16_t* typed : {u".mp4", u".", u""}) {
    Type(typed);
    CString text;
    EXPECT_FALSE(ValidateAnswering({Answer(u"Orvane Montrix 3", IDOK, &text)})) << U8(typed);
    EXPECT_EQ(text, CString(u"Please input valid file name!"));
  }
  Type(u"a.b.c");
  // No answers are given, so a valid name in an existing folder must pass without a question.
  EXPECT_TRUE(ValidateAnswering({}));
  EXPECT_EQ(Page().GetFileName(), CString(u"a.b.mp4")) << "only the part from the last dot is replaced";
}

TEST_F(ProduceSavePageTest, AMissingFolderIsCreatedOnlyWhenTheUserAgrees) {
  Page().SetExtension(u".mp4");
  Type(u"sub\\deeper/clip");
  // The folder in question is everything up to the last separator of either kind, with that
  // separator included.
  const std::string part = m_out + "/sub\\deeper/";
  CString question;
  EXPECT_FALSE(ValidateAnswering({Answer(u"", IDNO, &question)}));
  EXPECT_EQ(question, U16("Folder:" + part + " does not exist.\r\n\r\nCreate Folder?"));
  // Looks at the upper of the two levels, so a refusal must not leave even a part of the folder
  // behind.
  EXPECT_FALSE(Exists(m_out + "/sub"));
  EXPECT_TRUE(ValidateAnswering({Answer(u"", IDYES)}));
  // Both levels are made, and the '\' works as a separator on disk. The output path checked below
  // still shows it as it was typed.
  EXPECT_TRUE(std::filesystem::is_directory(m_out + "/sub/deeper"));
  EXPECT_EQ(Page().GetOutputPath(), U16(m_out + "/sub\\deeper/clip.mp4"));
  // A file in the way: the folder cannot be made.
  WriteFile(m_out + "/blocker", "x");
  Type(u"blocker/clip");
  CString failure;
  // One call of Validate shows two boxes: Yes agrees to create the folder, then OK closes the
  // report that it could not be made, because "blocker" is a file.
  EXPECT_FALSE(ValidateAnswering({Answer(u"", IDYES), Answer(u"", IDOK, &failure)}));
  EXPECT_EQ(failure, U16("Unable to create folder: " + m_out + "/blocker/"));
}

TEST_F(ProduceSavePageTest, AnExistingFileIsKeptWhenTheUserAgreesToReplaceIt) {
  WriteFile(m_out + "/clip.mp4", "old video");
  Page().SetExtension(u".mp4");
  Type(u"clip");
  CString question;
  // No makes Validate fail, which keeps the user on the page to choose another name.
  EXPECT_FALSE(ValidateAnswering({Answer(u"Orvane Montrix 3", IDNO, &question)}));
  EXPECT_EQ(question, CString(u"A file with the same name already exists.\n\nChoose Yes to overwrite the file, and "
                              u"continue.\n\nChoose No to rename the file, or choose a new folder location."));
  EXPECT_TRUE(ValidateAnswering({Answer(u"Orvane Montrix 3", IDYES)}));
  EXPECT_EQ(ReadFile(m_out + "/clip.mp4"), "old video") << "nothing is deleted before the render";
  // A folder at the path cannot be replaced by a file.
  std::filesystem::create_directories(m_out + "/taken.mp4");
  // With the extension added, the name meets the folder "taken.mp4" that was just created.
  Type(u"taken");
  CString failure;
  // Agreeing to overwrite is not enough here: the second box reports the failure and Validate
  // returns false.
  EXPECT_FALSE(ValidateAnswering({Answer(u"Orvane Montrix 3", IDYES), Answer(u"Orvane Montrix 3", IDOK, &failure)}));
  EXPECT_EQ(failure, CString(u"The file you are trying to overwrite cannot be written."));
}

// A translated question shows the path in place of its "%s"; nothing in it is a format.
TEST_F(ProduceSavePageTest, TheTranslatedOverwriteQuestionShowsThePathAsText) {
  // Only the first "%s" is replaced by the path. The later "%n %d %s" must come through unchanged,
  // which would not hold if the translated text were used as a format string. The three prompts
  // are joined by blank lines.
  UseLanguageFile("[ProduceSavePage]\nIDS_OVERWRITE_PROMPT1=%s exists (%n %d %s)\nIDS_OVERWRITE_PROMPT2=Yes?\n"
                  "IDS_OVERWRITE_PROMPT3=No?\n");
  WriteFile(m_out + "/clip.mp4", "old");
  Page().SetExtension(u".mp4");
  Type(u"clip");
  CString question;
  EXPECT_FALSE(ValidateAnswering({Answer(u"Orvane Montrix 3", IDNO, &question)}));
  EXPECT_EQ(question, U16(m_out + "/clip.mp4 exists (%n %d %s)\n\nYes?\n\nNo?"));
}

TEST_F(ProduceSavePageTest, TheFolderComesFromTheOptionsOrTheDefaultAndGoesBackOnDestruction) {
  // Two levels are absent, so creating the last one alone would not do.
  const std::string missing = m_folder + "/made/later";
  WithGeneric([&](CGenericOptions& o) { o.SetOutputFolder(U16(missing)); });
  EXPECT_EQ(Page().GetFolder(), U16(missing));
  EXPECT_TRUE(std::filesystem::is_directory(missing)) << "a missing folder is created";
  // Destroying the page stores its folder, so this has to happen before the next SetOutputFolder,
  // which would otherwise be overwritten.
  m_page.reset();
  WriteFile(m_folder + "/file", "x");
  // "file" is a plain file, so no folder can be made below it.
  WithGeneric([&](CGenericOptions& o) { o.SetOutputFolder(U16(m_folder + "/file/below")); });
  EXPECT_EQ(Page().GetFolder(), GetDefaultOutputFolder()) << "one that cannot be made gives the default";
  // Browse: the chosen folder, shown and kept; the browser's window text is set.
  const std::string chosen = Folder("chosen");
  CString browserTitle;
  // Answers the folder browser while OnBrowse runs. It refers to locals, so it is replaced further
  // down and cleared in TearDown.
  ShellSetDialogAnswerer([&](HWND dialog, int) {
    WCHAR title[128] = {};
    ::GetWindowTextW(dialog, title, 128);
    browserTitle = title;
    ShellDialogAnswer(dialog, U16(chosen), TRUE);
  });
  Page().OnBrowse();
  EXPECT_EQ(browserTitle, CString(u"Browse For Folder"));
  EXPECT_EQ(Page().GetFolder(), U16(chosen));
  CString shown;
  Page().GetFolderEdit().GetWindowText(shown);
  EXPECT_EQ(shown, U16(chosen));
  // FALSE with no path stands for a cancelled dialog.
  ShellSetDialogAnswerer([](HWND dialog, int) { ShellDialogAnswer(dialog, nullptr, FALSE); });
  Page().OnBrowse();
  EXPECT_EQ(Page().GetFolder(), U16(chosen)) << "a cancelled browse keeps the folder";
  // The folder reaches the options only through the page's destruction, so the page goes before
  // they are read.
  m_page.reset();
  WithGeneric([&](CGenericOptions& o) { EXPECT_EQ(o.GetOutputFolder(), U16(chosen)); });
}

}  // namespace
