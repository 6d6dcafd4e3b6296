// COptionDlg run modally: the first page and item, page switching by tree clicks, the layout at
// 96 DPI (also with long button texts), OK writing every page into its group, Cancel writing
// nothing and taking back "Reset to Default", and Enter and Escape.
#include "OptionsDlgTestUtil.h"
#include "DualRegKey.h"
#include "Utf.h"
#include "TimingOptions.h"
#include "WatermarkOptions.h"

namespace {

// Besides the registry, these tests read the option objects in memory, because a reset or a
// cancelled edit can differ between the two until SaveAll runs.
class OptionDlgTest : public OptionsDlgTest {
 protected:
  // The lock is held until the function returns, and the value is copied out before that. The cast
  // must name the class that belongs to the group asked for, as nothing checks it at run time.
  double TransitionInMemory() {
    CLockedOptionsRef ref = g_testOptions->GetTimingOptions();
    COptionsLock lock(ref);
    return static_cast<CTimingOptions*>(lock.Get())->GetTransitionDuration();
  }
  int OpacityInMemory() {
    CLockedOptionsRef ref = g_testOptions->GetWatermarkOptions();
    COptionsLock lock(ref);
    return static_cast<CWatermarkOptions*>(lock.Get())->GetWatermarkOpacity();
  }
  // Builds a step and does not click yet. The button is held by reference and its position is read
  // only when the step runs, so Press can be called while the dialog has no window; the button
  // must outlive the run.
  static std::function<bool()> Press(CWnd& button) {
    return [&button] {
      POINT pt = CentreOf(button.m_hWnd);
      CUserTestDriver::Click(pt.x, pt.y);
      return true;
    };
  }
};

// Checks the opening state and the layout in one step, as both need the live window, and then
// leaves with Cancel.
TEST_F(OptionDlgTest, OpensOnTheDurationsPageWithItsItemSelectedAndLaysOutAt96Dpi) {
  COptionDlg dlg(&m_owner);
  // Expectations inside a step that never runs can't fail, so this flag proves that the step was
  // reached.
  bool checked = false;
  EXPECT_EQ(Run(dlg, {[&] {
                        EXPECT_EQ(Text(dlg), CString(u"Options"));
                        EXPECT_EQ(dlg.GetVisiblePage(), COptionDlg::PageDuration);
                        CXTPTaskPanelGroupItem* selected = dlg.GetTreeViewer().GetSelectedItem();
                        EXPECT_TRUE(selected != nullptr && selected->GetID() == COptionDlg::PageDuration);
                        EXPECT_EQ(dlg.GetTreeViewer().GetGroupCount(), 2);
                        EXPECT_EQ(dlg.GetTreeViewer().GetCurrentTheme(), xtpTaskPanelThemeVisualStudio2015);
                        EXPECT_EQ(dlg.GetOKButton().GetTheme(), xtpControlThemeVisualStudio2015);
                        EXPECT_EQ(dlg.GetTreePane().CalcFixedLayout(FALSE, TRUE), CSize(304, 125));
                        EXPECT_EQ(dlg.GetTreePane().GetDlgCtrlID(), 32779);
                        CRect window;
                        dlg.GetWindowRect(&window);
                        EXPECT_EQ(window.Size(), CSize(545, 419));
                        CRect client;
                        dlg.GetClientRect(&client);
                        // The button row is 23 pixels high with a margin of 15 below it: 23 + 15 =
                        // 38.
                        int top = client.bottom - 38;
                        EXPECT_EQ(RectIn(dlg, dlg.GetResetButton()).TopLeft(), CPoint(15, top));
                        EXPECT_EQ(RectIn(dlg, dlg.GetResetButton()).Height(), 23);
                        CRect cancel = RectIn(dlg, dlg.GetCancelButton());
                        // Cancel is 75 wide and 15 from the right edge, so its left is
                        // client.right - 90. OK is as wide and ends 12 before that, and so spans
                        // client.right - 177 to client.right - 102.
                        EXPECT_EQ(cancel, CRect(client.right - 15 - 75, top, client.right - 15, top + 23));
                        EXPECT_EQ(RectIn(dlg, dlg.GetOKButton()), CRect(cancel.left - 12 - 75, top, cancel.left - 12, top + 23));
                        EXPECT_EQ(RectIn(dlg, dlg.GetTreePane()), CRect(15, 45, 195, top - 15));
                        // The pages share one rectangle, since one is shown at a time. It starts
                        // 15 to the right of the tree pane's edge at 195 and ends 15 above the
                        // buttons, as the pane does.
                        CRect page(210, 30, client.right - 15, top - 15);
                        EXPECT_EQ(RectIn(dlg, dlg.GetTimingPage()), page);
                        EXPECT_EQ(RectIn(dlg, dlg.GetWatermarkPage()), page);
                        EXPECT_EQ(RectIn(dlg, dlg.GetCanvasPage()), page);
                        // The task panel fills the pane.
                        CRect pane, panel;
                        dlg.GetTreePane().GetClientRect(&pane);
                        dlg.GetTreeViewer().GetWindowRect(&panel);
                        // The panel's outer size is compared with the pane's client size, so a
                        // border or gap between them would fail.
                        EXPECT_EQ(panel.Size(), pane.Size());
                        checked = true;
                        return true;
                      },
                      Press(dlg.GetCancelButton())}),
            IDCANCEL);
  EXPECT_TRUE(checked);
}

// The dialog opens on the durations page, so already the first click has to switch. The list
// returns to the display-area page at its end, which the check of the invalid page id relies on.
TEST_F(OptionDlgTest, ClickingTreeItemsShowsTheirPagesOneAtATime) {
  COptionDlg dlg(&m_owner);
  // Item id 2 (display area) lies between advanced (1) and watermark (3) but sits in the second group.
  const int order[] = {COptionDlg::PageDisplayArea, COptionDlg::PageAdvanced, COptionDlg::PageWatermark,
                       COptionDlg::PageDuration, COptionDlg::PageDisplayArea};
  std::vector<std::function<bool()>> steps;
  for (int id : order) {
    // The id is captured by value because the steps run after this loop has ended.
    steps.push_back([&dlg, id] {
      ClickTreeItem(dlg, id);
      return true;
    });
    steps.push_back([&dlg, id] {
      EXPECT_EQ(dlg.GetVisiblePage(), id);
      // Counts the page windows themselves, since GetVisiblePage alone would not notice an old
      // page left showing beneath the new one.
      int visible = 0;
      for (CWnd* page : std::initializer_list<CWnd*>{&dlg.GetTimingPage(), &dlg.GetAdvancedPage(),
                                                     &dlg.GetWatermarkPage(), &dlg.GetCanvasPage()})
        visible += page->IsWindowVisible() ? 1 : 0;
      EXPECT_EQ(visible, 1) << id;
      EXPECT_EQ(dlg.GetTreeViewer().GetSelectedItem()->GetID(), (UINT)id);
      return true;
    });
  }
  steps.push_back([&dlg] {
    dlg.ShowPage(7);  // not a page: nothing changes
    EXPECT_EQ(dlg.GetVisiblePage(), COptionDlg::PageDisplayArea);
    // Ends the run from within the step, without a button.
    dlg.EndDialog(IDCANCEL);
    return true;
  });
  EXPECT_EQ(Run(dlg, steps), IDCANCEL);
}

// Each page gets at least one change, made directly on its controls, and one OK must bring all of
// them into the store.
TEST_F(OptionDlgTest, OkHasEveryPageWriteItsGroupAndTheStoreSavesThem) {
  // The encoders are set up before the store is reopened and the dialog is built, so that the
  // device combo has entries to choose from.
  m_encoders.m_available = true;
  m_encoders.m_devices = {{2, u"Encoder A"}, {3, u"Encoder B"}};
  ReopenStore();
  COptionDlg dlg(&m_owner);
  EXPECT_EQ(Run(dlg, {[&] {
                        // Durations are edited in seconds and stored in milliseconds: 3.5 becomes
                        // 3500 and 12 becomes 12000. Edit 1 is left alone, so the image duration
                        // must stay at 5000.
                        dlg.GetTimingPage().GetEdit(0).SetWindowText(u"3.5");
                        dlg.GetTimingPage().GetEdit(2).SetWindowText(u"12");
                        dlg.GetAdvancedPage().GetFolderEdit().SetWindowText(u"/tmp/orvane-temp");
                        // Index 1 is Encoder B. What is stored is the device's id, 3, and not its
                        // place in the list.
                        dlg.GetAdvancedPage().GetDeviceCombo().SetCurSel(1);
                        dlg.GetWatermarkPage().GetSlider().SetPos(40);
                        // No CBN_SELCHANGE follows here, so OK has to get 1280x720 from the
                        // selection alone. The stored preset is again the index plus one, 2.
                        dlg.GetCanvasPage().GetPresetCombo().SetCurSel(1);
                        return true;
                      },
                      Press(dlg.GetOKButton())}),
            IDOK);
  g_testOptions->SaveAll();
  EXPECT_EQ(Stored(u"TransitionDuration"), 3500u);
  EXPECT_EQ(Stored(u"ImageDuration"), 5000u);
  EXPECT_EQ(Stored(u"CaptionDuration"), 12000u);
  EXPECT_EQ(Stored(u"GPUType"), 3u);
  EXPECT_EQ(Stored(u"WatermarkOpacity"), 40u);
  EXPECT_EQ(Stored(u"CanvasDimPreset"), 2u);
  EXPECT_EQ(Stored(u"Width"), 1280u);
  EXPECT_EQ(Stored(u"Height"), 720u);
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kOptionsKey);
  // QueryString hands over an array that the caller must release with delete[]. The assertion
  // after it ends the test on null, before the text is read.
  BYTE* folder = key.QueryString(u"TempFolder");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(CString(reinterpret_cast<const WCHAR*>(folder)), CString(u"/tmp/orvane-temp"));
  delete[] folder;
}

// Each way of closing gets a new dialog with the same two edits pending. The values in memory are
// checked, so an edit that reached the option objects would show even if it was never saved.
TEST_F(OptionDlgTest, CancelEscapeAndTheCloseButtonWriteNothing) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    COptionDlg dlg(&m_owner);
    EXPECT_EQ(Run(dlg, {[&] {
                          dlg.GetTimingPage().GetEdit(0).SetWindowText(u"4");
                          dlg.GetWatermarkPage().GetSlider().SetPos(10);
                          return true;
                        },
                        [&] {
                          if (way == 0) {
                            // Press only builds the step; the second pair of parentheses runs it
                            // at once.
                            Press(dlg.GetCancelButton())();
                          } else if (way == 1) {
                            dlg.GetTimingPage().GetEdit(1).SetFocus();  // Escape from inside a page
                            CUserTestDriver::KeyPress(VK_ESCAPE);
                          } else {
                            Press(dlg.GetCloseButton())();
                          }
                          return true;
                        }}),
              IDCANCEL);
    // Nothing was stored beforehand, so these are the defaults: 2 seconds and an opacity of 100.
    EXPECT_DOUBLE_EQ(TransitionInMemory(), 2.0);
    EXPECT_EQ(OpacityInMemory(), 100);
  }
}

// A reset changes the option objects at once but not the registry, and Cancel has to undo it in
// memory.
TEST_F(OptionDlgTest, ResetShowsTheDefaultsAndCancelTakesTheResetBack) {
  Store(u"TransitionDuration", 4500);
  Store(u"WatermarkOpacity", 30);
  Store(u"CanvasDimPreset", 3);
  ReopenStore();
  // With two resets, Cancel must still go back to the stored 4.5 and not to the 2.0 that the first
  // reset left in memory.
  for (int resets : {1, 2}) {
    SCOPED_TRACE(resets);
    COptionDlg dlg(&m_owner);
    std::vector<std::function<bool()>> steps;
    steps.push_back([&] {
      // The stored 4500 milliseconds are shown with two decimals, while the default below appears
      // as a bare 2.
      EXPECT_EQ(Text(dlg.GetTimingPage().GetEdit(0)), CString(u"4.50"));
      return true;
    });
    for (int i = 0; i < resets; ++i) steps.push_back(Press(dlg.GetResetButton()));
    steps.push_back([&] {
      EXPECT_EQ(Text(dlg.GetTimingPage().GetEdit(0)), CString(u"2"));
      EXPECT_EQ(dlg.GetWatermarkPage().GetOpacity(), 100);
      EXPECT_EQ(dlg.GetWatermarkPage().GetPercentLabel().GetText(), CString(u"100%"));
      EXPECT_EQ(dlg.GetCanvasPage().GetPresetCombo().GetCurSel(), 0);
      EXPECT_DOUBLE_EQ(TransitionInMemory(), 2.0);  // reset in memory only
      EXPECT_EQ(Stored(u"TransitionDuration"), 4500u);
      return true;
    });
    steps.push_back(Press(dlg.GetCancelButton()));
    EXPECT_EQ(Run(dlg, steps), IDCANCEL);
    EXPECT_DOUBLE_EQ(TransitionInMemory(), 4.5);
    EXPECT_EQ(OpacityInMemory(), 30);
    // Once the reset is no longer pending, the save that follows must write the old values back
    // and not the defaults.
    EXPECT_FALSE(g_testOptions->HasPendingReset());
    g_testOptions->SaveAll();
    EXPECT_EQ(Stored(u"TransitionDuration"), 4500u);
    EXPECT_EQ(Stored(u"CanvasDimPreset"), 3u);
  }
}

// Both stored values differ from their defaults, so the final check can't pass on values that were
// never rewritten.
TEST_F(OptionDlgTest, ResetThenOkKeepsTheDefaults) {
  Store(u"TransitionDuration", 4500);
  Store(u"EnableWatermark", 1);
  ReopenStore();
  COptionDlg dlg(&m_owner);
  EXPECT_EQ(Run(dlg, {Press(dlg.GetResetButton()), Press(dlg.GetOKButton())}), IDOK);
  // OK settles the reset as Cancel does, but keeps the defaults in memory for the save.
  EXPECT_FALSE(g_testOptions->HasPendingReset());
  g_testOptions->SaveAll();
  EXPECT_EQ(Stored(u"TransitionDuration"), 2000u);
  EXPECT_EQ(Stored(u"EnableWatermark"), 0u);
}

// Three cases of Enter: in an edit it leaves the dialog open, on Cancel it ends with IDCANCEL and
// on OK with IDOK. The Cancel case shows that Enter isn't simply passed to OK.
TEST_F(OptionDlgTest, EnterInAPageIsThePagesAndOnlyTheFocusedButtonAnswersEnter) {
  COptionDlg dlg(&m_owner);
  EXPECT_EQ(Run(dlg, {[&] {
                        dlg.GetTimingPage().GetEdit(0).SetFocus();
                        CUserTestDriver::KeyPress(VK_RETURN);
                        return true;
                      },
                      [&] {
                        EXPECT_TRUE(dlg.IsWindowVisible());  // still open
                        dlg.GetCancelButton().SetFocus();
                        CUserTestDriver::KeyPress(VK_RETURN);
                        return true;
                      }}),
            IDCANCEL);
  // The first run has ended its dialog, so the OK case needs another one.
  COptionDlg second(&m_owner);
  EXPECT_EQ(Run(second, {[&] {
                           second.GetOKButton().SetFocus();
                           CUserTestDriver::KeyPress(VK_RETURN);
                           return true;
                         }}),
            IDOK);
}

// The texts come from a language file and are long enough to outgrow the usual width of 75.
TEST_F(OptionDlgTest, LongButtonTextsWidenTheButtonsAndOkKeepsItsGap) {
  UseLanguageFile(
      "[OptionDlg]\nIDS_OPTION_TITLE=Einstellungen\nIDS_OPTION_RESET=Alle Einstellungen auf die Standardwerte zuruecksetzen\n"
      "[Common]\nIDS_APP_OK=Uebernehmen und schliessen\nIDS_APP_CANCEL=Abbrechen ohne zu speichern\n");
  COptionDlg dlg(&m_owner);
  EXPECT_EQ(Run(dlg, {[&] {
                        EXPECT_EQ(Text(dlg), CString(u"Einstellungen"));
                        CClientDC dc(&dlg);
                        // A new device context starts with the system font, so the dialog's font
                        // is selected first; otherwise the measured widths would not match the
                        // buttons. The old font goes back in before the context is released.
                        HGDIOBJ old = ::SelectObject(dc.m_hDC, dlg.GetFont()->m_hObject);
                        CRect client;
                        dlg.GetClientRect(&client);
                        CRect cancel = RectIn(dlg, dlg.GetCancelButton());
                        for (CXTPButton* b : {&dlg.GetResetButton(), &dlg.GetOKButton(), &dlg.GetCancelButton()}) {
                          // A button is as wide as its text plus 10. The check against 75 makes
                          // sure that each text is really too long for the usual width, as the
                          // rule would otherwise go untested.
                          int want = dc.GetTextExtent(Text(*b)).cx + 10;
                          EXPECT_GT(want, 75);
                          EXPECT_EQ(RectIn(dlg, *b).Width(), want) << Utf16ToUtf8(std::u16string(Text(*b).GetString()));
                        }
                        ::SelectObject(dc.m_hDC, old);
                        // Cancel stays fixed to the right margin and grows to the left, and OK
                        // keeps its gap of 12 from wherever Cancel then begins.
                        EXPECT_EQ(cancel.right, client.right - 15);
                        EXPECT_EQ(RectIn(dlg, dlg.GetOKButton()).right, cancel.left - 12);
                        EXPECT_EQ(RectIn(dlg, dlg.GetResetButton()).left, 15);
                        return true;
                      },
                      Press(dlg.GetCancelButton())}),
            IDCANCEL);
}

}  // namespace
