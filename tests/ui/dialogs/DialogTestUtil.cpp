#include "DialogTestUtil.h"

#include <cstdlib>
#include <fstream>

std::shared_ptr<CMultiLanguage> g_testLanguage;

std::shared_ptr<CMultiLanguage> GetAppLanguage() { return g_testLanguage; }

CDialogSteps* CDialogSteps::s_current = nullptr;

CDialogSteps::CDialogSteps(std::vector<std::function<bool()>> steps, std::function<void()> fallback)
    : m_steps(std::move(steps)), m_fallback(std::move(fallback)) {
  s_current = this;
  m_timer = ::SetTimer(nullptr, 0, 20, &CDialogSteps::Tick);
}

CDialogSteps::~CDialogSteps() {
  ::KillTimer(nullptr, m_timer);
  s_current = nullptr;
}

void CALLBACK CDialogSteps::Tick(HWND, UINT, UINT_PTR, DWORD) {
  CDialogSteps* self = s_current;
  // A step that pumps messages must not be run again from inside itself.
  if (self == nullptr || self->m_running) return;
  ++self->m_ticks;
  if (self->m_next < self->m_steps.size() && self->m_ticks < 250) {
    self->m_running = true;
    bool done = self->m_steps[self->m_next]();
    self->m_running = false;
    if (done && ++self->m_next == self->m_steps.size()) self->m_doneTick = self->m_ticks;
    return;
  }
  // Steps that should have ended the dialog get two seconds; the whole run five.
  if (self->m_fellBack) return;
  if (self->m_ticks >= 250 || (self->m_next >= self->m_steps.size() && self->m_ticks - self->m_doneTick > 100)) {
    self->m_fellBack = true;
    self->m_fallback();
  }
}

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
  g_testLanguage.reset();
  m_owner.DestroyWindow();
  CUserTestDriver::PumpUntilIdle(100);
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
  g_testLanguage = language;
}

POINT DialogTest::CentreOf(HWND hWnd) {
  RECT rc;
  ::GetWindowRect(hWnd, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}
