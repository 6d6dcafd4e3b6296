// The produce wizard as a person uses it: the pages in turn with Back and Next, the file road ending
// on the save page, the upload road through the sign-in, Enter and Escape, the welcome page
// matching the saved values, and the job built from the current values.
#include "DualRegKey.h"
#include "ProduceResource.h"
#include "ProduceServices.h"
#include "ProduceTestSupport.h"
#include "ProduceWizard.h"

namespace {

// A stand-in for the upload page: accepts once it was given a code.
class CTestUploadPage : public CProduceUploadPage {
 public:
  // Borrows the save page's dialog template, so the tests need no template of their own.
  // CreatePage must name the same one.
  CTestUploadPage() : CProduceUploadPage(IDD_PRODUCE_SAVE) {}
  BOOL CreatePage(CWnd* pWizard) override { return Create(IDD_PRODUCE_SAVE, pWizard); }
  // Counts its calls, so a test can tell how often the wizard asked. Without a code from the
  // sign-in it refuses, and Produce cannot finish.
  bool Validate() override {
    ++validations;
    return !code.IsEmpty();
  }
  // The path given here differs from the output path on purpose of comparison: if the job carries
  // the output path, the wizard has put its own path over the page's.
  YoutubeUploadInfo GetUploadInfo() const override {
    YoutubeUploadInfo info;
    info.strCode = code;
    info.strTitle = u"A title";
    info.strFilePath = u"/elsewhere";
    return info;
  }
  // The wizard passes the sign-in's code in through here. The tests wait for the code to arrive
  // before they go on.
  void SetSignInCode(const CString& text) override { code = text; }
  CString code;
  int validations = 0;
};

// Adds two things to the common fixture: raw values written to the settings key, and an upload
// route whose sign-in is scripted and records when it was called.
class ProduceWizardTest : public ProduceTest {
 protected:
  // Writes to the registry past the options object, as text even for numbers. The tests call
  // ReopenStore afterwards so that the options read the new values.
  void StoreText(const char16_t* name, const char16_t* value) {
    CDualRegKey key;
    key.Open(HKEY_CURRENT_USER, kProduceTestKey);
    key.SetString(name, value);
  }
  // The route of the upload type, with sign-in answers taken in turn.
  void UseUploadRoute(std::vector<INT_PTR> answers) {
    // Kept in the fixture and not in the lambda, because the route is used later, while the wizard
    // runs, and the answers are used up one by one.
    m_answers = std::move(answers);
    CProduceUploadRoute route;
    route.createPage = [this] {
      auto page = std::make_unique<CTestUploadPage>();
      // Has to come before the move below, which leaves the local pointer empty.
      m_page = page.get();
      return std::unique_ptr<CProduceUploadPage>(std::move(page));
    };
    // Notes the state at the moment of the call. Once the wizard has ended, its page index and the
    // page's visibility could no longer be asked for.
    route.signIn = [this](CWnd* owner, CString& code) -> INT_PTR {
      // A null owner or another kind of window gives null here, and the index is then recorded as
      // -1.
      auto* wizard = dynamic_cast<CProduceWizard*>(owner);
      m_pageAtSignIn = wizard != nullptr ? wizard->GetPageIndex() : -1;
      m_uploadShownAtSignIn = m_page != nullptr && m_page->IsWindowVisible();
      // When the answers have run out the sign-in is cancelled, so an unexpected extra call cannot
      // pass as a success.
      INT_PTR answer = m_answers.empty() ? IDCANCEL : m_answers.front();
      if (!m_answers.empty()) m_answers.erase(m_answers.begin());
      // The code is filled in only on IDOK; a cancelled sign-in leaves the caller's string as it
      // was.
      if (answer == IDOK) code = u"code-42";
      return answer;
    };
    m_app.SetValue(AppProduceUploadRoute, route);
  }
  std::vector<INT_PTR> m_answers;
  // Not owned, and null until the route has made the page. The wizard that took the page must
  // still be alive when this is read.
  CTestUploadPage* m_page = nullptr;
  // Stays -1 if the sign-in did not run, so a test that expects 2 also proves that it was called.
  int m_pageAtSignIn = -1;
  bool m_uploadShownAtSignIn = false;
};

// Nothing is stored beforehand, so the values seen are the defaults together with the presets of
// the first format. The run goes from page 0 to page 1 and ends there with Produce.
TEST_F(ProduceWizardTest, TheFileRoadEndsOnTheSavePageWithTheDefaultsOfAFirstRun) {
  CProduceWizard wizard;
  // The page belongs to the wizard, so the reference holds before, during and after the modal run.
  CProduceWelcomePage& welcome = wizard.GetWelcomePage();
  INT_PTR result = RunModal(
      wizard, {[&] {
                 CString title;
                 wizard.GetWindowText(title);
                 EXPECT_EQ(title, CString(u"Production Assistant"));
                 EXPECT_EQ(wizard.GetPageIndex(), 0);
                 EXPECT_TRUE(welcome.IsWindowVisible());
                 EXPECT_FALSE(wizard.GetBackButton().IsWindowEnabled());
                 EXPECT_TRUE(wizard.GetNextButton().GetChecked());
                 EXPECT_EQ(TextOf(wizard.GetNextButton()), CString(u"Next >"));
                 EXPECT_EQ(welcome.GetOutputTypeId(), CString(u"IDS_GENERAL_PC_FORMAT"));
                 EXPECT_EQ(welcome.GetFormatText(), CString(u"MP4"));
                 EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_SIZE).GetText(), CString(u"1280x720"));
                 // The unit is added for display; the job later carries the bare number 30000.
                 EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_BITRATE).GetText(), CString(u"30000 kbps"));
                 EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_VCODEC).GetText(), CString(u"H264"));
                 EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_ACODEC).GetText(), CString(u"AAC"));
                 EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_FILE).GetText(), CString(u"MP4"));
                 ClickOn(wizard.GetNextButton());
                 return true;
               },
               [&] { return wizard.GetPageIndex() == 1 && wizard.GetSavePage().IsWindowVisible(); },
               [&] {
                 EXPECT_FALSE(welcome.IsWindowVisible());
                 EXPECT_TRUE(wizard.GetBackButton().IsWindowEnabled());
                 // The file road has no third page, so the button already says Produce on page 1.
                 // On the upload road the same page shows "Next >".
                 EXPECT_EQ(TextOf(wizard.GetNextButton()), CString(u"Produce"));
                 // The extension comes from the chosen format, in lower case: MP4 gives
                 // "Untitled.mp4".
                 EXPECT_EQ(TextOf(wizard.GetSavePage().GetNameEdit()), CString(u"Untitled.mp4"));
                 ClickOn(wizard.GetNextButton());
                 return true;
               }});
  ASSERT_EQ(result, IDOK);
  ProduceJob job;
  // Called after the dialog has closed, so the job must come from values the wizard and its pages
  // keep and not from live controls.
  wizard.GetProduceJob(job);
  EXPECT_EQ(job.nKind, ProduceJobFile);
  const ProduceSettings& s = job.settings;
  // Names are put in lower case for the job, while the welcome page shows them in capitals: "MP4"
  // becomes "mp4" and "H264" becomes "h264".
  EXPECT_EQ(s.containerName, CString(u"mp4"));
  EXPECT_EQ(s.videoCodecName, CString(u"h264"));
  EXPECT_EQ(s.audioCodecName, CString(u"aac"));
  // The frame rate stays text, because 29.97 would lose its fraction as an integer. The other
  // rates become integers.
  EXPECT_EQ(s.frameRate, CString(u"29.97"));
  EXPECT_EQ(s.audioChannels, 2);
  EXPECT_EQ(s.audioBitRate, 128);
  EXPECT_EQ(s.audioSampleRate, 48000);
  EXPECT_EQ(s.videoBitRate, 30000);
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_EQ(s.outputPath, wizard.GetSavePage().GetFolder() + u"/Untitled.mp4");
  // On the file road the upload record is left empty, and the kind tells the two roads apart.
  EXPECT_TRUE(job.uploadInfo.strFilePath.IsEmpty());
}

TEST_F(ProduceWizardTest, TheUploadRoadShowsItsPageBeforeTheSignInAndCancelsWhenTheSignInFails) {
  // A single refusal: the sign-in fails on its first call.
  UseUploadRoute({IDCANCEL});
  // A file of the name: replacing it is agreed to, then the sign-in fails; the file stays.
  const std::string folder = Folder("videos");
  // Set before the wizard is constructed, so that the save page proposes the folder where the
  // earlier file lies.
  WithGeneric([&](CGenericOptions& o) { o.SetOutputFolder(U16(folder)); });
  WriteFile(folder + "/Untitled.mp4", "an earlier video");
  CProduceWizard wizard;
  INT_PTR result = RunModal(wizard, {[&] {
                                       // Entry 1 is the upload type and entry 0 the file type.
                                       ChooseItem(wizard.GetWelcomePage().GetTypeCombo(), 1);
                                       return true;
                                     },
                                     [&] { return wizard.GetWelcomePage().GetOutputTypeId() == u"YouTube"; },
                                     ClickStep(wizard.GetNextButton()),
                                     [&] { return wizard.GetPageIndex() == 1; },
                                     [&] {
                                       // One more page follows on this road, so the save page does
                                       // not offer Produce yet.
                                       EXPECT_EQ(TextOf(wizard.GetNextButton()), CString(u"Next >"));
                                       // This click starts the whole chain: the question about the
                                       // existing file is answered with Yes, the upload page
                                       // appears, the sign-in is refused, and the wizard ends as
                                       // cancelled.
                                       ClickOn(wizard.GetNextButton());
                                       return true;
                                     },
                                     Answer(u"Orvane Montrix 3", IDYES)});
  EXPECT_EQ(result, IDCANCEL);
  // Index 2 and a visible page were noted inside the sign-in, which shows that the page change
  // comes before it and not after.
  EXPECT_EQ(m_pageAtSignIn, 2);
  EXPECT_TRUE(m_uploadShownAtSignIn);
  // Agreeing to the replacement must not touch the file by itself, or cancelling afterwards would
  // lose the earlier video.
  EXPECT_EQ(ReadFile(folder + "/Untitled.mp4"), "an earlier video");
  // The type change was remembered, whatever the end.
  WithProduce([](CProduceOptions& o) { EXPECT_EQ(o.GetOutputType(), 1); });
}

TEST_F(ProduceWizardTest, BackFromTheUploadPageReturnsToTheWelcomePageAndTheSecondWayThroughFinishes) {
  // Two answers allow a sign-in on each way through. With one, a second sign-in would be cancelled
  // and the wizard would end early.
  UseUploadRoute({IDOK, IDOK});
  // Stored before the wizard exists, so the welcome page opens on the upload type and no choice
  // has to be made.
  WithProduce([](CProduceOptions& o) { o.SetOutputType(1); });
  CProduceWizard wizard;
  INT_PTR result = RunModal(
      wizard, {[&] {
                 EXPECT_EQ(wizard.GetWelcomePage().GetOutputTypeId(), CString(u"YouTube"));
                 CUserTestDriver::KeyPress(VK_RETURN);  // Enter is Next
                 return true;
               },
               [&] { return wizard.GetPageIndex() == 1; },
               ClickStep(wizard.GetNextButton()),
               [&] { return wizard.GetPageIndex() == 2 && m_page != nullptr && m_page->code == u"code-42"; },
               [&] {
                 EXPECT_EQ(TextOf(wizard.GetNextButton()), CString(u"Produce"));
                 EXPECT_TRUE(wizard.GetNextButton().GetChecked());
                 // Back leaves out the save page: the next step waits for index 0 and not 1.
                 ClickOn(wizard.GetBackButton());
                 return true;
               },
               [&] { return wizard.GetPageIndex() == 0; },
               [&] {
                 EXPECT_FALSE(wizard.GetBackButton().IsWindowEnabled());
                 // After Back the page is hidden but still alive, which is why it can be asked
                 // here.
                 EXPECT_FALSE(m_page->IsWindowVisible());
                 ClickOn(wizard.GetNextButton());
                 return true;
               },
               [&] { return wizard.GetPageIndex() == 1; },
               ClickStep(wizard.GetNextButton()),
               [&] { return wizard.GetPageIndex() == 2; },
               ClickStep(wizard.GetNextButton())});
  ASSERT_EQ(result, IDOK);
  // One call is expected, from the click on Produce that ends the wizard. Going back must not
  // validate, or a half-filled page could not be left.
  EXPECT_EQ(m_page->validations, 1);
  ProduceJob job;
  wizard.GetProduceJob(job);
  EXPECT_EQ(job.nKind, ProduceJobFileAndUpload);
  EXPECT_EQ(job.uploadInfo.strCode, CString(u"code-42"));
  EXPECT_EQ(job.uploadInfo.strTitle, CString(u"A title"));
  // The test page gave "/elsewhere", so equality here shows that the wizard puts the real output
  // path into the record.
  EXPECT_EQ(job.uploadInfo.strFilePath, job.settings.outputPath) << "one file path in both";
}

// Here UseUploadRoute is not called, so there is neither a page factory nor a sign-in. The second
// click must still end the modal run, with the same result as a refused sign-in.
TEST_F(ProduceWizardTest, WithoutAnUploadRouteTheUploadTypeEndsAsACancelledSignIn) {
  WithProduce([](CProduceOptions& o) { o.SetOutputType(1); });
  CProduceWizard wizard;
  INT_PTR result = RunModal(wizard, {ClickStep(wizard.GetNextButton()),
                                     [&] { return wizard.GetPageIndex() == 1; },
                                     ClickStep(wizard.GetNextButton())});
  EXPECT_EQ(result, IDCANCEL);
}

// The focus is put in the name field first, so the test shows that Escape reaches the wizard even
// while a text field has the keyboard.
TEST_F(ProduceWizardTest, EscapeOnTheSavePageCancelsTheWizard) {
  CProduceWizard wizard;
  INT_PTR result = RunModal(wizard, {ClickStep(wizard.GetNextButton()),
                                     [&] { return wizard.GetPageIndex() == 1; },
                                     [&] {
                                       wizard.GetSavePage().GetNameEdit().SetFocus();
                                       CUserTestDriver::KeyPress(VK_ESCAPE);
                                       return true;
                                     }});
  EXPECT_EQ(result, IDCANCEL);
}

// Without any output type the empty type is no upload type: Next stays disabled.
TEST_F(ProduceWizardTest, WithoutProfilesNextStaysDisabledAndTheSummaryIsEmpty) {
  // Points the profile library at an empty folder. It has to happen before the wizard is
  // constructed, or the usual profiles could be loaded.
  m_app.SetValue(AppProfileProgramFolder, U16(Folder("empty-program")));
  CProduceWizard wizard;
  INT_PTR result = RunModal(wizard, {[&] {
                                       CProduceWelcomePage& welcome = wizard.GetWelcomePage();
                                       EXPECT_EQ(welcome.GetTypeCombo().GetCount(), 0);
                                       EXPECT_EQ(welcome.GetFormatCombo().GetCount(), 0);
                                       EXPECT_TRUE(welcome.GetOutputTypeId().IsEmpty());
                                       EXPECT_FALSE(wizard.GetNextButton().IsWindowEnabled());
                                       // The frame size does not depend on the empty lists, so it
                                       // still shows. The bit rate does, which leaves just the
                                       // unit behind an empty value.
                                       EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_SIZE).GetText(), CString(u"1280x720"));
                                       EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_BITRATE).GetText(), CString(u" kbps"));
                                       EXPECT_TRUE(welcome.GetValueStatic(IDC_WELCOME_VCODEC).GetText().IsEmpty());
                                       // Tries both ways forward, the key and the mouse. The next
                                       // step finds the wizard still on page 0, so a disabled Next
                                       // also blocks Enter.
                                       CUserTestDriver::KeyPress(VK_RETURN);
                                       ClickOn(wizard.GetNextButton());
                                       return true;
                                     },
                                     [&] {
                                       EXPECT_EQ(wizard.GetPageIndex(), 0);
                                       // Next cannot end this run, so the step closes the dialog
                                       // itself.
                                       wizard.EndDialog(IDCANCEL);
                                       return true;
                                     }});
  EXPECT_EQ(result, IDCANCEL);
}

// The saved values differ from the presets where possible, so a list left on its preset would be
// noticed. The frame size is the exception: it follows the project and not a saved value.
TEST_F(ProduceWizardTest, TheWelcomePagePointsEachListAtTheSavedValue) {
  StoreText(u"OutputFormat", u"WEBM");
  StoreText(u"OutputVideoBitrate", u"10000");
  StoreText(u"OutputVideoFrameRate", u"25");
  StoreText(u"OutputAudioBitrate", u"192");
  // The name has to be spelled as it stands, since the channel value expected below is found under
  // it.
  StoreText(u"OutputAusioChannel", u"1");
  StoreText(u"OutputAudioSampleRate", u"44100");
  // Matches no codec of the WEBM format, so the list keeps its preset VP8.
  StoreText(u"OutputVideoCodec", u"NOPE");
  // Needed because StoreText wrote past the options object.
  ReopenStore();
  struct Case {
    // The expected position of the project's size in the list, or -1 when the list does not have
    // it. 1920x1080 is found at 3; 1000x1000 is not found.
    int width, height, sizeIndex;
    const char16_t* committed;
  } cases[] = {{1920, 1080, 3, u"1920x1080"}, {1000, 1000, -1, u"1000x1000"}};
  for (const Case& c : cases) {
    // Must come before the wizard is constructed, which takes its frame size from the project.
    NewProject(c.width, c.height);
    CProduceWizard wizard;
    RunModal(wizard, {[&] {
               CProduceWelcomePage& welcome = wizard.GetWelcomePage();
               ProduceParameterChoices& choices = welcome.GetChoices();
               EXPECT_EQ(welcome.GetFormatText(), CString(u"WEBM"));
               EXPECT_EQ(choices.strFileExt, CString(u"WEBM"));
               EXPECT_EQ(choices.videoBitrate.GetCurrentValue(), CString(u"10000"));
               EXPECT_EQ(choices.videoFrameRate.GetCurrentValue(), CString(u"25"));
               EXPECT_EQ(choices.audioBitrate.GetCurrentValue(), CString(u"192"));
               EXPECT_EQ(choices.audioChannels.GetCurrentValue(), CString(u"1"));
               EXPECT_EQ(choices.audioSampleRate.GetCurrentValue(), CString(u"44100"));
               EXPECT_EQ(choices.videoCodec.GetCurrentValue(), CString(u"VP8")) << "no match keeps the preset";
               // An index of -1 is a valid state for this list and means a size of its own. Code
               // that reads the list by index has to check for it first.
               EXPECT_EQ(choices.frameSize.nCurrent, c.sizeIndex);
               EXPECT_EQ(choices.frameSize.nDefault, c.sizeIndex);
               EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_BITRATE).GetText(), CString(u"10000 kbps"));
               EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_VCODEC).GetText(), CString(u"VP8"));
               // The current choices are stored at this click, not at the end of the wizard.
               ClickOn(wizard.GetNextButton());
               return true;
             },
                      [&] { return wizard.GetPageIndex() == 1; },
                      [&] {
                        EXPECT_EQ(TextOf(wizard.GetSavePage().GetNameEdit()), CString(u"Untitled.webm"));
                        wizard.EndDialog(IDCANCEL);
                        return true;
                      }});
    // The wizard was cancelled on the save page, yet the values are there, because leaving the
    // welcome page had already stored them. The unlisted size is stored as "1000x1000", and VP8
    // has replaced the unknown codec name.
    WithProduce([&](CProduceOptions& o) {
      EXPECT_EQ(o.GetOutputVideoFrameSize(), CString(c.committed));
      EXPECT_EQ(o.GetOutputVideoCodec(), CString(u"VP8")) << "Next stores the current values";
      EXPECT_EQ(o.GetOutputVideoBitrate(), CString(u"10000"));
    });
  }
}

TEST_F(ProduceWizardTest, ChangingTypeOrFormatReloadsAndRemembersItOnlyWhenItChanged) {
  // No format has this name, so the list falls back to its first entry, MP4.
  StoreText(u"OutputFormat", u"SomeOtherLanguage");
  ReopenStore();
  CProduceWizard wizard;
  RunModal(wizard, {[&] {
             CProduceWelcomePage& welcome = wizard.GetWelcomePage();
             EXPECT_EQ(welcome.GetFormatText(), CString(u"MP4")) << "an unknown saved format takes the first";
             ChooseItem(welcome.GetFormatCombo(), 1);
             return true;
           },
                    [&] { return wizard.GetWelcomePage().GetFormatText() == u"WEBM"; },
                    [&] {
                      CProduceWelcomePage& welcome = wizard.GetWelcomePage();
                      EXPECT_EQ(welcome.GetChoices().strFileExt, CString(u"WEBM"));
                      EXPECT_EQ(welcome.GetValueStatic(IDC_WELCOME_FILE).GetText(), CString(u"WEBM"));
                      // The new format is in the store already, before Next is pressed.
                      WithProduce([](CProduceOptions& o) { EXPECT_EQ(o.GetOutputFormat(), CString(u"WEBM")); });
                      // Back to MP4 before the type changes, because MP4 is the format both types
                      // share.
                      ChooseItem(welcome.GetFormatCombo(), 0);
                      return true;
                    },
                    [&] { return wizard.GetWelcomePage().GetFormatText() == u"MP4"; },
                    [&] {
                      // The upload type has an MP4 format too: it stays chosen.
                      ChooseItem(wizard.GetWelcomePage().GetTypeCombo(), 1);
                      return true;
                    },
                    [&] { return wizard.GetWelcomePage().GetOutputTypeId() == u"YouTube"; },
                    [&] {
                      CProduceWelcomePage& welcome = wizard.GetWelcomePage();
                      EXPECT_EQ(welcome.GetFormatText(), CString(u"MP4"));
                      // The upload type offers MP4 alone, so the format list was filled anew and
                      // not merely kept.
                      EXPECT_EQ(welcome.GetFormatCombo().GetCount(), 1);
                      WithProduce([](CProduceOptions& o) {
                        EXPECT_EQ(o.GetOutputType(), 1);
                        // This text is no frame size. A repeated selection that reloaded or wrote
                        // the choices would replace it, and the check after the message would
                        // fail.
                        o.SetOutputVideoFrameSize(u"marker");
                      });
                      // The same type again: no reload, no write.
                      welcome.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WELCOME_TYPE, CBN_SELCHANGE),
                                          (LPARAM)welcome.GetTypeCombo().m_hWnd);
                      WithProduce([](CProduceOptions& o) { EXPECT_EQ(o.GetOutputVideoFrameSize(), CString(u"marker")); });
                      wizard.EndDialog(IDCANCEL);
                      return true;
                    }});
}

// The job's values from the current choices: names in lower case, sizes, channels, leading integers.
TEST_F(ProduceWizardTest, TheJobTakesTheCurrentValuesOfTheChoices) {
  // The rows pair a list and an index with a stored size. An index above 0 takes the list's entry,
  // so index 2 gives 1920x1080 although 1280x720 is stored. At 0 or -1 the stored size counts:
  // index 0 on 640x360 still gives 1280x720, and -1 gives 800x600.
  struct Case {
    std::vector<CString> sizes;
    int sizeIndex;
    // Width is read before the first x and height after the last: "2x3x4" gives 2 and 4. Without
    // an x the width is 0 and the whole text is the height, so "720" gives 0 and 720. "N/A" gives
    // 0 for both.
    const char16_t* stored;
    // "5.1" means six channels, the same as "6"; reading its leading integer would give 5.
    const char16_t* channels;
    // Only the leading integer counts: " 42kbps" gives 42 despite the space and the unit, and
    // "N/A" gives 0.
    const char16_t* bitrate;
    int width, height, channelCount, videoBitrate;
  } cases[] = {
      {{u"640x360", u"1280x720", u"1920x1080"}, 0, u"1280x720", u"2", u"30000", 1280, 720, 2, 30000},
      {{u"640x360", u"1280x720", u"1920x1080"}, 2, u"1280x720", u"5.1", u"N/A", 1920, 1080, 6, 0},
      {{u"640x360", u"1280x720"}, -1, u"800x600", u"1", u" 42kbps", 800, 600, 1, 42},
      {{u"N/A", u"N/A"}, 1, u"1280x720", u"6", u"5000", 0, 0, 6, 5000},
      {{u"640x360"}, 0, u"720", u"2", u"5000", 0, 720, 2, 5000},
      {{u"640x360", u"2x3x4"}, 1, u"", u"2", u"5000", 2, 4, 2, 5000},
  };
  for (const Case& c : cases) {
    CProduceWizard wizard;
    // Written after the wizard is constructed, so the stored size must be read when the settings
    // are built.
    WithProduce([&c](CProduceOptions& o) { o.SetOutputVideoFrameSize(c.stored); });
    // No dialog is opened. The choices are filled by hand, and the settings are built from them
    // without windows.
    ProduceParameterChoices& choices = wizard.GetWelcomePage().GetChoices();
    choices.strFileExt = u"webm";
    choices.frameSize.values = c.sizes;
    choices.frameSize.nCurrent = c.sizeIndex;
    // The lists with one value leave nCurrent alone and rely on a new wizard pointing at entry 0.
    choices.audioChannels.values = {c.channels};
    choices.videoBitrate.values = {c.bitrate};
    choices.videoCodec.values = {u"VP8"};
    choices.audioCodec.values = {u"Vorbis"};
    choices.videoFrameRate.values = {u"29.97"};
    choices.audioSampleRate.values = {u"44100"};
    choices.audioBitrate.values = {u"96"};
    ProduceSettings s;
    wizard.BuildProduceSettings(s);
    // The last size and the index are printed on failure, which tells the rows apart.
    EXPECT_EQ(s.width, c.width) << U8(c.sizes.back()) << " " << c.sizeIndex;
    EXPECT_EQ(s.height, c.height) << U8(c.sizes.back()) << " " << c.sizeIndex;
    EXPECT_EQ(s.audioChannels, c.channelCount) << U8(c.channels);
    EXPECT_EQ(s.videoBitRate, c.videoBitrate) << U8(c.bitrate);
    EXPECT_EQ(s.containerName, CString(u"webm"));
    EXPECT_EQ(s.videoCodecName, CString(u"vp8"));
    EXPECT_EQ(s.audioCodecName, CString(u"vorbis"));
    EXPECT_EQ(s.frameRate, CString(u"29.97"));
    EXPECT_EQ(s.audioSampleRate, 44100);
    EXPECT_EQ(s.audioBitRate, 96);
  }
}

}  // namespace
