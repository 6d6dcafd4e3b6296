// A flag that one thread sets and others wait for, with no time-out: a test that fails sets every
// flag its threads may wait for, so that they end.
#pragma once

#include <condition_variable>
#include <mutex>

class CTestFlag {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_set = true;
    }
    m_changed.notify_all();
  }
  bool IsSet() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_set;
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_set; });
  }

 private:
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_set = false;
};
