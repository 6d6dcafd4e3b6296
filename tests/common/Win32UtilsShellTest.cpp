// Win32 utilities that use the shell and the window manager: folder trees with their error box,
// the last error as a message box, the logical compare and file icons.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <memory>

#include "UserTestDriver.h"
#include "Utf.h"
#include "Win32Utils.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "support/TestClock.h"
#include "support/TestTempFolder.h"

namespace {

// Result of the timer callback, kept in a global because a timer procedure receives no pointer of
// the caller's own.
struct CBoxSeen {
  bool shown = false;
  std::u16string title;
};
CBoxSeen g_seen;
// Counts ticks without a box. It is reset in SetUp only, so several watches in one test share the
// limit.
int g_ticks = 0;

// Answers the first message box with OK; gives up after two seconds.
void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = CUserTestDriver::FindDialog();
  if (!box) {
    if (++g_ticks > 200) KillTimer(nullptr, id);
    return;
  }
  // The timer is stopped before the button is pressed, so that no later tick answers the box
  // again.
  KillTimer(nullptr, id);
  g_seen.shown = true;
  WCHAR title[64] = {};
  // The title has to be read now, because pressing the button ends the dialog.
  GetWindowTextW(box, title, 64);
  g_seen.title = title;
  CUserTestDriver::PressDialogButton(box, IDOK);
}

class Win32UtilsShell : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("orvane-utils-shell");
    m_root = m_temp->Path();
    g_seen = CBoxSeen();
    g_ticks = 0;
  }
  void TearDown() override { m_temp.reset(); }
  std::u16string Path(const std::string& tail) { return Utf8ToUtf16(m_root + tail); }
  // With no window given, the system picks the timer id, and the caller needs it for KillTimer.
  // The callback runs when messages are dispatched, which the message box's own modal loop does
  // while the test is blocked inside the call.
  UINT_PTR Watch() { return SetTimer(nullptr, 0, 10, AnswerBox); }
  std::string m_root;
  std::unique_ptr<CTestTempFolder> m_temp;
};

TEST_F(Win32UtilsShell, FolderTreeFailureShowsTheSystemTextUnlessSilent) {
  CTestClock clock;
  EXPECT_TRUE(CreateFolderTree(Path("/a/b/c").c_str(), false));
  EXPECT_TRUE(std::filesystem::is_directory(m_root + "/a/b/c"));
  std::ofstream(m_root + "/file.txt") << "x";
  // A folder below a file cannot be made; silent: no box, the error stays for the caller.
  UINT_PTR timer = Watch();
  EXPECT_FALSE(CreateFolderTree(Path("/file.txt/sub").c_str(), true));
  // Read at once, since pumping messages may make other calls that change the last error.
  DWORD error = GetLastError();
  // Gives the 10 ms timer several chances to find a box that should not be there.
  CUserTestDriver::PumpFor(50);
  KillTimer(nullptr, timer);
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(g_seen.shown);

  timer = Watch();
  EXPECT_FALSE(CreateFolderTree(Path("/file.txt/sub").c_str(), false));
  // AnswerBox has normally stopped the timer already; this call covers the case where no box came
  // up.
  KillTimer(nullptr, timer);
  ASSERT_TRUE(g_seen.shown);
  EXPECT_EQ(g_seen.title, u"New Folder Failed");
}

TEST_F(Win32UtilsShell, LastErrorBoxNeedsASystemText) {
  CTestClock clock;
  SetLastError(ERROR_ACCESS_DENIED);
  UINT_PTR timer = Watch();
  EXPECT_TRUE(ShowLastErrorBox());
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_seen.shown);
  // Clears the first box's result, otherwise the final check would still see it as shown.
  g_seen = CBoxSeen();
  SetLastError(0x2FFFFFFF);  // no text for this code: no box
  timer = Watch();
  EXPECT_FALSE(ShowLastErrorBox());
  KillTimer(nullptr, timer);
  EXPECT_FALSE(g_seen.shown);
}

// Digit runs compare by numeric value, so 2 comes before 10 and leading zeros do not count: a007
// equals a7. In a7b against a07c the numbers tie and the letters after them decide.
TEST(Win32UtilsLogical, NaturalNumberOrderWithoutCase) {
  struct Row {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } rows[] = {
      {u"file2.mp4", u"file10.mp4", -1},
      {u"File10", u"file9", 1},
      {u"clip", u"CLIP", 0},
      {u"a007", u"a7", 0},
      {u"a7b", u"a07c", -1},
      {u"x99999999999999999999", u"x100000000000000000000", -1},  // longer than 64 bits
      {u"abc", u"abcd", -1},
      {u"2", u"a", -1},
      {u"", u"", 0},
  };
  for (const Row& r : rows) {
    int c = CompareLogical(r.a, r.b);
    // Reduces the result to -1, 0 or 1, since only its sign matters. The swapped call below must
    // give the opposite sign.
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << Utf16ToUtf8(r.a) << " vs " << Utf16ToUtf8(r.b);
    int back = CompareLogical(r.b, r.a);
    EXPECT_EQ((back > 0) - (back < 0), -r.sign);
  }
}

// The file holds a single character and no icon data, yet index 0 must still give an icon, while
// index 3 gives none.
TEST_F(Win32UtilsShell, FileIconsAreLargeOrSmallAndNoneForMissingFiles) {
  std::ofstream(m_root + "/plugin.qpl") << "x";
  std::u16string file = Path("/plugin.qpl");
  for (bool large : {true, false}) {
    HICON icon = ExtractFileIcon(file.c_str(), 0, large);
    ASSERT_NE(icon, nullptr);
    ICONINFO ii{};
    // GetIconInfo creates copies of both bitmaps that the caller must delete, in addition to
    // destroying the icon.
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    BITMAP bm{};
    GetObjectW(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, large ? 32 : 16);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
  }
  EXPECT_EQ(ExtractFileIcon(file.c_str(), 3, true), nullptr);
  EXPECT_EQ(ExtractFileIcon(Path("/missing.qpl").c_str(), 0, true), nullptr);
  EXPECT_EQ(ExtractFileIcon(Path("").c_str(), 0, true), nullptr) << "a folder has no icon here";
}

}  // namespace
