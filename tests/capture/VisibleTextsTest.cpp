// What the recorder shows a person is words: its panel, every page of its Options dialog and every
// menu of its resources hold no raw resource id.
#include "CaptureTestSupport.h"
#include "capture/OptionDlg.h"
#include "capture/QELSCDlg.h"
#include "support/TimerSteps.h"
#include "support/VisibleTexts.h"

using namespace Capture;

namespace {

class RecorderTexts : public CaptureTest {};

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
                        for (int page = 0; page < COptionDlg::PageCount; ++page) {
                          dialog.ShowPage(page);
                          dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                          texts.AddWindowTexts(dialog.m_hWnd);
                        }
                        dialog.EndDialog(IDCANCEL);
                        return true;
                      }},
                      [&] { dialog.EndDialog(-7); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  owner.DestroyWindow();
  ::EnumResourceNamesW(nullptr, RT_MENU, AddMenuResource, reinterpret_cast<LONG_PTR>(&texts));
  EXPECT_GT(texts.Count(), 40u);
  EXPECT_TRUE(texts.Seen(u"Watermark"));
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

}  // namespace
