// What the editor shows a person is words: with the frame up, every library page shown in turn and
// every menu of the program's resources read, no painted or held text is a raw resource id.
#include "AppFixture.h"
#include "LibraryWnd.h"
#include "support/VisibleTexts.h"

namespace {

class VisibleTexts : public AppFixture {};

BOOL CALLBACK AddMenuResource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR texts) {
  if (HMENU menu = ::LoadMenuW(module, name)) {
    reinterpret_cast<CVisibleTexts*>(texts)->AddMenu(menu);
    ::DestroyMenu(menu);
  }
  return TRUE;
}

TEST_F(VisibleTexts, EveryPaneAndMenuOfTheEditorShowsWordsOnly) {
  CVisibleTexts texts;
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  auto* library = dynamic_cast<CLibraryWnd*>(frame->GetLibraryWnd());
  ASSERT_NE(library, nullptr);
  for (int tab = 0; tab < 6; ++tab) {
    library->SelectTab(tab);
    CUserTestDriver::PumpUntilIdle();
    frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    CUserTestDriver::PumpUntilIdle();
    texts.AddWindowTexts(frame->m_hWnd);
  }
  ::EnumResourceNamesW(nullptr, RT_MENU, AddMenuResource, reinterpret_cast<LONG_PTR>(&texts));
  texts.AddMenu(frame->GetDisplayScaleMenu().GetSafeHmenu());
  EXPECT_GT(texts.Count(), 40u);
  EXPECT_TRUE(texts.Seen(u"Transitions"));
  EXPECT_TRUE(texts.Seen(u"Your Media Bin is Empty."));
  EXPECT_EQ(texts.RawIds(), std::vector<std::string>{});
}

}  // namespace
