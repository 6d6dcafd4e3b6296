// The decode queue and the audio decode service: order, priorities, removal, stop.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AudioInfoDecodeService.h"
#include "MediaDecodeQueue.h"
#include "MediaEngine.h"
#include "MediaInfoManager.h"
#include "MediaTestFiles.h"
#include "VideoInfo.h"
#include "support/TestAppContext.h"

using namespace mediatest;

namespace {

// Passes everything to the real engine but the waveform decode, which appends one level per
// round until the callback says stop or the test lets it finish.
class WorkerBlockingEngine final : public QELVE::IQELVideoEngine {
 public:
  explicit WorkerBlockingEngine(QELVE::IQELVideoEngine* real) : m_real(real) {}
  QELVE::QELVETranscoder* GetTranscoder() override { return m_real->GetTranscoder(); }
  QELVE::QELVEEncoder* GetEncoder() override { return m_real->GetEncoder(); }
  QELVE::QELVECamera* GetCamera() override { return m_real->GetCamera(); }
  QELVE::QELVEPlayer* CreatePlayer() override { return m_real->CreatePlayer(); }
  bool EnumHardwareEncoders(std::vector<QELVE::QELVEHardwareEncoderInfo>* list) override {
    return m_real->EnumHardwareEncoders(list);
  }
  QELVE::QELVEMediaInfo* OpenMediaInfo(const char16_t* path, int flag) override {
    return m_real->OpenMediaInfo(path, flag);
  }
  bool GetMetadata(const char16_t* path, const char16_t* key, char16_t* buffer, int capacity) override {
    return m_real->GetMetadata(path, key, buffer, capacity);
  }
  bool GetVideoFrame(const char16_t* path, const CTimeStamp* time, int* format, QELVE::QELVESize* size,
                     QELVE::QELVEMediaSample** frame) override {
    return m_real->GetVideoFrame(path, time, format, size, frame);
  }
  bool DecodeAudio(const char16_t* path, double start, double duration, int rate, int channels,
                   std::vector<int16_t>* pcm) override {
    return m_real->DecodeAudio(path, start, duration, rate, channels, pcm);
  }
  bool DecodeAudioPeaks(const char16_t*, int, QELVE::QELVETranscoderCallback* callback, std::mutex* mutex,
                        std::vector<uint32_t>* levels) override {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_entered;
    m_changed.notify_all();
    while (!m_finish && callback->ShouldContinue()) {
      {
        std::lock_guard<std::mutex> guard(*mutex);
        levels->push_back(7);
      }
      // Woken by the test; the time-out only lets the stop flag be seen.
      m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
  }

  bool WaitEntered(int count) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_entered >= count; });
  }
  void Finish() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_finish = true;
    m_changed.notify_all();
  }

 private:
  QELVE::IQELVideoEngine* m_real;
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_entered = 0;
  bool m_finish = false;
};

class MediaWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    m_engine = std::make_unique<WorkerBlockingEngine>(GetMediaVideoEngine());
    m_context.SetBorrowed(AppVideoEngine, m_engine.get());
  }
  void TearDown() override { m_context.Clear(AppVideoEngine); }

  static CRefHandle<CAudioInfo> NewAudio(int id) {
    CRefHandle<CAudioInfo> item(new CAudioInfo(Wide(ToneWav())));
    item->SetMediaId(id);
    item->UpdatePointCount(1.0);
    return item;
  }
  CTestAppContext m_context;
  std::unique_ptr<WorkerBlockingEngine> m_engine;
};

// Waits (pumping nothing) until the queue worker holds one entry and blocks on the held list lock.
bool WorkerWaitTaken(CMediaDecodeQueue& queue, size_t left) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (queue.GetQueuedIds(0).size() + queue.GetQueuedIds(1).size() == left)
      return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace

TEST(ItemListTest, EndsMoveAsNodesGo) {
  CItemList list;
  int a = 1, b = 2, c = 3;
  list.AddNewest(&b);
  list.AddNewest(&c);
  list.AddOldest(&a);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_FALSE(list.Unlink(nullptr));
  EXPECT_TRUE(list.Remove(&c));
  EXPECT_EQ(list.GetNewest()->item, &b);
  EXPECT_FALSE(list.Remove(&c));
  EXPECT_EQ(list.RemoveOldest(), &a);
  EXPECT_EQ(list.RemoveOldest(), &b);
  EXPECT_EQ(list.RemoveOldest(), nullptr);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetOldest(), nullptr);
  EXPECT_EQ(list.GetNewest(), nullptr);
}

TEST_F(MediaWorkerTest, QueueReprioritizesRemovesAndDropsAfterStop) {
  CMediaInfoManager owner;
  CMediaDecodeQueue queue;
  CMediaInfoVector items;
  for (int id = 10; id < 15; ++id)
    items.push_back(NewAudio(id));
  items[0]->SetPriorityFlag(1);
  // Held list lock: the worker takes the first entry and then waits for the lock.
  owner.LockList();
  queue.Start(&owner);
  queue.EnqueueItems(items);
  ASSERT_TRUE(WorkerWaitTaken(queue, 4));
  EXPECT_TRUE(queue.GetQueuedIds(0).empty());  // the high-priority entry went first
  EXPECT_EQ(queue.GetQueuedIds(1), (std::vector<int32_t>{11, 12, 13, 14}));

  queue.Reprioritize({items[3]}, 1, 0);
  queue.Reprioritize({items[2]}, 1, 2);  // no such list: nothing
  queue.Reprioritize({items[4]}, 0, 1);  // not in the "from" list: nothing
  EXPECT_EQ(queue.GetQueuedIds(0), (std::vector<int32_t>{13}));
  EXPECT_EQ(queue.GetQueuedIds(1), (std::vector<int32_t>{11, 12, 14}));

  items[2]->SetState(CMediaInfo::StateValidating);
  queue.RemoveItems({items[2]});
  EXPECT_EQ(items[2]->GetState(), CMediaInfo::StateNew);  // lost its entry: back to new
  EXPECT_EQ(queue.GetQueuedIds(1), (std::vector<int32_t>{11, 14}));
  CRefHandle<CAudioInfo> validated = NewAudio(99);
  validated->SetState(CMediaInfo::StateReady);
  queue.RemoveItems({validated});
  EXPECT_EQ(validated->GetState(), CMediaInfo::StateReady);

  owner.UnlockList();
  queue.Stop();
  queue.EnqueueItems({NewAudio(20)});
  EXPECT_TRUE(queue.GetQueuedIds(0).empty());
  EXPECT_TRUE(queue.GetQueuedIds(1).empty());
  queue.Stop();  // a second stop is harmless
}

TEST_F(MediaWorkerTest, ServiceRefusesDuplicatesAndStopsADecode) {
  CAudioInfoDecodeService service;
  CRefHandle<CAudioInfo> first = NewAudio(1), second = NewAudio(2), sameId = NewAudio(2);
  service.Enqueue(first);  // refused: not started
  EXPECT_EQ(service.GetQueuedCount(), 0u);
  service.Start();
  service.Enqueue(first);
  ASSERT_TRUE(m_engine->WaitEntered(1));  // the worker decodes the first and holds on
  service.Enqueue(second);
  service.Enqueue(second);
  service.Enqueue(sameId);
  service.Enqueue(CRefHandle<CAudioInfo>());
  CRefHandle<CMediaInfo> video(new CVideoInfo(Wide(VideoOnly())));
  video->SetMediaId(3);
  service.Enqueue(video);  // not a sound
  EXPECT_EQ(service.GetQueuedCount(), 1u);

  // Everyone else may drop the first item while it decodes: the request keeps it alive (the
  // sanitizer run sees a use after free otherwise).
  first.Release();
  service.Stop();  // ends the running decode through the callback
  EXPECT_EQ(service.GetQueuedCount(), 0u);
  EXPECT_TRUE(second->IsWaveformIdle());
  service.Enqueue(second);
  EXPECT_EQ(service.GetQueuedCount(), 0u);
}

TEST_F(MediaWorkerTest, StoppedDecodeKeepsItsLevelsAndCountsAsDone) {
  CAudioInfoDecodeService service;
  CRefHandle<CAudioInfo> item = NewAudio(5);
  service.Start();
  service.Enqueue(item);
  ASSERT_TRUE(m_engine->WaitEntered(1));
  service.Stop();
  EXPECT_TRUE(item->IsWaveformDone());
  std::vector<uint32_t> levels;
  item->GetPeaks(levels, 0);
  EXPECT_FALSE(levels.empty());
  EXPECT_EQ(item.GetCount(), 1);  // the service let its request go
}
