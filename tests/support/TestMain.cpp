// The main function of every test program. Beside GoogleTest's own run it
// - ends the process when one test runs longer than ORVANE_TEST_TIMEOUT seconds (default 300),
//   naming that test, so a hang fails on its own and not on the shard's time-out;
// - appends "<milliseconds> <suite.test>" for every test to the file ORVANE_TEST_TIMES, when set,
//   so that a run can list its slowest tests;
// - gives the process a session of its own (ORVANE_SESSION, unless set): named kernel objects and
//   the windows other processes can find stay within this test program and the children it starts.
// The watchdog measures real time on purpose: it exists to catch tests that never end.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class CTestWatch : public testing::EmptyTestEventListener {
 public:
  CTestWatch(long timeoutSeconds, const char* timesFile) : m_timeout(timeoutSeconds) {
    if (timesFile && *timesFile) m_times = ::open(timesFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_timeout > 0) m_watchdog = std::thread([this] { Watch(); });
  }
  ~CTestWatch() override {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_watchdog.joinable()) m_watchdog.join();
    if (m_times >= 0) ::close(m_times);
  }

  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_name = std::string(info.test_suite_name()) + "." + info.name();
    m_start = Clock::now();
    m_running = true;
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    std::string line;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_running = false;
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
      line = std::to_string(ms) + " " + info.test_suite_name() + "." + info.name() + "\n";
    }
    // One write per line: shards of several programs append to the same file at once.
    if (m_times >= 0 && ::write(m_times, line.data(), line.size()) < 0) return;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
      m_wake.wait_for(lock, std::chrono::seconds(1));
      if (m_running && Clock::now() - m_start > std::chrono::seconds(m_timeout)) {
        std::fprintf(stderr, "\n[  TIMEOUT ] %s did not end within %ld s\n", m_name.c_str(), m_timeout);
        std::fflush(stderr);
        std::_Exit(124);
      }
    }
  }

  long m_timeout;
  int m_times = -1;
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::thread m_watchdog;
  std::string m_name;
  Clock::time_point m_start;
  bool m_running = false;
  bool m_stop = false;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string session = "test-" + std::to_string(getpid());
  setenv("ORVANE_SESSION", session.c_str(), 0);
  const char* timeout = std::getenv("ORVANE_TEST_TIMEOUT");
  long seconds = timeout ? std::strtol(timeout, nullptr, 10) : 300;
  // GoogleTest owns and deletes the listener.
  testing::UnitTest::GetInstance()->listeners().Append(new CTestWatch(seconds, std::getenv("ORVANE_TEST_TIMES")));
  return RUN_ALL_TESTS();
}
