// What the produce wizard shows a person is words: no text of its pages, painted or held by a
// control, is a raw resource id, and the output types have names.
#include "DlgProduceDetailedSetting.h"
#include "DlgProduceDimensionWarning.h"
#include "ProduceResource.h"
#include "ProduceTestSupport.h"
#include "ProduceWizard.h"
#include "support/VisibleTexts.h"

namespace {

class ProduceTextsTest : public ProduceTest {};

// Gathers texts twice, on the first page and again after Next, and judges them only once the
// wizard has closed.
TEST_F(ProduceTextsTest, EveryPageOfTheWizardShowsWordsOnly) {
  CVisibleTexts texts;
  CProduceWizard wizard;
  std::vector<CString> types;
  INT_PTR result = RunModal(wizard, {[&] {
                                       // Finishes pending painting before the texts are gathered.
                                       wizard.UpdateWindow();
                                       texts.AddWindowTexts(wizard.m_hWnd);
                                       CMXComboBox& combo = wizard.GetWelcomePage().GetTypeCombo();
                                       // A closed combo box shows just its selected item, so the
                                       // others are fetched one by one.
                                       for (int i = 0; i < combo.GetCount(); ++i) {
                                         CString item;
                                         combo.GetLBText(i, item);
                                         types.push_back(item);
                                         texts.Add(item.GetString());
                                       }
                                       // The page change is not assumed to be immediate; the next
                                       // step is repeated until the page index is 1.
                                       ClickOn(wizard.GetNextButton());
                                       return true;
                                     },
                                     [&] { return wizard.GetPageIndex() == 1; },
                                     [&] {
                                       // Repaints the whole window and its children at once, so
                                       // the new page has been drawn when its texts are read.
                                       wizard.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                                       texts.AddWindowTexts(wizard.m_hWnd);
                                       // IDCANCEL differs from the 99 of the fallback, so the
                                       // result shows which of them closed the wizard.
                                       wizard.EndDialog(IDCANCEL);
                                       return true;
                                     }});
  EXPECT_EQ(result, IDCANCEL);
  // Guards the next check, which would also pass if no text had been gathered at all.
  EXPECT_GT(texts.Count(), 10u);
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
  // The texts the save page's parts were given as raw ids, now words.
  for (const char16_t* words : {u"File Name and Folder", u"Name:", u"Folder:", u"Browse"})
    EXPECT_TRUE(texts.Seen(words)) << Utf16ToUtf8(words);
  // Compares the whole list, so an added, missing or reordered type fails too.
  EXPECT_EQ(types, (std::vector<CString>{u"Video File", u"YouTube"}));
}

// The wizard's detailed settings and the warning a new size brings up.
TEST_F(ProduceTextsTest, TheDetailedSettingsAndTheSizeWarningShowWordsOnly) {
  CVisibleTexts texts;
  CDlgProduceDetailedSetting dialog;
  // Clears the choices first; the test then fills in the lists it needs by hand, without an output
  // profile.
  ResetParameterChoices(dialog.m_choices);
  auto list = [](std::vector<CString> values) {
    ProduceChoiceList choices;
    choices.values = std::move(values);
    // Index 0 is both current and default, so the frame size starts as 1920x1080.
    choices.nCurrent = choices.nDefault = 0;
    return choices;
  };
  dialog.m_choices.strFileExt = u"mp4";
  dialog.m_choices.videoCodec = list({u"H264"});
  // The second size is there to be chosen later as a real change.
  dialog.m_choices.frameSize = list({u"1920x1080", u"1280x720"});
  dialog.m_choices.videoBitrate = list({u"30000"});
  dialog.m_choices.videoFrameRate = list({u"30"});
  dialog.m_choices.audioCodec = list({u"AAC"});
  dialog.m_choices.audioSampleRate = list({u"48000"});
  dialog.m_choices.audioChannels = list({u"2"});
  dialog.m_choices.audioBitrate = list({u"192"});
  // Stored to match the first choice, so that picking 1280x720 departs from the saved size.
  WithProduce([](CProduceOptions& o) { o.SetOutputVideoFrameSize(u"1920x1080"); });
  auto seeAll = [&](HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    texts.AddWindowTexts(window);
  };
  const INT_PTR result = RunModal(dialog, {[&] {
                                             seeAll(dialog.m_hWnd);
                                             // Gathers the entries hidden in the closed size and
                                             // video bit rate lists.
                                             for (int combo : {IDC_DETAIL_SIZE, IDC_DETAIL_VBITRATE})
                                               for (int i = 0; i < dialog.GetCombo(combo).GetCount(); ++i) {
                                                 CString item;
                                                 dialog.GetCombo(combo).GetLBText(i, item);
                                                 texts.Add(item.GetString());
                                               }
                                             // Moves from item 0 to item 1 with one press of the
                                             // down arrow, as a person would.
                                             ChooseItem(dialog.GetCombo(IDC_DETAIL_SIZE), 1);
                                             return true;
                                           },
                                           ClickStep(dialog.GetOKButton()),
                                           [&] {
                                             HWND warning = CUserTestDriver::FindDialog(u"Warning");
                                             // Returning false makes the timer try again, since
                                             // the warning may appear some time after the click on
                                             // OK.
                                             if (!warning) return false;
                                             seeAll(warning);
                                             CUserTestDriver::PressDialogButton(warning, IDC_DIMENSION_CANCEL);
                                             return true;
                                           },
                                           [&] {
                                             // The warning runs on top of the settings dialog, so
                                             // it must be gone before the dialog beneath is ended.
                                             if (CUserTestDriver::FindDialog(u"Warning")) return false;
                                             dialog.EndDialog(IDCANCEL);
                                             return true;
                                           }});
  // Cancelling the warning has to leave the settings open; only the last step then closes them,
  // with this result.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(texts.Seen(u"Continue"));  // the warning was read
  EXPECT_GT(texts.Count(), 10u);
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

// The cases fix the edges of the rule: a prefix counts in mid-text, as in "Save as IDC_EDIT", and
// after a bracket, but "MX_" with nothing behind it does not.
TEST(VisibleTextsMatch, RawIdsAreTextsWithAnIdPrefixAtAWordStart) {
  const struct {
    const char16_t* text;
    bool raw;
  } cases[] = {
      {u"IDS_GENERAL_PC_FORMAT", true}, {u"MX_Name:", true},       {u"Save as IDC_EDIT", true},
      {u"Name:", false},                {u"MX_", false},            {u"REMIX_TAPE", false},
      {u"Show file in the file manager", false}, {u"(IDD_ABOUT)", true},
  };
  // The text is added to the message because the loop would otherwise not tell which case failed.
  for (const auto& c : cases) EXPECT_EQ(CVisibleTexts::IsRawId(c.text), c.raw) << Utf16ToUtf8(c.text);
}

}  // namespace
