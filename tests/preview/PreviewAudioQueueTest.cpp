#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GenericOptions.h"
#include "Options.h"
#include "PreviewAudioQueue.h"
#include "SDLAudioOutput.h"
#include "support/TestClock.h"

namespace {

bool AudioTestPaused(void* user) { return *static_cast<bool*>(user); }
bool AudioTestNoPicture(void*, double*) { return false; }
bool AudioTestPictureAt2(void*, double* seconds) {
  *seconds = 2.0;
  return true;
}

// An engine audio buffer of n bytes of one 16-bit value at a time stamp.
QELVE::QELVEMediaSample* AudioTestBuffer(int bytes, int16_t value, double time) {
  QELVE::QELVEMediaSample* s = QELVE::CreateAudioSample(bytes, 44100, 2);
  auto* p = reinterpret_cast<int16_t*>(s->GetBuffer());
  for (int i = 0; i < bytes / 2; ++i) p[i] = value;
  s->SetDataRange(0, bytes);
  s->SetTime(time);
  return s;
}

class PreviewAudioQueueTest : public testing::Test {
 protected:
  PreviewAudioQueueTest() : queue(output) { queue.SetPlayerState(&AudioTestPaused, &AudioTestNoPicture, &paused); }
  CTestClock clock;  // the queue's wall clock is the kernel clock: it moves only when the test moves it
  bool paused = false;
  CSDLAudioOutput output;
  CPreviewAudioQueue queue;
};

}  // namespace

TEST(PreviewAudioMix, VolumeFollowsTheApplicationVolume) {
  struct Case {
    int percent, volume;
  } cases[] = {{100, 128}, {50, 64}, {0, 0}, {1, 1}, {150, 128}, {-5, 0}};
  for (const Case& c : cases) EXPECT_EQ(CPreviewAudioQueue::MixVolumeFor(c.percent), c.volume) << c.percent;
}

TEST_F(PreviewAudioQueueTest, ARequestSpansBuffersAndOnlyMixedBytesAdvance) {
  QELVE::QELVEMediaSample* second = AudioTestBuffer(3000, 1000, 0.1);
  second->AddRef();  // keep it to look at its range afterwards
  queue.Append(AudioTestBuffer(3000, 1000, 0.0));
  queue.Append(second);
  std::vector<uint8_t> stream(4096, 0xAB);
  queue.Mix(stream.data(), 4096);
  EXPECT_EQ(queue.GetQueuedCount(), 1u) << "the first buffer was used up and released";
  EXPECT_EQ(second->GetDataOffset(), 1096);
  EXPECT_EQ(second->GetDataLength(), 1904);
  EXPECT_EQ(queue.GetMixedBytes(), 4096);
  EXPECT_EQ(reinterpret_cast<int16_t*>(stream.data())[0], 1000);
  EXPECT_EQ(reinterpret_cast<int16_t*>(stream.data())[2047], 1000);

  // The queue runs dry: the rest is silent and only the 1,904 mixed bytes count.
  queue.Mix(stream.data(), 4096);
  EXPECT_EQ(queue.GetQueuedCount(), 0u);
  EXPECT_EQ(queue.GetMixedBytes(), 4096 + 1904);
  EXPECT_EQ(reinterpret_cast<int16_t*>(stream.data())[951], 1000);
  EXPECT_EQ(reinterpret_cast<int16_t*>(stream.data())[952], 0);
  EXPECT_EQ(second->GetDataLength(), 0);
  second->Release();
}

TEST_F(PreviewAudioQueueTest, PausedCallbackIsSilentAndLeavesQueueAndClock) {
  queue.Append(AudioTestBuffer(2048, 500, 0.0));
  paused = true;
  std::vector<uint8_t> stream(1024, 0xAB);
  CPreviewAudioQueue::MixAudioCallback(&queue, stream.data(), 1024);
  EXPECT_EQ(stream, std::vector<uint8_t>(1024, 0));
  EXPECT_EQ(queue.GetQueuedCount(), 1u);
  EXPECT_EQ(queue.GetMixedBytes(), 0);
  std::fill(stream.begin(), stream.end(), 0xAB);
  CPreviewAudioQueue::MixAudioCallback(nullptr, stream.data(), 1024);
  EXPECT_EQ(stream, std::vector<uint8_t>(1024, 0)) << "no controller: silence";
}

TEST_F(PreviewAudioQueueTest, ApplicationVolumeZeroMixesSilence) {
  std::string registry = testing::TempDir() + "preview_audio_registry.sqlite";
  setenv("ORVANE_REGISTRY", registry.c_str(), 1);
  COptions options(CString(u"Software\\OrvaneTest\\PreviewAudio"));
  {
    CLockedOptionsRef ref = options.GetGenericOptions();
    COptionsLock lock(ref);
    static_cast<CGenericOptions*>(lock.Get())->SetApplicationVolume(0);
  }
  queue.SetOptions(&options);
  queue.Append(AudioTestBuffer(1024, 2000, 0.0));
  std::vector<uint8_t> stream(1024, 0xAB);
  queue.Mix(stream.data(), 1024);
  EXPECT_EQ(stream, std::vector<uint8_t>(1024, 0));
  EXPECT_EQ(queue.GetMixedBytes(), 1024) << "silent bytes still advance the clock";
}

TEST_F(PreviewAudioQueueTest, QueueIsFullPastSixSeconds) {
  queue.Append(AudioTestBuffer(64, 0, 0.0));
  EXPECT_FALSE(queue.IsAudioQueueFull()) << "one buffer is never full";
  queue.Append(AudioTestBuffer(64, 0, 6.0));
  EXPECT_FALSE(queue.IsAudioQueueFull()) << "exactly six seconds is not more than six";
  queue.Append(AudioTestBuffer(64, 0, 6.05));
  EXPECT_TRUE(queue.IsAudioQueueFull());

  // The audio thread's pass reads nothing while full or paused.
  struct Reader {
    QELVE::QELVEMediaSample* sample;
    int reads = 0;
    static bool Read(void* user, QELVE::QELVEMediaSample** out) {
      auto* self = static_cast<Reader*>(user);
      ++self->reads;
      *out = self->sample;
      return true;
    }
  } reader{AudioTestBuffer(64, 0, 0.0)};
  EXPECT_FALSE(queue.PumpAudio(&Reader::Read, &reader));
  queue.ClearAudioQueue();
  paused = true;
  EXPECT_FALSE(queue.PumpAudio(&Reader::Read, &reader));
  EXPECT_EQ(reader.reads, 0);
  paused = false;
  EXPECT_TRUE(queue.PumpAudio(&Reader::Read, &reader));
  EXPECT_EQ(queue.GetQueuedCount(), 1u);
  queue.ClearAudioQueue();
  EXPECT_EQ(queue.GetQueuedCount(), 0u);
  reader.sample->Release();  // the engine's own reference
}

TEST_F(PreviewAudioQueueTest, PlayClockFollowsMixedBytesWithAudioAndTheWallClockWithout) {
  // Without an open output the clock runs from the oldest picture on the wall clock.
  queue.SetPlayerState(&AudioTestPaused, &AudioTestPictureAt2, &paused);
  queue.ResetPlayClock();
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 2.0);
  CTestClock::Advance(250);
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 2.25);

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  CSDLAudioParams params;
  params.callback = &CPreviewAudioQueue::MixAudioCallback;
  params.user = nullptr;  // the device stays paused, so SDL never calls it here
  ASSERT_TRUE(output.Open(params));
  EXPECT_EQ(output.BytesPerSecond(), 176400);
  queue.Append(AudioTestBuffer(4096, 0, 5.0));
  queue.ResetPlayClock();
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 5.0) << "the oldest audio buffer's time";
  queue.AccountMixedBytes(176400);
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 6.0) << "176,400 bytes are one second";
  CTestClock::Advance(100);
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 6.1) << "between callbacks the wall clock carries on";
  queue.SetAudioEnabled(0);
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 2.1);
  // Sound enabled and the device open, but nothing queued at the reset (a project without
  // sound): the pictures' clock paces, not a sound clock stuck before the first picture.
  queue.SetAudioEnabled(1);
  queue.ClearAudioQueue();
  queue.ResetPlayClock();
  queue.AccountMixedBytes(0);
  CTestClock::Advance(100);
  EXPECT_DOUBLE_EQ(queue.GetPlayClock(), 2.1);
  output.Close();
  EXPECT_FALSE(output.IsOpen());
  EXPECT_EQ(output.BytesPerSecond(), 0);
}
