// One pool of workers for every device context. A call hands its bands to the queue and works
// on them itself too, so calls from several threads (and calls made from inside a band) proceed.
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "D2DInternal.h"

namespace d2dsw {
namespace {

// Set while a thread runs a band: work it starts from there (an effect inside a drawing band) runs
// on that thread, since the outer bands already keep every worker busy.
thread_local int t_inBand = 0;

struct PoolJob {
  const std::function<void(int, int)>* fn = nullptr;
  int begin = 0, end = 0, band = 1;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  int count = 0;
  std::mutex lock;
  std::condition_variable finished;

  // Takes and runs bands until none is left; true when this call ran the last one.
  void Work() {
    for (;;) {
      int index = next.fetch_add(1);
      if (index >= count) return;
      int first = begin + index * band;
      ++t_inBand;
      (*fn)(first, std::min(end, first + band));
      --t_inBand;
      if (done.fetch_add(1) + 1 == count) {
        std::lock_guard<std::mutex> hold(lock);
        finished.notify_all();
      }
    }
  }
};

class CWorkerPool {
 public:
  static CWorkerPool& Instance() {
    static CWorkerPool* pool = new CWorkerPool();  // lives to the end of the process
    return *pool;
  }

  void SetThreads(UINT count) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_wanted = count ? count : DefaultCount();
    while (m_workers.size() + 1 < m_wanted) {
      m_workers.emplace_back([this] { Loop(); });
      m_workers.back().detach();
    }
  }
  UINT Threads() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_wanted;
  }

  void Run(int begin, int end, const std::function<void(int, int)>& fn, int band) {
    if (end <= begin) return;
    if (t_inBand) {
      band = std::max(1, band);
      for (int first = begin; first < end; first += band) fn(first, std::min(end, first + band));
      return;
    }
    auto job = std::make_shared<PoolJob>();
    job->fn = &fn;
    job->begin = begin;
    job->end = end;
    job->band = std::max(1, band);
    job->count = (end - begin + job->band - 1) / job->band;
    UINT helpers = 0;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      helpers = std::min<UINT>(m_wanted - 1, static_cast<UINT>(job->count - 1));
      for (UINT i = 0; i < helpers; ++i) m_queue.push_back(job);
    }
    for (UINT i = 0; i < helpers; ++i) m_wake.notify_one();
    job->Work();
    std::unique_lock<std::mutex> wait(job->lock);
    job->finished.wait(wait, [&] { return job->done.load() == job->count; });
  }

 private:
  CWorkerPool() { SetThreads(0); }
  // The processors this process may run on (a program pinned to two cores gets two workers, not
  // one per core of the machine, which would only take turns on those two).
  static UINT DefaultCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<UINT>(CPU_COUNT(&set));
    UINT n = std::thread::hardware_concurrency();
    return n ? n : 1;
  }
  void Loop() {
    for (;;) {
      std::shared_ptr<PoolJob> job;
      {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [&] { return !m_queue.empty(); });
        job = m_queue.front();
        m_queue.pop_front();
      }
      job->Work();
    }
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<PoolJob>> m_queue;
  std::vector<std::thread> m_workers;
  UINT m_wanted = 1;
};

}  // namespace

void ParallelRows(int begin, int end, const std::function<void(int, int)>& fn, int band) {
  CWorkerPool::Instance().Run(begin, end, fn, band);
}

}  // namespace d2dsw

namespace d2dsw {
namespace {
std::atomic<bool> g_referencePaths{false};
std::atomic<bool> g_baselineVectors{false};
}  // namespace
bool UseReferencePaths() { return g_referencePaths.load(std::memory_order_relaxed); }
bool UseBaselineVectors() { return g_baselineVectors.load(std::memory_order_relaxed); }
}  // namespace d2dsw

void OrvaneD2DSetReferencePaths(BOOL reference) { d2dsw::g_referencePaths.store(reference != FALSE); }
BOOL OrvaneD2DGetReferencePaths() { return d2dsw::UseReferencePaths() ? TRUE : FALSE; }
void OrvaneD2DSetBaselineVectors(BOOL baseline) { d2dsw::g_baselineVectors.store(baseline != FALSE); }
BOOL OrvaneD2DGetBaselineVectors() { return d2dsw::UseBaselineVectors() ? TRUE : FALSE; }

void OrvaneD2DSetThreadCount(UINT count) { d2dsw::CWorkerPool::Instance().SetThreads(count); }
UINT OrvaneD2DGetThreadCount() { return d2dsw::CWorkerPool::Instance().Threads(); }
