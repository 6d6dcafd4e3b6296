// The countdown panel: size and place on the region, the hotkey hint, the count on the test clock,
// and its keys.
#include <vector>

#include "CaptureTestSupport.h"
#include "capture/HotkeyOptions.h"
#include "capture/Options.h"
#include "capture/TimeDlg.h"

using namespace Capture;

namespace {

// Runs the countdown panel modally and examines it from inside its own message loop. DoModal does
// not return until the panel ends, so Run sets up timer steps beforehand; they read the panel's
// place, texts and pixels or press keys, and the dialog's result then tells how it ended. The
// tests store the save hotkey in the application's options before they build a dialog, as the hint
// is made from it.
class TimeDlgTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
  }
  void SetSaveKey(int ctrl, int shift, int alt, LPCWSTR key) {
    COptionsAccess<CHotkeyOptions> hotkeys(m_app->GetOptions()->GetHotkeyOptions());
    hotkeys->SetSaveCtrl(ctrl);
    hotkeys->SetSaveShift(shift);
    hotkeys->SetSaveAlt(alt);
    hotkeys->SetSaveKey(key);
  }
  INT_PTR Run(CTimeDlg& dialog, std::vector<std::function<bool()>> steps) {
    // If the steps do not get through, the fallback ends the dialog with -7, so the test cannot
    // hang, and the FellBack check reports it.
    CTimerSteps timer(std::move(steps), [&] { dialog.EndDialog(-7); });
    INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(timer.FellBack());
    return result;
  }
  // Pixels of the window within a tolerance of a colour.
  static int Count(HWND hwnd, COLORREF colour, int tolerance = 40) {
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    CUserTestDriver::ReadPixels(hwnd, true, pixels, w, h);
    int n = 0;
    for (DWORD p : pixels) {
      // The pixels hold red in the high byte, while a COLORREF holds it in the low one, so the
      // channels are compared one by one. With tolerance 40, RGB(255, 32, 32) matches red from 215
      // and green and blue up to 72.
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += std::abs(r - GetRValue(colour)) <= tolerance && std::abs(g - GetGValue(colour)) <= tolerance &&
           std::abs(b - GetBValue(colour)) <= tolerance;
    }
    return n;
  }
  CTestClock m_clock;
};

TEST_F(TimeDlgTest, CountsDownOnTheRegionAndEndsWithTen) {
  SetSaveKey(1, 1, 0, u"F10");
  const CSkinPicture& back = m_app->GetSkinPicture(CRecorderSkin::TimeCount);
  // The panel is centred and keeps 16:9. In 800 x 600 it is 480 x 270, at (800 - 480) / 2 = 160
  // and (600 - 270) / 2 = 165. The second region is only 240 wide, so the panel shrinks to 240 x
  // 135 and the digits halve from 86 to 43.
  struct Case {
    RECT region;
    CRect panel;
    int digitHeight;
  } cases[] = {{{0, 0, 800, 600}, CRect(160, 165, 640, 435), 86}, {{100, 50, 340, 320}, CRect(100, 117, 340, 252), 43}};
  for (const Case& c : cases) {
    CTimeDlg dialog;
    dialog.SetBackground(back.bitmap, back.size);
    dialog.SetRegionRect(&c.region);
    std::vector<int> shown;
    auto look = [&] {
      shown.push_back(dialog.GetCount());
      return true;
    };
    int keyPixels = 0, digitPixels = 0;
    INT_PTR result = Run(dialog, {[&] {
                                    CRect r;
                                    dialog.GetWindowRect(&r);
                                    EXPECT_EQ(r, c.panel);
                                    EXPECT_EQ(dialog.GetDigitFontHeight(), c.digitHeight);
                                    EXPECT_EQ(dialog.GetKeyText(), CString(u"Ctrl+Shift+F10"));
                                    EXPECT_EQ(dialog.GetHintText(), CString(u"Press Ctrl+Shift+F10 to stop recording"));
                                    // The panel must have painted before its pixels are counted,
                                    // and they are counted here because the window is gone once
                                    // Run returns.
                                    CUserTestDriver::PumpUntilIdle();
                                    keyPixels = Count(dialog.GetSafeHwnd(), RGB(0xFF, 0x20, 0x20));
                                    digitPixels = Count(dialog.GetSafeHwnd(), RGB(255, 255, 255), 10);
                                    return look();
                                  }});
    EXPECT_EQ(result, CTimeDlg::kCountedOut);
    EXPECT_EQ(dialog.GetCount(), 0);
    EXPECT_EQ(shown.front(), 4);
    EXPECT_GT(keyPixels, 0);
    EXPECT_GT(digitPixels, 0);
  }
}

TEST_F(TimeDlgTest, NoHintWithoutAKeyAndTheKeys) {
  SetSaveKey(0, 0, 0, u"None");
  RECT region{0, 0, 800, 600};
  {
    CTimeDlg dialog;
    dialog.SetRegionRect(&region);
    // Starts at -1, so a step that never ran cannot pass for a panel without red pixels.
    int keyPixels = -1;
    Run(dialog, {[&] {
      CUserTestDriver::PumpUntilIdle();
      keyPixels = Count(dialog.GetSafeHwnd(), RGB(0xFF, 0x20, 0x20));
      EXPECT_TRUE(dialog.GetKeyText().IsEmpty());
      return true;
    }});
    EXPECT_EQ(keyPixels, 0);
  }
  // Enter does nothing; Escape cancels before the count runs out.
  CTimeDlg dialog;
  dialog.SetRegionRect(&region);
  INT_PTR result = Run(dialog, {[&] {
                                  CUserTestDriver::KeyPress(VK_RETURN);
                                  return true;
                                },
                                [&] {
                                  // A separate step, so that Enter has been handled by the time
                                  // the window is checked.
                                  EXPECT_TRUE(dialog.GetSafeHwnd() != nullptr);
                                  CUserTestDriver::KeyPress(VK_ESCAPE);
                                  return true;
                                }});
  EXPECT_EQ(result, IDCANCEL);
  // A count above zero shows that Escape ended the panel, not the countdown.
  EXPECT_GT(dialog.GetCount(), 0);
}

}  // namespace
