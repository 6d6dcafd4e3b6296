// What the produce wizard shows a person is words: no text of its pages, painted or held by a
// control, is a raw resource id, and the output types have names.
#include "ProduceTestSupport.h"
#include "ProduceWizard.h"
#include "support/VisibleTexts.h"

namespace {

class ProduceTextsTest : public ProduceTest {};

TEST_F(ProduceTextsTest, EveryPageOfTheWizardShowsWordsOnly) {
  CVisibleTexts texts;
  CProduceWizard wizard;
  std::vector<CString> types;
  INT_PTR result = RunModal(wizard, {[&] {
                                       wizard.UpdateWindow();
                                       texts.AddWindowTexts(wizard.m_hWnd);
                                       CMXComboBox& combo = wizard.GetWelcomePage().GetTypeCombo();
                                       for (int i = 0; i < combo.GetCount(); ++i) {
                                         CString item;
                                         combo.GetLBText(i, item);
                                         types.push_back(item);
                                         texts.Add(item.GetString());
                                       }
                                       ClickOn(wizard.GetNextButton());
                                       return true;
                                     },
                                     [&] { return wizard.GetPageIndex() == 1; },
                                     [&] {
                                       wizard.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                                       texts.AddWindowTexts(wizard.m_hWnd);
                                       wizard.EndDialog(IDCANCEL);
                                       return true;
                                     }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_GT(texts.Count(), 10u);
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
  // The texts the save page's parts were given as raw ids, now words.
  for (const char16_t* words : {u"File Name and Folder", u"Name:", u"Folder:", u"Browse"})
    EXPECT_TRUE(texts.Seen(words)) << Utf16ToUtf8(words);
  EXPECT_EQ(types, (std::vector<CString>{u"Video File", u"YouTube"}));
}

TEST(VisibleTextsMatch, RawIdsAreTextsWithAnIdPrefixAtAWordStart) {
  const struct {
    const char16_t* text;
    bool raw;
  } cases[] = {
      {u"IDS_GENERAL_PC_FORMAT", true}, {u"MX_Name:", true},       {u"Save as IDC_EDIT", true},
      {u"Name:", false},                {u"MX_", false},            {u"REMIX_TAPE", false},
      {u"Show file in the file manager", false}, {u"(IDD_ABOUT)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CVisibleTexts::IsRawId(c.text), c.raw) << Utf16ToUtf8(c.text);
}

}  // namespace
