// The editor's side of the in-app services: the client started and stopped with the editor, the
// service program's start and the silent update check after start-up, the Help commands and the
// message button. The update list, the change log's loopback server and the installation values
// are the test's own; the shell's launches are recorded instead of run.
#include "AppFixture.h"
#include "PrivateValues.h"
#include "ServiceResources.h"
#include "ShellExtras.h"
#include "UpdateChecker.h"
#include "XmlUpdateSerializer.h"
#include "qelID/QelIDClient.h"
#include "services/ServiceTestSupport.h"
#include "support/LoopbackServer.h"
#include "support/VisibleTexts.h"

namespace {

class ServicesTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    setenv("ORVANE_NET_STATE", "online", 1);
    setenv("ORVANE_OBJECT_NAMESPACE", ("app" + std::to_string(getpid())).c_str(), 1);
    // The service program the installer names (never run: the shell's launches are recorded).
    WriteFileBytes(Path("reachline"), "#!/bin/sh\n");
    std::filesystem::permissions(Path("reachline"), std::filesystem::perms::owner_all);
    InstallProduct(u"montrix", MONTRIX_REGISTRY_KEY, 150, Utf8ToUtf16(Path("reachline")));
    m_server.Serve("/changelog.txt", 200, "What is new:\nFaster export.\n");
    m_entry.changeLogUrl = m_server.Url("/changelog.txt");
    ShellSetLaunchHook([this](const std::vector<std::u16string>& argv, const std::u16string&) {
      m_launches.push_back(argv.back());
      return TRUE;
    });
  }
  void TearDown() override {
    AppFixture::TearDown();
    ShellSetLaunchHook(nullptr);
    unsetenv("ORVANE_NET_STATE");
    unsetenv("ORVANE_OBJECT_NAMESPACE");
  }

  std::string ManifestPath() const { return Path("data/Qel Systems/qelIDReachline2/20/update/manifest.xml"); }
  std::vector<UpdateEntry> ReadList() {
    std::vector<UpdateEntry> entries;
    XmlUpdateSerializer().Read(ReadFileBytes(ManifestPath()), entries);
    return entries;
  }
  // Starts the editor; the update dialog, once its change log is in, is answered with a button and
  // any other box with OK (its text kept).
  BOOL StartAnswering(int button) {
    m_dialogs = 0;
    m_changeLog.clear();
    m_box.clear();
    CDialogAnswerer answerer([this, button](HWND dialog) { return Answer(dialog, button); });
    return Start();
  }
  bool Answer(HWND dialog, int button) {
    m_texts.AddWindowTexts(dialog);
    if (CDialogAnswerer::Text(dialog) != LoadServiceString(IDS_UPDATE_CAPTION)) {
      m_box = CDialogAnswerer::BoxText(dialog);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return true;
    }
    m_changeLog = CDialogAnswerer::ItemText(dialog, IDC_UPDATE_CHANGE_LOG);
    if (m_changeLog.empty()) return false;  // still on its way
    ++m_dialogs;
    CUserTestDriver::PressDialogButton(dialog, button);
    return true;
  }
  int Launches(const char16_t* switchText) const {
    return (int)std::count(m_launches.begin(), m_launches.end(), std::u16string(switchText));
  }

  CLoopbackServer m_server;
  SManifestEntry m_entry;
  std::vector<std::u16string> m_launches;
  int m_dialogs = 0;
  std::u16string m_changeLog, m_box;
  CVisibleTexts m_texts;  // of every dialog and box answered
};

TEST_F(ServicesTest, StartUpOffersTheUpdateAndRemindLaterBringsItBackADayLater) {
  StoreLastRunTime(MONTRIX_REGISTRY_KEY, _time64(nullptr) - 86400);  // not the first run
  WriteFileBytes(ManifestPath(), ManifestXml({m_entry}));

  ASSERT_TRUE(StartAnswering(IDC_UPDATE_REMIND_LATER));
  EXPECT_EQ(m_dialogs, 1);
  EXPECT_EQ(m_changeLog, u"What is new:\nFaster export.\n");
  EXPECT_TRUE(m_texts.Seen(LoadServiceString(IDS_UPDATE_CAPTION)));
  EXPECT_EQ(m_texts.RawIds(), std::vector<std::string>{});  // the update dialog shows words
  EXPECT_EQ(Launches(u"/start"), 1);  // the service program, before the check
  ASSERT_EQ(m_server.Requests().size(), 1u);
  std::vector<UpdateEntry> list = ReadList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, 2);
  EXPECT_EQ(list[0].reminder, GetTodayMidnight() + 86400);
  // The start was counted while the client runs.
  qelID::Statistics* statistics = qelID::GetQelIDClient().GetStatistics();
  ASSERT_NE(statistics, nullptr);
  EXPECT_EQ(statistics->GetCounters().at(u"launch"), 1);
  Stop();
  EXPECT_EQ(qelID::GetReachlineClient(), nullptr);  // shut down with the editor

  ASSERT_TRUE(StartAnswering(IDC_UPDATE_IGNORE));
  EXPECT_EQ(m_dialogs, 0);  // not due again the same day, and the silent check says nothing
  EXPECT_TRUE(m_box.empty());
  Stop();

  CTestClock::Advance(24 * 3600 * 1000);
  ASSERT_TRUE(StartAnswering(IDC_UPDATE_IGNORE));
  EXPECT_EQ(m_dialogs, 1);  // offered again a day later
  EXPECT_EQ(ReadList()[0].status, 3);
}

TEST_F(ServicesTest, TheVeryFirstRunChecksNothingButStartsTheService) {
  WriteFileBytes(ManifestPath(), ManifestXml({m_entry}));
  ASSERT_TRUE(StartAnswering(IDC_UPDATE_REMIND_LATER));
  EXPECT_EQ(m_dialogs, 0);
  EXPECT_TRUE(m_server.Requests().empty());
  EXPECT_EQ(Launches(u"/start"), 1);
  int64_t lastRun = 0;
  EXPECT_TRUE(ReadLastRunTime(MONTRIX_REGISTRY_KEY, lastRun));  // the next start is no first run
}

TEST_F(ServicesTest, HelpCommandsCheckForUpdatesOpenTheMessageCentreAndLightTheButton) {
  ASSERT_TRUE(Start());
  CMontrixFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->HasUnreadMessages());

  // Nothing to offer: the user's own check says so.
  {
    CDialogAnswerer answerer([this](HWND dialog) { return Answer(dialog, IDC_UPDATE_IGNORE); });
    frame->SendMessage(WM_COMMAND, ID_HELP_CHECK_UPDATES);
  }
  EXPECT_NE(m_box.find(LoadServiceString(IDS_UPDATE_NONE_AVAILABLE)), std::u16string::npos);
  EXPECT_EQ(m_texts.RawIds(), std::vector<std::string>{});

  // The service reports unread messages; the button lights one second after the command.
  const std::u16string privateKey = std::u16string(MONTRIX_REGISTRY_KEY) + u"\\Reachline2";
  SetUserString(privateKey, u"LastMessageModificationTime", u"2026-12-15-9-30-0");
  DWORD unread = 3;
  SetUserValue(privateKey, u"UnreadMessageCount", REG_DWORD, &unread, 4);
  frame->SendMessage(WM_COMMAND, ID_HELP_CHECK_MESSAGES);
  EXPECT_EQ(Launches(u"/showui"), 1);
  EXPECT_FALSE(frame->HasUnreadMessages());
  CUserTestDriver::PumpFor(1000);
  EXPECT_TRUE(frame->HasUnreadMessages());

  unread = 0;
  SetUserValue(privateKey, u"UnreadMessageCount", REG_DWORD, &unread, 4);
  CUserTestDriver::PumpFor(9000);  // the second look, ten seconds after the command
  EXPECT_FALSE(frame->HasUnreadMessages());
}

}  // namespace
