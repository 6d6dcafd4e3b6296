/*
 * Checks text lookup in language files and the choice of a toolkit language module, using a fresh
 * temporary folder for the tests that touch files. CMultiLanguage is pointed at that folder and
 * asked for texts while the file is missing, present and rewritten. CCodejockLanguageManger gets
 * the same folder, and the module it picks is reported through a callback in the application
 * context, which must be set before the manager is constructed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "KernelExtras.h"
#include "CodejockLanguageManger.h"
#include "DefaultFolders.h"
#include "MultiLanguage.h"
#include "Utf.h"
#include "support/TestAppContext.h"

namespace {

class LanguageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvane-language-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    std::filesystem::create_directory(m_folder + "/Languages");
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }
  CString Folder(const std::string& relative = "") { return CString(Utf8ToUtf16(m_folder + relative).c_str()); }

  std::string m_folder;
};

std::u16string Text(const CString& s) { return std::u16string(s.GetString()); }

}  // namespace

TEST_F(LanguageFiles, LooksTextsUpAtEveryCall) {
  CMultiLanguage language;
  EXPECT_EQ(Text(language.GetLanguageCode()), u"en");
  EXPECT_EQ(Text(language.GetFileName()), u"1English.ini");
  EXPECT_EQ(Text(language.GetString(u"Common", u"IDS_OK", u"OK")), u"OK");  // no folder yet

  language.SetFolder(Folder("/Languages"));
  language.SetLanguage(u"en", u"montrix.ini");
  EXPECT_EQ(Text(language.GetPath()), Text(Folder("/Languages/montrix.ini")));
  EXPECT_EQ(Text(language.GetString(u"Common", u"IDS_OK", u"OK")), u"OK");  // no file

  // Longer than a lookup returns: 600 characters go in and 511 come back, so a long text is cut
  // and not replaced by the default.
  std::string longText(600, 'x');
  // The unnamed stream is closed at the end of this statement, so the whole file is on disk before
  // the next lookup.
  std::ofstream(m_folder + "/Languages/montrix.ini")
      << "[OptionWatermark]\nIDS_TITLE=Filigrane\nIDS_EMPTY=\nIDS_LONG=" << longText << "\nIDS_FORMAT=%s%n\n";
  EXPECT_EQ(Text(language.GetString(u"OptionWatermark", u"IDS_TITLE", u"Watermark")), u"Filigrane");
  // A key that is present but empty wins over the default.
  EXPECT_EQ(Text(language.GetString(u"OptionWatermark", u"IDS_EMPTY", u"Default")), u"");
  EXPECT_EQ(language.GetString(u"OptionWatermark", u"IDS_LONG", u"").GetLength(), 511);
  EXPECT_EQ(Text(language.GetString(u"OptionWatermark", u"IDS_FORMAT", u"")), u"%s%n");  // a text, never a format
  EXPECT_EQ(Text(language.GetString(u"Other", u"IDS_TITLE", u"Watermark")), u"Watermark");

  // The same object must see the new text without another SetFolder or SetLanguage, which rules
  // out a cached copy.
  std::ofstream(m_folder + "/Languages/montrix.ini") << "[OptionWatermark]\nIDS_TITLE=Wasserzeichen\n";
  EXPECT_EQ(Text(language.GetString(u"OptionWatermark", u"IDS_TITLE", u"Watermark")), u"Wasserzeichen");
}

TEST_F(LanguageFiles, FolderFromTheProgramModule) {
  CMultiLanguage language;
  ASSERT_TRUE(language.SetFolderFromModule(u"\\Languages"));
  EXPECT_EQ(Text(language.GetFolder()), Text(GetProgramFolder() + u"/Languages"));
  EXPECT_EQ(Text(language.GetPath()), Text(GetProgramFolder() + u"/Languages/1English.ini"));
}

TEST(CodejockLanguageTable, CommandsAndLanguages) {
  EXPECT_EQ(CCodejockLanguageManger::CommandFromLanguage(1041), 35217);
  EXPECT_EQ(CCodejockLanguageManger::LanguageFromCommand(35217), 1041);
  // Zero means no match, in both directions of the table.
  EXPECT_EQ(CCodejockLanguageManger::LanguageFromCommand(35209), 0);
  EXPECT_EQ(CCodejockLanguageManger::CommandFromLanguage(1049), 0);
}

namespace {

// Starts as a non-null dummy so that a later null proves the callback ran.
HMODULE g_handed = reinterpret_cast<HMODULE>(1);
void RememberModule(HMODULE module) { g_handed = module; }
LANGID French() { return 1036; }
FARPROC FrenchLookup(LPCSTR name) {
  // A lookup name may be an ordinal packed into the pointer, which strcmp must not read, so that
  // test comes first.
  return !IS_INTRESOURCE(name) && strcmp(name, "GetLangID") == 0 ? reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(French)) : nullptr;
}

}  // namespace

TEST_F(LanguageFiles, NoResourceModuleKeepsEnglish) {
  CTestAppContext context;
  context.SetValue(AppResourceModuleHandler, &RememberModule);
  CCodejockLanguageManger manager(Folder());
  // With no module in the folder the manager reports 1033, yet it has no module to find or select
  // for it.
  EXPECT_EQ(manager.GetLanguage(), 1033);
  LANGUAGE_DLL dll;
  EXPECT_FALSE(manager.FindLanguageDll(1033, dll));
  EXPECT_FALSE(manager.SelectToolkitLanguage());
  EXPECT_EQ(manager.GetModule(), nullptr);
  EXPECT_FALSE(manager.LoadLanguageDll(Folder("/Languages/Missing.dll")));
  // An explicit load that fails clears the language to 0 instead of keeping 1033, and the callback
  // receives null.
  EXPECT_EQ(manager.GetLanguage(), 0);
  EXPECT_EQ(g_handed, nullptr);
}

TEST_F(LanguageFiles, FrenchResourceModuleIsRecordedAndLoaded) {
  // A module served in-process, found under its file name in the Languages folder.
  KernelRegisterBuiltinModule(u"XTPResource.dll", FrenchLookup);
  // The content is not a real module. The file has to exist so that the search finds its path,
  // while the lookup function registered above answers for it.
  std::ofstream(m_folder + "/Languages/XTPResource.dll") << "module";
  CTestAppContext context;
  context.SetValue(AppResourceModuleHandler, &RememberModule);
  {
    // The inner block destroys the manager while the context and its callback still exist.
    CCodejockLanguageManger manager(Folder());
    EXPECT_EQ(manager.GetLanguage(), 1036);
    LANGUAGE_DLL dll;
    ASSERT_TRUE(manager.FindLanguageDll(1036, dll));
    EXPECT_EQ(dll.nCommand, 35211);
    EXPECT_EQ(Text(dll.strPath), Text(Folder("/Languages/XTPResource.dll")));
    EXPECT_TRUE(manager.SelectToolkitLanguage());
    EXPECT_NE(manager.GetModule(), nullptr);
    EXPECT_EQ(g_handed, manager.GetModule());
  }
}
