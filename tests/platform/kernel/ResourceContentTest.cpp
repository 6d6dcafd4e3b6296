// The editor's own resource scripts (resources/montrix), built into MontrixResourceCheck.so.
#include <gtest/gtest.h>

#include <string>

#include "KernelExtras.h"
#include "windows.h"

namespace {

// Loads the module anew for each test. When SetUp fails, gtest skips the test body but still runs
// TearDown, which therefore checks for null.
class ResourceContentTest : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"MontrixResourceCheck.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // Uses EXPECT because gtest's ASSERT macros work only in functions returning void. If the dialog
  // is missing, the caller gets a default info and its own checks go on.
  DialogTemplateInfo Dialog(WORD id) {
    DialogTemplateInfo info;
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(found, nullptr) << id;
    if (found) {
      EXPECT_TRUE(KernelReadDialogTemplate(LockResource(LoadResource(module_, found)), SizeofResource(module_, found),
                                           &info));
    }
    return info;
  }
  HMODULE module_ = nullptr;
};

TEST_F(ResourceContentTest, RangeAndUpdateTexts) {
  struct Case {
    UINT id;
    std::u16string text;
  } cases[] = {
      {7018, u"请指定有效的数值。"},
      {7019, u"请指定介于 %s 与 %s 之间的数值。"},
      {8221, u"操作不受支持"},
      {8873, u"Sophia"},
      {8885, u"Mono Pro"},
      {20022, u"可用更新"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[256];
    // The result counts UTF-16 units without the terminator.
    EXPECT_EQ(LoadStringW(module_, c.id, buffer, 256), (int)c.text.size()) << c.id;
    EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
  }
  WCHAR buffer[8];
  // An id without a string gives 0.
  EXPECT_EQ(LoadStringW(module_, 20021, buffer, 8), 0);
}

// A text the user meets names what a Linux user has, never a Windows component this build replaces.
TEST_F(ResourceContentTest, NoTextNamesAWindowsComponent) {
  const std::u16string windowsNames[] = {u"Windows", u"Service Pack", u".NET", u"Explorer", u"DirectX"};
  int texts = 0;
  // String ids have 16 bits, so the loop tries each one from 1 up and skips those without text.
  for (UINT id = 1; id < 0x10000; ++id) {
    WCHAR buffer[1024];
    const int length = LoadStringW(module_, id, buffer, 1024);
    if (length <= 0) continue;
    ++texts;
    const std::u16string text(buffer, static_cast<size_t>(length));
    for (const std::u16string& name : windowsNames) EXPECT_EQ(text.find(name), std::u16string::npos) << id;
  }
  // Without this check the test would pass with no strings loaded at all.
  EXPECT_GT(texts, 30);
}

TEST_F(ResourceContentTest, DialogSizesInDialogUnits) {
  struct Case {
    WORD id;
    short cx, cy;
    size_t controls;
  } cases[] = {
      {32774, 331, 62, 2}, {316, 314, 85, 9},   {10041, 178, 75, 5}, {32827, 309, 176, 0},
      {10039, 135, 75, 3}, {361, 231, 255, 0},  {32857, 393, 104, 4}, {20013, 309, 240, 6},
  };
  for (const Case& c : cases) {
    DialogTemplateInfo info = Dialog(c.id);
    EXPECT_EQ(info.cx, c.cx) << c.id;
    EXPECT_EQ(info.cy, c.cy) << c.id;
    EXPECT_EQ(info.items.size(), c.controls) << c.id;
    // Dialog units scale with the font, so the sizes above mean the intended pixels only with this
    // typeface and point size.
    EXPECT_EQ(info.typeface, u"MS Shell Dlg") << c.id;
    EXPECT_EQ(info.pointSize, 8) << c.id;
  }
  DialogTemplateInfo update = Dialog(20013);
  // This must stop the test on a wrong count, since items[3] is read next.
  ASSERT_EQ(update.items.size(), 6u);
  EXPECT_EQ(update.items[3].id, 20017u);
  EXPECT_EQ(update.items[3].title.text, u"下载(&D)");
  EXPECT_EQ(update.items[3].x, 252);
  // The low four bits of a button's style hold its kind; the mask removes the other flags.
  EXPECT_EQ(update.items[3].style & 0xF, 1u);  // BS_DEFPUSHBUTTON
}

}  // namespace
