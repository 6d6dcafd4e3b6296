// What the recorder shows a person is words: its panel, every page of its Options dialog, every
// menu of its resources and every dialog and message box it opens hold no raw resource id.
#include "CaptureTestSupport.h"
#include "capture/AboutDlg.h"
#include "capture/CaptionPromptDlg.h"
#include "capture/CaptionPromptOptionDlg.h"
#include "capture/DlgProduceProcess.h"
#include "capture/MyMessageBox.h"
#include "capture/OptionDlg.h"
#include "capture/QELSCDlg.h"
#include "capture/TimeDlg.h"
#include "support/TimerSteps.h"
#include "support/VisibleTexts.h"

using namespace Capture;

namespace {

// Gathers the texts that real windows and menus show into one CVisibleTexts per test, then asserts
// that it found no raw ids. The panel is created modeless and pumped by hand. The dialogs run
// modally, and since DoModal blocks, a CTimerSteps callback set up beforehand does the reading and
// then ends the dialog. Each test also looks for words it expects, so a collector that gathered
// nothing cannot pass.
class RecorderTexts : public CaptureTest {};

// EnumResourceNamesW hands the collector's pointer through its LONG_PTR argument. Returning TRUE
// even when a menu fails to load keeps the enumeration going to the remaining ones.
BOOL CALLBACK AddMenuResource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR texts) {
  if (HMENU menu = ::LoadMenuW(module, name)) {
    reinterpret_cast<CVisibleTexts*>(texts)->AddMenu(menu);
    ::DestroyMenu(menu);
  }
  return TRUE;
}

TEST_F(RecorderTexts, PanelOptionPagesAndMenusShowWordsOnly) {
  CVisibleTexts texts;
  MakeApp();
  LoadSkin();
  m_app->LoadHotkeys();
  {
    CQELSCDlg panel;
    ASSERT_TRUE(panel.Create(IDD_QELSC_DIALOG));
    panel.ShowWindow(SW_SHOW);
    CUserTestDriver::PumpUntilIdle();
    // RDW_UPDATENOW paints the panel and its children before the call returns, so the texts are
    // read after a full paint.
    panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CUserTestDriver::PumpUntilIdle();
    texts.AddWindowTexts(panel.m_hWnd);
    panel.DestroyWindow();
  }
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr, nullptr));
  {
    COptionDlg dialog(&owner);
    dialog.SetCloseImage(m_app->GetDialogCloseImage());
    CTimerSteps steps({[&] {
                        // All pages are visited within one callback, with no return to the message
                        // loop between them, so each page needs its own immediate redraw before it
                        // is read.
                        for (int page = 0; page < COptionDlg::PageCount; ++page) {
                          dialog.ShowPage(page);
                          dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                          texts.AddWindowTexts(dialog.m_hWnd);
                        }
                        dialog.EndDialog(IDCANCEL);
                        return true;
                      }},
                      [&] { dialog.EndDialog(-7); });
    // The other callback ends the dialog with -7, so this comparison fails if that one closed it
    // instead of the page walk.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  owner.DestroyWindow();
  ::EnumResourceNamesW(nullptr, RT_MENU, AddMenuResource, reinterpret_cast<LONG_PTR>(&texts));
  EXPECT_GT(texts.Count(), 40u);
  EXPECT_TRUE(texts.Seen(u"Watermark"));
  // Comparing with an empty vector, not a count, makes a failure print the ids themselves.
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

// Shows the dialog modally, reads what it shows (after `before`, which may change what it shows)
// and cancels it.
template <class Dialog>
void SeeDialog(CVisibleTexts& texts, Dialog& dialog, const std::function<void()>& before = {}) {
  // DoModal's result is ignored below, so this flag alone tells whether the dialog was really
  // read.
  bool seen = false;
  CTimerSteps steps({[&] {
                      // Until the window exists and is visible, the step returns false and reads
                      // nothing.
                      if (!dialog.m_hWnd || !dialog.IsWindowVisible()) return false;
                      // Runs on the live window and ahead of the redraw, so what it changes is
                      // painted before the texts are collected.
                      if (before) before();
                      dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                      CUserTestDriver::PumpUntilIdle();
                      texts.AddWindowTexts(dialog.m_hWnd);
                      seen = true;
                      dialog.EndDialog(IDCANCEL);
                      return true;
                    }},
                    [&] { dialog.EndDialog(-7); });
  dialog.DoModal();
  EXPECT_TRUE(seen) << "the dialog was not shown";
}

TEST_F(RecorderTexts, EveryDialogAndMessageBoxShowsWordsOnly) {
  CVisibleTexts texts;
  MakeApp();
  LoadSkin();
  {
    CAboutDlg about;
    about.SetCloseImage(m_app->GetDialogCloseImage());
    SeeDialog(texts, about);
  }
  {
    CCaptionPromptDlg prompt;
    prompt.SetCloseImage(m_app->GetDialogCloseImage());
    SeeDialog(texts, prompt);
    CCaptionPromptOptionDlg options(nullptr, u"A caption");
    options.SetCloseImage(m_app->GetDialogCloseImage());
    SeeDialog(texts, options);
  }
  {
    // A notice with the panel's own words, and a question.
    struct Box {
      const char16_t* text;
      int buttons;
    } boxes[] = {{u"Please select record region!", 2}, {u"Do you want to delete?", 1}};
    for (const Box& b : boxes) {
      CMyMessageBox box;
      box.SetSkinImages();
      box.SetText(b.text);
      box.SetButtons(b.buttons, 1);
      SeeDialog(texts, box);
    }
  }
  {
    // The count-down over the region, with the key that stops the recording.
    const CSkinPicture& back = m_app->GetSkinPicture(CRecorderSkin::TimeCount);
    CTimeDlg countdown;
    countdown.SetBackground(back.bitmap, back.size);
    RECT region{0, 0, 800, 600};
    countdown.SetRegionRect(&region);
    SeeDialog(texts, countdown);
  }
  {
    // The save's progress, and the failure it turns into.
    CDlgProduceProcess progress;
    progress.SetCloseImage(m_app->GetDialogCloseImage());
    SeeDialog(texts, progress, [&] { progress.SetProgress(40); });
    // A second object, so the failure is read from a dialog that never had progress set.
    CDlgProduceProcess failed;
    failed.SetCloseImage(m_app->GetDialogCloseImage());
    SeeDialog(texts, failed, [&] { failed.ShowFailure(); });
  }
  // These words belong to different dialogs, so a missing one points to the dialog whose texts
  // were not collected.
  for (const char16_t* words : {u"About Orvane Video Recorder 3", u"Caption Options", u"Please select record region!",
                                u"to stop recording", u"Finish"})
    EXPECT_TRUE(texts.Seen(words)) << Utf16ToUtf8(words);
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

}  // namespace
