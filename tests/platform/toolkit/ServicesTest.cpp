// The toolkit's non-window services: the resource manager, skin and theme folders, and the
// taskbar manager's kept state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "KernelExtras.h"
#include "support/TestTempFolder.h"
#include "XTPToolkit.h"

namespace {

// Checks what the toolkit's managers keep after a call succeeds and after one fails. A failed load
// leaves the resource module and the theme name as they were, but a failed skin load drops the
// skin and its colours. The taskbar manager refuses calls until it has a window and limits the
// value it stores. NoProcs stands for a module that exports nothing, which is enough for a test
// that only reads strings.
FARPROC NoProcs(LPCSTR) { return nullptr; }

TEST(ResourceManagerTest, ModuleStringsOrBuiltInTexts) {
  CXTPResourceManager* manager = XTPResourceManager();
  CString text;
  // Clears any module set earlier, so that the first lookup starts from a known state.
  manager->SetResourceHandle(nullptr);
  EXPECT_FALSE(manager->LoadString(&text, 100));  // built-in texts only

  // The name has to be registered before SetResourceFile asks for it, and no file of that name is
  // created here.
  KernelRegisterBuiltinModule(u"XTPResource.dll", NoProcs);
  ASSERT_TRUE(manager->SetResourceFile(u"XTPResource.dll"));
  HMODULE module = manager->GetResourceHandle();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(manager->LoadString(&text, 100));
  EXPECT_EQ(text, CString(u"Couleurs"));
  // A text the module does not have is reported as a failure even while the module is loaded.
  EXPECT_FALSE(manager->LoadString(&text, 101));

  // A module that does not load leaves the current one in place.
  EXPECT_FALSE(manager->SetResourceFile(u"/nonexistent/Missing.dll"));
  EXPECT_EQ(manager->GetResourceHandle(), module);
  // Leaves the manager without a module, as it was at the start of the test.
  manager->SetResourceHandle(nullptr);
  EXPECT_EQ(manager->GetResourceHandle(), nullptr);
}

TEST(SkinManagerTest, RecordsExistingSkinFilesOnly) {
  CTestTempFolder temp("toolkit-test");
  const std::string& folder = temp.Path();
  std::string styles = folder + "/Theme/Styles";
  // The folders must exist first, because ofstream creates a file but not its directories.
  ASSERT_EQ(std::system(("mkdir -p '" + styles + "'").c_str()), 0);
  // The unnamed stream is closed at the end of the statement, so the file is complete before
  // LoadSkin looks for it.
  std::ofstream(styles + "/Vista.cjstyles") << "skin";
  // The path mixes the folder's own separators with backslashes, and the manager must still find
  // the file.
  CString skin = CString(CA2W((folder + "\\Theme\\Styles\\Vista.cjstyles").c_str()));

  CXTPSkinManager* manager = XTPSkinManager();
  // Adds one option bit and keeps those already set.
  manager->SetApplyOptions(manager->GetApplyOptions() | 2);
  EXPECT_TRUE(manager->LoadSkin(skin, u"NormalBlue.ini"));
  EXPECT_TRUE(manager->IsSkinLoaded());
  EXPECT_EQ(manager->GetSchemaName(), CString(u"NormalBlue.ini"));
  manager->SetSchemaColor(1, RGB(0x21, 0x2B, 0x32));
  EXPECT_EQ(manager->GetSchemaColor(1), RGB(0x21, 0x2B, 0x32));
  // An index that was never set answers CLR_NONE, so callers can tell it from a real colour.
  EXPECT_EQ(manager->GetSchemaColor(2), (COLORREF)CLR_NONE);

  EXPECT_FALSE(manager->LoadSkin(u"/nonexistent/Vista.cjstyles", u"NormalBlue.ini"));
  EXPECT_FALSE(manager->IsSkinLoaded());
  // Index 1 was set above, so this shows that the colours go together with the skin.
  EXPECT_EQ(manager->GetSchemaColor(1), (COLORREF)CLR_NONE);
  EXPECT_TRUE(manager->LoadSkin(u"", nullptr));  // removing the skin
  EXPECT_FALSE(manager->IsSkinLoaded());

  CXTPResourceImages* images = XTPResourceImages();
  EXPECT_TRUE(images->SetHandle(CString(CA2W(styles.c_str())), u"VISUALSTUDIO2015DARK_INI"));
  EXPECT_EQ(images->GetThemeName(), CString(u"VISUALSTUDIO2015DARK_INI"));
  EXPECT_FALSE(images->SetHandle(u"/nonexistent/Styles", u"X"));
  EXPECT_EQ(images->GetThemeName(), CString(u"VISUALSTUDIO2015DARK_INI"));  // unchanged
  std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(TaskbarManagerTest, KeepsStateAndClampedValue) {
  CXTPTaskbarManager taskbar;
  EXPECT_FALSE(taskbar.SetProgressState(xtpTaskbarProgressNormal));  // no window yet
  EXPECT_FALSE(taskbar.Create(nullptr));
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), u"w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ASSERT_TRUE(taskbar.Create(&wnd));
  EXPECT_TRUE(taskbar.SetProgressState(xtpTaskbarProgressNormal));
  EXPECT_TRUE(taskbar.SetProgressValue(42, 100));
  EXPECT_EQ(taskbar.GetProgressCompleted(), 42u);
  // 130 of 100 is accepted and stored as 100, whereas a total of 0 below is refused.
  EXPECT_TRUE(taskbar.SetProgressValue(130, 100));
  EXPECT_EQ(taskbar.GetProgressCompleted(), 100u);
  EXPECT_FALSE(taskbar.SetProgressValue(1, 0));
  // Neither the limited value nor the refused one may disturb the state set earlier.
  EXPECT_EQ(taskbar.GetProgressState(), xtpTaskbarProgressNormal);
  wnd.DestroyWindow();
}

}  // namespace
