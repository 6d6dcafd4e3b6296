// The detailed settings: the boxes' display texts, the custom size and its bounds, OK storing the
// raw values (after the dimension warning when the size changes), and the lists it might find
// without a selection or with one size.
#include "DlgProduceDetailedSetting.h"
#include "DlgProduceDimensionWarning.h"
#include "ProduceResource.h"
#include "ProduceTestSupport.h"

namespace {

// Sets nCurrent and nDefault to the same index, and a test that needs them to differ overwrites
// nDefault afterwards. The index is not checked against the values; -1 stands for a list without a
// selection.
ProduceChoiceList List(std::vector<CString> values, int preset) {
  ProduceChoiceList list;
  list.values = std::move(values);
  list.nCurrent = list.nDefault = preset;
  return list;
}

// Reads the texts in list order, so one comparison covers the number, the wording and the order of
// the entries. An empty box gives an empty vector.
std::vector<CString> Entries(CComboBox& combo) {
  std::vector<CString> entries;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    entries.push_back(text);
  }
  return entries;
}

class DlgProduceDetailedSettingTest : public ProduceTest {
 protected:
  // The base fixture is set up first, then the lists are reset and filled. The second argument of
  // each List is an index, not a value: 1 preselects 1920x1080 among the sizes, 2 preselects 30000
  // among the video bitrates.
  void SetUp() override {
    ProduceTest::SetUp();
    ResetParameterChoices(m_choices);
    m_choices.strFileExt = u"mp4";
    m_choices.videoCodec = List({u"H264"}, 0);
    m_choices.frameSize = List({u"1280x720", u"1920x1080"}, 1);
    m_choices.videoBitrate = List({u"5000", u"5001", u"30000", u"70000", u"70001"}, 2);
    m_choices.videoFrameRate = List({u"29.97", u"30"}, 0);
    m_choices.audioCodec = List({u"AAC"}, 0);
    m_choices.audioSampleRate = List({u"44100", u"48000"}, 1);
    m_choices.audioChannels = List({u"1", u"2", u"6"}, 1);
    m_choices.audioBitrate = List({u"128", u"192"}, 0);
    // Differs from the listed 1920x1080 just in the capital X. That makes the preselected size
    // count as unchanged, so a plain OK brings no dimension warning, and it lets a test see
    // whether the stored spelling was rewritten.
    WithProduce([](CProduceOptions& o) { o.SetOutputVideoFrameSize(u"1920X1080"); });
  }
  // The common starting lists. Each test copies them into its dialog and changes the copy, so what
  // the dialog writes back on OK does not reach this member.
  ProduceParameterChoices m_choices;
};

TEST_F(DlgProduceDetailedSettingTest, TheBoxesShowTheValuesAsDisplayTexts) {
  // The values sit in pairs on both sides of each step, and the step itself belongs to the lower
  // name: 5000 is Low and 5001 Medium, 10000 is Medium and 10001 High, 30000 is High and 30001
  // Super, 70000 is Super and 70001 Extreme. Text that is no number lands in Low and is still
  // shown as it stands.
  struct Bitrate {
    const char16_t* value;
    const char16_t* text;
  } bitrates[] = {{u"70000", u"Super (70000 kbps)"}, {u"70001", u"Extreme (70001 kbps)"},
                  {u"30001", u"Super (30001 kbps)"}, {u"30000", u"High (30000 kbps)"},
                  {u"10001", u"High (10001 kbps)"},  {u"10000", u"Medium (10000 kbps)"},
                  {u"5001", u"Medium (5001 kbps)"},  {u"5000", u"Low (5000 kbps)"},
                  {u"abc", u"Low (abc kbps)"}};
  for (const Bitrate& b : bitrates) EXPECT_EQ(CDlgProduceDetailedSetting::BitrateText(b.value), CString(b.text));
  // The names hang on the exact texts "1" and "2": "2 " with a trailing space gets no "(stereo)",
  // and other values pass through unchanged.
  struct Channel {
    const char16_t* value;
    const char16_t* text;
  } channels[] = {{u"1", u"1(mono)"}, {u"2", u"2(stereo)"}, {u"6", u"6"}, {u"2 ", u"2 "}, {u"5.1", u"5.1"}};
  for (const Channel& c : channels) EXPECT_EQ(CDlgProduceDetailedSetting::ChannelText(c.value), CString(c.text));

  CDlgProduceDetailedSetting dlg;
  dlg.m_choices = m_choices;
  // Shown as "N/A" but stored as "n/a", so this one value tells whether OK saves the raw entry or
  // the text in the box.
  dlg.m_choices.videoCodec = List({u"n/a"}, 0);
  RunModal(dlg, {[&] {
             CString title;
             dlg.GetWindowText(title);
             EXPECT_EQ(title, CString(u"Detailed Settings"));
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_FORMAT)), std::vector<CString>{u"mp4"});
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_VCODEC)), std::vector<CString>{u"N/A"});
             // "Custom" is added after the listed sizes, so with two sizes it has index 2. The
             // other tests choose it by that number.
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_SIZE)),
                       (std::vector<CString>{u"1280x720", u"1920x1080", u"Custom"}));
             EXPECT_EQ(dlg.GetCombo(IDC_DETAIL_SIZE).GetCurSel(), 1);
             EXPECT_FALSE(dlg.GetWidthEdit().IsWindowVisible());
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_FRAMERATE)), (std::vector<CString>{u"29.97 fps", u"30 fps"}));
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_SAMPLERATE)), (std::vector<CString>{u"44100 Hz", u"48000 Hz"}));
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_CHANNEL)),
                       (std::vector<CString>{u"1(mono)", u"2(stereo)", u"6"}));
             EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_ABITRATE)), (std::vector<CString>{u"128 kbps", u"192 kbps"}));
             // Index 2 is the raw value 30000. The selection is checked by index because the box
             // shows "High (30000 kbps)" instead.
             EXPECT_EQ(dlg.GetCombo(IDC_DETAIL_VBITRATE).GetCurSel(), 2);
             EXPECT_EQ(dlg.GetCombo(IDC_DETAIL_SAMPLERATE).GetCurSel(), 1);
             EXPECT_GT(dlg.GetLeftLabelWidth(), 0);
             EXPECT_GT(dlg.GetRightLabelWidth(), dlg.GetLeftLabelWidth()) << "\"Sample rate:\" is the widest";
             ClickOn(dlg.GetOKButton());
             return true;
           }});
  // The stored size is the shown one (letter case aside): no warning, raw values stored.
  WithProduce([](CProduceOptions& o) {
    // The raw values come back without "N/A", "kbps", "(stereo)", "Hz" or "fps". The size is
    // stored in the list's spelling, which replaces the 1920X1080 from SetUp.
    EXPECT_EQ(o.GetOutputVideoCodec(), CString(u"n/a"));
    EXPECT_EQ(o.GetOutputVideoFrameSize(), CString(u"1920x1080"));
    EXPECT_EQ(o.GetOutputVideoBitrate(), CString(u"30000"));
    EXPECT_EQ(o.GetOutputAusioChannel(), CString(u"2"));
    EXPECT_EQ(o.GetOutputAudioSampleRate(), CString(u"48000"));
    EXPECT_EQ(o.GetOutputVideoFrameRate(), CString(u"29.97"));
  });
}

TEST_F(DlgProduceDetailedSettingTest, TheCustomSizeTakesDigitsAndStaysWithinItsBounds) {
  // The project's size is what the custom edits start with when no listed size is chosen, so it is
  // set before the dialog is built.
  NewProject(640, 360);
  CDlgProduceDetailedSetting dlg;
  dlg.m_choices = m_choices;
  dlg.m_choices.frameSize.nDefault = -1;  // none chosen: Custom with the project's size
  // The steps work on one open dialog and build on each other. Input is given at the end of one
  // step and its effect checked at the start of the next, so moving a step changes what the later
  // ones find.
  INT_PTR result = RunModal(
      dlg, {[&] {
              EXPECT_EQ(dlg.GetCombo(IDC_DETAIL_SIZE).GetCurSel(), 2);
              EXPECT_TRUE(dlg.IsCustomSelected());
              EXPECT_TRUE(dlg.GetWidthEdit().IsWindowVisible());
              EXPECT_EQ(TextOf(dlg.GetWidthEdit()), CString(u"640"));
              EXPECT_EQ(TextOf(dlg.GetHeightEdit()), CString(u"360"));
              dlg.GetWidthEdit().SetFocus();
              // Selecting the whole text makes the typing replace "640"; otherwise the digits
              // would be added to it.
              dlg.GetWidthEdit().SetSel(0, -1);
              // The x and the minus are dropped, which leaves 12. That is below the lower bound of
              // 52, so the tip appears, but the edit keeps 12 until it loses the focus.
              CUserTestDriver::TypeText(u"1x2-");
              return true;
            },
            [&] {
              EXPECT_EQ(TextOf(dlg.GetWidthEdit()), CString(u"12")) << "only digits reach the edit";
              EXPECT_TRUE(m_tip.IsWindowVisible());
              EXPECT_EQ(m_tip.GetText(), CString(u"Please enter a number between 52 and 4096"));
              dlg.GetHeightEdit().SetFocus();  // leaving corrects the value
              return true;
            },
            [&] {
              EXPECT_EQ(TextOf(dlg.GetWidthEdit()), CString(u"52"));
              // The member follows the corrected value, not the 12 that was typed.
              EXPECT_EQ(dlg.m_nCustomWidth, 52);
              EXPECT_FALSE(m_tip.IsWindowVisible());
              dlg.GetHeightEdit().SetSel(0, -1);
              // Too large this time: 5000 brings up the tip and becomes 4096 once the focus moves
              // to the width.
              CUserTestDriver::TypeText(u"5000");
              return true;
            },
            [&] {
              EXPECT_TRUE(m_tip.IsWindowVisible());
              dlg.GetWidthEdit().SetFocus();
              return true;
            },
            [&] {
              EXPECT_EQ(TextOf(dlg.GetHeightEdit()), CString(u"4096"));
              dlg.GetWidthEdit().SetSel(0, -1);
              // With everything selected one Backspace empties the edit. An empty edit is treated
              // like a number that is too small and becomes 52 when it is left.
              CUserTestDriver::KeyPress(VK_BACK);
              return true;
            },
            [&] {
              EXPECT_TRUE(TextOf(dlg.GetWidthEdit()).IsEmpty());
              EXPECT_TRUE(m_tip.IsWindowVisible()) << "an empty edit is out of range";
              dlg.GetHeightEdit().SetFocus();
              return true;
            },
            [&] {
              EXPECT_EQ(TextOf(dlg.GetWidthEdit()), CString(u"52"));
              ChooseItem(dlg.GetCombo(IDC_DETAIL_SIZE), 0);
              return true;
            },
            [&] {
              EXPECT_FALSE(dlg.GetWidthEdit().IsWindowVisible()) << "a listed size hides the custom edits";
              // Going to a listed size and back must not lose the custom numbers: the 52 and 4096
              // entered before are what OK stores at the end.
              ChooseItem(dlg.GetCombo(IDC_DETAIL_SIZE), 2);
              return true;
            },
            [&] {
              EXPECT_TRUE(dlg.GetWidthEdit().IsWindowVisible());
              // 52x4096 differs from the stored 1920X1080, so OK asks first. The last step answers
              // with Continue, without which the dialog would not close.
              ClickOn(dlg.GetOKButton());
              return true;
            },
            Answer(u"Warning", IDC_DIMENSION_CONTINUE)});
  EXPECT_EQ(result, IDOK);
  // A custom size has no index in the list, so both members are set to -1. That is the same value
  // that made this dialog open on Custom.
  EXPECT_EQ(dlg.m_choices.frameSize.nCurrent, -1);
  EXPECT_EQ(dlg.m_choices.frameSize.nDefault, -1);
  WithProduce([](CProduceOptions& o) { EXPECT_EQ(o.GetOutputVideoFrameSize(), CString(u"52x4096")); });
}

TEST_F(DlgProduceDetailedSettingTest, ANewSizeAsksFirstAndCancellingTheWarningStoresNothing) {
  CDlgProduceDetailedSetting dlg;
  dlg.m_choices = m_choices;
  CString warning;
  // Choosing another size asks nothing yet; the question comes with OK. The dialog is therefore
  // left twice in this run: once with a new size and Cancel in the warning, once with the stored
  // size and no warning.
  INT_PTR result = RunModal(dlg, {[&] {
                                    ChooseItem(dlg.GetCombo(IDC_DETAIL_SIZE), 0);
                                    return true;
                                  },
                                  [&] {
                                    ChooseItem(dlg.GetCombo(IDC_DETAIL_VBITRATE), 0);
                                    return true;
                                  },
                                  ClickStep(dlg.GetOKButton()),
                                  Answer(u"Warning", IDC_DIMENSION_CANCEL, &warning),
                                  [&] {
                                    EXPECT_TRUE(dlg.IsWindowVisible()) << "the dialog stays open";
                                    // The bitrate was changed along with the size, from 30000 to
                                    // 5000. Both options must still hold their old values, as the
                                    // warning is answered before anything is stored.
                                    WithProduce([](CProduceOptions& o) {
                                      EXPECT_EQ(o.GetOutputVideoFrameSize(), CString(u"1920X1080"));
                                      EXPECT_EQ(o.GetOutputVideoBitrate(), CString(u"30000"));
                                    });
                                    // The stored size again: OK without a question.
                                    ChooseItem(dlg.GetCombo(IDC_DETAIL_SIZE), 1);
                                    return true;
                                  },
                                  ClickStep(dlg.GetOKButton())});
  EXPECT_EQ(result, IDOK);
  // The text is captured from the warning that was really shown, so this ties the dialog on screen
  // to BuildMessage().
  EXPECT_EQ(warning, CDlgProduceDimensionWarning::BuildMessage());
  // The bitrate picked before the cancelled warning is still selected and goes in with the second
  // OK: index 0, the raw value 5000.
  EXPECT_EQ(dlg.m_choices.videoBitrate.nCurrent, 0);
  EXPECT_EQ(dlg.m_choices.videoBitrate.nDefault, 0);
  WithProduce([](CProduceOptions& o) { EXPECT_EQ(o.GetOutputVideoBitrate(), CString(u"5000")); });
}

// A one-value size list stores that value (not the hidden custom size); a list shown without a
// selection stores its first value, and the other values are stored with it.
TEST_F(DlgProduceDetailedSettingTest, OneSizeAndListsWithoutASelectionStoreTheirListedValues) {
  CDlgProduceDetailedSetting dlg;
  dlg.m_choices = m_choices;
  // With a single size the box gets no "Custom" entry, so index 1 does not exist and the edits
  // stay hidden.
  dlg.m_choices.frameSize = List({u"1920x1080"}, 0);
  // Just nDefault is cleared here; nCurrent still says 2. The box opens without a selection, which
  // shows that nDefault decides what is preselected.
  dlg.m_choices.videoBitrate.nDefault = -1;
  dlg.m_choices.audioBitrate = List({u"128", u"192"}, -1);
  INT_PTR result = RunModal(dlg, {[&] {
                                    EXPECT_EQ(Entries(dlg.GetCombo(IDC_DETAIL_SIZE)), std::vector<CString>{u"1920x1080"});
                                    EXPECT_FALSE(dlg.GetWidthEdit().IsWindowVisible());
                                    // No entry is selected when OK is clicked, so the dialog has
                                    // to fall back to index 0 rather than use -1 as an index. The
                                    // fallback is also written to nCurrent, replacing the 2.
                                    EXPECT_EQ(dlg.GetCombo(IDC_DETAIL_VBITRATE).GetCurSel(), -1);
                                    ClickOn(dlg.GetOKButton());
                                    return true;
                                  }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dlg.m_choices.frameSize.nCurrent, 0);
  EXPECT_EQ(dlg.m_choices.videoBitrate.nCurrent, 0);
  WithProduce([](CProduceOptions& o) {
    EXPECT_EQ(o.GetOutputVideoFrameSize(), CString(u"1920x1080"));
    EXPECT_EQ(o.GetOutputVideoBitrate(), CString(u"5000"));
    EXPECT_EQ(o.GetOutputAudioBitrate(), CString(u"128"));
    EXPECT_EQ(o.GetOutputAudioCodec(), CString(u"AAC"));
  });
}

TEST_F(DlgProduceDetailedSettingTest, TheWarningSaysItsFourParagraphsAndEnterFollowsTheFocus) {
  // The wording is spelled out in full because the other checks compare the shown text with
  // BuildMessage() itself and would follow any change in it.
  EXPECT_EQ(CDlgProduceDimensionWarning::BuildMessage(),
            CString(u"If the Display Area Dimensions are larger than your chosen output size, the video will be "
                    u"automatically scaled down during production.\nIf the Display Area Dimensions are smaller than "
                    u"your chosen output size, the video will be automatically upscaled during production.\nPlease "
                    u"note that scaling up will not result in a better quality output.\n\nClick \"Continue\" to "
                    u"proceed with your selected size, or click \"Cancel\" to discard the changes."));
  // The focused button decides what Enter does. A dialog that sent Enter to Continue in every case
  // would pass the first row and fail the second.
  struct Case {
    bool focusCancel;
    INT_PTR result;
  } cases[] = {{false, IDOK}, {true, IDCANCEL}};
  for (const Case& c : cases) {
    // A new dialog for each row, so the focus and the result of one run cannot carry over into the
    // next.
    CDlgProduceDimensionWarning warning;
    INT_PTR result = RunModal(warning, {[&] {
                                          EXPECT_EQ(TextOf(warning), CString(u"Warning"));
                                          EXPECT_EQ(TextOf(warning.GetContinueButton()), CString(u"Continue"));
                                          EXPECT_EQ(warning.GetMessageStatic().GetText(),
                                                    CDlgProduceDimensionWarning::BuildMessage());
                                          (c.focusCancel ? warning.GetCancelButton() : warning.GetContinueButton())
                                              .SetFocus();
                                          CUserTestDriver::KeyPress(VK_RETURN);
                                          return true;
                                        }});
    EXPECT_EQ(result, c.result) << c.focusCancel;
  }
  // Escape cancels without the test giving any button the focus first.
  CDlgProduceDimensionWarning escaped;
  EXPECT_EQ(RunModal(escaped, {[&] {
              CUserTestDriver::KeyPress(VK_ESCAPE);
              return true;
            }}),
            IDCANCEL);
}

}  // namespace
