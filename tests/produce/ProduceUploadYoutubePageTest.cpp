// The upload page in the produce wizard, as a person fills it: the category list and its table,
// the checks on Produce (title first, then category), the typing limits, Shift+Tab in the title,
// and the record the job carries.
#include "ProduceUploadYoutubePage.h"
#include "ProduceTestSupport.h"
#include "ProduceWizard.h"

namespace {

// The fixture puts an upload route into m_app in SetUp, so it is there before a test body
// constructs its wizard. m_page stays null until the route's createPage runs.
class ProduceUploadYoutubePageTest : public ProduceTest {
 protected:
  void SetUp() override {
    ProduceTest::SetUp();
    CProduceUploadRoute route;
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    // Ownership goes to the caller of createPage; m_page only looks at the page.
    route.createPage = [this] {
      auto page = std::make_unique<CProduceUploadYoutubePage>();
      m_page = page.get();
      return std::unique_ptr<CProduceUploadPage>(std::move(page));
    };
    // Signs in without a window and without asking. The code given here has to come out again as
    // strCode in the job's record.
    route.signIn = [](CWnd*, CString& code) -> INT_PTR {
      code = u"code-42";
      return IDOK;
    };
    m_app.SetValue(AppProduceUploadRoute, route);
  }
  // The steps that bring the wizard to the upload page.
  std::vector<std::function<bool()>> ToUploadPage(CProduceWizard& wizard) {
    // Clicks alternate with conditions on the wizard's state, so a click is not made before the
    // page it belongs to is showing. The last condition tests m_page for null before it asks for
    // visibility, since the page may not exist yet.
    return {[&wizard] {
              ChooseItem(wizard.GetWelcomePage().GetTypeCombo(), 1);
              return true;
            },
            [&wizard] { return wizard.GetWelcomePage().GetOutputTypeId() == u"YouTube"; },
            ClickStep(wizard.GetNextButton()), [&wizard] { return wizard.GetPageIndex() == 1; },
            ClickStep(wizard.GetNextButton()),
            [this, &wizard] { return wizard.GetPageIndex() == 2 && m_page != nullptr && m_page->IsWindowVisible(); }};
  }
  // Takes the first list by value, so the caller's list is untouched and the extended copy can be
  // returned. The order counts: the steps of b rely on the upload page reached by a.
  static std::vector<std::function<bool()>> Join(std::vector<std::function<bool()>> a,
                                                 const std::vector<std::function<bool()>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Not owned. It must not be read once the wizard that received the page is gone.
  CProduceUploadYoutubePage* m_page = nullptr;
};

// Makes three attempts at Produce: with nothing filled, with a title only, and with both. The
// message texts are caught on the way and compared after the run.
TEST_F(ProduceUploadYoutubePageTest, ProduceChecksTheTitleThenTheCategoryAndFillsTheRecord) {
  CProduceWizard wizard;
  CString first, second;
  bool onlyOne = false;
  INT_PTR result = RunModal(
      wizard, Join(ToUploadPage(wizard),
                   {[&] {
                      // Entry 0 is the blank choice and is selected at first, which is what the
                      // category check later refuses. Entry 11 must be the one whose id is 22, as
                      // the record shows at the end.
                      CMXComboBox& combo = m_page->GetCategoryCombo();
                      EXPECT_EQ(combo.GetCount(), 16);
                      EXPECT_EQ(combo.GetCurSel(), 0);
                      CString text;
                      combo.GetLBText(11, text);
                      EXPECT_EQ(text, CString(u"People & Blogs"));
                      EXPECT_EQ(TextOf(wizard.GetNextButton()), CString(u"Produce"));
                      // Both faults are present at this click, so the answer shows which check
                      // comes first.
                      ClickOn(wizard.GetNextButton());  // no title, no category
                      return true;
                    },
                    Answer(u"Orvane Montrix 3", IDOK, &first),
                    [&] {
                      // The first box has been answered by now. Had the checks gone on to the
                      // category, a second box with the same caption would be open here.
                      onlyOne = CUserTestDriver::FindDialog(u"Orvane Montrix 3") == nullptr;
                      // Typed keys go to the focused control, so the focus has to be set before
                      // the typing.
                      m_page->GetTitleEdit().SetFocus();
                      CUserTestDriver::TypeText(u"Trip");
                      ClickOn(wizard.GetNextButton());
                      return true;
                    },
                    Answer(u"Orvane Montrix 3", IDOK, &second),
                    [&] {
                      // Choosing has a step of its own: the next step moves the focus, and keys
                      // still waiting would then land in the keywords.
                      ChooseItem(m_page->GetCategoryCombo(), 11);  // keys go to the focus when they are read
                      return true;
                    },
                    [&] {
                      m_page->GetKeywordsEdit().SetFocus();
                      CUserTestDriver::TypeText(u"sea, sun");
                      // Private and Twitter are clicked and Facebook is left alone, so flags
                      // swapped in the record would be noticed.
                      ClickOn(m_page->GetPrivateCheck());
                      ClickOn(m_page->GetTwitterCheck());
                      return true;
                    },
                    [&] { return m_page->GetTwitterCheck().GetCheck() == BST_CHECKED; },
                    ClickStep(wizard.GetNextButton())}));
  // Fatal on failure, since the record means little if the wizard did not finish.
  ASSERT_EQ(result, IDOK);
  EXPECT_NE(first.Find(u"A title is required."), -1);
  EXPECT_TRUE(onlyOne) << "only the title message is shown";
  EXPECT_NE(second.Find(u"Please select a category."), -1);
  ProduceJob job;
  wizard.GetProduceJob(job);
  EXPECT_EQ(job.nKind, ProduceJobFileAndUpload);
  const YoutubeUploadInfo& info = job.uploadInfo;
  EXPECT_EQ(info.strCode, CString(u"code-42"));
  EXPECT_EQ(info.strTitle, CString(u"Trip"));
  // The record holds the id and not the position: entry 11 gives 22.
  EXPECT_EQ(info.strCategoryId, CString(u"22"));
  EXPECT_EQ(info.strKeywords, CString(u"sea, sun"));
  EXPECT_EQ(info.bPrivate, 1);
  EXPECT_EQ(info.bShareFacebook, 0);
  EXPECT_EQ(info.bShareTwitter, 1);
  EXPECT_EQ(info.strFilePath, job.settings.outputPath);
}

TEST_F(ProduceUploadYoutubePageTest, TypingStopsPastTheLimitsAndShiftTabStaysInTheTitle) {
  CProduceWizard wizard;
  RunModal(wizard, Join(ToUploadPage(wizard),
                        {[&] {
                           // Starts exactly at the limit. With 90 characters "b" is still taken,
                           // which makes 91, and "c" is then refused.
                           m_page->GetTitleEdit().SetWindowText(CString(u'a', 90));
                           m_page->GetTitleEdit().SetFocus();
                           // The caret must stand at the end, because the later comparison expects
                           // the typed letter after the 90 others.
                           m_page->GetTitleEdit().SetSel(90, 90);
                           CUserTestDriver::TypeText(u"bc");  // one more is taken
                           return true;
                         },
                         [&] {
                           EXPECT_EQ(TextOf(m_page->GetTitleEdit()).GetLength(), 91);
                           EXPECT_EQ(m_page->IsTitleWithinLimit(), 0);
                           // Backspace has to work past the limit too, or a title that is too long
                           // could not be shortened from the keyboard.
                           CUserTestDriver::KeyPress(VK_BACK);
                           return true;
                         },
                         [&] {
                           EXPECT_EQ(TextOf(m_page->GetTitleEdit()).GetLength(), 90);
                           CUserTestDriver::TypeText(u"d");
                           // Shift is held around Tab and released again, so that it does not
                           // colour later keys.
                           CUserTestDriver::KeyDown(VK_SHIFT);
                           CUserTestDriver::KeyPress(VK_TAB);
                           CUserTestDriver::KeyUp(VK_SHIFT);
                           return true;
                         },
                         [&] {
                           EXPECT_EQ(TextOf(m_page->GetTitleEdit()), CString(u'a', 90) + u"d");
                           EXPECT_EQ(::GetFocus(), m_page->GetTitleEdit().m_hWnd);
                           // Set by the program (or pasted), a long text is taken and not refused.
                           m_page->GetTitleEdit().SetWindowText(CString(u't', 120));
                           EXPECT_EQ(TextOf(m_page->GetTitleEdit()).GetLength(), 120);
                           // No step presses Produce, so the run has to be ended here.
                           wizard.EndDialog(IDCANCEL);
                           return true;
                         }}));
}

// The description's limit on a hidden page (a 5000-character line is costly to draw): the page
// stops taking keys once it holds 5000 characters (the title's typing test shows the key filter).
TEST_F(ProduceUploadYoutubePageTest, TheDescriptionIsWithinItsLimitBelow5000Characters) {
  // Created straight on the owner window, with no wizard and no sign-in.
  CProduceUploadYoutubePage page;
  ASSERT_TRUE(page.CreatePage(&m_owner));
  CXTPEdit& edit = page.GetDescriptionEdit();
  edit.SetWindowText(CString(u'x', 4999));
  // The limit is strict: 4999 characters are within it and 5000 are not.
  EXPECT_EQ(page.IsDescriptionWithinLimit(), 1);
  edit.SetWindowText(CString(u'x', 5000));
  EXPECT_EQ(page.IsDescriptionWithinLimit(), 0);
  // The answer follows the present text, so shortening it after an overrun makes it valid again.
  edit.SetWindowText(u"short again");
  EXPECT_EQ(page.IsDescriptionWithinLimit(), 1);
  page.DestroyWindow();
}

// Needs no window, as the parser is static. Semicolons separate the entries and a comma stands
// between id and name; the closing semicolon adds no seventeenth pair.
TEST(ProduceUploadYoutubePageTable, CategoryTextsBecomePairs) {
  auto table = CProduceUploadYoutubePage::ParseCategoryTable(
      u"-1, ;2,Autos;23,Comedy;27,Education;24,Entertainment;1,Film;20,Games;26,Howto;10,Music;25,News;"
      u"29,Nonprofit;22,People;15,Animals;28,Tech;17,Sports;19,Travel;");
  ASSERT_EQ(table.size(), 16u);
  // The first id comes out with a space in front, while later ones such as "22" have none. Code
  // that compares ids has to allow for this.
  EXPECT_EQ(table[0].first, CString(u" -1"));
  EXPECT_EQ(table[0].second, CString(u" "));
  EXPECT_EQ(table[11].first, CString(u"22"));
  EXPECT_EQ(table[15].second, CString(u"Travel"));
  // Doubled commas before an id are skipped; a missing last name keeps the one before.
  table = CProduceUploadYoutubePage::ParseCategoryTable(u"5,Five;,,6,");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, CString(u" 5"));
  EXPECT_EQ(table[1].first, CString(u"6"));
  EXPECT_EQ(table[1].second, CString(u"Five"));
}

}  // namespace
