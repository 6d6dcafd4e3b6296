// The service client's start and stop, the message stub, and the service program stand-in.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ServiceResources.h"
#include "ServiceTestSupport.h"
#include "ShellExtras.h"
#include "support/TestClock.h"
#include "qelID/QelIDClient.h"
#include "qelID/Statistics.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the started
// service program gets the same environment as the test.
extern char** environ;

namespace {

std::u16string PrivateKey() { return std::u16string(kTestAppKey) + u"\\Reachline2"; }

// Returns 0 both when the value is missing and when it is not eight bytes long, so a 0 in a test
// means that no usable time is stored.
int64_t LastRunTime() {
  std::string bytes;
  int64_t time = 0;
  if (UserValue(PrivateKey(), u"lrt", bytes) && bytes.size() == 8) memcpy(&time, bytes.data(), 8);
  return time;
}

// The service program is expected in the same folder as the test program. The path is cut at its
// last slash, which is dropped too.
std::string ProgramFolder() {
  WCHAR path[520] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, 520);
  std::string text = Utf16ToUtf8(std::u16string(path, n));
  return text.substr(0, text.rfind('/'));
}

class ServiceClientTest : public testing::Test {
 protected:
  void SetUp() override {
    m_folder.Set("ORVANE_HEADLESS", "1");
    m_service = ProgramFolder() + "/orvane-reachline";
  }
  // The hook set by a test captures that test's local variables by reference. It is removed here,
  // also after a failed ASSERT, so that no later launch calls into variables that are gone.
  void TearDown() override { ShellSetLaunchHook(nullptr); }
  // The service program's record of its starts, waited for (on real time: it is another process)
  // until it holds `line`.
  bool WaitForRecord(const std::string& line) {
    std::string path = m_folder.ServiceFolder() + "/reachline-switches.txt";
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
      // The added line break lets the first line of the file match like the others. Searching for
      // the whole line keeps "/showui" from being found in "/showui shown".
      if (("\n" + ReadFileBytes(path)).find("\n" + line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  CServiceTestFolder m_folder;
  CTestServiceHost m_host;
  std::string m_service;
};

TEST_F(ServiceClientTest, NothingWorksBeforeAStartAndExitAfterAFailedStartWritesNothing) {
  qelID::QelIDClient client;
  EXPECT_FALSE(client.CheckForUpdates(nullptr, 1, true));
  EXPECT_FALSE(client.ShowMessages(nullptr));
  // A null host is refused, which leaves the client without a stub and the last run time
  // unwritten.
  EXPECT_FALSE(client.Initialise(nullptr));
  EXPECT_FALSE(client.IsInitialised());
  EXPECT_EQ(client.GetStub(), nullptr);
  EXPECT_EQ(LastRunTime(), 0);
}

TEST_F(ServiceClientTest, StartAndStopRecordTheRunAndWriteTheStatistics) {
  CTestClock clock;
  InstallProduct(u"montrix", kTestAppKey, 150, Utf8ToUtf16(m_service));
  qelID::QelIDClient& client = qelID::GetQelIDClient();
  ASSERT_TRUE(client.Initialise(&m_host));
  EXPECT_EQ(client.GetProductId(), u"montrix");
  EXPECT_EQ(client.GetServicePath(), Utf8ToUtf16(m_service));
  int64_t started = LastRunTime();
  EXPECT_EQ(started, _time64(nullptr));
  ASSERT_NE(qelID::GetReachlineClient(), nullptr);
  ASSERT_NE(qelID::GetUsageStatistics(), nullptr);
  ASSERT_NE(client.GetBanners(), nullptr);
  EXPECT_EQ(client.GetBanners()->GetCount(), 0u);
  qelID::GetUsageStatistics()->IncrementCounter(u"launch");

  // Moves the test clock on by 90 seconds without waiting. Initialise has already stored the start
  // time, and Shutdown must replace it with a time 90 seconds later.
  CTestClock::Advance(90 * 1000);
  client.Shutdown();
  EXPECT_EQ(LastRunTime(), started + 90);
  // IsInitialised stays true after Shutdown although the global client and statistics are gone and
  // update checks are refused, so it does not tell whether the client can still be used.
  EXPECT_TRUE(client.IsInitialised());
  EXPECT_EQ(qelID::GetReachlineClient(), nullptr);
  EXPECT_EQ(qelID::GetUsageStatistics(), nullptr);
  EXPECT_FALSE(client.CheckForUpdates(nullptr, 1, true));
  std::u16string stored = UserString(PrivateKey() + u"\\Statistics", u"scd"), plain;
  // The stored counters are enciphered with the product id written twice as the key. One increment
  // of launch must come out as "launch=1".
  ASSERT_TRUE(qelID::StatisticsCipher(u"montrixmontrix").Decipher(stored, plain));
  EXPECT_EQ(plain, u"launch=1");
}

// The same stub is asked again after each change of the registry, so it has to read the values on
// each call and must not keep an earlier answer.
TEST_F(ServiceClientTest, StubReadsTheMessageStateTheServiceKeeps) {
  setenv("TZ", "UTC", 1);
  tzset();
  qelID::Reachline2Stub stub(kTestAppKey, u"montrix", u"Orvane Montrix 3", Utf8ToUtf16(m_service));
  EXPECT_EQ(stub.GetUnreadMessageCount(), 0);
  qelID::MessageTime t = stub.GetLastMessageTime();
  EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}), std::vector<int>({1970, 1, 1, 0, 0, 0}));
  DWORD count = 4;
  SetUserValue(PrivateKey(), u"UnreadMessageCount", REG_DWORD, &count, 4);
  EXPECT_EQ(stub.GetUnreadMessageCount(), 0);  // no time yet
  SetUserString(PrivateKey(), u"LastMessageModificationTime", u"2024-2-29-23-59-58");
  EXPECT_EQ(stub.GetUnreadMessageCount(), 4);
  t = stub.GetLastMessageTime();
  EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}), std::vector<int>({2024, 2, 29, 23, 59, 58}));
  SetUserString(PrivateKey(), u"LastMessageModificationTime", u"2024-2-29-24-0-0");
  // Hour 24 makes the time invalid but not missing: the count is still given, while the time falls
  // back to 1970.
  EXPECT_EQ(stub.GetUnreadMessageCount(), 4);
  EXPECT_EQ(stub.GetLastMessageTime().year, 1970);
  count = 0xFFFFFFFF;
  SetUserValue(PrivateKey(), u"UnreadMessageCount", REG_DWORD, &count, 4);
  EXPECT_EQ(stub.GetUnreadMessageCount(), -1);
  uint64_t wide = 4;
  SetUserValue(PrivateKey(), u"UnreadMessageCount", REG_QWORD, &wide, 8);
  // An eight-byte count is refused, and the stub reports that as 0 although the value holds 4.
  EXPECT_EQ(stub.GetUnreadMessageCount(), 0);
  EXPECT_TRUE(stub.SetNotificationPermission(false));
  std::string bytes;
  ASSERT_TRUE(UserValue(PrivateKey(), u"CanDisplayMessageNotification", bytes));
  EXPECT_EQ(bytes, std::string(4, '\0'));
  unsetenv("TZ");
  tzset();
}

TEST_F(ServiceClientTest, TheServiceProgramIsStartedWithOneSwitchOnlyWhenItIsKnown) {
  std::vector<std::vector<std::u16string>> launches;
  // The hook takes the place of the real launch and records the arguments. It returns TRUE so that
  // the stub sees a successful start.
  ShellSetLaunchHook([&](const std::vector<std::u16string>& argv, const std::u16string&) {
    launches.push_back(argv);
    return TRUE;
  });
  qelID::Reachline2Stub stub(kTestAppKey, u"montrix", u"Orvane Montrix 3", Utf8ToUtf16(m_service));
  EXPECT_TRUE(stub.StartService());
  EXPECT_TRUE(stub.ShowMessageCenter());
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0], (std::vector<std::u16string>{Utf8ToUtf16(m_service), u"/start"}));
  EXPECT_EQ(launches[1], (std::vector<std::u16string>{Utf8ToUtf16(m_service), u"/showui"}));
  qelID::Reachline2Stub noProduct(kTestAppKey, u"", u"x", Utf8ToUtf16(m_service));
  qelID::Reachline2Stub noPath(kTestAppKey, u"montrix", u"x", u"");
  qelID::Reachline2Stub missing(kTestAppKey, u"montrix", u"x", u"/nonexistent/reachline");
  EXPECT_FALSE(noProduct.StartService());
  EXPECT_FALSE(noPath.ShowMessageCenter());
  EXPECT_FALSE(missing.ShowMessageCenter());
  // The stubs without a product id, without a path and with a path to no file must fail before any
  // launch, so the hook has still seen only the first two.
  EXPECT_EQ(launches.size(), 2u);
}

TEST_F(ServiceClientTest, AMessageCentreThatWillNotStartIsReportedToAValidOwner) {
  CTestClock clock;
  InstallProduct(u"montrix", kTestAppKey, 150, u"/nonexistent/reachline");
  qelID::QelIDClient client;
  ASSERT_TRUE(client.Initialise(&m_host));
  std::u16string box;
  CDialogAnswerer answerer([&](HWND dialog) {
    box = CDialogAnswerer::BoxText(dialog);
    // The answer is posted, not sent, so this callback returns before the dialog handles it.
    // Unanswered, the box would keep ShowMessages from returning.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  // Without an owner window the failure is only returned and no box appears; with a valid owner
  // the same failure is also shown.
  EXPECT_FALSE(client.ShowMessages(nullptr));
  EXPECT_TRUE(box.empty());
  HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  EXPECT_FALSE(client.ShowMessages(owner));
  EXPECT_EQ(box, u"Orvane Montrix 3|启动消息中心时出错。|OK");
  DestroyWindow(owner);
  client.Shutdown();
}

TEST_F(ServiceClientTest, ServiceProgramRecordsEachSwitchAndShowsItsMessageCentre) {
  qelID::Reachline2Stub stub(kTestAppKey, u"montrix", u"Orvane Montrix 3", Utf8ToUtf16(m_service));
  ASSERT_TRUE(stub.StartService());  // really started, through the shell
  // Waiting for this line before the next start fixes the order of the record, which is compared
  // as a whole at the end.
  EXPECT_TRUE(WaitForRecord("/start"));

  std::string showui = "/showui";
  char* argv[] = {m_service.data(), showui.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, m_service.c_str(), nullptr, nullptr, argv, environ), 0);
  EXPECT_TRUE(WaitForRecord("/showui shown"));  // its window is up and it keeps running
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, which shows that the program stays
  // after opening its window. It is then ended and waited for, so it is gone before the next
  // start.
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);

  std::string other = "/checksilent";
  char* otherArgv[] = {m_service.data(), other.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, m_service.c_str(), nullptr, nullptr, otherArgv, environ), 0);
  waitpid(pid, &status, 0);
  // A switch other than the two above ends the program with exit code 2, but it is still recorded.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(ReadFileBytes(m_folder.ServiceFolder() + "/reachline-switches.txt"), "/start\n/showui\n/showui shown\n/checksilent\n");
}

}  // namespace
