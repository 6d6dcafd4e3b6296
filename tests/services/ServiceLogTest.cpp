// The service log: its switch, line format, batches on the timer window's ticks, the file and
// its mutex, and the lines still queued when it ends.
#include <cstdio>
#include <thread>

#include "Log.h"
#include "ServiceTestSupport.h"
#include "support/TestClock.h"

namespace {

const char16_t kSettings[] = u"SOFTWARE\\Qel Systems\\qelIDReachline2\\20";

class CRecordingOutput : public LogOutput {
 public:
  bool Begin() override {
    ++begins;
    return opens;
  }
  void WriteLine(const std::u16string& line) override { lines.push_back(line); }
  void End() override { ++ends; }
  bool opens = true;
  int begins = 0, ends = 0;
  std::vector<std::u16string> lines;
};

class CPlainFormatter : public LogLineFormatter {
 public:
  std::u16string FormatLine(const std::u16string& tick, const std::u16string&, uint32_t, uint32_t threadId,
                            const std::u16string& message) override {
    return tick + u" " + Utf8ToUtf16(std::to_string(threadId)) + u" " + message;
  }
};

class ServiceLogTest : public testing::Test {
 protected:
  void TearDown() override { ShutdownServiceLog(); }
  CServiceTestFolder m_folder;
};

TEST_F(ServiceLogTest, TheSwitchIsAFourByteOneInEitherRoot) {
  EXPECT_FALSE(IsServiceLogEnabled());
  DWORD one = 1, two = 2;
  uint64_t wideOne = 1;
  SetUserValue(kSettings, u"EnableLog", REG_QWORD, &wideOne, 8);
  EXPECT_FALSE(IsServiceLogEnabled());
  SetUserValue(kSettings, u"EnableLog", REG_DWORD, &two, 4);
  SetMachineDword(kSettings, u"EnableLog", 2);
  EXPECT_FALSE(IsServiceLogEnabled());
  SetUserValue(kSettings, u"EnableLog", REG_DWORD, &one, 4);
  EXPECT_TRUE(IsServiceLogEnabled());
  SetUserValue(kSettings, u"EnableLog", REG_DWORD, &two, 4);
  SetMachineDword(kSettings, u"EnableLog", 1);
  EXPECT_TRUE(IsServiceLogEnabled());
}

TEST_F(ServiceLogTest, TickTextAndLineFormat) {
  EXPECT_EQ(Log::TickText(0), u"0h-0m-0s-0ms");
  EXPECT_EQ(Log::TickText(3600000 + 2 * 60000 + 3000 + 4), u"1h-2m-3s-4ms");
  EXPECT_EQ(Log::TickText(25 * 3600000 + 59 * 60000 + 59999), u"25h-59m-59s-999ms");
  DefaultLogLineFormatter formatter;
  EXPECT_EQ(formatter.FormatLine(u"1h-2m-3s-4ms", u"/opt/x/orvane-montrix", 12, 34, u"100% %s done"),
            u"[systime:1h-2m-3s-4ms - exe:/opt/x/orvane-montrix - pid:12 - tid:34]: 100% %s done");
}

TEST_F(ServiceLogTest, BatchesGoOutOnTheTimersTickInQueueOrder) {
  CTestClock clock;
  auto output = std::make_shared<CRecordingOutput>();
  Log log(output, std::make_shared<CPlainFormatter>());
  DWORD start = timeGetTime();
  log.Write(u"first");
  DWORD otherThread = 0;
  std::thread([&] {
    otherThread = GetCurrentThreadId();
    log.Write(u"second");
  }).join();
  CUserTestDriver::PumpFor(3599);
  EXPECT_TRUE(output->lines.empty());
  CUserTestDriver::PumpFor(1);
  ASSERT_EQ(output->lines.size(), 2u);
  std::u16string tick = Log::TickText(start);
  EXPECT_EQ(output->lines[0], tick + u" " + Utf8ToUtf16(std::to_string(GetCurrentThreadId())) + u" first");
  EXPECT_EQ(output->lines[1], tick + u" " + Utf8ToUtf16(std::to_string(otherThread)) + u" second");
  EXPECT_EQ(output->begins, 1);
  EXPECT_EQ(output->ends, 1);
  // A batch whose output does not open is dropped; the next tick starts afresh.
  output->opens = false;
  log.Write(u"lost");
  CUserTestDriver::PumpFor(3600);
  EXPECT_EQ(output->lines.size(), 2u);
  EXPECT_EQ(output->ends, 1);
  output->opens = true;
  log.Write(u"third");
  CUserTestDriver::PumpFor(3600);
  ASSERT_EQ(output->lines.size(), 3u);
  EXPECT_NE(output->lines[2].find(u"third"), std::u16string::npos);
}

TEST_F(ServiceLogTest, LinesQueuedAfterTheLastTickOrWithoutAMessageLoopAreWrittenAtTheEnd) {
  auto output = std::make_shared<CRecordingOutput>();
  {
    // Made on a thread that never pumps: its timer never fires.
    std::unique_ptr<Log> log;
    std::thread([&] {
      log = std::make_unique<Log>(output, std::make_shared<CPlainFormatter>());
      log->Write(u"from a worker");
    }).join();
    log->Write(u"from the test");
    EXPECT_TRUE(output->lines.empty());
  }
  ASSERT_EQ(output->lines.size(), 2u);
  EXPECT_NE(output->lines[1].find(u"from the test"), std::u16string::npos);
  CUserTestDriver::PumpUntilIdle(100);  // nothing is left that could reach the freed log
}

TEST_F(ServiceLogTest, WritesTheFileOfTheLocalDataFolderAndStopsAtOnceWhenSwitchedOff) {
  DWORD one = 1, zero = 0;
  WriteServiceLog(u"not logged: the switch is off");
  SetUserValue(kSettings, u"EnableLog", REG_DWORD, &one, 4);
  WriteServiceLog(u"first line");
  WriteServiceLog(u"second, \u4e2d\u6587");
  SetUserValue(kSettings, u"EnableLog", REG_DWORD, &zero, 4);
  WriteServiceLog(u"not logged either");
  ShutdownServiceLog();
  std::string text = ReadFileBytes(m_folder.DataFolder() + "/RL2.log");
  // "[systime:<h>h-<m>m-<s>s-<ms>ms - exe:<path> - pid:<pid> - tid:<tid>]: <message>" CR LF
  std::vector<std::string> messages;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    unsigned h, m, sec, ms, tid;
    int tickEnd = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "[systime:%uh-%um-%us-%ums%n", &h, &m, &sec, &ms, &tickEnd), 4) << line;
    std::string rest = line.substr(tickEnd);
    ASSERT_EQ(rest.rfind(" - exe:/", 0), 0u) << line;
    std::string pid = " - pid:" + std::to_string(getpid()) + " - tid:";
    size_t at = rest.find(pid);
    ASSERT_NE(at, std::string::npos) << line;
    int tidEnd = 0;
    ASSERT_EQ(std::sscanf(rest.c_str() + at + pid.size(), "%u]: %n", &tid, &tidEnd), 1) << line;
    ASSERT_GT(tidEnd, 0) << line;
    messages.push_back(rest.substr(at + pid.size() + tidEnd));
  }
  ASSERT_EQ(messages.size(), 2u) << text;
  EXPECT_EQ(messages[0], "first line");
  EXPECT_EQ(messages[1], "second, \xE4\xB8\xAD\xE6\x96\x87");
}

TEST_F(ServiceLogTest, FileOutputPathsAndAnUnwritableFileLeaveTheMutexFree) {
  EXPECT_EQ(FileLogOutput(u"RL2.log", u"").GetPath(), Utf8ToUtf16(m_folder.DataFolder() + "/RL2.log"));
  std::u16string given = Utf8ToUtf16(m_folder.Folder() + "/logs\\mine.log");
  EXPECT_EQ(FileLogOutput(given, u"").GetPath(), given);

  std::filesystem::create_directories(m_folder.Folder() + "/blocked.log");  // a folder in the file's place
  FileLogOutput output(Utf8ToUtf16(m_folder.Folder() + "/blocked.log"), u"RL2LogMutex");
  EXPECT_FALSE(output.Begin());
  DWORD wait = 0;
  std::thread([&] {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, u"RL2LogMutex");
    wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }).join();
  EXPECT_EQ(wait, (DWORD)WAIT_OBJECT_0);

  FileLogOutput good(Utf8ToUtf16(m_folder.Folder() + "/good.log"), u"RL2LogMutex");
  ASSERT_TRUE(good.Begin());
  good.WriteLine(u"a");
  good.End();
  ASSERT_TRUE(good.Begin());
  good.WriteLine(u"b");
  good.End();
  EXPECT_EQ(ReadFileBytes(m_folder.Folder() + "/good.log"), "a\r\nb\r\n");
}

}  // namespace
