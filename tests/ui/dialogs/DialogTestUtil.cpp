/*
 * Gives each dialog test a fixed DPI, skin colours and fonts, an owner window and a temporary
 * folder, and takes them down again; a language file is written to that folder and reaches the
 * dialogs through the test's context.
 */
#include "DialogTestUtil.h"

#include <cstdlib>
#include <fstream>


void DialogTest::SetUp() {
  CUserTestDriver::ResetInput();
  CDpiScale::OverrideDpi(96, 96);
  InitSkinColors();
  CreateSkinFonts();
  ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600,
                               nullptr, nullptr));
  char pattern[] = "/tmp/ui-dialogs-XXXXXX";
  m_folder = mkdtemp(pattern);
}

void DialogTest::TearDown() {
  // The owner is destroyed and its remaining messages are pumped before the skin fonts are
  // deleted.
  m_owner.DestroyWindow();
  CUserTestDriver::PumpUntilIdle();
  CWnd::DeleteTempMap();
  DeleteSkinFonts();
  CDpiScale::OverrideDpi(96, 96);
  CUserTestDriver::ResetInput();
  std::system(("rm -rf '" + m_folder + "'").c_str());
}

void DialogTest::UseLanguageFile(const std::string& contents) {
  std::ofstream(m_folder + "/montrix.ini") << contents;
  auto language = std::make_shared<CMultiLanguage>();
  language->SetFolder(CString(CA2W(m_folder.c_str())));
  language->SetLanguage(u"en", u"montrix.ini");
  m_context.Use(AppLanguage, language);
}

POINT DialogTest::CentreOf(HWND hWnd) {
  RECT rc;
  ::GetWindowRect(hWnd, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}
