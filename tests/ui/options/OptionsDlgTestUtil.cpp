/*
 * Sets up a private world for each options dialog test and drives the real dialog inside it. SetUp
 * points the registry and home folder at a new temporary folder and lends the encoders, tip window
 * and store to the dialogs through the context; TearDown takes them back before they are
 * destroyed. Tests seed values with Store, rebuild the store with ReopenStore, and then pass their
 * steps to OnPage, which frames them and hands them to Run. The store and the tip window are
 * globals, so one test at a time can use them.
 */
#include "OptionsDlgTestUtil.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "DpiScale.h"
#include "DualRegKey.h"
#include "MultiLanguage.h"
#include "SkinLoader.h"
#include "atlconv.h"

// COptions and the Store and Stored helpers open this same key, which is how a seeded value
// reaches the dialog.
const char16_t kOptionsKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";

std::unique_ptr<COptions> g_testOptions;
CXTPTipWindow g_testTip;


// ---- CTestEncoders ------------------------------------------------------------------------

bool CTestEncoders::EnumHardwareEncoders(std::vector<HardwareEncoderRecord>* list) {
  for (auto& [kind, name] : m_devices) {
    HardwareEncoderRecord record{};
    record.kind = kind;
    // copy adds no terminator; the record was zeroed above, so the text ends at the first
    // character not written. Devices are listed even when m_available is false.
    name.copy(record.name, 259);
    list->push_back(record);
  }
  return m_available;
}

// ---- OptionsDlgTest ------------------------------------------------------------------------

void OptionsDlgTest::SetUp() {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char pattern[] = "/tmp/ui-options-XXXXXX";
  m_folder = mkdtemp(pattern);
  setenv("ORVANE_REGISTRY", (m_folder + "/registry.sqlite").c_str(), 1);
  setenv("HOME", m_folder.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");
  m_context.SetBorrowed(AppHardwareEncoderSource, &m_encoders);
  CUserTestDriver::ResetInput();
  CDpiScale::OverrideDpi(96, 96);
  InitSkinColors();
  CreateSkinFonts();
  ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 50, 50, 900, 700, nullptr,
                               nullptr));
  ASSERT_TRUE(g_testTip.Create(&m_owner));
  m_context.SetBorrowed(AppTipWindow, &g_testTip);
  // The store comes last, once the registry path and the encoders it may need are in place.
  ReopenStore();
}

void OptionsDlgTest::TearDown() {
  // The context only borrows these objects, so its entries go before the objects do.
  m_context.Clear(AppOptions);
  m_context.Clear(AppLanguage);
  m_context.Clear(AppTipWindow);
  g_testOptions.reset();
  if (g_testTip.m_hWnd != nullptr) g_testTip.DestroyWindow();
  m_owner.DestroyWindow();
  CUserTestDriver::PumpUntilIdle();
  CWnd::DeleteTempMap();
  DeleteSkinFonts();
  m_context.Clear(AppHardwareEncoderSource);
  CUserTestDriver::ResetInput();
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

void OptionsDlgTest::ReopenStore() {
  m_context.Clear(AppOptions);
  // The old store is destroyed before the new one is built, so two never exist on the key
  // together.
  g_testOptions.reset();
  g_testOptions = std::make_unique<COptions>(kOptionsKey);
  m_context.SetBorrowed(AppOptions, g_testOptions.get());
}

DWORD OptionsDlgTest::Stored(LPCWSTR name, DWORD fallback) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kOptionsKey);
  return key.GetDWORD(name, fallback);
}

void OptionsDlgTest::Store(LPCWSTR name, DWORD value) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kOptionsKey);
  key.SetDWORD(name, value);
}

void OptionsDlgTest::UseLanguageFile(const std::string& contents) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // language is loaded.
  std::ofstream(m_folder + "/montrix.ini") << contents;
  auto language = std::make_shared<CMultiLanguage>();
  language->SetFolder(CString(CA2W(m_folder.c_str())));
  language->SetLanguage(u"en", u"montrix.ini");
  m_context.Use(AppLanguage, language);
}

INT_PTR OptionsDlgTest::Run(COptionDlg& dlg, std::vector<std::function<bool()>> steps) {
  // A step that returns false is tried again, which makes this one wait for the window.
  steps.insert(steps.begin(), [&dlg] { return dlg.m_hWnd != nullptr && dlg.IsWindowVisible(); });
  // The timer must be set up first because DoModal returns only when the dialog ends.
  CModalSteps timed(dlg, std::move(steps));
  INT_PTR result = dlg.DoModal();
  EXPECT_TRUE(timed.Done());
  EXPECT_FALSE(timed.FellBack());
  return result;
}

void OptionsDlgTest::OnPage(int page, std::vector<std::function<bool()>> steps, INT_PTR end) {
  COptionDlg dlg(&m_owner);
  m_dlg = &dlg;
  // Run adds its wait in front of this, so the order is wait, show the page, the test's steps,
  // end.
  steps.insert(steps.begin(), [&dlg, page] {
    dlg.ShowPage(page);
    return true;
  });
  steps.push_back([&dlg, end] {
    // OK goes through the button so that the dialog stores its values; other results end it
    // directly.
    if (end == IDOK)
      dlg.GetOKButton().SendMessage(BM_CLICK);
    else
      dlg.EndDialog((int)end);
    return true;
  });
  EXPECT_EQ(Run(dlg, steps), end);
  m_dlg = nullptr;
}

CString OptionsDlgTest::Text(CWnd& wnd) {
  CString s;
  wnd.GetWindowText(s);
  return s;
}

POINT OptionsDlgTest::CentreOf(HWND hWnd) {
  RECT rc;
  ::GetWindowRect(hWnd, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

CRect OptionsDlgTest::RectIn(CWnd& parent, CWnd& child) {
  CRect rc;
  child.GetWindowRect(&rc);
  parent.ScreenToClient(&rc);
  return rc;
}

void OptionsDlgTest::ClickTreeItem(COptionDlg& dlg, UINT id) {
  CTreeViewerExplorer& panel = dlg.GetTreeViewer();
  CXTPTaskPanelGroupItem* item = panel.FindItem(id);
  ASSERT_NE(item, nullptr);
  CRect rc = item->GetItemRect();
  POINT pt{rc.CenterPoint().x, rc.CenterPoint().y};
  ::ClientToScreen(panel.m_hWnd, &pt);
  CUserTestDriver::Click(pt.x, pt.y);
}

void OptionsDlgTest::TypeInto(CWnd& edit, const char16_t* text) {
  edit.SetFocus();
  edit.SendMessage(EM_SETSEL, 0, -1);
  // Clearing first means that typing an empty text still empties the edit.
  edit.SendMessage(WM_CLEAR);
  CUserTestDriver::TypeText(text);
}

void OptionsDlgTest::ClickSpin(CWnd& spin, bool up) {
  CRect rc;
  spin.GetWindowRect(&rc);
  // Aims at the middle of each half: for a height of 20, 5 below the top or 6 above the bottom.
  int y = up ? rc.top + rc.Height() / 4 : rc.bottom - rc.Height() / 4 - 1;
  CUserTestDriver::Click(rc.CenterPoint().x, y);
}
