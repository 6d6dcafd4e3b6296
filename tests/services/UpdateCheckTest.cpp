// Update checks against a loopback server: which entry is offered, the dialog with its change
// log, each choice written back, the download address, the silent-check event and the dialog's look.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DownloadText.h"
#include "Log.h"
#include "support/LoopbackServer.h"
#include "ServiceResources.h"
#include "ServiceTestSupport.h"
#include "ShellExtras.h"
#include "support/TestClock.h"
#include "UpdateChecker.h"
#include "UpdateDisplayController.h"
#include "UpdateDisplayDlg.h"
#include "XmlUpdateSerializer.h"
#include "qelID/Reachline2Stub.h"

namespace {

const char16_t kName[] = u"Orvane Montrix 3";

struct SSeenDialog {
  bool shown = false;
  std::u16string caption, description, changeLog;
};

class UpdateCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folder.Set("ORVANE_NET_STATE", "online");
    InstallProduct(u"montrix", kTestAppKey, 150);
    m_server.Serve("/changelog.txt", 200, "What is new:\nFaster export.\n");
    m_entry.changeLogUrl = m_server.Url("/changelog.txt");
    ShellSetLaunchHook([this](const std::vector<std::u16string>& argv, const std::u16string&) {
      m_launches.push_back(argv.back());
      return TRUE;
    });
  }
  void TearDown() override {
    ShellSetLaunchHook(nullptr);
    ShutdownServiceLog();
  }

  void WriteList(const std::vector<SManifestEntry>& entries) {
    WriteFileBytes(m_folder.UpdateFolder() + "/manifest.xml", ManifestXml(entries));
  }
  std::vector<UpdateEntry> ReadList() {
    std::vector<UpdateEntry> entries;
    XmlUpdateSerializer().Read(ReadFileBytes(m_folder.UpdateFolder() + "/manifest.xml"), entries);
    return entries;
  }
  // Runs one check and answers the update dialog with a button (0 for Escape), or records a
  // message box instead.
  bool Check(int mode, bool showAll, int button, const char16_t* pid = u"montrix") {
    m_seen = SSeenDialog();
    m_box.clear();
    CDialogAnswerer answerer([this, button](HWND dialog) {
      std::u16string caption = CDialogAnswerer::Text(dialog);
      if (caption != LoadServiceString(IDS_UPDATE_CAPTION)) {
        m_box = CDialogAnswerer::BoxText(dialog);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return true;
      }
      m_seen.changeLog = CDialogAnswerer::ItemText(dialog, IDC_UPDATE_CHANGE_LOG);
      if (m_seen.changeLog.empty()) {  // the change log is still on its way
        if (m_onLoading) m_onLoading(dialog);
        return false;
      }
      m_seen.shown = true;
      m_seen.caption = caption;
      m_seen.description = CDialogAnswerer::ItemText(dialog, IDC_UPDATE_DESCRIPTION);
      if (m_onDialog) m_onDialog(dialog);
      if (button) {
        CUserTestDriver::PressDialogButton(dialog, button);
      } else {
        SetForegroundWindow(dialog);
        SetFocus(GetDlgItem(dialog, IDC_UPDATE_DOWNLOAD));
        CUserTestDriver::KeyPress(VK_ESCAPE);
      }
      return true;
    });
    qelID::Reachline2Stub stub(kTestAppKey, pid, kName, u"/nonexistent/reachline");
    return stub.RunUpdateCheck(mode, showAll, nullptr);
  }

  CServiceTestFolder m_folder;
  CTestClock m_clock;
  CLoopbackServer m_server;
  SManifestEntry m_entry;
  SSeenDialog m_seen;
  std::u16string m_box;
  std::vector<std::u16string> m_launches;
  std::function<void(HWND)> m_onDialog;
  std::function<void(HWND)> m_onLoading;  // each tick of the dialog before its change log shows
};

TEST_F(UpdateCheckTest, RemindLaterBringsTheEntryBackFromTheNextDay) {
  WriteList({m_entry});
  EXPECT_FALSE(Check(2, false, IDC_UPDATE_REMIND_LATER));
  ASSERT_TRUE(m_seen.shown);
  EXPECT_EQ(m_seen.caption, u"可用更新");
  EXPECT_EQ(m_seen.description, u"Orvane Montrix 3 的更新可用。 按“下载”安装最新版本。");
  EXPECT_EQ(m_seen.changeLog, u"What is new:\nFaster export.\n");
  ASSERT_EQ(m_server.Requests().size(), 1u);
  EXPECT_EQ(m_server.Requests()[0].Header("User-Agent"), "qelID Client");
  std::vector<UpdateEntry> list = ReadList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, 2);
  EXPECT_EQ(list[0].reminder, GetTodayMidnight() + 86400);

  EXPECT_FALSE(Check(2, false, IDC_UPDATE_REMIND_LATER));
  EXPECT_FALSE(m_seen.shown);  // not due today
  EXPECT_TRUE(m_box.empty());  // and the silent check says nothing
  CTestClock::Advance(24 * 3600 * 1000);
  EXPECT_FALSE(Check(2, false, IDC_UPDATE_IGNORE));
  EXPECT_TRUE(m_seen.shown);  // due again the next day
  EXPECT_EQ(ReadList()[0].status, 3);
  EXPECT_FALSE(Check(2, false, IDC_UPDATE_IGNORE));
  EXPECT_FALSE(m_seen.shown);  // ignored: never again silently
  EXPECT_FALSE(Check(1, true, 0));
  EXPECT_TRUE(m_seen.shown);  // but the user's own check shows it; Escape means remind me later
  EXPECT_EQ(ReadList()[0].status, 2);
  EXPECT_EQ(ReadList()[0].reminder, GetTodayMidnight() + 86400);
}

TEST_F(UpdateCheckTest, DownloadOpensOnlyWebAddressesAndKeepsANewEntry) {
  // What is refused is no download: the user hears of it and the entry is offered as before.
  WriteList({m_entry});
  EXPECT_TRUE(Check(2, false, IDC_UPDATE_DOWNLOAD));
  ASSERT_EQ(m_launches.size(), 1u);
  EXPECT_EQ(m_launches[0], u"https://downloads.example/montrix-200");
  EXPECT_EQ(ReadList()[0].status, 1);  // offered again at the next check
  EXPECT_TRUE(Check(2, false, IDC_UPDATE_DOWNLOAD));

  for (const char* address : {"file:///bin/sh", "/usr/bin/xterm", "javascript:alert(1)", "C:\\evil.exe"}) {
    SCOPED_TRACE(address);
    m_launches.clear();
    SManifestEntry local = m_entry;
    local.downloadUrl = address;
    local.status = 2;
    WriteList({local});
    EXPECT_FALSE(Check(2, false, IDC_UPDATE_DOWNLOAD));
    EXPECT_TRUE(m_seen.shown);
    EXPECT_TRUE(m_launches.empty());
    EXPECT_EQ(m_box, u"Orvane Montrix 3|无法打开此更新的下载地址。|OK");
    EXPECT_EQ(ReadList()[0].status, 2);
    EXPECT_LE(ReadList()[0].reminder, GetTodayMidnight());
  }
}

TEST_F(UpdateCheckTest, DownloadOfAPostponedEntryMovesItsReminder) {
  m_entry.status = 2;
  WriteList({m_entry});
  EXPECT_TRUE(Check(2, false, IDC_UPDATE_DOWNLOAD));
  EXPECT_EQ(ReadList()[0].reminder, GetTodayMidnight() + 86400);
}

TEST_F(UpdateCheckTest, NothingToOfferIsToldOnlyWhenTheUserAsked) {
  SManifestEntry other = m_entry;
  other.pid = "Montrix";  // identifiers match exactly
  WriteList({other});
  EXPECT_FALSE(Check(2, false, IDC_UPDATE_DOWNLOAD));
  EXPECT_FALSE(m_seen.shown);
  EXPECT_TRUE(m_box.empty());
  EXPECT_FALSE(Check(1, true, IDC_UPDATE_DOWNLOAD));
  EXPECT_FALSE(m_seen.shown);
  EXPECT_EQ(m_box, u"Orvane Montrix 3|无可用的软件更新。|OK");
  SManifestEntry old = m_entry;
  old.version = "150";  // the installed build: status 0, never offered
  WriteList({old});
  EXPECT_FALSE(Check(1, true, IDC_UPDATE_DOWNLOAD));
  EXPECT_FALSE(m_seen.shown);
  EXPECT_FALSE(Check(1, true, IDC_UPDATE_DOWNLOAD, u""));  // no product: nothing at all
  EXPECT_TRUE(m_box.empty());
}

TEST_F(UpdateCheckTest, ChangeLogFailuresShowTheOfflineText) {
  const std::u16string failed = LoadServiceString(IDS_UPDATE_NO_CHANGE_LOG);
  m_server.Serve("/missing.txt", 404, "<html>Not found</html>", "text/html");
  m_server.Serve("/error.xml", 200, "<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code></Error>", "application/xml");
  CLoopbackFtpServer ftp("reader", "secret");
  ftp.AddFile("/log.txt", "Change log over FTP\n");
  struct SCase {
    std::string url;
    const char* state;
    std::u16string shown;
  } cases[] = {
      {m_server.Url("/missing.txt"), "online", failed},
      {m_server.Url("/error.xml"), "online", failed},
      {m_server.Url("/changelog.txt"), "offline", failed},
      {"http://127.0.0.1:1/unreachable", "online", failed},
      {"ftp://reader:secret@127.0.0.1:" + std::to_string(ftp.Port()) + "/log.txt", "online", u"Change log over FTP\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    setenv("ORVANE_NET_STATE", c.state, 1);
    m_entry.changeLogUrl = c.url;
    WriteList({m_entry});
    Check(1, true, IDC_UPDATE_REMIND_LATER);
    ASSERT_TRUE(m_seen.shown);
    EXPECT_EQ(m_seen.changeLog, c.shown);
  }
  EXPECT_EQ(m_server.Requests().size(), 2u);  // nothing was asked while off line
}

// The change log is fetched beside the dialog, which keeps answering (its timers run, so does
// painting) while the reply is held back; the text arrives when the server lets it go.
TEST_F(UpdateCheckTest, TheDialogAnswersWhileItsChangeLogIsOnItsWay) {
  WriteList({m_entry});
  m_server.StallConnection(1);
  std::atomic<bool> answeredWhileHeld{false}, done{false};
  // Lets the reply go once the dialog was seen answering, or after a bound when it never is.
  std::thread releaser([this, &answeredWhileHeld, &done] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && !answeredWhileHeld && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_server.ReleaseStall();
  });
  m_onLoading = [this, &answeredWhileHeld](HWND) {
    if (m_server.Stalled()) answeredWhileHeld = true;
  };
  Check(1, true, IDC_UPDATE_REMIND_LATER);
  done = true;
  releaser.join();
  EXPECT_TRUE(answeredWhileHeld) << "the dialog did not answer while its change log was on its way";
  ASSERT_TRUE(m_seen.shown);
  EXPECT_EQ(m_seen.changeLog, u"What is new:\nFaster export.\n");
}

// A change log longer than the bound is read only up to it, cut before a character the bound
// goes through.
TEST_F(UpdateCheckTest, AChangeLogIsReadUpToItsBound) {
  const size_t limit = UpdateDisplayControllerImpl::kChangeLogLimit;
  // "é" (2 bytes) straddles the bound; 1 MiB in all.
  std::string body(limit - 1, 'a');
  body += "\xC3\xA9";
  body.append(1024 * 1024 - body.size(), 'b');
  m_server.Serve("/long.txt", 200, body);
  UpdateEntry entry;
  entry.changeLogUrl = Utf8ToUtf16(m_server.Url("/long.txt"));
  UpdateDisplayControllerImpl controller(entry, kName);
  const std::u16string text = controller.FetchChangeLog();
  EXPECT_EQ(text, std::u16string(limit - 1, u'a'));
}

TEST_F(UpdateCheckTest, TheLogNamesTheEventStateAndNeverTheUrlsCredentials) {
  DWORD one = 1;
  SetUserValue(u"SOFTWARE\\Qel Systems\\qelIDReachline2\\20", u"EnableLog", REG_DWORD, &one, 4);
  m_entry.changeLogUrl = "http://someone:hunter2@127.0.0.1:" + std::to_string(m_server.Port()) + "/changelog.txt";
  WriteList({m_entry});
  Check(2, false, IDC_UPDATE_REMIND_LATER);
  HANDLE existing = CreateEventW(nullptr, TRUE, TRUE, u"Global\\rl2_silent_check_for_updates");
  Check(2, false, IDC_UPDATE_REMIND_LATER);
  CloseHandle(existing);
  ShutdownServiceLog();
  std::string log = ReadFileBytes(m_folder.DataFolder() + "/RL2.log");
  const std::string before = "Event opened by client with state: ", after = " (0=Created, 1=Existed, 2=Failed).";
  std::vector<std::string> states;
  for (size_t at = 0; (at = log.find(before, at)) != std::string::npos; at += before.size()) {
    std::string state = log.substr(at + before.size(), 1);
    if (log.compare(at + before.size() + 1, after.size(), after) == 0) states.push_back(state);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"0", "1"}));
  EXPECT_NE(log.find("App version check [montrix] found = 150 update = 200"), std::string::npos);
  EXPECT_NE(log.find("Change log from http://127.0.0.1:" + std::to_string(m_server.Port()) + "/changelog.txt: received"),
            std::string::npos);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
  EXPECT_EQ(log.find("someone"), std::string::npos);
  EXPECT_EQ(m_server.Requests()[0].Header("Authorization"), "");  // not asked for, not sent
}

TEST_F(UpdateCheckTest, AChoiceThatCannotBeSavedIsReported) {
  WriteList({m_entry});
  std::u16string manifest = Utf8ToUtf16(m_folder.UpdateFolder() + "/manifest.xml");
  // Another holder of the file lets it be read but not written.
  HANDLE holder = CreateFileW(manifest.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Check(2, false, IDC_UPDATE_IGNORE));
  EXPECT_TRUE(m_seen.shown);
  EXPECT_EQ(m_box, u"Orvane Montrix 3|无法保存您对此更新的选择。|OK");
  CloseHandle(holder);
  EXPECT_EQ(ReadList()[0].status, 1);
}

TEST_F(UpdateCheckTest, DialogShowsBannerDescriptionChangeLogAndButtons) {
  WriteList({m_entry});
  std::vector<std::pair<POINT, DWORD>> samples;
  std::u16string buttons;
  m_onDialog = [&](HWND dialog) {
    CUserTestDriver::PumpUntilIdle(200);
    for (int id : {IDC_UPDATE_DOWNLOAD, IDC_UPDATE_REMIND_LATER, IDC_UPDATE_IGNORE})
      buttons += CDialogAnswerer::ItemText(dialog, id) + u"|";
    RECT r;
    GetWindowRect(GetDlgItem(dialog, IDC_UPDATE_BANNER), &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dialog, &centre);
    // The banner (442 x 66 at 96 DPI) is centred in its control: its ground above the middle,
    // the orange badge left of it, the dialog's face just below the control.
    POINT ground{centre.x, centre.y - 25}, badge{centre.x - 221 + 45, centre.y - 3};
    POINT face{centre.x, centre.y + ((int)r.bottom - (int)r.top) / 2 + 3};
    for (POINT p : {ground, badge, face}) samples.push_back({p, CUserTestDriver::Pixel(dialog, p.x, p.y)});
    if (const char* folder = getenv("ORVANE_SCREENSHOT_DIR"))
      CUserTestDriver::SavePng(dialog, std::string(folder) + "/update_dialog.png", true);
  };
  Check(2, false, IDC_UPDATE_REMIND_LATER);
  ASSERT_TRUE(m_seen.shown);
  EXPECT_EQ(buttons, u"下载(&D)|稍后提醒我|忽略(&I)|");
  ASSERT_EQ(samples.size(), 3u);
  auto near = [](DWORD a, DWORD b) {
    for (int shift : {0, 8, 16})
      if (std::abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)) > 8) return false;
    return true;
  };
  EXPECT_TRUE(near(samples[0].second, 0xFF1E3A5F)) << std::hex << samples[0].second;
  EXPECT_TRUE(near(samples[1].second, 0xFFF5A623)) << std::hex << samples[1].second;
  EXPECT_TRUE(near(samples[2].second, 0xFFF0F0F0)) << std::hex << samples[2].second;
}

TEST(UpdateDialog, BannerScaleFolderFollowsThePixelDensity) {
  struct SCase {
    int dpi;
    const char16_t* folder;
  } cases[] = {{96, u"/100/"}, {119, u"/100/"}, {120, u"/125/"}, {144, u"/150/"}, {191, u"/150/"},
               {192, u"/200/"}, {240, u"/250/"}, {480, u"/250/"}};
  for (const auto& c : cases) {
    std::u16string path = UpdateDisplayDlg::BannerPath(c.dpi);
    EXPECT_NE(path.find(std::u16string(u"/UIConfig/images") + c.folder + u"update_banner.bmp"), std::u16string::npos)
        << c.dpi << " " << Utf16ToUtf8(path);
  }
}

TEST(UpdateCheckTime, MidnightIsLocalAndFollowsDaylightSaving) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(LocalMidnight(1711846800), 1711839600);  // 2024-03-31 01:00 UTC, the day summer time begins
  EXPECT_EQ(LocalMidnight(1711846800 + 86400) - LocalMidnight(1711846800), 82800);  // a 23-hour day
  EXPECT_EQ(LocalMidnight(1720000000), 1719957600);  // 2024-07-03: 00:00 CEST = 22:00 UTC
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(StripUrlCredentials(u"ftp://u:p@host/x@y"), u"ftp://host/x@y");
  EXPECT_EQ(StripUrlCredentials(u"http://host/a"), u"http://host/a");
}

}  // namespace
