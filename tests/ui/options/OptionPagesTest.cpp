// The option pages inside the running options dialog: the durations page's range tips, leave
// rules, spins and key filter; the advanced page's interval, switches and device list; the
// watermark page's cells, slider and what OK stores; the display-area page's presets; and the
// range-tip texts shared by the pages.
#include <filesystem>

#include "OptionsDlgTestUtil.h"
#include "TimingOptions.h"
#include "WatermarkOptions.h"

namespace {

// Both helpers read g_testTip, the single tip window that the fixture's SetUp lends to the dialogs
// through the context. No test here holds a tip of its own, so what they report is the state at
// the moment of the call, and each test asks for it in a later step than the one that types.
class OptionPagesTest : public OptionsDlgTest {
 protected:
  static bool TipShown() { return g_testTip.IsWindowVisible() != FALSE; }
  static CString TipText() { return g_testTip.GetText(); }

};

// ---- durations -----------------------------------------------------------------------------

TEST_F(OptionPagesTest, DurationsShowARangeTipWhileTypingAndCorrectTheValueOnLeaving) {
  // Each row names an edit by index, the keys typed, the tip expected while the focus is still
  // there, and the text found once the focus has moved on. Edit 0 ends at 5 and edits 1 and 2 at
  // 60, all from 0.10. So 75 in edit 1 brings up the tip and is left as 60, while 1.234 is inside
  // the range, shows no tip and is only cut to two decimals.
  struct {
    int edit;
    const char16_t* typed;
    const char16_t* tip;  // null: no tip
    const char16_t* left;
  } cases[] = {
      {0, u"0", u"Please enter a number between 0.10 and 5", u"0.10"},
      {1, u"75", u"Please enter a number between 0.10 and 60", u"60"},
      {2, u"0.05", u"Please enter a number between 0.10 and 60", u"0.10"},
      {1, u"1.234", nullptr, u"1.23"},
      {0, u"4.5", nullptr, u"4.50"},
      {2, u"a1.b5", nullptr, u"1.50"},  // only digits and dots are typed
  };
  // Every row becomes three steps, type, look and leave, look again, so that the dialog's modal
  // loop gets to run between them. The lambdas hold references into the cases array; that works
  // because OnPage returns only after the dialog has closed, while the array is still in scope.
  std::vector<std::function<bool()>> steps;
  for (auto& c : cases) {
    steps.push_back([this, &c] {
      TypeInto(m_dlg->GetTimingPage().GetEdit(c.edit), c.typed);
      return true;
    });
    steps.push_back([this, &c] {
      EXPECT_EQ(TipShown(), c.tip != nullptr) << c.edit;
      if (c.tip) {
        EXPECT_EQ(TipText(), CString(c.tip));
      }
      // The value is corrected when its edit loses the focus, so the focus goes to the next
      // duration edit. The remainder wraps the last one round: from edit 2 it goes to (2 + 1) % 3
      // = 0.
      m_dlg->GetTimingPage().GetEdit((c.edit + 1) % 3).SetFocus();
      return true;
    });
    steps.push_back([this, &c] {
      EXPECT_EQ(Text(m_dlg->GetTimingPage().GetEdit(c.edit)), CString(c.left));
      EXPECT_FALSE(TipShown());
      return true;
    });
  }
  OnPage(COptionDlg::PageDuration, steps);
}

TEST_F(OptionPagesTest, DurationSpinsStepByOneWithinTheBoundsAndIgnoreAValueAboveThem) {
  // A step that would pass a bound stops on it: 4.5 up would be 5.5 and gives 5, and 0.5 down
  // would be -0.5 and gives 0.10. A start above the range is left alone, so 75 stays 75 instead of
  // dropping to 60. Results follow the number rule as well, with 3.50 keeping two decimals and 2
  // having none.
  struct {
    int edit;
    const char16_t* start;
    bool up;
    const char16_t* after;
  } cases[] = {
      {1, u"2.5", true, u"3.50"}, {0, u"4.5", true, u"5"},  {0, u"0.5", false, u"0.10"},
      {1, u"75", true, u"75"},    {2, u"60", true, u"60"},  {2, u"3", false, u"2"},
  };
  std::vector<std::function<bool()>> steps;
  for (auto& c : cases) {
    steps.push_back([this, &c] {
      // SetWindowText puts the start value in without keystrokes, so the spin meets even an
      // out-of-range 75 just as the row gives it.
      m_dlg->GetTimingPage().GetEdit(c.edit).SetWindowText(c.start);
      ClickSpin(m_dlg->GetTimingPage().GetSpin(c.edit), c.up);
      return true;
    });
    steps.push_back([this, &c] {
      EXPECT_EQ(Text(m_dlg->GetTimingPage().GetEdit(c.edit)), CString(c.after)) << c.edit;
      return true;
    });
  }
  OnPage(COptionDlg::PageDuration, steps);
}

TEST_F(OptionPagesTest, DurationsLoadByTheNumberRuleAndSaveWhatTheEditsSay) {
  // The store keeps durations as whole milliseconds and the page shows seconds: 1250 is shown as
  // 1.25 and 7000 as 7. The third duration is not stored here, so its edit shows the default of 4.
  Store(u"TransitionDuration", 1250);
  Store(u"ImageDuration", 7000);
  ReopenStore();
  OnPage(COptionDlg::PageDuration,
         {[this] {
           EXPECT_EQ(Text(m_dlg->GetTimingPage().GetEdit(0)), CString(u"1.25"));
           EXPECT_EQ(Text(m_dlg->GetTimingPage().GetEdit(1)), CString(u"7"));
           EXPECT_EQ(Text(m_dlg->GetTimingPage().GetEdit(2)), CString(u"4"));
           // Only this edit changes before OK. The checks after the dialog then cover both ways a
           // value comes back: 8.5 from the new text, and 1.25 from an edit nobody touched.
           m_dlg->GetTimingPage().GetEdit(1).SetWindowText(u"8.5");
           return true;
         }},
         IDOK);
  // The dialog has closed by now, so this reads what OK put into the group held in memory. The
  // registry is not consulted.
  CLockedOptionsRef ref = g_testOptions->GetTimingOptions();
  COptionsLock lock(ref);
  auto* timing = static_cast<CTimingOptions*>(lock.Get());
  EXPECT_DOUBLE_EQ(timing->GetTransitionDuration(), 1.25);
  EXPECT_DOUBLE_EQ(timing->GetImageDuration(), 8.5);
}

// ---- advanced ------------------------------------------------------------------------------

TEST_F(OptionPagesTest, AutosaveIntervalTipsClampsAndStepsWithinOneToSixty) {
  // The interval takes whole numbers from 1 to 60. An empty edit is the odd row: it shows no tip
  // while it has the focus, yet it is left holding 1. In x1y5 the letters never reach the edit,
  // which leaves 15, a value in range.
  struct {
    const char16_t* typed;
    bool tip;
    const char16_t* left;
  } cases[] = {{u"99", true, u"60"}, {u"0", true, u"1"}, {u"", false, u"1"}, {u"x1y5", false, u"15"}};
  std::vector<std::function<bool()>> steps;
  for (auto& c : cases) {
    steps.push_back([this, &c] {
      TypeInto(m_dlg->GetAdvancedPage().GetIntervalEdit(), c.typed);
      return true;
    });
    steps.push_back([this, &c] {
      EXPECT_EQ(TipShown(), c.tip) << Text(m_dlg->GetAdvancedPage().GetIntervalEdit()).GetLength();
      if (c.tip) {
        EXPECT_EQ(TipText(), CString(u"Please enter a number between 1 and 60"));
      }
      // Any other control would do to take the focus away; the folder edit is used because leaving
      // the interval edit is what triggers the correction.
      m_dlg->GetAdvancedPage().GetFolderEdit().SetFocus();
      return true;
    });
    steps.push_back([this, &c] {
      EXPECT_EQ(Text(m_dlg->GetAdvancedPage().GetIntervalEdit()), CString(c.left));
      // Besides the text, the page's own invalid mark has to be gone after leaving, also for the
      // rows that began out of range.
      EXPECT_FALSE(m_dlg->GetAdvancedPage().IsIntervalInvalid());
      EXPECT_FALSE(TipShown());
      return true;
    });
  }
  // The spin rows run after the typing rows in the same dialog, and their order matters: the last
  // one steps 30 down to 29, which is the value OK stores and the final check expects. A row added
  // at the end changes that number too.
  struct {
    const char16_t* start;
    bool up;
    const char16_t* after;
  } spins[] = {{u"60", true, u"60"}, {u"1", false, u"1"}, {u"1", true, u"2"}, {u"30", false, u"29"}};
  for (auto& s : spins) {
    steps.push_back([this, &s] {
      m_dlg->GetAdvancedPage().GetIntervalEdit().SetWindowText(s.start);
      ClickSpin(m_dlg->GetAdvancedPage().GetIntervalSpin(), s.up);
      return true;
    });
    steps.push_back([this, &s] {
      EXPECT_EQ(Text(m_dlg->GetAdvancedPage().GetIntervalEdit()), CString(s.after));
      // The page's numeric value is compared as well as the text, so the two cannot drift apart
      // after a spin click.
      EXPECT_EQ(m_dlg->GetAdvancedPage().GetIntervalValue(), _wtoi(s.after));
      return true;
    });
  }
  OnPage(COptionDlg::PageAdvanced, steps, IDOK);
  CLockedOptionsRef ref = g_testOptions->GetAdvancedOptions();
  COptionsLock lock(ref);
  EXPECT_EQ(static_cast<CAdvancedOptions*>(lock.Get())->GetAutoSaveInterval(), 29u);
}

// Each check box governs its own controls: autosave the interval edit and its spin, hardware the
// device list. One is switched with the mouse and the other with the Enter key, and both must
// arrive in the group as off after OK.
TEST_F(OptionPagesTest, AutosaveAndHardwareSwitchesEnableTheirControlsByClickOrEnter) {
  // The encoders are set before ReopenStore because SetUp has already built a store while none
  // were available. The new store is created with the device in place, and the hardware switch
  // then starts out checked.
  m_encoders.m_available = true;
  m_encoders.m_devices = {{2, u"Encoder A"}};
  ReopenStore();
  OnPage(COptionDlg::PageAdvanced,
         {[this] {
            CAdvancedOptionDlg& page = m_dlg->GetAdvancedPage();
            EXPECT_TRUE(page.GetIntervalEdit().IsWindowEnabled());
            EXPECT_TRUE(page.GetDeviceCombo().IsWindowEnabled());
            POINT pt = CentreOf(page.GetAutoSaveCheck().m_hWnd);
            CUserTestDriver::Click(pt.x, pt.y);
            return true;
          },
          [this] {
            CAdvancedOptionDlg& page = m_dlg->GetAdvancedPage();
            EXPECT_FALSE(page.GetIntervalEdit().IsWindowEnabled());
            EXPECT_FALSE(page.GetIntervalSpin().IsWindowEnabled());
            page.GetHardwareCheck().SetFocus();
            // In a dialog Enter normally presses the default button. Here it has to toggle the
            // focused check box instead, and the next step shows both halves: the dialog is still
            // visible and the box is unchecked.
            CUserTestDriver::KeyPress(VK_RETURN);
            return true;
          },
          [this] {
            CAdvancedOptionDlg& page = m_dlg->GetAdvancedPage();
            EXPECT_TRUE(m_dlg->IsWindowVisible());  // Enter stayed in the page
            EXPECT_EQ(page.GetHardwareCheck().GetCheck(), BST_UNCHECKED);
            EXPECT_FALSE(page.GetDeviceCombo().IsWindowEnabled());
            return true;
          }},
         IDOK);
  CLockedOptionsRef ref = g_testOptions->GetAdvancedOptions();
  COptionsLock lock(ref);
  auto* advanced = static_cast<CAdvancedOptions*>(lock.Get());
  EXPECT_FALSE(advanced->GetAutoSaveEnable());
  EXPECT_FALSE(advanced->GetUseGPU());
}

// The store keeps the kind of a device and not its place in the list, so two devices of one kind
// cannot be told apart on loading. With kinds 2, 2 and 3, a stored 2 selects index 1, the last
// match, and a stored 3 selects index 2.
TEST_F(OptionPagesTest, DeviceListSelectsTheLastMatchingKindAndAfterResetTheFirstDevice) {
  m_encoders.m_available = true;
  m_encoders.m_devices = {{2, u"GPU one"}, {2, u"GPU two"}, {3, u"GPU three"}};
  Store(u"GPUType", 2);
  ReopenStore();
  OnPage(COptionDlg::PageAdvanced, {[this] {
           CAdvancedOptionDlg& page = m_dlg->GetAdvancedPage();
           EXPECT_EQ(page.GetDeviceCombo().GetCount(), 3);
           EXPECT_EQ(page.GetDeviceCombo().GetCurSel(), 1);
           return true;
         }});
  // The second dialog starts from kind 3 so that the reset has something to change: the selection
  // must move from index 2 to index 0.
  Store(u"GPUType", 3);
  ReopenStore();
  OnPage(COptionDlg::PageAdvanced,
         {[this] {
            EXPECT_EQ(m_dlg->GetAdvancedPage().GetDeviceCombo().GetCurSel(), 2);
            m_dlg->GetResetButton().SendMessage(BM_CLICK);
            return true;
          },
          [this] {
            EXPECT_EQ(m_dlg->GetAdvancedPage().GetDeviceCombo().GetCurSel(), 0);
            return true;
          }},
         IDOK);
  CLockedOptionsRef ref = g_testOptions->GetAdvancedOptions();
  COptionsLock lock(ref);
  // Index 0 is a device of kind 2, so OK after the reset replaces the stored 3 with 2.
  EXPECT_EQ(static_cast<CAdvancedOptions*>(lock.Get())->GetGPUType(), 2);
}

// The encoders stay as the fixture makes them, unavailable and with an empty device list. The
// combo box then holds one line of text that stands for no device.
TEST_F(OptionPagesTest, WithoutHardwareTheSwitchAndTheListAreDisabled) {
  OnPage(COptionDlg::PageAdvanced, {[this] {
           CAdvancedOptionDlg& page = m_dlg->GetAdvancedPage();
           EXPECT_FALSE(page.GetHardwareCheck().IsWindowEnabled());
           EXPECT_FALSE(page.GetDeviceCombo().IsWindowEnabled());
           EXPECT_EQ(page.GetDeviceCombo().GetCount(), 1);
           CString item;
           page.GetDeviceCombo().GetLBText(0, item);
           EXPECT_EQ(item, CString(u"No Hardware Device Detected."));
           EXPECT_EQ(page.GetDeviceCombo().GetCurSel(), 0);
           // The combo box has one item and a selection of 0 while the device array is empty, so a
           // selection index must not be used on that array without checking its size.
           EXPECT_TRUE(page.GetDevices().IsEmpty());
           return true;
         }});
}

// StartFolderOf is static and needs no dialog, only real folders to look for. It climbs from the
// typed path until a folder exists, so media/gone/deeper goes up two levels to media. A trailing
// slash is dropped except for the root, which stays as it is, and a backslash separates folders
// too.
TEST_F(OptionPagesTest, TheFolderBrowserStartsAtTheNearestExistingFolder) {
  CString base(CA2W(m_folder.c_str()));
  std::filesystem::create_directories(m_folder + "/media");
  struct {
    CString typed, start;
  } cases[] = {
      {base, base},
      {base + u"/", base},
      {base + u"/media/", base + u"/media"},
      {base + u"/media/gone/deeper", base + u"/media"},
      {base + u"\\missing", base},
      {u"/", u"/"},
  };
  for (auto& c : cases) EXPECT_EQ(CAdvancedOptionDlg::StartFolderOf(c.typed), c.start);
}

// ---- watermark -----------------------------------------------------------------------------

TEST_F(OptionPagesTest, WatermarkCellsSliderAndSwitchAct) {
  // The steps follow one dialog through its controls, each acting at its end and leaving the
  // result to the next step. Cell 4 and 100% are the defaults it starts from.
  OnPage(COptionDlg::PageWatermark,
         {[this] {
            CWatermarkOptionDlg& page = m_dlg->GetWatermarkPage();
            // Off by default: only the path and its button are disabled.
            EXPECT_FALSE(page.GetPathEdit().IsWindowEnabled());
            EXPECT_FALSE(page.GetBrowseButton().IsWindowEnabled());
            EXPECT_TRUE(page.GetCellButton(0).IsWindowEnabled());
            EXPECT_TRUE(page.GetSlider().IsWindowEnabled());
            EXPECT_EQ(page.GetPosition(), 4);
            EXPECT_TRUE(page.GetCellButton(4).GetChecked());
            EXPECT_EQ(page.GetPercentLabel().GetText(), CString(u"100%"));
            POINT pt = CentreOf(page.GetCellButton(7).m_hWnd);
            CUserTestDriver::Click(pt.x, pt.y);
            return true;
          },
          [this] {
            CWatermarkOptionDlg& page = m_dlg->GetWatermarkPage();
            EXPECT_EQ(page.GetPosition(), 7);
            // The cells act as one group: choosing 7 must also clear 4, so all nine are checked
            // and not just the new one.
            for (int k = 0; k < 9; ++k) EXPECT_EQ(page.GetCellButton(k).GetChecked() != FALSE, k == 7) << k;
            CRect rc;
            page.GetSlider().GetWindowRect(&rc);
            // A click a quarter of the way along the slider lands on a value that depends on the
            // slider's layout. The next step therefore asks only for less than 60 and compares the
            // label with whatever opacity the page reports.
            CUserTestDriver::Click(rc.left + rc.Width() / 4, rc.CenterPoint().y);
            return true;
          },
          [this] {
            CWatermarkOptionDlg& page = m_dlg->GetWatermarkPage();
            int opacity = page.GetOpacity();
            EXPECT_LT(opacity, 60);
            CString expected;
            expected.Format(u"%d%%", opacity);
            EXPECT_EQ(page.GetPercentLabel().GetText(), expected);
            POINT pt = CentreOf(page.GetEnableCheck().m_hWnd);
            CUserTestDriver::Click(pt.x, pt.y);
            return true;
          },
          [this] {
            CWatermarkOptionDlg& page = m_dlg->GetWatermarkPage();
            EXPECT_TRUE(page.GetPathEdit().IsWindowEnabled());
            EXPECT_TRUE(page.GetBrowseButton().IsWindowEnabled());
            return true;
          }});
}

// The watermark starts switched on so that the click on the check box turns it off. Path, cell and
// opacity are given values other than the defaults, and OK must store all three although the
// watermark itself is off.
TEST_F(OptionPagesTest, WatermarkSettingsAreKeptWhenTheWatermarkIsSwitchedOff) {
  Store(u"EnableWatermark", 1);
  ReopenStore();
  OnPage(COptionDlg::PageWatermark,
         {[this] {
           CWatermarkOptionDlg& page = m_dlg->GetWatermarkPage();
           page.GetPathEdit().SetWindowText(u"/pictures/logo.png");
           page.GetEnableCheck().SendMessage(BM_CLICK);  // off
           page.GetCellButton(2).SendMessage(BM_CLICK);
           // SetPos moves the slider without any mouse action, so OK has to pick up 37 from a
           // slider that was never dragged.
           page.GetSlider().SetPos(37);
           return true;
         }},
         IDOK);
  CLockedOptionsRef ref = g_testOptions->GetWatermarkOptions();
  COptionsLock lock(ref);
  auto* watermark = static_cast<CWatermarkOptions*>(lock.Get());
  EXPECT_FALSE(watermark->GetEnableWatermark());
  EXPECT_EQ(watermark->GetWatermarkPath(), CString(u"/pictures/logo.png"));
  EXPECT_EQ(watermark->GetWatermarkPosition(), 2);
  EXPECT_EQ(watermark->GetWatermarkOpacity(), 37);
}

// The flags are tested bit by bit, one that must be clear and two that must be set, which leaves
// the remaining bits free to change. The filter is compared whole; it lists the five extensions
// twice, once for the user and once as patterns, and both lists need the same change.
TEST_F(OptionPagesTest, WatermarkImageIsOneExistingFileAndShortcutsAreNotResolved) {
  DWORD flags = CWatermarkOptionDlg::GetFileDialogFlags();
  EXPECT_EQ(flags & 0x200u, 0u);  // several files would give their folder as the path
  EXPECT_NE(flags & 0x1000u, 0u);
  EXPECT_NE(flags & 0x100000u, 0u);
  EXPECT_EQ(CWatermarkOptionDlg::GetFileDialogFilter(),
            CString(u"Supported Watermark Formats (*.png;*.jpeg;*.jpg;*.bmp;*.gif)|*.png;*.jpeg;*.jpg;*.bmp;*.gif|"));
}

// ---- display area --------------------------------------------------------------------------

TEST_F(OptionPagesTest, DisplayAreaEditsOnlyTheCustomSizeAndStoresThePresetsOwnSize) {
  // Index 3 of the four presets is the custom size, the only one here that opens the edits and
  // shows the lock button. LockRatio is stored as 1 beforehand to prove that a visit ending on a
  // fixed preset does not touch it.
  Store(u"LockRatio", 1);
  ReopenStore();
  OnPage(COptionDlg::PageDisplayArea,
         {[this] {
            CCanvasSettingOptionDlg& page = m_dlg->GetCanvasPage();
            EXPECT_EQ(page.GetPresetCombo().GetCount(), 4);
            EXPECT_EQ(page.GetPresetCombo().GetCurSel(), 0);
            EXPECT_FALSE(page.GetWidthEdit().IsWindowEnabled());
            EXPECT_FALSE(page.GetLockButton().IsWindowVisible());
            page.GetPresetCombo().SetCurSel(3);
            // SetCurSel sends no notification to the parent, so the selection change that a user
            // would cause is sent by hand. The same is needed for each later change of preset.
            page.SendMessage(WM_COMMAND, MAKEWPARAM(32786, CBN_SELCHANGE), (LPARAM)page.GetPresetCombo().m_hWnd);
            EXPECT_TRUE(page.GetWidthEdit().IsWindowEnabled());
            EXPECT_TRUE(page.GetLockButton().IsWindowVisible());
            TypeInto(page.GetWidthEdit(), u"5000");
            return true;
          },
          [this] {
            EXPECT_TRUE(TipShown());
            EXPECT_EQ(TipText(), CString(u"Please enter a number between 52 and 4096"));
            m_dlg->GetCanvasPage().GetHeightEdit().SetFocus();
            return true;
          },
          [this] {
            EXPECT_EQ(Text(m_dlg->GetCanvasPage().GetWidthEdit()), CString(u"4096"));
            CCanvasSettingOptionDlg& page = m_dlg->GetCanvasPage();
            // Moving from the custom size to preset 1 must replace the corrected 4096 with the
            // preset's own 1280 and close the edits again.
            page.GetPresetCombo().SetCurSel(1);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(32786, CBN_SELCHANGE), (LPARAM)page.GetPresetCombo().m_hWnd);
            EXPECT_EQ(Text(page.GetWidthEdit()), CString(u"1280"));
            EXPECT_FALSE(page.GetHeightEdit().IsWindowEnabled());
            return true;
          }},
         IDOK);
  // Stored reads the registry, so the groups are written out first. The preset is stored one
  // higher than its index in the list: index 1 is stored as 2.
  g_testOptions->SaveAll();
  EXPECT_EQ(Stored(u"CanvasDimPreset"), 2u);
  EXPECT_EQ(Stored(u"Width"), 1280u);
  EXPECT_EQ(Stored(u"Height"), 720u);
  EXPECT_EQ(Stored(u"LockRatio"), 1u);  // left as it was
}

// ---- texts ---------------------------------------------------------------------------------

TEST(OptionPageHelperTest, RangeTipsAndNumbersFollowTheWholeNumberRule) {
  // Each bound is formatted by itself, so one tip can mix both styles, as in 0.10 and 5. Whether a
  // number counts as whole allows a small error: 3.0000000001 gives 3.
  EXPECT_EQ(COptionPageHelper::FormatRangeTip(0.1, 5), CString(u"Please enter a number between 0.10 and 5"));
  EXPECT_EQ(COptionPageHelper::FormatRangeTip(1, 2.5), CString(u"Please enter a number between 1 and 2.50"));
  EXPECT_EQ(COptionPageHelper::FormatRangeTip(1, 60), CString(u"Please enter a number between 1 and 60"));
  EXPECT_EQ(COptionPageHelper::FormatRangeTip(0.25, 0.75), CString(u"Please enter a number between 0.25 and 0.75"));
  EXPECT_EQ(COptionPageHelper::FormatNumber(3.0000000001), CString(u"3"));
  EXPECT_EQ(COptionPageHelper::FormatNumber(1.234), CString(u"1.23"));
  // The flag starts as true so that the check proves ParseNumber cleared it. The text nan gives 0
  // and not found, while 2.5s is read up to the letter and gives 2.5.
  bool found = true;
  EXPECT_EQ(COptionPageHelper::ParseNumber(u"nan", &found), 0.0);
  EXPECT_FALSE(found);
  EXPECT_EQ(COptionPageHelper::ParseNumber(u"2.5s"), 2.5);
}

// A translated text comes from a language file, and a conversion such as %s or %n in a real format
// call would make it read or write through a wrong argument. FillNumbers uses the translation only
// when its conversions match those of the default, and %% still becomes a single percent sign.
TEST(OptionPageHelperTest, ATranslatedTipIsFilledButNeverUsedAsAFormat) {
  // The numbers are passed as finished text although the places are marked %d, so the marks only
  // say where the text goes.
  LPCWSTR def = u"Please enter a number between %d and %d";
  EXPECT_EQ(COptionPageHelper::FillNumbers(u"Zahl von %d bis %d (100%%)", def, u"1", u"60"),
            CString(u"Zahl von 1 bis 60 (100%)"));
  // Conversions that differ from the default's give the default text.
  for (LPCWSTR bad : {u"%s bis %d", u"%d %d %n", u"nur %d", u"%"})
    EXPECT_EQ(COptionPageHelper::FillNumbers(bad, def, u"1", u"60"),
              CString(u"Please enter a number between 1 and 60"));
}

}  // namespace
