/*
 * Checks the order, the arguments and the locking of CObservable's notifications. Recording
 * observers append their letter to a shared string, so one string comparison shows who was called,
 * how often and in what order. The last test attaches and notifies from four threads and bounds
 * the number of calls, because the exact number depends on timing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Observable.h"

namespace {

// Logs its letter before it may throw, so a failing observer still shows up in the log. The log
// string must outlive the recorder.
struct CRecorder : CObserver {
  CRecorder(std::string* log, char name, bool fail = false) : m_log(log), m_name(name), m_fail(fail) {}
  void Update(CObservable* subject, CUpdateNotificationData* data) override {
    lastSubject = subject;
    lastData = data;
    *m_log += m_name;
    if (m_fail)
      throw std::runtime_error("observer failed");
  }
  std::string* m_log;
  char m_name;
  bool m_fail;
  CObservable* lastSubject = nullptr;
  CUpdateNotificationData* lastData = nullptr;
};

// The record belongs to the application; the subject only passes the pointer on.
CUpdateNotificationData* FakeData(int& storage) {
  // The result is compared as an address and must not be dereferenced, since an int lies behind
  // it.
  return reinterpret_cast<CUpdateNotificationData*>(&storage);
}

}  // namespace

TEST(Observable, CallsObserversInAttachOrderWithSubjectAndData) {
  std::string log;
  CObservable subject;
  subject.Notify(nullptr);  // nobody attached: nothing happens
  CRecorder a(&log, 'A'), b(&log, 'B');
  subject.Attach(&a);
  subject.Attach(&b);
  // A null observer is ignored: the count below stays at 2.
  subject.Attach(nullptr);
  int record = 0;
  subject.Notify(FakeData(record));
  subject.Notify(FakeData(record));
  EXPECT_EQ(log, "ABAB");
  EXPECT_EQ(b.lastSubject, &subject);
  EXPECT_EQ(b.lastData, FakeData(record));
  EXPECT_EQ(subject.GetObserverCount(), 2u);
}

TEST(Observable, TwiceAttachedIsCalledTwice) {
  std::string log;
  CObservable subject;
  CRecorder a(&log, 'A');
  subject.Attach(&a);
  subject.Attach(&a);
  subject.Notify(nullptr);
  EXPECT_EQ(log, "AA");
}

TEST(Observable, ThrowingObserverEndsOnlyThatNotification) {
  std::string log;
  CObservable subject;
  CRecorder a(&log, 'A'), failing(&log, 'F', true), c(&log, 'C');
  subject.Attach(&a);
  subject.Attach(&failing);
  subject.Attach(&c);
  EXPECT_NO_THROW(subject.Notify(nullptr));
  // The exception stays inside Notify, but C, attached after the failing observer, misses this
  // round.
  EXPECT_EQ(log, "AF");
  failing.m_fail = false;
  subject.Notify(nullptr);
  EXPECT_EQ(log, "AFAFC");
  // The lock is free again: an attach from here does not wait.
  CRecorder d(&log, 'D');
  subject.Attach(&d);
  EXPECT_EQ(subject.GetObserverCount(), 4u);
}

TEST(Observable, AttachAndNotifyFromSeveralThreads) {
  struct CCounter final : CObserver {
    void Update(CObservable*, CUpdateNotificationData*) override { ++calls; }
    int calls = 0;  // only touched under the subject's lock
  };
  CObservable subject;
  // Sized once and not grown later, because the subject keeps the addresses of the elements.
  std::vector<CCounter> counters(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, as the loop changes it while the thread runs.
    threads.emplace_back([&, t] {
      subject.Attach(&counters[t]);
      for (int i = 0; i < 200; ++i)
        subject.Notify(nullptr);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  int total = 0;
  for (const CCounter& counter : counters)
    total += counter.calls;
  EXPECT_EQ(subject.GetObserverCount(), 4u);
  EXPECT_GE(total, 800);  // every notification reached at least the caller's own observer
  // The upper bound is 4 threads times 200 notifications times 4 observers, reached if all attach
  // before the first Notify.
  EXPECT_LE(total, 3200);
}
