// The display-area page inside the running options dialog: spin steps with and without the ratio
// lock, typing and leaving the size edits with the range tip, the key filter, the lock switch,
// the presets and what OK stores, the reset and the bracket painted beside the lock.
#include "OptionsDlgTestUtil.h"
#include "SkinLoader.h"
#include "SkinTables.h"
#include "../support/TestBitmap.h"

namespace {

// Each test seeds the registry, runs the options dialog modally on the display-area page through a
// list of steps, and then compares the controls or the stored values. Input from the mouse or
// keyboard is sent in one step and its effect is checked in a later one; a check may share the
// step only when the action itself is synchronous.
class CanvasSettingPageTest : public OptionsDlgTest {
 protected:
  // A stored custom display area, read by a fresh store.
  void StoreCustom(DWORD width, DWORD height, DWORD lock) {
    // The stored preset number is the combo index plus one: custom is index 3 in the combo and 4
    // in the registry.
    Store(u"CanvasDimPreset", 4);
    Store(u"Width", width);
    Store(u"Height", height);
    Store(u"LockRatio", lock);
    ReopenStore();
  }
  // Runs the options dialog on the display-area page with the steps, then ends it with OK or
  // Cancel; OK is followed by the store's save.
  void OnPage(std::vector<std::function<bool()>> steps, INT_PTR end = IDCANCEL) {
    OptionsDlgTest::OnPage(COptionDlg::PageDisplayArea, std::move(steps), end);
    // A run that ends with Cancel skips the save, so ExpectStored can see new values only after a
    // run that ends with IDOK.
    if (end == IDOK) g_testOptions->SaveAll();
  }
  // Goes through m_dlg, so the tests call it from within steps, while the dialog is up.
  CCanvasSettingOptionDlg& Page() { return m_dlg->GetCanvasPage(); }
  void ChoosePreset(int index) {
    Page().GetPresetCombo().SetCurSel(index);
    // SetCurSel does not raise CBN_SELCHANGE, so the notification is sent by hand with the combo's
    // id and handle. SendMessage returns after the page has handled it, so callers may check the
    // result in the same step.
    Page().SendMessage(WM_COMMAND, MAKEWPARAM(32786, CBN_SELCHANGE), (LPARAM)Page().GetPresetCombo().m_hWnd);
  }
  static void PutOnClipboard(const char16_t* text) {
    // Counts the terminating null, which CF_UNICODETEXT data must have.
    size_t length = std::char_traits<char16_t>::length(text) + 1;
    // The clipboard needs movable memory and owns it once SetClipboardData succeeds, which is why
    // there is no GlobalFree here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, length * sizeof(WCHAR));
    std::char_traits<char16_t>::copy(static_cast<char16_t*>(::GlobalLock(memory)), text, length);
    ::GlobalUnlock(memory);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
  }
  // The edits and the page's values.
  void ExpectShown(int width, int height) {
    // The text and the page's own value are compared separately, so updating one without the other
    // fails the test.
    EXPECT_EQ(Text(Page().GetWidthEdit()), Number(width));
    EXPECT_EQ(Text(Page().GetHeightEdit()), Number(height));
    EXPECT_EQ(Page().GetWidth(), width);
    EXPECT_EQ(Page().GetHeight(), height);
  }
  // What the registry holds after OK.
  void ExpectStored(int preset, int width, int height, int lock) {
    EXPECT_EQ(Stored(u"CanvasDimPreset"), (DWORD)preset);
    EXPECT_EQ(Stored(u"Width"), (DWORD)width);
    EXPECT_EQ(Stored(u"Height"), (DWORD)height);
    EXPECT_EQ(Stored(u"LockRatio"), (DWORD)lock);
  }
  static CString Number(int v) {
    CString s;
    s.Format(u"%d", v);
    return s;
  }
  static bool TipShown() { return g_testTip.IsWindowVisible() != FALSE; }

};

}  // namespace

// Every row makes one spin click in a dialog of its own. With the lock on, the ratio is the stored
// width divided by the stored height, and the stepped side sets the other: 1000x500 gives 2, so a
// height of 499 gives a width of 998. If the other side would leave 52 to 4096, neither side
// moves. Without the lock a step at 52 or 4096 has no effect, and the other side is never touched.
TEST_F(CanvasSettingPageTest, SpinStepsKeepTheBoundsAndALockedRatioOrFallBack) {
  struct {
    int width, height, lock;
    // The spin that is clicked and the direction of the step.
    bool heightSpin, up;
    int afterWidth, afterHeight;
  } cases[] = {
      {1920, 1080, 1, true, true, 1921, 1081},   // 1081 x 1.7778 = 1921.8, truncated
      {4096, 1024, 1, true, true, 4096, 1024},   // a width of 4100 is out of range
      {1920, 1080, 1, false, true, 1921, 1080},  // 1921 / 1.7778 = 1080.6
      {1000, 500, 1, true, false, 998, 499},
      {4096, 700, 0, false, true, 4096, 700},
      {52, 700, 0, false, false, 52, 700},
      {800, 4096, 0, true, true, 800, 4096},
      {800, 52, 0, true, false, 800, 52},
      {800, 600, 0, true, true, 800, 601},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " lock " << c.lock << " height "
                                    << c.heightSpin << " up " << c.up);
    // Rewrites the stored size for each row, as the OK of the row before has saved its own result.
    StoreCustom(c.width, c.height, c.lock);
    OnPage({[&] {
              EXPECT_EQ(Page().GetLockButton().GetChecked(), c.lock);
              ClickSpin(c.heightSpin ? (CWnd&)Page().GetHeightSpin() : Page().GetWidthSpin(), c.up);
              return true;
            },
            [&] {
              ExpectShown(c.afterWidth, c.afterHeight);
              return true;
            }},
           IDOK);
    // Stepping changes neither the custom preset nor the lock, so both must come back as they were
    // stored.
    ExpectStored(4, c.afterWidth, c.afterHeight, c.lock);
  }
}

// Out-of-range text may stand in the edit while it is being typed; the tip shows meanwhile, and
// the clamp comes only when the edit is left. Empty text brings no tip but still becomes the lower
// bound of 52.
TEST_F(CanvasSettingPageTest, LeavingAnEditClampsTheTypedValueAndTheTipAsksForTheBounds) {
  struct {
    bool height;
    const char16_t* typed;
    // Whether the tip is expected after typing, while the edit still has the focus.
    bool tip;
    bool enter;  // leave with Enter instead of moving the focus
    int afterWidth, afterHeight;
  } cases[] = {
      {false, u"30", true, false, 52, 1080},
      {false, u"5000", true, false, 4096, 1080},
      {true, u"5000", true, true, 4096, 4096},
      {true, u"720", false, false, 4096, 720},
      {false, u"", false, true, 52, 720},
  };
  // The rows share one dialog, so each starts from the size the last one left: 1920x1080, 52x1080,
  // 4096x1080, 4096x4096, 4096x720 and finally 52x720. Reordering the rows changes their expected
  // values.
  StoreCustom(1920, 1080, 0);
  std::vector<std::function<bool()>> steps;
  for (auto& c : cases) {
    // The reference is to the element of the cases array, not to the loop variable, so it stays
    // valid until OnPage has run the steps.
    steps.push_back([this, &c] {
      TypeInto(c.height ? Page().GetHeightEdit() : Page().GetWidthEdit(), c.typed);
      return true;
    });
    steps.push_back([this, &c] {
      EXPECT_EQ(TipShown(), c.tip) << (const char*)CW2A(c.typed);
      if (c.tip) {
        EXPECT_EQ(g_testTip.GetText(), CString(u"Please enter a number between 52 and 4096"));
      }
      if (c.enter)
        CUserTestDriver::KeyPress(VK_RETURN);
      else
        (c.height ? Page().GetWidthEdit() : Page().GetHeightEdit()).SetFocus();
      return true;
    });
    steps.push_back([this, &c] {
      // Also covers the rows that leave by focus; for those the dialog merely has to be still
      // open.
      EXPECT_TRUE(m_dlg->IsWindowVisible());  // Enter in an edit is not OK of the dialog
      ExpectShown(c.afterWidth, c.afterHeight);
      EXPECT_FALSE(TipShown());
      return true;
    });
  }
  OnPage(steps, IDOK);
  ExpectStored(4, 52, 720, 0);
}

// With the lock on, a bad result is not clamped. The typed 3000 and 80 both lie within 52 to 4096;
// it is the derived side that fails, and then both edits go back to the last accepted pair, here
// 177x100. A good value sets the other side: 960 / 1.7778 = 540.
TEST_F(CanvasSettingPageTest, ALockedTypedSideSetsTheOtherOrBothReturnWhenItLeavesTheBounds) {
  struct {
    bool height;
    const char16_t* typed;
    int afterWidth, afterHeight;
  } cases[] = {
      {false, u"960", 960, 540},
      {true, u"100", 177, 100},  // 100 x 1.7778 = 177.8
      {true, u"3000", 177, 100}, // a width of 5333 is out of range: the last accepted values stay
      {false, u"80", 177, 100},  // a height of 45 is below the bounds
  };
  // The rows share one dialog here too, and the third and fourth rows rely on the 177x100 that the
  // second one leaves.
  StoreCustom(1920, 1080, 1);
  std::vector<std::function<bool()>> steps;
  for (auto& c : cases) {
    steps.push_back([this, &c] {
      TypeInto(c.height ? Page().GetHeightEdit() : Page().GetWidthEdit(), c.typed);
      return true;
    });
    // Moving the focus to the other edit is what ends the typing, so the pair is checked only in
    // the step after it.
    steps.push_back([this, &c] {
      (c.height ? Page().GetWidthEdit() : Page().GetHeightEdit()).SetFocus();
      return true;
    });
    steps.push_back([this, &c] {
      ExpectShown(c.afterWidth, c.afterHeight);
      return true;
    });
  }
  OnPage(steps);
}

// Backspace and Ctrl+V also reach an edit as characters, 0x08 and 0x16, so a filter that let
// through nothing but digits would break both.
TEST_F(CanvasSettingPageTest, OnlyDigitsAndBackspaceAreTypedButCtrlVPastes) {
  StoreCustom(1920, 1080, 0);
  OnPage({[this] {
            // The letters, the hyphen and the space are dropped one by one, and the digits around
            // them stay: 1, 2 and 3.
            TypeInto(Page().GetWidthEdit(), u"1a2-b 3");
            return true;
          },
          [this] {
            EXPECT_EQ(Text(Page().GetWidthEdit()), CString(u"123"));
            CUserTestDriver::KeyPress(VK_BACK);
            return true;
          },
          [this] {
            EXPECT_EQ(Text(Page().GetWidthEdit()), CString(u"12"));
            PutOnClipboard(u"77");
            // Selects the remaining 12 so that the paste replaces it; otherwise 77 would be added
            // to it.
            Page().GetWidthEdit().SendMessage(EM_SETSEL, 0, -1);
            CUserTestDriver::KeyDown(VK_CONTROL);
            CUserTestDriver::KeyPress('V');
            CUserTestDriver::KeyUp(VK_CONTROL);
            return true;
          },
          [this] {
            EXPECT_EQ(Text(Page().GetWidthEdit()), CString(u"77"));
            // The page's value follows the pasted text while the edit still has the focus.
            EXPECT_EQ(Page().GetWidth(), 77);
            return true;
          }});
}

// The lock starts off, so the ratio has to come from the size shown when the button is clicked:
// 1000 / 500 = 2. The step to a height of 501 then gives a width of 1002, which shows that the
// ratio is in use.
TEST_F(CanvasSettingPageTest, TheLockTakesTheRatioWhenSwitchedOnAndOkStoresIt) {
  StoreCustom(1000, 500, 0);
  OnPage({[this] {
            EXPECT_TRUE(Page().GetLockButton().IsWindowVisible());
            EXPECT_FALSE(Page().GetLockButton().GetChecked());
            CUserTestDriver::Click(CentreOf(Page().GetLockButton().m_hWnd).x,
                                   CentreOf(Page().GetLockButton().m_hWnd).y);
            return true;
          },
          [this] {
            // GetLockRatio gives the lock's on/off state as 1 or 0, not the ratio of the sides.
            EXPECT_EQ(Page().GetLockRatio(), 1);
            EXPECT_TRUE(Page().GetLockButton().GetChecked());
            ClickSpin(Page().GetHeightSpin(), true);
            return true;
          },
          [this] {
            ExpectShown(1002, 501);
            return true;
          }},
         IDOK);
  ExpectStored(4, 1002, 501, 1);
}

// Each row starts from a locked custom size of 640x400, so the preset's numbers can't be left over
// from what was stored. The size controls are disabled, while the lock button is hidden.
TEST_F(CanvasSettingPageTest, AFixedPresetShowsItsSizeOffersNoLockAndOkKeepsTheStoredLock) {
  struct {
    int index;
    const char16_t* name;
    int width, height;
  } cases[] = {{0, u"1080p HD (1920x1080)", 1920, 1080},
               {1, u"720p HD (1280x720)", 1280, 720},
               {2, u"480p HD (854x480)", 854, 480}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.index);
    StoreCustom(640, 400, 1);
    OnPage({[&] {
              EXPECT_EQ(Page().GetPresetCombo().GetCurSel(), 3);
              EXPECT_TRUE(Page().GetLockButton().IsWindowVisible());
              EXPECT_TRUE(Page().GetLockButton().GetChecked());
              CString name;
              Page().GetPresetCombo().GetLBText(c.index, name);
              EXPECT_EQ(name, CString(c.name));
              ChoosePreset(c.index);
              // Can be checked in the same step because ChoosePreset sends its notification
              // synchronously.
              EXPECT_EQ(Text(Page().GetWidthEdit()), Number(c.width));
              EXPECT_EQ(Text(Page().GetHeightEdit()), Number(c.height));
              for (CWnd* wnd : {(CWnd*)&Page().GetWidthEdit(), (CWnd*)&Page().GetHeightEdit(),
                                (CWnd*)&Page().GetWidthSpin(), (CWnd*)&Page().GetHeightSpin()})
                EXPECT_FALSE(wnd->IsWindowEnabled());
              EXPECT_FALSE(Page().GetLockButton().IsWindowVisible());
              return true;
            }},
           IDOK);
    // The preset's size replaces the custom 640x400 in the registry.
    ExpectStored(c.index + 1, c.width, c.height, 1);  // the lock is left as it was
  }
}

// The reset is called on the page directly and the run ends with Cancel, so nothing is saved.
TEST_F(CanvasSettingPageTest, RestoreDefaultsShowsTheFirstPresetWithoutTheSizeControls) {
  StoreCustom(640, 400, 1);
  OnPage({[this] {
    Page().RestoreDefaults();
    EXPECT_EQ(Page().GetPresetCombo().GetCurSel(), 0);
    ExpectShown(1920, 1080);
    EXPECT_FALSE(Page().GetWidthEdit().IsWindowEnabled());
    EXPECT_FALSE(Page().GetLockButton().IsWindowVisible());
    EXPECT_EQ(Stored(u"Width"), 640u);  // in memory only
    return true;
  }});
}

TEST_F(CanvasSettingPageTest, ABracketJoinsTheRowsBesideTheLockOnlyForCustom) {
  StoreCustom(1920, 1080, 0);
  OnPage({[this] {
            CCanvasSettingOptionDlg& page = Page();
            CRect spin = RectIn(page, page.GetWidthSpin()), lower = RectIn(page, page.GetHeightSpin());
            CRect lock = RectIn(page, page.GetLockButton());
            // Everything is placed from the width spin's right edge: the lock is an 18x18 square
            // starting 2 pixels beyond it and 3 pixels above the spin's bottom.
            EXPECT_EQ(lock.left, spin.right + 2);
            EXPECT_EQ(lock.top, spin.bottom - 3);
            EXPECT_EQ(lock.Size(), CSize(18, 18));
            // Paints what is pending before the pixels are read.
            page.UpdateWindow();
            CUserTestDriver::PumpUntilIdle();
            DWORD bracket = OpaquePixel(GetSkinColorGroupBoxBk()), panel = OpaquePixel(GetSkinColorPanelBk());
            // The sampled points trace the bracket: its ends run at 6 pixels below the upper
            // spin's top and 7 above the lower spin's bottom, and its upright is 10 pixels right
            // of the spins. The point at 8 across and 10 down lies inside the bracket, so it must
            // have the panel colour.
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 8, spin.top + 6), bracket);
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 10, spin.top + 10), bracket);
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 8, lower.bottom - 7), bracket);
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 8, spin.top + 10), panel);
            // A page that clips its children still paints the group box's inside, bracket and all:
            // nothing of what was there before stays.
            CRect all;
            page.GetClientRect(&all);
            // Draws straight onto the window, outside its own painting, so any spot the next
            // repaint misses stays magenta and fails the comparison.
            HDC scribble = ::GetDC(page.m_hWnd);
            HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
            ::FillRect(scribble, &all, magenta);
            ::DeleteObject(magenta);
            ::ReleaseDC(page.m_hWnd, scribble);
            // With this style the page's own drawing leaves out the areas of its visible children.
            page.ModifyStyle(0, WS_CLIPCHILDREN);
            page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            CUserTestDriver::PumpUntilIdle();
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 10, spin.top + 10), bracket);
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 8, spin.top + 10), panel);
            // Takes the style off again so that the last step checks the page's ordinary painting.
            page.ModifyStyle(WS_CLIPCHILDREN, 0);
            ChoosePreset(0);
            return true;
          },
          [this] {
            CCanvasSettingOptionDlg& page = Page();
            page.UpdateWindow();
            CUserTestDriver::PumpUntilIdle();
            CRect spin = RectIn(page, page.GetWidthSpin());
            // A point on the bracket's upright, which must be plain panel once a fixed preset is
            // chosen.
            EXPECT_EQ(CUserTestDriver::Pixel(page.m_hWnd, spin.right + 10, spin.top + 10),
                      OpaquePixel(GetSkinColorPanelBk()));
            return true;
          }});
}
